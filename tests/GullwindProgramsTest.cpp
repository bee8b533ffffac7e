// Gullwind's programs: the random source and building blocks, the category
// and Super Random builders (their known seeds), the 39 factory programs and
// their writes, checked against a target that records every write.

#include "hosted/gullwind/engine/FactoryPrograms.h"
#include "hosted/gullwind/engine/GullwindNames.h"
#include "hosted/gullwind/engine/GullwindProcessor.h"
#include "hosted/gullwind/engine/RandomPrograms.h"
#include "hosted/gullwind/engine/WaveCatalogue.h"

#include <gtest/gtest.h>

#include <map>

using namespace brvl_gullwind;
using namespace brvl_gullwind::gwnd;

namespace
{
// Records every write in order and hands out user slots 0, 1, ... like an empty bank.
struct RecordingTarget
{
    std::vector<std::pair<juce::String, float>> writes;
    std::vector<std::pair<int, std::uint32_t>> userWaves;
    ProgramTarget target;

    RecordingTarget()
    {
        target.setParam = [this] (const juce::String& id, float v) { writes.emplace_back (id, v); };
        target.makeUserWave = [this] (int archetype, std::uint32_t seed) {
            userWaves.emplace_back (archetype, seed);
            return (int) getWaveCatalogue().size() + (int) userWaves.size() - 1;
        };
    }

    // The last value written to an id, or NaN.
    float last (const juce::String& id) const
    {
        float v = std::numeric_limits<float>::quiet_NaN();
        for (const auto& w : writes)
            if (w.first == id)
                v = w.second;
        return v;
    }
    int countOf (const juce::String& id) const
    {
        int n = 0;
        for (const auto& w : writes)
            n += w.first == id ? 1 : 0;
        return n;
    }
    bool wrote (const juce::String& id) const { return countOf (id) > 0; }
};

struct Rolled
{
    RecordingTarget recorder;
    juce::String name;
    Rolled (std::uint32_t category, std::uint32_t seed) { name = buildRandomProgram (recorder.target, category, seed); }
};
} // namespace

TEST (GullwindPrograms, RandomDrawsStayInRangeAndFollowTheirOdds)
{
    std::uint64_t state = 0x9e3779b97f4a7c15ull;
    bool sawZero = false, sawOne = false;
    for (int i = 0; i < 100000; ++i)
    {
        const int v = rollInt (state, 0, 1);
        ASSERT_TRUE (v == 0 || v == 1);
        sawZero = sawZero || v == 0;
        sawOne = sawOne || v == 1;
        ASSERT_EQ (rollInt (state, 7, 7), 7);
        ASSERT_FALSE (rollChance (state, 0.0f));
        ASSERT_TRUE (rollChance (state, 1.0f));
    }
    EXPECT_TRUE (sawZero && sawOne);
    // The largest draw still lands on hi, never one past it.
    const float largest = 16777215.0f / 16777216.0f;
    EXPECT_EQ (randIntOf (largest, 0, 100), 100);
    EXPECT_EQ (randIntOf (0.0f, -30, 45), -30);
}

TEST (GullwindPrograms, TheKnownSeedsGiveTheirPrograms)
{
    const int saw = findWaveIndex ("Saw");
    {
        Rolled moon (0, 12345);
        EXPECT_EQ (moon.name, "Moon Ivories");
        ASSERT_EQ (moon.recorder.userWaves.size(), 1u);
        EXPECT_EQ (moon.recorder.userWaves[0], std::make_pair (10, (std::uint32_t) 514543044u));
        EXPECT_EQ (moon.recorder.last ("o1_hiWave"), 35.0f);
        EXPECT_EQ (moon.recorder.last ("o2_hiWave"), (float) findWaveIndex ("Glass Choir"));
        EXPECT_EQ (moon.recorder.last ("mode"), 1.0f);
        EXPECT_EQ (moon.recorder.last ("ifx1_type"), 9.0f);
        EXPECT_EQ (moon.recorder.last ("mfx1_type"), 3.0f);
        EXPECT_EQ (moon.recorder.last ("mfx2_type"), 15.0f);
        EXPECT_EQ (moon.recorder.last ("volume"), 86.0f);
        EXPECT_EQ (moon.recorder.writes.size(), 94u);
    }
    {
        Rolled sweep (8, 21);
        EXPECT_EQ (sweep.name, "Current Sweep");
        ASSERT_EQ (sweep.recorder.userWaves.size(), 2u);
        EXPECT_EQ (sweep.recorder.userWaves[0].first, 4);
        EXPECT_EQ (sweep.recorder.userWaves[1].first, 5);
        EXPECT_EQ (sweep.recorder.last ("o1_hiWave"), 35.0f);
        EXPECT_EQ (sweep.recorder.last ("o2_hiWave"), 36.0f);
    }
    {
        Rolled stabs (13, 5);
        EXPECT_EQ (stabs.name, "Spindrift Stabs");
        ASSERT_EQ (stabs.recorder.userWaves.size(), 1u);
        EXPECT_EQ (stabs.recorder.userWaves[0], std::make_pair (7, (std::uint32_t) 2372090739u));
        EXPECT_EQ (stabs.recorder.last ("o2_hiWave"), (float) findWaveIndex ("Pulse 10%"));
    }
    {
        Rolled low (9, 1000);
        EXPECT_EQ (low.name, "Azure Low");
        EXPECT_EQ (low.recorder.last ("o1_hiWave"), (float) saw);
        EXPECT_EQ (low.recorder.last ("o2_hiWave"), (float) saw);
        EXPECT_EQ (low.recorder.last ("volume"), 100.0f);
        EXPECT_EQ (low.recorder.last ("voiceMode"), 1.0f);
    }
}

