// Chordwick's moving notes: animation timing and steps, clouds and clusters,
// and the passes that move sounding notes when a transposition changes.
#include "ChordwickTestRig.h"

#include <set>

using ChordwickTest::Rig;
using ChordwickTest::TempoHead;
using ChordwickTest::Sent;

namespace
{
std::vector<int> notesOf (const std::vector<Sent>& list, bool on)
{
    std::vector<int> notes;
    for (auto& s : list)
        if (s.on == on)
            notes.push_back (s.note);
    return notes;
}

// How many notes sound at most at any moment of what was sent.
int mostSounding (const std::vector<Sent>& sent)
{
    int sounding = 0, most = 0;
    for (auto& s : sent)
    {
        sounding += s.on ? 1 : -1;
        most = juce::jmax (most, sounding);
    }
    return most;
}
} // namespace

TEST (ChordwickAnimation, StepIntervalsFollowTempoFreeRateAndTheFloor)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, float>> settings;
        bool head;
        int blockSize;
        double expected;
    };
    const std::vector<Case> cases {
        { "1/8 at the host's 120 BPM", { { "mode", 1 }, { "animmode", 1 }, { "animrate", 3 } }, true, 512, 12000.0 },
        { "1/8 with no play head", { { "mode", 1 }, { "animmode", 1 }, { "animrate", 3 } }, false, 512, 12000.0 },
        { "free 200 ms", { { "mode", 1 }, { "animmode", 4 }, { "animsync", 0 }, { "animratefree", 200 } }, false, 512,
          9600.0 },
        { "ReVoice at 10 ms: a block and a sample",
          { { "mode", 1 }, { "animmode", 1 }, { "animsync", 0 }, { "animratefree", 10 } }, false, 512, 513.0 },
        { "Cloud at 10 ms", { { "mode", 0 }, { "manimmode", 2 }, { "manimsync", 0 }, { "manimratefree", 10 } }, false,
          512, 480.0 },
        { "Cluster at 10 ms in 32 blocks",
          { { "mode", 2 }, { "pnanimmode", 3 }, { "pnanimsync", 0 }, { "pnanimratefree", 10 } }, false, 32, 480.0 },
        { "1/16T at the host's 999 BPM", { { "mode", 2 }, { "pnanimmode", 2 }, { "pnanimrate", 8 } }, true, 32,
          48000.0 * 60.0 / 999.0 / 6.0 },
    };
    for (auto& c : cases)
    {
        Rig rig;
        TempoHead head;
        head.bpm = c.expected < 500.0 && c.head ? 999.0 : 120.0;
        if (c.head)
            rig.p.setPlayHead (&head);
        for (auto [id, value] : c.settings)
            rig.set (id, value);
        rig.block (c.blockSize);
        EXPECT_DOUBLE_EQ (rig.p.animationInterval(), c.expected) << c.what;
        rig.p.setPlayHead (nullptr);
    }
}

TEST (ChordwickAnimation, ReVoiceCyclesTheInversionsAndCloudStepsTwiceInSomeBlocks)
{
    Rig rig;
    rig.scaleMode();
    rig.set ("animmode", 1);
    rig.set ("animsync", 0);
    rig.set ("animratefree", 200);
    rig.block (512, { { 0, Rig::on (60) } });
    // 64 67 71 raised one inversion per step: 1, 2, 3, then back to 0.
    const std::vector<std::vector<int>> expected { { 67, 71, 76 }, { 71, 76, 79 }, { 76, 79, 83 }, { 64, 67, 71 } };
    for (auto& chord : expected)
    {
        std::vector<Sent> step;
        while (step.empty())
            step = rig.block (512);
        EXPECT_EQ (notesOf (step, true), chord);
        EXPECT_EQ (notesOf (step, false).size(), 3u);
    }

    // Cloud at 480 samples in 512-sample blocks: 100 steps in 94 blocks,
    // some blocks holding two.
    Rig cloud;
    cloud.set ("manimmode", 2);
    cloud.set ("manimsync", 0);
    cloud.set ("manimratefree", 10);
    cloud.set ("mclouddensity", 0);
    cloud.set ("mcloudoctave", 0);
    int steps = 0, doubleSteps = 0;
    for (int b = 0; b < 94; ++b)
    {
        const auto sent = cloud.block (512, b == 0 ? std::vector<std::pair<int, juce::MidiMessage>> { { 0, Rig::on (60) } }
                                                   : std::vector<std::pair<int, juce::MidiMessage>> {});
        const int ons = (int) notesOf (sent, true).size() - (b == 0 ? 1 : 0);
        steps += ons;
        doubleSteps += ons == 2 ? 1 : 0;
    }
    EXPECT_EQ (steps, 100);
    EXPECT_GT (doubleSteps, 0);
}

