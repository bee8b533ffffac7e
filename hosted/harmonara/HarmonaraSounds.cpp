/*
 * Generates complete sounds by drawing random values from a seeded generator and writing them into
 * a processor as parameters and harmonics. applyFactorySound takes category, variant and seed from
 * a fixed table, while makeNewSound is given a category and seed and draws the variant. Both go
 * through buildSound, where SoundBuilder resets the processor and runs one recipe per category,
 * then set the name and finally normalise the loudness. A seed repeats its sound only while the
 * number and order of draws stay the same, so adding, removing or moving a draw changes the
 * factory sounds too.
 */
#include "hosted/harmonara/HarmonaraSounds.h"

#include "hosted/harmonara/HarmonaraProcessor.h"

#include <cmath>

namespace brvl_harmonara
{
namespace
{
// Ways to split the harmonics over the four buses, so that a recipe can give low and high partials
// different envelopes.
enum Rule
{
    ruleA,
    ruleB,
    ruleC,
    ruleD
};

// Takes the harmonic number counted from 1, not the array index. Harmonic 5 lands on bus 1 under
// ruleA and ruleB, but on bus 2 under ruleC and ruleD.
int busByRule (Rule rule, int n) noexcept
{
    switch (rule)
    {
        case ruleA: return n <= 3 ? 0 : n <= 8 ? 1 : n <= 20 ? 2 : 3;
        case ruleB: return n <= 2 ? 0 : n <= 6 ? 1 : n <= 14 ? 2 : 3;
        case ruleC: return n <= 1 ? 0 : n <= 4 ? 1 : n <= 12 ? 2 : 3;
        // Bus 1 stays empty under this rule, so a recipe using it needs no envelope there.
        case ruleD: return n <= 4 ? 0 : n <= 30 ? 2 : 3;
    }
    // Reached only by a value that is none of the four enumerators.
    return 0;
}

// One build: the processor being written and the caller's generator. The
// setters run in the order the recipes name them; every draw is taken into
// a local first, so no draw depends on the order of function arguments.
struct SoundBuilder
{
    HarmonaraProcessor& p;
    brimvale::Lcg48& random;

    float draw() { return random.nextFloat(); }
    // Takes one draw: 0.25 in the range 4 to 6 gives 4.5.
    float range (float lo, float hi) { return lo + (hi - lo) * draw(); }
    // Uses up one draw whichever way it falls, so the outcome itself doesn't shift the draws that
    // follow.
    bool chance (float probability) { return draw() < probability; }
    // Scales by 0.8 at a draw of 0 and by 1.15 at a draw of 1. A full level can thus exceed 1,
    // which setHarmonic clamps.
    float jitter (float x) { return x * (0.8f + (1.15f - 0.8f) * draw()); }

    void setParam (const juce::String& id, float value) { p.setPlainValue (id, value); }
    void setSourceParam (int source, const juce::String& suffix, float value)
    {
        // Sources count from 0 here and from 1 in the ids, so source 1 with "detune" addresses
        // "s2_detune".
        setParam ("s" + juce::String (source + 1) + "_" + suffix, value);
    }
    void setAmpEnvelope (int source, float a, float d, float s, float r)
    {
        setSourceParam (source, "ampA", a);
        setSourceParam (source, "ampD", d);
        setSourceParam (source, "ampS", s);
        setSourceParam (source, "ampR", r);
    }
    void setFilter (int source, float cutoff, float resonance, float env, float a, float d, float s, float r,
                    bool slope24)
    {
        setSourceParam (source, "cutoff", cutoff);
        setSourceParam (source, "resonance", resonance);
        setSourceParam (source, "filtEnvAmount", env);
        setSourceParam (source, "filtA", a);
        setSourceParam (source, "filtD", d);
        setSourceParam (source, "filtS", s);
        setSourceParam (source, "filtR", r);
        // The switch is stored as a number; the processor reads anything above 0.5 as on.
        setSourceParam (source, "slope24", slope24 ? 1.0f : 0.0f);
    }
    void setBusEnvelope (int source, int bus, float a, float d, float s, float r)
    {
        // Unlike sources, buses keep their zero-based number in the id: source 0, bus 2 gives
        // "s1_grp2_A" and its three companions.
        const juce::String g = "grp" + juce::String (bus) + "_";
        setSourceParam (source, g + "A", a);
        setSourceParam (source, g + "D", d);
        setSourceParam (source, g + "S", s);
        setSourceParam (source, g + "R", r);
    }
    void setAllBusEnvelopes (int source, float a, float d, float s, float r)
    {
        for (int b = 0; b < numBuses; ++b)
            setBusEnvelope (source, b, a, d, s, r);
    }
    void setFormantBand (int band, float freq, float gain, float q)
    {
        // Slot 1 is the frequency and slot 0 the gain, so the slots don't follow the argument
        // order.
        setParam (bandParameterId (band, 1), freq);
        setParam (bandParameterId (band, 0), gain);
        setParam (bandParameterId (band, 2), q);
    }
    void setLfo (int shape, float rate, float delay, float vibrato, float tremolo, float filterMod)
    {
        setParam ("lfoShape", (float) shape);
        setParam ("lfoRate", rate);
        setParam ("lfoDelay", delay);
        setParam ("lfoVibrato", vibrato);
        setParam ("lfoTremolo", tremolo);
        setParam ("lfoFilterMod", filterMod);
    }
    // Harmonics 1..63 in ascending order; `level` makes whatever draws it needs.
    template <typename Level>
    void harmonics (int source, Rule rule, Level&& level)
    {
        // Writes every harmonic, zeros included, so nothing of an earlier spectrum shines through.
        // The ascending order is also the order of the draws made by `level`.
        for (int n = 1; n <= numHarmonics; ++n)
        {
            const float value = level (n);
            p.setHarmonic (source, n - 1, value, busByRule (rule, n));
        }
    }
    void harmonicsOneOverN (int source, Rule rule, bool oddOnly = false)
    {
        // With oddOnly, even harmonics return 0 before jitter is called. The series then takes 32
        // draws instead of 63, which shifts all later values of the same seed.
        harmonics (source, rule, [&] (int n) { return oddOnly && n % 2 == 0 ? 0.0f : jitter (1.0f / (float) n); });
    }

