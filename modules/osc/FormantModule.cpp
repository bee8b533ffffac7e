/*
 * Synthesises vowel-like tones by sending a pulse and saw mix, optionally blended with noise,
 * through three band-pass filters in parallel. Each sample advances the voice's phase, builds the
 * excitation, refreshes the filter settings if a knob moved, and then runs the voice's own filter
 * memories. The weighted sum is saturated before envelope, volume and fade are applied. Filter
 * coefficients and gains are shared between voices, whereas phase and filter memories are kept per
 * voice.
 */
#include "engine/ModuleRegistry.h"
#include "modules/osc/OscVoiceHelpers.h"

using namespace brimvale;

namespace
{
// The order must follow the push_back calls in makeFormantInfo, because getParamValue is given
// these as indices.
enum FormantParam
{
    pVolume,
    pVowel,
    pSize,
    pBreath,
    pShape,
    pVoices,
    pGlide
};
constexpr int inEnv = 0;

struct Vowel
{
    // Centre frequencies in Hz, paired by index with the linear gains below.
    float frequency[3];
    float gain[3];
};

// A, E, I, O, U.
constexpr Vowel vowels[5] = {
    { { 730.0f, 1090.0f, 2440.0f }, { 1.0f, 0.5f, 0.2f } },  { { 530.0f, 1840.0f, 2480.0f }, { 1.0f, 0.32f, 0.16f } },
    { { 270.0f, 2290.0f, 3010.0f }, { 1.0f, 0.2f, 0.13f } }, { { 570.0f, 840.0f, 2410.0f }, { 1.0f, 0.45f, 0.1f } },
    { { 300.0f, 870.0f, 2240.0f }, { 1.0f, 0.28f, 0.08f } },
};

ModuleInfo makeFormantInfo()
{
    ModuleInfo info;
    info.id = "osc.formant";
    info.name = "Formant";
    info.category = soundGeneration;
    info.sortOrder = 13;
    info.description =
        "A singing oscillator: a buzzy glottal pulse feeds three band-passes sitting on the formant peaks that make a "
        "vowel a vowel, so morphing them turns the note into A-E-I-O-U. Unlike the Vocoder it needs no modulator "
        "signal, "
        "it sings on its own. An LFO cable onto Vowel makes talking pads; Env In wants an ADSR.";
    info.ports = { PortInfo::controlIn ("envIn", "Env In"), PortInfo::midiIn ("addMidiIn", "Add Midi In"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };

    auto& p = info.params;
    p.push_back (ParamInfo ("volume", "Volume", 0.0f, 1.0f, 0.7f, 0));
    p.push_back (ParamInfo ("vowel", "Vowel", 0.0f, 100.0f, 0.0f, 0, "%"));
    p.push_back (ParamInfo ("size", "Size", -12.0f, 12.0f, 0.0f, 0, "st"));
    p.push_back (ParamInfo ("breath", "Breath", 0.0f, 100.0f, 5.0f, 1, "%"));
    p.push_back (ParamInfo ("shape", "Shape", 0.0f, 100.0f, 40.0f, 1, "%"));
    p.push_back (voicesParam (2));
    p.push_back (glideParam (1000.0f, 2));
    return info;
}
} // namespace

class FormantModule : public FadedPhaseOscillator
{
public:
    // The random seed gives separate instances different breath noise. Within one instance the
    // voices draw in turn from this single generator.
    FormantModule() : noise ((std::uint64_t) juce::Random::getSystemRandom().nextInt64()) {}

    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        // NaN compares unequal to everything, so the next updateFormants call recomputes. This is
        // needed because the coefficients depend on the sample rate, which the cache test does not
        // look at.
        cachedVowel = std::numeric_limits<float>::quiet_NaN();
        reset();
    }

