// The workspace under a real audio thread while the message thread edits
// it: an automated fader whose track loses its only send (and with it the
// fader), and a state restored in the middle of the song. Run under the
// sanitizers, a write into a freed module shows here.

#include "ConditionWait.h"
#include "PomerillTestRig.h"

#include <gtest/gtest.h>

#include <thread>

using namespace brimvale::test;
using namespace brvl_pomerill;

TEST (PomerillStress, EditsAndARestoreWhileTheSongPlays)
{
    PomerillRig rig (140.0, 64);
    auto& p = *rig.processor;
    ASSERT_TRUE (p.loadSynth (1, "osc.basic"));
    p.song.patterns[1].notes = { { 0.0, 0.5, 60, 0.8f }, { 1.0, 0.5, 67, 0.8f } };
    p.song.patterns[1].length = 2.0;
    p.song.clips.push_back (patternClip (0.0, 64.0));
    ASSERT_TRUE (p.setSendTarget (1, 0, 8));
    AutoClip fader;
    fader.module = p.tracks[8].vol;
    fader.param = 0;
    fader.length = 64.0;
    fader.points = { { 0.0f, 0.2f }, { 1.0f, 0.9f } };
    p.song.autos.push_back (fader);
    p.publishSong();
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    p.playSong();

    std::atomic<int> blocks { 0 };
    std::atomic<bool> finish { false }, finite { true };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer none;
        while (! finish.load())
        {
            p.processBlock (buffer, none);
            for (int ch = 0; ch < 2; ++ch)
                if (! std::isfinite (buffer.getMagnitude (ch, 0, 64)))
                    finite = false;
            ++blocks;
            std::this_thread::yield();
        }
    });
    const auto waitFor = [&] (int n) { EXPECT_TRUE (brimvale::test::waitUntil ([&] { return blocks.load() >= n; })); };
    waitFor (50);
    ASSERT_TRUE (p.setSendTarget (1, 0, 0)); // track 8 and its automated fader go
    EXPECT_FALSE (p.tracks[8].exists());
    p.publishSong();
    waitFor (100);
    p.setStateInformation (saved.getData(), (int) saved.getSize()); // track 8 is back
    EXPECT_TRUE (p.tracks[8].exists());
    waitFor (150);
    for (int i = 0; i < 20; ++i)
    {
        p.song.clips[0].length = 32.0 + i;
        p.publishSong();
    }
    waitFor (250);
    finish = true;
    audio.join();
    EXPECT_TRUE (finite.load());
    EXPECT_GE (p.getAutoTargets().size(), 1u);
    EXPECT_NE (p.getAutoTargets()[0].module, nullptr) << "the restored fader is automated again";
}
