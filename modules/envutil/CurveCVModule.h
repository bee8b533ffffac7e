#pragma once

#include "modules/envutil/CurveCVPoints.h"

#include <atomic>
#include <memory>

// Plays a drawn control curve. The card edits a copy on the message thread and
// publishes each edit as a new immutable list; the audio thread picks it up at
// the start of a block.
class CurveCVModule : public brimvale::SynthModule, public brimvale::envutil::CurveCVSource
{
public:
    enum Param
    {
        rate,
        sync,
        length,
        mode,
        interp,
        min,
        max,
        resetButton
    };
    using Curve = std::shared_ptr<const brimvale::envutil::CurvePointList>;

    CurveCVModule();

    void prepare (double newSampleRate) override;
    void reset() override;
    void beginBlock() override;
    bool hasAbsoluteOutputs() const override { return true; }
    bool takesNotesWhenGlobal() const override { return true; }
    void noteOn (int, int, bool) override { restartPending = true; }
    void process (const StereoFrame* in, StereoFrame* out) override;
    void buttonPressed (const juce::String& id) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentWidth() const override { return 340; }
    int getExtraContentHeight() const override { return 150; }
    juce::String saveExtraState() const override;
    void restoreExtraState (const juce::String& state) override;

    // CurveCVSource (message thread).
    brimvale::envutil::CurvePointList getCurvePoints() const override { return editPoints; }
    void setCurvePoints (const brimvale::envutil::CurvePointList& points) override;
    float getPlayPosition() const override { return displayPosition.load (std::memory_order_relaxed); }
    float getCurrentCurveValue() const override { return displayValue.load (std::memory_order_relaxed); }

    // The curve the audio thread plays and the lock its hand-over takes (tests).
    Curve getPlayingCurve() const { return playCurve; }
    juce::SpinLock& getSwapLock() noexcept { return swapLock; }
    size_t getRetiredCount() const noexcept { return retiredCurves.size(); }

private:
    brimvale::envutil::CurvePointList editPoints;
    Curve pendingCurve, playCurve;
    std::vector<Curve> retiredCurves;
    juce::SpinLock swapLock;
    std::atomic<int> curveVersion { 0 };

    double position = 0.0;
    int direction = 1;
    bool finished = false, restartPending = false;
    float lastRestartIn = 0.0f;
    std::atomic<float> displayPosition { 0.0f }, displayValue { 0.0f };
};
