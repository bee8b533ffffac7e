#pragma once

// Swayband: one stereo band-pass whose centre jumps or glides around a
// frequency range in time with the song. The random places come from a
// seeded hash of the step number, so while the host plays the same bar
// always moves the same way. Note Lock keeps the band on chosen notes or on
// the notes held at Midi In; the band can be saturated, echoed in time and
// auto-panned before it is mixed with the dry input.
//
// Threads: prepareToPlay and processBlock on the audio thread; the state and
// the editor on the message thread. The editor reads currentCentreHz,
// currentPan and heldPitchClasses (atomics) and the parameters' raw values.

#include "hosting/ParameterTreeEffect.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

namespace brvl_swayband
{
// Beats per modulation cycle for a Speed index, and per echo for a Delay
// Speed index; indices are held to the tables.
double cycleBeatsForSpeed (int index) noexcept;
double delayBeatsForSpeed (int index) noexcept;

// frac (sin (12.9898 x) x 43758.5453) in double precision: the fixed random
// value of a step, in [0, 1).
float stepHash (double x) noexcept;

// The ascending frequencies of the notes 0..135 whose pitch class is in
// `pitchClasses` (bit p for class p) and which lie within [lo, hi].
void collectLockFrequencies (float lo, float hi, int pitchClasses, std::vector<float>& out);

class SwaybandAudioProcessor : public brimvale::plugins::ParameterTreeEffect
{
public:
    static constexpr int numParameters = 30;

    SwaybandAudioProcessor();
    ~SwaybandAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override { return "Swayband"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;

    double getTailLengthSeconds() const override { return 4.0; }
    bool acceptsMidi() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    juce::AudioProcessorValueTreeState& getParameterTree() noexcept override { return parameters; }

    // The frequencies the band may lock to, as the last block built them.
    const std::vector<float>& lockFrequencyList() const noexcept { return lockFrequencies; }
    // The echo time the line is moving toward after the last block, in samples.
    double echoTimeSamples() const noexcept { return echoSamples; }
    // The target of the band before its glide, in Hz, at the last sample of
    // the last block (Fine included).
    float lastTargetHz() const noexcept { return lastTarget; }

    juce::AudioProcessorValueTreeState parameters;

    std::atomic<float> currentCentreHz { 1000.0f };
    std::atomic<float> currentPan { 0.0f };
    std::atomic<int> heldPitchClasses { 0 };

private:
    enum Index
    {
        volDry, volWet, lowLimit, highLimit, fine, speed, modType, bandwidth, strength, dist, delaySpeed, delayVol,
        autopan, skewSpeed, skewAmt, noteLock, midiLock, seed, note0
    };
    float read (int index) const noexcept;
    void readMidi (const juce::MidiBuffer& midi) noexcept;
    void rebuildLockFrequencies (float lo, float hi, int set);

    std::array<std::atomic<float>*, numParameters> raw {};
    std::array<float, numParameters> defaults {};

    double sampleRate = 44100.0;
    float ic1[2] = { 0.0f, 0.0f }, ic2[2] = { 0.0f, 0.0f };
    float logCentre = 6.9077553f; // ln 1000
    float pan = 0.0f;
    double phase = 0.0, freeTime = 0.0, expectedPpq = -1.0;

    std::array<std::vector<float>, 2> delayLines;
    int writeIndex = 0;
    double echoSamples = 0.0;

    std::vector<float> lockFrequencies;
    float lockLo = -1.0f, lockHi = -1.0f;
    int lockSet = -1;
    float lastTarget = 1000.0f;

    std::array<bool, 128> heldNotes {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SwaybandAudioProcessor)
};
} // namespace brvl_swayband
