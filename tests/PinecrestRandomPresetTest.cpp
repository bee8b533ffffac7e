// Pinecrest's random presets: the modelled-engine generator (category
// patches from fragments, variations, factory blends, the crossover) and the
// registry hook that rolls either engine and puts the serving one back.

#include "PinecrestTestRig.h"
#include "SignalTestSupport.h"
#include "hosted/pinecrest/engine/PinecrestFactoryPrograms.h"
#include "hosted/pinecrest/engine/PinecrestGenerator.h"
#include "hosted/pinecrest/engine/PinecrestOriginalGenerator.h"
#include "hosted/pinecrest/engine/PinecrestProgramFiles.h"
#include "hosted/pinecrest/engine/PinecrestRandomPreset.h"
#include "hosted/pinecrest/engine/PinecrestTransfer.h"

#include <cmath>
#include <set>
#include <string>

using namespace PinecrestTest;
using namespace brvl_pinecrest;

namespace
{
std::vector<float> valuesOf (const std::vector<EngineParamValue>& side)
{
    std::vector<float> v;
    for (const auto& e : side)
        v.push_back (e.parameter->getValue());
    return v;
}

std::vector<float> sideOf (PinecrestAudioProcessor& p, EngineSide side)
{
    return valuesOf (captureEngineParameters (p, side));
}

// One A4 at velocity 100 for a quarter second and its release.
float peakOfNote (PinecrestAudioProcessor& p)
{
    p.prepareToPlay (48000.0, 256);
    const auto out = render (p, 24000, { { 0, 69, 100 }, { 12000, 69, 0 } });
    if (! allFinite (out.left) || ! allFinite (out.right))
        return std::numeric_limits<float>::infinity();
    return juce::jmax (brimvale::test::peakOf (out.left), brimvale::test::peakOf (out.right));
}
} // namespace

TEST (PinecrestOriginalGenerator, GroupsCoverEveryModelledParameterOnce)
{
    PinecrestAudioProcessor p;
    std::set<juce::String> seen;
    for (const auto& g : getOriginalParamGroups())
        for (const auto& id : g.ids)
        {
            EXPECT_NE (p.state.getParameter (id), nullptr) << id;
            EXPECT_TRUE (seen.insert (id).second) << id;
        }
    // With the 33 matrix parameters of group 7, every "a3_" parameter.
    EXPECT_EQ (seen.size() + 33, captureEngineParameters (p, EngineSide::original).size());
    for (int g = 0; g < 8; ++g)
        EXPECT_EQ (originalFragmentStrides[g], g == 7 ? 34 : (int) getOriginalParamGroups()[(size_t) g].ids.size());
}

TEST (PinecrestOriginalGenerator, CategoryPatchesAreDeterministicNamedAndPlayable)
{
    for (unsigned mode = 0; mode <= 9; ++mode)
    {
        if (mode == 7)
            continue;
        PinecrestAudioProcessor a, b;
        std::uint64_t ra = 99 + mode, rb = 99 + mode;
        const auto name = generateOriginalPatch (a.state, ra, mode);
        EXPECT_EQ (name, generateOriginalPatch (b.state, rb, mode)) << mode;
        EXPECT_EQ (sideOf (a, EngineSide::original), sideOf (b, EngineSide::original)) << mode;
        if (mode != 8)
        {
            const auto words = juce::StringArray::fromTokens (name, " ", "");
            ASSERT_EQ (words.size(), 3) << name;
            EXPECT_NE (words[0], words[1]);
        }
        else
            EXPECT_TRUE (name.contains (" x ")) << name;
        const float peak = peakOfNote (a);
        EXPECT_TRUE (std::isfinite (peak)) << name;
        EXPECT_LE (peak, 1.0f) << name;
    }
    // Mode 3 draws no category: its first draw picks the first group's row.
    PinecrestAudioProcessor p;
    std::uint64_t r = 5, probe = 5;
    EXPECT_TRUE (generateOriginalPatch (p.state, r, 3).endsWith (" Lead"));
    const int row = GeneratorRandom::nextInt (probe, originalFragmentCounts[0][2]);
    EXPECT_EQ ((int) plain (p, originalWaveId (0, false)),
               (int) originalFragmentBlock (0, 2)[(size_t) row * originalFragmentStrides[0]]);
}

