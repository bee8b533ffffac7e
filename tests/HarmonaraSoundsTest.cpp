// Harmonara's sound builder, factory sounds, new sounds and the loudness
// normaliser.

#include <gtest/gtest.h>

#include "HarmonaraTestRig.h"
#include "hosted/harmonara/HarmonaraSounds.h"

#include <cmath>
#include <map>

using namespace HarmonaraTest;
using namespace brvl_harmonara;

namespace
{
// Everything a build writes: the state without the sound name.
juce::MemoryBlock soundOf (HarmonaraProcessor& p)
{
    // Fixes the name so that two states can differ only in their sound. This renames the
    // processor, so a test that checks getSoundName has to do it before calling soundOf.
    p.setSoundName ("x");
    return stateOf (p);
}

// Reference build on a fresh processor with its own generator, so nothing from an earlier build or
// draw can reach the result.
juce::MemoryBlock built (int category, int variant, std::uint64_t seed)
{
    HarmonaraProcessor p;
    brimvale::Lcg48 random (seed);
    buildSound (p, random, category, variant);
    return soundOf (p);
}
} // namespace

// Seed 11 draws 0.00098539 first, so T = 2 + 1.5 x that = 2.00148, and
// 0.041631 next, so only odd harmonics of source 1 are drawn.
TEST (HarmonaraSounds, GlassBellsFollowsItsRecipeDrawForDraw)
{
    // A second generator with the same seed reads the first two draws, which leaves the one handed
    // to buildSound at its starting position.
    brimvale::Lcg48 probe (11);
    EXPECT_NEAR (probe.nextFloat(), 0.00098539f, 1e-7f);
    EXPECT_NEAR (probe.nextFloat(), 0.041631f, 1e-6f);

    HarmonaraProcessor p;
    brimvale::Lcg48 random (11);
    buildSound (p, random, 0, 0);
    EXPECT_NEAR (p.getPlainValue ("s1_ampD"), 2.00148f, 2e-5f);
    EXPECT_NEAR (p.getPlainValue ("s1_grp0_D"), 2.00148f, 2e-5f);
    // The fundamental is set to full level without a draw.
    EXPECT_EQ (p.getLevel (0, 0), 1.0f);
    int oddDrawn = 0;
    // n counts harmonics from 1 while the processor counts from 0, hence n - 1. The 14 odd
    // harmonics from 3 to 29 each sound with chance 0.45, so none is tested alone; only their
    // count has to be above zero.
    for (int n = 2; n <= 63; ++n)
    {
        if (n % 2 == 0 || n > 30)
            EXPECT_EQ (p.getLevel (0, n - 1), 0.0f) << n;
        else
            oddDrawn += p.getLevel (0, n - 1) > 0.0f ? 1 : 0;
        if (n % 2 == 1)
            EXPECT_EQ (p.getLevel (1, n - 1), 0.0f) << n; // source 2: even harmonics only
    }
    EXPECT_GT (oddDrawn, 0);
    EXPECT_EQ (p.getBus (0, 0), 0);
    EXPECT_EQ (p.getBus (0, 12), 3); // rule C: 13 and up on bus 3
    EXPECT_EQ (p.getPlainValue ("lfoTremolo"), 0.0f); // variant 0 stops before the LFO
    // buildSound leaves the initial name in place; makeNewSound and applyFactorySound are what
    // give a sound its own name.
    EXPECT_EQ (p.getSoundName(), "Init");
}

TEST (HarmonaraSounds, BuildsRepeatPerSeedAndOutOfRangeCategoriesBuildSweep)
{
    EXPECT_EQ (built (0, 0, 11), built (0, 0, 11));
    EXPECT_NE (built (0, 0, 11), built (0, 0, 12));
    // Both 12 and -1 have to give the same state as category 11, so an index on either side of the
    // range falls back to Sweep.
    EXPECT_EQ (built (12, 0, 5), built (11, 0, 5));
    EXPECT_EQ (built (-1, 0, 5), built (11, 0, 5));

    // What each category must keep, whatever the seed.
    for (std::uint64_t seed = 1; seed <= 12; ++seed)
    {
        HarmonaraProcessor p;
        brimvale::Lcg48 organ (seed);
        // Odd seeds build variant 1, which moves harmonic 3 or 4 to bus 1. That is why the check
        // for bus 0 throughout runs on even seeds only.
        buildSound (p, organ, 1, (int) (seed % 2));
        EXPECT_EQ (p.getPlainValue ("s2_level"), 0.0f);
        // A drawbar drops out one time in four, but the first two have floors of 0.7 and 0.5 that
        // hold even then.
        EXPECT_GE (p.getLevel (0, 0), 0.7f);
        EXPECT_GE (p.getLevel (0, 1), 0.5f);
        // Harmonics outside the drawbar set 1, 2, 3, 4, 6, 8, 10, 12 and 16, among them the last
        // one, 63.
        for (int n : { 5, 7, 9, 11, 13, 20, 63 })
            EXPECT_EQ (p.getLevel (0, n - 1), 0.0f) << n;
        if (seed % 2 == 0)
            for (int i = 0; i < 63; ++i)
                ASSERT_EQ (p.getBus (0, i), 0);

        brimvale::Lcg48 brass (seed);
        // The same processor is built over again without a reset by the test, so the brass and
        // bell checks also lean on each build clearing the one before.
        buildSound (p, brass, 4, 0);
        EXPECT_EQ (p.getPlainValue ("s2_level"), 0.0f);

        // Temple Bell asks for bus decays up to 6 s; they end at 5 s.
        brimvale::Lcg48 temple (seed);
        buildSound (p, temple, 0, 1);
        // T is drawn from 4 to 6 and is the decay of bus 0. A draw of 5.6 is held at 5, while one
        // of 4.3 stays as it is.
        EXPECT_LE (p.getPlainValue ("s1_grp0_D"), 5.0f);
        EXPECT_GE (p.getPlainValue ("s1_grp0_D"), 4.0f);
    }
}

