/*
 * Filters a stream of notes by pitch class, one event in and at most one out. transformMidi reads
 * the switches afresh for each event, so a change applies from the next note-on. It keeps no state
 * of its own.
 */
#include "modules/midi/DiscardMidiModule.h"
#include "engine/ModuleRegistry.h"

namespace
{
ModuleInfo makeDiscardMidiInfo()
{
    ModuleInfo info;
    info.id = "util.discardmidi";
    info.name = "Discard Midi";
    info.description = "Twelve boxes, one per note class - every one switched on is discarded, in any octave, so "
                       "selected notes simply never play. Its Midi Out goes into a generator's Add Midi In, and like "
                       "Always Midi it REPLACES the played keys for that generator, so a filtered voice and an "
                       "unfiltered one can run off the same keys. ALL discards every note: patched into a module's "
                       "Midi In, that module no longer hears the keys at all. Midi In filters another stream instead "
                       "of the keys (a Piano Roll, an Arp...). The boxes take mod cables too: an LFO on a box gates "
                       "that note class in and out while you play.";
    info.category = utilities;
    info.sortOrder = 24;
    info.ports = { PortInfo::midiIn ("midiIn", "Midi In"), PortInfo::midiOut() };

    auto box = [] (const juce::String& id, const juce::String& name) {
        ParamInfo p (id, name, 0.0f, 1.0f, 0.0f, 9, {}, false, 1.0f);
        p.hidden = true;
        p.modulatableWhenHidden = true;
        return p;
    };
    // The order fixes the indices: the pitch classes take 0 to 11, which transformMidi uses
    // directly, and All lands on 12, the value of allBox.
    for (int i = 0; i < 12; ++i)
        info.params.push_back (box ("nc" + juce::String (i), "NC" + juce::String (i)));
    info.params.push_back (box ("all", "All"));
    return info;
}
} // namespace

int DiscardMidiModule::transformMidi (const MidiNoteEvent& in, MidiNoteEvent* out, int capacity)
{
    if (capacity <= 0)
        return 0;
    // Only note-ons are tested. Note 61 gives 61 % 12 = 1 and so checks nc1; the clamp keeps a
    // negative note from producing a negative index.
    if (in.on
        && (getParamValue (allBox) > 0.5f || getParamValue (juce::jlimit (0, 127, in.note) % 12) > 0.5f))
        return 0;
    // The event goes out as it came, with its note unclamped.
    out[0] = in;
    return 1;
}

std::unique_ptr<juce::Component> DiscardMidiModule::createExtraContentComponent()
{
    return std::make_unique<DiscardMidiGrid> (*this);
}

BRIMVALE_REGISTER_MODULE (DiscardMidiModule, makeDiscardMidiInfo)
