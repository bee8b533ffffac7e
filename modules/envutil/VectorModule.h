#pragma once

#include "engine/SynthModule.h"

#include <atomic>

// Shares of the four sources for a dot at (x, y): A, B, C, D at the corners
// (-1, 0), (0, 1), (1, 0), (0, -1) of the turned square; never negative, they
// sum to 1, and a corner of the outer square splits between its neighbours.
struct VectorShares
{
    float a, b, c, d;
};

inline VectorShares mixWeights (float x, float y) noexcept
{
    const float m = juce::jlimit (-1.0f, 1.0f, x + y);
    const float o = juce::jlimit (-1.0f, 1.0f, y - x);
    return { (1.0f - m) * (1.0f + o) / 4.0f, (1.0f + m) * (1.0f + o) / 4.0f, (1.0f + m) * (1.0f - o) / 4.0f,
             (1.0f - m) * (1.0f - o) / 4.0f };
}

// "util.vector": mixes four sources by the position of a dot in a diamond and
// sends the four shares as modulation.
class VectorModule : public brimvale::SynthModule
{
public:
    static constexpr int globalSlot = maxVoices;

    int getVoiceMode() const override { return 2; }
    void prepare (double newSampleRate) override;
    void reset() override;
    void resetVoice (int voice) override;
    void process (const StereoFrame* in, StereoFrame* out) override;
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentHeight() const override { return 214; }

    float getDisplayedX() const noexcept { return displayedX.load (std::memory_order_relaxed); }
    float getDisplayedY() const noexcept { return displayedY.load (std::memory_order_relaxed); }

private:
    void mix (int slot, const StereoFrame* in, StereoFrame* out) noexcept;
    void setSlotToTarget (int slot) noexcept;

    float dotX[maxVoices + 1] = {}, dotY[maxVoices + 1] = {};
    std::atomic<float> displayedX { 0.0f }, displayedY { 0.0f };
    float cachedGlideMs = -1.0f, glideK = 1.0f;
};
