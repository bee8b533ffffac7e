// Pinecrest's native patch generator: the random word, determinism per seed
// over every kind, the rules of Super Random and of the recipes, and that
// every generated patch plays finite and within full scale.

#include "PinecrestTestRig.h"
#include "SignalTestSupport.h"
#include "hosted/pinecrest/engine/PinecrestGenerator.h"

#include <map>

using namespace PinecrestTest;
using namespace brvl_pinecrest;

namespace
{
// Reads each parameter's normalised value in the processor's own parameter order, so two
// processors of this type can be compared element by element with one vector equality.
std::vector<float> nativeValues (PinecrestAudioProcessor& p)
{
    std::vector<float> values;
    for (auto* parameter : p.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

// Keyed by parameter ID rather than position, so a test can look up the earlier value of whichever
// parameter it is visiting. The cast result is used unchecked, so every parameter must be a
// RangedAudioParameter.
std::map<juce::String, float> captureValues (PinecrestAudioProcessor& p)
{
    std::map<juce::String, float> values;
    for (auto* parameter : p.getParameters())
        values[dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID()] = parameter->getValue();
    return values;
}

// An unknown or misspelt name gives -1 rather than a failure here, and the lookup is
// case-sensitive, so the names passed in must match the kind list exactly.
int kindOf (const char* name) { return getNativeKindNames().indexOf (name); }

// A C minor chord for half a second, then its release.
std::vector<float> playChord (PinecrestAudioProcessor& p)
{
    p.prepareToPlay (48000.0, 256);
    // The run is 36000 samples, 0.75 s at 48 kHz. The events at sample 24000 carry velocity 0 and
    // act as note-offs, which leaves 12000 samples, a quarter of a second, for the release to be
    // heard.
    const auto out = render (p, 36000, { { 0, 48, 127 }, { 0, 51, 127 }, { 0, 55, 127 }, { 24000, 48, 0 },
                                         { 24000, 51, 0 }, { 24000, 55, 0 } });
    auto both = out.left;
    // The right channel is appended after the left, so one finite check and one peak check cover
    // both. The result is not a continuous signal across the join.
    both.insert (both.end(), out.right.begin(), out.right.end());
    return both;
}
} // namespace

TEST (PinecrestGenerator, TheRandomWordStepsAsA48BitGenerator)
{
    // Starting from zero removes the multiplier from the step, so the result is the increment
    // alone: 0 x 0x5DEECE66D + 11 = 11.
    std::uint64_t s = 0;
    GeneratorRandom::next (s);
    EXPECT_EQ (s, 11u);
    s = 0xFFFFFFFFu;
    for (int i = 0; i < 1000; ++i)
    {
        const float u = GeneratorRandom::unit (s);
        ASSERT_GE (u, 0.0f);
        // The bound is closed because a unit draw is capped at exactly this value. Staying below 1
        // matters to code that scales a draw and expects not to reach the upper end.
        ASSERT_LE (u, 0.99999988f);
        ASSERT_LT (s, 1ULL << 48);
        const int k = GeneratorRandom::nextInt (s, 7);
        ASSERT_TRUE (k >= 0 && k < 7);
        const float l = GeneratorRandom::logUniform (s, 0.1f, 1.2f);
        ASSERT_TRUE (l >= 0.1f && l <= 1.2f);
    }
}

// The caller's seed is the 48-bit word itself; each draw steps it
// (x 0x5DEECE66D + 0xB) and reads r = its bits 16..47: a pick takes entry
// (r x n) >> 32, a uniform draw min(r x 2^-32, 0.99999988). The first draws
// of a "Bass" from a seed: the octave pick, the coin for oscillator 1's
// second octave, its two waves, its morph, the detune's sign and size,
// oscillator 2's waves, morph, sign and size, its pitch and the mix.
TEST (PinecrestGenerator, ASeedGivesTheRecipesFirstDrawsInOrder)
{
    // A second implementation of the generator's arithmetic, kept separate from GeneratorRandom on
    // purpose: calling the real class here would let a change in its stepping alter both sides
    // alike and go unnoticed.
    struct Word
    {
        std::uint64_t s;
        std::uint32_t next()
        {
            // The 64-bit product may wrap, but wrapping discards only bits above 63, so the low 48
            // bits kept by the mask are still exact.
            s = (s * 0x5DEECE66DULL + 0xBULL) & ((1ULL << 48) - 1);
            return (std::uint32_t) (s >> 16);
        }
        // Widening to 64 bits before multiplying keeps the high part that selects the entry. With
        // r = 0x80000000 and n = 14 the product shifted by 32 is 7, the middle of the list; the
        // largest r still gives 13.
        int pick (int n) { return (int) (((std::uint64_t) next() * (std::uint64_t) n) >> 32); }
        // The cap is needed because 0xFFFFFFFF rounds up to 2^32 when converted to float, and the
        // scaled result would then round to 1.
        float u() { return std::min ((float) next() * 2.3283064e-10f, 0.99999988f); }
        float uniform (float lo, float hi) { return (hi - lo) * u() + lo; }
    };
    // A pick returns a position in this list, not a wave number, so the order of the entries
    // counts as much as their values: position 2 means wave 15.
    const int waves[] = { 2, 3, 15, 16, 17, 18, 24, 25, 26, 27, 28, 29, 30, 31 };
    const float pitches[] = { 0.0f, -12.0f, 12.0f };
    for (std::uint64_t seed : { 1ULL, 977ULL, 4242ULL, 0x7fffffffULL })
    {
        SCOPED_TRACE ("seed " + juce::String ((juce::int64) seed));
        PinecrestAudioProcessor p;
        set (p, ids::engine, 0);
        std::uint64_t word = seed;
        // The word is passed by reference and advanced by the generator, so the replay below
        // starts from the untouched seed.
        generateNativePatch (p.state, kindOf ("Bass"), word);
        Word w { seed };
        // Picking from a single entry can only give 0, yet it still consumes a draw. Without this
        // call each later expected value would be one draw early.
        EXPECT_EQ (w.pick (1), 0);
        const int octave = 1, second = w.u() < 0.25f ? octave + 1 : octave;
        const int waveA = waves[w.pick (14)], waveB = waves[w.pick (14)];
        const float morph1 = w.uniform (0.0f, 1.0f);
        // The sign is drawn in its own statement before the size. Folding both draws into one
        // product would leave their order to the compiler, since C++ does not fix the order in
        // which operands of a multiplication are evaluated.
        const float sign1 = w.u() < 0.5f ? 1.0f : -1.0f;
        const float detune1 = w.uniform (2.0f, 10.0f) * sign1;
        const int wave2A = waves[w.pick (14)], wave2B = waves[w.pick (14)];
        const float morph2 = w.uniform (0.0f, 1.0f);
        const float sign2 = w.u() < 0.5f ? 1.0f : -1.0f;
        // Oscillator 2 uses the same 2 to 10 draw but halves it, so its detune lies between 1 and
        // 5 in size, on either side of zero.
        const float detune2 = w.uniform (2.0f, 10.0f) * 0.5f * sign2;
        const float pitch2 = pitches[w.pick (3)];
        const float mix = w.uniform (0.2f, 0.55f);
        EXPECT_EQ (plain (p, ids::o1_oct_a), (float) octave);
        EXPECT_EQ (plain (p, ids::o1_oct_b), (float) second);
        // Oscillator 2's second octave is compared with the base octave, not with the result of
        // the coin, which affects oscillator 1 only.
        EXPECT_EQ (plain (p, ids::o2_oct_b), (float) octave);
        EXPECT_EQ (plain (p, ids::o1_wave_a), (float) waveA);
        EXPECT_EQ (plain (p, ids::o1_wave_b), (float) waveB);
        EXPECT_EQ (plain (p, ids::o2_wave_a), (float) wave2A);
        EXPECT_EQ (plain (p, ids::o2_wave_b), (float) wave2B);
        EXPECT_NEAR (plain (p, ids::o1_morph), morph1, 1.0e-4f);
        EXPECT_NEAR (plain (p, ids::o1_detune), detune1, 1.0e-3f);
        EXPECT_NEAR (plain (p, ids::o2_morph), morph2, 1.0e-4f);
        EXPECT_NEAR (plain (p, ids::o2_detune), detune2, 1.0e-3f);
        EXPECT_NEAR (plain (p, ids::o2_pitch), pitch2, 1.0e-4f);
        EXPECT_NEAR (plain (p, ids::osc_mix), mix, 1.0e-4f);
    }
}

TEST (PinecrestGenerator, TheKindListAndItsDescriptions)
{
    const auto kinds = getNativeKindNames();
    ASSERT_EQ (kinds.size(), 29);
    EXPECT_EQ (kinds[anythingKindIndex()], "Anything");
    EXPECT_EQ (kinds[superRandomKindIndex()], "Super Random");
    EXPECT_EQ (soundTypeDescription (kindOf ("Bass")), "Low end");
    EXPECT_EQ (soundTypeDescription (kindOf ("Sequence")), "Movement and effects");
    EXPECT_EQ (soundTypeDescription (anythingKindIndex()), "Surprise");
    EXPECT_EQ (soundTypeDescription (superRandomKindIndex()), "");
    // An index outside the list has an empty description, whereas generateNativePatch accepts such
    // an index and treats it as Anything.
    EXPECT_EQ (soundTypeDescription (-1), "");
    for (const auto& r : getSoundTypes())
    {
        // A pick from an empty list would compute position 0, which does not exist, so each list a
        // recipe picks from needs at least one entry.
        EXPECT_FALSE (r.osc1Waves.empty() || r.osc2Waves.empty() || r.octaves.empty() || r.osc2Pitches.empty()
                      || r.filterTypes.empty() || r.voiceModes.empty())
            << r.name;
        EXPECT_LE (r.fCut.lo, r.fCut.hi) << r.name;
    }
}

TEST (PinecrestGenerator, EveryKindIsDeterministicPerSeedAndPlaysFiniteWithinFullScale)
{
    for (int kind = 0; kind < getNativeKindNames().size(); ++kind)
        for (const unsigned seed : { 1u, 977u })
        {
            PinecrestAudioProcessor a, b;
            // The second processor starts from another cutoff and volume, so the equality below
            // also shows that the generator overwrites these instead of inheriting them.
            set (b, ids::f_cut, 9000); // a different patch before
            set (b, ids::a_vol, 0.1);
            set (a, ids::engine, 0);
            set (b, ids::engine, 0);
            std::uint64_t ra = seed, rb = seed;
            const auto name = generateNativePatch (a.state, kind, ra);
            EXPECT_EQ (name, generateNativePatch (b.state, kind, rb)) << kind;
            // Equal final words mean that both runs consumed the same number of draws, whatever
            // the patch held before.
            EXPECT_EQ (ra, rb);
            if (kind != superRandomKindIndex()) // Super Random keeps what it does not scatter
                EXPECT_EQ (nativeValues (a), nativeValues (b)) << kind;
            EXPECT_TRUE (name.containsChar (' ')) << name;

            const auto out = playChord (a);
            // This one is an ASSERT because a peak measured over NaN or infinite samples would say
            // nothing useful.
            ASSERT_TRUE (allFinite (out)) << kind << " " << name;
            EXPECT_LE (brimvale::test::peakOf (out), 1.0f) << kind << " " << name;
        }
}

TEST (PinecrestGenerator, AnythingSpendsItsFirstDrawOnTheSoundType)
{
    // Both -3 and 40 lie outside the 29 kinds, so they check that an index out of range falls back
    // to the same path as Anything.
    for (const int kind : { anythingKindIndex(), -3, 40 })
    {
        PinecrestAudioProcessor a, b;
        std::uint64_t ra = 4242, rb = 4242;
        const auto name = generateNativePatch (a.state, kind, ra);
        // This draw must come before the recipe is built: it steps the word once, and the recipe
        // continues from there just as it does inside generateNativePatch.
        const int chosen = GeneratorRandom::nextInt (rb, (int) getSoundTypes().size());
        EXPECT_EQ (name, buildPatchFromRecipe (b.state, getSoundTypes()[(size_t) chosen], rb));
        EXPECT_EQ (nativeValues (a), nativeValues (b));
    }
}

TEST (PinecrestGenerator, SuperRandomScattersButKeepsItsLimits)
{
    for (unsigned seed = 1; seed < 40; ++seed)
    {
        PinecrestAudioProcessor p;
        set (p, ids::bend_range, 5);
        set (p, ids::tune, -3);
        set (p, ids::voice_mode, 1);
        // Taken after the three settings above and before generating, so it holds the values that
        // must survive.
        const auto before = captureValues (p);
        std::uint64_t r = seed;
        generateNativePatch (p.state, superRandomKindIndex(), r);
        for (const auto& id : { ids::o1_wave_a, ids::o1_wave_b, ids::o2_wave_a, ids::o2_wave_b })
            EXPECT_NE ((int) plain (p, id), 5) << "no Table wave";
        EXPECT_EQ (plain (p, ids::o1_pitch), 0.0f);
        const float o2 = plain (p, ids::o2_pitch);
        EXPECT_TRUE (o2 == -12 || o2 == -7 || o2 == -5 || o2 == 0 || o2 == 5 || o2 == 7 || o2 == 12) << o2;
        int routes = 0;
        // A source of 0 marks an empty slot. At each filled slot the count so far must equal the
        // index: with slots 0 and 2 filled, index 2 would meet a count of 1 and fail.
        for (int k = 0; k < numMatrixSlots; ++k)
            if ((int) plain (p, matrixSrcId (k)) != 0)
            {
                EXPECT_EQ (k, routes) << "routes are packed from slot 1";
                ++routes;
            }
        EXPECT_LE (routes, 4);
        for (auto* parameter : p.getParameters())
        {
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
            if (id.startsWith ("a3_") || id == ids::engine || id == ids::bend_range || id == ids::tune
                || id == ids::voice_mode)
                EXPECT_EQ (parameter->getValue(), before.at (id)) << id;
        }
    }
}

TEST (PinecrestGenerator, RecipeRules)
{
    struct Level
    {
        const char* kind;
        float volume;
    };
    for (const auto& l : { Level { "Stab", 1.0f }, Level { "Organ", 0.33f }, Level { "Pad", 0.3225f },
                           Level { "Drone", 1.0f } })
    {
        PinecrestAudioProcessor p;
        std::uint64_t r = 3;
        generateNativePatch (p.state, kindOf (l.kind), r);
        EXPECT_NEAR (plain (p, ids::a_vol), l.volume, 1e-6) << l.kind;
    }
    for (unsigned seed = 1; seed < 20; ++seed)
    {
        PinecrestAudioProcessor p;
        std::uint64_t r = seed;
        generateNativePatch (p.state, kindOf ("Bass"), r);
        EXPECT_EQ (plain (p, ids::glide), 0.0f);
        // Each call advances the word, so it is reset to give every kind the same seed. The
        // processor is not reset, so each recipe is applied over the patch left by the one before
        // it.
        r = seed;
        generateNativePatch (p.state, kindOf ("Acid Bass"), r);
        EXPECT_TRUE (plain (p, ids::glide) >= 0.05f - 1e-6f && plain (p, ids::glide) <= 0.15f + 1e-6f);
        for (const char* fm : { "FM Classic", "Electric Piano" })
        {
            r = seed;
            generateNativePatch (p.state, kindOf (fm), r);
            EXPECT_EQ (plain (p, ids::o2_wave_a), 0.0f);
            EXPECT_EQ (plain (p, ids::o2_wave_b), 0.0f);
        }
    }
    // Atmosphere's four routes, LFO 3 on the symmetries because LFO 2 sweeps the cutoff.
    PinecrestAudioProcessor p;
    std::uint64_t r = 77;
    generateNativePatch (p.state, kindOf ("Atmosphere"), r);
    // Sources and destinations are compared by name, so the expectation does not depend on the
    // positions of the entries in either list. The order of the routes across the slots is still
    // checked.
    const auto src = getModSourceNames();
    const auto dst = getModDestNames();
    const std::pair<const char*, const char*> expected[] = { { "LFO 2", "Filter Cutoff" },
                                                             { "LFO 3", "Osc 1 Symmetry" },
                                                             { "LFO 3", "Osc 2 Symmetry" },
                                                             { "LFO 2", "Unison Detune" } };
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (src[(int) plain (p, matrixSrcId (k))], expected[k].first) << k;
        EXPECT_EQ (dst[(int) plain (p, matrixDstId (k))], expected[k].second) << k;
    }
    // The fifth slot must be empty, so a route added after the expected four would show up here.
    EXPECT_EQ ((int) plain (p, matrixSrcId (4)), 0);
}

// Every range and candidate list of every sound type lies inside what its
// parameter can hold: a row that strays outside is clamped silently, and a
// recipe that picked "Table" would play nothing without a loaded table.
TEST (PinecrestGenerator, EveryRecipeDrawsInsideItsParameters)
{
    PinecrestAudioProcessor p;
    // Yields the parameter's range in plain units, the units the recipes use. The ID must exist,
    // since neither the lookup nor the cast is checked.
    const auto rangeOf = [&p] (const juce::String& id) {
        return dynamic_cast<juce::RangedAudioParameter*> (p.state.getParameter (id))->getNormalisableRange();
    };
    for (const auto& r : getSoundTypes())
    {
        SCOPED_TRACE (r.name.toStdString());
        // The pairing of ID and field is written by hand, so a range newly added to the sound
        // types is checked only once it has a row here.
        const std::pair<const char*, GeneratorRange> ranges[] = {
            { "o1_morph", r.morph }, { "o1_detune", r.detune }, { "osc_mix", r.oscMix }, { "fm", r.fm },
            { "ringmod", r.ringmod }, { "noise", r.noise }, { "f_cut", r.fCut },      { "f_res", r.fRes },
            { "drive", r.drive },    { "f_depth", r.fDepth }, { "f_att", r.fAtt },    { "f_dec", r.fDec },
            { "f_sus", r.fSus },     { "f_rel", r.fRel },     { "f_fade", r.fFade },  { "a_att", r.aAtt },
            { "a_dec", r.aDec },     { "a_sus", r.aSus },     { "a_rel", r.aRel },    { "a_fade", r.aFade },
            { "h_wet", r.hWet },     { "unison", r.unison },  { "spread", r.spread }, { "glide", r.glide },
            { "analog", r.analog },  { "a_vel", r.aVel },
        };
        for (const auto& [id, range] : ranges)
        {
            // Both ends are checked against the parameter's limits, and lo <= hi as well. Equal
            // ends are allowed and describe a fixed value.
            const auto legal = rangeOf (id);
            EXPECT_LE (range.lo, range.hi) << id;
            EXPECT_GE (range.lo, legal.start) << id;
            EXPECT_LE (range.hi, legal.end) << id;
        }
        // The noise a flag adds on top stays inside the parameter too.
        if ((r.flags & 0x0400) != 0)
            EXPECT_LE (r.noise.hi + 0.12f, rangeOf ("noise").end);

        const auto waves = getOscWaveChoices();
        for (const auto* list : { &r.osc1Waves, &r.osc2Waves })
            for (int w : *list)
            {
                EXPECT_TRUE (juce::isPositiveAndBelow (w, waves.size())) << w;
                EXPECT_NE (waves[w], "Table");
            }
        // These three checks accept zero: octaves and filter types may be 0 to 4, voice modes 0 to
        // 2.
        for (int o : r.octaves)
            EXPECT_TRUE (juce::isPositiveAndBelow (o, 5)) << o;
        for (int t : r.filterTypes)
            EXPECT_TRUE (juce::isPositiveAndBelow (t, 5)) << t;
        for (int m : r.voiceModes)
            EXPECT_TRUE (juce::isPositiveAndBelow (m, 3)) << m;
        EXPECT_GT (r.level, 0.0f);
    }
}
