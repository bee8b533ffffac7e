#pragma once

#include "engine/SynthModule.h"

#include <array>
#include <atomic>

// Passes audio through and keeps a mono copy in a ring for the tuner display.
class TunerModule : public brimvale::SynthModule
{
public:
    static constexpr int ringSize = 8192;
    static constexpr int snapshotSize = 4096;

    void prepare (double newSampleRate) override;
    void reset() override;
    void process (const StereoFrame* in, StereoFrame* out) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentHeight() const override { return 118; }

    // The newest `count` samples, oldest first (message thread; lock-free, so
    // the copy may straddle a sample being written).
    void copyLatest (float* destination, int count) const noexcept;

private:
    std::array<std::atomic<float>, ringSize> ring {};
    std::atomic<int> writeIndex { 0 };
};

// The tuner card's view: it takes the newest samples every 66 ms for analysis.
class TunerDisplay : public juce::Component, private juce::Timer
{
public:
    explicit TunerDisplay (TunerModule& module);
    ~TunerDisplay() override;

    void paint (juce::Graphics&) override;
    const std::vector<float>& getSnapshot() const noexcept { return snapshot; }

private:
    void timerCallback() override;

    juce::WeakReference<brimvale::SynthModule> module;
    std::vector<float> snapshot;
};
