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

#include <functional>

namespace brvl_opaltone
{
// The 37 effect parameters in their order, between the voice and the
// function parameters.
void addFxParameters (ParameterLayout& layout);

// The id of an effect value from its stem ("ChorusRate"): Opaltone's are
// "fx" + stem; another owner of the units may name them its own way.
using EffectIdOf = std::function<juce::String (const char* stem)>;
// The 29 parameters of the four units under the owner's ids, in the owner's
// host order: the phaser's mix before its stages, or after them when
// `stagesBeforeMix`; `unitsOn` is the default of the chorus, delay and
// reverb switches.
void addEffectUnitParameters (ParameterLayout& layout, const EffectIdOf& idOf, bool unitsOn, bool stagesBeforeMix);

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
// Binds only the 29 unit values, under the owner's ids (the chord values stay unbound).
void bindEffectUnitValues (FxRack& rack, juce::AudioProcessorValueTreeState& tree, const EffectIdOf& idOf);

// One unit's values onto the unit: `v` holds its slice of FxRack::Value,
// from its switch on (the rack and any single-unit owner map them alike).
void applyChorusValues (opltfx::Chorus& chorus, const float* v) noexcept;
void applyDelayValues (opltfx::Delay& delay, const float* v) noexcept;
void applyPhaserValues (opltfx::Phaser& phaser, const float* v) noexcept;
void applyReverbValues (opltfx::Reverb& reverb, const float* v) noexcept;

// Processes while the unit is on or fading; once faded out it is reset once
// and the audio passes untouched.
void runUnit (opltfx::FxBase& unit, float* left, float* right, int count) noexcept;
} // namespace brvl_opaltone
