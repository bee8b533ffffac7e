#pragma once

// The complete settings of the modelled engine in physical units, the common
// currency of its program files, its factory programs and the engine itself;
// the binding that turns the 74 live "a3_" parameters into one, and the
// writer that puts one back into them.
//
// Threads: OriginalParamRefs::toPatch only reads atomics and runs on the audio
// thread at every block; applyOriginalPatch and setParameterPlain notify the
// host and run on the message thread.

#include "hosted/pinecrest/engine/PinecrestOriginalDsp.h"
#include "hosted/pinecrest/engine/PinecrestParameters.h"

#include <array>
#include <atomic>

namespace brvl_pinecrest
{
struct OriginalMatrixSlot
{
    int source = 0;      // 0..10, list a3MatrixSourceNames (0 none)
    int destination = 0; // 0..19, list a3MatrixDestNames (0 none)
    double amount = 0.0; // -1..1
};

struct OriginalPatch
{
    int osc1WaveA = 2, osc1WaveB = 3, osc2WaveA = 2, osc2WaveB = 3;     // list a3WaveNames
    int osc1RangeA = 0, osc1RangeB = 0, osc2RangeA = 0, osc2RangeB = 0; // octaves -2..2
    double osc1Mix = 0.5, osc2Mix = 0.5;                                // 0 wave A .. 1 wave B
    int filterType = 0;                                                 // list a3FilterTypeNames
    double cutoff = 1.0;                                                // 0..1: 40..20000 Hz
    double resonance = 0.0;
    double envDepth = 0.0; // -1..1
    PinecrestEnvelopeParams ampEnvelope, filterEnvelope;
    int lfoWave = 1;
    double lfoRate = 1.0; // Hz
    int lfoSync = 0;      // list a3SyncNames, 0 free running
    double lfoAttack = 0.0;
    std::array<OriginalMatrixSlot, numMatrixSlots> matrix {};
    double volume = 0.5; // 0..1: -18.2..+18 dB in 0.2 dB steps, 0 mutes
    double velocity = 0.73;
    int glideMode = 0; // list a3GlideModeNames
    double glideTime = 0.03;
    double glideBend = 0.0; // whole semitones -48..48
    double drive = 0.0;
    double spread = 0.0; // 0..50 unison detune
    double detune = 0.0; // 0..100 oscillator detune
    double balance = 0.5;
    int voices = 0; // 0 all 32, 1 mono, 2..12
    double chorusWet = 0.6;
    double chorusTime = 2.0; // ms
    double chorusRate = 0.5; // Hz
    double bendRange = 2.0;
    double tempo = 120.0;

    int wave (int osc, bool waveB) const noexcept
    {
        return osc == 0 ? (waveB ? osc1WaveB : osc1WaveA) : (waveB ? osc2WaveB : osc2WaveA);
    }
    int range (int osc, bool waveB) const noexcept
    {
        return osc == 0 ? (waveB ? osc1RangeB : osc1RangeA) : (waveB ? osc2RangeB : osc2RangeA);
    }
    double mix (int osc) const noexcept { return osc == 0 ? osc1Mix : osc2Mix; }
    void setWave (int osc, bool waveB, int w) noexcept
    {
        (osc == 0 ? (waveB ? osc1WaveB : osc1WaveA) : (waveB ? osc2WaveB : osc2WaveA)) = w;
    }
    void setRange (int osc, bool waveB, int r) noexcept
    {
        (osc == 0 ? (waveB ? osc1RangeB : osc1RangeA) : (waveB ? osc2RangeB : osc2RangeA)) = r;
    }
    void setMix (int osc, double m) noexcept { (osc == 0 ? osc1Mix : osc2Mix) = m; }
};

class OriginalParamRefs
{
public:
    void bind (juce::AudioProcessorValueTreeState& state);
    OriginalPatch toPatch (double tempo) const noexcept;

private:
    using Ref = std::atomic<float>*;
    Ref waves[4] {}, ranges[4] {}, mixes[2] {};
    Ref balance {}, detune {}, spread {}, drive {}, filterType {}, cutoff {}, resonance {}, envDepth {};
    Ref envelopes[2][5] {};
    Ref volume {}, velocity {}, glideMode {}, glideTime {}, glideBend {}, voices {}, chorusWet {}, chorusTime {},
        chorusRate {}, lfoWave {}, lfoRate {}, lfoSync {}, lfoAttack {};
    Ref matrixSources[numMatrixSlots] {}, matrixAmounts[numMatrixSlots] {}, matrixDestinations[numMatrixSlots] {};
};

// Writes a plain value into the parameter `id` with host notification (inside
// a change gesture when `gesture`): snapped to the range; a value that is not
// finite writes the parameter's default. An unknown id is skipped.
void setParameterPlain (juce::AudioProcessorValueTreeState& state, const juce::String& id, double plain,
                        bool gesture = true);

// Every "a3_" parameter from the patch; neither "engine" nor a native one.
void applyOriginalPatch (juce::AudioProcessorValueTreeState& state, const OriginalPatch& patch);
} // namespace brvl_pinecrest
