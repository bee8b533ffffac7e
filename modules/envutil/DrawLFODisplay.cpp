/*
 * Draws the table's curve and turns mouse positions into table writes. A press stores one point,
 * and each drag event joins the previous point to the current one, so the last index and value
 * carry over between events. A 50 ms timer repaints the view, which makes changes from elsewhere,
 * such as the module's buttons, show up too.
 */
#include "modules/envutil/DrawLFOTable.h"

namespace brimvale::envutil
{
DrawLFODisplay::DrawLFODisplay (brimvale::SynthModule& m) : module (&m) { startTimer (50); }

DrawLFODisplay::~DrawLFODisplay() { stopTimer(); }

DrawLFOTable* DrawLFODisplay::table() const
{
    auto* source = dynamic_cast<DrawLFOTableSource*> (module.get());
    return source != nullptr ? &source->getDrawTable() : nullptr;
}

// Outside positions land on the end cells. At width 256, mx 64 gives 0.25 * 1024 = cell 256, while
// mx 256 gives 1024, which the limit brings back to 1023.
int DrawLFODisplay::indexAt (float mx, float w) noexcept
{
    const float width = w < 2.0f ? 1.0f : w;
    const float x = mx / width;
    // Negated so that NaN, which fails the comparison, returns here before the cast to int.
    if (! (x >= 0.0f))
        return 0;
    return juce::jlimit (0, DrawLFOTable::size - 1, (int) (std::min (x, 1.0f) * DrawLFOTable::size));
}

float DrawLFODisplay::valueAt (float my, float h) noexcept
{
    const float height = h < 2.0f ? 1.0f : h;
    // Top is 1, bottom is -1: at height 96, my 24 gives 1 - 0.25 * 2 = 0.5.
    return juce::jlimit (-1.0f, 1.0f, 1.0f - juce::jlimit (0.0f, 1.0f, my / height) * 2.0f);
}

void DrawLFODisplay::paint (juce::Graphics& g)
{
    auto* t = table();
    if (t == nullptr)
        return;
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setColour (juce::Colour (0xff141414));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);
    g.setColour (juce::Colour (0x2effffff));
    if (w > 0.0f)
        g.fillRect (0.0f, (float) (int) (h * 0.5f), w, 1.0f);

    const int n = w < 2.0f ? 1 : (int) w;
    juce::Path path;
    for (int i = 0; i < n; ++i)
    {
        const float y = h * (1.0f - t->get (juce::jlimit (0, DrawLFOTable::size - 1, (int) ((float) i / (float) n * 1024.0f)))) * 0.5f;
        if (i == 0)
            path.startNewSubPath ((float) i, y);
        else
            path.lineTo ((float) i, y);
    }
    g.setColour (juce::Colour (0xff6fd9c4));
    g.strokePath (path, juce::PathStrokeType (1.6f));
    g.setColour (juce::Colour (0x1fffffff));
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), 3.0f, 1.0f);
}

void DrawLFODisplay::mouseDown (const juce::MouseEvent& e)
{
    auto* t = table();
    if (t == nullptr || e.mods.isRightButtonDown())
        return;
    lastIndex = indexAt (e.position.x, (float) getWidth());
    lastValue = valueAt (e.position.y, (float) getHeight());
    t->set (lastIndex, lastValue);
    repaint();
}

void DrawLFODisplay::mouseDrag (const juce::MouseEvent& e)
{
    auto* t = table();
    if (t == nullptr || e.mods.isRightButtonDown())
        return;
    const int i1 = indexAt (e.position.x, (float) getWidth());
    const float y1 = valueAt (e.position.y, (float) getHeight());
    // The stroke needs the previous point, so the stored one is replaced afterwards.
    t->stroke (lastIndex, lastValue, i1, y1);
    lastIndex = i1;
    lastValue = y1;
    repaint();
}
} // namespace brimvale::envutil
