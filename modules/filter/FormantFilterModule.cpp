/*
 * Shapes a stereo input with three parallel band-pass sections tuned to vowel peaks, then
 * soft-clips their sum and blends it with the dry signal. formants turns the knobs into peak
 * frequencies, gains, damping and mix, and coefficient turns each frequency into a stable section
 * coefficient. The audio path in processSlot and the curve in getFilterResponse both go through
 * these two, so a change there moves sound and display together. Section memories live in slots,
 * one for each voice and one more for the global path.
 */
#include "engine/ModuleRegistry.h"
#include "modules/filter/FilterMath.h"

namespace brimvale
{
using namespace filtermath;

namespace
{
// The order must stay that of the params pushed in makeFormantFilterInfo, since the values serve
// as indices.
enum Param
{
    pVowel,
    pSize,
    pResonance,
    pDryWet,
    pLevel
};

// The extra last slot gives process its own memories, so global running never disturbs a voice's
// state.
constexpr int numSlots = maxVoices + 1;
constexpr int globalSlot = maxVoices;

struct Vowel
{
    float f[3];
    float gain[3];
};

constexpr Vowel vowels[5] = {
    { { 730.0f, 1090.0f, 2440.0f }, { 1.0f, 0.5f, 0.2f } },   // A
    { { 530.0f, 1840.0f, 2480.0f }, { 1.0f, 0.32f, 0.16f } }, // E
    { { 270.0f, 2290.0f, 3010.0f }, { 1.0f, 0.2f, 0.13f } },  // I
    { { 570.0f, 840.0f, 2410.0f }, { 1.0f, 0.45f, 0.1f } },   // O
    { { 300.0f, 870.0f, 2240.0f }, { 1.0f, 0.28f, 0.08f } },  // U
};

struct Formants
{
    float f[3], gain[3];
    float damping, mix, level;
};
} // namespace

static ModuleInfo makeFormantFilterInfo()
{
    ModuleInfo m;
    m.id = "filter.formant";
    m.name = "Formant Filter";
    m.description =
        "The Formant module's vowel bank aimed at whatever you patch in: three band-passes on the peaks of A E I "
        "O U, with Vowel morphing between them, so a saw pad turns into a choir and a drum loop starts talking. "
        "An LFO cable onto Vowel makes talking pads. Flexible lane: fed per-voice, each note can hold its own "
        "vowel.";
    m.category = filters;
    m.sortOrder = 6;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    m.params.push_back (ParamInfo ("vowel", "Vowel", 0.0f, 100.0f, 0.0f, 0, "%"));
    m.params.push_back (ParamInfo ("size", "Size", -12.0f, 12.0f, 0.0f, 0, "st"));
    m.params.push_back (ParamInfo ("resonance", "Resonance", 0.0f, 100.0f, 88.0f, 0, "%"));
    m.params.push_back (ParamInfo ("dryWet", "Dry/Wet", 0.0f, 100.0f, 100.0f, 1, "%"));
    m.params.push_back (ParamInfo ("level", "Level", 0.0f, 4.0f, 1.6f, 1));
    return m;
}

namespace
{
class FormantFilterModule : public SynthModule
{
public:
    // The rate has to be set before samples run, as coefficient divides by it.
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        reset();
    }

    void reset() override
    {
        for (auto& s : slots)
            s = {};
    }

    void resetVoice (int voice) override
    {
        // The bound is numSlots rather than maxVoices, so the global slot can be cleared here too.
        if (voice >= 0 && voice < numSlots)
            slots[(size_t) voice] = {};
    }

    int getVoiceMode() const override { return 2; }

    void process (const StereoFrame* in, StereoFrame* out) override { processSlot (globalSlot, in, out); }

    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override { processSlot (voice, in, out); }

    static Formants formants (float vowel, float size, float resonance, float dryWet, float level) noexcept
    {
        const float p = vowel * 0.01f;
        int i = 0;
        float frac = 0.0f;
        // A negative or NaN vowel fails this test and stays on row 0, so NaN never reaches the
        // conversion to int.
        if (p >= 0.0f)
        {
            const float c = juce::jmin (p, 1.0f) * 4.0f;
            i = juce::jlimit (0, 4, (int) c);
            frac = c - (float) i;
        }
        // At 100% i is already 4, so j is held there to stay inside the table.
        const int j = juce::jmin (i + 1, 4);
        // Size is in semitones and moves all three peaks by one ratio: +12 doubles them, -12
        // halves them.
        const float scale = std::pow (2.0f, size / 12.0f);

        Formants f;
        for (int n = 0; n < 3; ++n)
        {
            f.f[n] = ((1.0f - frac) * vowels[i].f[n] + frac * vowels[j].f[n]) * scale;
            f.gain[n] = (1.0f - frac) * vowels[i].gain[n] + frac * vowels[j].gain[n];
        }
        // More resonance means less damping: 0% gives 1, 88% about 0.14 and 100% 0.02, a floor
        // that keeps some loss in the section.
        f.damping = juce::jlimit (0.02f, 1.0f, 1.0f - 0.0098f * resonance);
        f.mix = juce::jlimit (0.0f, 1.0f, dryWet * 0.01f);
        f.level = level;
        return f;
    }

