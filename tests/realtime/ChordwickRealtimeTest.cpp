// Chordwick's note engine neither allocates nor frees on the audio thread:
// humanized and lengthened notes, every mode and animation kind, a full
// pending queue, custom chords of a 100 kB text and texts changed while it
// plays.
#include "AllocationCounting.h"

#include "hosted/chordwick/ChordwickProcessor.h"

#include <vector>

namespace
{
void setChordwick (brvl_chordwick::ChordwickProcessor& p, const juce::String& id, float plain)
{
    auto* parameter = p.getValueTreeState().getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}
} // namespace

TEST (AudioThread, ChordwickBlocksNeitherAllocateNorFree)
{
    brvl_chordwick::ChordwickProcessor chordwick;
    juce::String longText;
    for (int i = 0; longText.length() < 100000; ++i)
        longText << (i % 25 - 12) << ", ";
    for (int pc = 0; pc < 12; ++pc)
    {
        setChordwick (chordwick, "pnchord" + juce::String (pc), 14.0f);
        chordwick.setCustomChordText (pc, longText);
    }
    setChordwick (chordwick, "humanizetime", 20.0f);
    setChordwick (chordwick, "humanizevel", 30.0f);
    setChordwick (chordwick, "addlength", 3.0f);
    for (int row = 0; row < 7; ++row)
    {
        setChordwick (chordwick, "enabled" + juce::String (row), 1.0f);
        setChordwick (chordwick, "semi" + juce::String (row), (float) (row * 2 - 6));
    }
    chordwick.prepareToPlay (48000.0, 32);

    std::vector<juce::MidiBuffer> notes (8);
    for (int b = 0; b < 8; ++b)
    {
        for (int n = 0; n < 6; ++n)
            notes[(size_t) b].addEvent (
                juce::MidiMessage::noteOn (1 + n % 3, 30 + (b * 7 + n * 11) % 70, (juce::uint8) 90), n * 5);
        notes[(size_t) b].addEvent (juce::MidiMessage::noteOff (1, 30 + (b * 7) % 70), 31);
        if (b == 7)
            notes[(size_t) b].addEvent (juce::MidiMessage::allNotesOff (1), 20);
    }

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (brvl_chordwick::ChordwickProcessor::outputReserveBytes);
    int played = 0;
    audioThreadAllocations = 0;
    audioThreadFrees = 0;
    // Mode, scale settings and animation kind change between rounds (the
    // message thread's part), so every path and every kind change is walked.
    const std::vector<std::vector<std::pair<const char*, float>>> rounds {
        { { "mode", 2 } },
        { { "mode", 0 } },
        { { "mode", 0 }, { "manimmode", 2 }, { "cloudmuteinput", 1 } },
        { { "mode", 1 }, { "count", 7 }, { "harmonicmode2", 3 }, { "invmode", 2 }, { "randomskip", 1 } },
        { { "mode", 1 }, { "invmode", 6 }, { "discard", 2 }, { "lockbass", 1 }, { "scaletranspose", 3 } },
        { { "mode", 1 }, { "animmode", 5 }, { "discard", 1 }, { "scaletransposeroot", 1 } },
        { { "mode", 2 }, { "pnanimmode", 3 }, { "discardInput", 1 } },
        { { "mode", 2 }, { "pnanimmode", 0 }, { "addlength", 20 } },
    };
    for (size_t r = 0; r < rounds.size(); ++r)
    {
        const auto& round = rounds[r];
        chordwick.setCustomChordText ((int) r, "4, 7, 11");
        for (auto [id, value] : round)
            setChordwick (chordwick, id, value);
        chordwick.editorKeyMask[0] = 0x0F0F0F0Full;
        for (int b = 0; b < 200; ++b)
        {
            const int n = b % 10 == 9 ? 512 : 32;
            buffer.setSize (2, n, false, false, true);
            midi.clear();
            midi.addEvents (notes[(size_t) (b % 8)], 0, -1, 0);
            if (b == 100)
                chordwick.editorKeyMask[0] = 0;
            CountingScope counting;
            chordwick.processBlock (buffer, midi);
            played += midi.getNumEvents();
        }
    }
    EXPECT_EQ (audioThreadAllocations.load(), 0);
    EXPECT_EQ (audioThreadFrees.load(), 0);
    EXPECT_GT (played, 10000);
}