    // Each recipe returns whether the closing LFO step runs, with its values.
    struct Lfo
    {
        // Stays false in a default Lfo, so a recipe that returns {} leaves the LFO parameters as
        // they are.
        bool set = false;
        int shape = 0;
        float rate = 0, delay = 0, vibrato = 0, tremolo = 0, filterMod = 0;
    };

    Lfo bell (int variant);
    Lfo organ (int variant);
    Lfo pad (int variant);
    Lfo strings (int variant);
    Lfo brass (int variant);
    Lfo choir (int variant);
    Lfo bass (int variant);
    Lfo pluck();
    Lfo ePiano (int variant);
    Lfo lead (int variant);
    Lfo glass();
    Lfo sweep();

    void build (int category, int variant)
    {
        // Has to come before the recipe: recipes leave many parameters unwritten, and those keep
        // what this step gives them.
        p.presetStore.initialise();
        // The second source starts silent, and a recipe that wants it raises the level itself.
        // Organ never does, and brass does so only in variant 1.
        setParam ("s2_level", 0.0f);
        Lfo lfo;
        switch (category)
        {
            case 0: lfo = bell (variant); break;
            case 1: lfo = organ (variant); break;
            case 2: lfo = pad (variant); break;
            case 3: lfo = strings (variant); break;
            case 4: lfo = brass (variant); break;
            case 5: lfo = choir (variant); break;
            case 6: lfo = bass (variant); break;
            case 7: lfo = pluck(); break;
            case 8: lfo = ePiano (variant); break;
            case 9: lfo = lead (variant); break;
            case 10: lfo = glass(); break;
            // Takes category 11 and also any number without a case of its own.
            default: lfo = sweep(); break;
        }
        // Runs after the recipe, so its values replace LFO settings made earlier in the build.
        if (lfo.set)
            setLfo (lfo.shape, lfo.rate, lfo.delay, lfo.vibrato, lfo.tremolo, lfo.filterMod);
    }
};

SoundBuilder::Lfo lfoOf (int shape, float rate, float delay, float vibrato, float tremolo, float filterMod)
{
    // The leading true is what makes build apply these values.
    return { true, shape, rate, delay, vibrato, tremolo, filterMod };
}

// One drawn time t scales the decays of both sources, so they fade in proportion; only the highest
// bus of source 2 has a fixed decay.
SoundBuilder::Lfo SoundBuilder::bell (int variant)
{
    const float t = variant == 1 ? range (4.0f, 6.0f) : range (2.0f, 3.5f);
    const bool oddOnly = chance (0.5f);
    // The fundamental is always full and takes no draw. Harmonics above 30, and even ones when
    // oddOnly is set, are silent without a draw; the others take one draw to decide and a second
    // only if they sound.
    harmonics (0, ruleC, [&] (int n) {
        if (n == 1)
            return 1.0f;
        if (n > 30 || (oddOnly && n % 2 == 0))
            return 0.0f;
        return chance (0.45f) ? jitter (0.9f / std::sqrt ((float) n)) : 0.0f;
    });
    // Higher buses die away sooner: with t = 4 the four decays are 4, 2, 0.88 and 0.32.
    setBusEnvelope (0, 0, 0.001f, t, 0.0f, 0.6f * t);
    setBusEnvelope (0, 1, 0.001f, 0.5f * t, 0.0f, 0.4f * t);
    setBusEnvelope (0, 2, 0.001f, 0.22f * t, 0.0f, 0.4f);
    setBusEnvelope (0, 3, 0.001f, 0.08f * t, 0.0f, 0.2f);
    setAmpEnvelope (0, 0.002f, t, 0.0f, 0.6f * t);
    setFilter (0, 14000.0f, 0.1f, 0.0f, 0.01f, 0.2f, 0.3f, 0.2f, false);
    setParam ("s2_level", range (0.3f, 0.5f));
    // The sign is drawn separately, so the second source lies 3 to 9 cents above or below, never
    // close to unison.
    const float sign = chance (0.5f) ? 1.0f : -1.0f;
    setParam ("s2_detune", sign * range (3.0f, 9.0f));
    // Fills in even harmonics up to 24, which the first source may lack altogether.
    harmonics (1, ruleB, [&] (int n) { return n % 2 == 0 && n <= 24 ? jitter (0.7f / (float) n) : 0.0f; });
    setBusEnvelope (1, 0, 0.001f, 0.8f * t, 0.0f, 0.5f * t);
    setBusEnvelope (1, 1, 0.001f, 0.4f * t, 0.0f, 0.5f);
    setBusEnvelope (1, 2, 0.001f, 0.15f * t, 0.0f, 0.3f);
    setBusEnvelope (1, 3, 0.001f, 0.1f, 0.0f, 0.2f);
    setAmpEnvelope (1, 0.002f, 0.8f * t, 0.0f, 0.5f * t);
    setFilter (1, 14000.0f, 0.1f, 0.0f, 0.01f, 0.2f, 0.3f, 0.2f, false);
    // Leaves before the tremolo and rate draws, so only variant 1 gets an LFO.
    if (variant != 1)
        return {};
    const float tremolo = range (0.05f, 0.15f);
    const float rate = range (3.0f, 5.0f);
    return lfoOf (0, rate, 0.2f, 0.0f, tremolo, 0.0f);
}

// Both variants hold a steady tone at full sustain; variant 1 adds a short percussive partial at
// the start of the note.
SoundBuilder::Lfo SoundBuilder::organ (int variant)
{
    // Indexed by harmonic number, so element 0 is unused and harmonics not in the list below stay
    // at 0.
    float drawn[numHarmonics + 1] = {};
    for (int n : { 1, 2, 3, 4, 6, 8, 10, 12, 16 })
        drawn[n] = chance (0.75f) ? range (0.3f, 1.0f) : 0.0f;
    // Floors under the first two harmonics keep the sound from coming out silent or hollow when
    // their chance fails.
    drawn[1] = std::max (drawn[1], 0.7f);
    drawn[2] = std::max (drawn[2], 0.5f);
    // Bypasses harmonics() because here all partials share bus 0 and no rule applies.
    for (int n = 1; n <= numHarmonics; ++n)
        p.setHarmonic (0, n - 1, drawn[n], 0);
    setBusEnvelope (0, 0, 0.004f, 0.1f, 1.0f, 0.06f);
    setAmpEnvelope (0, 0.004f, 0.1f, 1.0f, 0.07f);
    setFilter (0, 12000.0f, 0.05f, 0.0f, 0.01f, 0.2f, 0.3f, 0.2f, false);
    if (variant == 1)
    {
        const int percussive = draw() < 0.5f ? 3 : 4;
        // Must follow the loop above, which has just put this harmonic on bus 0. On bus 1 its
        // envelope has sustain 0, so it fades while the others hold.
        p.setHarmonic (0, percussive - 1, 1.0f, 1);
        const float decay = range (0.2f, 0.4f);
        setBusEnvelope (0, 1, 0.002f, decay, 0.0f, 0.05f);
    }
    const float tremolo = range (0.1f, 0.25f);
    const float vibrato = range (0.03f, 0.08f);
    const float rate = range (5.5f, 6.8f);
    return lfoOf (0, rate, 0.0f, vibrato, tremolo, 0.0f);
}

SoundBuilder::Lfo SoundBuilder::pad (int variant)
{
    // Drawn before the harmonics because both sources use it, the second one 0.1 lower. A negative
    // tilt weakens the upper partials.
    const float tilt = range (-0.4f, -0.1f);
    harmonicsOneOverN (0, ruleA);
    setParam ("s1_harmTilt", tilt);
    const float a = variant == 1 ? range (1.5f, 3.0f) : range (0.6f, 1.4f);
    // Higher buses rise later, so the sound brightens as it is held. In variant 1 with a = 2 the
    // attacks are 1.2, 2, 4.4 and 6.
    setBusEnvelope (0, 0, 0.6f * a, 1.0f, 1.0f, 2.5f);
    setBusEnvelope (0, 1, a, 1.5f, 0.85f, 2.5f);
    setBusEnvelope (0, 2, (variant == 1 ? 2.2f : 1.4f) * a, 2.0f, 0.7f, 2.5f);
    setBusEnvelope (0, 3, (variant == 1 ? 3.0f : 1.8f) * a, 2.5f, 0.5f, 2.0f);
    const float release1 = range (2.0f, 4.0f);
    setAmpEnvelope (0, a, 1.0f, 0.9f, release1);
    const float cutoff1 = range (2500.0f, 6000.0f);
    setFilter (0, cutoff1, 0.1f, 0.0f, 0.5f, 1.0f, 0.5f, 1.0f, false);
    setParam ("s2_level", range (0.6f, 0.8f));
    setParam ("s2_detune", range (7.0f, 13.0f));
    // The sources are detuned in opposite directions: 10 cents up and 6 down put them 16 cents
    // apart.
    setParam ("s1_detune", -range (4.0f, 8.0f));
    harmonicsOneOverN (1, ruleA);
    setParam ("s2_harmTilt", tilt - 0.1f);
    // Attack grows and sustain falls with the bus number: factors 1, 1.5, 2 and 2.5 on a, sustains
    // 0.85, 0.75, 0.65 and 0.55.
    for (int b = 0; b < numBuses; ++b)
        setBusEnvelope (1, b, (1.0f + 0.5f * (float) b) * a, 1.5f, 0.85f - 0.1f * (float) b, 2.5f);
    const float release2 = range (2.0f, 4.0f);
    setAmpEnvelope (1, 1.2f * a, 1.0f, 0.9f, release2);
    const float cutoff2 = range (2500.0f, 6000.0f);
    setFilter (1, cutoff2, 0.1f, 0.0f, 0.5f, 1.0f, 0.5f, 1.0f, false);
    const float filterMod = variant == 1 ? range (0.3f, 1.2f) : range (0.3f, 0.6f);
    const float rate = range (0.12f, 0.4f);
    // Set here and not through the return value, so the empty Lfo at the end keeps build from
    // writing it a second time.
    setLfo (0, rate, 0.0f, 0.0f, 0.0f, filterMod);
    const float gain = range (0.1f, 0.25f);
    const float freq = range (600.0f, 1200.0f);
    setFormantBand (3, freq, gain, 0.5f);
    return {};
}

// Both sources are full 1/n series with the same envelope times, but each has its own jitter,
// release and cutoff draws, so they are never plain copies by design of the recipe.
SoundBuilder::Lfo SoundBuilder::strings (int variant)
{
    harmonicsOneOverN (0, ruleA);
    harmonicsOneOverN (1, ruleA);
    const float a = variant == 1 ? range (0.12f, 0.25f) : range (0.3f, 0.6f);
    for (int s = 0; s < numSources; ++s)
    {
        // Attacks are staggered by bus, from 0.8 to 1.6 times a, so upper partials come in a
        // little behind the fundamental.
        setBusEnvelope (s, 0, 0.8f * a, 0.5f, 1.0f, 0.8f);
        setBusEnvelope (s, 1, a, 0.6f, 0.9f, 0.8f);
        setBusEnvelope (s, 2, 1.3f * a, 0.8f, 0.8f, 0.7f);
        setBusEnvelope (s, 3, 1.6f * a, 1.0f, 0.6f, 0.6f);
        const float release = range (0.6f, 1.2f);
        setAmpEnvelope (s, a, 0.6f, 0.9f, release);
        const float cutoff = range (5000.0f, 8000.0f);
        setFilter (s, cutoff, 0.1f, 0.0f, 0.1f, 0.5f, 0.5f, 0.5f, false);
    }
    setParam ("s2_level", range (0.7f, 0.85f));
    setParam ("s2_detune", range (6.0f, 9.0f));
    setParam ("s1_detune", -range (3.0f, 6.0f));
    // The three band frequencies are fixed and only their gains are drawn.
    const float gain1 = range (0.2f, 0.35f);
    setFormantBand (1, 400.0f, gain1, 0.6f);
    const float gain4 = range (0.15f, 0.3f);
    setFormantBand (4, 1200.0f, gain4, 0.6f);
    const float gain8 = range (0.1f, 0.25f);
    setFormantBand (8, 3000.0f, gain8, 0.55f);
    const float vibrato = range (0.08f, 0.18f);
    const float delay = range (0.3f, 0.6f);
    const float rate = range (5.0f, 6.0f);
    return lfoOf (0, rate, delay, vibrato, 0.0f, 0.0f);
}

// The first source is the same recipe in both variants; variant 1 layers a detuned second source
// on top.
SoundBuilder::Lfo SoundBuilder::brass (int variant)
{
    harmonicsOneOverN (0, ruleA);
    setAllBusEnvelopes (0, 0.02f, 0.4f, 1.0f, 0.3f);
    const float release = range (0.2f, 0.35f);
    const float attack = range (0.03f, 0.08f);
    setAmpEnvelope (0, attack, 0.3f, 0.85f, release);
    // The locals are drawn in this sequence although setFilter takes them in another, with cutoff
    // drawn last and passed first. Reordering them would change what a seed gives.
    const bool slope24 = chance (0.5f);
    const float s = range (0.3f, 0.5f);
    const float d = range (0.3f, 0.6f);
    const float at = range (0.04f, 0.1f);
    const float env = range (0.45f, 0.75f);
    const float res = range (0.1f, 0.25f);
    const float cutoff = range (700.0f, 1500.0f);
    setFilter (0, cutoff, res, env, at, d, s, 0.3f, slope24);
    // The pitch envelope has a fast attack and sustain 0, so the offset is gone after the short
    // decay and the note settles on its own pitch.
    setParam ("s1_pitchDepth", range (0.3f, 0.8f));
    setParam ("s1_pitchA", 0.001f);
    setParam ("s1_pitchD", range (0.04f, 0.09f));
    setParam ("s1_pitchS", 0.0f);
    setParam ("s1_pitchR", 0.05f);
    const float gain = range (0.2f, 0.4f);
    const float freq = range (1000.0f, 1400.0f);
    setFormantBand (4, freq, gain, 0.6f);
    // Variant 0 skips this block and its draws, and source 2 stays at level 0. The vibrato drawn
    // afterwards therefore differs between the variants even for one seed.
    if (variant == 1)
    {
        setParam ("s2_level", 0.75f);
        setParam ("s2_detune", range (8.0f, 14.0f));
        harmonicsOneOverN (1, ruleA);
        setAllBusEnvelopes (1, 0.02f, 0.4f, 1.0f, 0.3f);
        const float attack2 = range (0.05f, 0.1f);
        setAmpEnvelope (1, attack2, 0.3f, 0.85f, 0.3f);
        const float env2 = range (0.45f, 0.7f);
        const float cutoff2 = range (800.0f, 1600.0f);
        setFilter (1, cutoff2, 0.2f, env2, 0.07f, 0.5f, 0.4f, 0.3f, false);
    }
    const float vibrato = range (0.05f, 0.12f);
    return lfoOf (0, 5.2f, 0.5f, vibrato, 0.0f, 0.0f);
}

SoundBuilder::Lfo SoundBuilder::choir (int variant)
{
    // Picks a row of the formant table with one draw either way: variant 1 takes row 3 or 4
    // evenly, the other row 0 in about 7 of 10 cases, else row 1.
    const int vowel = variant == 1 ? (chance (0.5f) ? 3 : 4) : (chance (0.7f) ? 0 : 1);
    for (int s = 0; s < numSources; ++s)
    {
        // Falls off more steeply than 1/n: harmonic 2 starts from about 0.435 instead of 0.5
        // before jitter.
        harmonics (s, ruleA, [&] (int n) { return jitter (std::pow ((float) n, -1.2f)); });
        setAllBusEnvelopes (s, 0.3f, 0.6f, 0.95f, 1.0f);
        const float release = range (1.0f, 1.6f);
        const float attack = range (0.35f, 0.8f);
        setAmpEnvelope (s, attack, 0.6f, 0.9f, release);
        const float cutoff = range (4000.0f, 7000.0f);
        setFilter (s, cutoff, 0.05f, 0.0f, 0.2f, 0.5f, 0.5f, 0.5f, false);
    }
    setParam ("s2_level", 0.8f);
    setParam ("s2_detune", range (9.0f, 14.0f));
    setParam ("s1_detune", -range (4.0f, 7.0f));
    const float q = range (0.7f, 0.85f);
    const float g = range (0.6f, 0.9f);
    // The three formants share one drawn q and gain, and the gain drops with frequency: g = 0.8
    // gives 0.8, 0.64 and 0.44.
    setFormantBand (2, vowelFormants[vowel][0], g, q);
    setFormantBand (5, vowelFormants[vowel][1], 0.8f * g, q);
    setFormantBand (8, vowelFormants[vowel][2], 0.55f * g, q);
    const float vibrato = range (0.1f, 0.2f);
    const float delay = range (0.4f, 0.8f);
    const float rate = range (4.6f, 5.4f);
    return lfoOf (0, rate, delay, vibrato, 0.0f, 0.0f);
}

SoundBuilder::Lfo SoundBuilder::bass (int variant)
{
    // Variant 1 is always odd-only and takes no draw here; the other variant spends one to decide.
    const bool oddOnly = variant == 1 ? true : chance (0.3f);
    harmonicsOneOverN (0, ruleB, oddOnly);
    setBusEnvelope (0, 0, 0.002f, 0.5f, 1.0f, 0.1f);
    const float d1 = range (0.2f, 0.4f);
    setBusEnvelope (0, 1, 0.002f, d1, 0.4f, 0.1f);
    const float d2 = range (0.08f, 0.2f);
    // Decay and sustain shrink from bus to bus, so the upper partials mark the attack and the low
    // ones carry the held note.
    setBusEnvelope (0, 2, 0.002f, d2, 0.1f, 0.08f);
    setBusEnvelope (0, 3, 0.002f, 0.06f, 0.0f, 0.05f);
    const float release = range (0.08f, 0.18f);
    setAmpEnvelope (0, 0.003f, 0.6f, 0.75f, release);
    const float d = range (0.15f, 0.35f);
    const float env = range (0.35f, 0.7f);
    const float res = variant == 1 ? range (0.2f, 0.6f) : range (0.2f, 0.35f);
    const float cutoff = range (300.0f, 700.0f);
    // Variant 1 pairs the steeper slope with a resonance that may reach 0.6 instead of 0.35.
    setFilter (0, cutoff, res, env, 0.002f, d, 0.2f, 0.1f, variant == 1);
    setParam ("s2_level", range (0.4f, 0.6f));
    // The second source is a lone fundamental at full level. It takes no draws and its detune is
    // not touched by this recipe.
    harmonics (1, ruleA, [] (int n) { return n == 1 ? 1.0f : 0.0f; });
    setAllBusEnvelopes (1, 0.003f, 0.5f, 1.0f, 0.1f);
    setAmpEnvelope (1, 0.003f, 0.6f, 0.8f, 0.12f);
    // Only variant 1 goes on to modulate the filter with an LFO.
    if (variant != 1)
        return {};
    const float filterMod = range (0.4f, 1.0f);
    const float rate = range (3.0f, 7.0f);
    return lfoOf (2, rate, 0.0f, 0.0f, 0.0f, filterMod);
}

// All bus and amplitude envelopes set here have sustain 0, so a note dies away even while the key
// is held. With t = 2 the first source's bus decays are 2, 0.9, 0.36 and 0.14.
SoundBuilder::Lfo SoundBuilder::pluck()
{
    harmonicsOneOverN (0, ruleA);
    const float t = range (1.0f, 2.2f);
    setBusEnvelope (0, 0, 0.001f, t, 0.0f, 0.4f);
    setBusEnvelope (0, 1, 0.001f, 0.45f * t, 0.0f, 0.3f);
    setBusEnvelope (0, 2, 0.001f, 0.18f * t, 0.0f, 0.2f);
    setBusEnvelope (0, 3, 0.001f, 0.07f * t, 0.0f, 0.1f);
    const float release = range (0.3f, 0.6f);
    setAmpEnvelope (0, 0.001f, t, 0.0f, release);
    const float env = range (0.1f, 0.3f);
    const float cutoff = range (3000.0f, 8000.0f);
    setFilter (0, cutoff, 0.1f, env, 0.001f, 0.3f, 0.0f, 0.2f, false);
    setParam ("s2_level", range (0.4f, 0.6f));
    setParam ("s2_detune", range (3.0f, 7.0f));
    // Odd harmonics only, so this layer strengthens every other partial of the full series above.
    harmonicsOneOverN (1, ruleA, true);
    setBusEnvelope (1, 0, 0.001f, 0.8f * t, 0.0f, 0.3f);
    setBusEnvelope (1, 1, 0.001f, 0.3f * t, 0.0f, 0.2f);
    setBusEnvelope (1, 2, 0.001f, 0.1f * t, 0.0f, 0.1f);
    setBusEnvelope (1, 3, 0.001f, 0.05f, 0.0f, 0.1f);
    setAmpEnvelope (1, 0.001f, 0.8f * t, 0.0f, 0.4f);
    return {};
}

SoundBuilder::Lfo SoundBuilder::ePiano (int variant)
{
    // Variant 1 fixes harmonic 7; the other variant draws between 14 and 8.
    const int tine = variant == 1 ? 7 : (chance (0.5f) ? 14 : 8);
    const float tineLevel = variant == 1 ? 0.12f : 0.3f;
    harmonics (0, ruleD, [&] (int n) {
        if (n == 1)
            return 1.0f;
        if (n == 2)
            return jitter (0.35f);
        if (n == 3)
            return jitter (0.12f);
        if (n == 4)
            return jitter (0.06f);
        // Two neighbouring harmonics sound, such as 14 and 15. Under ruleD they fall on bus 2,
        // apart from harmonics 1 to 4 on bus 0.
        return n == tine || n == tine + 1 ? jitter (tineLevel) : 0.0f;
    });
    const float t = range (2.5f, 4.0f);
    setBusEnvelope (0, 0, 0.002f, t, 0.0f, 0.5f);
    const float d2 = range (0.2f, 0.4f);
    // The short decay of 0.2 to 0.4 makes the high pair ring only at the start, against 2.5 to 4
    // for the body. Buses 1 and 3 need no envelope because no sounding harmonic is on them.
    setBusEnvelope (0, 2, 0.001f, d2, 0.0f, 0.2f);
    const float release = range (0.4f, 0.6f);
    setAmpEnvelope (0, 0.002f, t, 0.0f, release);
    setFilter (0, 9000.0f, 0.05f, 0.0f, 0.01f, 0.2f, 0.3f, 0.2f, false);
    setParam ("s2_level", 0.5f);
    setParam ("s2_detune", range (1.5f, 4.0f));
    harmonics (1, ruleA, [] (int n) { return n == 1 ? 1.0f : n == 2 ? 0.25f : 0.0f; });
    // Harmonics 1 and 2 both lie on bus 0 under ruleA, so this one envelope covers the whole
    // source.
    setBusEnvelope (1, 0, 0.002f, t, 0.0f, 0.5f);
    setAmpEnvelope (1, 0.002f, t, 0.0f, 0.5f);
    const float tremolo = range (0.15f, 0.35f);
    const float rate = range (4.0f, 5.5f);
    return lfoOf (0, rate, 0.0f, 0.0f, tremolo, 0.0f);
}

SoundBuilder::Lfo SoundBuilder::lead (int variant)
{
    // One draw in both variants; variant 1 only lowers the odds of an odd-only spectrum from 0.6
    // to 0.3.
    const bool oddOnly = chance (variant == 1 ? 0.3f : 0.6f);
    harmonicsOneOverN (0, ruleA, oddOnly);
    setAllBusEnvelopes (0, 0.01f, 0.3f, 1.0f, 0.2f);
    const float release = range (0.15f, 0.3f);
    setAmpEnvelope (0, 0.01f, 0.3f, 1.0f, release);
    const float env = range (0.15f, 0.4f);
    const float res = range (0.25f, 0.45f);
    const float cutoff = range (2500.0f, 5000.0f);
    setFilter (0, cutoff, res, env, 0.005f, 0.3f, 0.4f, 0.2f, false);
    setParam ("s2_level", range (0.5f, 0.7f));
    setParam ("s2_detune", range (6.0f, 10.0f));
    // The second source always has the full series, so even harmonics are present even when the
    // first leaves them out.
    harmonicsOneOverN (1, ruleA);
    setAllBusEnvelopes (1, 0.01f, 0.3f, 1.0f, 0.2f);
    setAmpEnvelope (1, 0.01f, 0.3f, 1.0f, 0.25f);
    const float cutoff2 = range (2500.0f, 5000.0f);
    setFilter (1, cutoff2, 0.3f, 0.2f, 0.005f, 0.3f, 0.4f, 0.2f, false);
    const float vibrato = range (0.15f, 0.3f);
    const float delay = range (0.25f, 0.45f);
    const float rate = range (5.4f, 6.2f);
    return lfoOf (0, rate, delay, vibrato, 0.0f, 0.0f);
}

SoundBuilder::Lfo SoundBuilder::glass()
{
    setParam ("s1_harmMode", chance (0.5f) ? 3.0f : 4.0f);
    // A positive tilt lifts the upper partials: at 0.5, harmonic 16 rises from 1/16 to 4/16 before
    // jitter.
    setParam ("s1_harmTilt", range (0.25f, 0.55f));
    harmonicsOneOverN (0, ruleA);
    setBusEnvelope (0, 0, 0.005f, 2.5f, 0.5f, 3.0f);
    setBusEnvelope (0, 1, 0.01f, 1.8f, 0.4f, 2.5f);
    setBusEnvelope (0, 2, 0.02f, 1.2f, 0.3f, 2.0f);
    setBusEnvelope (0, 3, 0.02f, 0.8f, 0.2f, 1.5f);
    const float release = range (2.5f, 4.0f);
    const float attack = range (0.005f, 0.2f);
    setAmpEnvelope (0, attack, 2.0f, 0.45f, release);
    setFilter (0, 15000.0f, 0.1f, 0.0f, 0.01f, 0.2f, 0.3f, 0.2f, false);
    setParam ("s2_level", range (0.4f, 0.6f));
    setParam ("s2_detune", range (11.0f, 18.0f));
    setParam ("s2_harmMode", 3.0f);
    // Falls more slowly than 1/n: harmonic 16 starts from 0.25 instead of 0.0625.
    harmonics (1, ruleA, [&] (int n) { return jitter (1.0f / std::sqrt ((float) n)); });
    setAllBusEnvelopes (1, 0.05f, 2.0f, 0.4f, 3.0f);
    setAmpEnvelope (1, 0.1f, 2.0f, 0.4f, 3.0f);
    const float gain = range (0.2f, 0.35f);
    const float freq = range (3500.0f, 5000.0f);
    setFormantBand (9, freq, gain, 0.6f);
    const float tremolo = range (0.05f, 0.15f);
    const float rate = range (2.0f, 4.0f);
    return lfoOf (0, rate, 0.0f, 0.0f, tremolo, 0.0f);
}

SoundBuilder::Lfo SoundBuilder::sweep()
{
    harmonicsOneOverN (0, ruleA);
    const float a = range (0.6f, 1.2f);
    // The buses of source 1 open from low to high, with attacks 0.01, a, 2a and 3a.
    setBusEnvelope (0, 0, 0.01f, 1.0f, 1.0f, 2.0f);
    setBusEnvelope (0, 1, a, 1.0f, 1.0f, 2.0f);
    setBusEnvelope (0, 2, 2.0f * a, 1.0f, 1.0f, 2.0f);
    setBusEnvelope (0, 3, 3.0f * a, 1.0f, 1.0f, 2.0f);
    const float release = range (2.0f, 3.0f);
    setAmpEnvelope (0, 0.3f, 1.0f, 1.0f, release);
    const float res = range (0.4f, 0.6f);
    const float cutoff = range (1500.0f, 4000.0f);
    setFilter (0, cutoff, res, 0.0f, 0.5f, 1.0f, 0.5f, 1.0f, true);
    setParam ("s2_level", range (0.5f, 0.7f));
    setParam ("s2_detune", range (8.0f, 15.0f));
    harmonicsOneOverN (1, ruleA, true);
    // Source 2 runs the other way, highest bus first: with a = 1 the attacks from bus 3 down to
    // bus 0 are 0.01, 1.01, 2.01 and 3.01. The two sources cross while the note is held.
    setBusEnvelope (1, 3, 0.01f, 1.0f, 1.0f, 2.0f);
    setBusEnvelope (1, 2, a + 0.01f, 1.0f, 1.0f, 2.0f);
    setBusEnvelope (1, 1, 2.0f * a + 0.01f, 1.0f, 1.0f, 2.0f);
    setBusEnvelope (1, 0, 3.0f * a + 0.01f, 1.0f, 1.0f, 2.0f);
    setAmpEnvelope (1, 0.3f, 1.0f, 1.0f, 2.5f);
    const float cutoff2 = range (1500.0f, 4000.0f);
    setFilter (1, cutoff2, 0.4f, 0.0f, 0.5f, 1.0f, 0.5f, 1.0f, false);
    const float filterMod = 1.0f + draw();
    const float rate = range (0.08f, 0.25f);
    const int shape = random.nextInt (2);
    return lfoOf (shape, rate, 0.0f, 0.0f, 0.0f, filterMod);
}
} // namespace

// The position is the category number: it has to match the cases in build and the numbers in the
// factory table.
juce::StringArray getSoundCategories()
{
    return { "Bell", "Organ", "Pad", "Strings", "Brass", "Choir", "Bass", "Pluck", "E-Piano", "Lead", "Glass", "Sweep" };
}

const std::vector<FactorySound>& getFactorySounds()
{
    // Columns are name, category, variant and seed. "Brass Section" is category 4, variant 1, seed
    // 12; changing a seed changes every drawn value of that sound.
    static const std::vector<FactorySound> sounds {
        { "Glass Bells", 0, 0, 11 },     { "Temple Bell", 0, 1, 23 },     { "Drawbar Organ", 1, 0, 5 },
        { "Perc Organ", 1, 1, 8 },       { "Warm Pad", 2, 0, 3 },         { "Evolving Pad", 2, 1, 17 },
        { "Silk Strings", 3, 0, 9 },     { "Chamber Strings", 3, 1, 4 },  { "Soft Brass", 4, 0, 6 },
        { "Brass Section", 4, 1, 12 },   { "Choir Aah", 5, 0, 2 },        { "Choir Ooh", 5, 1, 7 },
        { "Round Bass", 6, 0, 14 },      { "Growl Bass", 6, 1, 21 },      { "Harp Pluck", 7, 0, 10 },
        { "Tine Piano", 8, 0, 13 },      { "Mellow Keys", 8, 1, 19 },     { "Square Lead", 9, 0, 15 },
        { "Crystal", 10, 0, 16 },        { "Spectral Bloom", 11, 0, 18 },
    };
    return sounds;
}

juce::StringArray getFactorySoundNames()
{
    // Keeps the table's order, so a position in this list is the index applyFactorySound expects.
    juce::StringArray names;
    for (const auto& sound : getFactorySounds())
        names.add (sound.name);
    return names;
}

// Writes only the sound itself; both callers add the name and the loudness step afterwards.
// Recipes test the variant for 1 and treat any other value alike.
void buildSound (HarmonaraProcessor& processor, brimvale::Lcg48& random, int category, int variant)
{
    SoundBuilder { processor, random }.build (category, variant);
}

void applyFactorySound (HarmonaraProcessor& processor, int index)
{
    const auto& sounds = getFactorySounds();
    // A negative index turns into a huge unsigned one, so this test catches both ends and leaves
    // the processor untouched.
    if ((unsigned) index >= (unsigned) sounds.size())
        return;
    const auto& row = sounds[(size_t) index];
    // Going through the signed 64-bit type extends the sign, so a negative seed would fill the
    // upper bits with ones.
    brimvale::Lcg48 random ((std::uint64_t) (std::int64_t) row.seed);
    buildSound (processor, random, row.category, row.variant);
    processor.setSoundName (row.name);
    // Comes last because it measures the finished sound and then sets the master gain to suit it.
    processor.normaliseLoudness();
}

juce::String newSoundName (int category, juce::uint32 seed)
{
    // Seed 12007 in category 6 gives "Bass 007". Seeds that differ by a multiple of 1000 share a
    // name though their sounds differ.
    return getSoundCategories()[juce::jlimit (0, numCategories - 1, category)] + " "
           + juce::String (seed % 1000u).paddedLeft ('0', 3);
}

void makeNewSound (HarmonaraProcessor& processor, int category, juce::uint32 seed)
{
    // Clamped up front so that the recipe and the name agree on the category.
    category = juce::jlimit (0, numCategories - 1, category);
    brimvale::Lcg48 random ((std::uint64_t) seed);
    // The variant is the first draw, so a factory seed entered here doesn't reproduce the factory
    // sound: its recipe starts one draw later.
    const int variant = random.nextInt (2);
    buildSound (processor, random, category, variant);
    processor.setSoundName (newSoundName (category, seed));
    processor.normaliseLoudness();
}
} // namespace brvl_harmonara
