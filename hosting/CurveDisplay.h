#pragma once

// Drawn curves of stage modules and the card view that edits them.
//
// DrawnCurve: a fixed number of points inside [minimum, maximum], cyclic for
// interpolation and smoothing. The card view writes single points on the
// message thread while the module reads them on the audio thread; points are
// relaxed atomics and the array never changes size, so neither side waits.
//
// CurveDisplay: shows one or more of a module's curves (tabs when there are
// several), lets the mouse draw into the selected one and repaints on a
// timer. It reaches its module only through a weak reference.

#include "engine/SynthModule.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace brimvale::plugins
{
class DrawnCurve
{
public:
    // At least 2 points, all at `initial` (clamped).
    DrawnCurve (int count, float minimum, float maximum, float initial);

    int size() const noexcept { return count; }
    float getMinimum() const noexcept { return minimum; }
    float getMaximum() const noexcept { return maximum; }

    // A value that is not a number is ignored: it would reach the audio. An
    // infinity is clamped like any other value.
    void fill (float value) noexcept;
    void set (int index, float value) noexcept;
    void drawLine (int fromIndex, float fromValue, int toIndex, float toValue) noexcept;

    float valueAt (int index, bool wrap) const noexcept;
    // Catmull-Rom between the points around position * size (0..1, cyclic).
    float sampleAt (float position) const noexcept;
    // One pass of a 1-2-3-2-1 kernel, cyclic.
    void smooth() noexcept;
    bool isFlatAround (float value, float tolerance) const noexcept;

    // The points as little-endian floats in JUCE's MemoryBlock base-64 form.
    juce::String toBase64() const;
    // False, and the curve unchanged, unless the text holds exactly one float
    // per point, none of them not a number.
    bool restoreFromBase64 (const juce::String& text);

private:
    float clampValue (float v) const noexcept { return minimum > v ? minimum : juce::jmin (v, maximum); }
    float point (int i) const noexcept { return points[(size_t) i].load (std::memory_order_relaxed); }
    void store (int i, float v) noexcept { points[(size_t) i].store (v, std::memory_order_relaxed); }

    int count;
    std::unique_ptr<std::atomic<float>[]> points;
    float minimum, maximum;
};

class CurveDisplay : public juce::Component, private juce::Timer
{
public:
    struct Curve
    {
        DrawnCurve* curve = nullptr;
        juce::String label;
        juce::uint32 colour = 0xffffffff;
        float marker = std::numeric_limits<float>::quiet_NaN();
    };

    // `position` (optional) answers the play position 0..1, negative for none.
    CurveDisplay (SynthModule& module, std::vector<Curve> curves, std::function<float()> position = {});
    ~CurveDisplay() override;

    // Called after every edit; assigned by the owner.
    std::function<void()> onEdit;

    int getSelectedCurve() const noexcept { return selected; }
    int getTimerIntervalForTests() const { return getTimerInterval(); }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

private:
    void timerCallback() override { repaint(); }
    int tabHeight() const noexcept;
    int tabWidth() const noexcept;
    juce::Rectangle<float> plot() const noexcept;
    float valueToY (const DrawnCurve& c, float value) const noexcept;
    float yToValue (const DrawnCurve& c, float y) const noexcept;
    int xToIndex (const DrawnCurve& c, float x) const noexcept;
    DrawnCurve* selectedCurve() const noexcept;

    juce::WeakReference<SynthModule> module;
    std::vector<Curve> curves;
    std::function<float()> positionFunction;
    int selected = 0;
    int lastPoint = 0;
    float lastValue = 0.0f;
};
} // namespace brimvale::plugins
