#pragma once

#include "engine/SynthModule.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <complex>
#include <vector>

// Measures the response of whatever lies between a Generator and an Analyzer
// on the same link. The two meet through their processor's link records (one
// set per processor, written only by its audio thread); the analyzer hands
// each averaged period to its card under a lock it only ever tries once.
class InspectorModule : public brimvale::SynthModule
{
public:
    enum Param
    {
        mode,
        link,
        size,
        level,
        latency,
        autoButton,
        average,
        smooth,
        view
    };
    static constexpr int maxPeriod = 65536;

    void prepare (double newSampleRate) override;
    void reset() override;
    void process (const StereoFrame* in, StereoFrame* out) override;
    void buttonPressed (const juce::String& id) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentWidth() const override { return 460; }
    int getExtraContentHeight() const override { return 250; }

    // Message thread. Copies the newest published period when its generation
    // differs from `generation`; returns false when there is nothing new.
    bool fetchResult (std::vector<float>& destination, int& length, int& generation);
    int getResultGeneration() const noexcept { return resultGeneration.load (std::memory_order_acquire); }
    bool isGeneratorActive() const noexcept { return generatorActive.load (std::memory_order_relaxed); }

    int measuredLatency = 0; // written by the card, read by "Auto" (message thread)

    // The periodic test signal of a period n (8192 to 65536 samples), peak 1.
    static const std::vector<float>& getChirp (int n);
    // Unit-magnitude bins whose phase grows with the bin number squared.
    static std::vector<std::complex<float>> makeChirpSpectrum (int n);

private:
    void generate (StereoFrame* out);
    void analyse (const StereoFrame& in);

    // Generator.
    int genPosition = 0, genPeriod = 0;
    float cachedLevelDb = 1.0f, cachedGain = 0.0f; // above the range: the first sample computes the gain

    // Analyzer (audio thread).
    std::vector<float> capture, runningAverage;
    int lastPosition = -1, followedLength = 0, passes = 0, averageCount = 0, lastTick = 0, idleSamples = 0;
    std::atomic<bool> generatorActive { false };

    // Hand-off to the card.
    juce::SpinLock resultLock;
    std::vector<float> result;
    int resultLength = 0;
    std::atomic<int> resultGeneration { 0 };
};

namespace brimvale::envutil
{
// What the inspector's card works out of one averaged period.
struct InspectorAnalysis
{
    struct Point
    {
        double frequency;
        float magnitudeDb, phaseDegrees;
    };

    // `latencyKnob` is the compensated latency, `smoothKnob` the smoothing
    // choice (0 off, 1 1/24, 2 1/12, else 1/3 octave). Returns false for a
    // period that is not a power of two of at least 4 samples.
    bool run (const std::vector<float>& response, double sampleRate, int latencyKnob, int smoothKnob);

    int measuredLatency = 0;
    std::vector<float> impulse;
    std::vector<Point> curve;

private:
    int fftLength = 0;
    std::vector<std::complex<float>> chirpSpectrum;
    std::unique_ptr<juce::dsp::FFT> fft;
};
} // namespace brimvale::envutil

// The inspector's card: eight times a second it takes the newest period,
// analyses it and draws the curve or the impulse response.
class InspectorView : public juce::Component, private juce::Timer
{
public:
    explicit InspectorView (InspectorModule& module);
    ~InspectorView() override;

    void paint (juce::Graphics&) override;
    void tick();
    const brimvale::envutil::InspectorAnalysis& getAnalysis() const noexcept { return analysis; }

private:
    void timerCallback() override { tick(); }
    InspectorModule* getModule() const { return dynamic_cast<InspectorModule*> (module.get()); }

    juce::WeakReference<brimvale::SynthModule> module;
    std::vector<float> response;
    brimvale::envutil::InspectorAnalysis analysis;
    int seenGeneration = 0;
    float lastLatencyKnob = -1.0f, lastSmoothKnob = -1.0f;
};
