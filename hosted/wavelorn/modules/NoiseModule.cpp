/*
 * Generates white or pink noise per voice. Note events go to the limiter, whose gain processVoice
 * asks for on each sample; a new random number is then drawn, optionally filtered to pink, and
 * scaled by level and that gain. Generator and filter state belong to the voice, and resetVoice
 * restores both to fixed starting values.
 */
#include "hosted/wavelorn/modules/ModuleSupport.h"

namespace brvl_wavelorn
{
using namespace modulesupport;

// "osc.noise": one independent white or pink stream per voice.
class NoiseModule : public SynthModule
{
public:
    void reset() override
    {
        for (int v = 0; v < moduleVoices; ++v)
            resetVoice (v);
    }
    int voiceMode() const override { return 1; }

    void noteOn (int v, int, bool) override { limiter.startNote (v, getModulatedIntParam()); }
    void noteOff (int v) override { limiter.endNote (v, getModulatedIntParam()); }

    void resetVoice (int v) override
    {
        limiter.clearVoice (v);
        // Multiplying by v + 1 gives every voice a different start, and a reset voice repeats the
        // same sequence. noteOn leaves the seed alone, so the noise runs on between notes.
        seed[v] = (std::uint32_t) (v + 1) * 2654435769u;
        pink[0][v] = pink[1][v] = pink[2][v] = 0.0f;
    }

    void processVoice (int v, const StereoFrame*, StereoFrame* out) override
    {
        if (iType < 0)
        {
            iType = getParameterIndex ("type");
            iLevel = getParameterIndex ("level");
        }
        const float g = limiter.rampVoiceGate (v, sampleRate);
        // A muted voice sounds until its gain reaches zero; after that the generator stands still.
        if (limiter.muted[v] && g <= 0.0f)
        {
            out[0] = {};
            return;
        }
        // Unsigned arithmetic wraps at 32 bits, which the generator relies on. Read as signed and
        // divided by 2^31, the state becomes a value from -1 to 1.
        seed[v] = seed[v] * 1664525u + 1013904223u;
        const float w = (float) (std::int32_t) seed[v] * (1.0f / 2147483648.0f);
        float sample = w;
        if ((int) getModulated (iType) == 1)
        {
            // Three one-pole low-passes with different memory lengths are summed with some direct
            // white noise to approximate pink's falling spectrum. Their state moves only while
            // Pink is selected.
            pink[0][v] = 0.99765f * pink[0][v] + 0.099046f * w;
            pink[1][v] = 0.963f * pink[1][v] + 0.2965164f * w;
            pink[2][v] = 0.57f * pink[2][v] + 1.0526913f * w;
            sample = (pink[0][v] + pink[1][v] + pink[2][v] + 0.1848f * w) * 0.35f;
        }
        const float s = getModulated (iLevel) * g * sample;
        out[0] = { s, s };
    }

private:
    brimvale::VoiceAllocator limiter;
    std::uint32_t seed[moduleVoices] = {};
    float pink[3][moduleVoices] = {};
    int iType = -1, iLevel = -1;
};

namespace
{
ModuleInfo makeNoiseInfo()
{
    auto m =
        describe ("osc.noise", "Noise", 1, 3,
                  "White or pink noise, per voice: each held note gets its own independent stream, so a burst gated "
                  "by an ADSR behaves per note. The classic excitation source - try it into Resonator, Pluck or the "
                  "Formant Filter. As a per-voice source it only sounds while notes are held.");
    m.ports = { audioOut() };
    m.params = {
        ParamInfo::choice ("type", "Type", { "White", "Pink" }, 0, 0),
        ParamInfo::continuous ("level", "Level", 0.0f, 1.0f, 0.8f, 0),
        ParamInfo::continuous ("voices", "Voices", 1.0f, 24.0f, 24.0f, 0, {}, false, 1.0f).fixed(),
    };
    return m;
}
} // namespace
} // namespace brvl_wavelorn

BRVL_WAVELORN_REGISTER_MODULE (noiseRegistered, ::brvl_wavelorn::NoiseModule, ::brvl_wavelorn::makeNoiseInfo)