TEST (GullwindPrograms, RollsAreDeterministicAndKeepTheirShape)
{
    for (std::uint32_t category = 0; category < 13; ++category)
        for (std::uint32_t seed : { 1u, 77u, 4096u, 2718281828u })
        {
            Rolled a (category, seed), b (category, seed);
            ASSERT_EQ (a.name, b.name);
            ASSERT_EQ (a.recorder.writes, b.recorder.writes);
            ASSERT_EQ (a.recorder.userWaves, b.recorder.userWaves);
            const auto& w = a.recorder;
            SCOPED_TRACE (juce::String (category) + "/" + juce::String (seed) + " " + a.name);
            EXPECT_LE (w.userWaves.size(), 2u);
            EXPECT_TRUE (w.wrote ("mfx1_type") && w.wrote ("mfx2_type")) << "both sends are always written";
            EXPECT_FALSE (w.wrote ("ifx4_type"));
            EXPECT_EQ (w.last ("mfx1_ret"), 100.0f);
            EXPECT_EQ (w.last ("o1_hiWave"), w.last ("o1_loWave"));
            if (w.last ("mode") == 0.0f)
            {
                EXPECT_FALSE (w.wrote ("o2_hiWave"));
                EXPECT_EQ (w.last ("o1_aPan"), 0.0f);
            }
            else
            {
                EXPECT_LE (w.last ("o1_aPan"), 0.0f);
                EXPECT_GE (w.last ("o2_aPan"), 0.0f);
            }
            if (category == 12)
            {
                EXPECT_EQ (w.last ("mode"), 1.0f);
                EXPECT_EQ (w.last ("volume"), 118.0f);
                EXPECT_EQ (w.last ("ifx1_type"), 17.0f);
                EXPECT_EQ (w.last ("o1_fType"), 1.0f);
                EXPECT_EQ (w.last ("o2_fType"), 1.0f);
            }
            if (category == 7)
            {
                EXPECT_EQ (w.last ("o1_l1Wave"), 3.0f) << "a lead ends on its sine vibrato";
                EXPECT_TRUE (w.last ("o1_l1Freq") >= 60.0f && w.last ("o1_l1Freq") <= 68.0f);
            }
            for (int slot = 1; slot <= 3; ++slot)
            {
                const auto prefix = "ifx" + juce::String (slot);
                if (w.last (prefix + "_type") == 11.0f)
                    EXPECT_LE (w.last (prefix + "_mix"), 45.0f);
                if (w.last (prefix + "_type") == 12.0f)
                    EXPECT_EQ (w.last (prefix + "_mix"), 100.0f);
            }
        }
}

TEST (GullwindPrograms, FilterMotionMovesTheCutoffAsItsBranchSays)
{
    // Find states that take each branch, then check the cutoff's moves.
    RecordingTarget recorder;
    const LayerWriter writer { recorder.target, 0 };
    struct Case
    {
        int cutoff;
        bool lfoBranch, negative;
        int expected;
    };
    const Case cases[] = { { 85, true, false, 81 }, { 85, true, true, 82 }, { 42, true, false, 40 },
                           { 43, false, false, 38 }, { 44, false, false, 38 }, { 90, false, false, 76 } };
    for (const auto& c : cases)
    {
        bool found = false;
        for (std::uint64_t s = 1; s < 5000 && ! found; ++s)
        {
            ProgramRandom probe;
            probe.state = s * 0x9e3779b97f4a7c15ull;
            ProgramRandom peek = probe;
            const float a = peek.draw(), e = peek.draw();
            if ((a < 0.65f) != c.lfoBranch || (c.lfoBranch && (e >= 0.5f) != c.negative))
                continue;
            int cutoff = c.cutoff;
            rollFilterMotion (writer, probe, cutoff);
            EXPECT_EQ (cutoff, c.expected) << c.cutoff;
            found = true;
        }
        EXPECT_TRUE (found);
    }
}

