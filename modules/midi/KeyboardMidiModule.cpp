/*
 * Registers a module with a single Midi Out, no parameters and no note handling of its own, so it
 * works purely by the two flags it reports.
 */
#include "engine/ModuleRegistry.h"

namespace
{
ModuleInfo makeKeyboardMidiInfo()
{
    ModuleInfo info;
    info.id = "io.keyboardmidi";
    info.name = "Keyboard Midi";
    info.description = "The notes you play - DAW track, controller or on-screen keys - as a cable. Generators hear "
                       "the keyboard anyway; this is for the drums and Plinkfall, whose Midi In turns every key into a "
                       "hit. Like Discard Midi it replaces the raw keyboard for whatever it feeds.";
    info.category = inputOutput;
    info.sortOrder = 5;
    info.ports = { PortInfo::midiOut() };
    return info;
}
} // namespace

// The played notes, passed on unchanged to whatever its Midi Out feeds.
class KeyboardMidiModule : public brimvale::SynthModule
{
public:
    // transformMidi is not overridden, so the base class decides what happens to each note; an
    // override added here would change what the cable carries.
    bool producesMidi() const override { return true; }
    bool transformsMidi() const override { return true; }
};

BRIMVALE_REGISTER_MODULE (KeyboardMidiModule, makeKeyboardMidiInfo)