TEST (PinecrestOriginalGenerator, AVariationMovesLittleAndMarksTheNameOnce)
{
    for (const auto& [before, after] : { std::pair { "Neon Pad", "Neon Pad *" }, std::pair { "Neon Pad *", "Neon Pad *" },
                                         std::pair { "A * B", "A *" } })
    {
        PinecrestAudioProcessor p;
        PinecrestAudioProcessor::setPatchName (p.state, before);
        const auto start = sideOf (p, EngineSide::original);
        std::uint64_t r = 1234;
        EXPECT_EQ (generateOriginalPatch (p.state, r, 7), after);
        const auto moved = sideOf (p, EngineSide::original);
        int waveSteps = 0;
        for (size_t i = 0; i < start.size(); ++i)
            if (std::abs (moved[i] - start[i]) > 0.0801f)
                ++waveSteps;
        EXPECT_LE (waveSteps, 1);
    }
}

TEST (PinecrestOriginalGenerator, TheCrossoverTakesWholeBlocks)
{
    OriginalPatch a, b;
    b.osc1WaveA = 9, b.balance = 0.1, b.drive = 0.8, b.velocity = 0.2, b.ampEnvelope.attack = 2.0, b.volume = 0.9;
    b.matrix[0] = { 3, 7, 0.5 };
    EXPECT_EQ (crossOriginalPatches (a, a, [] { return true; }).osc1WaveA, a.osc1WaveA);
    const auto none = crossOriginalPatches (a, b, [] { return false; });
    EXPECT_EQ (none.osc1WaveA, a.osc1WaveA);
    const auto all = crossOriginalPatches (a, b, [] { return true; });
    EXPECT_EQ (all.osc1WaveA, 9);
    EXPECT_EQ (all.balance, 0.1);
    EXPECT_EQ (all.velocity, 0.2) << "the velocity travels with the amplifier envelope";
    EXPECT_EQ (all.volume, 0.9) << "the volume travels with the matrix";
    EXPECT_EQ (all.matrix[0].source, 3);
    int calls = 0;
    const auto onlyFilter = crossOriginalPatches (a, b, [&calls] { return calls++ == 1; });
    EXPECT_EQ (calls, 8);
    EXPECT_EQ (onlyFilter.drive, 0.8) << "the drive travels with the filter";
    EXPECT_EQ (onlyFilter.osc1WaveA, a.osc1WaveA);
}

TEST (PinecrestRandomPreset, TheRegistryOffersPinecrestWithItsKindsAndEngines)
{
    const auto* generator = brimvale::plugins::randompreset::findPresetGenerator ("pinecrest");
    ASSERT_NE (generator, nullptr);
    EXPECT_EQ (generator->extension, "pcpreset");
    const auto lists = generator->lists();
    ASSERT_EQ (lists.kinds.size(), 32);
    EXPECT_EQ (lists.kinds[27], "Keys");
    EXPECT_EQ (lists.kinds[30], "Anything");
    EXPECT_EQ (lists.kinds[31], "Super Random");
    // The headings the kind menu shows above a kind.
    ASSERT_EQ (lists.kindHeadings.size(), 32);
    EXPECT_EQ (lists.kindHeadings[0], "Low end");
    EXPECT_EQ (lists.kindHeadings[27], "From the Alpha presets");
    EXPECT_EQ (lists.kindHeadings[30], "Surprise");
    EXPECT_EQ (lists.kindHeadings[31], "");
    EXPECT_EQ (lists.defaultKind, 30);
    EXPECT_EQ (lists.engines, juce::StringArray ({ "Native", "Original" }));
    EXPECT_TRUE (lists.genres.isEmpty());
}

