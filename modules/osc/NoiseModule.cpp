/*
 * Generates white or pink noise with a separate random stream for each voice. A voice's seed is
 * advanced once per rendered sample and gives the white value, which the Pink setting then passes
 * through three per-voice filter memories. Construction and resetVoice both go through seedVoice,
 * so a reset voice starts its stream over and repeats the same sequence. Note events only drive
 * the voice limiter, whose gain scales the output.
 */
#include "engine/ModuleRegistry.h"
#include "modules/osc/OscVoiceHelpers.h"

using namespace brimvale;

namespace
{
enum NoiseParam { pType, pLevel, pVoices };

ModuleInfo makeNoiseInfo()
{
    ModuleInfo info;
    info.id = "osc.noise";
    info.name = "Noise";
    info.category = soundGeneration;
    info.sortOrder = 3;
    info.description =
        "White or pink noise, per voice: each held note gets its own independent stream, so a burst gated by an ADSR "
        "behaves per note. The classic excitation source - try it into Resonator, Pluck or the Formant Filter. As a "
        "per-voice source it only sounds while notes are held. Midi In (optional) makes it answer only to the notes "
        "patched there.";
    info.ports = { PortInfo::audioOut ("audioOut", "Audio Out"), PortInfo::midiIn ("midiIn", "Midi In") };

    auto& p = info.params;
    p.push_back (ParamInfo::makeChoice ("type", "Type", { "White", "Pink" }, 0, 0, 2));
    p.push_back (ParamInfo ("level", "Level", 0.0f, 1.0f, 0.8f, 0));
    p.push_back (voicesParam (0));
    p.push_back (addOutputTrimParam (-9.5f));
    return info;
}
} // namespace

class NoiseModule : public PerVoiceStateModule<1>
{
public:
    // Each voice gets its own seed from the start, so voices stacked before the
    // first reset are not correlated.
    NoiseModule()
    {
        // The member initialisers leave the seeds at zero, which would give every voice the same
        // sequence.
        for (int v = 0; v < maxVoices; ++v)
            seedVoice (v);
    }

    // There is no envelope here, so no tail is requested after note-off.
    double getReleaseSeconds() const override { return 0.0; }

    void prepare (double newSampleRate) override { sampleRate = newSampleRate; }

    void noteOn (int voice, int, bool) override { voices.limiterNoteOn (*this, voice); }
    void noteOff (int voice) override { voices.noteOff (*this, voice, false); }

    void resetVoice (int voice) override
    {
        voices.resetVoice (voice, false, false);
        seedVoice (voice);
    }

    void processVoice (int voice, const StereoFrame*, StereoFrame* out) override
    {
        const float limiterGain = voices.headGain (voice, sampleRate);
        if (limiterGain < 0.0f)
        {
            out[0] = {};
            return;
        }

        // A linear congruential step that relies on unsigned 32-bit wrap-around; signed arithmetic
        // would overflow with undefined behaviour.
        seed[voice] = seed[voice] * 1664525u + 1013904223u;
        // Reading the bits as signed and dividing by 2^31 maps the seed to -1..1: 0x40000000 gives
        // 0.5 and 0x80000000 gives -1.
        const float white = (float) (std::int32_t) seed[voice] * (1.0f / 2147483648.0f);
        float sample = white;
        // Three leaky integrators with staggered corner frequencies, plus some direct white,
        // approximate a slope of 3 dB per octave. Their memories move only while Pink is selected,
        // and 0.35 brings the louder sum back down.
        if ((int) getParamValue (pType) == 1)
        {
            b0[voice] = 0.99765f * b0[voice] + 0.099046f * white;
            b1[voice] = 0.963f * b1[voice] + 0.2965164f * white;
            b2[voice] = 0.57f * b2[voice] + 1.0526913f * white;
            sample = (b0[voice] + b1[voice] + b2[voice] + 0.1848f * white) * 0.35f;
        }
        out[0].left = out[0].right = getParamValue (pLevel) * limiterGain * sample;
    }

private:
    void seedVoice (int v) noexcept
    {
        // Counting from 1 keeps voice 0 from being multiplied down to a zero seed.
        seed[v] = (std::uint32_t) (v + 1) * goldenSeed;
        b0[v] = b1[v] = b2[v] = 0.0f;
    }

    StandardVoices voices;
    std::uint32_t seed[maxVoices] = {};
    float b0[maxVoices] = {}, b1[maxVoices] = {}, b2[maxVoices] = {};
};

BRIMVALE_REGISTER_MODULE (NoiseModule, makeNoiseInfo)