// A build starts from the initial sound, whatever the processor held: what
// a recipe leaves alone (Organ's source 2, a formant band no recipe sets,
// a harmonic a recipe gives no level) is as a fresh processor has it.
TEST (HarmonaraSounds, EveryBuildStartsFromTheInitialSound)
{
    for (int category = 0; category <= 11; ++category)
        for (int variant = 0; variant < 2; ++variant)
        {
            SCOPED_TRACE ("category " + juce::String (category) + " variant " + juce::String (variant));
            HarmonaraProcessor p;
            // Another sound first, then hand edits over it.
            brimvale::Lcg48 before (99);
            // Adding 5 modulo 12 never gives the same category back, so the earlier sound always
            // comes from a different recipe, and from the other variant too.
            buildSound (p, before, (category + 5) % 12, 1 - variant);
            set (p, "s2_detune", -17.0f);
            set (p, "s2_cutoff", 321.0f);
            set (p, "dftBand6_gain", 0.9f);
            set (p, "lfoShape", 3.0f);
            for (int n = 1; n <= 63; ++n)
            {
                // Level 0.5 on bus 3 is put on all 63 harmonics of both sources, so one that the
                // build failed to reset would show up in the state comparison.
                p.setHarmonic (0, n - 1, 0.5f, 3);
                p.setHarmonic (1, n - 1, 0.5f, 3);
            }
            brimvale::Lcg48 random (4242);
            buildSound (p, random, category, variant);
            // Has to come before soundOf, which overwrites the name with "x".
            EXPECT_EQ (p.getSoundName(), "Init");
            EXPECT_EQ (soundOf (p), built (category, variant, 4242));
        }
}

TEST (HarmonaraSounds, NewSoundsAreNamedAfterCategoryAndSeed)
{
    struct Case
    {
        int category;
        juce::uint32 seed;
        const char* name;
    };
    // The number is the last three digits of the seed, padded with zeros: 1234567 gives 567 and 7
    // gives 007. A category above the range is named Sweep and one below it Bell.
    for (auto c : { Case { 2, 7, "Pad 007" }, Case { 5, 1234567, "Choir 567" }, Case { 99, 42, "Sweep 042" },
                    Case { -5, 3, "Bell 003" } })
        EXPECT_EQ (newSoundName (c.category, c.seed), c.name);

    // The same suffix, different sounds; a new Bell of seed 11 draws its
    // variant first, so it is not "Glass Bells".
    HarmonaraProcessor p;
    juce::MemoryBlock sounds[3];
    for (int i = 0; i < 3; ++i)
    {
        // Seeds 7, 1007 and 2007 share their last three digits, so the names match while the
        // generators start from different places.
        makeNewSound (p, 2, (juce::uint32) (7 + 1000 * i));
        EXPECT_EQ (p.getSoundName(), "Pad 007");
        sounds[i] = soundOf (p);
    }
    EXPECT_NE (sounds[0], sounds[1]);
    EXPECT_NE (sounds[1], sounds[2]);
    makeNewSound (p, 0, 11);
    // Taken through soundOf so that the different names cannot be what makes the two states differ
    // in the last check.
    const auto newBell = soundOf (p);
    applyFactorySound (p, 0);
    EXPECT_EQ (p.getSoundName(), "Glass Bells");
    EXPECT_NE (soundOf (p), newBell);
}

TEST (HarmonaraSounds, FactorySoundsApplyByIndexAndComeOutBalanced)
{
    EXPECT_EQ (getFactorySounds().size(), (size_t) 20);
    EXPECT_EQ (getFactorySoundNames()[19], "Spectral Bloom");
    EXPECT_EQ (getSoundCategories().size(), 12);

    HarmonaraProcessor p;
    p.setSoundName ("Before");
    const auto before = stateOf (p);
    // One past the last index and one below the first. stateOf is used here, not soundOf, so the
    // name "Before" has to survive as well.
    for (int index : { 20, -1 })
    {
        applyFactorySound (p, index);
        EXPECT_EQ (stateOf (p), before) << index;
    }
    // Read after the ignored indices and before the valid ones, so the later comparison shows that
    // applying sounds moves the counter up.
    const int version = p.getSoundNameVersion();
    for (int index : { 0, 8, 12, 19 })
    {
        applyFactorySound (p, index);
        EXPECT_EQ (p.getSoundName(), getFactorySounds()[(size_t) index].name);
        const float gain = p.getPlainValue ("masterGain");
        // These are the limits the normaliser clamps its gain to.
        EXPECT_GE (gain, 0.02f);
        EXPECT_LE (gain, 1.5f);
        // 0.7 is the gain a fresh processor has, as the silent case below shows, so still finding
        // it here would mean that no normalising took place.
        EXPECT_NE (gain, 0.7f) << index; // the normaliser set it
    }
    EXPECT_GT (p.getSoundNameVersion(), version);

    // A sound that renders silence keeps the gain it had.
    HarmonaraProcessor silent;
    // With both source levels at zero the test render has no loudness to work from, so the gain
    // must stay at its initial 0.7.
    set (silent, "s1_level", 0.0f);
    set (silent, "s2_level", 0.0f);
    silent.normaliseLoudness();
    EXPECT_EQ (silent.getPlainValue ("masterGain"), 0.7f);
}

