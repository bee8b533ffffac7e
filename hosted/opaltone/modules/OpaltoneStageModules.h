#pragma once

// Opaltone's own canvas modules for patches built from the generic DX
// modules: the FUNCTION page per voice (portamento, glissando, bend, master
// tune and the four controllers' assignments) and the CHORD section on the
// MIDI before the operators. Both share the processor's parameter ids, so a
// split copies them by id.
//
// Threads: both process on the audio thread and allocate nothing there; the
// descriptors are built on the message thread.

#include "engine/SynthModule.h"
#include "hosted/opaltone/fx/ChordUnit.h"

#include <array>

namespace brvl_opaltone
{
// The descriptor base of Opaltone's stage modules: "plugin.opaltone.<part>",
// Opaltone's name and colour, sort order 400 + offset.
ModuleInfo makeOpaltoneStageInfo (const juce::String& part, const juce::String& partName, int orderOffset);

ModuleInfo makeFunctionModuleInfo();
ModuleInfo makeChordModuleInfo();

// The glide law of the portamento time (0..99): the time constant and the
// start delay, both in seconds; 0, 0 for no glide.
struct PortamentoTimes
{
    float tau = 0.0f;
    float delay = 0.0f;
};
PortamentoTimes portamentoTimeLaw (float portaTime) noexcept;

// The bend in semitones for a wheel position of -1..1: in the range, or in
// steps of `steps` semitones (never past an octave) when steps is above 0.
float functionBendSemitones (float bend, int range, int steps) noexcept;

class OPLTFunctionModule : public brimvale::SynthModule
{
public:
    enum Param
    {
        pbRange,
        pbStep,
        masterTune,
        polyMono,
        portaMode,
        portaTime,
        portaGliss,
        firstController
    };
    enum Output
    {
        outPitch,
        outPitchDepth,
        outAmpBias,
        outEgHold
    };

    void reset() override;
    int getVoiceMode() const override { return 1; }
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
    void noteOn (int voice, int note, bool retrigger) override;
    void noteOff (int voice) override;
    void resetVoice (int voice) override;

    // Keys held on other voices than `voice` (a note played while one is held
    // is legato).
    int heldKeysBesides (int voice) const noexcept;

private:
    void refreshGlide() noexcept;

    struct Voice
    {
        float target = 60.0f;
        float current = 60.0f;
        float delayLeft = -1.0f;
        bool held = false;
    };
    std::array<Voice, maxVoices> voices {};
    float lastNote = -1.0f;

    // The glide law costs two logarithms and two exponentials: it is worked
    // out again only when the time or the rate changes.
    float cachedTime = -1.0f;
    double cachedRate = 0.0;
    PortamentoTimes glide;
    float glideCoefficient = 0.0f;
};

class OPLTChordModule : public brimvale::SynthModule
{
public:
    enum Param
    {
        chordOn,
        chordSustain,
        firstNote
    };

    OPLTChordModule();

    void prepare (double newSampleRate) override;
    void reset() override;
    bool producesMidi() const override { return true; }
    bool isMidiGenerator() const override { return true; }
    bool transformsMidi() const override { return true; }
    int generateMidi (double sr, MidiNoteEvent* out, int capacity) override;
    int transformMidi (const MidiNoteEvent& in, MidiNoteEvent* out, int capacity) override;
    void allNotesOff() override;
    int getVoiceMode() const override { return 0; }

    int pendingCount() const noexcept { return pendingSize; }

private:
    void updateFromParams() noexcept;
    // Moves the notes the chord unit wrote into the pending ring.
    void spillScratch() noexcept;
    void pushPending (const MidiNoteEvent& e) noexcept;
    int takePending (MidiNoteEvent* out, int room) noexcept;

    ChordUnit unit;
    juce::MidiBuffer scratch;

    // The held-back note-offs in the order they came; released in that order,
    // each followed by its chords. A fixed list, so holding them never allocates.
    static constexpr int sustainRoom = 4096;
    std::array<juce::uint8, sustainRoom> sustained {};
    int sustainedCount = 0;
    bool sustainOn = false;

    // What did not fit into the room a call had: delivered in order on the
    // next calls. Room for every added note of every key being released and
    // struck again, so nothing is lost even when a whole keyboard of chords
    // changes at once.
    static constexpr int pendingRoom = 8192;
    std::array<MidiNoteEvent, pendingRoom> pending {};
    int pendingStart = 0;
    int pendingSize = 0;
    int generateCounter = 0;
};
} // namespace brvl_opaltone
