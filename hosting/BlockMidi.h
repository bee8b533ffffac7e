#pragma once

// The MIDI a module gathers for one block of a hosted processor or plug-in.
// Its buffer is reserved ahead, far beyond any real traffic (a 32-voice bank
// dump is 4,104 bytes, and one event of a juce::MidiBuffer holds at most
// 65,535), so that the audio thread never grows it. What still does not fit
// is left out and counted, and the card says so.
//
// Threads: the audio thread adds; any thread reads the count.

#include <juce_audio_processors/juce_audio_processors.h>

namespace brimvale::plugins
{
inline constexpr int blockMidiRoomBytes = 256 * 1024;

// Adds the event when it fits in `room` bytes of `buffer` (an event takes its
// bytes and a 6-byte header); false, adding nothing, when it does not or when
// it is longer than a MidiBuffer event can be.
inline bool addMidiWithinRoom (juce::MidiBuffer& buffer, const juce::uint8* data, int numBytes, int position,
                               int room) noexcept
{
    if (buffer.data.size() + 6 + numBytes > room)
        return false;
    return buffer.addEvent (data, numBytes, position);
}

// "3 MIDI messages left out: <why>", what a card shows once some were.
inline juce::String midiLeftOutText (int messages, const juce::String& why)
{
    return juce::String (messages) + (messages == 1 ? " MIDI message" : " MIDI messages") + " left out: " + why;
}

inline juce::String midiLeftOutText (int messages)
{
    return midiLeftOutText (messages, "over 64 KB, or over 256 KB in one block");
}

// A sub-instrument that keeps a block's MIDI in fixed room of its own and
// counts what found none there, so that its card says so too.
class KeepsMidiInItsOwnRoom
{
public:
    virtual ~KeepsMidiInItsOwnRoom() = default;
    // midiLeftOutText of what it left out, or empty (any thread).
    virtual juce::String midiLeftOutClause() const = 0;
};

// A card's subtitle: empty, or " - " and what the card's own room and its
// processor's left out.
inline juce::String midiLeftOutSubtitle (int cardMessages, const juce::AudioProcessor* processor)
{
    juce::StringArray clauses;
    if (cardMessages > 0)
        clauses.add (midiLeftOutText (cardMessages));
    if (auto* own = dynamic_cast<const KeepsMidiInItsOwnRoom*> (processor))
        clauses.add (own->midiLeftOutClause());
    clauses.removeEmptyStrings();
    return clauses.isEmpty() ? juce::String() : " - " + clauses.joinIntoString ("; ");
}
} // namespace brimvale::plugins