// The test render: 216 blocks, note-on at 0 and the one note-off at offset
// 136 of block 172 (sample 88200).
TEST (HarmonaraSounds, NormaliserPlaysItsNoteForTwoSeconds)
{
    // With 512 samples a block, 172 x 512 + 136 = 88200, which is two seconds at 44.1 kHz. The 216
    // blocks hold 110592 samples, so about half a second of release follows the note-off.
    EXPECT_EQ (normaliserBlocks, 216);
    int offs = 0, ons = 0;
    for (int block = 0; block < normaliserBlocks; ++block)
    {
        juce::MidiBuffer midi;
        fillNormaliserMidi (block, midi);
        for (const auto m : midi)
        {
            if (m.getMessage().isNoteOn())
            {
                ++ons;
                EXPECT_EQ (block, 0);
                EXPECT_EQ (m.samplePosition, 0);
            }
            if (m.getMessage().isNoteOff())
            {
                ++offs;
                EXPECT_EQ (block, 172);
                EXPECT_EQ (m.samplePosition, 136);
                EXPECT_EQ (m.getMessage().getNoteNumber(), 60);
            }
        }
    }
    // The checks inside the loop run only when a message turns up; these totals make sure that
    // each one did, exactly once.
    EXPECT_EQ (ons, 1);
    EXPECT_EQ (offs, 1);

    // A loud sound is turned down to about -15 dBFS of 100 ms RMS.
    HarmonaraProcessor p;
    set (p, "s2_level", 1.0f);
    p.normaliseLoudness();
    // The gain has to be read before the next line replaces it. Master gain then goes to 1 so that
    // the render below measures the sound without the normaliser's own correction.
    const float gain = p.getPlainValue ("masterGain");
    set (p, "masterGain", 1.0f);
    const auto left = renderNote (p, 44100.0, 60, 1.0, 512, 100.0f / 127.0f);
    double peak = 0.0;
    // Windows of 4410 samples are 100 ms at 44.1 kHz. They do not overlap, and a shorter remainder
    // at the end is left out.
    for (size_t start = 0; start + 4410 <= left.size(); start += 4410)
    {
        double sum = 0.0;
        for (size_t i = start; i < start + 4410; ++i)
            sum += (double) left[i] * left[i];
        // Keeps the loudest window, not the average, so a short attack counts as much as a held
        // tone.
        peak = std::max (peak, std::sqrt (sum / 4410.0));
    }
    // 0.178 is about -15 dB as a linear level. A peak of 0.5 gives a gain of 0.356; a peak of 0.1
    // would ask for 1.78 and is held at 1.5.
    EXPECT_NEAR (gain, std::clamp (0.178 / peak, 0.02, 1.5), 1e-4);
}

namespace
{
// The recipes replayed from their own text: the same generator, the same
// draws in the same order, and what each step writes. `check` then holds
// the processor against every value written, every harmonic and the
// generator's position after the last draw.
struct RecipeReplay
{
    // Starts from the initial harmonics: level 1/n, with buses cycling so that harmonics 1 to 4
    // are on buses 0 to 3 and harmonic 5 is on 0 again. Recipes that leave source 2 alone, such as
    // Organ, are checked against these values.
    explicit RecipeReplay (std::uint64_t seed) : random (seed)
    {
        for (int s = 0; s < 2; ++s)
            for (int n = 1; n <= 63; ++n)
            {
                level[s][n - 1] = 1.0f / (float) n;
                bus[s][n - 1] = (n - 1) % 4;
            }
    }

    // Every draw of the replay comes from here, so the order of the statements in build() is part
    // of what is tested. Moving one draw shifts all those after it.
    brimvale::Lcg48 random;
    // Holds only the parameters a recipe writes. check() says nothing about the others; the test
    // that compares with a fresh build covers them.
    std::map<juce::String, float> values;
    float level[2][63];
    int bus[2][63];

    float r() { return random.nextFloat(); }
    // One draw scaled to the range: R (2.0f, 3.5f) with a draw of 0.5 gives 2.75.
    float R (float lo, float hi) { return lo + (hi - lo) * r(); }
    // Uses up one draw whether it comes out true or false. What follows a hit may draw again, so
    // the total can depend on the seed.
    bool C (float p) { return r() < p; }
    // Scales x by a factor from 0.8 to 1.15. A draw of 0.5 gives 0.975, so J (0.35f) becomes
    // 0.34125.
    float J (float x) { return x * (0.8f + (1.15f - 0.8f) * r()); }