// A voice takes at most 32 steps a block; the steps it could not take are
// owed, and taken (32 a block again) in the blocks after, before it settles
// to the new rate. At 8 kHz in 4096-sample blocks: a 10 ms cloud (80
// samples) falls 1536 samples further behind in each block, and at 25 ms
// (200 samples) the voice catches up: 32 steps, then 24, then 21.
TEST (ChordwickAnimation, AVoiceThatFellBehindTakesTheStepsItOwes)
{
    Rig rig;
    rig.p.prepareToPlay (8000.0, 4096);
    rig.set ("manimmode", 2); // Cloud
    rig.set ("manimsync", 0);
    rig.set ("manimratefree", 10);
    rig.set ("mclouddensity", 0); // one note a step
    rig.set ("mclouddecay", 20);
    std::vector<int> steps;
    for (int b = 0; b < 5; ++b)
    {
        if (b == 2)
            rig.set ("manimratefree", 25);
        const auto sent = rig.block (4096, b == 0 ? std::vector<std::pair<int, juce::MidiMessage>> { { 0, Rig::on (60) } }
                                                  : std::vector<std::pair<int, juce::MidiMessage>> {});
        steps.push_back ((int) notesOf (sent, true).size() - (b == 0 ? 1 : 0));
    }
    EXPECT_EQ (steps, (std::vector<int> { 32, 32, 32, 24, 21 }));
}

// Outside Scale mode a key with no added notes clouds around itself, and
// still draws its pick from a pool of one: the draws that follow (octave,
// velocity, length) come in that order from the processor's generator.
TEST (ChordwickAnimation, CloudOfAKeyWithoutAChordDrawsItsPickOfOne)
{
    Rig rig (11);
    rig.set ("mode", 0);
    rig.set ("manimmode", 2); // Cloud
    rig.set ("manimsync", 0);
    rig.set ("manimratefree", 10); // 480 samples: one step in the first block
    rig.set ("mclouddensity", 3);
    rig.set ("mcloudoctave", 1);
    rig.set ("mcloudvelmin", 0); // 8
    rig.set ("mcloudvelmax", 9); // 127
    rig.set ("mclouddecay", 200);
    const auto first = rig.block (512, { { 0, Rig::on (60) } });

    juce::Random draws (11);
    std::vector<std::pair<int, int>> expected; // note, velocity
    for (int i = 0; i < 4; ++i)
    {
        draws.nextInt (1);
        const int note = 60 + 12 * (draws.nextInt (3) - 1);
        const int velocity = 8 + draws.nextInt (120);
        draws.nextInt (2400);
        expected.push_back ({ note, velocity });
    }
    std::vector<std::pair<int, int>> clouds;
    for (auto& s : first)
        if (s.on)
            clouds.push_back ({ s.note, s.velocity });
    ASSERT_FALSE (clouds.empty());
    EXPECT_EQ (clouds.front(), std::make_pair (60, 100)) << "the key itself";
    clouds.erase (clouds.begin());
    EXPECT_EQ (clouds, expected);
}

