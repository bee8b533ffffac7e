/*
 * Scatters short, overlapping snippets of the recent input over the dry signal. Each frame is
 * recorded first, then a countdown may start one new grain, and finally all active grains are
 * read, windowed and summed. Positions are absolute sample counts since the last reset, and become
 * buffer slots only through a modulo when the buffer is touched. That lets a grain be checked
 * against the oldest and newest usable sample by plain comparison, but it also means the write
 * count and the grains must be cleared together.
 */
#include "engine/UntouchedZeros.h"
#include "hosted/wavelorn/modules/ModuleSupport.h"

namespace brvl_wavelorn
{
using namespace modulesupport;

// "fx.granulation": records its input into a rolling 5 s buffer and blends a
// cloud of Hann-windowed grains read back from it. Freeze stops recording;
// the generator restarts from one seed at every reset.
class GranulationModule : public SynthModule
{
public:
    static constexpr int maxGrains = 24;

    // Holds until the first reset puts in the fixed seed; prepare leaves the generator alone.
    GranulationModule() { random.setSeedRandomly(); }

    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        int length = (int) (5.0 * newSampleRate);
        if (length <= 1024)
            length = 1024;
        ::brimvale::assignZeros (buffers[0], (size_t) length);
        ::brimvale::assignZeros (buffers[1], (size_t) length);
        written = 0;
        spawnTimer = 0.0;
        for (auto& g : grains)
            g = Grain {};
    }

    void reset() override
    {
        random.setSeed (27262);
        for (auto& b : buffers)
            ::brimvale::zeroWritten (b);
        written = 0;
        spawnTimer = 0.0;
        for (auto& g : grains)
            g = Grain {};
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        if (buffers[0].size() <= 7)
        {
            out[0] = in[0];
            return;
        }
        if (index[0] < 0)
        {
            static const char* const ids[] = { "grains", "size",      "position", "spray",  "window",
                                               "pitch",  "pitchDisp", "stereo",   "dryWet", "freeze" };
            for (int i = 0; i < 10; ++i)
                index[i] = getParameterIndex (ids[i]);
        }
        auto value = [this] (int i) { return getModulated (index[i]); };
        const juce::int64 length = (juce::int64) buffers[0].size();
        // While frozen, the write count stands still, so the readable window stays in place and
        // grains keep replaying the same stretch.
        if (value (9) < 0.5f)
        {
            buffers[0][(size_t) (written % length)] = finiteOrZero (in[0].left);
            buffers[1][(size_t) (written % length)] = finiteOrZero (in[0].right);
            ++written;
        }
        // The requested count is held to the size of the grain pool.
        const int g = juce::jlimit (1, maxGrains, (int) value (0));
        const int L = std::max ((int) (value (1) * 0.001 * sampleRate), 8);
        juce::int64 W = (juce::int64) (juce::jlimit (0.05f, 5.0f, value (4)) * sampleRate);
        if (W < L + 2)
            W = L + 2;
        // Shortly after a reset, less has been recorded than the window asks for. The cap keeps
        // grains away from slots not yet filled, so an 80 ms grain at 48000 Hz has to wait for
        // more than 3842 samples.
        W = std::min (W, written);
        const juce::int64 oldest = written - W;

        spawnTimer -= 1.0;
        if (spawnTimer <= 0.0 && L + 2 < W)
        {
            // Spacing starts by length over count keeps about g grains sounding: 3840 samples and
            // 8 grains give one every 480. Adding to the timer rather than setting it preserves
            // the fraction. If no grain is free, this start is skipped.
            spawnTimer += std::max ((double) L / g, 1.0);
            for (auto& grain : grains)
                if (! grain.active)
                {
                    // Separate draws for position, pitch and pan. Their number and order decide
                    // what the fixed seed produces.
                    const float u1 = unit(), u2 = unit(), u3 = unit();
                    // Spray spreads the start around the chosen position by up to half its amount
                    // each way, so 10 % means plus or minus 0.05 of the window.
                    const float f =
                        juce::jlimit (0.0f, 1.0f, value (2) * 0.01f + (2.0f * u1 - 1.0f) * value (3) * 0.01f * 0.5f);
                    grain.active = true;
                    // 0 is the oldest sample in the window and 1 is the second newest, which still
                    // has a later neighbour to interpolate with.
                    grain.position = (double) (W - 2) * f + (double) oldest;
                    grain.age = 0;
                    grain.length = L;
                    // Full dispersion adds up to an octave either way to the pitch; 12 semitones
                    // in total make a rate of 2.
                    grain.rate = std::exp2 (((2.0f * u2 - 1.0f) * value (6) * 0.01f * 12.0f + value (5)) / 12.0f);
                    // Panning only turns down the far side: s = 0.3 leaves the left at 0.7 and the
                    // right at 1.
                    const float s = (2.0f * u3 - 1.0f) * value (7) * 0.01f;
                    grain.gainLeft = s > 0.0f ? 1.0f - s : 1.0f;
                    grain.gainRight = s < 0.0f ? 1.0f + s : 1.0f;
                    break;
                }
        }

        float sumL = 0.0f, sumR = 0.0f;
        for (auto& grain : grains)
        {
            if (! grain.active)
                continue;
            // A grain ends when its length is used up, when the window's old edge overtakes it, as
            // a slow one may see, or when it catches up with the recording, as a fast one can.
            if (grain.age >= grain.length || grain.position < (double) oldest
                || grain.position >= (double) (written - 1))
            {
                grain = Grain {};
                continue;
            }
            // Starts at 0 and peaks at 1 halfway, so grains enter without a click. The leading 2.0
            // makes the division a floating-point one.
            const float w = 0.5f - 0.5f * (float) std::cos (2.0 * pi * grain.age / grain.length);
            const juce::int64 i = (juce::int64) grain.position;
            const float t = (float) (grain.position - (double) i);
            const size_t a = (size_t) (i % length), b = (size_t) ((i + 1) % length);
            sumL += (buffers[0][a] + (buffers[0][b] - buffers[0][a]) * t) * w * grain.gainLeft;
            sumR += (buffers[1][a] + (buffers[1][b] - buffers[1][a]) * t) * w * grain.gainRight;
            grain.position += grain.rate;
            ++grain.age;
        }
        const float m = value (8) * 0.01f;
        // Scales by the requested count, not by how many grains are active, so the level does not
        // jump as they come and go. Eight grains give about 0.35.
        const float norm = 1.0f / std::sqrt ((float) g);
        out[0] = { sumL * norm * m + (1.0f - m) * in[0].left, sumR * norm * m + (1.0f - m) * in[0].right };
    }

private:
    struct Grain
    {
        bool active = false;
        // Double is needed because positions keep counting up: a float would lose single samples
        // after about 350 s at 48000 Hz, and the fraction well before that.
        double position = 0.0, rate = 1.0;
        int age = 0, length = 1;
        float gainLeft = 1.0f, gainRight = 1.0f;
    };

