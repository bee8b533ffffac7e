/*
 * A two-integrator filter whose lowpass, bandpass and highpass outputs come from one computation.
 * processVoice works out the modulated cutoff for each frame and updates the memory of the two
 * channels, and process is the same path on voice 0. getFilterResponse evaluates the matching
 * analog prototype from the knobs, without modulation or the limits on the state.
 */
#include "engine/ModuleRegistry.h"
#include "modules/filter/FilterMath.h"

namespace brimvale
{
using namespace filtermath;

namespace
{
// The order must match the push_back order in makeSVFFilterInfo.
enum Param
{
    pCutoff,
    pResonance,
    pMode,
    pModDepth
};
} // namespace

static ModuleInfo makeSVFFilterInfo()
{
    ModuleInfo m;
    m.id = "filter.svf";
    m.name = "SVF Filter";
    m.description =
        "A state-variable filter with lowpass, bandpass and highpass modes. Mod In sweeps the cutoff - an ADSR, "
        "LFO or KeyTrack (at 100% Mod Depth KeyTrack gives exact one-octave-per-octave tracking). Flexible "
        "lane: fed per-voice it runs one filter per note, in a global chain it runs once.";
    m.category = filters;
    m.sortOrder = 0;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::controlIn ("cutoffMod", "Cutoff"),
                PortInfo::audioOut ("audioOut", "Audio Out") };
    m.params.push_back (ParamInfo ("cutoff", "Cutoff", 20.0f, 20000.0f, 1000.0f, 0, "Hz", true));
    m.params.push_back (ParamInfo ("resonance", "Resonance", 0.0f, 1.0f, 0.2f, 0));
    m.params.push_back (ParamInfo::makeChoice ("mode", "Filter Mode", { "Lowpass", "Bandpass", "Highpass" }, 0, 0, 2));
    m.params.push_back (ParamInfo ("modDepth", "Mod Depth", -100.0f, 100.0f, 0.0f, 0, "%"));
    return m;
}

namespace
{
class SVFFilterModule : public PerVoiceStateModule<2>
{
public:
    // Only the filter memory is cleared; the caches hold results of pure functions, which stay
    // valid for a new note.
    void resetVoice (int voice) override
    {
        if (voice >= 0 && voice < maxVoices)
            voices[(size_t) voice].memory = {};
    }

    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }

    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override
    {
        auto& v = voices[(size_t) voice];
        // Full depth and a control value of 1 move the cutoff by 5 octaves. A value of 0.5 gives
        // 2.5 octaves, a ratio of 5.66, so 1000 Hz becomes 5657 Hz.
        const float octaves = getParamValue (pModDepth) * 0.01f * in[1].left * 5.0f;
        const float ratio = v.octaveCache.get (octaves, [] (float o) { return std::pow (2.0f, o); });
        float fc = juce::jlimit (20.0f, 20000.0f, getParamValue (pCutoff) * ratio);
        // A NaN from the control input passes through the limit above, so the plain knob value
        // takes over.
        if (! std::isfinite (fc))
            fc = getParamValue (pCutoff);
        // Stays under half the sample rate, where the tangent below would run off to infinity.
        fc = juce::jmin (fc, (float) (0.49 * sampleRate));
        const float g = v.angleCache.get (fc * piF / (float) sampleRate, [] (float u) { return std::tan (u); });
        // Damping, the inverse of Q: 1 at Resonance 0 and 0.02 at 1, so it does not reach zero and
        // the linear filter stays damped.
        const float k = 1.0f - 0.98f * getParamValue (pResonance);
        const float h = 1.0f / (1.0f + g * (g + k));
        const int mode = (int) getParamValue (pMode);

        for (int c = 0; c < 2; ++c)
        {
            auto& m = v.memory[(size_t) c];
            const float x = c == 0 ? in[0].left : in[0].right;
            // low needs the state from before this sample, and m.a is overwritten before low is
            // computed.
            const float aOld = m.a;
            const float band = h * m.a + g * h * (x - m.b);
            // Limiting both states bounds how far a strong resonance can build up.
            m.a = juce::jlimit (-4.0f, 4.0f, 2.0f * band - m.a);
            const float low = g * h * aOld + m.b + g * g * h * (x - m.b);
            m.b = juce::jlimit (-4.0f, 4.0f, 2.0f * low - m.b);
            float y = mode == 0 ? low : mode == 1 ? band : x - k * band - low;
            // Clipping keeps a finite state bounded, but a NaN would stay: clear it.
            if (! std::isfinite (y) || ! std::isfinite (m.a) || ! std::isfinite (m.b))
            {
                m = {};
                y = 0.0f;
            }
            (c == 0 ? out[0].left : out[0].right) = y;
        }
    }

    bool getFilterResponse (const float* frequencies, float* levels, int count) override
    {
        const double fc = std::min (juce::jlimit (20.0, 20000.0, (double) knobs[pCutoff]), 0.49 * sampleRate);
        const double k = 1.0 - 0.98 * knobs[pResonance];
        const int mode = (int) knobs[pMode];
        const double tanCutoff = std::tan (pi * fc / sampleRate);

        for (int i = 0; i < count; ++i)
        {
            const double f = juce::jlimit (0.0, 0.4999 * sampleRate, (double) frequencies[i]);
            // The ratio of tangents matches the frequency warping of the running filter. At the
            // cutoff s is exactly j, so the lowpass gain there is 1 / k: about 1.24 at Resonance
            // 0.2.
            const Complex s (0.0, std::tan (pi * f / sampleRate) / tanCutoff);
            const Complex d = s * s + k * s + 1.0;
            const Complex h = mode == 0 ? 1.0 / d : mode == 1 ? s / d : s * s / d;
            levels[i] = levelDb (std::abs (h));
        }
        return true;
    }

private:
    struct Memory
    {
        float a = 0.0f, b = 0.0f;
    };

    struct Voice
    {
        std::array<Memory, 2> memory {};
        OneEntryCache octaveCache, angleCache;
    };

    std::array<Voice, maxVoices> voices {};
};

} // namespace

BRIMVALE_REGISTER_MODULE (SVFFilterModule, makeSVFFilterInfo)

} // namespace brimvale
