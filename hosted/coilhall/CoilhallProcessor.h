#pragma once

// Coilhall, the spring reverb: a bank of seven spring coils of which
// "numCoils" run, each hearing the previous one in a ring; the even coils
// sound left, the odd ones right, on top of the dry signal.
//
// Threads: processBlock on the audio thread; state, editor, preparation and
// randomizeAllpass on the message thread. New all-pass curves reach the
// audio thread through a hand-off taken over at the start of a block.

#include "hosted/coilhall/CoilhallEngine.h"
#include "modules/osc/TableHandoff.h"

#include "hosting/ParameterTreeEffect.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <vector>

namespace brvl_coilhall
{
using CurveSet = std::array<AllpassCurve, maxCoils>;

// `currentValue` gives a parameter's value by id: typed text that reads as
// no finite number keeps it.
juce::AudioProcessorValueTreeState::ParameterLayout
createParameterLayout (std::function<float (const juce::String&)> currentValue);

class CoilhallAudioProcessor : public brimvale::plugins::ParameterTreeEffect
{
public:
    CoilhallAudioProcessor();
    ~CoilhallAudioProcessor() override;

    const juce::String getName() const override { return "Coilhall"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;

    // Rolls seven new curves (coil 0 first); the audio thread takes them over
    // at its next block. Message thread.
    void randomizeAllpass();

    juce::AudioProcessorValueTreeState& getParameterTree() noexcept override { return apvts; }
    int getNumPreparedCoils() const noexcept { return (int) coils.size(); }
    // With processing stopped.
    const SpringCoil& getCoil (int index) const noexcept { return coils[(size_t) index]; }
    // The curves in use (the pending set once a block has taken it over).
    const CurveSet* getCurrentCurves() const noexcept { return curves.getCurrent(); }
    CurveSet::value_type pendingCurve (int coil) const;

private:
    float value (int index) const noexcept;

    juce::AudioProcessorValueTreeState apvts;
    std::vector<std::atomic<float>*> raw;
    std::vector<SpringCoil> coils;
    brimvale::TableHandoff<CurveSet> curves;
    juce::Random random;
    double currentSampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CoilhallAudioProcessor)
};
} // namespace brvl_coilhall
