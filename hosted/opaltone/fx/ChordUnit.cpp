/*
 * Keeps a table of struck keys, of which the first count records are live, and writes the note-ons
 * and note-offs of their chord slots. A note-on fills a record and starts its slots; a note-off
 * ends them and closes the gap. A changed switch or interval refreshes the records already held,
 * so the sound follows the settings without a new key press. The sustain filter keeps a list of
 * its own in the same way.
 */
#include "hosted/opaltone/fx/ChordUnit.h"

namespace brvl_opaltone
{
namespace
{
void writeNote (juce::MidiBuffer& out, bool on, int channel, int note, int velocity, int position) noexcept
{
    // Channels arrive as 1 to 16 and go into the status byte as 0 to 15, so a note-on for channel
    // 10 starts with 0x99. Velocity is capped at 127 because a MIDI data byte has seven bits.
    const auto c = (juce::uint8) juce::jlimit (0, 15, channel - 1);
    const juce::uint8 bytes[3] = { (juce::uint8) ((on ? 0x90 : 0x80) + c), (juce::uint8) note,
                                   (juce::uint8) (on ? juce::jmin (velocity, 127) : 0) };
    addMidiWithinRoom (out, bytes, 3, position);
}

// Note messages: a note-on with velocity above 0, or a note-off (a note-on at 0 too).
bool isNoteOn (const juce::uint8* d, int length) noexcept { return length >= 3 && (d[0] & 0xf0) == 0x90 && d[2] > 0; }
bool isNoteOff (const juce::uint8* d, int length) noexcept
{
    return length >= 2 && ((d[0] & 0xf0) == 0x80 || ((d[0] & 0xf0) == 0x90 && (length < 3 || d[2] == 0)));
}
} // namespace

bool addMidiWithinRoom (juce::MidiBuffer& buffer, const juce::uint8* data, int length, int samplePosition) noexcept
{
    // The buffer stores a 4-byte time and a 2-byte size before each message.
    const int needed = buffer.data.size() + length + 6;
    // A three-byte note takes 9 bytes here, so 1820 of them fill 16380 of the 16384 and the next
    // is refused.
    if (length <= 0 || needed > reservedMidiBytes)
        return false;
    buffer.addEvent (data, length, samplePosition);
    return true;
}

void ChordUnit::endSlot (HeldChordNote& h, int slot, juce::MidiBuffer& out, int position) noexcept
{
    // The note-off uses the pitch stored at the start, not note plus interval, because the
    // interval may have changed since.
    auto& sounding = h.sounding[(size_t) slot];
    if (sounding >= 0)
        writeNote (out, false, h.channel, sounding, 0, position);
    sounding = -1;
}

void ChordUnit::startSlot (HeldChordNote& h, int slot, juce::MidiBuffer& out, int position) noexcept
{
    const int interval = intervals[(size_t) slot];
    if (! enabled || interval == 0)
        return;
    // Pitches past the MIDI range settle on its end: key 120 with interval 12 gives 127, not 132.
    const int chordNote = juce::jlimit (0, 127, h.note + interval);
    writeNote (out, true, h.channel, chordNote, h.velocity, position);
    h.sounding[(size_t) slot] = chordNote;
}

void ChordUnit::refreshSlot (HeldChordNote& h, int slot, juce::MidiBuffer& out, int position) noexcept
{
    endSlot (h, slot, out, position);
    startSlot (h, slot, out, position);
}

void ChordUnit::setEnabled (bool on, juce::MidiBuffer& out) noexcept
{
    if (on == enabled)
        return;
    // Set before the loop, since startSlot reads it: switching off then only ends the slots,
    // switching on starts them.
    enabled = on;
    for (int i = 0; i < count; ++i)
        for (int slot = 0; slot < slots; ++slot)
            refreshSlot (records[(size_t) i], slot, out, 0);
}

void ChordUnit::setIntervals (const std::array<int, slots>& values, juce::MidiBuffer& out) noexcept
{
    for (int slot = 0; slot < slots; ++slot)
    {
        const int v = juce::jlimit (-36, 36, values[(size_t) slot]);
        if (v == intervals[(size_t) slot])
            continue;
        intervals[(size_t) slot] = v;
        if (enabled)
            for (int i = 0; i < count; ++i)
                refreshSlot (records[(size_t) i], slot, out, 0);
    }
}

void ChordUnit::noteOn (int channel, int note, juce::uint8 velocity, juce::MidiBuffer& out, int position) noexcept
{
    channel = juce::jlimit (1, 16, channel);
    note = juce::jlimit (0, 127, note);
    if (count == maxHeld)
        return;
    auto& h = records[(size_t) count++];
    // Every slot must begin at -1: the reused record may still hold pitches of an older key, and
    // endSlot would send note-offs for them.
    h = HeldChordNote { channel, note, velocity, { -1, -1, -1, -1, -1, -1 } };
    for (int slot = 0; slot < slots; ++slot)
        startSlot (h, slot, out, position);
}

void ChordUnit::noteOff (int channel, int note, juce::MidiBuffer& out, int position) noexcept
{
    channel = juce::jlimit (1, 16, channel);
    note = juce::jlimit (0, 127, note);
    // Records that stay slide down over the ended ones in order: with keys 60, 64, 60 held on one
    // channel, releasing 60 leaves 64 at index 0 and count at 1.
    int kept = 0;
    for (int i = 0; i < count; ++i)
    {
        auto& h = records[(size_t) i];
        if (h.channel == channel && h.note == note)
        {
            for (int slot = 0; slot < slots; ++slot)
                endSlot (h, slot, out, position);
            continue;
        }
        if (kept != i)
            records[(size_t) kept] = h;
        ++kept;
    }
    count = kept;
}

void ChordUnit::clear() noexcept { count = 0; }

//==============================================================================
void ChordSustainFilter::setEnabled (bool on, juce::MidiBuffer& out) noexcept
{
    if (enabled && ! on)
    {
        // The filter stores channels as 0 to 15, while writeNote takes 1 to 16.
        for (int i = 0; i < pending; ++i)
            writeNote (out, false, held[(size_t) i].channel + 1, held[(size_t) i].note, 0, 0);
        clear();
    }
    enabled = on;
}

bool ChordSustainFilter::filter (const juce::uint8* d, int length) noexcept
{
    if (! enabled || d == nullptr)
        return true;
    const Key key { (juce::uint8) (d[0] & 0x0f), (juce::uint8) (length >= 2 ? d[1] & 0x7f : 0) };
    if (isNoteOff (d, length))
    {
        if (pending == maxPending)
            return true;
        held[(size_t) pending++] = key;
        return false;
    }
    if (isNoteOn (d, length))
    {
        // Striking a key again cancels its waiting releases; otherwise switching sustain off would
        // end the new note.
        int kept = 0;
        for (int i = 0; i < pending; ++i)
            if (held[(size_t) i].channel != key.channel || held[(size_t) i].note != key.note)
                held[(size_t) kept++] = held[(size_t) i];
        pending = kept;
    }
    return true;
}

void ChordSustainFilter::clear() noexcept { pending = 0; }
} // namespace brvl_opaltone