TEST (PinecrestRandomPreset, ARollChangesOnlyTheRequestedEngine)
{
    struct Case
    {
        int kind, engine;
        EngineSide kept;
    };
    const Case cases[] = {
        { 1, 1, EngineSide::native },    // "Sub Bass" for the modelled engine: native recipe, transferred
        { 27, 0, EngineSide::original }, // "Keys" for the native engine: modelled category, transferred
        { 31, 1, EngineSide::native },   // "Super Random" for the modelled engine
        { 29, 0, EngineSide::original }, // "Drum"
    };
    for (const auto& c : cases)
    {
        PinecrestAudioProcessor p;
        const auto before = sideOf (p, c.kept);
        const auto name = rollRandomPreset (p, c.kind, 0, c.engine, 4711u);
        EXPECT_TRUE (name.isNotEmpty());
        // Back to within the float rounding of a normalised value's round trip.
        const auto after = sideOf (p, c.kept);
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_NEAR (after[i], before[i], 1e-6f) << c.kind << " " << i;
        EXPECT_EQ ((int) plain (p, ids::engine), c.engine);
        EXPECT_EQ (PinecrestAudioProcessor::getPatchName (p.state), name);
        if (c.kind == 27)
            EXPECT_TRUE (name.endsWith (" Keys")) << name;
    }
}

TEST (PinecrestRandomPreset, EveryKindOnBothEnginesIsDeterministicAndPlaysWithinFullScale)
{
    for (int kind = 0; kind < 32; ++kind)
        for (const int engine : { 0, 1 })
        {
            PinecrestAudioProcessor a, b;
            const auto name = rollRandomPreset (a, kind, 0, engine, 2024u + (unsigned) kind);
            EXPECT_EQ (name, rollRandomPreset (b, kind, 0, engine, 2024u + (unsigned) kind));
            EXPECT_EQ (sideOf (a, engine == 1 ? EngineSide::original : EngineSide::native),
                       sideOf (b, engine == 1 ? EngineSide::original : EngineSide::native))
                << kind << " " << engine;
            // Rolls the requested engine's own generator made stay within full
            // scale; a native recipe carried into the modelled engine keeps the
            // level factor set for the native one, and the modelled limiter lets
            // a resonant sound run to about twice full scale.
            const bool own = engine == 1 ? (kind == 0 || kind == 5 || kind == 13 || (kind >= 27 && kind <= 30))
                                         : ! (kind >= 27 && kind <= 29);
            const float peak = peakOfNote (a);
            EXPECT_TRUE (std::isfinite (peak)) << kind << " " << engine << " " << name;
            EXPECT_LE (peak, own ? 1.0f : 1.5f) << kind << " " << engine << " " << name;
        }
}

TEST (PinecrestRandomPreset, SaveCarriesTheNameAndForeignProcessorsAreLeftAlone)
{
    PinecrestAudioProcessor p;
    PinecrestAudioProcessor::setPatchName (p.state, "Kept");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (saveRandomPreset (p, "", bytes));
    PinecrestAudioProcessor q;
    ASSERT_TRUE (q.tryRestoreState (bytes.getData(), (int) bytes.getSize()));
    EXPECT_EQ (PinecrestAudioProcessor::getPatchName (q.state), "Kept");
    ASSERT_TRUE (saveRandomPreset (p, "Rolled", bytes));
    ASSERT_TRUE (q.tryRestoreState (bytes.getData(), (int) bytes.getSize()));
    EXPECT_EQ (PinecrestAudioProcessor::getPatchName (q.state), "Rolled");

    juce::AudioProcessorGraph foreign;
    EXPECT_EQ (rollRandomPreset (foreign, 0, 0, 0, 1u), "");
    juce::MemoryBlock none;
    EXPECT_FALSE (saveRandomPreset (foreign, "x", none));
    EXPECT_TRUE (none.isEmpty());
}