    void resetVoice (int voice) override
    {
        FadedPhaseOscillator::resetVoice (voice);
        // Clearing the filter memories stops the ringing of the voice's previous note from leaking
        // into the next one.
        for (int k = 0; k < 3; ++k)
            low[voice][k] = band[voice][k] = 0.0f;
    }

    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override
    {
        const float fadeGain = voices.headGain (voice, sampleRate);
        if (fadeGain < 0.0f)
        {
            out[0] = {};
            return;
        }

        const double f = frequencies.get (voice, voices.nextPitch (*this, voice));
        const double p = phase[voice] = wrapPhase (phase[voice] + f / sampleRate);

        const float h = getParamValue (pShape) * 0.01f;
        // Shape crossfades from a rising saw to a pulse that also narrows, from half a cycle
        // towards 5 %. At Shape 40 the pulse is high below p = 0.32, so p = 0.2 gives 0.6 * -0.6 +
        // 0.4 = 0.04.
        float e = (1.0f - h) * (float) (2.0 * p - 1.0) + h * (p < 0.5 - 0.45 * h ? 1.0f : -1.0f);

        const float b = getParamValue (pBreath) * 0.01f;
        if (b > 0.0f)
        {
            const float n = 2.0f * noise.nextFloat() - 1.0f;
            e = n * b + (1.0f - b) * e;
        }

        updateFormants (getParamValue (pVowel), getParamValue (pSize));

        float sum = 0.0f;
        for (int k = 0; k < 3; ++k)
        {
            float& lo = low[voice][k];
            float& bp = band[voice][k];
            // State-variable filter step: the low state must be updated first, since the band
            // state uses its new value. The 0.12 term is the damping; a smaller one would ring
            // longer and peak higher.
            lo += 2.0f * coefficient[k] * bp;
            bp += 2.0f * coefficient[k] * (e - lo - 0.12f * bp);
            sum += bp * gain[k];
        }
        // The resonant sum can exceed full scale, and tanh bounds it to -1..1 before the gains.
        const float y = std::tanh (0.9f * sum);

        const float amplitude = voices.amplitude (*this, voice, inEnv, in);
        const float outValue = getParamValue (pVolume) * (y * amplitude) * fadeGain;
        out[0] = { outValue, outValue };
    }

private:
    // The three filters depend only on Vowel and Size, so every voice of a
    // sample shares them and they are recomputed only when those move.
    void updateFormants (float vowel, float size) noexcept
    {
        if (vowel == cachedVowel && size == cachedSize)
            return;
        cachedVowel = vowel;
        cachedSize = size;

        const float v = vowel * 0.01f;
        int i = 0, j = 0;
        float r = 0.0f;
        if (v >= 0.0f)
        {
            const float u = 4.0f * juce::jmin (v, 1.0f);
            i = juce::jlimit (0, 4, (int) u);
            r = u - (float) i;
            j = juce::jmin (i + 1, 4);
        }
        const float w = std::exp2 (size / 12.0f);
        // The upper limit scales with the sample rate, 10560 Hz at 48 kHz, and keeps the filter
        // step well below the region where this structure becomes unstable.
        const float top = 0.22f * (float) sampleRate;
        for (int k = 0; k < 3; ++k)
        {
            float F = ((1.0f - r) * vowels[i].frequency[k] + r * vowels[j].frequency[k]) * w;
            F = F < 60.0f ? 60.0f : juce::jmin (F, top);
            gain[k] = (1.0f - r) * vowels[i].gain[k] + r * vowels[j].gain[k];
            coefficient[k] = std::sin (juce::MathConstants<float>::pi * F / (float) sampleRate);
        }
    }

    float low[maxVoices][3] = {}, band[maxVoices][3] = {};
    Lcg48 noise;

    float cachedVowel = std::numeric_limits<float>::quiet_NaN(), cachedSize = 0.0f;
    float coefficient[3] = {}, gain[3] = {};
};

BRIMVALE_REGISTER_MODULE (FormantModule, makeFormantInfo)
