/*
 * Turns a set of held notes into a timed sequence of single notes. Incoming events only edit
 * heldNotes, through addHeldNote and removeHeldNote; getNotes, called once per sample, is where
 * notes come out. It advances phase through the current step, and when the step ends it rebuilds
 * the pattern from the held notes, picks an index and draws for rest and ratchet. Between step
 * ends the same phase places the repeated hits and the gate's release. currentNote and released
 * record what is sounding, so that a note that was struck also gets its note-off.
 */
#include "modules/midi/ArpModule.h"
#include "engine/ModuleRegistry.h"
#include "modules/fx/WahModule.h"
#include "modules/midi/SequencerSteps.h"

#include <algorithm>
#include <cmath>

namespace
{
// These are indices into info.params, so the order must match the push_back calls in makeArpInfo.
enum Param
{
    pDivision,
    pMode,
    pOctaves,
    pGate,
    pSwing,
    pChance,
    pRatchet,
    pHits
};

constexpr int maxPatternLength = 128 * 4;

ModuleInfo makeArpInfo()
{
    ModuleInfo info;
    info.id = "util.arp";
    info.name = "Arp";
    info.description = "Holds whatever chord you play and walks through it in time, from the host tempo. Patch its "
                       "Midi Out into a generator's Add Midi In and that generator hears ONLY the arpeggio - the "
                       "difference from Midi Add, which layers notes on top of those you play. Generators with nothing "
                       "patched keep playing the chord, so one Arp'd Oscillator over one plain pad is a two-cable "
                       "trick. Midi In arpeggiates another stream instead of your keys - a Piano Roll's chords, say. "
                       "Chance: how likely each step is to play (the others rest); Ratchet: how often a step becomes "
                       "a quick burst of Hits (2-4) - at 100 % and 0 % they change nothing.";
    info.category = utilities;
    info.sortOrder = 22;
    info.ports = { PortInfo::midiIn ("midiIn", "Midi In"), PortInfo::midiOut() };

    info.params.push_back (ParamInfo::makeStepped ("division", "Rate", brimvale::getSyncDivisionNames(), 8, 0));
    // The choices stand in the order of ArpModule::Mode, because buildPattern and chooseIndex
    // compare the raw index with that enum.
    info.params.push_back (
        ParamInfo::makeChoice ("mode", "Mode", { "Up", "Down", "Up/Down", "Random", "As Played" }, 0, 0, 2));
    info.params.push_back ({ "octaves", "Octaves", 1.0f, 4.0f, 1.0f, 0, {}, false, 1.0f });
    info.params.push_back ({ "gate", "Gate", 5.0f, 100.0f, 50.0f, 1, "%" });
    info.params.push_back ({ "swing", "Swing", 0.0f, 75.0f, 0.0f, 1, "%" });
    info.params.push_back ({ "chance", "Chance", 0.0f, 100.0f, 100.0f, 1, "%", false, 1.0f });
    info.params.push_back ({ "ratchet", "Ratchet", 0.0f, 100.0f, 0.0f, 1, "%", false, 1.0f });
    info.params.push_back ({ "hits", "Hits", 2.0f, 4.0f, 2.0f, 1, {}, false, 1.0f });
    return info;
}

// The cap keeps a draw below 1, so 100 times it stays below 100 and a Ratchet of 100 % succeeds
// every time.
float drawUniform (juce::Random& random) noexcept { return juce::jmin (random.nextFloat(), 0.9999999f); }
} // namespace

void ArpModule::reset()
{
    currentNote = -1;
    heldCount = 0;
    stepIndex = 0;
    phase = 0.0;
    goingUp = true;
    released = true;
    hits = 1;
    hitIndex = 0;
}

int ArpModule::transformMidi (const MidiNoteEvent& in, MidiNoteEvent*, int)
{
    if (in.on)
        addHeldNote (in.note);
    else
        removeHeldNote (in.note);
    // No event is passed on, so the played chord itself does not reach the output.
    return 0;
}

// Returns the note's index in heldNotes. A note already held keeps its place and is not stored
// twice, so one removal is enough to clear it.
int ArpModule::addHeldNote (int note)
{
    int i = 0;
    for (; i < heldCount; ++i)
        if (heldNotes[i] == note)
            return i;
    if (heldCount < 128)
        heldNotes[heldCount++] = note;
    return i;
}

int ArpModule::removeHeldNote (int note)
{
    for (int i = 0; i < heldCount; ++i)
    {
        if (heldNotes[i] != note)
            continue;
        // Closing the gap from the left keeps the remaining notes in arrival order, which As
        // Played depends on.
        std::copy (heldNotes + i + 1, heldNotes + heldCount, heldNotes + i);
        --heldCount;
        return i;
    }
    return -1;
}