// Every fragment row of every category holds values its parameters can take:
// a choice as a whole index of its list, a float inside its range, and in the
// volume-and-matrix rows a source, an amount of -1..1 and a destination.
TEST (PinecrestOriginalGenerator, FragmentRowsHoldValuesTheirParametersCanTake)
{
    PinecrestAudioProcessor p;
    const auto& groups = getOriginalParamGroups();
    for (int g = 0; g < 8; ++g)
    {
        const auto& ids = groups[(size_t) g].ids;
        for (int c = 0; c < 6; ++c)
        {
            const float* rows = originalFragmentBlock (g, c);
            for (int k = 0; k < originalFragmentCounts[g][c]; ++k)
            {
                const float* row = rows + (size_t) k * (size_t) originalFragmentStrides[g];
                SCOPED_TRACE ("group " + std::to_string (g) + ", category " + std::to_string (c) + ", row "
                              + std::to_string (k));
                for (size_t j = 0; j < ids.size(); ++j)
                {
                    auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p.state.getParameter (ids[j]));
                    ASSERT_NE (parameter, nullptr) << ids[j];
                    const auto& range = parameter->getNormalisableRange();
                    EXPECT_TRUE (row[j] >= range.start && row[j] <= range.end) << ids[j] << " " << row[j];
                    if (dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr || range.interval == 1.0f)
                        EXPECT_EQ (row[j], std::round (row[j])) << ids[j];
                }
                if (g != 7)
                    continue;
                for (int s = 0; s < numMatrixSlots; ++s)
                {
                    const float source = row[1 + 3 * s], amount = row[2 + 3 * s], destination = row[3 + 3 * s];
                    EXPECT_TRUE (source == std::round (source) && source >= 0.0f && source <= 10.0f) << source;
                    EXPECT_TRUE (amount >= -1.0f && amount <= 1.0f) << amount;
                    EXPECT_TRUE (destination == std::round (destination) && destination >= 0.0f
                                 && destination <= 19.0f)
                        << destination;
                }
            }
        }
    }
}

// The kinds the modelled engine has measured categories for come from its
// generator, whose names end in the category's word: the sound types "Bass",
// "Lead" and "Pad" for the modelled engine, and "Keys", "FX" and "Drum" for
// either engine.
TEST (PinecrestRandomPreset, EachMeasuredKindRollsItsOwnCategory)
{
    const auto& types = getSoundTypes();
    const auto typeIndex = [&types] (const char* name) {
        for (size_t i = 0; i < types.size(); ++i)
            if (types[i].name == name)
                return (int) i;
        ADD_FAILURE() << "no sound type " << name;
        return 0;
    };
    const int n = (int) types.size();
    struct Case
    {
        int kind, engine;
        const char* word;
    };
    const Case cases[] = {
        { typeIndex ("Bass"), 1, "Bass" }, { typeIndex ("Lead"), 1, "Lead" }, { typeIndex ("Pad"), 1, "Pad" },
        { n, 1, "Keys" },                  { n + 1, 1, "FX" },                { n + 2, 1, "Drum" },
        { n, 0, "Keys" },                  { n + 1, 0, "FX" },                { n + 2, 0, "Drum" },
    };
    for (const auto& c : cases)
        for (const unsigned seed : { 3u, 77u, 901u })
        {
            PinecrestAudioProcessor p;
            const auto words = juce::StringArray::fromTokens (rollRandomPreset (p, c.kind, 0, c.engine, seed), " ", "");
            ASSERT_EQ (words.size(), 3) << c.kind << " " << c.engine << " " << words.joinIntoString (" ");
            EXPECT_EQ (words[2], c.word) << c.kind << " " << c.engine;
        }
    // "Anything" on the modelled engine draws one of the six categories.
    std::set<juce::String> drawn;
    // Seeds as the random-preset module draws them: odd, spread below 2^31.
    for (unsigned k = 1; k < 60; ++k)
    {
        PinecrestAudioProcessor p;
        const unsigned seed = ((k * 2654435761u) & 0x7fffffffu) | 1u;
        drawn.insert (juce::StringArray::fromTokens (rollRandomPreset (p, n + 3, 0, 1, seed), " ", "")[2]);
    }
    EXPECT_EQ (drawn, (std::set<juce::String> { "Bass", "Keys", "Lead", "Pad", "FX", "Drum" }));
}

