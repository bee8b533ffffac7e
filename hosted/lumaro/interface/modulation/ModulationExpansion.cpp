/*
 * Draws the dot grid that stands in for a source's amount knobs, and provides the box that holds
 * them when opened. The knobs are held as plain pointers owned elsewhere. The box does not close
 * itself: it reports the loss of focus and leaves the reaction to its listeners.
 */
#include "hosted/lumaro/interface/modulation/ModulationExpansion.h"

#include "hosted/lumaro/interface/widgets/ModulationAmountKnob.h"

#include <cmath>

namespace brvl_lumaro
{
ExpandModulationButton::ExpandModulationButton() : OpenGlToggleButton ("expand modulation")
{
    setStyle (OpenGlButtonComponent::kLightenStyle);
    setTriggeredOnMouseDown (true);
    // Refusing the focus lets a click on the button leave it where it is.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void ExpandModulationButton::setKnobs (std::vector<ModulationAmountKnob*> k, std::vector<juce::Colour> c)
{
    knobs = std::move (k);
    colours = std::move (c);
    // Keeps one colour per knob, which drawDots() relies on when indexing: missing colours become
    // transparent and surplus ones are dropped.
    colours.resize (knobs.size());
}

int ExpandModulationButton::columnsFor (int n, float aspect)
{
    if (n <= 0 || ! std::isfinite (aspect) || aspect <= 0.0f || (int) aspect >= n)
        return 1;
    int c = 2;
    // For 5 cells in a square area, 2 columns hold 2 * 2 = 4, so the answer is 3. The limit at n
    // ends the search in very flat areas, where the row count stays 0.
    while (c * (int) (c * aspect) < n && c < n)
        ++c;
    return c;
}

void ExpandModulationButton::drawDots (juce::Graphics& g) const
{
    const int n = getCount();
    const float w = (float) getWidth(), h = (float) getHeight();
    if (n == 0 || w <= 0.0f || h <= 0.0f)
        return;
    const int c = columnsFor (n, h / w);
    const float f = w / (float) c;
    const int rows = (n + c - 1) / c;
    // Rows are stacked upwards from here, the block being centred to a whole pixel. Five dots in
    // 30 x 30 give cells of 10 in 2 rows, so bottom is 25 and the first row starts at y = 15.
    const float bottom = h - (float) (int) ((h - (float) rows * f) * 0.5f);
    for (int k = 0; k < n; ++k)
    {
        const int column = k % c, row = k / c;
        const auto cell = juce::Rectangle<float> ((float) column * f, bottom - (float) (row + 1) * f, f, f)
                          + getPosition().toFloat();
        const juce::Colour colour = colours[(size_t) k];
        g.setColour (colour.withAlpha ((juce::uint8) std::min (255, (int) (colour.getAlpha() * 0.5f))));
        g.fillEllipse (cell.reduced (f * 0.2f));
        g.setColour (colour);
        g.drawEllipse (cell.reduced (f * 0.2f), 2.0f);
    }
}

BypassButton::BypassButton (const juce::String& name, const juce::String& on, const juce::String& off)
    : SynthButton (name), onText (on), offText (off)
{
}

void BypassButton::buttonStateChanged()
{
    SynthButton::buttonStateChanged();
    setText (getToggleState() ? onText : offText);
}

ModulationExpansionBox::ModulationExpansionBox() : OpenGlQuad (Shaders::kRoundedRectangle)
{
    // The box must be able to hold the focus, or it could never lose it and report that.
    setWantsKeyboardFocus (true);
    setAlwaysOnTop (true);
    // Unlike the other quads the box takes the clicks on its margin: a
    // click beside its knobs would otherwise turn the control it hides.
    setInterceptsMouseClicks (true, false);
}

void ModulationExpansionBox::focusLost (FocusChangeType)
{
    for (Listener* l : listeners)
        l->expansionFocusLost();
}
} // namespace brvl_lumaro
