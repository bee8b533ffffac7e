#pragma once

#include "engine/SynthModule.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

// Keeps the last 2^18 samples of up to three inputs for the oscilloscope card.
class WaveformViewerModule : public brimvale::SynthModule
{
public:
    enum Param { time, zoom, trigger, level, channel, delta, freeze };
    static constexpr int ringSize = 1 << 18;
    static constexpr int ringMask = ringSize - 1;
    using Ring = std::array<std::atomic<float>, ringSize>;

    WaveformViewerModule();

    void process (const StereoFrame* in, StereoFrame* out) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentWidth() const override { return 560; }
    int getExtraContentHeight() const override { return 250; }

    // The newest n samples of ring k, oldest first (message thread, lock-free).
    void copyLatest (int k, float* destination, int n) const noexcept;
    int getWriteIndex() const noexcept { return writeIndex.load (std::memory_order_relaxed); }

private:
    std::array<std::unique_ptr<Ring>, 3> rings;
    std::atomic<int> writeIndex { 0 };
};

// The oscilloscope on the card.
class WaveformView : public juce::Component, private juce::Timer
{
public:
    explicit WaveformView (WaveformViewerModule& module);
    ~WaveformView() override;

    void paint (juce::Graphics&) override;
    void refresh();

    // Start of the window in a snapshot x of length n: the latest crossing of
    // `level` (rising for mode 1, falling otherwise) within `span` samples,
    // interpolated between samples; Free (mode 0) or no crossing gives n - W.
    static double findTriggerStart (const float* x, int n, double window, int mode, float level, int span) noexcept;

    double getWindowStart() const noexcept { return windowStart; }
    double getWindowLength() const noexcept { return windowLength; }
    bool isShown (int k) const noexcept { return shown[(size_t) k]; }
    const std::vector<float>& getSnapshot (int k) const noexcept { return snapshots[(size_t) k]; }

private:
    void timerCallback() override { refresh(); }

    juce::WeakReference<brimvale::SynthModule> module;
    std::array<std::vector<float>, 3> snapshots;
    std::array<bool, 3> shown {};
    double windowStart = 0.0, windowLength = 960.0, windowMs = 20.0;
    bool difference = false;
};