TEST (ChordwickAnimation, ClusterBandsAndTheCloudCap)
{
    Rig rig;
    rig.scaleMode();
    brvl_chordwick::ChordNotes none;
    int candidates[128];
    struct Band
    {
        int a, b, first, last;
    };
    for (auto band : { Band { 1, 3, 12, 47 }, Band { 9, 9, 108, 119 }, Band { 3, 1, 12, 47 }, Band { 10, 10, 120, 127 } })
    {
        const int n = rig.p.clusterCandidates (band.a, band.b, 60, none, candidates);
        ASSERT_GT (n, 0);
        EXPECT_EQ (candidates[0], band.first) << band.a << "-" << band.b;
        EXPECT_EQ (candidates[n - 1], band.last) << band.a << "-" << band.b;
        for (int i = 0; i < n; ++i)
            EXPECT_NE (candidates[i] % 12, 1) << "C# is not in C major";
    }

    // Sixteen keys in a dense, long cloud: the clouds never pass 96 notes.
    Rig cloud;
    cloud.set ("manimmode", 2);
    cloud.set ("manimsync", 0);
    cloud.set ("manimratefree", 10);
    cloud.set ("mclouddensity", 7);
    cloud.set ("mclouddecay", 2000);
    cloud.set ("cloudmuteinput", 1);
    std::vector<std::pair<int, juce::MidiMessage>> keys;
    for (int k = 0; k < 16; ++k)
        keys.push_back ({ k, Rig::on (40 + k * 3) });
    cloud.block (512, keys);
    cloud.run (48000);
    EXPECT_EQ (mostSounding (cloud.sent), 96);
    std::vector<std::pair<int, juce::MidiMessage>> releases;
    for (int k = 0; k < 16; ++k)
        releases.push_back ({ k, Rig::off (40 + k * 3) });
    cloud.block (512, releases);
    for (auto [pitch, count] : cloud.balance())
        EXPECT_EQ (count, 0) << "note " << pitch.second;
}

TEST (ChordwickTranspose, SoundingNotesMoveOffsFirstAndEndAtThePitchTheySounded)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, float>> setup;
        const char* changed;
        float to;
        std::vector<int> offs, ons, soundingAfter;
    };
    const std::vector<Case> cases {
        { "global 0 -> 2 under rows +4 +7",
          { { "enabled0", 1 }, { "semi0", 4 }, { "enabled1", 1 }, { "semi1", 7 } },
          "globaltranspose", 2, { 60, 64, 67 }, { 62, 66, 69 }, { 62, 66, 69 } },
        { "global 0 -> 2 under row +2: the fresh 62 is not ended",
          { { "enabled0", 1 }, { "semi0", 2 } },
          "globaltranspose", 2, { 60, 62 }, { 62, 64 }, { 62, 64 } },
        { "global 12 on 120 -> 11: 127 stays",
          { { "globaltranspose", 12 } },
          "globaltranspose", 11, {}, {}, { 127 } },
        { "mute input: only the added notes move",
          { { "enabled0", 1 }, { "semi0", 4 }, { "discardInput", 1 }, { "mode", 0 } },
          "globaltranspose", -1, { 64 }, { 63 }, { 63 } },
        { "scale 0 -> 1 in C major: the key itself stays",
          { { "mode", 1 }, { "count", 3 }, { "harmonicmode", 1 } },
          "scaletranspose", 1, { 64, 67, 71 }, { 65, 69, 72 }, { 60, 65, 69, 72 } },
        { "scale 0 -> 1 in Manual mode does nothing",
          { { "enabled0", 1 }, { "semi0", 4 } },
          "scaletranspose", 1, {}, {}, { 60, 64 } },
    };
    for (auto& c : cases)
    {
        Rig rig;
        for (auto [id, value] : c.setup)
            rig.set (id, value);
        const int key = juce::String (c.what).contains ("120") ? 120 : 60;
        rig.block (512, { { 0, Rig::on (key) } });
        rig.set (c.changed, c.to);
        const auto moved = rig.block (512);
        EXPECT_EQ (notesOf (moved, false), c.offs) << c.what;
        EXPECT_EQ (notesOf (moved, true), c.ons) << c.what;
        // Every note-off of the change comes before its first note-on.
        bool seenOn = false;
        for (auto& s : moved)
        {
            EXPECT_FALSE (seenOn && ! s.on) << c.what;
            seenOn = seenOn || s.on;
        }
        std::vector<int> sounding;
        for (auto [pitch, count] : rig.balance())
            if (count > 0)
                sounding.push_back (pitch.second);
        EXPECT_EQ (sounding, c.soundingAfter) << c.what;

        rig.block (512, { { 0, Rig::off (key) } });
        for (auto [pitch, count] : rig.balance())
            EXPECT_EQ (count, 0) << c.what << ": note " << pitch.second;
    }
}

