// Gullwind's programs: the random source and building blocks, the category
// and Super Random builders (their known seeds), the 39 factory programs and
// their writes, checked against a target that records every write.

#include "hosted/gullwind/engine/FactoryPrograms.h"
#include "hosted/gullwind/engine/GullwindNames.h"
#include "hosted/gullwind/engine/GullwindProcessor.h"
#include "hosted/gullwind/engine/RandomPrograms.h"
#include "hosted/gullwind/engine/WaveCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>

using namespace brvl_gullwind;
using namespace brvl_gullwind::gwnd;

namespace
{
// Records every write in order and hands out user slots 0, 1, ... like an empty bank.
struct RecordingTarget
{
    // Every write in call order with repeats kept, so a test can compare whole sequences as well
    // as final values.
    std::vector<std::pair<juce::String, float>> writes;
    // Archetype and seed of each wave asked for; the position in the list is the slot it was
    // given.
    std::vector<std::pair<int, std::uint32_t>> userWaves;
    ProgramTarget target;

    // Both callbacks hold this object's address, so a recorder has to be used where it was built:
    // the callbacks of a copy would still write into the original.
    RecordingTarget()
    {
        target.setParam = [this] (const juce::String& id, float v) { writes.emplace_back (id, v); };
        target.makeUserWave = [this] (int archetype, std::uint32_t seed) {
            userWaves.emplace_back (archetype, seed);
            // The wave is already in the list at this point, hence the - 1: with 35 catalogue
            // waves the first call returns 35 + 1 - 1 = 35.
            return (int) getWaveCatalogue().size() + (int) userWaves.size() - 1;
        };
    }

    // The last value written to an id, or NaN.
    float last (const juce::String& id) const
    {
        // NaN equals nothing, so an EXPECT_EQ on an id that was not written fails, and a condition
        // such as last (id) == 11 is simply false.
        float v = std::numeric_limits<float>::quiet_NaN();
        for (const auto& w : writes)
            if (w.first == id)
                v = w.second;
        return v;
    }
    // Counts repeats too, which tells an id written once from one written again later; last cannot
    // show that.
    int countOf (const juce::String& id) const
    {
        int n = 0;
        for (const auto& w : writes)
            n += w.first == id ? 1 : 0;
        return n;
    }
    bool wrote (const juce::String& id) const { return countOf (id) > 0; }
};

// Builds a random program on construction and keeps its name and writes. The recorder is a member,
// so it is complete before the constructor's body passes its target on.
struct Rolled
{
    RecordingTarget recorder;
    juce::String name;
    Rolled (std::uint32_t category, std::uint32_t seed) { name = buildRandomProgram (recorder.target, category, seed); }
};
} // namespace

