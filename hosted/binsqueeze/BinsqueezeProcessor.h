#pragma once

// Binsqueeze: a compressor on every FFT bin. Each bin of Audio In is pulled
// down toward, or pushed up to, a target curve the user draws across the
// spectrum (offset, ratio, knee and amount per direction); Side In can drive
// the bins instead, pull the target toward its own level, or lend its
// spectral envelope to the input. Both the processed and the dry path lag
// exactly one FFT length, which is the latency reported.
//
// Threads: processBlock on the audio thread (no allocation, no waiting: the
// curve and spectrum locks are only tried there). The editor operations,
// state, and the switch of FFT size or overlap run on the message thread;
// the switch suspends processing while the frame set-up changes. Every
// buffer is sized for the largest FFT at construction, so no size change
// allocates.

#include "engine/RealFft.h"
#include "hosted/binsqueeze/BinsqueezeTheme.h"
#include "modules/fx/DelayLine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <complex>
#include <memory>
#include <vector>

namespace brvl_binsqueeze
{
class BinsqueezeAudioProcessor : public juce::AudioProcessor,
                                 private juce::AudioProcessorValueTreeState::Listener,
                                 private juce::AsyncUpdater
{
public:
    static constexpr int minOrder = 9, maxOrder = 13;
    static constexpr int maxFftSize = 1 << maxOrder;
    static constexpr int maxBins = maxFftSize / 2 + 1;
    static constexpr int dryRingLength = 16384;
    static constexpr float curveDefaultDb = -45.0f, curveMinDb = -100.0f, curveMaxDb = 0.0f;
    static constexpr float detectorStart = 0.0883883f;
    static constexpr size_t maxStateBytes = 4u << 20;

    BinsqueezeAudioProcessor();
    ~BinsqueezeAudioProcessor() override;

    const juce::String getName() const override { return "Binsqueeze"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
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

    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return parameters; }

    // Frame set-up as it runs now.
    int getFftSize() const noexcept { return fftSize; }
    int getOverlap() const noexcept { return overlap; }
    int getHopSize() const noexcept { return hopSize; }
    int getNumBins() const noexcept { return numBins; }
    double getCurrentSampleRate() const noexcept { return currentSampleRate; }

    // Applies an FFT size and overlap now (clamped to 512..8192 and 2..16):
    // suspends processing, refits the curve to the new bin count, clears the
    // engine and reports the new latency. Message thread.
    void applyFftConfig (int size, int newOverlap);

    // The target curve, in dB per stored bin (-100..0). The edits take the
    // curve lock; the audio thread picks the curve up at its next frame.
    void setCurveFlat (float dB);
    void setCurveRamp (int fromBin, int toBin, float fromDb, float toDb);
    void tiltCurve (float dBPerOctave);
    void learnCurveFromInput (float offsetDb);
    // The rotation, in bins, from display bins to stored bins.
    int getCurveShiftBins() const noexcept;
    float binToFrequency (int bin) const noexcept;

    bool isSideChainConnected() const noexcept { return sideChainConnected.load (std::memory_order_relaxed); }
    bool isLightMode() const noexcept { return lightMode; }
    void setLightMode (bool on);
    const ThemePalette& getPalette() const noexcept { return palette; }

    // Copies of what the audio thread published; the rest of dst is zeroed
    // (the curve's rest is -45 dB). Message thread.
    void copyInputSpectrum (float* dst, int n);
    void copySidechainSpectrum (float* dst, int n);
    void copyGainChange (float* dst, int n);
    void copyCurve (float* dst, int n);

private:
    struct Channel
    {
        std::vector<float> inFifo, sideFifo, outRing;
        std::vector<std::complex<float>> spectrum, sideSpectrum;
        std::vector<float> frame;
        std::vector<float> envelope, magnitude, sideMagnitude, ownEnvelope;
        brimvale::fxdsp::DelayLine dry;
        int fifoPos = 0, readPos = 0;
    };

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;
    void applyTheme();
    void refitCurve (int newBins);
    void allocateBuffers();
    void resetState();
    void updateWindow();
    void processChunk (juce::AudioBuffer<float>& buffer, int start, int ns, int n, bool active,
                       const juce::AudioBuffer<float>* side);
    void processFrame (int numChannels, bool sideChainActive);
    int curveIndexOf (int displayBin, int shift) const noexcept;
    void restoreCurve (const juce::ValueTree& curveTree);

    juce::AudioProcessorValueTreeState parameters;

    int fftOrder = 11, fftSize = 2048, overlap = 4, hopSize = 512, numBins = 1025;
    double currentSampleRate = 44100.0;

    std::atomic<float>* gainParam = nullptr;
    std::atomic<float>* mixParam = nullptr;
    std::atomic<float>* fftSizeParam = nullptr;
    std::atomic<float>* overlapParam = nullptr;
    std::atomic<float>* attackParam = nullptr;
    std::atomic<float>* releaseParam = nullptr;
    std::atomic<float>* modeParam = nullptr;
    std::atomic<float>* deltaParam = nullptr;
    std::atomic<float>* downOffsetParam = nullptr;
    std::atomic<float>* downRatioParam = nullptr;
    std::atomic<float>* downKneeParam = nullptr;
    std::atomic<float>* downAmountParam = nullptr;
    std::atomic<float>* upOffsetParam = nullptr;
    std::atomic<float>* upRatioParam = nullptr;
    std::atomic<float>* upKneeParam = nullptr;
    std::atomic<float>* upAmountParam = nullptr;
    std::atomic<float>* scMorphParam = nullptr;
    std::atomic<float>* morphAmountParam = nullptr;
    std::atomic<float>* morphClarityParam = nullptr;
    std::atomic<float>* curveShiftParam = nullptr;
    std::atomic<float>* visSmoothParam = nullptr;
    std::atomic<float>* scLinkParam = nullptr;
    std::atomic<float>* stereoLinkParam = nullptr;

    std::atomic<int> pendingFftSize { 0 }, pendingOverlap { 0 };

    std::array<float, maxBins> curve {};
    std::array<float, maxBins> audioCurve {};
    juce::CriticalSection curveLock;
    std::atomic<int> curveDirty { 1 };

    std::vector<float> displayInput, displaySidechain, displayGainDb;
    juce::CriticalSection spectrumLock;

    std::atomic<bool> sideChainConnected { false };
    bool lightMode = false;
    ThemePalette palette = ThemePalette::dark();

    // One planned transform per size, made here on the message thread.
    std::array<std::unique_ptr<brimvale::RealFft>, maxOrder - minOrder + 1> ffts;

    std::array<Channel, 2> channels;
    std::vector<float> window, overlapNormaliser;
    std::vector<float> gainChangeSum, sideAverage, sideEnvelope, smoothedSide, ownScratch;
    std::vector<double> prefix;
    float warmUp = 0.0f;
    juce::AudioBuffer<float> sideScratch;
    juce::SmoothedValue<float> gainSmoother, mixSmoother;
};
} // namespace brvl_binsqueeze
