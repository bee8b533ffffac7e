/*
 * Draws a value bubble as a filled rounded rectangle, a border and centred text, all filling the
 * component, whose bounds placeText() works out from the measured string.
 */
#include "hosted/lumaro/interface/sections/Pages.h"

#include "hosted/lumaro/interface/widgets/Fonts.h"
#include "hosted/lumaro/interface/widgets/Skin.h"

#include <cmath>

namespace brvl_lumaro
{
//==============================================================================
PopupDisplay::PopupDisplay()
    : SynthSection ("Popup Display"), text ("Popup Text", ""), body (Shaders::kRoundedRectangle),
      border (Shaders::kRoundedRectangleBorder)
{
    setSkinOverride (Skin::kPopupBrowser);
    addOpenGlComponent (&body);
    addOpenGlComponent (&border);
    addOpenGlComponent (&text);
    text.setFontType (PlainTextComponent::kLight);
    text.setJustification (juce::Justification::centred);
}

void PopupDisplay::resized()
{
    const juce::Rectangle<int> bounds = getLocalBounds();
    // The cast drops the fraction before doubling, so a skin value of 4.6 gives a rounding of 8.
    const float rounding = 2.0f * (float) (int) findValue (Skin::kBodyRounding);
    body.setBounds (bounds);
    body.setRounding (rounding);
    body.setColor (findColour (Skin::kBody, true));
    border.setBounds (bounds);
    border.setRounding (rounding);
    border.setThickness (1.0f, true);
    border.setColor (findColour (Skin::kBorder, true));
    text.setBounds (bounds);
    text.setColor (findColour (Skin::kBodyText, true));
}

void PopupDisplay::placeText (const std::string& shown, juce::Rectangle<int> source, int placement)
{
    const int h = (int) (24.0f * getSizeRatio());
    const int m = std::max (1, getPixelMultiple());
    const juce::Font font = Fonts::instance()->light().withHeight ((float) (m * h) * 0.5f);
    // The string is measured at the pixel size it is drawn at, then divided back to component
    // units. With h = 24 and m = 2 the font is 24 high, and a string 81 pixels wide gives 40 + 12
    // + 2 = 54. The last 2 makes up for what the integer division drops.
    const int w = (int) std::ceil (font.getStringWidthFloat (shown)) / m + 2 * (h / 4) + 2;
    int x = 0, y = 0;
    bool placed = true;
    switch (placement)
    {
        case juce::BubbleComponent::above:
            x = source.getX() + source.getWidth() / 2 - w / 2;
            y = source.getY() - h;
            break;
        case juce::BubbleComponent::below:
            x = source.getX() + source.getWidth() / 2 - w / 2;
            y = source.getBottom();
            break;
        case juce::BubbleComponent::left:
            x = source.getX() - w;
            y = source.getY() + source.getHeight() / 2 - h / 2;
            break;
        case juce::BubbleComponent::right:
            x = source.getRight();
            y = source.getY() + source.getHeight() / 2 - h / 2;
            break;
        default: placed = false; break; // any other placement keeps the display as it is
    }
    // Comes before the text calls because a change of size runs resized(), which gives the text
    // its new bounds. Placements are single values, so a combination of two lands in the default
    // case.
    if (placed)
        setBounds (x, y, w, h);
    text.setTextSize ((float) h * 0.5f);
    text.setText (shown);
    text.redrawImage (true);
}
} // namespace brvl_lumaro