    // A later write to the same id replaces the earlier one, which lets build() start with source
    // 2 silent and a recipe raise it afterwards.
    void set (const juce::String& id, float v) { values[id] = v; }
    // Sources are numbered from 0 here but from 1 in the ids: source 0 with "ampA" is "s1_ampA".
    void setSource (int s, const juce::String& suffix, float v) { set ("s" + juce::String (s + 1) + "_" + suffix, v); }
    void amp (int s, float a, float d, float su, float re)
    {
        setSource (s, "ampA", a);
        setSource (s, "ampD", d);
        setSource (s, "ampS", su);
        setSource (s, "ampR", re);
    }
    void filter (int s, float cutoff, float res, float env, float a, float d, float su, float re, bool slope24)
    {
        setSource (s, "cutoff", cutoff);
        setSource (s, "resonance", res);
        setSource (s, "filtEnvAmount", env);
        setSource (s, "filtA", a);
        setSource (s, "filtD", d);
        setSource (s, "filtS", su);
        setSource (s, "filtR", re);
        setSource (s, "slope24", slope24 ? 1.0f : 0.0f);
    }
    void busEnvelope (int s, int b, float a, float d, float su, float re)
    {
        const juce::String g = "grp" + juce::String (b) + "_";
        setSource (s, g + "A", a);
        setSource (s, g + "D", d);
        setSource (s, g + "S", su);
        setSource (s, g + "R", re);
    }
    void allBuses (int s, float a, float d, float su, float re)
    {
        for (int b = 0; b < 4; ++b)
            busEnvelope (s, b, a, d, su, re);
    }
    void formant (int band, float freq, float gain, float q)
    {
        set ("dftBand" + juce::String (band) + "_freq", freq);
        set ("dftBand" + juce::String (band) + "_gain", gain);
        set ("dftBand" + juce::String (band) + "_q", q);
    }
    // Writes all six values, so the zeros a recipe passes are checked too. A recipe that never
    // calls this leaves the LFO out of the check.
    void lfo (int shape, float rate, float delay, float vibrato, float tremolo, float filterMod)
    {
        set ("lfoShape", (float) shape);
        set ("lfoRate", rate);
        set ("lfoDelay", delay);
        set ("lfoVibrato", vibrato);
        set ("lfoTremolo", tremolo);
        set ("lfoFilterMod", filterMod);
    }
    // Maps a harmonic to one of four buses. Harmonic 5 lands on bus 1 under A and B, but on bus 2
    // under C and D. Rule D, the default, never uses bus 1.
    static int ruleBus (char rule, int n)
    {
        switch (rule)
        {
            case 'A': return n <= 3 ? 0 : n <= 8 ? 1 : n <= 20 ? 2 : 3;
            case 'B': return n <= 2 ? 0 : n <= 6 ? 1 : n <= 14 ? 2 : 3;
            case 'C': return n == 1 ? 0 : n <= 4 ? 1 : n <= 12 ? 2 : 3;
            default: return n <= 4 ? 0 : n <= 30 ? 2 : 3;
        }
    }
    // Calls drawn once per harmonic in rising order, so draws made inside it follow that order.
    // The bus is set even where the level is 0.
    template <typename Level>
    void harmonics (int s, char rule, Level&& drawn)
    {
        for (int n = 1; n <= 63; ++n)
        {
            // J can raise a level above 1, for instance 1.15 for a fundamental of 1, so the result
            // is limited.
            level[s][n - 1] = juce::jlimit (0.0f, 1.0f, drawn (n));
            bus[s][n - 1] = ruleBus (rule, n);
        }
    }
    void oneOverN (int s, char rule, bool oddOnly = false)
    {
        // Even harmonics return before J is reached and use no draw: a full set takes 63 draws, an
        // odd-only one 32.
        harmonics (s, rule, [&] (int n) { return oddOnly && n % 2 == 0 ? 0.0f : J (1.0f / (float) n); });
    }

