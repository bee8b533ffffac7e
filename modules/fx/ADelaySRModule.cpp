/*
 * Runs a stereo delay one frame at a time over two ring buffers, with a gain envelope that repeats
 * once per delay time. Each frame glides the delay towards the knob, reads both lines, routes them
 * by mode, then writes input plus feedback and advances the cycle. The envelope shapes only the
 * heard tap, not the feedback. prepare must size the buffers first; until then input passes
 * straight through.
 */
#include "engine/ModuleRegistry.h"
#include "modules/fx/DelayLine.h"

namespace brimvale
{
using namespace fxdsp;

namespace
{
enum Param
{
    pTime,
    pTapVolume,
    pAttack,
    pRelease,
    pDryWet,
    pMode
};
} // namespace

static ModuleInfo makeADelaySRInfo()
{
    ModuleInfo m;
    m.id = "fx.adelaysr";
    m.name = "ADSR Delay";
    m.description =
        "A creative delay/resonator: one free-running tap with a shapeable per-cycle envelope and four routing modes "
        "including hard ping-pong. The time knob reaches into the sub-millisecond range, where it stops being a delay "
        "and starts resonating.";
    m.category = effects;
    m.sortOrder = 5;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    auto& p = m.params;
    p.push_back (ParamInfo ("time", "Time", 0.02f, 5000.0f, 500.0f, 0, "ms", true));
    p.push_back (ParamInfo ("tapVolume", "Tap Vol", 0.0f, 120.0f, 50.0f, 0, "%"));
    p.push_back (ParamInfo ("attack", "Attack", 0.0f, 50.0f, 0.0f, 0, "%"));
    p.push_back (ParamInfo ("release", "Release", 0.0f, 50.0f, 0.0f, 0, "%"));
    p.push_back (ParamInfo ("dryWet", "Dry/Wet", 0.0f, 100.0f, 50.0f, 0, "%"));
    p.push_back (ParamInfo::makeChoice ("mode", "Mode", { "Mono", "Stereo", "Ping Pong", "Hard PP" }, 1, 1, 2));
    return m;
}

namespace
{
class ADelaySRModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        // 5.2 seconds leaves room above the longest Time setting of 5 seconds.
        const size_t length = (size_t) std::max (16, (int) std::floor (5.2 * newSampleRate));
        for (auto& line : lines)
            line.assign (length, 0.0f);
        // Needed after resizing, since an old writeIndex could lie beyond a shorter buffer.
        reset();
    }

    void reset() override
    {
        for (auto& line : lines)
            std::fill (line.begin(), line.end(), 0.0f);
        writeIndex = 0;
        cyclePhase = 0.0;
        cycleCount = 0;
        currentDelay = 100.0;
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        const int length = (int) lines[0].size();
        if (length < 16)
        {
            out[0] = in[0];
            return;
        }
        // At least one sample of delay: 0.02 ms at 48000 Hz is 0.96 samples and becomes 1.
        const double target = std::clamp (getParamValue (pTime) * 0.001 * sampleRate, 1.0, (double) length - 2.0);
        const double f = currentDelay;
        const double ratio = f > 0.0 ? std::max (target / f, f / target) : 1.0;
        // Changes of up to tenfold glide by 0.08 % of the distance per sample: 24000 to 12000
        // first moves 9.6. Larger ones jump at once, as from 100 to 24000.
        currentDelay = ratio <= 10.0 ? f + 0.0008 * (target - f) : target;
        const double D = std::max (currentDelay, 1.0);

        const double a = getParamValue (pAttack) * 0.01, r = getParamValue (pRelease) * 0.01, p = cyclePhase;
        // The small threshold avoids dividing by zero when Attack is off. With Attack at 25 %,
        // phase 0.1 gives a gain of 0.4.
        double g = (a > 0.0001 && p < a) ? p / a : 1.0;
        // Attack and Release each stop at half a cycle, so the ramps can meet but not overlap.
        // With Release at 50 %, phase 0.75 gives 0.5.
        if (r > 0.0001 && p > 1.0 - r)
            g *= (1.0 - p) / r;
        const float gain = (float) std::clamp (g, 0.0, 1.0);

        const float dL = readLinearWrapped (lines[0], writeIndex, D);
        const float dR = readLinearWrapped (lines[1], writeIndex, D);
        const float n = (dL + dR) * 0.5f;
        const float t = getParamValue (pTapVolume) * 0.01f;
        const int mode = (int) getParamValue (pMode);
        // A NaN or infinity written to a line would keep circulating through the feedback.
        const float inL = finiteOrZero (in[0].left), inR = finiteOrZero (in[0].right);

        float wL, wR, yL, yR;
        if (mode == 0 || mode == 3)
        {
            // Modes 0 and 3 share this mono loop; they differ only in output, where mode 3 sends
            // even cycles left and odd ones right.
            wL = wR = (inL + inR) * 0.5f + t * n;
            const bool left = mode == 0 || (cycleCount & 1) == 0;
            const bool right = mode == 0 || (cycleCount & 1) != 0;
            yL = left ? gain * n : 0.0f;
            yR = right ? gain * n : 0.0f;
        }
        else if (mode == 2)
        {
            // Each line is fed from the other, so a sound entering on the left echoes left, then
            // right, then left.
            wL = inL + t * dR;
            wR = inR + t * dL;
            yL = gain * dL;
            yR = gain * dR;
        }
        else
        {
            wL = inL + t * dL;
            wR = inR + t * dR;
            yL = gain * dL;
            yR = gain * dR;
        }

        const float mix = getParamValue (pDryWet) * 0.01f;
        out[0] = { (1.0f - mix) * in[0].left + mix * yL, (1.0f - mix) * in[0].right + mix * yR };

        // Tap Vol reaches 120 %, where each repeat is louder than the last; the clamp bounds that
        // growth.
        lines[0][(size_t) writeIndex] = std::clamp (wL, -4.0f, 4.0f);
        lines[1][(size_t) writeIndex] = std::clamp (wR, -4.0f, 4.0f);
        writeIndex = writeIndex + 1 == length ? 0 : writeIndex + 1;

        // D is at least 1, so the step is at most 1 and a single subtraction brings the phase back
        // below 1.
        cyclePhase += 1.0 / D;
        if (cyclePhase >= 1.0)
        {
            ++cycleCount;
            cyclePhase -= 1.0;
        }
    }

private:
    std::vector<float> lines[2];
    int writeIndex = 0;
    double cyclePhase = 0.0;
    double currentDelay = 100.0;
    unsigned int cycleCount = 0; // only its parity is heard; unsigned so it may wrap
};
} // namespace

BRIMVALE_REGISTER_MODULE (ADelaySRModule, makeADelaySRInfo)

} // namespace brimvale
