/*
 * Delays a stereo signal through a ring buffer whose length is a power of two, and crossfades
 * between two read positions when the delay changes. prepare sizes the buffer and must run before
 * process delays anything. Each sample is written first, then read at the current delay and,
 * during a fade, at the previous one as well. getTargetDelay turns the knobs into samples, and an
 * atomic copy of the rounded delay serves getLatencySamples.
 */
#include "engine/ModuleRegistry.h"

#include <cmath>

namespace
{
ModuleInfo makeLatencyInfo()
{
    ModuleInfo info;
    info.id = "util.latency";
    info.name = "Latency";
    info.description = "Adds latency to a chain: delays what goes through by whole milliseconds (Coarse, up to 2 s) and "
                       "hundredths of one (Fine, fractional samples come out interpolated), or by a number of blocks of a "
                       "chosen size. Use it to line one path up with another - a parallel chain through a plugin with "
                       "latency of its own, the two inputs of the A/B Fader in Difference. With Report on, the delay "
                       "counts toward the latency the patch reports, so a DAW lines its track up too. A change fades over "
                       "10 ms, without clicks.";
    info.category = utilities;
    info.sortOrder = 19;
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };

    // Ties a knob to one choice of Unit, so that only the knobs of the chosen unit show, and
    // excludes it from modulation.
    auto onlyInUnit = [] (ParamInfo p, float unit) {
        p.visibleIfParam = "mode";
        p.visibleIfValue = unit;
        p.modulatable = false;
        return p;
    };
    auto mode = ParamInfo::makeChoice ("mode", "Unit", { "Milliseconds", "Blocks" }, 0, 0, 2);
    mode.modulatable = false;
    info.params.push_back (mode);
    info.params.push_back (onlyInUnit (ParamInfo ("coarse", "Coarse", 0.0f, 2000.0f, 0.0f, 0, "ms", false, 1.0f), 0.0f));
    info.params.push_back (onlyInUnit (ParamInfo ("fine", "Fine", 0.0f, 99.0f, 0.0f, 0, "/100 ms", false, 1.0f), 0.0f));
    info.params.push_back (onlyInUnit (ParamInfo ("blocks", "Blocks", 0.0f, 64.0f, 1.0f, 0, {}, false, 1.0f), 1.0f));
    info.params.push_back (onlyInUnit (
        ParamInfo::makeChoice ("blockSize", "Block Size", { "16", "32", "64", "128", "256", "512", "1024", "2048" }, 1, 0, 2),
        1.0f));
    auto report = ParamInfo::makeChoice ("report", "Report", { "Off", "On" }, 1, 1, 1);
    report.modulatable = false;
    info.params.push_back (report);
    return info;
}
} // namespace

class LatencyModule : public brimvale::SynthModule
{
public:
    // These values index the parameters and must match the order in which makeLatencyInfo pushes
    // them.
    enum Param { mode, coarse, fine, blocks, blockSize, report };

    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        // Room for 2.1 s plus a few samples for the interpolation. Copying the highest set bit
        // into all lower ones and adding 1 gives the next power of two, so about 100800 samples at
        // 48 kHz become 131072. That lets a bit mask wrap the indices.
        const int capacity = (int) std::ceil (newSampleRate * 2.1) + 7;
        int length = capacity;
        for (int shift : { 1, 2, 4, 8, 16 })
            length |= length >> shift;
        length += 1;

        if ((int) left.size() != length)
        {
            left.assign ((size_t) length, 0.0f);
            right.assign ((size_t) length, 0.0f);
        }
        mask = length - 1;
        writeIndex = 0;
        fadeLength = juce::jmax ((int) (newSampleRate * 0.01), 1);
        fadeStep = 1.0f / (float) fadeLength;
        // Comes last because the target delay depends on the sample rate set above. It also makes
        // old buffer content read as silence, so a buffer of unchanged length needs no clearing.
        restart();
    }

    void reset() override { restart(); }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        // The mask stays zero until prepare has run, and until then the input passes straight
        // through.
        if (mask == 0)
        {
            out[0] = in[0];
            return;
        }

        const double target = getTargetDelay();
        // A new target waits until the running fade has ended, since replacing a delay halfway
        // would make the output jump. A knob in motion thus becomes a chain of 10 ms fades, each
        // heading for the value found at its start.
        if (target != currentDelay && samplesLeft == 0)
        {
            previousDelay = currentDelay;
            currentDelay = target;
            progress = 0.0f;
            samplesLeft = fadeLength;
            reportedLatency.store ((int) std::round (currentDelay), std::memory_order_relaxed);
        }

        // Writing comes before reading, so a delay of 0 returns the sample that has just arrived.
        left[(size_t) writeIndex] = in[0].left;
        right[(size_t) writeIndex] = in[0].right;
        // Stops at the buffer length, from where on every position holds a valid sample.
        if (written <= mask)
            ++written;

        float l = read (left, currentDelay), r = read (right, currentDelay);
        if (samplesLeft > 0)
        {
            // progress moves before it is used, so at 48 kHz the new delay's share runs from 1/480
            // up to 1 and the last step is entirely the new position. The clamp absorbs rounding
            // in the sum.
            progress += fadeStep;
            const float h = juce::jlimit (0.0f, 1.0f, progress);
            l = read (left, previousDelay) * (1.0f - h) + h * l;
            r = read (right, previousDelay) * (1.0f - h) + h * r;
            --samplesLeft;
        }

        out[0] = { l, r };
        writeIndex = (writeIndex + 1) & mask;
    }

    int getLatencySamples() const override
    {
        // The size test covers the time before the knobs exist. With Report off the audio is still
        // delayed, but the module declares 0.
        if ((int) knobs.size() <= report || getParamValue (report) < 0.5f)
            return 0;
        return reportedLatency.load (std::memory_order_relaxed);
    }