    void build (int category, int v)
    {
        // Source 2 is off unless the recipe turns it on. Organ and the first Brass variant never
        // do.
        set ("s2_level", 0.0f);
        switch (category)
        {
            case 0:
            {
                // T sets the length of the whole bell; the decays and most releases below are
                // fractions of it. The 6.0 end is beyond what the parameter takes, which check()
                // allows for by limiting the expected value.
                const float T = v == 0 ? R (2.0f, 3.5f) : R (4.0f, 6.0f);
                const bool oddOnly = C (0.5f);
                // The fundamental and the skipped harmonics draw nothing. Each of the others draws
                // once for the chance and a second time only on a hit, so the number of draws
                // depends on the seed.
                harmonics (0, 'C', [&] (int n) {
                    if (n == 1)
                        return 1.0f;
                    if (n > 30 || (oddOnly && n % 2 == 0))
                        return 0.0f;
                    return C (0.45f) ? J (0.9f / std::sqrt ((float) n)) : 0.0f;
                });
                // Higher buses die away sooner: with T = 2 the four decays are 2, 1, 0.44 and
                // 0.16.
                busEnvelope (0, 0, 0.001f, T, 0.0f, 0.6f * T);
                busEnvelope (0, 1, 0.001f, 0.5f * T, 0.0f, 0.4f * T);
                busEnvelope (0, 2, 0.001f, 0.22f * T, 0.0f, 0.4f);
                busEnvelope (0, 3, 0.001f, 0.08f * T, 0.0f, 0.2f);
                amp (0, 0.002f, T, 0.0f, 0.6f * T);
                filter (0, 14000.0f, 0.1f, 0.0f, 0.01f, 0.2f, 0.3f, 0.2f, false);
                set ("s2_level", R (0.3f, 0.5f));
                // The sign is drawn in its own statement before the amount. C++ does not fix which
                // side of a product is evaluated first, so drawing both in one expression could
                // swap them.
                const float sign = C (0.5f) ? 1.0f : -1.0f;
                set ("s2_detune", sign * R (3.0f, 9.0f));
                // The test on n comes before J, so only the 12 even harmonics from 2 to 24 draw.
                harmonics (1, 'B', [&] (int n) { return n % 2 == 0 && n <= 24 ? J (0.7f / (float) n) : 0.0f; });
                busEnvelope (1, 0, 0.001f, 0.8f * T, 0.0f, 0.5f * T);
                busEnvelope (1, 1, 0.001f, 0.4f * T, 0.0f, 0.5f);
                busEnvelope (1, 2, 0.001f, 0.15f * T, 0.0f, 0.3f);
                busEnvelope (1, 3, 0.001f, 0.1f, 0.0f, 0.2f);
                amp (1, 0.002f, 0.8f * T, 0.0f, 0.5f * T);
                filter (1, 14000.0f, 0.1f, 0.0f, 0.01f, 0.2f, 0.3f, 0.2f, false);
                if (v == 1)
                {
                    // Tremolo is drawn before rate although lfo takes rate first. The order in
                    // which C++ evaluates call arguments is unspecified, so recipes with several
                    // draws for one call take them into locals first.
                    const float tremolo = R (0.05f, 0.15f), rate = R (3.0f, 5.0f);
                    lfo (0, rate, 0.2f, 0.0f, tremolo, 0.0f);
                }
                break;
            }
            case 1:
            {
                // Indexed by harmonic number, so entry 0 stays unused and 16 is the last.
                float drawbar[17] = {};
                for (int n : { 1, 2, 3, 4, 6, 8, 10, 12, 16 })
                    drawbar[n] = C (0.75f) ? R (0.3f, 1.0f) : 0.0f;
                // The floors are applied after all the drawbars are drawn, so they change levels
                // but not the number of draws. A first drawbar that dropped out ends at 0.7.
                drawbar[1] = std::max (drawbar[1], 0.7f);
                drawbar[2] = std::max (drawbar[2], 0.5f);
                harmonics (0, 'A', [&] (int n) { return n <= 16 ? drawbar[n] : 0.0f; });
                // Overrides the buses rule A has just given, so that the drawbars share one
                // envelope.
                for (auto& b : bus[0])
                    b = 0;
                busEnvelope (0, 0, 0.004f, 0.1f, 1.0f, 0.06f);
                amp (0, 0.004f, 0.1f, 1.0f, 0.07f);
                filter (0, 12000.0f, 0.05f, 0.0f, 0.01f, 0.2f, 0.3f, 0.2f, false);
                if (v == 1)
                {
                    // The percussion picks harmonic 3 or 4, raises it to full level even if its
                    // drawbar was out, and gives it bus 1 with a sustain of 0 so that it fades by
                    // itself. This has to follow the loop that puts everything on bus 0.
                    const int n = r() < 0.5f ? 3 : 4;
                    level[0][n - 1] = 1.0f;
                    bus[0][n - 1] = 1;
                    busEnvelope (0, 1, 0.002f, R (0.2f, 0.4f), 0.0f, 0.05f);
                }
                const float tremolo = R (0.1f, 0.25f), vibrato = R (0.03f, 0.08f), rate = R (5.5f, 6.8f);
                lfo (0, rate, 0.0f, vibrato, tremolo, 0.0f);
                break;
            }
            case 2:
            {
                // Drawn before the 63 harmonic draws although it is written after them; drawing it
                // where it is used would shift every harmonic.
                const float tilt = R (-0.4f, -0.1f);
                oneOverN (0, 'A');
                set ("s1_harmTilt", tilt);
                const float A = v == 0 ? R (0.6f, 1.4f) : R (1.5f, 3.0f);
                busEnvelope (0, 0, 0.6f * A, 1.0f, 1.0f, 2.5f);
                busEnvelope (0, 1, A, 1.5f, 0.85f, 2.5f);
                // Higher buses enter later. With A = 2 in variant 1 the four attacks are 1.2, 2,
                // 4.4 and 6.
                busEnvelope (0, 2, (v == 1 ? 2.2f : 1.4f) * A, 2.0f, 0.7f, 2.5f);
                busEnvelope (0, 3, (v == 1 ? 3.0f : 1.8f) * A, 2.5f, 0.5f, 2.0f);
                amp (0, A, 1.0f, 0.9f, R (2.0f, 4.0f));
                filter (0, R (2500.0f, 6000.0f), 0.1f, 0.0f, 0.5f, 1.0f, 0.5f, 1.0f, false);
                set ("s2_level", R (0.6f, 0.8f));
                set ("s2_detune", R (7.0f, 13.0f));
                // The minus sign is applied to the drawn amount, so source 1 goes flat while
                // source 2 goes sharp.
                set ("s1_detune", -R (4.0f, 8.0f));
                oneOverN (1, 'A');
                set ("s2_harmTilt", tilt - 0.1f);
                // Attacks are 1, 1.5, 2 and 2.5 times A, and sustains fall from 0.85 to 0.55 in
                // steps of 0.1. No draws are made here.
                for (int b = 0; b < 4; ++b)
                    busEnvelope (1, b, (1.0f + 0.5f * (float) b) * A, 1.5f, 0.85f - 0.1f * (float) b, 2.5f);
                amp (1, 1.2f * A, 1.0f, 0.9f, R (2.0f, 4.0f));
                filter (1, R (2500.0f, 6000.0f), 0.1f, 0.0f, 0.5f, 1.0f, 0.5f, 1.0f, false);
                // Only the chosen range is evaluated, so both variants use one draw here and stay
                // in step.
                const float filterMod = v == 0 ? R (0.3f, 0.6f) : R (0.3f, 1.2f), rate = R (0.12f, 0.4f);
                lfo (0, rate, 0.0f, 0.0f, 0.0f, filterMod);
                const float gain = R (0.1f, 0.25f), freq = R (600.0f, 1200.0f);
                formant (3, freq, gain, 0.5f);
                break;
            }
            case 3:
            {
                oneOverN (0, 'A');
                // Both sources draw their harmonics, 126 draws in all, before the attack A is
                // drawn.
                oneOverN (1, 'A');
                const float A = v == 0 ? R (0.3f, 0.6f) : R (0.12f, 0.25f);
                // Release and cutoff are drawn source by source: both for source 1, then both for
                // source 2. Two separate loops would change the order.
                for (int s = 0; s < 2; ++s)
                {
                    busEnvelope (s, 0, 0.8f * A, 0.5f, 1.0f, 0.8f);
                    busEnvelope (s, 1, A, 0.6f, 0.9f, 0.8f);
                    busEnvelope (s, 2, 1.3f * A, 0.8f, 0.8f, 0.7f);
                    busEnvelope (s, 3, 1.6f * A, 1.0f, 0.6f, 0.6f);
                    amp (s, A, 0.6f, 0.9f, R (0.6f, 1.2f));
                    filter (s, R (5000.0f, 8000.0f), 0.1f, 0.0f, 0.1f, 0.5f, 0.5f, 0.5f, false);
                }
                set ("s2_level", R (0.7f, 0.85f));
                set ("s2_detune", R (6.0f, 9.0f));
                set ("s1_detune", -R (3.0f, 6.0f));
                formant (1, 400.0f, R (0.2f, 0.35f), 0.6f);
                formant (4, 1200.0f, R (0.15f, 0.3f), 0.6f);
                formant (8, 3000.0f, R (0.1f, 0.25f), 0.55f);
                const float vibrato = R (0.08f, 0.18f), delay = R (0.3f, 0.6f), rate = R (5.0f, 6.0f);
                lfo (0, rate, delay, vibrato, 0.0f, 0.0f);
                break;
            }
            case 4:
            {
                oneOverN (0, 'A');
                allBuses (0, 0.02f, 0.4f, 1.0f, 0.3f);
                const float release = R (0.2f, 0.35f), attack = R (0.03f, 0.08f);
                amp (0, attack, 0.3f, 0.85f, release);
                const bool slope24 = C (0.5f);
                // Six draws, in the reverse of the order filter takes them. The slope was drawn
                // just before them.
                const float S = R (0.3f, 0.5f), D = R (0.3f, 0.6f), At = R (0.04f, 0.1f), env = R (0.45f, 0.75f),
                            res = R (0.1f, 0.25f), cutoff = R (700.0f, 1500.0f);
                filter (0, cutoff, res, env, At, D, S, 0.3f, slope24);
                // A short pitch movement at the start of the note: only its depth and decay are
                // drawn, and the sustain of 0 lets it settle back.
                set ("s1_pitchDepth", R (0.3f, 0.8f));
                set ("s1_pitchA", 0.001f);
                set ("s1_pitchD", R (0.04f, 0.09f));
                set ("s1_pitchS", 0.0f);
                set ("s1_pitchR", 0.05f);
                const float gain = R (0.2f, 0.4f), freq = R (1000.0f, 1400.0f);
                formant (4, freq, gain, 0.6f);
                if (v == 1)
                {
                    set ("s2_level", 0.75f);
                    set ("s2_detune", R (8.0f, 14.0f));
                    oneOverN (1, 'A');
                    allBuses (1, 0.02f, 0.4f, 1.0f, 0.3f);
                    amp (1, R (0.05f, 0.1f), 0.3f, 0.85f, 0.3f);
                    const float env2 = R (0.45f, 0.7f), cutoff2 = R (800.0f, 1600.0f);
                    filter (1, cutoff2, 0.2f, env2, 0.07f, 0.5f, 0.4f, 0.3f, false);
                }
                // Drawn last in both variants. In variant 1 it follows the draws for source 2, so
                // the same seed usually gives another vibrato there.
                lfo (0, 5.2f, 0.5f, R (0.05f, 0.12f), 0.0f, 0.0f);
                break;
            }
            case 5:
            {
                static const float formants[4][3] = { { 730, 1090, 2440 }, { 530, 1840, 2480 }, { 570, 840, 2410 }, { 300, 870, 2240 } };
                // Variant 0 takes row 0 with chance 0.7, otherwise row 1; variant 1 picks row 2 or
                // 3 evenly. Either way it costs one draw.
                const int vowel = v == 0 ? (C (0.7f) ? 0 : 1) : (C (0.5f) ? 2 : 3);
                for (int s = 0; s < 2; ++s)
                {
                    // Falls off faster than 1/n: harmonic 2 is about 0.435 before the random
                    // factor, not 0.5.
                    harmonics (s, 'A', [&] (int n) { return J (std::pow ((float) n, -1.2f)); });
                    allBuses (s, 0.3f, 0.6f, 0.95f, 1.0f);
                    const float release = R (1.0f, 1.6f), attack = R (0.35f, 0.8f);
                    amp (s, attack, 0.6f, 0.9f, release);
                    filter (s, R (4000.0f, 7000.0f), 0.05f, 0.0f, 0.2f, 0.5f, 0.5f, 0.5f, false);
                }
                set ("s2_level", 0.8f);
                set ("s2_detune", R (9.0f, 14.0f));
                set ("s1_detune", -R (4.0f, 7.0f));
                // One q and one gain serve all three bands. With g = 0.8 the gains are 0.8, 0.64
                // and 0.44.
                const float q = R (0.7f, 0.85f), g = R (0.6f, 0.9f);
                formant (2, formants[vowel][0], g, q);
                formant (5, formants[vowel][1], 0.8f * g, q);
                formant (8, formants[vowel][2], 0.55f * g, q);
                const float vibrato = R (0.1f, 0.2f), delay = R (0.4f, 0.8f), rate = R (4.6f, 5.4f);
                lfo (0, rate, delay, vibrato, 0.0f, 0.0f);
                break;
            }
            case 6:
            {
                // Variant 1 makes no draw here, so the two variants part from the very first draw
                // of a seed.
                const bool oddOnly = v == 1 ? true : C (0.3f);
                oneOverN (0, 'B', oddOnly);
                busEnvelope (0, 0, 0.002f, 0.5f, 1.0f, 0.1f);
                busEnvelope (0, 1, 0.002f, R (0.2f, 0.4f), 0.4f, 0.1f);
                busEnvelope (0, 2, 0.002f, R (0.08f, 0.2f), 0.1f, 0.08f);
                busEnvelope (0, 3, 0.002f, 0.06f, 0.0f, 0.05f);
                amp (0, 0.003f, 0.6f, 0.75f, R (0.08f, 0.18f));
                const float D = R (0.15f, 0.35f), env = R (0.35f, 0.7f);
                const float res = v == 0 ? R (0.2f, 0.35f) : R (0.2f, 0.6f);
                const float cutoff = R (300.0f, 700.0f);
                filter (0, cutoff, res, env, 0.002f, D, 0.2f, 0.1f, v == 1);
                set ("s2_level", R (0.4f, 0.6f));
                // Source 2 is the fundamental alone, at a fixed level, and takes no draws.
                harmonics (1, 'A', [] (int n) { return n == 1 ? 1.0f : 0.0f; });
                allBuses (1, 0.003f, 0.5f, 1.0f, 0.1f);
                amp (1, 0.003f, 0.6f, 0.8f, 0.12f);
                if (v == 1)
                {
                    const float filterMod = R (0.4f, 1.0f), rate = R (3.0f, 7.0f);
                    lfo (2, rate, 0.0f, 0.0f, 0.0f, filterMod);
                }
                break;
            }
            case 7:
            {
                oneOverN (0, 'A');
                const float T = R (1.0f, 2.2f);
                busEnvelope (0, 0, 0.001f, T, 0.0f, 0.4f);
                busEnvelope (0, 1, 0.001f, 0.45f * T, 0.0f, 0.3f);
                busEnvelope (0, 2, 0.001f, 0.18f * T, 0.0f, 0.2f);
                busEnvelope (0, 3, 0.001f, 0.07f * T, 0.0f, 0.1f);
                amp (0, 0.001f, T, 0.0f, R (0.3f, 0.6f));
                const float env = R (0.1f, 0.3f), cutoff = R (3000.0f, 8000.0f);
                filter (0, cutoff, 0.1f, env, 0.001f, 0.3f, 0.0f, 0.2f, false);
                set ("s2_level", R (0.4f, 0.6f));
                set ("s2_detune", R (3.0f, 7.0f));
                // The 32 odd harmonics draw; the even ones are 0 without a draw.
                harmonics (1, 'A', [&] (int n) { return n % 2 == 1 ? J (1.0f / (float) n) : 0.0f; });
                busEnvelope (1, 0, 0.001f, 0.8f * T, 0.0f, 0.3f);
                busEnvelope (1, 1, 0.001f, 0.3f * T, 0.0f, 0.2f);
                busEnvelope (1, 2, 0.001f, 0.1f * T, 0.0f, 0.1f);
                busEnvelope (1, 3, 0.001f, 0.05f, 0.0f, 0.1f);
                amp (1, 0.001f, 0.8f * T, 0.0f, 0.4f);
                break;
            }
            case 8:
            {
                // The bright pair is this harmonic and the next: 7 and 8 in variant 1, without a
                // draw, or 14 and 15 or 8 and 9 in variant 0.
                const int tine = v == 1 ? 7 : (C (0.5f) ? 14 : 8);
                harmonics (0, 'D', [&] (int n) {
                    if (n == 1)
                        return 1.0f;
                    if (n == 2)
                        return J (0.35f);
                    if (n == 3)
                        return J (0.12f);
                    if (n == 4)
                        return J (0.06f);
                    if (n == tine || n == tine + 1)
                        return J (v == 1 ? 0.12f : 0.3f);
                    return 0.0f;
                });
                const float T = R (2.5f, 4.0f);
                busEnvelope (0, 0, 0.002f, T, 0.0f, 0.5f);
                // Rule D puts harmonics 1 to 4 on bus 0 and the bright pair on bus 2, so the other
                // two buses carry nothing that sounds and keep their initial envelopes.
                busEnvelope (0, 2, 0.001f, R (0.2f, 0.4f), 0.0f, 0.2f);
                amp (0, 0.002f, T, 0.0f, R (0.4f, 0.6f));
                filter (0, 9000.0f, 0.05f, 0.0f, 0.01f, 0.2f, 0.3f, 0.2f, false);
                set ("s2_level", 0.5f);
                set ("s2_detune", R (1.5f, 4.0f));
                harmonics (1, 'A', [] (int n) { return n == 1 ? 1.0f : n == 2 ? 0.25f : 0.0f; });
                busEnvelope (1, 0, 0.002f, T, 0.0f, 0.5f);
                amp (1, 0.002f, T, 0.0f, 0.5f);
                const float tremolo = R (0.15f, 0.35f), rate = R (4.0f, 5.5f);
                lfo (0, rate, 0.0f, 0.0f, tremolo, 0.0f);
                break;
            }
            case 9:
            {
                // One draw in either variant; only the chance of leaving out the even harmonics
                // differs.
                const bool oddOnly = v == 0 ? C (0.6f) : C (0.3f);
                oneOverN (0, 'A', oddOnly);
                allBuses (0, 0.01f, 0.3f, 1.0f, 0.2f);
                amp (0, 0.01f, 0.3f, 1.0f, R (0.15f, 0.3f));
                const float env = R (0.15f, 0.4f), res = R (0.25f, 0.45f), cutoff = R (2500.0f, 5000.0f);
                filter (0, cutoff, res, env, 0.005f, 0.3f, 0.4f, 0.2f, false);
                set ("s2_level", R (0.5f, 0.7f));
                set ("s2_detune", R (6.0f, 10.0f));
                oneOverN (1, 'A');
                allBuses (1, 0.01f, 0.3f, 1.0f, 0.2f);
                amp (1, 0.01f, 0.3f, 1.0f, 0.25f);
                filter (1, R (2500.0f, 5000.0f), 0.3f, 0.2f, 0.005f, 0.3f, 0.4f, 0.2f, false);
                const float vibrato = R (0.15f, 0.3f), delay = R (0.25f, 0.45f), rate = R (5.4f, 6.2f);
                lfo (0, rate, delay, vibrato, 0.0f, 0.0f);
                break;
            }
            case 10:
            {
                // Mode and tilt are drawn before the harmonics, so they take the first two draws
                // of the seed.
                set ("s1_harmMode", C (0.5f) ? 3.0f : 4.0f);
                set ("s1_harmTilt", R (0.25f, 0.55f));
                oneOverN (0, 'A');
                busEnvelope (0, 0, 0.005f, 2.5f, 0.5f, 3.0f);
                busEnvelope (0, 1, 0.01f, 1.8f, 0.4f, 2.5f);
                busEnvelope (0, 2, 0.02f, 1.2f, 0.3f, 2.0f);
                busEnvelope (0, 3, 0.02f, 0.8f, 0.2f, 1.5f);
                const float release = R (2.5f, 4.0f), attack = R (0.005f, 0.2f);
                amp (0, attack, 2.0f, 0.45f, release);
                filter (0, 15000.0f, 0.1f, 0.0f, 0.01f, 0.2f, 0.3f, 0.2f, false);
                set ("s2_level", R (0.4f, 0.6f));
                set ("s2_detune", R (11.0f, 18.0f));
                set ("s2_harmMode", 3.0f);
                // Falls off slowly: harmonic 4 is at 0.5 and harmonic 63 still near 0.126 before
                // the random factor.
                harmonics (1, 'A', [&] (int n) { return J (1.0f / std::sqrt ((float) n)); });
                allBuses (1, 0.05f, 2.0f, 0.4f, 3.0f);
                amp (1, 0.1f, 2.0f, 0.4f, 3.0f);
                const float gain = R (0.2f, 0.35f), freq = R (3500.0f, 5000.0f);
                formant (9, freq, gain, 0.6f);
                const float tremolo = R (0.05f, 0.15f), rate = R (2.0f, 4.0f);
                lfo (0, rate, 0.0f, 0.0f, tremolo, 0.0f);
                break;
            }
            // Reached by category 11 and by the out-of-range 12 that the last test also builds.
            default:
            {
                oneOverN (0, 'A');
                const float A = R (0.6f, 1.2f);
                // With A = 1 the buses of source 1 open at 0.01, 1, 2 and 3, from low harmonics to
                // high. Source 2 runs the other way below: bus 3 opens at 0.01 and bus 0 at 3.01.
                busEnvelope (0, 0, 0.01f, 1.0f, 1.0f, 2.0f);
                busEnvelope (0, 1, A, 1.0f, 1.0f, 2.0f);
                busEnvelope (0, 2, 2.0f * A, 1.0f, 1.0f, 2.0f);
                busEnvelope (0, 3, 3.0f * A, 1.0f, 1.0f, 2.0f);
                amp (0, 0.3f, 1.0f, 1.0f, R (2.0f, 3.0f));
                const float res = R (0.4f, 0.6f), cutoff = R (1500.0f, 4000.0f);
                filter (0, cutoff, res, 0.0f, 0.5f, 1.0f, 0.5f, 1.0f, true);
                set ("s2_level", R (0.5f, 0.7f));
                set ("s2_detune", R (8.0f, 15.0f));
                harmonics (1, 'A', [&] (int n) { return n % 2 == 1 ? J (1.0f / (float) n) : 0.0f; });
                busEnvelope (1, 3, 0.01f, 1.0f, 1.0f, 2.0f);
                busEnvelope (1, 2, A + 0.01f, 1.0f, 1.0f, 2.0f);
                busEnvelope (1, 1, 2.0f * A + 0.01f, 1.0f, 1.0f, 2.0f);
                busEnvelope (1, 0, 3.0f * A + 0.01f, 1.0f, 1.0f, 2.0f);
                amp (1, 0.3f, 1.0f, 1.0f, 2.5f);
                filter (1, R (1500.0f, 4000.0f), 0.4f, 0.0f, 0.5f, 1.0f, 0.5f, 1.0f, false);
                // One draw, giving a depth from 1 up to 2.
                const float filterMod = 1.0f + r(), rate = R (0.08f, 0.25f);
                // Asks the generator for 0 or 1 directly instead of going through r(). It is the
                // recipe's last draw, so the comparison of generator states covers it.
                const int shape = random.nextInt (2);
                lfo (shape, rate, 0.0f, 0.0f, 0.0f, filterMod);
                break;
            }
        }
    }

