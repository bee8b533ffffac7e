/*
 * Draws a slider's value bar so that an end of the fill does not cut through the letters of the
 * value text. ValueBar::paint works out the bar and the value's place, then fillBarClearOfText
 * asks valueTextInk where the letters lie and takes that area out of the clip region if an end
 * lands there. An empty rectangle from valueTextInk means no gap, and the fill is drawn whole.
 */
#include "engine/ValueBar.h"

namespace brimvale
{
juce::Rectangle<float> valueTextInk (const juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->isVisible())
        {
            // During editing the label's laid-out text is not what shows, so no gap is cut for it.
            if (label->isBeingEdited())
                return {};
            const auto font = label->getLookAndFeel().getLabelFont (*label);
            const auto area = label->getBorderSize().subtractedFrom (label->getLocalBounds()).toFloat();
            juce::GlyphArrangement glyphs;
            // Allows as many lines as the area holds, but at least one: 40 pixels at a font height
            // of 15 give 2.
            glyphs.addFittedText (font, label->getText(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                  label->getJustificationType(),
                                  juce::jmax (1, (int) (area.getHeight() / juce::jmax (1.0f, font.getHeight()))),
                                  label->getMinimumHorizontalScale());
            juce::Path ink;
            glyphs.createPath (ink);
            return ink.isEmpty() ? juce::Rectangle<float>() : ink.getBounds() + label->getPosition().toFloat();
        }
    return {};
}

void fillBarClearOfText (juce::Graphics& g, const juce::Slider& slider, juce::Rectangle<float> fill)
{
    juce::Graphics::ScopedSaveState state (g);
    // With ink from 40 to 70, an end at 50 clips out 38 to 72: a margin of 1.5 pixels, rounded
    // outward. An end within half a pixel of the slider's own edge does not count.
    if (const auto ink = valueTextInk (slider); ! ink.isEmpty() && slider.isHorizontal())
        for (const float end : { fill.getX(), fill.getRight() })
            if (end > ink.getX() - 1.5f && end < ink.getRight() + 1.5f && end > 0.5f
                && end < (float) slider.getWidth() - 0.5f)
            {
                g.excludeClipRegion (ink.expanded (1.5f).getSmallestIntegerContainer());
                break;
            }
    g.setColour (slider.findColour (juce::Slider::trackColourId));
    g.fillRect (fill);
}

void ValueBar::paint (juce::Graphics& g)
{
    if (! isBar() || ! isHorizontal() || getTextBoxPosition() == juce::Slider::NoTextBox)
    {
        juce::Slider::paint (g);
        return;
    }
    // The framework's own bar: inside its one-pixel border, the fill from
    // the left end to the value's place, half a pixel short of the top and
    // bottom.
    const auto bar = getLookAndFeel().getSliderLayout (*this).sliderBounds.toFloat();
    const float at = (float) getPositionOfValue (getValue());
    fillBarClearOfText (g, *this,
                        { bar.getX(), bar.getY() + 0.5f, juce::jmax (0.0f, at - bar.getX()), bar.getHeight() - 1.0f });
}
} // namespace brimvale