TEST (GullwindPrograms, EffectParamsUseTheirTypesRangesAndFixedValues)
{
    for (int type = 0; type <= 18; ++type)
        for (std::uint64_t s = 1; s < 200; ++s)
        {
            ProgramRandom r;
            r.state = s * 0x2545F4914F6CDD1Dull;
            const auto before = r.state;
            const auto p = rollEffectParams (r, type, s % 2 == 0, s % 3 == 0);
            for (int v : p)
                ASSERT_TRUE (v >= 0 && v <= 100) << type;
            if (type == 10)
                ASSERT_EQ (p[3], 0);
            if (type == 11)
                ASSERT_EQ (p[4], 0);
            // Five base draws always, plus one per non-fixed value of a known type.
            ProgramRandom count;
            count.state = before;
            const int draws = 5 + (type >= 1 && type <= 17 ? (type == 10 || type == 11 ? 4 : 5) : 0);
            for (int i = 0; i < draws; ++i)
                count.draw();
            ASSERT_EQ (count.state, r.state) << type;
        }
}

TEST (GullwindPrograms, SuperRandomIsDeterministicAndStaysInItsRanges)
{
    GullwindAudioProcessor processor;
    std::map<juce::String, std::pair<float, float>> ranges;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            ranges[ranged->paramID] = { ranged->getNormalisableRange().start, ranged->getNormalisableRange().end };

    for (std::uint32_t seed : { 1u, 2u, 3u, 99u, 123456789u, 4000000001u })
    {
        RecordingTarget a, b;
        const auto name = buildSuperRandomProgram (a.target, seed);
        EXPECT_EQ (name, buildSuperRandomProgram (b.target, seed));
        EXPECT_EQ (a.writes, b.writes);
        EXPECT_EQ (buildRandomProgram (b.target, superRandomCategory, seed), name) << "category 1000 hands over";
        const auto space = name.lastIndexOfChar (' ');
        const int number = name.substring (space + 1).getIntValue();
        EXPECT_TRUE (number >= 100 && number <= 999) << name;
        for (const auto& w : a.writes)
        {
            ASSERT_EQ (ranges.count (w.first), 1u) << w.first;
            const auto [lo, hi] = ranges[w.first];
            EXPECT_TRUE (w.second >= lo && w.second <= hi) << w.first << " " << w.second;
        }
        EXPECT_LE (a.userWaves.size(), 4u);
    }
}

TEST (GullwindPrograms, FactoryListMatchesItsCategoriesAndWritesOnlyKnownIds)
{
    const auto& programs = getFactoryPrograms();
    ASSERT_EQ (programs.size(), 39u);
    EXPECT_STREQ (programs[0].name, "Dolphin Drift");
    EXPECT_STREQ (programs[38].name, "Init Preset");
    std::map<int, int> perCategory;
    for (const auto& p : programs)
        ++perCategory[p.category];
    const std::map<int, int> expected { { 8, 6 }, { 4, 5 }, { 10, 5 }, { 12, 5 }, { 5, 4 }, { 6, 3 }, { 3, 2 },
                                        { 7, 2 }, { 9, 2 },  { 11, 2 }, { 0, 1 },  { 1, 1 }, { 2, 1 } };
    EXPECT_EQ (perCategory, expected);

    GullwindAudioProcessor processor;
    for (const auto& p : programs)
    {
        RecordingTarget r;
        p.program (r.target);
        SCOPED_TRACE (p.name);
        ASSERT_FALSE (r.writes.empty());
        EXPECT_EQ (r.writes.front().first, "mode");
        EXPECT_TRUE (r.userWaves.empty());
        EXPECT_EQ (r.last ("o1_hiWave"), r.last ("o1_loWave"));
        for (const auto& w : r.writes)
        {
            auto* parameter = processor.apvts.getParameter (w.first);
            ASSERT_NE (parameter, nullptr) << w.first;
            const auto& range = parameter->getNormalisableRange();
            EXPECT_TRUE (w.second >= range.start && w.second <= range.end) << w.first << " " << w.second;
        }
        if (r.last ("mode") == 0.0f)
            EXPECT_FALSE (r.wrote ("o2_hiWave"));
    }
}

