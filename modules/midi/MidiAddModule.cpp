/*
 * Adds four notes at modulatable semitone offsets to each note that arrives, by passing the event
 * and the rounded offsets to a chord memory. The memory carries state from a note-on to its
 * note-off, and reset and allNotesOff both clear it.
 */
#include "engine/ModuleRegistry.h"
#include "modules/midi/ChordMemory.h"

#include <cmath>

namespace
{
constexpr int numOffsets = 4;

ModuleInfo makeMidiAddInfo()
{
    ModuleInfo info;
    info.id = "util.midiadd";
    info.name = "Midi Add";
    info.description = "For every note it hears it emits four extra notes at the chosen semitone offsets - instant "
                       "chords of any scale from single keys. Its Midi Out goes into a generator's Midi In or another "
                       "processor; its own Midi In takes any stream (Piano Roll, Always Midi, Arp, another Midi "
                       "Add...) and chords that instead of the played keys. The offsets are modulatable and read at "
                       "note-on, so an LFO or S&H on Note 1 revoices the chord on every keypress while sounding notes "
                       "hold their pitch.";
    info.category = utilities;
    info.sortOrder = 19;
    info.keywords = "chord chords";
    info.ports = { PortInfo::midiIn ("alwaysMidiIn", "Midi In"), PortInfo::midiOut() };

    // With these defaults note 60 sounds as 60, 64, 67, 72 and 48; k / 2 groups the knobs in
    // pairs.
    const float defaults[numOffsets] = { 4.0f, 7.0f, 12.0f, -12.0f };
    for (int k = 0; k < numOffsets; ++k)
        info.params.push_back ({ "note" + juce::String (k + 1), "Note " + juce::String (k + 1), -24.0f, 24.0f,
                                 defaults[k], k / 2, "st", false, 1.0f });
    return info;
}
} // namespace

// Every incoming note also sounds at four offsets, read at note-on.
class MidiAddModule : public brimvale::SynthModule
{
public:
    void reset() override { allNotesOff(); }
    bool transformsMidi() const override { return true; }
    void allNotesOff() override { addedNotes.forget(); }

    int transformMidi (const MidiNoteEvent& in, MidiNoteEvent* out, int capacity) override
    {
        int offsets[numOffsets] = {};
        // Only a note-on samples the knobs; a note-off passes zeros, so moving an offset while a
        // key is held cannot change which notes are released.
        if (in.on)
            for (int k = 0; k < numOffsets; ++k)
                offsets[k] = (int) std::round (getParamValue (k));
        return addedNotes.transform (in, offsets, numOffsets, out, capacity);
    }

private:
    // One slot more than the offsets, for the played note itself.
    brimvale::midi::ChordMemory<numOffsets + 1> addedNotes;
};

BRIMVALE_REGISTER_MODULE (MidiAddModule, makeMidiAddInfo)
