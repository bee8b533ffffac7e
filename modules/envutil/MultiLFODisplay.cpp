/*
 * Draws the published waveform table with a cursor at the playing phase. A timer compares what was
 * last drawn with the module's current state and repaints only on a difference. The table is held
 * by shared pointer, so it stays alive while shown even after the module has replaced it.
 */
#include "modules/envutil/MultiLFODisplay.h"

MultiLFODisplay::MultiLFODisplay (MultiLFOModule& m) : module (&m) { startTimer (50); }

MultiLFODisplay::~MultiLFODisplay() { stopTimer(); }

void MultiLFODisplay::timerCallback()
{
    auto* m = dynamic_cast<MultiLFOModule*> (module.get());
    const float w = (float) juce::jmax (getWidth() - 12, 0);
    // The cursor is compared as a whole pixel, so a slow LFO does not cause a repaint on each
    // tick. In a width of 300, phase 0.5 is pixel 150.
    const int newCursor = m != nullptr ? (int) (m->displayPhase.load (std::memory_order_relaxed) * w + 6.0f) : 0;
    auto newTable = m != nullptr ? m->getPublishedTable() : nullptr;
    // Comparing pointers is enough, because the module publishes a new table object for every
    // change and does not edit a published one.
    if (newTable != table || newCursor != cursor || getWidth() != drawnWidth)
    {
        table = std::move (newTable);
        cursor = newCursor;
        drawnWidth = getWidth();
        repaint();
    }
}

void MultiLFODisplay::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff141218));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);

    auto* m = dynamic_cast<MultiLFOModule*> (module.get());
    const float w = (float) juce::jmax (getWidth() - 12, 0), h = (float) juce::jmax (getHeight() - 10, 0);
    if (m != nullptr && table != nullptr)
    {
        const int n = (int) w < 3 ? 2 : (int) w;
        juce::Path path;
        for (int i = 0; i <= n; ++i)
        {
            // At i == n the quotient is 1024, and the clamp holds it to the last entry.
            const float y = h + 5.0f - h * (*table)[(size_t) juce::jlimit (0, MultiLFOModule::tableSize - 1, i * 1024 / n)];
            if (i == 0)
                path.startNewSubPath ((float) i + 6.0f, y);
            else
                path.lineTo ((float) i + 6.0f, y);
        }
        g.setColour (juce::Colour (0xff9b7cf0));
        g.strokePath (path, juce::PathStrokeType (1.4f));
    }
    if (h > 0.0f && m != nullptr)
    {
        g.setColour (juce::Colour (0xcc00e5ff));
        g.fillRect ((float) (int) (w * m->displayPhase.load (std::memory_order_relaxed) + 6.0f), 5.0f, 1.0f, h);
    }
}