TEST (GullwindPrograms, RandomDrawsStayInRangeAndFollowTheirOdds)
{
    // A fixed start state makes the 100000 rounds the same on every run.
    std::uint64_t state = 0x9e3779b97f4a7c15ull;
    bool sawZero = false, sawOne = false;
    for (int i = 0; i < 100000; ++i)
    {
        const int v = rollInt (state, 0, 1);
        ASSERT_TRUE (v == 0 || v == 1);
        sawZero = sawZero || v == 0;
        sawOne = sawOne || v == 1;
        // When both ends are equal there is only one possible result. The chances 0 and 1 are the
        // certain cases and must hold for every draw.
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

// These seeds tie a program to exact results. A change in the number or order of random draws
// shifts every later value, so it shows up here even if all ranges stay right.
TEST (GullwindPrograms, TheKnownSeedsGiveTheirPrograms)
{
    const int saw = findWaveIndex ("Saw");
    {
        Rolled moon (0, 12345);
        EXPECT_EQ (moon.name, "Moon Ivories");
        // Checked with ASSERT because the next line reads the first element.
        ASSERT_EQ (moon.recorder.userWaves.size(), 1u);
        // The archetype and the seed that the program drew for its generated wave; the processor's
        // test finds the same archetype, 10, in slot 0.
        EXPECT_EQ (moon.recorder.userWaves[0], std::make_pair (10, (std::uint32_t) 514543044u));
        EXPECT_EQ (moon.recorder.last ("o1_hiWave"), 35.0f);
        EXPECT_EQ (moon.recorder.last ("o2_hiWave"), (float) findWaveIndex ("Glass Choir"));
        EXPECT_EQ (moon.recorder.last ("mode"), 1.0f);
        EXPECT_EQ (moon.recorder.last ("ifx1_type"), 9.0f);
        EXPECT_EQ (moon.recorder.last ("mfx1_type"), 3.0f);
        EXPECT_EQ (moon.recorder.last ("mfx2_type"), 15.0f);
        EXPECT_EQ (moon.recorder.last ("volume"), 86.0f);
        // The total counts repeated writes of one id as well, so an extra write fails even if it
        // leaves the same final value.
        EXPECT_EQ (moon.recorder.writes.size(), 94u);
    }
    {
        Rolled sweep (8, 21);
        EXPECT_EQ (sweep.name, "Current Sweep");
        ASSERT_EQ (sweep.recorder.userWaves.size(), 2u);
        EXPECT_EQ (sweep.recorder.userWaves[0].first, 4);
        EXPECT_EQ (sweep.recorder.userWaves[1].first, 5);
        // The two generated waves take slots 0 and 1, so the layers play indices 35 + 0 and 35 +
        // 1.
        EXPECT_EQ (sweep.recorder.last ("o1_hiWave"), 35.0f);
        EXPECT_EQ (sweep.recorder.last ("o2_hiWave"), 36.0f);
    }
    {
        // 13 lies just past the categories 0 to 12, so this also runs the path for a category that
        // is not in the list.
        Rolled stabs (13, 5);
        EXPECT_EQ (stabs.name, "Spindrift Stabs");
        ASSERT_EQ (stabs.recorder.userWaves.size(), 1u);
        EXPECT_EQ (stabs.recorder.userWaves[0], std::make_pair (7, (std::uint32_t) 2372090739u));
        EXPECT_EQ (stabs.recorder.last ("o2_hiWave"), (float) findWaveIndex ("Pulse 10%"));
    }
    {
        Rolled low (9, 1000);
        EXPECT_EQ (low.name, "Azure Low");
        // Both layers play the same catalogue wave here, and the program is monophonic.
        EXPECT_EQ (low.recorder.last ("o1_hiWave"), (float) saw);
        EXPECT_EQ (low.recorder.last ("o2_hiWave"), (float) saw);
        EXPECT_EQ (low.recorder.last ("volume"), 100.0f);
        EXPECT_EQ (low.recorder.last ("voiceMode"), 1.0f);
    }
}

// Runs 13 categories with 4 seeds each. Every program is built twice into separate recorders, then
// checked for rules that hold whatever was drawn.
TEST (GullwindPrograms, RollsAreDeterministicAndKeepTheirShape)
{
    for (std::uint32_t category = 0; category < 13; ++category)
        for (std::uint32_t seed : { 1u, 77u, 4096u, 2718281828u })
        {
            Rolled a (category, seed), b (category, seed);
            ASSERT_EQ (a.name, b.name);
            // Compares ids, values and order at once, so a program that reached the same sound by
            // a different route would still fail.
            ASSERT_EQ (a.recorder.writes, b.recorder.writes);
            ASSERT_EQ (a.recorder.userWaves, b.recorder.userWaves);
            const auto& w = a.recorder;
            SCOPED_TRACE (juce::String (category) + "/" + juce::String (seed) + " " + a.name);
            EXPECT_LE (w.userWaves.size(), 2u);
            EXPECT_TRUE (w.wrote ("mfx1_type") && w.wrote ("mfx2_type")) << "both sends are always written";
            EXPECT_FALSE (w.wrote ("ifx4_type"));
            EXPECT_EQ (w.last ("mfx1_ret"), 100.0f);
            // The high and the low velocity zone of the first layer play the same wave in these
            // programs.
            EXPECT_EQ (w.last ("o1_hiWave"), w.last ("o1_loWave"));
            // With one layer, nothing of the second layer's wave may be written and the first sits
            // in the centre. With two, the first stays at or left of the centre and the second at
            // or right of it.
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
            // Breezes, category 12, is the strict one: two layers, one volume, effect type 17 in
            // the first insert and the high-pass filter type on both layers.
            if (category == 12)
            {
                EXPECT_EQ (w.last ("mode"), 1.0f);
                EXPECT_EQ (w.last ("volume"), 118.0f);
                EXPECT_EQ (w.last ("ifx1_type"), 17.0f);
                EXPECT_EQ (w.last ("o1_fType"), 1.0f);
                EXPECT_EQ (w.last ("o2_fType"), 1.0f);
            }
            // Only the final write counts here: anything that set LFO 1 earlier must have been
            // replaced by wave 3, the sine, at a rate of 60 to 68.
            if (category == 7)
            {
                EXPECT_EQ (w.last ("o1_l1Wave"), 3.0f) << "a lead ends on its sine vibrato";
                EXPECT_TRUE (w.last ("o1_l1Freq") >= 60.0f && w.last ("o1_l1Freq") <= 68.0f);
            }
            for (int slot = 1; slot <= 3; ++slot)
            {
                const auto prefix = "ifx" + juce::String (slot);
                // An unused slot gives NaN, which makes both conditions false, so the mix is
                // checked only for the effect types 11 and 12.
                if (w.last (prefix + "_type") == 11.0f)
                    EXPECT_LE (w.last (prefix + "_mix"), 45.0f);
                if (w.last (prefix + "_type") == 12.0f)
                    EXPECT_EQ (w.last (prefix + "_mix"), 100.0f);
            }
        }
}

// Across many seeds every category's own ranges come out exactly: the first
// layer's level, key tracking, resonance and velocity, the Breezes filter,
// the footage, the second send, the arpeggio of Arps & Ripples, the volume.
TEST (GullwindPrograms, EachCategorySpansItsOwnRanges)
{
    // Categories in "soft" get the stronger second send, 60 to 95 instead of 35 to 65. Those in
    // "bright" get the stronger velocity response, 45 to 70 instead of 25 to 50.
    const std::set<int> soft { 3, 4, 5, 8, 10, 12 }, bright { 0, 2, 11 };
    for (std::uint32_t category = 0; category < 13; ++category)
    {
        const int c = (int) category;
        // The lowest and highest final value met for each id.
        std::map<juce::String, std::pair<int, int>> seen;
        std::set<int> volumes;
        // 1500 programs per category, enough for both ends of each checked range to turn up. The
        // seeds are fixed, so the outcome does not vary between runs.
        for (std::uint32_t seed = 1; seed <= 1500; ++seed)
        {
            Rolled rolled (category, seed * 7919u);
            const auto& w = rolled.recorder;
            for (const char* id : { "o1_aLvl", "o1_fKt", "o1_fRes", "o1_aVel", "o1_octave", "mfx2_send", "o1_fA", "o1_fB",
                                    "arpRes", "arpGate", "arpOct", "arpPat" })
                if (w.wrote (id))
                {
                    const int v = (int) w.last (id);
                    // The first value of an id enters as both ends; after that try_emplace leaves
                    // the entry alone and the next line widens it. The values 110, 104, 112 give
                    // (110, 110), (104, 110), (104, 112).
                    auto [it, fresh] = seen.try_emplace (id, v, v);
                    it->second = { std::min (it->second.first, v), std::max (it->second.second, v) };
                }
            volumes.insert ((int) w.last ("volume"));
        }
        using Range = std::pair<int, int>;
        // Both ends are compared for equality, so a range that has become too narrow fails just
        // like one that is too wide. For example, category 9 has octave 1 alone, and the others
        // octave 2 alone.
        std::map<juce::String, Range> expected {
            { "o1_aLvl", c == 7 || c == 9 ? Range { 112, 124 } : Range { 102, 114 } },
            { "o1_fKt", c == 12 ? Range { 10, 30 } : Range { 0, 45 } },
            { "o1_fRes", c == 12 ? Range { 15, 40 } : c == 8 ? Range { 10, 55 } : Range { 0, 35 } },
            { "o1_aVel", bright.count (c) > 0 ? Range { 45, 70 } : Range { 25, 50 } },
            { "o1_octave", c == 9 ? Range { 1, 1 } : Range { 2, 2 } },
            { "mfx2_send", soft.count (c) > 0 ? Range { 60, 95 } : Range { 35, 65 } },
        };
        // The filter frequencies were collected for every category, but a range is stated for them
        // in this one only.
        if (c == 12)
        {
            expected["o1_fA"] = { 64, 80 };
            expected["o1_fB"] = { 30, 42 };
        }
        // Likewise the arpeggio's ranges are stated for category 11 alone.
        if (c == 11)
        {
            expected["arpRes"] = { 2, 4 };
            expected["arpGate"] = { 40, 80 };
            expected["arpOct"] = { 1, 3 };
            expected["arpPat"] = { 0, 11 };
        }
        // Goes by the expected ids, so extra ids in "seen" do no harm. An id that was not written
        // would appear as (0, 0), which matches none of the ranges.
        for (const auto& [id, range] : expected)
            EXPECT_EQ (seen[id], range) << "category " << c << " " << id;
        // The volume is a choice between fixed values, not a range, so the whole set must match:
        // category 2 gives 72 or 82 and nothing between them. Moon Ivories, category 0 with two
        // layers, has the 86.
        const std::set<int> twoOrOne = c == 2 ? std::set<int> { 72, 82 }
                                       : c == 0 || c == 11 ? std::set<int> { 86, 98 }
                                       : c == 12          ? std::set<int> { 118 }
                                                          : std::set<int> { 100, 116 };
        EXPECT_EQ (volumes, twoOrOne) << "category " << c;
    }
}

// A Breezes layer always drifts its cutoff with LFO 2, free running: one of
// four slow waves, its depth 14 plus up to 8 more and the layer's filter
// spread (the part of the band-pass width the high-pass does not take), on
// either side of the cutoff.
TEST (GullwindPrograms, BreezesLayersDriftTheirCutoffWithAFreeSecondLfo)
{
    std::set<int> waves, signs;
    // Each pair starts with its ends crossed, so the first value replaces both: (1000, 0) widened
    // by 20 becomes (20, 20).
    std::pair<int, int> depths { 1000, 0 }, rates { 1000, 0 }, fades { 1000, 0 };
    auto widen = [] (std::pair<int, int>& r, int v) { r = { std::min (r.first, v), std::max (r.second, v) }; };
    for (std::uint32_t seed = 1; seed <= 1500; ++seed)
    {
        Rolled rolled (12, seed * 7919u);
        const auto& w = rolled.recorder;
        // Both layers can be read every time because this category always writes two.
        for (const char* layer : { "o1_", "o2_" })
        {
            const juce::String l (layer);
            SCOPED_TRACE (l + juce::String (seed));
            // One write of the wave means that LFO 2 was set up once and that no general filter
            // motion was added on top.
            ASSERT_EQ (w.countOf (l + "l2Wave"), 1) << "no filter motion in this category";
            EXPECT_EQ (w.last (l + "l2Key"), 0.0f);
            EXPECT_EQ (w.last (l + "l2Pitch"), 0.0f);
            EXPECT_EQ (w.last (l + "aL2"), 0.0f);
            EXPECT_FALSE (w.wrote (l + "l2Sync"));
            const int depth = (int) w.last (l + "fL2A");
            // Worked example: a width of 70 and a high-pass of 36 leave a spread of 70 - 36 - 22 =
            // 12, so the depth may reach 14 + 8 + 12 = 34, the greatest depth expected below. A
            // high-pass of 0 or 42 may have been held at its limit and then tells nothing about
            // the spread.
            const int width = (int) w.last (l + "fA"), highPass = (int) w.last (l + "fB");
            EXPECT_GE (std::abs (depth), 14);
            // An unclamped high-pass tells the spread n = width - high-pass - 22.
            if (highPass > 0 && highPass < 42)
                EXPECT_LE (std::abs (depth), 14 + 8 + (width - highPass - 22)) << width << " " << highPass;
            waves.insert ((int) w.last (l + "l2Wave"));
            signs.insert (depth < 0 ? -1 : 1);
            // Sign and size are collected apart, since the sign would otherwise hide whether small
            // depths reach 14.
            widen (depths, std::abs (depth));
            widen (rates, (int) w.last (l + "l2Freq"));
            widen (fades, (int) w.last (l + "l2Fade"));
        }
    }
    // Compared as whole sets: all four waves have to occur, and no fifth one may.
    EXPECT_EQ (waves, (std::set<int> { 3, 13, 15, 16 }));
    EXPECT_EQ (signs, (std::set<int> { -1, 1 }));
    EXPECT_EQ (depths, std::make_pair (14, 34));
    EXPECT_EQ (rates, std::make_pair (10, 28));
    EXPECT_EQ (fades, std::make_pair (20, 60));
}

TEST (GullwindPrograms, FilterMotionMovesTheCutoffAsItsBranchSays)
{
    // Find states that take each branch, then check the cutoff's moves.
    RecordingTarget recorder;
    // Layer 0 makes the writer's ids begin with "o1_".
    const LayerWriter writer { recorder.target, 0 };
    // One wanted outcome: the cutoff before the roll, the branch and sign to look for, and the
    // cutoff expected after it. The sign matters only in the LFO branch.
    struct Case
    {
        int cutoff;
        bool lfoBranch, negative;
        int expected;
    };
    // The same cutoff of 85 ends at 81 with a positive LFO depth and at 82 with a negative one. In
    // the envelope branch 43 and 44 both end at 38, which pins the rounding.
    const Case cases[] = { { 85, true, false, 81 }, { 85, true, true, 82 }, { 42, true, false, 40 },
                           { 43, false, false, 38 }, { 44, false, false, 38 }, { 90, false, false, 76 } };
    for (const auto& c : cases)
    {
        bool found = false;
        // The branch cannot be asked for directly, so states are tried until one draws it. The
        // search ends at the first match.
        for (std::uint64_t s = 1; s < 5000 && ! found; ++s)
        {
            ProgramRandom probe;
            probe.state = s * 0x9e3779b97f4a7c15ull;
            // The draws are read from a copy, so "probe" still stands at its start when the real
            // routine uses it.
            ProgramRandom peek = probe;
            const float a = peek.draw(), e = peek.draw();
            // The first draw picks the branch, with the LFO below 0.65. The second gives the LFO
            // depth its sign, negative from 0.5 up, and is ignored for envelope cases.
            if ((a < 0.65f) != c.lfoBranch || (c.lfoBranch && (e >= 0.5f) != c.negative))
                continue;
            // The routine changes the cutoff it is handed, so it gets a fresh variable and the
            // table row stays as it was.
            int cutoff = c.cutoff;
            rollFilterMotion (writer, probe, cutoff);
            EXPECT_EQ (cutoff, c.expected) << c.cutoff;
            found = true;
        }
        // Without this a case whose state was not found would pass without having checked
        // anything.
        EXPECT_TRUE (found);
    }
}

// Each branch of the filter motion writes its ids in its order, every value
// spanning exactly its own range: the LFO 2 sweep (depth signed by the second
// draw, key sync by the fourth, a tempo division three times in ten) or the
// filter envelope (its depth negative from the fourth draw's 0.8 up).
TEST (GullwindPrograms, FilterMotionWritesEachBranchsIdsOverTheirRanges)
{
    // Collects the lowest and highest value seen. It starts crossed and far outside, at 1000 and
    // -1000, because several of the envelope values are negative.
    struct Span
    {
        int lo = 1000, hi = -1000;
        void add (float v) { lo = std::min (lo, (int) v), hi = std::max (hi, (int) v); }
    };
    std::map<juce::String, Span> lfoSpans, envelopeSpans;
    std::set<int> waves;
    int synced = 0, lfoRuns = 0;
    // The ids in the order they must be written. The tempo sync pair is missing here because only
    // some runs add it at the end.
    const std::vector<juce::String> lfoIds { "o1_l2Wave", "o1_l2Freq", "o1_l2Fade", "o1_l2Key", "o1_l2Pitch", "o1_fL2A", "o1_aL2" };
    const std::vector<juce::String> envelopeIds { "o1_fEgA",     "o1_fVelA",   "o1_fEgB",    "o1_fegStart",  "o1_fegAttack",
                                                  "o1_fegBreak", "o1_fegSustain", "o1_fegRelease", "o1_fegAttackT",
                                                  "o1_fegDecayT", "o1_fegSlopeT", "o1_fegReleaseT" };
    for (std::uint64_t s = 1; s <= 20000; ++s)
    {
        // A new recorder for each state, so the list of writes belongs to one roll alone.
        RecordingTarget recorder;
        const LayerWriter writer { recorder.target, 0 };
        ProgramRandom random;
        random.state = s * 0x9e3779b97f4a7c15ull;
        ProgramRandom peek = random;
        // Looks ahead on a copy at the draws that decide the outcome: a is the first, e the
        // second, l the fourth. Declarations are evaluated from left to right, so a really is the
        // first.
        const float a = peek.draw(), e = peek.draw();
        // The third draw decides nothing checked here, but it has to be taken to reach the fourth.
        peek.draw();
        const float l = peek.draw();
        int cutoff = 60;
        rollFilterMotion (writer, random, cutoff);
        std::vector<juce::String> written;
        for (const auto& w : recorder.writes)
            written.push_back (w.first);
        if (a < 0.65f)
        {
            ++lfoRuns;
            // A copy, so the two sync ids can be added for this run without changing the list for
            // the next.
            auto expected = lfoIds;
            if (recorder.wrote ("o1_l2Sync"))
            {
                ++synced;
                expected.push_back ("o1_l2Sync");
                expected.push_back ("o1_l2Div");
                ASSERT_EQ (recorder.last ("o1_l2Sync"), 1.0f);
                lfoSpans["o1_l2Div"].add (recorder.last ("o1_l2Div"));
            }
            ASSERT_EQ (written, expected) << s;
            const float depth = recorder.last ("o1_fL2A");
            // Tested in both directions: the depth is negative exactly when the second draw is 0.5
            // or more.
            ASSERT_EQ (depth < 0.0f, e >= 0.5f) << s;
            ASSERT_EQ (recorder.last ("o1_l2Key"), l < 0.5f ? 1.0f : 0.0f) << s;
            ASSERT_EQ (recorder.last ("o1_l2Pitch"), 0.0f);
            ASSERT_EQ (recorder.last ("o1_aL2"), 0.0f);
            // The sign has just been checked, so only the size goes into the span.
            lfoSpans["depth"].add (std::abs (depth));
            lfoSpans["o1_l2Freq"].add (recorder.last ("o1_l2Freq"));
            lfoSpans["o1_l2Fade"].add (recorder.last ("o1_l2Fade"));
            waves.insert ((int) recorder.last ("o1_l2Wave"));
        }
        else
        {
            // The envelope branch has no optional part: all twelve ids are written each time, in
            // this order.
            ASSERT_EQ (written, envelopeIds) << s;
            const float depth = recorder.last ("o1_fEgA");
            // Here the fourth draw decides the sign, so about one depth in five is negative.
            ASSERT_EQ (depth < 0.0f, l >= 0.8f) << s;
            ASSERT_EQ (recorder.last ("o1_fEgB"), 0.0f);
            envelopeSpans["depth"].add (std::abs (depth));
            // Index 0 is the depth, already added without its sign, and index 2 is the second
            // filter's amount, which is checked to be 0 above. The others go in with their signs.
            for (size_t k = 1; k < envelopeIds.size(); ++k)
                if (k != 2)
                    envelopeSpans[envelopeIds[k]].add (recorder.last (envelopeIds[k]));
        }
    }
    // The numbers were cut to whole ones when collected, and both ends must be met exactly. The
    // divisions 9 to 11 come only from the synced runs.
    const std::map<juce::String, std::pair<int, int>> lfoRanges {
        { "depth", { 22, 52 } }, { "o1_l2Freq", { 4, 30 } }, { "o1_l2Fade", { 0, 40 } }, { "o1_l2Div", { 9, 11 } }
    };
    const std::map<juce::String, std::pair<int, int>> envelopeRanges {
        { "depth", { 25, 50 } },         { "o1_fVelA", { 0, 25 } },       { "o1_fegStart", { -40, 10 } },
        { "o1_fegAttack", { 60, 99 } },  { "o1_fegBreak", { 20, 80 } },   { "o1_fegSustain", { 0, 50 } },
        { "o1_fegRelease", { -20, 10 } }, { "o1_fegAttackT", { 66, 84 } }, { "o1_fegDecayT", { 72, 86 } },
        { "o1_fegSlopeT", { 74, 88 } },   { "o1_fegReleaseT", { 62, 76 } }
    };
    for (const auto& [id, range] : lfoRanges)
    {
        EXPECT_EQ (lfoSpans[id].lo, range.first) << id;
        EXPECT_EQ (lfoSpans[id].hi, range.second) << id;
    }
    for (const auto& [id, range] : envelopeRanges)
    {
        EXPECT_EQ (envelopeSpans[id].lo, range.first) << id;
        EXPECT_EQ (envelopeSpans[id].hi, range.second) << id;
    }
    EXPECT_EQ (waves, (std::set<int> { 0, 3, 5, 13, 15, 16 }));
    // About 65 in 100 of the 20000 states take the LFO branch, some 13000 runs, so the share of
    // synced ones lies well within 0.03 of 0.3. The cast keeps the division from being done in
    // whole numbers.
    EXPECT_NEAR ((double) synced / lfoRuns, 0.3, 0.03);
}

// Types 0 and 18 lie just outside the known 1 to 17 and are included to test that such a type is
// still handled.
TEST (GullwindPrograms, EffectParamsUseTheirTypesRangesAndFixedValues)
{
    for (int type = 0; type <= 18; ++type)
        for (std::uint64_t s = 1; s < 200; ++s)
        {
            ProgramRandom r;
            r.state = s * 0x2545F4914F6CDD1Dull;
            // Kept so that the same stretch of random draws can be walked again further down and
            // counted.
            const auto before = r.state;
            // The narrow flag is set for even s and the full flag for multiples of three, so all
            // four combinations occur; s = 6 sets both.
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
            // A normal type takes 5 + 5 = 10 draws, types 10 and 11 take 5 + 4 = 9 because one of
            // their values is fixed, and an unknown type takes 5. The count matters because
            // everything a program draws afterwards depends on it.
            const int draws = 5 + (type >= 1 && type <= 17 ? (type == 10 || type == 11 ? 4 : 5) : 0);
            for (int i = 0; i < draws; ++i)
                count.draw();
            // Equal states mean that exactly this number of draws was taken.
            ASSERT_EQ (count.state, r.state) << type;
        }
}

// Each effect type's five values span exactly their own ranges: wide, narrow
// where a type has one, the reverbs' first value wider with the full flag,
// and Auto Pan's p4 and Decimator's p5 always 0.
TEST (GullwindPrograms, EffectParamsSpanEachTypesOwnRanges)
{
    // The range of one effect value. The narrow and full pairs hold -1 where the flag makes no
    // difference to that value.
    struct Range
    {
        int lo, hi, narrowLo = -1, narrowHi = -1, fullLo = -1, fullHi = -1;
    };
    const Range zero { 0, 0 };
    // The first value of the three reverb types: 45 to 78, and up to 88 when the full flag is set.
    const Range reverbFirst { 45, 78, -1, -1, 45, 88 };
    // One row per type, one entry per value. For type 1 the first value runs from 15 to 55, or
    // from 4 to 28 when narrow, and its other four values ignore both flags.
    const std::map<int, std::array<Range, 5>> table {
        { 1, { { { 15, 55, 4, 28 }, { 45, 90 }, { 25, 65 }, { 35, 70 }, { 60, 100 } } } },
        { 2, { { { 15, 45 }, { 30, 70 }, { 25, 60 }, { 0, 30 }, { 50, 100 } } } },
        { 3, { { { 20, 45 }, { 35, 70 }, { 20, 60 }, { 40, 75 }, { 60, 100 } } } },
        { 4, { { { 20, 45 }, { 35, 70 }, { 30, 60 }, { 0, 30 }, { 50, 100 } } } },
        { 5, { { { 15, 45, 4, 25 }, { 30, 80 }, { 20, 60 }, { 30, 65 }, { 50, 100 } } } },
        { 6, { { { 40, 75 }, { 10, 90 }, { 20, 55 }, { 20, 60 }, { 15, 45 } } } },
        { 7, { { { 0, 100 }, { 30, 70 }, { 25, 55 }, { 30, 60 }, { 60, 100 } } } },
        { 8, { { { 50, 80 }, { 20, 45 }, { 25, 55 }, { 15, 40 }, { 50, 90 } } } },
        { 9, { { { 15, 50, 3, 25 }, { 35, 80 }, { 20, 60 }, { 30, 70 }, { 20, 90, 60, 100 } } } },
        { 10, { { { 20, 55, 5, 30 }, { 30, 80 }, { 0, 100 }, zero, { 40, 60 } } } },
        { 11, { { { 55, 85 }, { 55, 85 }, { 60, 100 }, { 0, 30 }, zero } } },
        { 12, { { { 40, 62 }, { 45, 70 }, { 40, 65 }, { 0, 40 }, { 45, 70 } } } },
        { 13, { { reverbFirst, { 5, 40 }, { 30, 60 }, { 50, 85 }, { 0, 35 } } } },
        { 14, { { reverbFirst, { 5, 40 }, { 30, 60 }, { 50, 85 }, { 0, 35 } } } },
        { 15, { { reverbFirst, { 5, 40 }, { 30, 60 }, { 50, 85 }, { 0, 35 } } } },
        { 16, { { { 30, 75 }, { 20, 60, 5, 35 }, { 10, 50 }, { 20, 60 }, { 20, 70 } } } },
        { 17, { { { 20, 55, 5, 30 }, { 35, 85 }, { 30, 75 }, { 30, 70 }, { 40, 100 } } } },
    };
    // Types outside 1..17 keep the five base draws.
    const std::array<Range, 5> base { { { 30, 70 }, { 30, 70 }, { 30, 70 }, { 30, 70 }, { 30, 70 } } };
    // The full flag opens the values of an unknown type from 30..70 to 0..100; the narrow flag
    // leaves them alone.
    const std::array<Range, 5> baseFull { { { 0, 100 }, { 0, 100 }, { 0, 100 }, { 0, 100 }, { 0, 100 } } };
    for (int type = 0; type <= 18; ++type)
        for (const bool narrow : { false, true })
            for (const bool full : { false, true })
            {
                const bool known = table.count (type) > 0;
                // A known type handles the flags value by value in the loop below. An unknown one
                // has no such entries, so its whole table is chosen here.
                const auto& ranges = known ? table.at (type) : (full ? baseFull : base);
                int lowest[5], highest[5];
                std::fill (std::begin (lowest), std::end (lowest), 1000);
                std::fill (std::begin (highest), std::end (highest), -1000);
                ProgramRandom r;
                // Gives each combination its own start state, the flags counting as 0 or 1: type 3
                // with both flags adds 12 + 2 + 1 = 15.
                r.state = 0x2545F4914F6CDD1Dull + (std::uint64_t) (type * 4 + narrow * 2 + full);
                // Missing one end of even the widest range, 101 values, in 4000 rolls has odds of
                // 100/101 to the power of 4000, which is practically nil. The fixed state also
                // makes the result repeatable.
                for (int i = 0; i < 4000; ++i)
                {
                    const auto p = rollEffectParams (r, type, narrow, full);
                    for (int k = 0; k < 5; ++k)
                    {
                        lowest[k] = std::min (lowest[k], p[(size_t) k]);
                        highest[k] = std::max (highest[k], p[(size_t) k]);
                    }
                }
                for (int k = 0; k < 5; ++k)
                {
                    const auto& range = ranges[(size_t) k];
                    int lo = range.lo, hi = range.hi;
                    // No value in the table has both a narrow and a full range, so the order of
                    // these two replacements does not matter.
                    if (narrow && range.narrowLo >= 0)
                        std::tie (lo, hi) = std::pair { range.narrowLo, range.narrowHi };
                    if (full && range.fullLo >= 0)
                        std::tie (lo, hi) = std::pair { range.fullLo, range.fullHi };
                    EXPECT_EQ (lowest[k], lo) << "type " << type << " p" << k + 1 << (narrow ? " narrow" : "") << (full ? " full" : "");
                    EXPECT_EQ (highest[k], hi) << "type " << type << " p" << k + 1 << (narrow ? " narrow" : "") << (full ? " full" : "");
                }
            }
}

// Checks Super Random from the outside: same seed, same program, and every write names a real
// parameter and stays in its range.
TEST (GullwindPrograms, SuperRandomIsDeterministicAndStaysInItsRanges)
{
    GullwindAudioProcessor processor;
    // The limits are read from a real processor, so they follow the layout instead of being
    // repeated here.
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
        // This builds into b a second time, so it must stay below the comparison with a: from here
        // on b holds the writes of two programs.
        EXPECT_EQ (buildRandomProgram (b.target, superRandomCategory, seed), name) << "category 1000 hands over";
        // The words in front may themselves contain a space, as in "Deep Trench 456", so the
        // number is taken from behind the last one.
        const auto space = name.lastIndexOfChar (' ');
        const int number = name.substring (space + 1).getIntValue();
        EXPECT_TRUE (number >= 100 && number <= 999) << name;
        for (const auto& w : a.writes)
        {
            // The count comes first because reading the map with an unknown id would add an empty
            // range.
            ASSERT_EQ (ranges.count (w.first), 1u) << w.first;
            const auto [lo, hi] = ranges[w.first];
            EXPECT_TRUE (w.second >= lo && w.second <= hi) << w.first << " " << w.second;
        }
        // Two layers with two velocity zones each can ask for at most 2 x 2 = 4 generated waves.
        EXPECT_LE (a.userWaves.size(), 4u);
    }
}

namespace
{
// The Super Random generator as described: the state from the seed, two steps
// of warm-up; a draw is one xorshift step and the top 24 bits of the new state.
struct Source
{
    std::uint64_t x;
    // The inner sum and product are 32-bit unsigned and wrap around before they are widened; the
    // outer product wraps at 64 bits. Widening earlier would give another state for the same seed.
    explicit Source (std::uint32_t seed)
        : x (0x632be59bd9b4e019ull + (std::uint64_t) (std::uint32_t) (0x5eedu - seed * 0x3d4d51c3u) * 0x9e3779b97f4a7c15ull)
    {
        next();
        next();
    }
    // The three shifts must run in this order, each on the result of the last. A state of 0 would
    // stay 0.
    void next() { x ^= x << 13; x ^= x >> 7; x ^= x << 17; }
    // Steps first and then reads, so a draw belongs to the new state. Shifting by 40 keeps 24
    // bits, which a float holds exactly, and dividing by 2 to the 24th puts them in 0 up to but
    // not including 1.
    float u()
    {
        next();
        return (float) ((double) (x >> 40) * (1.0 / 16777216.0));
    }
    // int(v x n): v x n x 0.99999 in single precision, truncated.
    static int of (float v, int n)
    {
        const float scaled = v * (float) n;
        return (int) (scaled * 0.99999f);
    }
    // One draw, giving 0 to n - 1.
    int pick (int n) { return of (u(), n); }
};
} // namespace

// The first draws of a Super Random program from its seed, worked out here
// step by step: the state from the seed, two steps of warm-up, then layers,
// voice, glide and bend.
TEST (GullwindPrograms, SuperRandomStartsFromItsSeedAsDescribed)
{
    // Counts how often each way through the voice settings was taken, so the end of the test can
    // show that none was missed.
    int mono = 0, glides = 0, plain = 0;
    for (std::uint32_t seed = 1; seed < 400; seed += 2)
    {
        SCOPED_TRACE (seed);
        Source s (seed);
        // The source and the program start from the same seed, so each draw here must stand where
        // the program takes it.
        const float layers = s.u() < 0.85f ? 1.0f : 0.0f;
        // Both are drawn before either is looked at. The second serves the mono and the poly case
        // alike, with different limits.
        const float m = s.u(), p = s.u();
        RecordingTarget r;
        buildSuperRandomProgram (r.target, seed);
        ASSERT_FALSE (r.writes.empty());
        EXPECT_EQ (r.writes[0], std::make_pair (juce::String ("mode"), layers));
        if (m < 0.15f)
        {
            // The glide, 10 to 45, costs a draw only when p is below 0.5, and it comes before the
            // legato draw. Swapping these two lines would give each the other's number.
            const int glide = p < 0.5f ? 10 + s.pick (36) : 0;
            const float legato = s.u() < 0.6f ? 1.0f : 0.0f;
            EXPECT_EQ (r.last ("voiceMode"), 1.0f);
            EXPECT_EQ (r.last ("legato"), legato);
            EXPECT_EQ (r.last ("porta"), (float) glide);
            ++mono;
        }
        else
        {
            EXPECT_FALSE (r.wrote ("voiceMode"));
            // Without mono, 15 in 100 programs still get a glide, of 5 to 35.
            if (p < 0.15f)
            {
                EXPECT_EQ (r.last ("porta"), (float) (5 + s.pick (31)));
                ++glides;
            }
            else
            {
                EXPECT_FALSE (r.wrote ("porta"));
                ++plain;
            }
        }
        // The bend of 1 to 12 is drawn after all the optional draws, so it matches only if the
        // path above took the right number of them.
        EXPECT_EQ (r.last ("bend"), (float) (1 + s.pick (12)));
    }
    EXPECT_GT (mono, 0);
    EXPECT_GT (glides, 0);
    EXPECT_GT (plain, 0);
}

namespace
{
// A whole Super Random program written out draw by draw as described, from
// the layers to the name, into a recorder. The shared routines (filter
// motion, insert effect, effect type and parameters) and the setters are the
// program's own: they draw from the same state where they are called.
struct SuperRandomByHand
{
    // The source comes first and the recorder next; both are ready before the constructor's body
    // calls build.
    Source s;
    RecordingTarget out;
    const int catalogue = (int) getWaveCatalogue().size();
    // Notes of the branches a seed took. They play no part in the comparison; the test adds them
    // up to show that its seeds reach every branch.
    bool twoLayers = false, clickOnLayerB = false, motion = false, highPass = false, lfoSynced = false,
         pitchEnvelope = false, arpeggio = false, equaliser = false;
    int sends = 0;
    juce::String name;

    explicit SuperRandomByHand (std::uint32_t seed) : s (seed) { build(); }

    // The setters do not draw, but their arguments often do. A line such as set ("bend", 1 +
    // s.pick (12)) takes its number where it stands, so moving such a line changes the program.
    void set (const juce::String& id, int v) { out.target.setParam (id, (float) v); }
    // Layers count from 0 here and from 1 in the ids, so layer 0 writes "o1_".
    void layer (int l, const juce::String& id, int v) { set ("o" + juce::String (l + 1) + "_" + id, v); }

    // A shared routine run on this state: it takes the state and hands it back.
    template <typename Routine>
    auto shared (Routine&& routine)
    {
        // The state is copied in and back out. Without the second step the draws after a shared
        // routine would repeat the ones it had used.
        ProgramRandom r;
        r.state = s.x;
        auto result = routine (r);
        s.x = r.state;
        return result;
    }

    // In 45 of 100 cases a generated wave, otherwise one from the catalogue. The returned index
    // tells which: at or above the catalogue's size it is a user slot.
    int wave()
    {
        if (s.u() < 0.45f)
        {
            // The wave's seed is the low 32 bits of the state after a bare step, not a scaled
            // draw. The archetype, one of 14, is drawn after it.
            s.next();
            const auto seed = (std::uint32_t) s.x;
            const int archetype = s.pick (14);
            return out.target.makeUserWave (archetype, seed);
        }
        return s.pick (catalogue);
    }

    void build()
    {
        // Three of the twelve entries are 0, so a layer that draws from this list still stays
        // untransposed a quarter of the time.
        static const int transposes[12] = { 0, 0, 0, 7, 12, -12, 5, -5, 3, 4, 10, -7 };
        static const char* const words[16] = { "Riptide", "Maelstrom", "Rogue Swell", "Squall", "Whirlpool", "Sea Fret",
                                                "Breaker", "Storm Surge", "Spindrift", "Brackish", "Flotsam", "Jetsam",
                                                "Kraken", "Waterspout", "Crosscurrent", "Deep Trench" };
        // Short, percussive waves by name. On the second layer they get a lower level, further
        // down.
        static const juce::StringArray clicks { "Sonar Clicks", "Dolphin Clicks", "Swish", "Reef Sparkle", "Stream Flow" };

        twoLayers = s.u() < 0.85f;
        set ("mode", twoLayers ? 1 : 0);
        const float m = s.u(), p = s.u();
        if (m < 0.15f)
        {
            const int porta = p < 0.5f ? 10 + s.pick (36) : 0;
            const bool legato = s.u() < 0.6f;
            set ("voiceMode", 1);
            set ("legato", legato ? 1 : 0);
            set ("porta", porta);
        }
        else if (p < 0.15f)
            set ("porta", 5 + s.pick (31));
        set ("bend", 1 + s.pick (12));

        // Everything inside is drawn for the first layer and then, if there is one, again for the
        // second, so a one-layer program uses far fewer draws.
        for (int l = 0; l < (twoLayers ? 2 : 1); ++l)
        {
            // One wave serves both velocity zones at first. In 30 of 100 cases the low zone is
            // written again with a wave of its own, and only then is a switching velocity of 40 to
            // 105 drawn.
            const int w = wave();
            layer (l, "hiWave", w);
            layer (l, "loWave", w);
            if (s.u() < 0.3f)
            {
                layer (l, "loWave", wave());
                layer (l, "velSw", 40 + s.pick (66));
            }
            // The size check has to come first: a generated wave's index lies past the end of the
            // catalogue. Only the high zone's wave counts.
            const bool click = w < catalogue && clicks.contains (getWaveCatalogue()[(size_t) w].name);
            int tune = 0;
            // Six layers in ten stay in tune and spend one draw here. The rest spend three: mostly
            // -30 to 30, and in 15 of 100 cases 1200 up or down, with v then deciding the
            // direction.
            if (s.u() >= 0.6f)
            {
                const float k = s.u(), v = s.u();
                tune = k < 0.85f ? -30 + Source::of (v, 61) : (v < 0.5f ? 1200 : -1200);
            }
            int transpose = 0;
            // The second layer skips the chance draw altogether, because || stops at a true left
            // side, and always picks from the list. The first layer draws the chance and
            // transposes in 40 of 100 cases.
            if (l == 1 || s.u() >= 0.6f)
                transpose = transposes[s.pick (12)];
            layer (l, "octave", 1 + s.pick (3));
            layer (l, "transpose", transpose);
            layer (l, "tune", tune);
            // The start delay, 40 to 1500, and the pitch slope, 0 to 8, are each written only when
            // their chance comes up. Otherwise the chance draw is all they cost.
            if (s.u() < 0.15f)
                layer (l, "delay", 40 + s.pick (1461));
            if (s.u() < 0.1f)
                layer (l, "pSlope", s.pick (9));
            if (s.u() < 0.15f)
            {
                layer (l, "hiRev", 1);
                layer (l, "loRev", 1);
            }
            if (s.u() < 0.3f)
            {
                layer (l, "hiOfs", 1);
                layer (l, "loOfs", 1);
            }
            // The pitch envelope's share in this layer, -5 to 5.
            if (s.u() < 0.15f)
                layer (l, "pegInt", -5 + s.pick (11));

            const bool hp = s.u() < 0.35f;
            highPass = highPass || hp;
            // The cutoff starts at 40 to 95. It may be raised below and moved by the filter motion
            // later, so it is not final yet.
            int c = 40 + s.pick (56);
            // The resonance is drawn here but scaled only when its limit is known: 56 steps for a
            // cutoff below 50, otherwise 81. That limit goes by the cutoff as drawn, before it is
            // raised.
            const float r = s.u();
            // Three draws in this order: envelope depth -60 to 70, sustain -60 to 60, key tracking
            // -10 to 80.
            const int E = -60 + s.pick (131), S = -60 + s.pick (121), keytrack = -10 + s.pick (91);
            const int B = hp ? s.pick (41) : 0;
            const int R = c < 50 ? 56 : 81;
            // How far the envelope moves the cutoff while a note is held, cut towards zero. With c
            // = 50, E = -60 and S = 50, K is -3000 / 99 = -30; 50 - 30 = 20 is below 56, so c
            // becomes 56 + 30 = 86 and the held note ends up at 56.
            const int K = S * E / 99;
            if (c + K < 56)
                c = K < -42 ? 99 : 56 - K;
            layer (l, "fType", hp ? 1 : 0);
            layer (l, "fA", c);
            layer (l, "fRes", Source::of (r, R));
            layer (l, "fKt", keytrack);
            layer (l, "fB", B);
            // Drawn only for the high-pass type, and before the velocity amount below, which is
            // why it has a line of its own.
            const int egB = hp ? -30 + s.pick (61) : 0;
            layer (l, "fEgA", E);
            layer (l, "fVelA", s.pick (51));
            layer (l, "fEgB", egB);

            // The filter envelope is drawn from the release times back to the start level.
            layer (l, "fegReleaseT", 20 + s.pick (61));
            layer (l, "fegSlopeT", 20 + s.pick (69));
            layer (l, "fegDecayT", 20 + s.pick (66));
            layer (l, "fegAttackT", s.pick (86));
            layer (l, "fegRelease", -50 + s.pick (101));
            layer (l, "fegBreak", -99 + s.pick (199));
            layer (l, "fegAttack", -99 + s.pick (199));
            layer (l, "fegStart", -99 + s.pick (199));
            // No draw here: the sustain was needed for the cutoff above and is written with the
            // value it had there.
            layer (l, "fegSustain", S);

            const bool moves = s.u() < 0.5f;
            motion = motion || moves;
            // The motion works on a copy of the cutoff and hands back the moved one, while its own
            // draws come from this source through "shared".
            if (moves)
                c = shared ([&] (ProgramRandom& random) {
                    int cutoff = c;
                    rollFilterMotion (LayerWriter { out.target, l }, random, cutoff);
                    return cutoff;
                });
            // The second write of this id. Only the final value is compared, so this is the one
            // that counts, moved or not.
            layer (l, "fA", c);

            layer (l, "aVel", s.pick (61));
            layer (l, "aPan", -55 + s.pick (111));
            // Whichever case applies, exactly one draw is taken: 98 to 116 for the first layer, 70
            // to 108 for the second, and 50 to 76 for a second layer with a click wave.
            layer (l, "aLvl", l == 0 ? 98 + s.pick (19) : (click ? 50 + s.pick (27) : 70 + s.pick (39)));
            clickOnLayerB = clickOnLayerB || (l == 1 && click);

            // The amplifier envelope, again from the end backwards. Its levels stay high, with a
            // sustain of 52 to 99, a break of 50 to 99 and an attack of 75 to 99.
            layer (l, "aegReleaseT", 30 + s.pick (47));
            layer (l, "aegSlopeT", 40 + s.pick (45));
            layer (l, "aegDecayT", 30 + s.pick (51));
            layer (l, "aegAttackT", s.pick (79));
            layer (l, "aegSustain", 52 + s.pick (48));
            layer (l, "aegBreak", 50 + s.pick (50));
            layer (l, "aegAttack", 75 + s.pick (25));
            layer (l, "aegStart", s.pick (51));

            // If the filter motion was rolled, LFO 2 is left to it, and no draw is spent on it
            // here, not even the chance.
            for (int n = 1; n <= (moves ? 1 : 2); ++n)
            {
                if (s.u() >= 0.6f)
                    continue;
                const juce::String lfo = "l" + juce::String (n);
                int pitch = 0;
                // Seven LFOs in ten leave the pitch alone. Of the others, most move it by up to 5
                // either way and the rest by up to 60; v is drawn in both cases.
                if (s.u() >= 0.7f)
                {
                    const float k = s.u(), v = s.u();
                    pitch = k < 0.7f ? -5 + Source::of (v, 11) : -60 + Source::of (v, 121);
                }
                layer (l, lfo + "Pitch", pitch);
                layer (l, lfo + "Key", s.u() < 0.6f ? 1 : 0);
                layer (l, lfo + "Fade", s.pick (71));
                // The amplitude depth is 0 unless its 30 in 100 chance comes up, then -40 to 40.
                // It is written either way.
                int amp = 0;
                if (s.u() < 0.3f)
                    amp = -40 + s.pick (81);
                layer (l, "aL" + juce::String (n), amp);
                layer (l, "fL" + juce::String (n) + "A", -60 + s.pick (121));
                layer (l, lfo + "Freq", 5 + s.pick (71));
                layer (l, lfo + "Wave", s.pick (18));
                // A synced LFO keeps the free rate written above and adds a division of 0 to 11.
                if (s.u() < 0.25f)
                {
                    layer (l, lfo + "Sync", 1);
                    layer (l, lfo + "Div", s.pick (12));
                    lfoSynced = true;
                }
                if (s.u() < 0.3f)
                    layer (l, lfo + "Delay", 20 + s.pick (51));
            }
        }

        // One pitch envelope serves the whole program, so it stands outside the layer loop. The
        // layers scale it with their own "pegInt".
        pitchEnvelope = s.u() < 0.25f;
        if (pitchEnvelope)
        {
            set ("pegReleaseT", 20 + s.pick (41));
            set ("pegDecayT", 20 + s.pick (51));
            set ("pegAttackT", s.pick (61));
            set ("pegRelease", -10 + s.pick (21));
            set ("pegAttack", -40 + s.pick (81));
            set ("pegStart", -40 + s.pick (81));
        }

        const ProgramWriter program { out.target };
        for (int slot = 1; slot <= 3; ++slot)
        {
            // The first insert is used in 85 of 100 programs, the second and third in 65 each. A
            // slot that is passed over costs one draw.
            if (s.u() >= (slot == 1 ? 0.85f : 0.65f))
                continue;
            // The flag is drawn before the type, and both before the shared routine takes over the
            // source.
            const bool flag = s.u() < 0.5f;
            const int type = 1 + s.pick (17);
            // The routine returns nothing of interest; the 0 is there because "shared" hands a
            // value back.
            shared ([&] (ProgramRandom& random) {
                rollInsertEffect (program, random, slot, type, flag, true, 15, 70);
                return 0;
            });
        }
        // The first send chooses among the types 1 to 8 and 10, the second among the reverbs 13 to
        // 15 only.
        const std::vector<int> sendLists[2] = { { 2, 3, 4, 5, 6, 7, 8, 1, 10 }, { 13, 14, 15 } };
        for (int slot = 1; slot <= 2; ++slot)
        {
            if (s.u() >= (slot == 1 ? 0.85f : 0.9f))
                continue;
            ++sends;
            // Type and values are drawn in one go, so the state passes from one to the other
            // inside the same generator.
            const auto [type, params] = shared ([&] (ProgramRandom& random) {
                const int t = pickFromList (random, sendLists[slot - 1]);
                return std::pair { t, rollEffectParams (random, t, false, true) };
            });
            // The level is drawn after the effect's values: 10 to 80 for the first send, 20 to 100
            // for the second.
            program.masterFx (slot, type, params, slot == 1 ? 10 + s.pick (71) : 20 + s.pick (81));
        }

        arpeggio = s.u() < 0.2f;
        if (arpeggio)
        {
            // Drawn first although it is written last. It stays 0 in 70 of 100 arpeggios and is
            // otherwise 60 to 127.
            int velocity = 0;
            if (s.u() < 0.3f)
                velocity = 60 + s.pick (68);
            set ("arpOn", 1);
            set ("arpGate", 20 + s.pick (81));
            set ("arpOct", 1 + s.pick (4));
            set ("arpRes", s.pick (7));
            set ("arpPat", s.pick (12));
            set ("arpVel", velocity);
        }
        equaliser = s.u() < 0.4f;
        if (equaliser)
        {
            // The bands are drawn from high to low: gains of -5 to 5 outside and -4 to 4 in the
            // middle, with the middle's frequency at 300 to 5000.
            set ("eqHi", -5 + s.pick (11));
            set ("eqMidHz", 300 + s.pick (4701));
            set ("eqMid", -4 + s.pick (9));
            set ("eqLo", -5 + s.pick (11));
        }
        set ("volume", 108 + s.pick (11));
        // The number, 100 to 999, is drawn before the word, though the word stands in front of it.
        // Written inside the one expression, the order of the two draws would be less plain.
        const int number = 100 + s.pick (900);
        name = juce::String (words[s.pick (16)]) + " " + juce::String (number);
    }
};

// Each id's last written value.
std::map<juce::String, float> finalValues (const RecordingTarget& r)
{
    std::map<juce::String, float> values;
    for (const auto& [id, value] : r.writes)
        values[id] = value;
    return values;
}
} // namespace

// After the layer count, voice and bend: both layers' waves, pitch, filter,
// envelopes, level and LFOs, the pitch envelope, the effects, arpeggiator,
// EQ, volume and name, each value drawn in its place; a second layer playing
// a click wave sits at 50 to 76.
TEST (GullwindPrograms, SuperRandomDrawsTheWholeProgramInItsOrder)
{
    // How many of the 400 seeds took each branch; "sends" adds up slots and can count two for one
    // seed.
    int two = 0, clicks = 0, motion = 0, highPass = 0, synced = 0, pitchEnvelopes = 0, arps = 0, eqs = 0, sends = 0;
    for (std::uint32_t seed = 1; seed < 800; seed += 2)
    {
        SCOPED_TRACE (seed);
        const SuperRandomByHand expected (seed);
        RecordingTarget actual;
        // The name is drawn last, so it agrees only if every draw before it was taken in step.
        EXPECT_EQ (buildSuperRandomProgram (actual.target, seed), expected.name);
        // The waves' seeds are compared apart, since the final values show only which slot a layer
        // plays.
        EXPECT_EQ (actual.userWaves, expected.out.userWaves);
        const auto want = finalValues (expected.out), got = finalValues (actual);
        // First every expected id must be there with its value, then the second loop looks for ids
        // that were written without being expected. Either loop alone would miss half of the
        // differences.
        for (const auto& [id, value] : want)
        {
            const auto found = got.find (id);
            if (found == got.end())
                ADD_FAILURE() << id << " not written, expected " << value;
            else if (found->second != value)
                ADD_FAILURE() << id << " is " << found->second << ", expected " << value;
        }
        for (const auto& [id, value] : got)
            if (want.count (id) == 0)
                ADD_FAILURE() << id << " written (" << value << ") but not drawn";
        // One wrong draw shifts all that follow, so the first seed that fails says enough and the
        // others would only repeat it.
        if (::testing::Test::HasFailure())
            break;
        // Checks the level against its stated limits directly, not only against the program
        // written out by hand.
        if (expected.clickOnLayerB)
        {
            const float level = actual.last ("o2_aLvl");
            EXPECT_TRUE (level >= 50.0f && level <= 76.0f) << level;
        }
        two += expected.twoLayers ? 1 : 0;
        clicks += expected.clickOnLayerB ? 1 : 0;
        motion += expected.motion ? 1 : 0;
        highPass += expected.highPass ? 1 : 0;
        synced += expected.lfoSynced ? 1 : 0;
        pitchEnvelopes += expected.pitchEnvelope ? 1 : 0;
        arps += expected.arpeggio ? 1 : 0;
        eqs += expected.equaliser ? 1 : 0;
        sends += expected.sends;
    }
    // Every branch was taken somewhere among the seeds.
    if (::testing::Test::HasFailure())
        return;
    for (const int count : { two, clicks, motion, highPass, synced, pitchEnvelopes, arps, eqs, sends })
        EXPECT_GT (count, 0);
    // 400 seeds were run, so a count below 400 shows that programs with a single layer occurred as
    // well.
    EXPECT_LT (two, 400);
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
    // The counts add up to the 39 programs, and category 13 or any other stray number would make
    // an extra entry.
    const std::map<int, int> expected { { 8, 6 }, { 4, 5 }, { 10, 5 }, { 12, 5 }, { 5, 4 }, { 6, 3 }, { 3, 2 },
                                        { 7, 2 }, { 9, 2 },  { 11, 2 }, { 0, 1 },  { 1, 1 }, { 2, 1 } };
    EXPECT_EQ (perCategory, expected);

    GullwindAudioProcessor processor;
    for (const auto& p : programs)
    {
        RecordingTarget r;
        p.program (r.target);
        SCOPED_TRACE (p.name);
        // Has to come before the next line, since front on an empty list is undefined.
        ASSERT_FALSE (r.writes.empty());
        EXPECT_EQ (r.writes.front().first, "mode");
        // Factory programs use catalogue waves only, which is why loading one can leave all user
        // slots empty.
        EXPECT_TRUE (r.userWaves.empty());
        EXPECT_EQ (r.last ("o1_hiWave"), r.last ("o1_loWave"));
        for (const auto& w : r.writes)
        {
            auto* parameter = processor.apvts.getParameter (w.first);
            ASSERT_NE (parameter, nullptr) << w.first;
            // The limits are in the parameter's own units, the same as the written values. Nothing
            // is held to its range here, so a wrong number in a program shows up instead of being
            // clamped.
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
    // Index 25 is "Deck Organ".
    programs[25].program (organ.target);
    const int drawbar = findWaveIndex ("Drawbar Organ");
    // The whole list in its order, so an additional write fails as well. The volume is absent
    // because this program leaves it at the default.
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
    // These three writes are the complete program; every other value has to come from the
    // defaults.
    EXPECT_EQ (init.writes, (std::vector<std::pair<juce::String, float>> {
                                { "mode", 0 }, { "o1_hiWave", saw }, { "o1_loWave", saw } }));

    // "Hydrophonics" prepares the arpeggio but leaves it off.
    RecordingTarget hydro;
    // The pattern and octaves are written while "arpOn" is not, so switching the arpeggio on by
    // hand finds them ready.
    programs[2].program (hydro.target);
    EXPECT_FALSE (hydro.wrote ("arpOn"));
    EXPECT_EQ (hydro.last ("arpPat"), 7.0f);
    EXPECT_EQ (hydro.last ("arpOct"), 3.0f);
}

TEST (GullwindPrograms, WritersBuildTheirIds)
{
    RecordingTarget r;
    const ProgramWriter program { r.target };
    // Three values are given, so p1 to p3 are written and p4 is not touched. The return level of
    // 100 is written without being passed in.
    program.masterFx (2, 13, { 1, 2, 3 }, 40);
    // Seven values are given, and those beyond the fifth are ignored.
    program.insertFx (3, 2, { 1, 2, 3, 4, 5, 6, 7 }, 20);
    // The arguments are legato and glide; calling it at all is what switches the voice to mono.
    program.mono (false, 0);
    const LayerWriter b { r.target, 1 };
    // set returns the writer, so calls can be chained. For the LFO the arguments are its number
    // counted from 1, the wave 4, the rate 10, then the depths for pitch 3, filter 2 and amplitude
    // 1.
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

    // These helpers take every index from 0 and write it from 1: layer 0 with LFO 1 gives
    // "o1_l2Freq", and slot 0 gives "mfx1_send".
    EXPECT_EQ (layerParamId (1, "fA"), "o2_fA");
    EXPECT_EQ (lfoParamId (0, 1, "Freq"), "o1_l2Freq");
    EXPECT_EQ (slotParamId ("mfx", 0, "send"), "mfx1_send");
    // The octave is the note divided by 12, less 1: 60 / 12 - 1 = 4 and 0 / 12 - 1 = -1. The note
    // 128 is held to 127, which is 10 x 12 + 7, so G in octave 9.
    EXPECT_EQ (noteName (60), "C4");
    EXPECT_EQ (noteName (61), "C#4");
    EXPECT_EQ (noteName (0), "C-1");
    EXPECT_EQ (noteName (128), "G9") << "clamped to 0..127";
}

namespace
{
// What a factory program's layer differs from the defaults in: its wave,
// footage (1 16', 2 8', 3 4'), transpose, tune, reverse, skip attack, start
// delay, pitch slope (-1: not written), LFO 1 and LFO 2 waveforms (-1: the LFO
// is not used) and whether the filter is "Low-Pass + High-Pass".
struct FactoryLayer
{
    const char* wave = nullptr; // null: the program has no such layer
    // The starting values equal the fallbacks the test uses for ids a program does not write, so a
    // row needs to name only what differs.
    int octave = 2, transpose = 0, tune = 0;
    bool reverse = false, skipAttack = false;
    int delay = 0, pitchSlope = -1, lfo1 = -1, lfo2 = -1;
    bool highPass = false;
};

// One line of the table: what a listed program must write, checked against what it does write.
struct FactoryRow
{
    const char* name;
    int category;
    FactoryLayer a, b;
    std::vector<std::pair<const char*, int>> effects; // slot prefix and type
    // 105 also stands for a program that does not write its volume.
    int volume;
    int voice; // -1 poly, else the glide of a mono program
    bool legato;
};

// Starts a layer with just its wave. The helpers below take a layer by value and return the
// changed copy, so they can be nested in any order within one table entry.
FactoryLayer factoryWave (const char* name) { FactoryLayer l; l.wave = name; return l; }
FactoryLayer withPitch (FactoryLayer l, int octave, int transpose, int tune)
{
    l.octave = octave;
    l.transpose = transpose;
    l.tune = tune;
    return l;
}
// The second LFO is unused unless given. To set only the second one, pass -1 for the first, as
// "Whisper Waves" does.
FactoryLayer withLfos (FactoryLayer l, int first, int second = -1)
{
    l.lfo1 = first;
    l.lfo2 = second;
    return l;
}
FactoryLayer withHighPass (FactoryLayer l)
{
    l.highPass = true;
    return l;
}

} // namespace

TEST (GullwindPrograms, EachFactoryProgramPlaysItsWavesPitchesLfosAndEffects)
{
    // LFO waveform choices.
    constexpr int tri = 0, sine = 3, glide = 13, driftSlow = 15, drift = 16;
    auto reversed = [] (FactoryLayer l) { l.reverse = true; return l; };
    auto skipping = [] (FactoryLayer l) { l.skipAttack = true; return l; };
    auto delayed = [] (FactoryLayer l, int ms) { l.delay = ms; return l; };
    auto sloped = [] (FactoryLayer l, int slope) { l.pitchSlope = slope; return l; };
    // Its wave is null, which marks the second layer as absent and makes the expected "mode" 0.
    const FactoryLayer none;

    // In the order of the factory list, since rows and programs are paired by index. The first row
    // reads: Dolphin Clicks, transposed by 12 and tuned by 1200, a triangle on LFO 1, a delay of
    // 700; then Soft Ah an octave setting lower with its attack skipped.
    const std::vector<FactoryRow> rows {
        { "Dolphin Drift", 8, delayed (withLfos (withPitch (factoryWave ("Dolphin Clicks"), 2, 12, 1200), tri), 700),
          skipping (withLfos (withPitch (factoryWave ("Soft Ah"), 1, -4, 400), sine, tri)),
          { { "ifx1", 6 }, { "ifx2", 1 }, { "mfx1", 2 }, { "mfx2", 14 } }, 100, -1, false },
        { "Ember Fifths", 8, reversed (withPitch (factoryWave ("Tide Sweep"), 1, 0, 0)),
          withLfos (withPitch (factoryWave ("Bamboo Breath"), 2, 12, -500), tri),
          { { "ifx1", 1 }, { "ifx2", 7 }, { "mfx1", 8 }, { "mfx2", 15 } }, 100, -1, false },
        { "Hydrophonics", 8, withHighPass (withPitch (factoryWave ("Noise Spectrum"), 1, -2, 893)), factoryWave ("Bamboo Breath"),
          { { "ifx1", 7 }, { "ifx2", 9 }, { "mfx1", 4 }, { "mfx2", 15 } }, 104, -1, false },
        { "Swirling Shoals", 8, withHighPass (withLfos (factoryWave ("Glass Choir"), sine)), withHighPass (delayed (factoryWave ("Stream Flow"), 6)),
          { { "ifx1", 11 }, { "ifx2", 1 }, { "mfx1", 7 }, { "mfx2", 15 } }, 104, -1, false },
        { "Sonar Drift", 8, withPitch (factoryWave ("Sonar Clicks"), 3, 7, 0), withLfos (factoryWave ("Airy Vox"), driftSlow),
          { { "ifx1", 1 }, { "ifx2", 6 }, { "mfx2", 14 } }, 105, -1, false },
        { "Tide Turner", 8, withLfos (factoryWave ("Tide Sweep"), tri), reversed (withLfos (withPitch (factoryWave ("Tide Sweep"), 2, 0, 9), tri)),
          { { "ifx1", 1 }, { "mfx1", 2 }, { "mfx2", 13 } }, 105, -1, false },
        { "Glass Lagoon", 4, withLfos (factoryWave ("Glass Choir"), sine), withPitch (factoryWave ("Airy Vox"), 2, 0, 7),
          { { "mfx1", 2 }, { "mfx2", 14 } }, 105, -1, false },
        { "Ooh Tide Choir", 4, factoryWave ("Choir Ooh"), withPitch (factoryWave ("Soft Ah"), 2, 0, -6),
          { { "mfx1", 3 }, { "mfx2", 14 } }, 105, -1, false },
        { "Moonlit Choir", 4, withPitch (factoryWave ("Glass Choir"), 3, 0, 0), factoryWave ("Choir Ooh"),
          { { "mfx1", 3 }, { "mfx2", 13 } }, 105, -1, false },
        { "Siren Voices", 4, withLfos (factoryWave ("Soft Ah"), sine), withPitch (factoryWave ("Breakwater Whistle"), 3, 0, 0),
          { { "mfx1", 6 }, { "mfx2", 14 } }, 105, -1, false },
        { "Whisper Waves", 4, withLfos (factoryWave ("Noise Spectrum"), -1, driftSlow), withPitch (factoryWave ("Airy Vox"), 2, 0, 6),
          { { "ifx1", 10 }, { "mfx2", 15 } }, 105, -1, false },
        { "Breezy Air Pad", 5, withLfos (factoryWave ("Airy Vox"), tri), withLfos (withPitch (factoryWave ("White Pad"), 3, 0, 5), tri),
          { { "ifx1", 1 }, { "mfx2", 13 } }, 105, -1, false },
        { "Bamboo Breeze", 5, factoryWave ("Bamboo Breath"), withPitch (factoryWave ("Breakwater Whistle"), 3, 0, 0),
          { { "mfx1", 6 }, { "mfx2", 14 } }, 105, -1, false },
        { "Haze Current", 5, withLfos (factoryWave ("Air Vortex"), drift), withPitch (factoryWave ("Analog Strings"), 2, 0, -8),
          { { "ifx1", 1 }, { "mfx2", 14 } }, 105, -1, false },
        { "Seafoam Strings", 3, factoryWave ("Ensemble Strings"), withPitch (factoryWave ("Ensemble Strings"), 2, 4, -393),
          { { "ifx1", 12 }, { "mfx1", 3 }, { "mfx2", 14 } }, 105, -1, false },
        { "Lighthouse Strings", 3, factoryWave ("Analog Strings"), withPitch (factoryWave ("Dream Strings"), 2, 0, 7),
          { { "mfx1", 3 }, { "mfx2", 14 } }, 105, -1, false },
        { "Super Surf", 6, factoryWave ("Super Saw"), withPitch (factoryWave ("Super Saw"), 3, 0, 10),
          { { "ifx1", 2 }, { "mfx1", 7 }, { "mfx2", 13 } }, 105, -1, false },
        { "PWM Current", 6, withLfos (factoryWave ("Detuned PWM"), tri), none, { { "ifx1", 3 }, { "mfx2", 13 } }, 105, -1, false },
        { "Tide Pluck", 6, factoryWave ("Saw"), withPitch (factoryWave ("Glass Choir"), 3, 0, 0), { { "ifx1", 7 }, { "mfx2", 15 } }, 105,
          -1, false },
        { "Gull Lead", 7, withLfos (factoryWave ("Saw"), sine), withLfos (withPitch (factoryWave ("Square"), 2, 0, 8), sine),
          { { "mfx1", 6 }, { "mfx2", 13 } }, 105, 40, true },
        { "Dolphin Lead", 7, factoryWave ("Dolphin Whistle"), withLfos (withPitch (factoryWave ("Sine"), 3, 0, 0), sine),
          { { "mfx1", 6 }, { "mfx2", 14 } }, 105, 30, true },
        { "Deep Current Bass", 9, withPitch (factoryWave ("Saw"), 1, 0, 0), withPitch (factoryWave ("Sine"), 1, 0, 0), {}, 110, 0, false },
        { "Undertow Bass", 9, withPitch (factoryWave ("Square"), 1, 0, 0), none, { { "ifx1", 16 } }, 110, 0, false },
        { "Coral Bells", 2, factoryWave ("Digital Bell"), withPitch (factoryWave ("Glass Bell"), 3, 0, 4),
          { { "mfx1", 2 }, { "mfx2", 15 } }, 92, -1, false },
        { "Harbour Keys", 0, factoryWave ("Tine Keys"), withPitch (factoryWave ("Glass Choir"), 3, 0, 0),
          { { "ifx1", 2 }, { "mfx2", 13 } }, 105, -1, false },
        { "Deck Organ", 1, factoryWave ("Drawbar Organ"), none, { { "ifx1", 3 }, { "ifx2", 10 }, { "mfx2", 13 } }, 105, -1,
          false },
        { "Ocean Swell", 10, factoryWave ("Surf Swell"), withPitch (factoryWave ("Hydrophone"), 1, 0, 0),
          { { "ifx1", 16 }, { "mfx2", 14 } }, 105, -1, false },
        { "Reef Sparkle", 10, withPitch (factoryWave ("Reef Sparkle"), 3, 0, 0), factoryWave ("Glass Choir"),
          { { "mfx1", 6 }, { "mfx2", 14 } }, 105, -1, false },
        { "Whale Call", 10, factoryWave ("Whale Song"), withPitch (factoryWave ("Hydrophone"), 1, 0, 0),
          { { "ifx1", 16 }, { "mfx2", 14 } }, 105, -1, false },
        { "Bubble Choir Pad", 10, factoryWave ("Bubble Choir"), withPitch (factoryWave ("Airy Vox"), 2, 0, -7),
          { { "mfx1", 2 }, { "mfx2", 14 } }, 105, -1, false },
        { "Rain Stream", 10, factoryWave ("Stream Flow"), withPitch (factoryWave ("Bubble Choir"), 3, 0, 0), { { "mfx2", 13 } }, 105, -1,
          false },
        { "Sonar Arp", 11, factoryWave ("Glass Bell"), withPitch (factoryWave ("Sonar Clicks"), 3, 0, 0),
          { { "ifx1", 7 }, { "mfx2", 15 } }, 72, -1, false },
        { "Lagoon Arp", 11, factoryWave ("Tine Keys"), withPitch (factoryWave ("Bamboo Breath"), 3, 0, 0),
          { { "ifx1", 7 }, { "mfx1", 2 }, { "mfx2", 13 } }, 105, -1, false },
        { "Breakwater Breeze", 12, withHighPass (withLfos (factoryWave ("Breakwater Whistle"), driftSlow)),
          withHighPass (withLfos (withPitch (factoryWave ("Noise Spectrum"), 3, 0, 0), drift)),
          { { "ifx1", 17 }, { "ifx2", 1 }, { "mfx2", 14 } }, 127, -1, false },
        { "Dune Grass", 12, withLfos (factoryWave ("Bamboo Breath"), sine), withHighPass (sloped (withPitch (factoryWave ("Swish"), 2, 12, 0), 3)),
          { { "ifx1", 17 }, { "ifx2", 10 }, { "mfx1", 3 }, { "mfx2", 13 } }, 127, -1, false },
        { "Pulse Mistral", 12, withHighPass (withLfos (factoryWave ("Pulse 25%"), glide)),
          withHighPass (withLfos (withPitch (factoryWave ("Pulse 10%"), 3, 0, 6), sine)),
          { { "ifx1", 17 }, { "ifx2", 3 }, { "mfx2", 15 } }, 127, -1, false },
        { "Sea Oat Lullaby", 12, withLfos (factoryWave ("Triangle"), tri), withLfos (withPitch (factoryWave ("Airy Vox"), 3, 0, -5), driftSlow),
          { { "ifx1", 17 }, { "mfx1", 2 }, { "mfx2", 14 } }, 112, -1, false },
        { "Zephyr Veil", 12, withLfos (factoryWave ("White Pad"), drift), withHighPass (withLfos (withPitch (factoryWave ("Air Vortex"), 2, 7, 0), driftSlow)),
          { { "ifx1", 17 }, { "ifx2", 9 }, { "mfx2", 13 } }, 118, -1, false },
        { "Init Preset", 5, factoryWave ("Saw"), none, {}, 105, -1, false },
    };

    const auto& programs = getFactoryPrograms();
    // The loop reads both lists with one index, so different lengths must end the test here.
    ASSERT_EQ (programs.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        const auto& program = programs[i];
        SCOPED_TRACE (row.name);
        EXPECT_STREQ (program.name, row.name);
        EXPECT_EQ (program.category, row.category);
        RecordingTarget r;
        program.program (r.target);
        // Gives the default for an id that was not written. A program may therefore leave a
        // default out or write it, and both pass.
        auto valueOf = [&r] (const juce::String& id, float fallback) { return r.wrote (id) ? r.last (id) : fallback; };

        EXPECT_EQ (r.last ("mode"), row.b.wave != nullptr ? 1.0f : 0.0f);
        const FactoryLayer* layers[2] = { &row.a, &row.b };
        for (int layer = 0; layer < 2; ++layer)
        {
            const auto& l = *layers[layer];
            const juce::String o = "o" + juce::String (layer + 1) + "_";
            if (l.wave == nullptr)
            {
                // An absent layer has no wave to look up, so the rest of the checks are skipped
                // for it.
                EXPECT_FALSE (r.wrote (o + "hiWave"));
                continue;
            }
            const float index = (float) findWaveIndex (l.wave);
            // Turns the index back into a name, which shows that the lookup found this very wave
            // and that the table has no misspelt one.
            ASSERT_EQ (juce::String (getWaveCatalogue()[(size_t) index].name), juce::String (l.wave));
            EXPECT_EQ (r.last (o + "hiWave"), index);
            EXPECT_EQ (r.last (o + "loWave"), index);
            EXPECT_EQ (valueOf (o + "octave", 2), (float) l.octave);
            EXPECT_EQ (valueOf (o + "transpose", 0), (float) l.transpose);
            EXPECT_EQ (valueOf (o + "tune", 0), (float) l.tune);
            EXPECT_EQ (valueOf (o + "hiRev", 0), l.reverse ? 1.0f : 0.0f);
            EXPECT_EQ (valueOf (o + "loRev", 0), l.reverse ? 1.0f : 0.0f);
            EXPECT_EQ (valueOf (o + "hiOfs", 0), l.skipAttack ? 1.0f : 0.0f);
            EXPECT_EQ (valueOf (o + "loOfs", 0), l.skipAttack ? 1.0f : 0.0f);
            EXPECT_EQ (valueOf (o + "delay", 0), (float) l.delay);
            // No default is assumed for the slope: where the table gives none, the id must not be
            // written at all.
            if (l.pitchSlope >= 0)
                EXPECT_EQ (r.last (o + "pSlope"), (float) l.pitchSlope);
            else
                EXPECT_FALSE (r.wrote (o + "pSlope"));
            EXPECT_EQ (valueOf (o + "fType", 0), l.highPass ? 1.0f : 0.0f);
            // The wave stands for the whole LFO here: if it is not written, the LFO counts as
            // unused.
            const int expectedLfo[2] = { l.lfo1, l.lfo2 };
            for (int k = 0; k < 2; ++k)
            {
                const auto id = o + "l" + juce::String (k + 1) + "Wave";
                if (expectedLfo[k] < 0)
                    EXPECT_FALSE (r.wrote (id)) << id;
                else
                    EXPECT_EQ (r.last (id), (float) expectedLfo[k]) << id;
            }
        }

        // All five slots are visited, not only the ones in the row, so an effect that a program
        // sets without being listed fails. No row names "ifx3", so it must be off in all of them.
        for (const char* prefix : { "ifx1", "ifx2", "ifx3", "mfx1", "mfx2" })
        {
            int type = 0;
            // A slot that the row does not list keeps type 0, and then its switch has to be off
            // too.
            for (const auto& e : row.effects)
                if (juce::String (e.first) == prefix)
                    type = e.second;
            EXPECT_EQ (valueOf (juce::String (prefix) + "_type", 0), (float) type) << prefix;
            EXPECT_EQ (valueOf (juce::String (prefix) + "_on", 0), type != 0 ? 1.0f : 0.0f) << prefix;
        }
        EXPECT_EQ (valueOf ("volume", 105), (float) row.volume);
        EXPECT_EQ (valueOf ("voiceMode", 0), row.voice >= 0 ? 1.0f : 0.0f);
        // Legato and glide mean something only for mono programs, such as "Gull Lead" with 40 and
        // legato on, and are left unchecked for the others.
        if (row.voice >= 0)
        {
            EXPECT_EQ (r.last ("legato"), row.legato ? 1.0f : 0.0f);
            EXPECT_EQ (r.last ("porta"), (float) row.voice);
        }
    }

    // The two arpeggio programs switch it on with their pattern and gate.
    RecordingTarget sonar, lagoon;
    programs[31].program (sonar.target);
    programs[32].program (lagoon.target);
    // The five numbers are pattern, resolution, octaves, gate and velocity, in the order of the
    // checks below. The recorders are pointed to, not copied, as their callbacks belong to the
    // originals.
    const std::vector<std::pair<RecordingTarget*, std::array<float, 5>>> arps { { &sonar, { 0, 2, 2, 50, 0 } },
                                                                               { &lagoon, { 8, 2, 2, 60, 0 } } };
    for (const auto& [r, values] : arps)
    {
        EXPECT_EQ (r->last ("arpOn"), 1.0f);
        EXPECT_EQ (r->last ("arpPat"), values[0]);
        EXPECT_EQ (r->last ("arpRes"), values[1]);
        EXPECT_EQ (r->last ("arpOct"), values[2]);
        EXPECT_EQ (r->last ("arpGate"), values[3]);
        EXPECT_EQ (r->last ("arpVel"), values[4]);
    }
}