// A new global transposition moves what sounds before the block's own
// events: a key pressed late in that block is sent once, at the new pitch,
// and a key released in it ends the pitch it was moved to. Nothing is left
// sounding either way.
TEST (ChordwickTranspose, KeysPressedOrReleasedInTheBlockOfAChangeLeaveNothingSounding)
{
    Rig pressed;
    pressed.set ("enabled0", 1);
    pressed.set ("semi0", 4);
    pressed.block (512);
    pressed.set ("globaltranspose", 2);
    const auto change = pressed.block (512, { { 100, Rig::on (60) } });
    ASSERT_EQ (change.size(), 2u);
    for (auto& s : change)
        EXPECT_EQ (s.at, 512 + 100);
    EXPECT_EQ (notesOf (change, true), (std::vector<int> { 62, 66 })) << "sent at the new pitch";
    pressed.block (512, { { 0, Rig::off (60) } });
    EXPECT_EQ (notesOf (pressed.sent, false), (std::vector<int> { 62, 66 }));
    for (auto [pitch, count] : pressed.balance())
        EXPECT_EQ (count, 0) << "note " << pitch.second;

    Rig released;
    released.set ("enabled0", 1);
    released.set ("semi0", 4);
    released.block (512, { { 0, Rig::on (60) } });
    released.set ("globaltranspose", 2);
    const auto end = released.block (512, { { 100, Rig::off (60) } });
    EXPECT_EQ (notesOf (end, false), (std::vector<int> { 60, 64, 62, 66 }));
    EXPECT_EQ (notesOf (end, true), (std::vector<int> { 62, 66 }));
    ASSERT_EQ (end.size(), 6u);
    for (size_t i = 0; i < end.size(); ++i)
        EXPECT_EQ (end[i].at, i < 4 ? 512 : 512 + 100) << i;
    for (auto [pitch, count] : released.balance())
        EXPECT_EQ (count, 0) << "note " << pitch.second;
}