    // The section's coefficient 2 sin(pi f / rate), kept inside the region
    // a^2 + 2 a q < 4 where the section is stable (only binds below ~28 kHz
    // with a high Size and little Resonance).
    double coefficient (double frequency, double damping) const noexcept
    {
        const double f = juce::jlimit (60.0, (double) (float) (0.22 * sampleRate), frequency);
        const double a = 2.0 * std::sin (pi * f / sampleRate);
        // The positive root of a^2 + 2 a q = 4, less a 0.5% margin. Damping 1 allows about 1.23,
        // damping 0.02 about 1.97.
        const double bound = 0.995 * (std::sqrt (damping * damping + 4.0) - damping);
        return std::min (a, bound);
    }

    bool getFilterResponse (const float* frequencies, float* levels, int count) override
    {
        const auto f = formants (knobs[pVowel], knobs[pSize], knobs[pResonance], knobs[pDryWet], knobs[pLevel]);
        double a[3];
        for (int n = 0; n < 3; ++n)
            a[n] = coefficient (f.f[n], f.damping);

        for (int i = 0; i < count; ++i)
        {
            const Complex z1 = std::polar (1.0, -2.0 * pi * frequencies[i] / sampleRate);
            const Complex d = 1.0 - z1;
            Complex sum = 0.0;
            // The exact transfer function of the two updates in processSlot, where band uses the
            // low just computed; changing their order there would make this formula wrong.
            for (int n = 0; n < 3; ++n)
                sum += (double) f.gain[n] * a[n] * d / (d * d + a[n] * (double) f.damping * z1 * d + a[n] * a[n] * z1);
            // The 0.9 is the slope of tanh (0.9 * sum) around zero, so the curve holds for quiet
            // signals, before the clip flattens them.
            const Complex t = (1.0 - f.mix) + 0.9 * (double) f.level * f.mix * sum;
            levels[i] = levelDb (std::abs (t));
        }
        return true;
    }

private:
    struct Section
    {
        float low = 0.0f, band = 0.0f;
    };

    using Slot = std::array<std::array<Section, 3>, 2>;

    void processSlot (int slot, const StereoFrame* in, StereoFrame* out) noexcept
    {
        // A slot out of range passes the audio through dry and touches no memory.
        if (slot < 0 || slot >= numSlots)
        {
            out[0] = in[0];
            return;
        }

        const auto f = formants (getParamValue (pVowel), getParamValue (pSize), getParamValue (pResonance),
                                 getParamValue (pDryWet), getParamValue (pLevel));
        float a[3];
        for (int n = 0; n < 3; ++n)
            a[n] = (float) coefficient (f.f[n], f.damping);

        auto& s = slots[(size_t) slot];
        for (int c = 0; c < 2; ++c)
        {
            const float x = c == 0 ? in[0].left : in[0].right;
            float sum = 0.0f;
            for (int n = 0; n < 3; ++n)
            {
                auto& sec = s[(size_t) c][(size_t) n];
                // low moves first, from the previous band, and band then uses the new low.
                sec.low += a[n] * sec.band;
                sec.band += a[n] * (x - sec.low - f.damping * sec.band);
                sum += f.gain[n] * sec.band;
            }
            // The clip bounds the wet part to level * mix, however high the resonant peaks add up.
            float y = std::tanh (0.9f * sum) * f.level * f.mix + (1.0f - f.mix) * x;
            // The test is on sum, not y, because tanh turns an infinite sum into a finite value
            // and would hide the broken memories. Only this channel's three sections are cleared.
            if (! std::isfinite (sum))
            {
                s[(size_t) c] = {};
                y = 0.0f;
            }
            (c == 0 ? out[0].left : out[0].right) = y;
        }
    }

    std::array<Slot, numSlots> slots {};
};

} // namespace

BRIMVALE_REGISTER_MODULE (FormantFilterModule, makeFormantFilterInfo)

} // namespace brimvale