    void check (HarmonaraProcessor& p, brimvale::Lcg48& used, const juce::String& what)
    {
        for (const auto& [id, value] : values)
        {
            auto* parameter = p.getValueTreeState().getParameter (id);
            // An unknown id ends check() here, before the pointer is used. ASSERT macros return
            // from the function, which is why check() has to be void.
            ASSERT_NE (parameter, nullptr) << what << ": " << id;
            // Takes the recipe's value through the parameter's own range and back, so limits and
            // rounding apply to the expected value too. A bell decay of 5.6 is then expected as 5.
            const float legal = parameter->convertFrom0to1 (
                parameter->convertTo0to1 (parameter->getNormalisableRange().snapToLegalValue (value)));
            // The tolerance grows with the value above 1, so a cutoff of 14000 may be off by 0.14,
            // while values below 1 are held to 0.00001.
            EXPECT_NEAR (p.getPlainValue (id), legal, 1.0e-5f * std::max (1.0f, std::abs (legal))) << what << ": " << id;
        }
        for (int s = 0; s < 2; ++s)
            for (int i = 0; i < 63; ++i)
            {
                EXPECT_FLOAT_EQ (p.getLevel (s, i), level[s][i]) << what << ": source " << s + 1 << " harmonic " << i + 1;
                EXPECT_EQ (p.getBus (s, i), bus[s][i]) << what << ": source " << s + 1 << " harmonic " << i + 1;
            }
        // Equal states mean that both generators ended at the same point. This catches an extra or
        // missing draw at the end of a recipe, which no written value would show.
        EXPECT_EQ (used.state, random.state) << what << ": the draws made";
    }
};
} // namespace

// Every recipe, both variants, from several seeds: each value written, each
// harmonic and its bus, and the number of draws are those of the recipe
// followed step by step from the same generator.
TEST (HarmonaraSounds, EveryRecipeWritesItsValuesDrawByDraw)
{
    // Runs to 12, one past the last category, so that the fallback is compared with the Sweep
    // recipe as well.
    for (int category = 0; category <= 12; ++category)
        for (int variant = 0; variant < 2; ++variant)
            for (std::uint64_t seed : { 11ull, 4242ull, 987654321ull, 20251ull })
            {
                const juce::String what = "category " + juce::String (category) + " variant " + juce::String (variant)
                                          + " seed " + juce::String ((juce::int64) seed);
                HarmonaraProcessor p;
                brimvale::Lcg48 random (seed);
                buildSound (p, random, category, variant);
                // The replay has its own generator with the same seed. The one given to buildSound
                // is passed to check() afterwards, standing where the build left it.
                RecipeReplay replay (seed);
                replay.build (category, variant);
                replay.check (p, random, what);
            }
}
