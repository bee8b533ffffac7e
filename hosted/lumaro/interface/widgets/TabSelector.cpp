/*
 * Turns mouse positions into an integer slider value and paints the strip that shows it. Presses,
 * drags and releases all go through setFromPosition; a changed value makes valueChanged redraw the
 * picture, and paint reads the value back to place the highlight. The tab count comes from the
 * slider's range, not from the names, so the caller has to keep the two in step.
 */
#include "hosted/lumaro/interface/widgets/TabSelector.h"

#include "hosted/lumaro/interface/widgets/Fonts.h"
#include "hosted/lumaro/interface/widgets/Skin.h"

#include <cmath>

namespace brvl_lumaro
{
TabSelector::TabSelector (const juce::String& name) : juce::Slider (name), imageComponent (this)
{
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setColour (juce::Slider::backgroundColourId, juce::Colour (0xff303030));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setRange (0.0, 1.0, 1.0);
    imageComponent.paintEntireComponent (false);
}

int TabSelector::numTabs() const { return (int) (getMaximum() - getMinimum() + 1.0); }

int TabSelector::getTabEdge (int i) const
{
    // Spreading width + 1 pixels puts the last edge just past the strip: at width 299 with three
    // tabs the edges are 0, 100, 200 and 300.
    const int n = std::max (1, numTabs());
    return (int) std::lround ((double) i * (double) (getWidth() + 1) / (double) n);
}

void TabSelector::setFromPosition (const juce::MouseEvent& e)
{
    if (getWidth() <= 0)
        return;
    // At width 300 with a maximum of 2, x = 150 gives 1.5 and so tab 1. A drag past either end can
    // give a value outside the range, which juce::Slider clamps.
    const double tab = std::trunc ((getMaximum() + 1.0) * (double) e.x / (double) getWidth());
    setValue (tab, juce::sendNotificationAsync);
}

void TabSelector::mouseDown (const juce::MouseEvent& e) { setFromPosition (e); }
void TabSelector::mouseDrag (const juce::MouseEvent& e) { setFromPosition (e); }
void TabSelector::mouseUp (const juce::MouseEvent& e) { setFromPosition (e); }

void TabSelector::valueChanged() { imageComponent.redrawImage (true); }

void TabSelector::paint (juce::Graphics& g)
{
    const int height = getHeight();
    const int n = numTabs();
    const int selected = (int) getValue();
    const int t = std::max (1, (int) ((float) height * 0.08f));
    juce::Colour highlight = findColour (Skin::kWidgetPrimary1, true);
    if (! active)
        highlight =
            juce::Colour::fromHSV (highlight.getHue(), 0.0f, highlight.getBrightness(), highlight.getFloatAlpha());
    g.setColour (findColour (Skin::kLightenScreen, true));
    g.fillRect (0, 0, getWidth(), t);
    g.setColour (highlight);
    g.fillRect (getTabEdge (selected), 0, getTabEdge (selected + 1) - getTabEdge (selected), t);
    if (n <= 0)
        return;
    g.setFont (Fonts::instance()->light().withHeight ((float) height * fontHeightPercent));
    const juce::Colour text = findColour (Skin::kTextComponentText, true);
    // Names beyond the slider's range are not drawn, and tabs without a name stay blank.
    for (int i = 0; i < (int) names.size() && i < n; ++i)
    {
        g.setColour (i == selected ? highlight : text);
        g.drawText (names[(size_t) i], getTabEdge (i), 0, getTabEdge (i + 1) - getTabEdge (i), height,
                    juce::Justification::centred, true);
    }
}
} // namespace brvl_lumaro
