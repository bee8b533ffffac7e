/*
 * Delays the input, runs it through juce::Reverb and mixes the undelayed input back in. prepare()
 * sizes the two pre-delay lines and sets the core's rate, beginBlock() turns the knobs into core
 * settings, and process() moves one stereo frame per call through line, core and mix. Pre-Delay
 * and the dry gain are read on every frame, while room size, damping and wet level change only in
 * beginBlock().
 */
#include "engine/ModuleRegistry.h"
#include "modules/fx/DelayLine.h"

namespace brimvale
{
using namespace fxdsp;

namespace
{
// Used as indices for getParamValue(), so the order has to match the push_back calls in
// makeReverbInfo().
enum Param
{
    pRoomSize,
    pDecay,
    pDamping,
    pPreDelay,
    pDryWet
};
} // namespace

static ModuleInfo makeReverbInfo()
{
    ModuleInfo m;
    m.id = "fx.reverb";
    m.name = "Reverb";
    m.description = "A pre-delay line into a classic reverb core, with decay time and room size on the front.";
    m.category = effects;
    m.sortOrder = 1;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    auto& p = m.params;
    p.push_back (ParamInfo ("roomSize", "Room Size", 0.0f, 100.0f, 50.0f, 0, "%"));
    p.push_back (ParamInfo ("decay", "Decay", 0.1f, 20.0f, 2.0f, 0, "s", true));
    p.push_back (ParamInfo ("damping", "Damping", 0.0f, 100.0f, 50.0f, 0, "%"));
    p.push_back (ParamInfo ("preDelay", "Pre-Delay", 0.0f, 200.0f, 20.0f, 0, "ms"));
    p.push_back (ParamInfo ("dryWet", "Dry/Wet", 0.0f, 100.0f, 30.0f, 0, "%"));
    return m;
}

namespace
{
class ReverbModule : public SynthModule
{
public:
    // The classic core's room size from the decay time and the room knob.
    static float roomSizeFor (float decaySeconds, float roomPercent) noexcept
    {
        // Log scale: 0.1 s maps to 0 and 20 s to 1. A decay of 2 s gives 0.565, so with the room
        // knob at 50 the result is 0.175 + 0.356 = 0.531; both knobs at maximum reach 0.98.
        const float decayNorm = std::clamp ((float) (std::log (decaySeconds / 0.1) / std::log (200.0)), 0.0f, 1.0f);
        return std::clamp (0.35f * roomPercent * 0.01f + 0.63f * decayNorm, 0.0f, 1.0f);
    }

    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        beginBlock(); // before the rate: setting it lands the core's gain ramps on these values
        reverb.setSampleRate (newSampleRate);
        reverb.reset();
        // A quarter of a second leaves room above the 200 ms knob maximum: 12000 slots against
        // 9600 samples at 48 kHz.
        const size_t length = (size_t) std::max (1, (int) std::floor (0.25 * newSampleRate));
        for (auto& line : preDelayLines)
            line.assign (length, 0.0f);
        preDelayIndex = 0;
    }

    void reset() override
    {
        reverb.reset();
        for (auto& line : preDelayLines)
            std::fill (line.begin(), line.end(), 0.0f);
        preDelayIndex = 0;
    }

    void beginBlock() override
    {
        juce::Reverb::Parameters params;
        params.roomSize = roomSizeFor (getParamValue (pDecay), getParamValue (pRoomSize));
        params.damping = getParamValue (pDamping) * 0.01f;
        params.wetLevel = getParamValue (pDryWet) * 0.01f;
        // The core returns wet signal only; process() adds the dry part itself, so that part skips
        // the pre-delay.
        params.dryLevel = 0.0f;
        params.width = 1.0f;
        params.freezeMode = 0.0f;
        reverb.setParameters (params);
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        const int length = (int) preDelayLines[0].size();
        // The lines are empty until prepare() has run; passing the input through avoids indexing
        // them.
        if (length == 0)
        {
            out[0] = in[0];
            return;
        }
        const int d = std::clamp ((int) (getParamValue (pPreDelay) * 0.001 * sampleRate), 0, length - 1);
        // Stored before the read below, so a delay of 0 returns the current frame.
        preDelayLines[0][(size_t) preDelayIndex] = finiteOrZero (in[0].left);
        preDelayLines[1][(size_t) preDelayIndex] = finiteOrZero (in[0].right);
        const int readIndex = wrapIndex (preDelayIndex - d, length);
        float left = preDelayLines[0][(size_t) readIndex], right = preDelayLines[1][(size_t) readIndex];
        preDelayIndex = preDelayIndex + 1 == length ? 0 : preDelayIndex + 1;
        reverb.processStereo (&left, &right, 1);
        const float dry = 1.0f - getParamValue (pDryWet) * 0.01f;
        out[0] = { dry * in[0].left + left, dry * in[0].right + right };
    }

private:
    juce::Reverb reverb;
    std::vector<float> preDelayLines[2];
    int preDelayIndex = 0;
};
} // namespace

BRIMVALE_REGISTER_MODULE (ReverbModule, makeReverbInfo)

} // namespace brimvale
