#pragma once

// ShiftwellEQ: seven bells in series, each moving on its own between a start
// and an end setting of frequency and level in one of seven shapes at its
// own speed, or held at a Position between the two. Wet Only leaves what the
// bells changed; a hard limit at 0 dB ends the chain.
//
// Threads: processBlock on the audio thread; everything else on the message
// thread. The audio thread publishes each band's phase and random spots as
// atomics, which the editor's curve reads; the random spots come from the
// processor's own generator, seeded on the message thread.

#include "hosted/shiftwelleq/ShiftwellShaping.h"
#include "hosting/ParameterTreeEffect.h"
#include "modules/filter/FilterMath.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace brvl_shiftwelleq
{
// "<base>_<band>".
juce::String bandParamId (const char* base, int band);

// The band parameters' base ids in their order.
constexpr const char* bandParamBases[8] = { "start_freq", "end_freq", "start_vol", "end_vol",
                                            "q",          "speed",    "pos",       "waveform" };
juce::StringArray shapeNames();

class ShiftwellEQAudioProcessor : public brimvale::plugins::ParameterTreeEffect
{
public:
    ShiftwellEQAudioProcessor();
    ~ShiftwellEQAudioProcessor() override;

    const juce::String getName() const override { return "ShiftwellEQ"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    juce::AudioProcessorEditor* createEditor() override;
    juce::AudioProcessorValueTreeState& getParameterTree() noexcept override { return apvts; }

    // Every band parameter a new random value (never the Random shape);
    // Wet Only stays. Message thread.
    void randomizeParameters();

    // The band's values as the audio thread reads them (defaults in place of
    // values that are not numbers).
    BandValues readBand (int band) const noexcept;
    // What the audio thread last left: the band's phase and random spots.
    double getBandPhase (int band) const noexcept;
    RandomSpots getBandSpots (int band) const noexcept;
    // The bell each band was last designed at, and the rate.
    BellSetting getDesignedBell (int band) const noexcept;

    juce::AudioProcessorValueTreeState apvts;

private:
    struct Band
    {
        std::atomic<float>* raw[8] {};
        double phase = 0.0;
        RandomSpots spots;
        brimvale::filtermath::BiquadCoefficients<float> coefficients;
        brimvale::filtermath::BiquadState<float> state[2];
        std::atomic<double> publishedPhase { 0.0 };
        std::atomic<float> publishedFrom { 0.0f }, publishedTo { 0.0f };
        std::atomic<float> designedFrequency { 1000.0f }, designedGain { 1.0f }, designedQ { 1.0f };
    };
    std::array<Band, numBands> bands;
    std::atomic<float>* wetOnlyRaw = nullptr;
    brimvale::Lcg48 draws;
    double sampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShiftwellEQAudioProcessor)
};
} // namespace brvl_shiftwelleq
