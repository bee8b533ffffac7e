/*
 * Keeps the note held by each voice in an array of atomics, which the note callbacks write and
 * heldNotes() gathers into a list. A value of -1 marks a voice with no held note. Relaxed order is
 * enough because each slot stands alone and no other data is passed along with it.
 */
#include "modules/envutil/ChordNameModule.h"
#include "engine/ModuleRegistry.h"

namespace
{
ModuleInfo makeChordNameInfo()
{
    ModuleInfo info;
    info.id = "util.chordname";
    info.name = "Chord Name";
    info.description =
        "Names what is being played: the keys held - or, patched, the notes on its Midi In (a Piano Roll, "
        "an Arp, Midi Add...) - as a chord, Cmaj7, F#m7b5, Gsus4/D, with its notes and bass below. Two "
        "notes read as their interval. Makes no sound.";
    info.category = utilities;
    info.sortOrder = 991;
    info.ports = { PortInfo::midiIn ("midiIn", "Midi In") };
    return info;
}

// Guards the array index: note callbacks with a voice number out of range are ignored.
bool isVoice (int v) noexcept { return v >= 0 && v < maxVoices; }
} // namespace

ChordNameModule::ChordNameModule()
{
    for (auto& n : voiceNotes)
        n.store (-1, std::memory_order_relaxed);
}

void ChordNameModule::reset()
{
    for (auto& n : voiceNotes)
        n.exchange (-1, std::memory_order_relaxed);
}

void ChordNameModule::noteOn (int voice, int note, bool)
{
    if (isVoice (voice))
        voiceNotes[(size_t) voice].exchange (note, std::memory_order_relaxed);
}

// A released note leaves the chord at once, even while its voice still sounds.
void ChordNameModule::noteOff (int voice)
{
    if (isVoice (voice))
        voiceNotes[(size_t) voice].exchange (-1, std::memory_order_relaxed);
}

void ChordNameModule::resetVoice (int voice) { noteOff (voice); }

// The list is in voice order, not pitch order, and a note held by two voices appears twice. The
// slots are read one after another, so a chord changing during the loop may be seen in part.
std::vector<int> ChordNameModule::heldNotes() const
{
    std::vector<int> notes;
    for (const auto& n : voiceNotes)
    {
        const int note = n.load (std::memory_order_relaxed);
        if (note >= 0)
            notes.push_back (note);
    }
    return notes;
}

std::unique_ptr<juce::Component> ChordNameModule::createExtraContentComponent()
{
    return std::make_unique<ChordNamePanel> (*this);
}

BRIMVALE_REGISTER_MODULE (ChordNameModule, makeChordNameInfo)
