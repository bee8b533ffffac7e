#pragma once

// Opaltone's effect rack: chorus, delay, phaser and reverb in series after
// the synthesizer, driven by the 37 "fx" parameters (which also hold the
// chord unit's switch, six intervals and sustain), plus the chord pass the
// instrument runs over each block's MIDI.
//
// Threads: the parameters are added and bound on the message thread, where
// prepare runs too (while no block runs); process and the chord pass run on
// the audio thread and read the bound values without locks.

#include "hosted/opaltone/fx/ChordUnit.h"
#include "hosted/opaltone/fx/EffectUnits.h"
#include "hosted/opaltone/voice/OpaltoneParameters.h"

namespace brvl_opaltone
{
// The 37 effect parameters in their order, between the voice and the
// function parameters.
void addFxParameters (ParameterLayout& layout);

class FxRack
{
public:
    // The units' values in the order process reads them (fxChorusOn .. fxReverbMix,
    // the phaser's stages before its mix).
    enum Value
    {
        chorusOn,
        chorusRate,
        chorusDepth,
        chorusDelay,
        chorusSpread,
        chorusMix,
        chorusVoices,
        delayOn,
        delayTimeL,
        delayTimeR,
        delayFeedback,
        delayHighPass,
        delayMix,
        delaySelfFeedback,
        phaserOn,
        phaserRate,
        phaserDepth,
        phaserCentre,
        phaserFeedback,
        phaserStages,
        phaserMix,
        reverbOn,
        reverbSize,
        reverbFeedback,
        reverbDamping,
        reverbModRate,
        reverbModDepth,
        reverbFreeze,
        reverbMix,
        valueCount
    };

    void prepare (double sampleRate, int maximumBlockSize);
    // Clears the units' memory and forgets the chord unit's notes.
    void reset() noexcept;

    // Applies the parameters and runs the four units in place. Samples that
    // are not finite come in as silence, so one bad block cannot stick in the
    // delay or reverb lines. An unbound rack leaves the audio alone.
    void process (float* left, float* right, int count) noexcept;

    // The chord unit and its sustain over one block's MIDI, in place in
    // `block`; `passed` and `chordEvents` are the owner's scratch buffers,
    // with room reserved. Nothing happens while the chord values are unbound.
    void runChordPass (juce::MidiBuffer& block, juce::MidiBuffer& passed, juce::MidiBuffer& chordEvents) noexcept;

    opltfx::Chorus chorus;
    opltfx::Delay delay;
    opltfx::Phaser phaser;
    opltfx::Reverb reverb;
    ChordUnit chordUnit;
    ChordSustainFilter chordSustain;

    std::array<std::atomic<float>*, valueCount> values {};
    std::atomic<float>* chordOn = nullptr;
    std::array<std::atomic<float>*, 7> chordValues {}; // the six intervals, then sustain
};

void bindFxParameters (FxRack& rack, juce::AudioProcessorValueTreeState& tree);
} // namespace brvl_opaltone
