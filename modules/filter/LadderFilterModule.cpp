#include "engine/ModuleRegistry.h"
#include "modules/filter/FilterMath.h"

#include <cstring>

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
    bool runsInSubBlocks() const override { return true; }

    // Resonance feedback; self-oscillation stays, the Nyquist whistle of high
    // cutoffs does not.
    static float feedbackAmount (float resonance, double pole) noexcept
    {
        return limitNyquistFeedback (resonance * 4.4f, pole, 4);
    }

    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override
    {
        filterVoice (voice, in, out, knobValues());
    }

    void processVoices (const int* voices, int count, const StereoFrame* in, int inStride, StereoFrame* out,
                        int outStride) override
    {
        const Knobs knobs = knobValues();
        for (int k = 0; k < count; ++k)
            filterVoice (voices[k], in + k * inStride, out + voices[k] * outStride, knobs);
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
    // What every voice of one sample reads alike.
    struct Knobs
    {
        float cutoff, depth, resonance, drive, volume, maxCutoff, rate;
        int mode;
    };

    Knobs knobValues() const noexcept
    {
        return { getParamValue (pCutoff),     getParamValue (pModDepth) * 0.01f,  getParamValue (pResonance),
                 getParamValue (pDrive),      getParamValue (pOutputVolume),      (float) (0.45 * sampleRate),
                 (float) sampleRate,          (int) getParamValue (pMode) };
    }

    // The last arguments and results of the per-sample coefficient chain of
    // one voice: a steady cutoff and resonance cost no pow, exp or loop.
    struct CoefficientCache
    {
        float exponent = 0.0f, octaves = 1.0f;
        float fc = -1.0f, c = 0.0f;
        float resonance = -1.0f, k = 0.0f;
        bool valid = false;
    };

    void filterVoice (int voice, const StereoFrame* in, StereoFrame* out, const Knobs& knobs) noexcept
    {
        auto& cache = coefficients[(size_t) voice];
        const float exponent = knobs.depth * in[1].left * 5.0f;
        if (! cache.valid || ! (exponent == cache.exponent))
        {
            cache.exponent = exponent;
            cache.octaves = std::pow (2.0f, exponent);
        }
        float fc = juce::jlimit (20.0f, 20000.0f, knobs.cutoff * cache.octaves);
        if (std::isnan (fc))
            fc = knobs.cutoff;
        fc = juce::jmin (fc, knobs.maxCutoff);

        if (! cache.valid || fc != cache.fc)
        {
            cache.fc = fc;
            cache.c = 1.0f - std::exp (-6.2831855f * fc / knobs.rate);
            cache.resonance = -1.0f;
        }
        const float c = cache.c;
        if (! cache.valid || knobs.resonance != cache.resonance)
        {
            cache.resonance = knobs.resonance;
            cache.k = feedbackAmount (knobs.resonance, c);
        }
        cache.valid = std::isfinite (exponent);
        const float k = cache.k;

        auto& v = poles[(size_t) voice];
        // The same input and memories in both channels: the right channel
        // would repeat the left one bit for bit.
        const bool mono = std::memcmp (&in[0].left, &in[0].right, sizeof (float)) == 0
                          && sameBits16 (v[0].data(), v[1].data());
        out[0].left = runChannel (v[0], in[0].left, c, k, knobs);
        if (mono)
        {
            v[1] = v[0];
            out[0].right = out[0].left;
            return;
        }
        out[0].right = runChannel (v[1], in[0].right, c, k, knobs);
    }

    static float runChannel (std::array<float, 4>& s, float x, float c, float k, const Knobs& knobs) noexcept
    {
        const float t = std::tanh (knobs.drive * x - k * s[3]);
        s[0] += c * (t - s[0]);
        s[1] += c * (s[0] - s[1]);
        s[2] += c * (s[1] - s[2]);
        s[3] += c * (s[2] - s[3]);
        const int mode = knobs.mode;
        float tap = mode == 0 ? s[1] : mode == 1 ? s[3] : mode == 2 ? t - s[1] : mode == 3 ? t - s[3] : 0.0f;
        float y = tap * knobs.volume;
        if (! std::isfinite (y) || ! std::isfinite (s[3]))
        {
            s = {};
            y = 0.0f;
        }
        return y;
    }

    std::array<CoefficientCache, maxVoices> coefficients {};
    std::array<std::array<std::array<float, 4>, 2>, maxVoices> poles {};
};

} // namespace

BRIMVALE_REGISTER_MODULE (LadderFilterModule, makeLadderFilterInfo)

} // namespace brimvale