// A category patch takes its volume from the drawn volume-and-matrix row as
// the row holds it (never jittered) and the row's matrix amounts times 100; a
// mode past 8 rolls as mode 0 does.
TEST (PinecrestOriginalGenerator, VolumeAndMatrixComeUnjitteredFromOneRowAndHighModesRollAsModeZero)
{
    // Equal but for the float rounding of a value's trip through its range; a
    // jittered value moves by up to 3 % of the range.
    const auto near = [] (float a, double b) { return std::abs ((double) a - b) < 1.0e-4; };
    for (unsigned mode = 1; mode <= 6; ++mode)
        for (const std::uint64_t seed : { 11u, 4242u, 98765u })
        {
            SCOPED_TRACE ("mode " + std::to_string (mode) + " seed " + std::to_string (seed));
            PinecrestAudioProcessor p;
            std::uint64_t r = seed;
            generateOriginalPatch (p.state, r, mode);
            const int c = (int) mode - 1;
            const float* rows = originalFragmentBlock (7, c);
            int matched = -1;
            for (int k = 0; k < originalFragmentCounts[7][c] && matched < 0; ++k)
            {
                const float* row = rows + (size_t) k * (size_t) originalFragmentStrides[7];
                bool same = near (plain (p, ids::a3_volume), row[0]);
                for (int s = 1; same && s <= numMatrixSlots; ++s)
                    same = plain (p, originalMatrixSrcId (s - 1)) == row[3 * s - 2]
                           && near (plain (p, originalMatrixAmtId (s - 1)), row[3 * s - 1] * 100.0)
                           && plain (p, originalMatrixDstId (s - 1)) == row[3 * s];
                if (same)
                    matched = k;
            }
            EXPECT_GE (matched, 0) << "volume " << plain (p, ids::a3_volume);
        }

    for (const unsigned high : { 9u, 12u, 1000u })
    {
        PinecrestAudioProcessor a, b;
        std::uint64_t ra = 555, rb = 555;
        EXPECT_EQ (generateOriginalPatch (a.state, ra, high), generateOriginalPatch (b.state, rb, 0u)) << high;
        EXPECT_EQ (sideOf (a, EngineSide::original), sideOf (b, EngineSide::original)) << high;
        EXPECT_EQ (ra, rb) << high;
    }
}

