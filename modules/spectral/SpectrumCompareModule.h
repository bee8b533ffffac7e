#pragma once

// "Periodogram": the spectra of up to three inputs over each other. The
// analysis thread publishes one result per input; the card takes them.

#include "modules/spectral/ReassignedAnalyser.h"

namespace brimvale::spectral
{
class SpectrumCompareModule : public ReassignedAnalysisModule
{
public:
    struct ChannelResult
    {
        std::vector<float> spectrumDb;
        std::vector<ReassignedPoint> points;
        int binCount = 0;
        int pointCount = 0;
        double binHz = 1.0;
        bool fresh = false;
    };

    enum Param
    {
        pView,
        pStyle,
        pPrecision,
        pLow,
        pHigh,
        pTop,
        pRange,
        pDeltaRange,
        pSmooth,
        pFft,
        pWindow,
        pScale,
        pLabels,
        pHold,
        pFreeze,
        pDelta,
        pSpeed
    };

    SpectrumCompareModule() = default;
    ~SpectrumCompareModule() override;

    int analyseSlice() override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentWidth() const override { return 560; }
    int getExtraContentHeight() const override { return 280; }

    // The view's side: copies a fresh result of input i and clears its flag.
    bool takeResult (int i, ChannelResult& into);

    juce::CriticalSection resultLock;
    std::array<ChannelResult, numChannels> results;

private:
    void resetResults() override;
};
} // namespace brimvale::spectral
