#include "hosted/lumaro/interface/widgets/LookAndFeels.h"

#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/Fonts.h"
#include "hosted/lumaro/interface/widgets/SharedInstance.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"

namespace brvl_lumaro
{
DefaultLookAndFeel& DefaultLookAndFeel::instance() { return sharedInstance<DefaultLookAndFeel>(); }

DefaultLookAndFeel::DefaultLookAndFeel()
{
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff111111));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xffcccccc));
    setColour (juce::PopupMenu::headerTextColourId, juce::Colour (0xffffffff));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff8458b7));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xffffffff));
    setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xff111111));
    setColour (juce::BubbleComponent::outlineColourId, juce::Colour (0xff333333));
    setColour (juce::TooltipWindow::textColourId, juce::Colour (0xffdddddd));
}

void DefaultLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool)
{
    g.setColour (button.findColour (Skin::kPopupSelectorBackground, true));
    g.fillRoundedRectangle (button.getLocalBounds().toFloat(), 5.0f);
}

void DefaultLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                                      bool ticked, bool, bool, bool)
{
    g.setColour (component.findColour (ticked ? Skin::kIconButtonOn : Skin::kLightenScreen, true));
    const float b = 0.15f * h;
    g.fillRect (x + b, y + b, w - 2.0f * b, h - 2.0f * b);
}

void DefaultLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (width < 1 || height < 1)
        return;
    const SynthSection* section = findParentSynthSection (&editor);
    const float rounding = section != nullptr ? section->findValue (Skin::kWidgetRoundedCorner) : 5.0f;
    g.setColour (editor.findColour (Skin::kTextEditorBackground, true));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, rounding);
    g.setColour (editor.findColour (Skin::kTextEditorBorder, true));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, rounding, 1.0f);
}

void DefaultLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 4.0f);
    g.setColour (findColour (juce::BubbleComponent::outlineColourId));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 4.0f, 1.0f);
}

juce::Font DefaultLookAndFeel::getPopupMenuFont() { return Fonts::instance()->regular().withHeight (14.0f); }

juce::Font DefaultLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    return Fonts::instance()->regular().withHeight (14.0f);
}

int DefaultLookAndFeel::getSliderPopupPlacement (juce::Slider& slider)
{
    if (auto* synthSlider = dynamic_cast<SynthSlider*> (&slider))
        return synthSlider->getPopupPlacement();
    return 15;
}

void DefaultLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path,
                                                   juce::Image&)
{
    g.setColour (box.findColour (Skin::kBody, true));
    g.fillPath (path);
    g.setColour (box.findColour (Skin::kPopupBorder, true));
    g.strokePath (path, juce::PathStrokeType (1.0f));
}
} // namespace brvl_lumaro