// A blend of two factory programs: the partner is another program of the
// first one's category (never the init program), each of the six sound
// blocks is one program's or the other's as a whole, and the matrix, volume,
// glide and voice count are always the first program's.
TEST (PinecrestOriginalGenerator, AFactoryBlendPairsTwoProgramsOfOneCategoryBlockByBlock)
{
    const auto& programs = getFactoryPrograms();
    ASSERT_EQ (programs.size(), 56u);
    const auto indexNamed = [&] (const juce::String& name) {
        for (size_t i = 0; i < programs.size(); ++i)
            if (name == programs[i].name)
                return (int) i;
        return -1;
    };
    const auto patchOf = [&] (int i) {
        return readOriginalFxp (programs[(size_t) i].image.data(), programs[(size_t) i].image.size()).patch;
    };
    const auto near = [] (double a, double b) { return std::abs (a - b) <= 1.0e-3 * (1.0 + std::abs (b)); };

    std::set<int> firsts;
    for (std::uint64_t k = 1; k <= 60; ++k)
    {
        PinecrestAudioProcessor p;
        // Seeds spread over the 48 bits: small ones all start with the same
        // first draw.
        std::uint64_t random = (k * 0x9E3779B97F4A7C15ull) >> 16;
        const auto name = generateOriginalPatch (p.state, random, 8);
        SCOPED_TRACE (name);
        const int a = indexNamed (name.upToFirstOccurrenceOf (" x ", false, false));
        const int b = indexNamed (name.fromFirstOccurrenceOf (" x ", false, false));
        ASSERT_GE (a, 1);
        ASSERT_GE (b, 1);
        firsts.insert (a);
        int sameCategory = 0;
        for (const auto& program : programs)
            sameCategory += juce::String (program.category) == programs[(size_t) a].category ? 1 : 0;
        if (sameCategory > 1)
        {
            EXPECT_NE (a, b);
            EXPECT_EQ (juce::String (programs[(size_t) b].category), juce::String (programs[(size_t) a].category));
        }

        OriginalParamRefs refs;
        refs.bind (p.state);
        const auto got = refs.toPatch (120.0);
        const auto A = patchOf (a), B = patchOf (b);
        for (size_t k = 0; k < A.matrix.size(); ++k)
        {
            EXPECT_EQ (got.matrix[k].source, A.matrix[k].source) << k;
            EXPECT_EQ (got.matrix[k].destination, A.matrix[k].destination) << k;
            EXPECT_TRUE (near (got.matrix[k].amount, A.matrix[k].amount)) << k;
        }
        EXPECT_TRUE (near (got.volume, A.volume));
        EXPECT_EQ (got.glideMode, A.glideMode);
        EXPECT_TRUE (near (got.glideTime, A.glideTime));
        EXPECT_EQ (got.glideBend, A.glideBend);
        EXPECT_EQ (got.voices, A.voices);

        // Each block as a whole from one of the two.
        const auto blockFrom = [&] (auto same) { return same (A) || same (B); };
        EXPECT_TRUE (blockFrom ([&] (const OriginalPatch& q) {
            bool same = near (got.osc1Mix, q.osc1Mix) && near (got.osc2Mix, q.osc2Mix) && near (got.spread, q.spread)
                        && near (got.detune, q.detune) && near (got.balance, q.balance);
            for (int osc = 0; osc < 2; ++osc)
                for (bool waveB : { false, true })
                    same = same && got.wave (osc, waveB) == q.wave (osc, waveB)
                           && got.range (osc, waveB) == q.range (osc, waveB);
            return same;
        })) << "oscillators";
        EXPECT_TRUE (blockFrom ([&] (const OriginalPatch& q) {
            return got.filterType == q.filterType && near (got.cutoff, q.cutoff) && near (got.resonance, q.resonance)
                   && near (got.envDepth, q.envDepth) && near (got.drive, q.drive);
        })) << "filter";
        const auto sameEnvelope = [&] (const PinecrestEnvelopeParams& x, const PinecrestEnvelopeParams& y) {
            return near (x.attack, y.attack) && near (x.decay, y.decay) && near (x.sustain, y.sustain)
                   && near (x.fade, y.fade) && near (x.release, y.release);
        };
        EXPECT_TRUE (blockFrom ([&] (const OriginalPatch& q) {
            return sameEnvelope (got.ampEnvelope, q.ampEnvelope) && near (got.velocity, q.velocity);
        })) << "amplifier envelope";
        EXPECT_TRUE (blockFrom ([&] (const OriginalPatch& q) { return sameEnvelope (got.filterEnvelope, q.filterEnvelope); }))
            << "filter envelope";
        EXPECT_TRUE (blockFrom ([&] (const OriginalPatch& q) {
            return near (got.chorusWet, q.chorusWet) && near (got.chorusTime, q.chorusTime)
                   && near (got.chorusRate, q.chorusRate);
        })) << "chorus";
        EXPECT_TRUE (blockFrom ([&] (const OriginalPatch& q) {
            return got.lfoWave == q.lfoWave && near (got.lfoRate, q.lfoRate) && got.lfoSync == q.lfoSync
                   && near (got.lfoAttack, q.lfoAttack);
        })) << "LFO";
    }
    EXPECT_GT (firsts.size(), 10u) << "the first program is drawn from the whole list";
}
