#pragma once

// Binwise: compares Audio In with Side In bin by bin. It can shape the main
// signal with a drawn gain curve, pull its spectral envelope toward the side
// input's (morph), play only what the side input lacks (delta), gate and
// enhance bins against drawn curves, and add the side input, shaped by its
// own curve, to the output. With nothing engaged the main input passes
// through, one FFT length late.
//
// Threads: processBlock on the audio thread, which only ever tries its
// locks and allocates nothing (every buffer is made at the largest FFT size
// in the constructor); the editor calls, the state calls, prepareToPlay and
// setFftSize on the message thread.

#include "engine/RealFft.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace brvl_binwise
{
class BinwiseAudioProcessor : public juce::AudioProcessor,
                              private juce::AudioProcessorValueTreeState::Listener,
                              public juce::AsyncUpdater
{
public:
    static constexpr int minOrder = 10;
    static constexpr int maxOrder = 13;
    static constexpr int maxFftSize = 1 << maxOrder;
    static constexpr int maxBins = maxFftSize / 2 + 1; // 4097
    static constexpr size_t maxStateBytes = 4u << 20;
    // The editor's ranges: a restored curve value is clamped into them.
    static constexpr float gainCurveMinDb = -60.0f, gainCurveMaxDb = 60.0f;
    static constexpr float levelCurveMinDb = -90.0f, levelCurveMaxDb = 0.0f;
    static constexpr float gateDefaultDb = -60.0f, enhanceDefaultDb = -30.0f;

    BinwiseAudioProcessor();
    ~BinwiseAudioProcessor() override;

    const juce::String getName() const override { return "Binwise"; }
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

    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return parameters; }

    // 1024, 2048, 4096 or 8192; anything else is ignored. Moves the
    // "fftSize" parameter with it. Message thread.
    void setFftSize (int size);

    // The drawn curves (decibels per bin). Ramps clamp their bins into the
    // bins in use; the copies pad what lies beyond with the curve's default.
    void setMainCurveRange (int startBin, int endBin, float startDb, float endDb);
    void setSideCurveRange (int startBin, int endBin, float startDb, float endDb);
    void setGateCurveRange (int startBin, int endBin, float startDb, float endDb);
    void setEnhanceCurveRange (int startBin, int endBin, float startDb, float endDb);
    void resetMainCurve();
    void resetSideCurve();
    void resetGateCurve();
    void resetEnhanceCurve();
    void copyMainCurve (float* destination, int n);
    void copySideCurve (float* destination, int n);
    void copyGateCurve (float* destination, int n);
    void copyEnhanceCurve (float* destination, int n);

    // Display colours (ARGB), kept for the editor and the saved state.
    enum Colour
    {
        bg,
        grid,
        main,
        sidechain,
        delta,
        morph,
        sidebar,
        output,
        text,
        numColours
    };
    static const char* colourKey (int index) noexcept;
    static juce::uint32 defaultColour (int index) noexcept;
    juce::uint32 getColour (int index) const noexcept { return colours[(size_t) index]; }
    void setBgColor (juce::uint32 c) { colours[bg] = c; }
    void setGridColor (juce::uint32 c) { colours[grid] = c; }
    void setMainColor (juce::uint32 c) { colours[main] = c; }
    void setSidechainColor (juce::uint32 c) { colours[sidechain] = c; }
    void setDeltaColor (juce::uint32 c) { colours[delta] = c; }
    void setMorphColor (juce::uint32 c) { colours[morph] = c; }
    void setSidebarColor (juce::uint32 c) { colours[sidebar] = c; }
    void setOutputColor (juce::uint32 c) { colours[output] = c; }
    void setTextColor (juce::uint32 c) { colours[text] = c; }
    void resetColours();

    // Published display spectra (|bin| x 2/N, smoothed); the rest of n is 0.
    void copyMainSpectrum (float* destination, int n);
    void copySideSpectrum (float* destination, int n);
    void copyMorphSpectrum (float* destination, int n);
    void copyOutputSpectrum (float* destination, int n);
    // The reassigned points of the latest main or side frame, once per frame.
    bool takeMainPoints (std::vector<float>& frequencies, std::vector<float>& magnitudes);
    bool takeSidePoints (std::vector<float>& frequencies, std::vector<float>& magnitudes);

    int getFftSize() const noexcept { return fftSize; }
    int getNumBins() const noexcept { return numBins; }
    bool isMainCurveFlat() const noexcept { return mainCurveFlat.load(); }

    // Read by the editor for its drawing and axes.
    double currentSampleRate = 44100.0;
    int numBins = 1025;
    // Set while the main curve is untouched since construction or its last
    // reset: with nothing else engaged the audio path is then bypassed.
    std::atomic<bool> mainCurveFlat { true };

private:
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;
    // The size itself, without touching the parameter (which already holds it).
    void applyFftSize (int size);
    void resetProcessingState();
    void mainFrameStep (int ringSize);
    void sideFrameStep();
    void deltaOperation();
    void morphOperation();
    void gateOperation();
    void enhanceOperation();
    void resynthesise (const float* frame, float* work, float* ring, int J, int ringSize, const float* gains);
    void outputAnalysisStep (float value);
    int computeReassignedPoints (const float* frame, float* frequencies, float* magnitudes);
    void publishPoints (bool side, int count);
    void writeRange (std::array<float, maxBins>& curve, std::atomic<bool>& changed, int startBin, int endBin,
                     float startDb, float endDb);
    void fillCurve (std::array<float, maxBins>& curve, std::atomic<bool>& changed, float dB);
    void copyCurve (const std::array<float, maxBins>& curve, float* destination, int n, float rest);
    // Takes a changed curve into the audio thread's linear copy; a busy
    // lock leaves the flag set for the next frame.
    void pickUpCurve (const std::array<float, maxBins>& curve, std::atomic<bool>& changed, float* gains);
    bool on (const std::atomic<float>* parameter) const noexcept { return parameter->load() >= 0.5f; }
    float speed (const std::atomic<float>* parameter) const noexcept;
    int binOf (float hertz) const noexcept;

    juce::AudioProcessorValueTreeState parameters;
    std::atomic<float>*morphParam, *clarityParam, *fftSizeParam, *smoothMainParam, *smoothSidechainParam,
        *smoothMorphParam, *smoothDeltaParam, *smoothOutputParam, *smoothMainAudioParam, *smoothSideAudioParam,
        *smoothMorphAudioParam, *smoothDeltaAudioParam, *hearDeltaParam, *monitorSideParam, *gateEnableParam,
        *gateBinStartParam, *gateBinEndParam, *enhanceEnableParam, *enhanceAttenuateParam, *enhanceBinStartParam,
        *enhanceBinEndParam, *reassignParam;

    int fftOrder = 11, fftSize = 2048, hopSize = 512;
    std::atomic<int> pendingFftSize { 0 };
    std::array<std::unique_ptr<brimvale::RealFft>, maxOrder - minOrder + 1> ffts;
    brimvale::RealFft* fft = nullptr;

    juce::CriticalSection curveLock;
    std::array<float, maxBins> mainCurve, sideCurve, gateCurve, enhanceCurve, curveScratch;
    std::atomic<bool> mainCurveChanged { false }, sideCurveChanged { false }, gateCurveChanged { false },
        enhanceCurveChanged { false };
    std::array<float, maxBins> mainCurveGains, sideCurveGains, gateThresholds, enhanceTargets;
    std::array<juce::uint32, numColours> colours;

    // Audio path (sized for the largest FFT; the first N or B entries in use).
    std::vector<float> analysisWindow, overlapNormaliser;
    std::vector<float> mainMonoFrame, mainLeftFrame, mainRightFrame, sideLeftFrame, sideRightFrame, sideMonoFrame;
    int mainFramePosition = 0, sideFramePosition = 0;
    std::vector<float> analysisSpectrum, processedSpectrum, binGains;
    std::vector<float> synthesisWork, outputLeftRing, outputRightRing, monitorLeftRing, monitorRightRing;
    juce::int64 sampleCounter = 0;
    float monitorGain = 0.0f, monitorRampStep = 1.0f;
    std::vector<float> smoothedMainMagnitudes, mainMagnitudes, mainEnvelope, sideMagnitudes, smoothedSideMagnitudes,
        sideEnvelope, smoothedSideEnvelope, morphReference, smoothedDelta;
    std::vector<double> prefixSums;

    // Display: smoothed on the audio thread, published under a try-lock.
    juce::CriticalSection spectrumLock;
    std::vector<float> mainSpectrum, sideSpectrum, morphSpectrum, outputSpectrum;
    std::vector<float> shownMain, shownSide, shownMorph, shownOutput;
    std::vector<float> outputMonoFrame, outputAnalysisBuffer;
    int outputFramePosition = 0;

    // Reassigned points: fixed capacity (N/2 points), published with a count.
    std::vector<float> reassignWindow, reassignWindowDerivative, reassignWorkWindowed, reassignWorkDerivative;
    std::vector<float> pointFrequencies, pointMagnitudes;
    juce::CriticalSection pointsLock;
    std::vector<float> mainPointFrequencies, mainPointMagnitudes, sidePointFrequencies, sidePointMagnitudes;
    int mainPointCount = 0, sidePointCount = 0;
    bool mainPointsReady = false, sidePointsReady = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BinwiseAudioProcessor)
};
} // namespace brvl_binwise
