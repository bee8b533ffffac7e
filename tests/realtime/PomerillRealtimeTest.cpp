// The song workspace's block neither allocates nor frees while it plays a
// song of pattern, audio and automation clips with live keys, and while the
// message thread publishes edits, moves a fader and retargets its only send
// between blocks.
#include "AllocationCounting.h"

#include "hosted/pomerill/engine/FixedTempoHead.h"
#include "hosted/pomerill/engine/PomerillProcessor.h"

#include <cmath>


TEST (AudioThread, PomerillSongPlaybackNeitherAllocatesNorFrees)
{
    brvl_pomerill::PomerillProcessor p;
    brvl_pomerill::FixedTempoHead head;
    head.tempo = 140.0;
    p.setPlayHead (&head);
    p.prepareToPlay (48000.0, 256);
    ASSERT_TRUE (p.loadSynth (1, "osc.basic"));
    ASSERT_TRUE (p.loadSynth (2, "osc.basic"));
    p.song.patterns[1].notes = { { 0.0, 0.5, 60, 0.8f }, { 1.0, 0.5, 64, 0.8f }, { 2.5, 3.0, 67, 0.6f } };
    p.song.patterns[2].notes = { { 0.0, 0.25, 48, 1.0f } };
    p.song.patterns[2].slot = 2;
    p.song.patterns[2].length = 1.0;
    for (int i = 0; i < 4; ++i)
    {
        brvl_pomerill::Clip c;
        c.start = 4.0 * i;
        c.length = 4.0;
        c.pattern = 1 + (i % 2);
        p.song.clips.push_back (c);
    }
    auto audio = std::make_shared<juce::AudioBuffer<float>> (2, 24000);
    for (int i = 0; i < 24000; ++i)
        for (int ch = 0; ch < 2; ++ch)
            audio->setSample (ch, i, 0.3f * std::sin (0.02f * (float) i));
    ASSERT_EQ (p.addSample (audio, 48000.0, "tone"), 1);
    p.setSampleInsert (1, 3);
    ASSERT_TRUE (p.setSendTarget (3, 0, 4));
    brvl_pomerill::AutoClip automation;
    automation.module = p.tracks[4].vol;
    automation.param = 0;
    automation.length = 8.0;
    automation.points = { { 0.0f, 0.1f }, { 0.5f, 0.9f }, { 1.0f, 0.3f } };
    p.song.autos.push_back (automation);
    // A second clip on the same fader from beat 2.5: the clips sounding change
    // as the song crosses their edges, and again at each loop wrap.
    automation.start = 2.5;
    automation.length = 2.0;
    automation.points = { { 0.0f, 0.7f }, { 0.25f, 0.2f }, { 0.6f, 0.8f }, { 1.0f, 0.5f } };
    p.song.autos.push_back (automation);
    p.song.loopStart = 0.0;
    p.song.loopEnd = 6.0;
    p.publishSong();
    p.playSong();

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    float peak = 0.0f;
    for (int block = 0; block < 200; ++block)
    {
        // The message thread's part, between blocks.
        if (block % 20 == 10)
        {
            p.song.clips[0].length = 2.0 + (block % 40) / 20.0;
            p.publishSong();
        }
        if (block == 100)
        {
            // Retarget track 3's only send: track 4 and its automated fader go.
            ASSERT_TRUE (p.setSendTarget (3, 0, 0));
            p.publishSong();
        }
        p.setTrackVolume (1, 0.5f + 0.002f * (float) block);
        midi.clear();
        if (block % 16 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 90), 3);
        if (block % 16 == 8)
            midi.addEvent (juce::MidiMessage::noteOff (1, 72), 200);

        expectNoAudioThreadAllocations ([&] { p.processBlock (buffer, midi); });
        for (int ch = 0; ch < 2; ++ch)
        {
            ASSERT_TRUE (std::isfinite (buffer.getMagnitude (ch, 0, 256)));
            peak = juce::jmax (peak, buffer.getMagnitude (ch, 0, 256));
        }
        if (::testing::Test::HasFailure())
            break;
    }
    EXPECT_GT (peak, 0.01f) << "the song sounds";
    p.setPlayHead (nullptr);
}
