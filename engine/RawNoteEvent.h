#pragma once

// Note events read straight from a MIDI message's bytes, so the audio thread
// never builds a message object (one of a long system message allocates).

#include <juce_core/juce_core.h>

namespace brimvale
{
struct RawNoteEvent
{
    enum Kind
    {
        other,
        noteOn,
        noteOff,
        allNotesOff // controller 120 or 123
    };
    Kind kind = other;
    int note = 0;
};

// A note-on with a velocity, a note-off (or a note-on at velocity 0), or
// controller 120 or 123, on any channel; anything else, and anything
// shorter than three bytes, is `other`.
inline RawNoteEvent readRawNoteEvent (const juce::uint8* data, int size) noexcept
{
    if (data == nullptr || size < 3)
        return {};
    const int status = data[0] & 0xf0, number = data[1] & 0x7f, value = data[2] & 0x7f;
    if (status == 0x90 && value > 0)
        return { RawNoteEvent::noteOn, number };
    if (status == 0x80 || status == 0x90)
        return { RawNoteEvent::noteOff, number };
    if (status == 0xb0 && (number == 120 || number == 123))
        return { RawNoteEvent::allNotesOff, number };
    return {};
}
} // namespace brimvale
