/*
 * Works out pan gains and shares incoming MIDI notes among the resonators. setBlockState decides
 * which slots may take notes, so it belongs before the block's messages; handleBlock then feeds
 * noteOn and noteOff and publishes the display notes, and notesForEngines hands the result to the
 * banks. A released slot keeps its assigned note, so its resonator holds that pitch until the slot
 * is reused.
 */
#include "hosted/tollbell/TollbellBank.h"

#include "engine/RawNoteEvent.h"

#include <cmath>

namespace brvl_tollbell
{
void ResonatorBankSettings::computePanGains (float* left, float* right) const noexcept
{
    std::array<double, numResonators> pans {};
    for (int i = 0; i < numResonators; ++i)
        pans[(size_t) i] = resonators[(size_t) i].pan;
    brvl_tollbell::computePanGains (pans, left, right);
}

void computePanGains (const std::array<double, numResonators>& pans, float* left, float* right) noexcept
{
    for (int i = 0; i < numResonators; ++i)
    {
        const double p = juce::jlimit (-1.0, 1.0, pans[(size_t) i] / 100.0);
        if (i == 0)
        {
            // The first resonator is stereo, so its pan is a balance: -50 gives left 1, right 0.5,
            // and the centre leaves both at 1.
            left[i] = p <= 0.0 ? 1.0f : (float) (1.0 - p);
            right[i] = p >= 0.0 ? 1.0f : (float) (1.0 + p);
        }
        else if (p <= -0.9995)
        {
            // Exact gains at the ends, where the cosine would leave a tiny remainder.
            left[i] = 1.0f;
            right[i] = 0.0f;
        }
        else if (p >= 0.9995)
        {
            left[i] = 0.0f;
            right[i] = 1.0f;
        }
        else
        {
            // Equal power: the centre gives 0.707 on both sides.
            const double a = (p + 1.0) * juce::MathConstants<double>::pi / 4.0;
            left[i] = (float) std::cos (a);
            right[i] = (float) std::sin (a);
        }
    }
}

double decibelsToGain (double dB) noexcept { return std::pow (10.0, dB / 20.0); }

void NoteSlots::setBlockState (bool on, const std::array<bool, numResonators>& e) noexcept
{
    midiOn = on;
    eligible = e;
}

void NoteSlots::handleMessage (const juce::uint8* data, int size) noexcept
{
    const auto e = brimvale::readRawNoteEvent (data, size);
    if (e.kind == brimvale::RawNoteEvent::noteOn)
        noteOn (e.note);
    else if (e.kind == brimvale::RawNoteEvent::noteOff)
        noteOff (e.note);
    else if (e.kind == brimvale::RawNoteEvent::allNotesOff)
        for (auto& s : slots)
            s.held = false;
}

void NoteSlots::handleBlock (const juce::MidiBuffer& midi) noexcept
{
    for (const auto meta : midi)
        handleMessage (meta.data, meta.numBytes);
    publishDisplayNotes();
}

void NoteSlots::noteOn (int note) noexcept
{
    int chosen = -1;
    // Searches round-robin from the slot after the last one used for an eligible free slot.
    for (int k = 0; k < numResonators && chosen < 0; ++k)
    {
        const int h = (nextSlot + k) % numResonators;
        if (eligible[(size_t) h] && ! slots[(size_t) h].held)
            chosen = h;
    }
    // With every eligible slot held, the one with the oldest stamp is taken over. If none is
    // eligible the note is dropped.
    if (chosen < 0)
        for (int h = 0; h < numResonators; ++h)
            if (eligible[(size_t) h] && (chosen < 0 || slots[(size_t) h].stamp < slots[(size_t) chosen].stamp))
                chosen = h;
    if (chosen < 0)
        return;
    auto& slot = slots[(size_t) chosen];
    slot.note = note;
    slot.held = true;
    slot.stamp = ++counter;
    assigned[(size_t) chosen] = note;
    displayNotes[(size_t) chosen].exchange (note);
    nextSlot = (chosen + 1) % numResonators;
}

// Releases one slot per message, so a note held in two slots needs two note-offs.
void NoteSlots::noteOff (int note) noexcept
{
    for (auto& s : slots)
        if (s.held && s.note == note)
        {
            s.held = false;
            return;
        }
}

void NoteSlots::publishDisplayNotes() noexcept
{
    for (int i = 0; i < numResonators; ++i)
        displayNotes[(size_t) i].exchange (midiOn ? assigned[(size_t) i] : -1);
}

// With MIDI off each entry is -1; the assignments survive and return when it is switched on.
MidiNotes NoteSlots::notesForEngines() const noexcept
{
    MidiNotes notes;
    for (int i = 0; i < numResonators; ++i)
        notes[(size_t) i] = midiOn ? assigned[(size_t) i] : -1;
    return notes;
}
} // namespace brvl_tollbell
