// Wavelorn's arpeggiator and effect values: the step lengths at a tempo,
// the note order of every mode, the generated rhythms, a key released
// mid-run, and the delay and shifter values the effect section derives.

#include "WavelornTestRig.h"

#include "hosted/wavelorn/engine/EffectUnits.h"

using namespace WavelornTest;

namespace
{
struct ArpRun
{
    std::vector<std::int64_t> stepSamples;
    std::vector<int> notes;
};

// Renders one sample at a time and records each step's sample and the note
// it sounds; `atStep` runs before step k is taken.
template <typename EngineType>
ArpRun runArp (Rig<EngineType>& rig, int steps, const std::function<void (int)>& atStep = {})
{
    ArpRun run;
    auto last = rig.engine.stepCounter;
    for (std::int64_t s = 0; (int) run.stepSamples.size() < steps && s < (std::int64_t) steps * 6000; ++s)
    {
        rig.render (1);
        if (rig.engine.stepCounter != last)
        {
            last = rig.engine.stepCounter;
            run.stepSamples.push_back (s);
            run.notes.push_back (rig.engine.arpSoundingCount > 0 ? rig.engine.arpSoundingNotes[0] : -1);
            if (atStep)
                atStep ((int) run.stepSamples.size());
        }
    }
    return run;
}

template <typename EngineType>
void setUpArp (Rig<EngineType>& rig, int mode)
{
    rig.engine.hostTempoValid = true;
    rig.engine.hostTempo = 120.0;
    rig.live.set ("ArpMode", (float) mode);
    rig.live.set ("ArpClock", 4.0f); // 1/16
    rig.live.set ("ArpSwing", 0.0f);
    rig.render (16);
    for (int n : { 60, 64, 67 })
        rig.note (n);
}
} // namespace

TEST (WavelornArpeggiator, SixteenthsAt120BpmAlternate5512And5513Samples)
{
    auto check = [] (auto& rig) {
        setUpArp (rig, 1);
        const auto run = runArp (rig, 9);
        ASSERT_EQ (run.stepSamples.size(), 9u);
        std::vector<std::int64_t> gaps;
        for (size_t i = 1; i < run.stepSamples.size(); ++i)
            gaps.push_back (run.stepSamples[i] - run.stepSamples[i - 1]);
        for (size_t i = 0; i < gaps.size(); ++i)
        {
            EXPECT_TRUE (gaps[i] == 5512 || gaps[i] == 5513) << i << ": " << gaps[i];
            if (i > 0)
                EXPECT_NE (gaps[i], gaps[i - 1]) << "the half sample carries over";
        }
        EXPECT_EQ (run.stepSamples.back() - run.stepSamples.front(), 4 * 11025) << "eight steps are one bar of 16ths";
        EXPECT_EQ (run.notes, (std::vector<int> { 60, 64, 67, 60, 64, 67, 60, 64, 67 })) << "Up";
    };
    Rig<NativeEngine> native (44100.0);
    check (native);
    Rig<OriginalEngine> original (44100.0);
    check (original);
}

TEST (WavelornArpeggiator, UpAndDownTurnsAtBothEndsAndAReleasedKeyNeverIndexesPastTheList)
{
    Rig<NativeEngine> rig (44100.0);
    setUpArp (rig, 3);
    const auto run = runArp (rig, 9);
    EXPECT_EQ (run.notes, (std::vector<int> { 60, 64, 67, 64, 60, 64, 67, 64, 60 }));

    // At the top (the index on the last note), the top key goes: the list
    // shrinks under the index and the run turns within it.
    Rig<NativeEngine> released (44100.0);
    setUpArp (released, 3);
    const auto cut = runArp (released, 8, [&] (int step) {
        if (step == 3)
            released.release (67);
    });
    EXPECT_EQ (cut.notes[2], 67);
    for (size_t i = 3; i < cut.notes.size(); ++i)
        EXPECT_TRUE (cut.notes[i] == 60 || cut.notes[i] == 64) << i << ": " << cut.notes[i];
    EXPECT_GE (released.engine.stepIndex, 0);
    EXPECT_LT (released.engine.stepIndex, 2);

    // Every mode, with keys going one by one mid-run down to none.
    for (int mode = 1; mode <= 7; ++mode)
    {
        SCOPED_TRACE (mode);
        Rig<NativeEngine> r (44100.0);
        setUpArp (r, mode);
        for (int b = 0; b < 600; ++b)
        {
            if (b == 150)
                r.release (64);
            if (b == 300)
                r.release (60);
            if (b == 450)
                r.release (67);
            r.render (64);
            ASSERT_TRUE (allFinite (r.buffer));
        }
        EXPECT_EQ (r.engine.arpSoundingCount, 0) << "nothing left sounding once every key is up";
    }
}

