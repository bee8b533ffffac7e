/*
 * Draws the pattern as a row of dots, green for pulses and dim for rests, with a ring around the
 * current step. It calls the same isPulse as the audio code, but feeds it knob values.
 */
#include "modules/midi/EuclidModule.h"

EuclidDisplay::EuclidDisplay (EuclidModule& m) : module (&m)
{
    // Clicks pass through to whatever lies behind the display.
    setInterceptsMouseClicks (false, false);
    startTimer (66);
}

void EuclidDisplay::paint (juce::Graphics& g)
{
    auto* m = dynamic_cast<EuclidModule*> (module.get());
    if (m == nullptr)
        return;

    const float w = (float) getWidth(), h = (float) getHeight();
    brimvale::midi::fillDisplayBackground (g, { 0.0f, 0.0f, w, h });

    const int n = juce::jlimit (1, 16, (int) m->getKnobValue ("steps"));
    const int fills = (int) m->getKnobValue ("fills");
    const int rotation = (int) m->getKnobValue ("rotate");
    const float cell = w / (float) n;
    // The smaller limit wins, so dots neither touch nor overflow: at 320 by 40 with 16 steps a
    // cell is 20 wide and the radius 7.
    const float radius = juce::jmin (0.32f * h, 0.35f * cell);
    const int shown = m->getShownStep();

    for (int i = 0; i < n; ++i)
    {
        const juce::Point<float> centre ((i + 0.5f) * cell, h / 2.0f);
        g.setColour (EuclidModule::isPulse (i, n, fills, rotation) ? juce::Colour (0xff53b06a)
                                                                    : juce::Colours::white.withAlpha ((juce::uint8) 46));
        g.fillEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre));
        // A step at or beyond n matches no dot, so no ring is drawn.
        if (i == shown)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 230));
            g.drawEllipse (juce::Rectangle<float> (2.0f * radius + 3.0f, 2.0f * radius + 3.0f).withCentre (centre), 1.2f);
        }
    }
}
