/*
 * Sweeps a chain of all-pass filters with one shared LFO and blends the chain with its input, so
 * that phase differences cut moving notches. process advances the LFO once per sample, then for
 * each channel works out the filter coefficient, adds feedback from that channel's previous
 * output, runs the stages and mixes. reset clears the filter memory, the feedback and the LFO
 * phase together.
 */
#include "hosted/wavelorn/modules/ModuleSupport.h"

namespace brvl_wavelorn
{
using namespace modulesupport;

// "fx.phaser": 2 to 12 first-order all-passes per channel swept by an LFO,
// the right channel's sweep offset by half the spread.
class PhaserModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        reset();
    }
    void reset() override
    {
        for (auto& c : state)
            for (auto& s : c)
                s = 0.0f;
        lastOutput[0] = lastOutput[1] = 0.0f;
        lfoPhase = 0.0;
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        if (index[0] < 0)
        {
            static const char* const ids[] = { "rate", "depth", "centre", "feedback", "dryWet", "stages", "spread" };
            for (int i = 0; i < 7; ++i)
                index[i] = getParameterIndex (ids[i]);
        }
        lfoPhase = frac (lfoPhase + getModulated (index[0]) / sampleRate);
        static const int stageCounts[6] = { 2, 4, 6, 8, 10, 12 };
        const int n = stageCounts[juce::jlimit (0, 5, (int) getModulated (index[5]))];
        // Full feedback becomes 0.9. The all-passes have unit gain, so keeping the loop below 1
        // lets it die away.
        const float fb = getModulated (index[3]) * 0.01f * 0.9f;
        const float d = getModulated (index[1]) * 0.01f;
        const float m = getModulated (index[4]) * 0.01f;
        const float s = juce::jlimit (0.0f, 1.0f, getModulated (index[6]) * 0.01f);
        const float centre = getModulated (index[2]);
        const float x[2] = { in[0].left, in[0].right };
        float result[2];
        for (int c = 0; c < 2; ++c)
        {
            const double p = frac (lfoPhase + (c == 1 ? 0.5 * s : 0.0));
            // Depth 100 sweeps two octaves each way: a centre of 800 Hz moves between 200 and 3200
            // Hz. The upper limit stays under half the sample rate, where the tangent below would
            // blow up.
            const float f = juce::jlimit (30.0f, (float) (0.45 * sampleRate),
                                          centre * std::exp2 (2.0f * d * (float) std::sin (2.0 * pi * p)));
            const float t = std::tan (piF * f / (float) sampleRate);
            // At a quarter of the sample rate t is 1 and a is 0, leaving a pure one-sample delay.
            const float a = (t - 1.0f) / (t + 1.0f);
            float y = x[c] + fb * lastOutput[c];
            for (int k = 0; k < n; ++k)
            {
                // The new state needs both the stage's input and its output, so y may be replaced
                // only after the state is stored.
                const float o = a * y + state[c][k];
                state[c][k] = y - a * o;
                y = o;
            }
            // The filters and feedback would keep a NaN or infinity circulating, so the channel's
            // memory is cleared and zero is fed back.
            if (! std::isfinite (y))
            {
                for (auto& st : state[c])
                    st = 0.0f;
                y = 0.0f;
            }
            lastOutput[c] = y;
            // The wet signal is already an equal blend of chain and input; a 50% mix therefore
            // gives 0.25 y + 0.75 x.
            result[c] = 0.5f * (y + x[c]) * m + (1.0f - m) * x[c];
        }
        out[0] = { result[0], result[1] };
    }

private:
    // Twelve is the largest entry in stageCounts. Stages beyond the chosen count keep their old
    // values until they are used again.
    float state[2][12] = {};
    float lastOutput[2] = {};
    double lfoPhase = 0.0;
    int index[7] = { -1, -1, -1, -1, -1, -1, -1 };
};

namespace
{
ModuleInfo makePhaserInfo()
{
    auto m =
        describe ("fx.phaser", "Phaser", 3, 3,
                  "Two to twelve allpass stages per channel swept by an LFO around a centre frequency, with feedback.");
    m.ports = { audioIn(), audioOut() };
    // The stages labels must match stageCounts by position; the default position 1 selects four
    // stages.
    m.params = {
        ParamInfo::continuous ("rate", "Rate", 0.05f, 10.0f, 0.5f, 0, "Hz", true),
        ParamInfo::continuous ("depth", "Depth", 0.0f, 100.0f, 50.0f, 0, "%"),
        ParamInfo::continuous ("centre", "Center", 100.0f, 10000.0f, 800.0f, 0, "Hz", true),
        ParamInfo::continuous ("feedback", "Feedback", 0.0f, 100.0f, 20.0f, 0, "%"),
        ParamInfo::continuous ("dryWet", "Dry/Wet", 0.0f, 100.0f, 50.0f, 0, "%"),
        ParamInfo::stepped ("stages", "Stages", { "2", "4", "6", "8", "10", "12" }, 1, 1),
        ParamInfo::continuous ("spread", "Spread", 0.0f, 100.0f, 0.0f, 1, "%"),
    };
    return m;
}
} // namespace
} // namespace brvl_wavelorn

BRVL_WAVELORN_REGISTER_MODULE (phaserRegistered, ::brvl_wavelorn::PhaserModule, ::brvl_wavelorn::makePhaserInfo)
