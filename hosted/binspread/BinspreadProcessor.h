#pragma once

// Binspread: sets the mid/side width of every FFT bin from a drawn curve.
// The stereo input is split into mid and side; every side bin is multiplied
// by the curve's width for that bin (0 makes the bin mono, 1 leaves it, 2
// doubles its side), and both pass one analysis and resynthesis so that
// they stay aligned. Side In is only analysed, for the editor's reference
// spectrum. The output lags the input by fftSize - 1 samples, which the
// processor reports as its latency.
//
// Threads: processBlock on the audio thread, which only tries its locks and
// allocates nothing (every buffer is made at the largest size in the
// constructor); the editor and state calls on the message thread.

#include "engine/RealFft.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace brvl_binspread
{
class BinspreadAudioProcessor : public juce::AudioProcessor
{
public:
    static constexpr int maxOrder = 13;
    static constexpr int maxFftSize = 1 << maxOrder;
    static constexpr int maxBins = maxFftSize / 2 + 1; // 4097

    // 32, 128, 256, 512, 1024, 2048, 4096 or 8192.
    static bool isSupportedSize (juce::int64 size) noexcept;

    BinspreadAudioProcessor();
    ~BinspreadAudioProcessor() override;

    const juce::String getName() const override { return "Binspread"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Editor operations (message thread). A new size starts from a flat curve.
    void setFftSize (int size);
    void setCurveRange (int fromBin, int toBin, float fromWidth, float toWidth);
    void resetCurve();
    void copyCurve (float* destination);
    void copyOutputSpectrum (float* destination, int maxCount);
    void copySideInSpectrum (float* destination, int maxCount);
    // The width the audio thread applies to `bin`.
    float activeWidth (int bin);

    int fftSize = 2048;
    int numBins = 1025;
    double currentSampleRate = 44100.0;
    float displayGain = 1.0f; // the editor's plot scale; not saved

private:
    void rebuildBuffers();
    void clearSignal();
    void processFrame();

    int fftOrder = 11, hopSize = 512;
    std::array<std::unique_ptr<brimvale::RealFft>, maxOrder + 1> ffts;
    brimvale::RealFft* fft = nullptr;

    juce::CriticalSection curveLock;
    std::array<float, maxBins> widthCurve, activeCurve;
    std::atomic<bool> curveChanged { false };

    std::array<std::vector<float>, 3> inputFifos, fftBuffers; // mid, side, Side In
    std::array<std::vector<float>, 2> outputRings;            // mid, side; 2N long
    std::vector<float> analysisWindow;
    float overlapGain = 1.0f / 1.5f;
    int fifoPosition = 0;
    std::array<int, 2> readPositions { 0, 0 };

    // Smoothed on the audio thread, published under a try-lock.
    std::array<float, maxBins> outputSmoothed {}, sideInSmoothed {};
    juce::CriticalSection spectrumLock;
    std::vector<float> outputSpectrum, sideInSpectrum;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BinspreadAudioProcessor)
};
} // namespace brvl_binspread