    float unit() noexcept { return std::min (random.nextFloat(), 0.9999999f); }

    // Taken page by page as the grains first write them.
    ::brimvale::UntouchedZerosVector<float> buffers[2];
    // Total frames recorded, not a buffer index. At 64 bits it has no practical limit.
    juce::int64 written = 0;
    double spawnTimer = 0.0;
    Grain grains[maxGrains];
    juce::Random random;
    int index[10] = { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 };
};

namespace
{
// The ids must match the list in process. Freeze is read as a number there, with On counting as 1.
ModuleInfo makeGranulationInfo()
{
    auto m =
        describe ("fx.granulation", "Granulation", 3, 25,
                  "Live granular effect: continuously records the incoming audio into a rolling buffer and blends a "
                  "cloud of Hann-windowed grains, read back from that buffer, in with the dry signal. Adapted from the "
                  "standalone Motefield FX plugin's live-input mode.");
    m.ports = { audioIn(), audioOut() };
    m.params = {
        ParamInfo::continuous ("grains", "Grains", 1.0f, 32.0f, 8.0f, 0, {}, false, 1.0f),
        ParamInfo::continuous ("size", "Size", 5.0f, 500.0f, 80.0f, 0, "ms", true),
        ParamInfo::continuous ("position", "Position", 0.0f, 100.0f, 0.0f, 0, "%"),
        ParamInfo::continuous ("spray", "Spray", 0.0f, 100.0f, 10.0f, 0, "%"),
        ParamInfo::continuous ("window", "Window", 0.05f, 5.0f, 1.0f, 1, "s", true),
        ParamInfo::continuous ("pitch", "Pitch", -24.0f, 24.0f, 0.0f, 1, "st"),
        ParamInfo::continuous ("pitchDisp", "Pitch Disp", 0.0f, 100.0f, 0.0f, 1, "%"),
        ParamInfo::continuous ("stereo", "Stereo", 0.0f, 100.0f, 30.0f, 1, "%"),
        ParamInfo::continuous ("dryWet", "Dry/Wet", 0.0f, 100.0f, 50.0f, 1, "%"),
        ParamInfo::choice ("freeze", "Freeze", { "Off", "On" }, 0, 1),
    };
    return m;
}
} // namespace
} // namespace brvl_wavelorn

BRVL_WAVELORN_REGISTER_MODULE (granulationRegistered, ::brvl_wavelorn::GranulationModule,
                               ::brvl_wavelorn::makeGranulationInfo)
