/*
 * Turns an incoming note into a chord by handing it, with seven semitone offsets taken from the
 * knobs, to a chord memory that also answers the matching note-off. Parameter changes run through
 * setParameter, which keeps the Chord choice and the seven Note knobs in step: a chosen preset
 * writes the knobs, and an edited knob looks for the preset it now equals. The Visual knob has its
 * own text conversion and takes no part in the note path.
 */
#include "modules/midi/GraphicMidiAddModule.h"
#include "engine/ModuleRegistry.h"
#include "engine/NoteNames.h"
#include "engine/StartupConstants.h"

#include <cmath>

namespace
{
// Positions in info.params, so the push order in makeGraphicMidiAddInfo has to stay the same; Note
// n sits at pFirstOffset + n - 1.
enum Param
{
    pVisual,
    pChord,
    pFirstOffset
};

constexpr int numPresets = 5;
constexpr int customChord = 5;
constexpr GraphicMidiAddModule::Offsets presets[numPresets] = {
    { 4, -1, -5, -15, -27, 0, 0 }, // DnB Chord
    { 3, 7, 10, 0, 0, 0, 0 },      // Minor 7th
    { 3, 7, 10, 14, 0, 0, 0 },     // Minor 9th
    { 4, 7, 9, 14, 0, 0, 0 },      // 6/9
    { 4, 7, 11, 0, 0, 0, 0 },      // Major 7th
};

ModuleInfo makeGraphicMidiAddInfo()
{
    ModuleInfo info;
    info.id = "util.graphicmidiadd";
    info.name = "Graphic Midi Add";
    info.description = "For every note it hears it plays that note plus up to seven more, -48..+48 semitones away (0 "
                       "= off); notes that would fall off the keyboard (outside C-1..G9) are left out. The keyboard "
                       "shows the chord built on the Visual (Reference Only) note, which changes nothing in the sound. "
                       "The intervals are read at note-on, so a cable into a Note knob revoices the next chord while "
                       "sounding notes keep their pitch.";
    info.category = utilities;
    info.sortOrder = 20;
    info.keywords = "chord chords";
    info.ports = { PortInfo::midiIn ("midiIn", "Midi In"), PortInfo::midiOut() };

    ParamInfo visual ("visual", "Visual (Reference Only)", 0.0f, 127.0f, 60.0f, 0, {}, false, 1.0f);
    visual.rowSpan = 3;
    visual.modulatable = false;
    visual.valueToText = GraphicMidiAddModule::noteToText;
    visual.textToValue = GraphicMidiAddModule::textToNote;
    info.params.push_back (visual);

    auto chord = ParamInfo::makeChoice ("chord", "Chord", brimvale::startup::getChordNames(), 0, 0, 3);
    chord.modulatable = false;
    info.params.push_back (chord);

    // The defaults come from preset 0, which is also the default Chord, so a new module starts
    // with the two in agreement.
    for (int n = 1; n <= GraphicMidiAddModule::numOffsets; ++n)
        info.params.push_back ({ "note" + juce::String (n), "Note " + juce::String (n), -48.0f, 48.0f,
                                 (float) presets[0][(size_t) (n - 1)], n <= 4 ? 1 : 2, "st", false, 1.0f });
    return info;
}

int roundHalfAway (float v) noexcept { return (int) std::round (v); }
} // namespace

juce::String GraphicMidiAddModule::noteToText (double value)
{
    return getMidiNoteName (juce::jlimit (0, 127, (int) std::round (value)));
}

double GraphicMidiAddModule::textToNote (const juce::String& text)
{
    // Upper case lets "c4" work, and it turns a flat sign into a second B: "Bb3" becomes "BB3",
    // read as 11 - 1 + 36 + 12 = 58.
    const auto t = text.trim().toUpperCase();
    if (t.containsOnly ("0123456789"))
        return t.getIntValue();

    static constexpr int classes[] = { 9, 11, 0, 2, 4, 5, 7 }; // A..G
    const auto first = t[0];
    if (first < 'A' || first > 'G')
        return 60.0;

    int note = classes[first - 'A'];
    auto rest = t.substring (1);
    if (rest.startsWithChar ('#'))
    {
        ++note;
        rest = rest.substring (1);
    }
    else if (rest.startsWithChar ('B'))
    {
        --note;
        rest = rest.substring (1);
    }
    // Octave numbers start at -1 for note 0, hence the extra 12; without a number the octave reads
    // as 0, so "C" gives 12.
    const int octave = rest.getIntValue();
    return juce::jlimit (0, 127, note + 12 * octave + 12);
}

void GraphicMidiAddModule::reset() { chordNotes.forget(); }

int GraphicMidiAddModule::transformMidi (const MidiNoteEvent& in, MidiNoteEvent* out, int capacity)
{
    // Read at note-on with modulation, so a link revoices the next chord.
    int offsets[numOffsets] = {};
    // A note-off leaves the offsets at zero, as the memory releases what the note-on started
    // whatever the knobs say by then.
    if (in.on)
        for (int k = 0; k < numOffsets; ++k)
            offsets[k] = roundHalfAway (getParamValue (pFirstOffset + k));
    return chordNotes.transform (in, offsets, numOffsets, out, capacity);
}

void GraphicMidiAddModule::setParameter (const juce::String& id, float value)
{
    SynthModule::setParameter (id, value);
    // A call that arrives while the block below is writing stores its value and stops here, so the
    // two directions cannot trigger each other.
    if (applyingPreset)
        return;
    applyingPreset = true;

    if (id == "chord")
    {
        const int d = roundHalfAway (knobs[pChord]);
        if (d >= 0 && d < numPresets)
            for (int k = 0; k < numOffsets; ++k)
                SynthModule::setParameter ("note" + juce::String (k + 1), (float) presets[d][(size_t) k]);
    }
    else if (id.startsWith ("note"))
    {
        // All seven slots must agree in order. From Minor 7th, setting Note 4 to 14 gives 3, 7,
        // 10, 14, 0, 0, 0, so Chord becomes 2.
        int match = customChord;
        for (int d = 0; d < numPresets && match == customChord; ++d)
        {
            bool equal = true;
            for (int k = 0; k < numOffsets; ++k)
                equal = equal && roundHalfAway (knobs[(size_t) (pFirstOffset + k)]) == presets[d][(size_t) k];
            if (equal)
                match = d;
        }
        SynthModule::setParameter ("chord", (float) match);
    }
    applyingPreset = false;
}

std::unique_ptr<juce::Component> GraphicMidiAddModule::createExtraContentComponent()
{
    return std::make_unique<ChordKeyboard> (*this);
}

BRIMVALE_REGISTER_MODULE (GraphicMidiAddModule, makeGraphicMidiAddInfo)
