#include "engine/ModuleRegistry.h"
#include "modules/filter/FilterMath.h"

namespace brimvale
{
using namespace filtermath;

namespace
{
enum Param
{
    pCutoff,
    pResonance,
    pDrive,
    pModDepth,
    pOutputVolume,
    pMode
};
} // namespace

static ModuleInfo makeLadderFilterInfo()
{
    ModuleInfo m;
    m.id = "filter.ladder";
    m.name = "Ladder Filter";
    m.description =
        "A 4-pole ladder with drive and self-oscillating resonance, in 12 or 24 dB lowpass and highpass. Mod In "
        "sweeps the cutoff - an ADSR, LFO or KeyTrack. Flexible lane: one ladder per note when fed per-voice, "
        "otherwise one globally.";
    m.category = filters;
    m.sortOrder = 1;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::controlIn ("cutoffMod", "Cutoff"),
                PortInfo::audioOut ("audioOut", "Audio Out") };
    m.params.push_back (ParamInfo ("cutoff", "Cutoff", 20.0f, 20000.0f, 1000.0f, 0, "Hz", true));
    m.params.push_back (ParamInfo ("resonance", "Resonance", 0.0f, 1.0f, 0.2f, 0));
    m.params.push_back (ParamInfo ("drive", "Drive", 1.0f, 5.0f, 1.0f, 0));
    m.params.push_back (ParamInfo ("modDepth", "Mod Depth", -100.0f, 100.0f, 0.0f, 0, "%"));
    m.params.push_back (ParamInfo ("outputVolume", "Out Vol", 0.0f, 1.2f, 1.0f, 0));
    m.params.push_back (
        ParamInfo::makeChoice ("mode", "Filter Mode", { "12dB LP", "24dB LP", "12dB HP", "24dB HP" }, 1, 1, 2));
    return m;
}

namespace
{
class LadderFilterModule : public PerVoiceStateModule<2>
{
public:
    void resetVoice (int voice) override
    {
        if (voice >= 0 && voice < maxVoices)
            poles[(size_t) voice] = {};
    }

    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }

    // Resonance feedback; self-oscillation stays, the Nyquist whistle of high
    // cutoffs does not.
    static float feedbackAmount (float resonance, double pole) noexcept
    {
        return limitNyquistFeedback (resonance * 4.4f, pole, 4);
    }

    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override
    {
        float fc = juce::jlimit (20.0f, 20000.0f,
                                 getParamValue (pCutoff)
                                     * std::pow (2.0f, getParamValue (pModDepth) * 0.01f * in[1].left * 5.0f));
        if (std::isnan (fc))
            fc = getParamValue (pCutoff);
        fc = juce::jmin (fc, (float) (0.45 * sampleRate));

        const float c = 1.0f - std::exp (-6.2831855f * fc / (float) sampleRate);
        const float k = feedbackAmount (getParamValue (pResonance), c);
        const float drive = getParamValue (pDrive);
        const float volume = getParamValue (pOutputVolume);
        const int mode = (int) getParamValue (pMode);

        auto& v = poles[(size_t) voice];
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& s = v[(size_t) ch];
            const float x = ch == 0 ? in[0].left : in[0].right;
            const float t = std::tanh (drive * x - k * s[3]);
            s[0] += c * (t - s[0]);
            s[1] += c * (s[0] - s[1]);
            s[2] += c * (s[1] - s[2]);
            s[3] += c * (s[2] - s[3]);
            float tap = mode == 0 ? s[1] : mode == 1 ? s[3] : mode == 2 ? t - s[1] : mode == 3 ? t - s[3] : 0.0f;
            float y = tap * volume;
            if (! std::isfinite (y) || ! std::isfinite (s[3]))
            {
                s = {};
                y = 0.0f;
            }
            (ch == 0 ? out[0].left : out[0].right) = y;
        }
    }

    bool getFilterResponse (const float* frequencies, float* levels, int count) override
    {
        const double fc = std::min (juce::jlimit (20.0, 20000.0, (double) knobs[pCutoff]), 0.45 * sampleRate);
        const double e = std::exp (-2.0 * pi * fc / sampleRate);
        const double c = 1.0 - e;
        const double k = feedbackAmount (knobs[pResonance], c);
        const int mode = (int) knobs[pMode];

        for (int i = 0; i < count; ++i)
        {
            const Complex z1 = std::polar (1.0, -2.0 * pi * frequencies[i] / sampleRate);
            const Complex h1 = c / (1.0 - e * z1);
            const Complex h2 = h1 * h1, h4 = h2 * h2;
            const Complex f = 1.0 / (1.0 + k * z1 * h4);
            const Complex h = mode == 0 ? h2 * f : mode == 1 ? h4 * f : mode == 2 ? (1.0 - h2) * f : (1.0 - h4) * f;
            levels[i] = levelDb (std::abs (h * (double) knobs[pOutputVolume]));
        }
        return true;
    }

private:
    std::array<std::array<std::array<float, 4>, 2>, maxVoices> poles {};
};

} // namespace

BRIMVALE_REGISTER_MODULE (LadderFilterModule, makeLadderFilterInfo)

} // namespace brimvale