private:
    double getTargetDelay() const noexcept
    {
        double delay;
        if (std::round (getParamValue (mode)) == 1.0f)
        {
            static constexpr int sizes[] = { 16, 32, 64, 128, 256, 512, 1024, 2048 };
            const int sizeIndex = juce::jlimit (0, 7, (int) std::round (getParamValue (blockSize)));
            // 3 blocks of 64 samples give 192. The largest setting, 64 blocks of 2048, asks for
            // 131072 samples, which the limit below cuts to about 100796 at 48 kHz.
            delay = std::round (getParamValue (blocks)) * sizes[sizeIndex];
        }
        else
        {
            // Both knobs are rounded to whole steps first. Coarse 10 and Fine 25 make 10.25 ms, or
            // 492 samples at 48 kHz.
            const double f = juce::jlimit (0.0, 0.99, std::floor (getParamValue (fine) + 0.5) * 0.01);
            delay = (std::floor (getParamValue (coarse) + 0.5) + f) * 0.001 * sampleRate;
        }
        // Stopping 4 samples short of 2.1 s keeps the extra points around the read position inside
        // the buffer.
        return delay < 0.0 ? 0.0 : juce::jmin (delay, sampleRate * 2.1 - 4.0);
    }

    // Forgetting what was written is enough: samples older than `written` read
    // as silence, so a reset never has to sweep megabytes of delay line.
    void restart() noexcept
    {
        written = 0;
        // Setting both delays to the target makes a restart take effect at once, without a fade.
        currentDelay = previousDelay = getTargetDelay();
        samplesLeft = 0;
        progress = 0.0f;
        reportedLatency.store ((int) std::round (currentDelay), std::memory_order_relaxed);
    }

    float at (const std::vector<float>& line, int index) const noexcept
    {
        // The age counts back from the write position, and the mask makes it right across the wrap
        // and for negative indices.
        const int age = (writeIndex - index) & mask;
        return age < written ? line[(size_t) (index & mask)] : 0.0f;
    }

    float read (const std::vector<float>& line, double delay) const noexcept
    {
        // Splits the read position into a whole index and a fraction. Whole delays return the
        // stored sample untouched. Others pass a cubic through four neighbours: halfway between
        // two samples the weights are -0.0625, 0.5625, 0.5625 and -0.0625, which add up to 1.
        const double pos = (double) writeIndex - delay;
        const double cFloor = std::floor (pos);
        const int c = (int) cFloor;
        const float f = (float) (pos - cFloor);
        if (f < 1.0e-6f)
            return at (line, c);

        const float xm1 = at (line, c - 1), x0 = at (line, c), x1 = at (line, c + 1);
        // Below one sample the point after the one just written does not exist yet.
        const float x2 = delay < 1.0 ? x1 : at (line, c + 2);
        return -f * (f - 1.0f) * (f - 2.0f) / 6.0f * xm1 + (f - 1.0f) * (f + 1.0f) * (f - 2.0f) / 2.0f * x0
               - (f + 1.0f) * f * (f - 2.0f) / 2.0f * x1 + (f + 1.0f) * f * (f - 1.0f) / 6.0f * x2;
    }

    std::vector<float> left, right;
    int mask = 0, writeIndex = 0, written = 0;
    double currentDelay = 0.0, previousDelay = 0.0;
    int samplesLeft = 0, fadeLength = 1;
    float progress = 0.0f, fadeStep = 0.01f;
    std::atomic<int> reportedLatency { 0 };
};

BRIMVALE_REGISTER_MODULE (LatencyModule, makeLatencyInfo)
