/*
 * Polls the curve envelope's knobs and live level on a timer and asks for a redraw only when one
 * of them or the view's size has changed. Painting reads the module afresh rather than the timer's
 * snapshot, builds the outline through the static shape function and lays the level line over it.
 * The module is held weakly, so the timer and the painting each look it up again and stop early
 * once it is gone.
 */
#include "modules/envutil/CurveEnvDisplay.h"
#include "modules/envutil/CurveEnvModule.h"
#include "modules/envutil/SegmentCurve.h"

#include <cmath>

CurveEnvDisplay::CurveEnvDisplay (CurveEnvModule& m) : module (&m)
{
    setInterceptsMouseClicks (false, false);
    // The size slot of a snapshot is never negative, so -1 here makes the first tick differ and
    // repaint.
    shown.fill (-1.0f);
    startTimer (50);
}

CurveEnvDisplay::~CurveEnvDisplay() { stopTimer(); }

void CurveEnvDisplay::timerCallback()
{
    auto* m = dynamic_cast<CurveEnvModule*> (module.get());
    if (m == nullptr)
        return;

    std::array<float, 11> now {};
    for (int i = 0; i < 9; ++i)
        now[(size_t) i] = m->knobs[(size_t) i];
    now[9] = m->lastLevel.load (std::memory_order_relaxed);
    // Width and height share one slot so that a resize also counts as a change: 200 x 58 gives
    // 819258.
    now[10] = (float) (getWidth() * 4096 + getHeight());
    if (now != shown)
    {
        shown = now;
        repaint();
    }
}

juce::Path CurveEnvDisplay::buildShape (const std::array<float, 9>& k, float w, float h)
{
    using CE = CurveEnvModule;
    const float width = juce::jmax (w - 12.0f, 0.0f), height = juce::jmax (h - 12.0f, 0.0f), base = height + 6.0f;
    // Square roots keep short segments visible beside long ones: 100 ms takes 10 units and 10000
    // ms takes 100, not a hundred times as much.
    const float a = std::sqrt (k[CE::attack]), d = std::sqrt (k[CE::decay]);
    const float r = std::sqrt (juce::jmax (k[CE::release], 0.0f)), dl = std::sqrt (juce::jmax (k[CE::delay], 0.0f));
    const float hd = std::sqrt (juce::jmax (k[CE::hold], 0.0f));
    // Sustain has no length of its own, so it gets 18% of the other segments but at least 8 units.
    // Attack 5, decay 400 and release 300 ms give 0.18 * 39.6 = 7.1, so 8 is used.
    const float sw = juce::jmax (0.18f * (a + d + r), 8.0f);
    const float scale = width / juce::jmax (dl + a + hd + d + sw + r, 1.0f);
    const float s = k[CE::sustain] * 0.01f;

    juce::Path p;
    float x = 6.0f + scale * dl;
    p.startNewSubPath (6.0f, base);
    p.lineTo (x, base);
    for (int i = 1; i <= 24; ++i)
        p.lineTo (x + (float) i / 24.0f * scale * a, base - brimvale::segmentCurve ((float) i / 24.0f, k[CE::aCurve]) * height);
    x += scale * a + scale * hd;
    p.lineTo (x, base - height);
    for (int j = 1; j <= 24; ++j)
        p.lineTo (x + (float) j / 24.0f * scale * d,
                  base - ((1.0f - brimvale::segmentCurve ((float) j / 24.0f, k[CE::dCurve])) * (1.0f - s) + s) * height);
    x += scale * d + scale * sw;
    p.lineTo (x, base - s * height);
    // The drawn release starts from the sustain level, while a real one starts from the level at
    // note-off.
    for (int i = 1; i <= 24; ++i)
        p.lineTo (x + (float) i / 24.0f * scale * r,
                  base - (1.0f - brimvale::segmentCurve ((float) i / 24.0f, k[CE::rCurve])) * s * height);
    return p;
}

void CurveEnvDisplay::paint (juce::Graphics& g)
{
    // With its module gone the view draws nothing at all.
    auto* m = dynamic_cast<CurveEnvModule*> (module.get());
    if (m == nullptr)
        return;

    g.setColour (juce::Colour (0x8c000000));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);

    std::array<float, 9> k {};
    for (int i = 0; i < 9; ++i)
        k[(size_t) i] = m->knobs[(size_t) i];

    const float w = (float) getWidth(), h = (float) getHeight();
    const float width = juce::jmax (w - 12.0f, 0.0f), height = juce::jmax (h - 12.0f, 0.0f), base = height + 6.0f;
    const auto open = buildShape (k, w, h);

    auto filled = open;
    filled.lineTo (width + 6.0f, base);
    filled.closeSubPath();
    g.setColour (juce::Colour (0x267dd3fc));
    g.fillPath (filled);
    g.setColour (juce::Colour (0xff7dd3fc));
    g.strokePath (open, juce::PathStrokeType (1.5f));

    const float level = m->lastLevel.load (std::memory_order_relaxed);
    if (level > 0.001f)
    {
        g.setColour (juce::Colour (0xccffffff));
        g.fillRect (6.0f, base - height * level - 0.5f, width, 1.0f);
    }
}
