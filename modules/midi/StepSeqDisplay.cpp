/*
 * Draws the step pattern and turns mouse input into parameter changes. paint() reads the module's
 * knobs and the shown step, the mouse handlers write through setParameter(), and a 50 ms timer
 * repaints so that the moving step is seen. The module is held by a weak reference, so paint() and
 * the mouse handlers test it before they use it.
 */
#include "modules/midi/StepSeqModule.h"

#include <cmath>

StepSeqDisplay::StepSeqDisplay (StepSeqModule& m) : module (&m) { startTimer (50); }

// At a width of 320, x = 50 gives 50 * 16 / 320 = column 2. A drag may leave the component, hence
// the clamp; a width of 0 divides by 1 instead.
int StepSeqDisplay::columnAt (int x) const noexcept
{
    return juce::jlimit (0, StepSeqModule::numSteps - 1, x * StepSeqModule::numSteps / juce::jmax (1, getWidth()));
}

void StepSeqDisplay::paint (juce::Graphics& g)
{
    auto* m = dynamic_cast<StepSeqModule*> (module.get());
    if (m == nullptr)
        return;

    const float w = (float) getWidth(), h = (float) getHeight();
    const float colW = w / 16.0f;
    const float c = centreLine();
    brimvale::midi::fillDisplayBackground (g, { 0.0f, 0.0f, w, h });

    const int steps = juce::jlimit (1, 16, (int) m->getKnobValue ("steps"));
    const int shown = m->getShownStep();
    for (int i = 0; i < StepSeqModule::numSteps; ++i)
    {
        const bool inactive = i >= steps;
        const bool current = ! inactive && i == shown;
        const float x = (float) i * colW;

        const float s = m->knobs[(size_t) (StepSeqModule::firstPitchParam + i)];
        const float bar = (c - 3.0f) * juce::jlimit (-1.0f, 1.0f, s / 12.0f);
        const float top = bar >= 0.0f ? c - bar : c;
        const float barHeight = juce::jmax (2.0f, std::abs (bar));
        const float alpha = current ? 1.0f : (inactive ? 0.3f : 0.75f);
        g.setColour (juce::Colour (inactive ? 0xff555555 : 0xffd970b0).withAlpha (alpha));
        g.fillRect (x + 2.0f, top, colW - 4.0f, barHeight);

        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 38));
        g.fillRect (x + 1.0f, c - 0.5f, colW - 2.0f, 1.0f);

        const bool gateOn = m->knobs[(size_t) (StepSeqModule::firstGateParam + i)] > 0.5f;
        g.setColour (gateOn ? juce::Colour (0xff53b06a).withAlpha (inactive ? 0.35f : 0.9f)
                            : juce::Colours::white.withAlpha ((juce::uint8) 31));
        g.fillRoundedRectangle (x + 2.0f, h - 18.0f, colW - 4.0f, 16.0f, 2.0f);

        if (current)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 230));
            g.drawRect (juce::Rectangle<float> (x + 0.5f, 0.5f, colW - 1.0f, h - 1.0f), 1.0f);
        }
    }
}

// Inverse of the bar height in paint(), so the bar's tip follows the mouse. At a height of 96 the
// centre is 38 and the span 35: y = 20 gives 18 / 35 * 12 = 6.17, stored as 6. The caller must
// have tested module.
void StepSeqDisplay::setPitchFromY (int column, int y)
{
    const float c = centreLine();
    const float v = juce::jlimit (-1.0f, 1.0f, (c - (float) y) / (c - 3.0f));
    module->setParameter ("s" + juce::String (column), std::round (12.0f * v));
}

void StepSeqDisplay::mouseDown (const juce::MouseEvent& e)
{
    if (module == nullptr)
        return;
    const int column = columnAt (e.x);
    if (e.y < getHeight() - 18)
    {
        dragColumn = column;
        setPitchFromY (column, e.y);
    }
    else
    {
        const auto id = "g" + juce::String (column);
        module->setParameter (id, module->getKnobValue (id) > 0.5f ? 0.0f : 1.0f);
        // A drag that began on a gate cell must not paint pitches; mouseDrag() returns on a
        // negative column.
        dragColumn = -1;
    }
    repaint();
}

void StepSeqDisplay::mouseDrag (const juce::MouseEvent& e)
{
    if (module == nullptr || dragColumn < 0)
        return;
    dragColumn = columnAt (e.x);
    setPitchFromY (dragColumn, e.y);
    repaint();
}

void StepSeqDisplay::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (module == nullptr)
        return;
    // Both clicks have already been through mouseDown(): a pitch they set is overwritten with 0
    // here, while a gate cell was toggled twice and is left as it was.
    if (e.y < getHeight() - 18)
        module->setParameter ("s" + juce::String (columnAt (e.x)), 0.0f);
    repaint();
}