TEST (ChordwickTranspose, NoNoteIsLeftSoundingAcrossTransposesAnimationsAndAddedLength)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, float>> setup;
    };
    const std::vector<Case> cases {
        { "a late add-length note-off", { { "enabled0", 1 }, { "semi0", 7 }, { "addlength", 0.5f } } },
        { "ReVoice", { { "mode", 1 }, { "animmode", 1 }, { "animsync", 0 }, { "animratefree", 10 } } },
        { "Wander", { { "mode", 1 }, { "animmode", 2 }, { "wanderprob", 9 }, { "animsync", 0 }, { "animratefree", 10 } } },
        { "Drift", { { "mode", 1 }, { "animmode", 3 }, { "animsync", 0 }, { "animratefree", 10 } } },
        { "Scale Cloud", { { "mode", 1 }, { "animmode", 4 }, { "animsync", 0 }, { "animratefree", 10 } } },
        { "Scale Cluster", { { "mode", 1 }, { "animmode", 5 }, { "animsync", 0 }, { "animratefree", 10 } } },
        { "Per Note Cluster with up-to",
          { { "mode", 2 }, { "pnchord0", 1 }, { "pnanimmode", 3 }, { "pnanimuptovar", 1 }, { "pnanimrate", 8 } } },
        { "Scale Transpose Root", { { "mode", 1 }, { "scaletransposeroot", 1 }, { "scaletranspose", 2 } } },
        { "Nearest 60 and 61", { { "mode", 1 }, { "discard", 2 }, { "humanizetime", 30 } } },
    };
    for (auto& c : cases)
    {
        Rig rig (7);
        for (auto [id, value] : c.setup)
            rig.set (id, value);
        rig.block (512, { { 0, Rig::on (60) }, { 5, Rig::on (61) } });
        rig.run (4096);
        rig.set ("globaltranspose", 3);
        rig.set ("scaletranspose", -1);
        rig.run (2048);
        rig.block (512, { { 0, Rig::off (60) } });
        rig.set ("globaltranspose", -5);
        rig.run (1024);
        rig.set ("scaletranspose", 1);
        rig.block (512, { { 0, Rig::off (61) } });
        rig.set ("globaltranspose", 0);
        rig.run (48000);
        // A key moved to its nearest scale note ends its whole chord, also
        // the added notes that were still waiting (and never sounded).
        const bool nearest = juce::String (c.what).startsWith ("Nearest");
        for (auto [pitch, count] : rig.balance())
            if (nearest)
                EXPECT_LE (count, 0) << c.what << ": note " << pitch.second;
            else
                EXPECT_EQ (count, 0) << c.what << ": note " << pitch.second;
    }

    // The add-length note-off ends 67, the pitch that sounded, not the 70
    // the transposition now stands at.
    Rig late;
    late.set ("enabled0", 1);
    late.set ("semi0", 7);
    late.set ("addlength", 0.5f);
    late.block (512, { { 0, Rig::on (60) } });
    late.block (512, { { 0, Rig::off (60) } });
    late.set ("globaltranspose", 3);
    late.run (48000);
    EXPECT_EQ (notesOf (late.sent, false), (std::vector<int> { 60, 67 }));
}

TEST (ChordwickAnimation, WanderStaysNearItsChordAndDriftClimbsTheScale)
{
    // Wander with a maximum of one degree: every note it plays lies within a
    // degree of 64, 67 or 71.
    Rig wander;
    wander.scaleMode();
    wander.set ("animmode", 2);
    wander.set ("wanderprob", 9);
    wander.set ("wandermax", 0);
    wander.set ("animsync", 0);
    wander.set ("animratefree", 10);
    wander.block (512, { { 0, Rig::on (60) } });
    wander.run (512 * 200);
    const std::set<int> allowed { 60, 62, 64, 65, 67, 69, 71, 72 };
    int moves = 0;
    for (auto& s : wander.sent)
        if (s.on)
        {
            EXPECT_EQ (allowed.count (s.note), 1u) << s.note;
            ++moves;
        }
    EXPECT_GT (moves, 100);

    // Drift in C major: the chord's root climbs one degree per step for 13
    // steps, then the chord of the key itself comes back.
    Rig drift;
    drift.scaleMode();
    drift.set ("animmode", 3);
    drift.set ("animsync", 0);
    drift.set ("animratefree", 10);
    drift.block (512, { { 0, Rig::on (60) } });
    brvl_chordwick::ScaleContext major { 0, 0 };
    for (int step = 1; step <= 15; ++step)
    {
        const auto sent = drift.block (512);
        const auto ons = notesOf (sent, true);
        ASSERT_FALSE (ons.empty()) << step;
        const int root = major.scaleStep (60, step % 14);
        EXPECT_EQ (ons.front(), major.scaleStep (root, 2)) << "step " << step;
    }
}
