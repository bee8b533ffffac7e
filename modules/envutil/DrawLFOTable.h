#pragma once

// The drawn LFO's 1024-entry shape and the card view that draws it. The card
// writes entries on the message thread while the audio thread reads them; each
// entry is a relaxed atomic, so a reader sees an old or a new value, never a
// torn one.

#include "engine/SynthModule.h"

#include <array>
#include <atomic>

namespace brimvale::envutil
{
class DrawLFOTable
{
public:
    static constexpr int size = 1024;

    DrawLFOTable() { fillSine(); }

    float get (int i) const noexcept { return entries[(size_t) (i & (size - 1))].load (std::memory_order_relaxed); }

    // Non-finite values are refused; the rest is clamped to -1..1.
    void set (int i, float v) noexcept
    {
        if (std::isfinite (v) && i >= 0 && i < size)
            entries[(size_t) i].store (juce::jlimit (-1.0f, 1.0f, v), std::memory_order_relaxed);
    }

    void fillSine() noexcept
    {
        for (int i = 0; i < size; ++i)
            set (i, (float) std::sin (juce::MathConstants<double>::twoPi * i / size));
    }

    // One five-point box pass, wrapping around the ends.
    void smooth() noexcept
    {
        std::array<float, size> copy;
        for (int i = 0; i < size; ++i)
            copy[(size_t) i] = get (i);
        for (int i = 0; i < size; ++i)
        {
            float sum = 0.0f;
            for (int k = -2; k <= 2; ++k)
                sum += copy[(size_t) ((i + k + size) & (size - 1))];
            set (i, sum * 0.2f);
        }
    }

    // A straight line from (i0, y0) to (i1, y1), so fast strokes leave no gaps.
    void stroke (int i0, float y0, int i1, float y1) noexcept
    {
        i0 = juce::jlimit (0, size - 1, i0);
        i1 = juce::jlimit (0, size - 1, i1);
        if (i0 == i1)
        {
            set (i1, y1);
            return;
        }
        const int n = std::abs (i1 - i0);
        const int direction = i1 > i0 ? 1 : -1;
        for (int k = 0; k <= n; ++k)
            set (i0 + k * direction, y0 + (float) k / (float) n * (y1 - y0));
    }

    // The value at phase 0..1, read as the entry itself or interpolated with wrap.
    float read (double phase, bool interpolate) const noexcept
    {
        if (! std::isfinite (phase))
            return 0.0f;
        const double pos = (phase - std::floor (phase)) * size;
        const int i0 = juce::jlimit (0, size - 1, (int) pos);
        if (! interpolate)
            return get (i0);
        const float f = (float) (pos - i0);
        return get (i0) + (get (i0 + 1) - get (i0)) * f;
    }

private:
    std::array<std::atomic<float>, size> entries {};
};

// What a drawn-LFO module offers its card.
struct DrawLFOTableSource
{
    virtual ~DrawLFOTableSource() = default;
    virtual DrawLFOTable& getDrawTable() = 0;
};

class DrawLFODisplay : public juce::Component, private juce::Timer
{
public:
    explicit DrawLFODisplay (brimvale::SynthModule& module);
    ~DrawLFODisplay() override;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    static int indexAt (float mx, float w) noexcept;
    static float valueAt (float my, float h) noexcept;

private:
    void timerCallback() override { repaint(); }
    DrawLFOTable* table() const;

    juce::WeakReference<brimvale::SynthModule> module;
    int lastIndex = 0;
    float lastValue = 0.0f;
};
} // namespace brimvale::envutil