int ArpModule::buildPattern (int* pattern) const noexcept
{
    int source[128];
    std::copy (heldNotes, heldNotes + heldCount, source);
    if ((int) getParamValue (pMode) != asPlayed)
        std::sort (source, source + heldCount);

    const int octaves = juce::jlimit (1, 4, (int) getParamValue (pOctaves));
    int length = 0;
    // Octaves form the outer loop, so the whole chord repeats before it rises: 60 and 64 over two
    // octaves give 60, 64, 72, 76. Four octaves of 128 notes just fill maxPatternLength.
    for (int o = 0; o < octaves; ++o)
        for (int i = 0; i < heldCount; ++i)
            if (source[i] + 12 * o <= 127)
                pattern[length++] = source[i] + 12 * o;
    return length;
}

// Moves stepIndex on and returns a position in the pattern. length must be at least 1, since it is
// used as a divisor; getNotes skips the call for an empty pattern.
int ArpModule::chooseIndex (int length, int mode) noexcept
{
    switch (mode)
    {
        case down:
            stepIndex = (stepIndex - 1 + length) % length;
            break;
        case upDown:
            brimvale::midi::walkBackAndForth (stepIndex, goingUp, length);
            break;
        case randomOrder:
            stepIndex = random.nextInt (length);
            break;
        default:
            stepIndex = (stepIndex + 1) % length;
            break;
    }
    // The other branches already end within range, so the clamp matters only for what the up/down
    // walk leaves.
    return juce::jlimit (0, length - 1, stepIndex);
}

void ArpModule::getNotes (double sr, int& noteOn, int& noteOff)
{
    noteOn = -1;
    noteOff = -1;

    // allNotesOff and clearHeldNotes only zero heldCount, so the sounding note gets its note-off
    // here, on the next call.
    if (heldCount == 0)
    {
        if (currentNote >= 0)
        {
            noteOff = currentNote;
            currentNote = -1;
        }
        goingUp = true;
        phase = 0.0;
        stepIndex = 0;
        return;
    }

    const double bpm = brimvale::midi::tempoOrDefault (tempo);
    const int division = juce::jlimit (0, 11, (int) getParamValue (pDivision));
    const double baseLength = 60.0 / bpm * brimvale::getSyncDivisionBeats (division);

    // This module's swing: alternate steps grow and shrink by the same share.
    const double s = getParamValue (pSwing) * 0.01 * 0.5;
    double length = baseLength;
    // Adding and subtracting the same share keeps each pair of steps at its unswung total. With
    // Swing at 50 % s is 0.25, so steps of 0.5 s become 0.625 s and 0.375 s.
    if (s > 0.0)
        length = ((stepCounter & 1) == 0 ? 1.0 + s : 1.0 - s) * baseLength;
    length = juce::jmax (length, 0.0005);

    phase += 1.0 / (length * sr);

    if (phase >= 1.0)
    {
        // Keeping the fraction rather than zeroing phase stops rounding to whole samples from
        // adding up as drift.
        phase -= std::floor (phase);
        if (currentNote >= 0 && ! released)
            noteOff = currentNote;

        int pattern[maxPatternLength];
        const int patternLength = buildPattern (pattern);
        int note = -1;
        // The index moves before the chance draw, so a rest uses up its place in the pattern
        // instead of delaying the next note.
        if (patternLength > 0)
            note = pattern[chooseIndex (patternLength, (int) getParamValue (pMode))];

        ++stepCounter;

        const float c = getParamValue (pChance), r = getParamValue (pRatchet);
        const bool plays = note >= 0 && (c >= 100.0f || c > 100.0f * drawUniform (random));
        hits = 1;
        if (plays && r > 0.0f && r > 100.0f * drawUniform (random))
            hits = juce::jlimit (2, 4, (int) std::round (getParamValue (pHits)));

        hitIndex = 0;
        if (plays)
        {
            noteOn = note;
            currentNote = note;
            released = false;
        }
        else
        {
            currentNote = -1;
            released = true;
        }
        return;
    }

    if (currentNote < 0)
        return;

    // x counts hits within the step: its whole part is the current hit and its fraction the
    // position in that hit. With two hits and Gate at 50 %, the note stops at phase 0.25, restarts
    // at 0.5 and stops at 0.75.
    const double x = hits * phase;
    const int j = (int) x;
    if (j > hitIndex && j < hits)
    {
        hitIndex = j;
        if (! released)
            noteOff = currentNote;
        noteOn = currentNote;
        released = false;
    }
    else if (! released && x - j >= getParamValue (pGate) * 0.01)
    {
        // released limits this to one note-off per hit. At a Gate of 100 % the fraction never gets
        // this far, so the note holds until the next hit or step ends it.
        noteOff = currentNote;
        released = true;
    }
}

BRIMVALE_REGISTER_MODULE (ArpModule, makeArpInfo)
