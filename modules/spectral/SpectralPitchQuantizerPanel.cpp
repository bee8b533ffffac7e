/*
 * Draws the twelve map parameters as a grid and lets the pointer change them. refresh() copies the
 * parameters into shownMap, once from the constructor and then on a 66 ms timer, and paint() reads
 * that copy rather than the module. editAt() writes one parameter and calls refresh() straight
 * after, so a drag shows at once instead of at the next tick.
 */
#include "modules/spectral/SpectralPitchQuantizerPanel.h"
#include "engine/NoteNames.h"

namespace brimvale
{
SpectralPitchQuantizerPanel::SpectralPitchQuantizerPanel (SynthModule& m) : module (&m)
{
    // -1 is no valid target, so the first refresh() takes each column as changed and fills it.
    shownMap.fill (-1);
    startTimer (66);
    refresh();
}

void SpectralPitchQuantizerPanel::refresh()
{
    auto* m = module.get();
    if (m == nullptr)
    {
        stopTimer();
        return;
    }
    bool changed = false;
    for (int i = 0; i < 12; ++i)
    {
        const int index = m->findParamIndex ("map" + juce::String (i));
        // A parameter that isn't found counts as 0, and the limit keeps the row inside the grid: a
        // knob at 6.6 gives row 7.
        const int v = juce::jlimit (0, 11, index >= 0 ? (int) std::round (m->knobs[(size_t) index]) : 0);
        if (v != shownMap[(size_t) i])
        {
            shownMap[(size_t) i] = v;
            changed = true;
        }
    }
    if (changed)
        repaint();
}

void SpectralPitchQuantizerPanel::paint (juce::Graphics& g)
{
    const float cw = cellWidth(), ch = cellHeight();
    g.setColour (juce::Colour (0x8C000000));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);

    const juce::Colour labelColour (0x73FFFFFF);
    for (int i = 0; i < 12; ++i)
    {
        for (int j = 0; j < 12; ++j)
        {
            // Targets count upwards from the bottom row. Cells sit 1 pixel inside a raster that
            // starts at 28, 14, the same one editAt() tests against, so the two must change
            // together.
            const juce::Rectangle<float> cell ((float) i * cw + 29.0f, (float) (11 - j) * ch + 15.0f,
                                               std::max (cw - 2.0f, 0.0f), std::max (ch - 2.0f, 0.0f));
            if (j == shownMap[(size_t) i])
                g.setColour (juce::Colour::fromHSV (0.75f - juce::jlimit (0.0f, 1.0f, (float) j / 11.0f) * 0.75f, 0.62f, 0.95f, 1.0f));
            else
                g.setColour (juce::Colours::white.withAlpha (j == i ? (juce::uint8) 33 : (juce::uint8) 15));
            g.fillRoundedRectangle (cell, 2.0f);
        }
        g.setColour (labelColour);
        g.setFont (juce::Font (8.0f));
        g.drawText (getPitchClassName (i), juce::Rectangle<float> (2.0f, (float) (11 - i) * ch + 14.0f, 23.0f, ch),
                    juce::Justification::centredRight, false);
        g.drawText (getPitchClassName (i), juce::Rectangle<float> ((float) i * cw + 28.0f, 12.0f * ch + 15.0f, cw, 10.0f),
                    juce::Justification::centred, false);
    }
    g.setColour (labelColour);
    g.setFont (juce::Font (7.5f, juce::Font::bold));
    g.drawText ("IN", juce::Rectangle<float> (2.0f, 12.0f * ch + 15.0f, 23.0f, 10.0f), juce::Justification::centredRight, false);
    g.drawText ("OUT", juce::Rectangle<float> (2.0f, 3.0f, 28.0f, 9.0f), juce::Justification::centredLeft, false);
}

void SpectralPitchQuantizerPanel::editAt (float x, float y)
{
    auto* m = module.get();
    if (m == nullptr)
        return;
    const float cw = cellWidth(), ch = cellHeight();
    for (int i = 0; i < 12; ++i)
    {
        const float left = (float) i * cw + 28.0f;
        if (x < left || x >= left + cw)
            continue;
        for (int j = 0; j < 12; ++j)
        {
            // The ranges are half-open, so a point on a shared edge belongs to one cell only.
            const float top = (float) (11 - j) * ch + 14.0f;
            if (y < top || y >= top + ch)
                continue;
            // A drag comes here for each movement; the parameter is written only when the row
            // differs.
            if (j != shownMap[(size_t) i])
            {
                m->setParameter ("map" + juce::String (i), (float) j);
                refresh();
            }
            return;
        }
        return;
    }
}
} // namespace brimvale
