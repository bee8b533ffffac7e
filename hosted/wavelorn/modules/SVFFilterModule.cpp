/*
 * Runs stereo audio through a loop of two integrators and outputs one of its three signals, chosen
 * by mode. For each sample, processVoice turns the cutoff and its modulation into a loop
 * coefficient, advances the integrators and writes the output. The integrator memories are kept
 * per voice and per channel, and resetVoice clears one voice without touching the others. The
 * global entry point process shares the memory of voice 0.
 */
#include "hosted/wavelorn/modules/ModuleSupport.h"

namespace brvl_wavelorn
{
using namespace modulesupport;

// "filter.svf": a two-integrator state-variable filter, per voice or global.
class SVFFilterModule : public VoiceStateModule
{
public:
    int voiceMode() const override { return 2; }
    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }
    void resetVoice (int v) override
    {
        for (int c = 0; c < 2; ++c)
            low[v][c] = band[v][c] = 0.0f;
    }

    void processVoice (int v, const StereoFrame* in, StereoFrame* out) override
    {
        if (iCutoff < 0)
        {
            iCutoff = getParameterIndex ("cutoff");
            iResonance = getParameterIndex ("resonance");
            iMode = getParameterIndex ("mode");
            iModDepth = getParameterIndex ("modDepth");
        }
        const float m = finiteOrZero (in[1].left);
        // Modulation moves the cutoff in octaves, five at full depth. With 1000 Hz and Mod Depth
        // 100, m = 0.2 gives 2000 Hz, while m = 1 gives 32000 Hz, which the next line limits.
        float fc = getModulated (iCutoff) * std::exp2 (getModulated (iModDepth) * 0.01f * m * 5.0f);
        // The limit tied to the sample rate is applied last so that it wins: at 32 kHz the cutoff
        // stops at 14400 Hz, not 20000.
        fc = std::min (juce::jlimit (20.0f, 20000.0f, fc), (float) (0.45 * sampleRate));
        const float f = std::min (2.0f * std::sin (piF * fc / (float) sampleRate), 1.4f);
        // q is the damping, so it falls as resonance rises: 1 at resonance 0, and 0.02 at 1, where
        // a little damping still remains.
        const float q = 1.0f - 0.98f * getModulated (iResonance);
        const int mode = (int) getModulated (iMode);
        const float x[2] = { in[0].left, in[0].right };
        float y[2];
        for (int c = 0; c < 2; ++c)
        {
            // The order matters: l uses the old band value, h uses the new l, and b uses that h.
            const float l = low[v][c] + f * band[v][c];
            const float h = x[c] - l - q * band[v][c];
            const float b = band[v][c] + f * h;
            // A non-finite value would otherwise circulate in the loop for good, so it is stored
            // as 0.
            low[v][c] = juce::jlimit (-4.0f, 4.0f, std::isfinite (l) ? l : 0.0f);
            band[v][c] = juce::jlimit (-4.0f, 4.0f, std::isfinite (b) ? b : 0.0f);
            y[c] = mode == 0 ? low[v][c] : mode == 1 ? band[v][c] : h;
        }
        out[0] = { y[0], y[1] };
    }

private:
    float low[moduleVoices][2] = {}, band[moduleVoices][2] = {};
    int iCutoff = -1, iResonance = -1, iMode = -1, iModDepth = -1;
};

namespace
{
ModuleInfo makeSvfInfo()
{
    auto m =
        describe ("filter.svf", "SVF Filter", 2, 0,
                  "A state-variable filter with lowpass, bandpass and highpass modes. Mod In sweeps the cutoff - an "
                  "ADSR, LFO or KeyTrack (at 100% Mod Depth KeyTrack gives exact one-octave-per-octave tracking). "
                  "Flexible lane: fed per-voice it runs one filter per note, in a global chain it runs once.");
    m.ports = { audioIn(), controlIn ("cutoffMod", "Cutoff"), audioOut() };
    m.params = {
        ParamInfo::continuous ("cutoff", "Cutoff", 20.0f, 20000.0f, 1000.0f, 0, "Hz", true),
        ParamInfo::continuous ("resonance", "Resonance", 0.0f, 1.0f, 0.2f, 0),
        ParamInfo::choice ("mode", "Filter Mode", { "Lowpass", "Bandpass", "Highpass" }, 0, 0),
        ParamInfo::continuous ("modDepth", "Mod Depth", -100.0f, 100.0f, 0.0f, 0, "%"),
    };
    return m;
}
} // namespace
} // namespace brvl_wavelorn

BRVL_WAVELORN_REGISTER_MODULE (svfRegistered, ::brvl_wavelorn::SVFFilterModule, ::brvl_wavelorn::makeSvfInfo)