TEST (WavelornEffects, DelayClockAndShifterValues)
{
    // 1/16 at 120 BPM is 125 ms in both engines.
    Rig<NativeEngine> native;
    native.engine.hostTempoValid = true;
    native.engine.hostTempo = 120.0;
    native.live.set ("DelayClock", 3.0f);
    native.render (64);
    EXPECT_FLOAT_EQ (native.engine.layerParams[0].effects.delayTime, 125.0f);
    Rig<OriginalEngine> original;
    original.engine.hostTempoValid = true;
    original.engine.hostTempo = 120.0;
    original.live.set ("DelayClock", 3.0f);
    original.live.set ("DelayMode", 1.0f);
    original.render (64);
    EXPECT_FLOAT_EQ (original.engine.layerParams[0].effects.delayLeftTime, 125.0f);
    EXPECT_FLOAT_EQ (original.engine.layerParams[0].effects.delayRightTime, 125.0f);

    const struct
    {
        float position, hz;
    } shifts[] = { { 0.5f, 0.0f }, { 0.0f, -2500.0f }, { 1.0f, 2500.0f }, { 0.75f, 625.0f }, { 0.25f, -625.0f } };
    for (const auto& s : shifts)
        EXPECT_FLOAT_EQ (brvl_wavelorn::FrequencyShifter::shiftForPosition (s.position), s.hz) << s.position;
}

// The notes each mode plays from a held chord, step by step: the order of
// the list, the octaves above it, the keys the list leaves out and the
// chord's own limits.
TEST (WavelornArpeggiator, EachModePlaysItsListInOrder)
{
    const int maxStepNotes = 16;
    struct Case
    {
        const char* what;
        int mode;
        int octaveRange; // "ArpOctaveRange": 0 is one octave
        std::vector<int> keys;
        std::vector<std::vector<int>> steps; // the notes sounding at each step
    };
    std::vector<int> twenty;
    for (int k = 40; k < 60; ++k)
        twenty.push_back (k);
    std::vector<int> lowest16 (twenty.begin(), twenty.begin() + 16);
    const Case cases[] = {
        { "Down starts at the top and wraps", 2, 0, { 60, 64, 67 }, { { 67 }, { 64 }, { 60 }, { 67 } } },
        { "Up over two octaves leaves out what passes 127",
          1,
          1,
          { 60, 64, 120 },
          { { 60 }, { 64 }, { 120 }, { 72 }, { 76 }, { 60 } } },
        { "As Played keeps the order the keys went down", 4, 0, { 67, 60, 64 }, { { 67 }, { 60 }, { 64 }, { 67 } } },
        { "Chord alternates its octaves and holds its top at 127",
          6,
          1,
          { 64, 60, 120 },
          { { 60, 64, 120 }, { 72, 76, 127 }, { 60, 64, 120 } } },
        { "Chord sounds the lowest sixteen of twenty keys", 6, 0, twenty, { lowest16, lowest16 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig<NativeEngine> rig (44100.0);
        rig.engine.hostTempoValid = true;
        rig.engine.hostTempo = 120.0;
        rig.live.set ("ArpMode", (float) c.mode);
        rig.live.set ("ArpOctaveRange", (float) c.octaveRange);
        rig.live.set ("ArpClock", 4.0f);
        rig.render (16);
        for (int k : c.keys)
            rig.note (k);
        std::vector<std::vector<int>> steps;
        auto last = rig.engine.stepCounter;
        for (int s = 0; s < 6000 * (int) c.steps.size() && steps.size() < c.steps.size(); ++s)
        {
            rig.render (1);
            if (rig.engine.stepCounter == last)
                continue;
            last = rig.engine.stepCounter;
            const int count = std::min (rig.engine.arpSoundingCount, maxStepNotes);
            std::vector<int> notes (rig.engine.arpSoundingNotes, rig.engine.arpSoundingNotes + count);
            std::sort (notes.begin(), notes.end());
            steps.push_back (notes);
        }
        EXPECT_EQ (steps, c.steps);
    }
}

// A generated rhythm of the native engine always sounds its first step of
// every sixteen and leaves some of the others silent.
TEST (WavelornArpeggiator, GeneratedRhythmsSoundEverySixteenthStepFromTheFirst)
{
    Rig<NativeEngine> rig (44100.0);
    setUpArp (rig, 1);
    rig.live.set ("ArpPatternSelct", 5.0f);
    const auto run = runArp (rig, 33);
    ASSERT_EQ (run.notes.size(), 33u);
    for (size_t step : { 0u, 16u, 32u })
        EXPECT_NE (run.notes[step], -1) << step;
    EXPECT_NE (std::count (run.notes.begin(), run.notes.end(), -1), 0) << "a rhythm, not every step";
}
