#pragma once

// PinecrestFX: the synthesizer's drive, filter (with an envelope on the input
// level or on notes) and chorus as an effect, in the native and the modelled
// form. Its whole state is its 19 parameters.
//
// Threads: processBlock on the audio thread (no allocation, no lock); the
// rest on the message thread, prepareToPlay while nothing plays.

#include "hosted/pinecrestfx/PinecrestFXDsp.h"
#include "hosting/ParameterTreeEffect.h"

namespace brvl_pinecrestfx
{
// The parameter ids, in layout order.
namespace ids
{
inline constexpr const char* all[] = { "drive",   "f_cut",   "f_res",   "f_type",   "r_type",  "h_wet",   "h_time",
                                       "h_rate",  "env_on",  "env_atk", "env_dcy",  "env_sus", "env_rel", "env_amt",
                                       "env_midi", "env_rtg", "mode",    "o_h_time", "o_h_rate" };
} // namespace ids

// The four-times-exponential law of the modelled chorus knobs.
juce::NormalisableRange<float> exponentialRange (float start, float end);

class PinecrestFXAudioProcessor : public brimvale::plugins::ParameterTreeEffect
{
public:
    PinecrestFXAudioProcessor();

    juce::AudioProcessorValueTreeState& getParameterTree() noexcept override { return parameters; }
    const juce::String getName() const override { return "PinecrestFX"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    double getTailLengthSeconds() const override { return 2.0; }
    bool acceptsMidi() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    juce::AudioProcessorValueTreeState parameters;

    // Processing state, open to the tests.
    FxFilterStage filter;
    FxChorusStage chorus;

private:
    struct Values
    {
        std::atomic<float>* v[std::size (ids::all)] {};
        float operator[] (int i) const noexcept { return v[i] != nullptr ? v[i]->load() : 0.0f; }
    } raw;
};
} // namespace brvl_pinecrestfx
