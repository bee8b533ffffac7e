/*
 * Multiplies the input by a drive, bends it with one of four curves, mixes the result with the
 * unshaped input and scales the sum. The global entry point process forwards to processVoice,
 * which ignores its voice number. The curves work on the current sample alone, so left, right and
 * all voices are independent of each other and nothing needs a reset.
 */
#include "hosted/wavelorn/modules/ModuleSupport.h"

namespace brvl_wavelorn
{
using namespace modulesupport;

// "fx.waveshaper": drive into one of four curves.
class WaveshaperModule : public SynthModule
{
public:
    int voiceMode() const override { return 2; }
    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }
    void processVoice (int, const StereoFrame* in, StereoFrame* out) override
    {
        if (iDrive < 0)
        {
            iDrive = getParameterIndex ("drive");
            iOut = getParameterIndex ("out");
            iDryWet = getParameterIndex ("dryWet");
            iShape = getParameterIndex ("shape");
        }
        const float drive = getModulated (iDrive), gain = getModulated (iOut), m = getModulated (iDryWet) * 0.01f;
        const int shape = (int) getModulated (iShape);
        auto shaped = [&] (float x) {
            const float y = x * drive;
            switch (shape)
            {
                // Reaches its peak of 1 at y = 1 and turns back beyond it: an input of 1 at Drive
                // 2 gives sin (pi), about 0.
                case 1: return std::sin (y * piF * 0.5f);
                case 2: return juce::jlimit (-1.0f, 1.0f, y);
                // Both polarities give the same result, from -1 at zero input up towards 1 for
                // large ones.
                case 3: return 2.0f * std::abs (std::tanh (y)) - 1.0f;
                default: return std::tanh (y);
            }
        };
        // The output gain covers the dry part too. With hard clip, Drive 2, a mix of 0.5 and Out
        // 0.8, an input of 0.5 is shaped to 1, mixed to 0.75 and leaves as 0.6.
        out[0] = { ((1.0f - m) * in[0].left + m * shaped (in[0].left)) * gain,
                   ((1.0f - m) * in[0].right + m * shaped (in[0].right)) * gain };
    }

private:
    int iDrive = -1, iOut = -1, iDryWet = -1, iShape = -1;
};

namespace
{
ModuleInfo makeWaveshaperInfo()
{
    auto m =
        describe ("fx.waveshaper", "Waveshaper", 3, 12,
                  "Drive into a choice of curves: Tanh for smooth saturation, Sine Fold for wavefolding, Hard Clip, "
                  "or Rectify. Flexible: fed per-voice, each note shapes on its own.");
    m.ports = { audioIn(), audioOut() };
    m.params = {
        ParamInfo::continuous ("drive", "Drive", 1.0f, 50.0f, 2.0f, 0, {}, true),
        ParamInfo::continuous ("out", "Out", 0.0f, 2.0f, 0.8f, 0),
        ParamInfo::continuous ("dryWet", "Dry/Wet", 0.0f, 100.0f, 100.0f, 0, "%"),
        ParamInfo::choice ("shape", "Shape", { "Tanh", "Sine Fold", "Hard Clip", "Rectify" }, 0, 1),
    };
    return m;
}
} // namespace
} // namespace brvl_wavelorn

BRVL_WAVELORN_REGISTER_MODULE (waveshaperRegistered, ::brvl_wavelorn::WaveshaperModule,
                               ::brvl_wavelorn::makeWaveshaperInfo)
