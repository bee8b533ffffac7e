#pragma once

// "Spectrogram": a scrolling time-frequency picture of up to three inputs.
// The analysis thread analyses every hop and queues it as a Frame (48 at
// most); the card's view takes them oldest first under `resultLock`.

#include "modules/spectral/ReassignedAnalyser.h"

namespace brimvale::spectral
{
using SpectrogramPoint = ReassignedPoint;

// One analysis frame, layers 0 Cyan, 1 Pink, 2 Yellow. A layer whose input is
// not connected has no points; the spectra (dB of bins 0..N/2-1) are filled
// only when the view needs them (reassignment off, or Delta on).
struct SpectrogramFrame
{
    static constexpr int numLayers = 3;
    std::array<std::vector<SpectrogramPoint>, numLayers> points; // room for ReassignedAnalyser::maxPoints each
    std::array<int, numLayers> pointCount {};
    std::array<std::vector<float>, numLayers> spectrumDb;
    std::array<int, numLayers> binCount {};
    double binHz = 1.0;
    int generation = 0;
};

class ReassignedSpectrogramModule : public ReassignedAnalysisModule
{
public:
    static constexpr int queueSize = 48;
    using Frame = SpectrogramFrame;

    enum Param
    {
        pLow,
        pHigh,
        pRange,
        pGain,
        pSpeed,
        pFft,
        pHop,
        pWindow,
        pSpeedLock,
        pDecim,
        pScale,
        pLabels,
        pTimeRe,
        pThreshold,
        pMaxShift,
        pFreeze,
        pReassign,
        pDraw,
        pEnvelope,
        pDelta,
        pAccuracy
    };

    ReassignedSpectrogramModule();
    ~ReassignedSpectrogramModule() override;

    int analyseSlice() override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentWidth() const override { return 560; }
    int getExtraContentHeight() const override { return 300; }

    // The settings the knobs ask for (the sample rate decides Auto decimation).
    ReassignedAnalyser::Config currentSettings() const noexcept;
    static int autoDecimation (double sampleRate, float highHz) noexcept;
    static float maxShiftForAccuracy (float accuracyPercent) noexcept;

    // Option lists of the analysis choices, shared by every instance.
    static const juce::StringArray& fftSizeOptions();
    static const juce::StringArray& hopOptions();
    static const juce::StringArray& windowOptions();
    static const juce::StringArray& decimationOptions();

    // For the view: the queue, under resultLock.
    juce::CriticalSection resultLock;
    std::array<Frame, queueSize> frames;
    int frameHead = 0;
    int frameCount = 0;
    std::atomic<int> generation { 0 };

private:
    void resetResults() override;
    int activeMask = -1;
};
} // namespace brimvale::spectral
