#pragma once

// "fx.splinefold": a wavefolder through a user-drawn curve, anti-aliased by
// the difference quotient of the curve's antiderivative.

#include "engine/SynthModule.h"

#include <atomic>

namespace brimvale
{
struct SplinePoint
{
    float x = 0.0f;      // -1..1
    float y = 0.0f;      // value from the left, -1.5..1.5
    float yRight = 0.0f; // value from the right; equals y unless jump
    bool jump = false;
};

struct SplinePointSet
{
    static constexpr int capacity = 32;

    int count = 0;
    SplinePoint points[capacity];

    // Sorted, ends at -1 and +1 without jumps, values within -1.5..1.5; fewer
    // than two points become the straight line.
    void normalize() noexcept;
    bool add (const SplinePoint& p) noexcept;
    void remove (int index) noexcept;
};

struct SplineSegment
{
    double x0 = 0.0, w = 0.000001, y0 = 0.0, y1 = 0.0, m0 = 0.0, m1 = 0.0, before = 0.0;
};

struct SplineCurve
{
    int count = 0;
    SplineSegment segments[SplinePointSet::capacity - 1];
    double total = 0.0, leftEnd = 0.0, rightEnd = 0.0;

    void build (const SplinePointSet& points, float tension) noexcept;
    double evaluate (double x) const noexcept;
    double antiderivative (double x) const noexcept;

private:
    int segmentAt (double x) const noexcept;
};

// Shape `index` (0 "Straight" ... 9 "Random with Jumps"), normalised.
SplinePointSet makeFoldShape (int index, juce::Random& random);
SplinePointSet makeOddShape (const SplinePointSet& points);
const juce::StringArray& getFoldShapeNames();

class SplineFolderModule : public SynthModule
{
public:
    SplineFolderModule();
    ~SplineFolderModule() override;

    // Message thread: the points the card edits and the patch stores.
    SplinePointSet editPoints;

    // Message thread: normalises the edit set and hands it to the audio thread.
    void commitPoints();

    // The tension the audio curve is built with from the given values.
    static float effectiveTension (float tensionPercent, float curveChoice) noexcept;

    void prepare (double newSampleRate) override;
    void reset() override;
    void beginBlock() override;
    int getVoiceMode() const override { return 2; }
    void process (const StereoFrame* in, StereoFrame* out) override;
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
    void resetVoice (int voice) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentWidth() const override { return 400; }
    int getExtraContentHeight() const override { return 236; }
    juce::String saveExtraState() const override;
    void restoreExtraState (const juce::String& state) override;

private:
    static constexpr int numSlots = maxVoices + 1;

    void processFrame (int slot, const StereoFrame* in, StereoFrame* out) noexcept;
    double foldedAntiderivative (double v, int mode) const noexcept;

    SplinePointSet handOverPoints, audioPoints;
    std::atomic<int> handOverLock { 0 };
    std::atomic<bool> dirty { false };
    float cachedTension = -1.0f;
    SplineCurve curve;
    double dcCoefficient = 0.9993;

    struct ChannelState
    {
        double xPrev = 0.0, yPrev = 0.0, dc = 0.0;
        bool first = false;
    };
    ChannelState slots[numSlots][2];
};

std::unique_ptr<juce::Component> createSplineEditor (SplineFolderModule& module);
} // namespace brimvale
