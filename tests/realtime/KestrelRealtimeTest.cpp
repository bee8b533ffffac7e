// Kestrel's audio path neither allocates nor frees: the engine at 44.1 kHz
// and behind the resampler, with every effect, the arpeggiator, the gate,
// mono glide, and floods of notes.
#include "AllocationCounting.h"

#include "engine/ModuleRegistry.h"
#include "hosted/kestrel/KestrelProcessor.h"

#include <cmath>
#include <vector>

// Overfeeds the synth with MIDI and checks that rendering neither allocates nor frees. Two tests
// run the whole processor, a new one for each rate, so the engine is measured both directly and
// behind the resampler; the third drives the voice stage frame by frame. Event lists are built
// before counting and copied for each block, since processBlock may change what it is given.
TEST (AudioThread, KestrelBlocksNeitherAllocateNorFree)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        brvl_kestrel::KestrelProcessor kestrel;
        auto set = [&] (int index, float v) { kestrel.getParameterTree().getParameter ("p" + juce::String (index))->setValueNotifyingHost (v); };
        set (73, 1.0f);  // delay
        set (75, 1.0f);  // reverb
        set (71, 1.0f);  // gate
        set (3, 0.9f);   // fat
        set (100, 1.0f); // ten copies
        set (9, 5.5f / 13.0f);
        kestrel.prepareToPlay (rate, 32);

        std::vector<juce::MidiBuffer> notes (8);
        for (int b = 0; b < 8; ++b)
        {
            notes[(size_t) b].ensureSize (4096);
            // Offsets wrap at 32 to stay inside the block. Just the first of the 40 keys is let go
            // in the same block, so notes pile up: block 1 strikes keys 43 to 82 and releases 43.
            for (int n = 0; n < 40; ++n)
                notes[(size_t) b].addEvent (juce::MidiMessage::noteOn (1, 30 + (b * 13 + n) % 70, (juce::uint8) 100), n % 32);
            notes[(size_t) b].addEvent (juce::MidiMessage::noteOff (1, 30 + (b * 13) % 70), 20);
            notes[(size_t) b].addEvent (juce::MidiMessage::pitchWheel (1, 9000), 5);
        }
        juce::AudioBuffer<float> buffer (2, 32);
        audioThreadAllocations = 0;
        audioThreadFrees = 0;
        for (int round = 0; round < 6; ++round)
        {
            // Between rounds, on the message thread: arpeggiator, mono glide.
            set (45, round == 1 || round == 2 ? 1.0f : 0.0f);
            // Rounds 4 and 5 go back to plain playing, so leaving both modes is measured as well
            // as entering them.
            set (51, round == 3 ? 1.0f : 0.0f);
            for (int b = 0; b < 60; ++b)
            {
                auto midi = notes[(size_t) (b % 8)];
                CountingScope counting;
                kestrel.processBlock (buffer, midi);
            }
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << round;
        }
        EXPECT_EQ (audioThreadAllocations.load(), 0) << rate;
        EXPECT_EQ (audioThreadFrees.load(), 0) << rate;
    }
}

// A block crowded past the room of its events keeps what fits, note-offs
// first, and counts the rest, without allocating or freeing.
TEST (AudioThread, KestrelABlockPastItsRoomNeitherAllocatesNorFrees)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        brvl_kestrel::KestrelProcessor kestrel;
        kestrel.prepareToPlay (rate, 4096);
        juce::MidiBuffer flood;
        flood.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 0);
        // Five pressure messages fall on each offset from 1 to 4000. The note-off comes last, at
        // 4095, so a list that simply filled up in order would lose it and leave key 57 sounding.
        for (int i = 0; i < 20000; ++i)
            flood.addEvent (juce::MidiMessage::channelPressureChange (1, i & 127), 1 + i % 4000);
        flood.addEvent (juce::MidiMessage::noteOff (1, 57), 4095);
        juce::AudioBuffer<float> buffer (2, 4096);
        audioThreadAllocations = 0;
        audioThreadFrees = 0;
        for (int b = 0; b < 3; ++b)
        {
            auto midi = flood;
            CountingScope counting;
            kestrel.processBlock (buffer, midi);
        }
        EXPECT_EQ (audioThreadAllocations.load(), 0) << rate;
        EXPECT_EQ (audioThreadFrees.load(), 0) << rate;
        // Proves that the events really overflowed; without that, the zero counts would not cover
        // the crowded case.
        EXPECT_GT (kestrel.getMidiLeftOut(), 0) << rate;
    }
}

TEST (AudioThread, KestrelVoiceStagePlaysFloodsAndAllNotesOffWithoutAllocating)
{
    auto voice = createModule (getModuleRegistry(), "plugin.kestrel.voice");
    ASSERT_NE (voice, nullptr);
    voice->prepare (48000.0);
    std::vector<StereoFrame> in (4), out (4);
    const auto key = [] (int n) { return juce::MidiMessage::noteOn (1 + n % 16, 30 + n % 70, (juce::uint8) 100); };
    const juce::MidiMessage silencers[] = { juce::MidiMessage::allNotesOff (3), juce::MidiMessage::allSoundOff (1) };

    // Gathered in a flag and tested after the counted call, so that reporting a bad frame cannot
    // add to the count.
    bool finite = true;
    expectNoAudioThreadHeapUse ([&] {
        for (int i = 0; i < 48000; ++i)
        {
            if (i % 1000 == 0)
                for (int n = 0; n < 60; ++n)
                    voice->handleMidi (key (i / 1000 + n));
            // Frame 500 brings all-notes-off on channel 3, frame 1500 all-sound-off on channel 1,
            // and so on in turn, between floods of 60 notes spread over 16 channels.
            if (i % 1000 == 500)
                voice->handleMidi (silencers[(i / 1000) % 2]);
            // 7000 and 11000 are multiples of 1000, so this call and the reset below come 100 and
            // 200 frames after a flood, before that flood's silencer.
            if (i % 7000 == 100)
                voice->allNotesOff();
            if (i % 11000 == 200)
                voice->reset();
            voice->process (in.data(), out.data());
            for (const auto& f : out)
                finite = finite && std::isfinite (f.left) && std::isfinite (f.right);
        }
    });
    EXPECT_TRUE (finite);
}