TEST (GullwindPrograms, TheTwoProgramsGivenInFullWriteExactlyThat)
{
    const auto& programs = getFactoryPrograms();
    RecordingTarget organ;
    programs[25].program (organ.target);
    const int drawbar = findWaveIndex ("Drawbar Organ");
    const std::vector<std::pair<juce::String, float>> expected {
        { "mode", 0 },          { "o1_hiWave", (float) drawbar }, { "o1_loWave", (float) drawbar },
        { "o1_octave", 2 },     { "o1_transpose", 0 },      { "o1_tune", 0 },         { "o1_aLvl", 104 },
        { "o1_aPan", 0 },       { "o1_aVel", 20 },          { "o1_aegStart", 0 },     { "o1_aegAttack", 99 },
        { "o1_aegBreak", 99 },  { "o1_aegSustain", 99 },    { "o1_aegAttackT", 0 },   { "o1_aegDecayT", 40 },
        { "o1_aegSlopeT", 40 }, { "o1_aegReleaseT", 30 },   { "ifx1_type", 3 },       { "ifx1_on", 1 },
        { "ifx1_p1", 55 },      { "ifx1_p2", 40 },          { "ifx1_p3", 50 },        { "ifx1_p4", 70 },
        { "ifx1_p5", 50 },      { "ifx1_mix", 40 },         { "ifx2_type", 10 },      { "ifx2_on", 1 },
        { "ifx2_p1", 62 },      { "ifx2_p2", 30 },          { "ifx2_p3", 0 },         { "ifx2_p4", 0 },
        { "ifx2_p5", 50 },      { "ifx2_mix", 100 },        { "mfx2_type", 13 },      { "mfx2_on", 1 },
        { "mfx2_p1", 40 },      { "mfx2_p2", 10 },          { "mfx2_p3", 50 },        { "mfx2_p4", 55 },
        { "mfx2_p5", 30 },      { "mfx2_send", 40 },        { "mfx2_ret", 100 },
    };
    EXPECT_EQ (organ.writes, expected);

    RecordingTarget init;
    programs[38].program (init.target);
    const float saw = (float) findWaveIndex ("Saw");
    EXPECT_EQ (init.writes, (std::vector<std::pair<juce::String, float>> {
                                { "mode", 0 }, { "o1_hiWave", saw }, { "o1_loWave", saw } }));

    // "Hydrophonics" prepares the arpeggio but leaves it off.
    RecordingTarget hydro;
    programs[2].program (hydro.target);
    EXPECT_FALSE (hydro.wrote ("arpOn"));
    EXPECT_EQ (hydro.last ("arpPat"), 7.0f);
    EXPECT_EQ (hydro.last ("arpOct"), 3.0f);
}

TEST (GullwindPrograms, WritersBuildTheirIds)
{
    RecordingTarget r;
    const ProgramWriter program { r.target };
    program.masterFx (2, 13, { 1, 2, 3 }, 40);
    program.insertFx (3, 2, { 1, 2, 3, 4, 5, 6, 7 }, 20);
    program.mono (false, 0);
    const LayerWriter b { r.target, 1 };
    b.set ("fA", 50).lfo (2, 4, 10, 3, 2, 1, 0, false);
    EXPECT_EQ (r.last ("mfx2_ret"), 100.0f);
    EXPECT_FALSE (r.wrote ("mfx2_p4"));
    EXPECT_EQ (r.last ("ifx3_p5"), 5.0f);
    EXPECT_FALSE (r.wrote ("ifx3_p6"));
    EXPECT_EQ (r.last ("voiceMode"), 1.0f);
    EXPECT_EQ (r.last ("o2_fA"), 50.0f);
    EXPECT_EQ (r.last ("o2_l2Wave"), 4.0f);
    EXPECT_EQ (r.last ("o2_l2Pitch"), 3.0f);
    EXPECT_EQ (r.last ("o2_fL2A"), 2.0f);
    EXPECT_EQ (r.last ("o2_aL2"), 1.0f);
    EXPECT_EQ (r.last ("o2_l2Key"), 0.0f);

    EXPECT_EQ (layerParamId (1, "fA"), "o2_fA");
    EXPECT_EQ (lfoParamId (0, 1, "Freq"), "o1_l2Freq");
    EXPECT_EQ (slotParamId ("mfx", 0, "send"), "mfx1_send");
    EXPECT_EQ (noteName (60), "C4");
    EXPECT_EQ (noteName (61), "C#4");
    EXPECT_EQ (noteName (0), "C-1");
    EXPECT_EQ (noteName (128), "");
}
