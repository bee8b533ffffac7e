#pragma once

// Lookwell: Audio In passes through untouched while the mono mix is measured
// frame by frame (centroid, spread, entropy, flatness, level, skewness, crest,
// slope and a normalised cepstrum). The last 96 frames stay in a ring that
// the editor copies at its frame rate.
//
// Threads: processBlock on the audio thread allocates nothing and never
// waits: every transform size is planned in the constructor, a size or
// window change only refills a preallocated window, and a frame finding the
// ring busy is parked and stored at the next frame. Everything else runs on
// the message thread.

#include "engine/RealFft.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

namespace brvl_lookwell
{
// One analysis result, plain values only, copied by value.
struct SpectralFrame
{
    static constexpr int maxCepstrum = 4096;

    float centroidHz = 0.0f;
    float spreadHz = 0.0f;
    float entropy = 0.0f;
    float flatness = 0.0f;
    float amplitude = 0.0f;
    float levelDb = -120.0f;
    float skewness = 0.0f;
    float crest = 0.0f;
    float slope = 0.0f;
    float cepstrum[maxCepstrum] = {};
    int cepstrumCount = 0;
};

class LookwellAudioProcessor : public juce::AudioProcessor
{
public:
    static constexpr int historySize = 96;
    static constexpr int minOrder = 9;
    static constexpr int maxOrder = 13;
    static constexpr int maxFftSize = 1 << maxOrder;
    static constexpr size_t maxStateBytes = 1u << 20;

    LookwellAudioProcessor();
    ~LookwellAudioProcessor() override;

    const juce::String getName() const override { return "Lookwell"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    juce::AudioProcessorValueTreeState parameters;

    // The ring in order, oldest first, newest at historySize - 1.
    void copyHistory (SpectralFrame* destination);

    // Keeps a mirror of the ring and copies only the frames stored since its
    // last update, so the editor holds the ring's lock for a few frames, not
    // for the whole history.
    class HistoryReader
    {
    public:
        // Brings the mirror up to date; true when a frame arrived.
        bool update (LookwellAudioProcessor& processor);
        // The mirror in order, oldest first.
        void copyTo (SpectralFrame* destination) const;

    private:
        std::unique_ptr<std::array<SpectralFrame, historySize>> mirror =
            std::make_unique<std::array<SpectralFrame, historySize>>();
        std::uint64_t seen = 0;
        int writePosition = 0;
    };

    // Frames stored since construction (any thread).
    std::uint64_t getFramesStored() const noexcept { return framesStored.load (std::memory_order_acquire); }
    // The analysis size the audio thread uses now (0 before the first block).
    int getFftSize() const noexcept { return fftSize.load (std::memory_order_relaxed); }
    int getHopSize() const noexcept { return hopSize.load (std::memory_order_relaxed); }

    // The ring's lock, for tests that hold it as a slow copy would.
    juce::CriticalSection& getFrameLockForTests() noexcept { return frameLock; }
    // Stores a frame as an analysis would, for tests that draw known frames.
    void storeFrameForTests (const SpectralFrame& frame) { storeFrame (frame); }

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    static const juce::StringArray& gridFieldNames();

private:
    void rebuild (int sizeIndex, int windowIndex);
    void analyseFrame();
    void storeFrame (const SpectralFrame& frame);

    std::atomic<float>* fftSizeParam = nullptr;
    std::atomic<float>* windowParam = nullptr;
    std::atomic<float>* overlapParam = nullptr;
    std::atomic<float>* ampGainParam = nullptr;

    std::array<std::unique_ptr<brimvale::RealFft>, maxOrder - minOrder + 1> engines;
    brimvale::RealFft* engine = nullptr;
    int cachedSizeIndex = -1, cachedWindowIndex = -1;
    std::atomic<int> fftSize { 0 }, hopSize { 1 };
    int fifoCount = 0;
    std::vector<float> window, fifo, frameSamples, magnitudes, cepstrumOut;
    std::vector<std::complex<float>> spectrum, logSpectrum;
    double sampleRate = 44100.0;

    std::unique_ptr<SpectralFrame> working = std::make_unique<SpectralFrame>();
    std::unique_ptr<SpectralFrame> pending = std::make_unique<SpectralFrame>();
    bool hasPending = false;

    juce::CriticalSection frameLock;
    std::unique_ptr<std::array<SpectralFrame, historySize>> frameRing =
        std::make_unique<std::array<SpectralFrame, historySize>>();
    int writePosition = 0;
    std::atomic<std::uint64_t> framesStored { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookwellAudioProcessor)
};
} // namespace brvl_lookwell
