/*
 * Paints the editor's menus, buttons, text fields, scroll bars, combo boxes and knobs through
 * JUCE's look-and-feel callbacks. DefaultLookAndFeel holds fixed colours for menus and bubbles,
 * and asks the component being drawn for skin colours. CurveLookAndFeel and TextLookAndFeel derive
 * from it, so a change to the base reaches them wherever they don't override. Several sizes, such
 * as corner rounding, come from the enclosing SynthSection, with a fallback for a widget outside
 * one. Plain JUCE sliders and buttons work too, because the SynthSlider and SynthButton extras sit
 * behind a dynamic_cast.
 */
#include "hosted/lumaro/interface/widgets/LookAndFeels.h"

#include "hosted/lumaro/interface/Paths.h"

#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/Fonts.h"
#include "hosted/lumaro/interface/widgets/SharedInstance.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"

#include <algorithm>

namespace brvl_lumaro
{
namespace
{
// The corner radius of a tick box, as a share of its shorter side.
constexpr float tickBoxRounding = 0.25f;
} // namespace

DefaultLookAndFeel& DefaultLookAndFeel::instance() { return sharedInstance<DefaultLookAndFeel>(); }

DefaultLookAndFeel::DefaultLookAndFeel()
{
    // These ids are read back from this object while painting. The two bubble colours serve twice:
    // the outline also borders popup menus, and the background also fills combo boxes.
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
    // The `true` lets the lookup climb the parent components, so a skin colour set on an enclosing
    // one applies here. The colour JUCE passes in and the hover and pressed flags have no effect.
    g.setColour (button.findColour (Skin::kPopupSelectorBackground, true));
    g.fillRoundedRectangle (button.getLocalBounds().toFloat(), 5.0f);
}

void DefaultLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                                      bool ticked, bool, bool, bool)
{
    g.setColour (component.findColour (ticked ? Skin::kIconButtonOn : Skin::kLightenScreen, true));
    // The margin b is taken off both ends, leaving 70% of the shorter side. A 20 by 30 area gives
    // b = 3, a 14 pixel square and a corner radius of 3.5.
    const float size = std::min (w, h), b = 0.15f * size, side = size - 2.0f * b;
    g.fillRoundedRectangle (x + b, y + b, side, side, tickBoxRounding * side);
}

void DefaultLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (width < 1 || height < 1)
        return;
    const SynthSection* section = findParentSynthSection (&editor);
    const float rounding = section != nullptr ? section->findValue (Skin::kWidgetRoundedCorner) : 5.0f;
    g.setColour (editor.findColour (Skin::kTextEditorBackground, true));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, rounding);
    // The border is drawn along with the background because drawTextEditorOutline is overridden to
    // do nothing. The half-pixel inset keeps the whole 1 pixel stroke inside the bounds.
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
    // Only a SynthSlider carries its own placement; any other slider gets the fixed value below.
    if (auto* synthSlider = dynamic_cast<SynthSlider*> (&slider))
        return synthSlider->getPopupPlacement();
    return 15;
}

void DefaultLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path,
                                                   juce::Image&)
{
    g.setColour (box.findColour (Skin::kBody, true));
    // JUCE hands over the finished outline, so the fill and the border share one shape. The image
    // it offers for caching is left alone, and the box is drawn afresh on each paint.
    g.fillPath (path);
    g.setColour (box.findColour (Skin::kPopupBorder, true));
    g.strokePath (path, juce::PathStrokeType (1.0f));
}

namespace
{
// Colours set while painting: a component repaints on every colour change,
// so only a new colour is set.
void setColourOnce (juce::Component& component, int id, juce::Colour colour)
{
    // findColour alone can't tell a colour set on the component from one it inherits, hence the
    // isColourSpecified test. An inherited match is still written once, and after that the call
    // does nothing until the colour changes.
    if (! component.isColourSpecified (id) || component.findColour (id) != colour)
        component.setColour (id, colour);
}
} // namespace

void DefaultLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int, int, int width, int height,
                                        bool, int thumbStart, int thumbSize, bool mouseOver, bool mouseDown)
{
    // A thumb as long as the track means there is nothing to scroll, so no bar is shown.
    if (thumbSize >= height)
        return;
    // The thumb widens under the mouse: a 12 pixel bar has a thumb of 4 pixels at rest and 10 when
    // hovered or held. A bar of 5 pixels or less comes to 0 or below at rest and draws nothing.
    const int w = (mouseOver || mouseDown) ? width - 2 : width / 2 - 2;
    if (w <= 0)
        return;
    g.setColour (bar.findColour (Skin::kLightenScreen, true));
    // The type of the bar is the only sign of which edge to hug. Either way 1 pixel stays free at
    // that edge.
    const int x = dynamic_cast<LeftAlignedScrollBar*> (&bar) != nullptr ? 1 : width - w - 1;
    const juce::Rectangle<float> thumb ((float) x, (float) thumbStart, (float) w, (float) thumbSize);
    // Drawn over itself so the translucent colour reads brighter while held.
    for (int i = 0; i < (mouseDown ? 4 : 2); ++i)
        g.fillRoundedRectangle (thumb, (float) w / 2.0f);
}

void DefaultLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                       juce::ComboBox& box)
{
    g.setColour (findColour (juce::BubbleComponent::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) box.getWidth(), (float) box.getHeight(), 4.0f);
    if (g.getClipBounds().isEmpty())
        return;
    juce::Path arrow;
    // The arrow is laid out in fractions of a unit box, as a triangle pointing down, and scaled to
    // pixels at the end.
    arrow.startNewSubPath (0.33f, 0.4f);
    arrow.lineTo (0.66f, 0.4f);
    arrow.lineTo (0.5f, 0.6f);
    arrow.closeSubPath();
    Paths::addUnitBoxCorners (arrow, 0.2f);
    // The arrow's area sits at the right end, as wide as the box is high but never wider than the
    // box itself.
    const float side = (float) std::min (box.getWidth(), height);
    const juce::Rectangle<float> area ((float) box.getWidth() - side, 0.0f, side, (float) box.getHeight());
    // Fitting a path into an empty area would give a useless transform, so stop first.
    if (area.isEmpty() || width <= 0)
        return;
    g.setColour (box.findColour (Skin::kTextComponentText, true));
    // The fit goes by the bounds of the whole path, so what addUnitBoxCorners adds to it counts
    // towards the arrow's size. `true` keeps the proportions.
    g.fillPath (arrow, arrow.getTransformToScaleToFit (area, true));
}

//==============================================================================
CurveLookAndFeel& CurveLookAndFeel::instance() { return sharedInstance<CurveLookAndFeel>(); }

// Bends a line from 0 to 1 while both ends stay fixed. At t = 0.5 a power of 2 gives about 0.27,
// and a power of -2 gives about 0.73.
float CurveLookAndFeel::powerScale (float t, float power)
{
    // Near zero the numerator and the denominator both vanish, and the division would turn into
    // noise or 0/0. The curve tends to the straight line there, so t itself stands in.
    if (std::abs (power) < 0.01f)
        return t;
    return (std::exp (power * t) - 1.0f) / (std::exp (power) - 1.0f);
}

void CurveLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float, float,
                                         float, juce::Slider& slider)
{
    // A plain JUCE slider keeps these values and is drawn as an active, one-sided curve.
    bool active = true, bipolar = false;
    if (auto* synthSlider = dynamic_cast<SynthSlider*> (&slider))
    {
        active = synthSlider->isActive();
        bipolar = synthSlider->isBipolar();
    }
    const int side = std::min (width, height);
    float corner = 0.0f, knob = (float) side;
    if (const SynthSection* section = findParentSynthSection (&slider))
    {
        corner = section->findValue (Skin::kWidgetRoundedCorner);
        knob = std::min (section->findValue (Skin::kKnobArcSize), (float) side);
    }
    // Keeps the curve clear of the rounded corners and within the knob's size. With a side of 40,
    // a knob size of 30 and a corner of 4, the inset is 2.83 + 5, cut to 7, which leaves a square
    // of 26.
    const int inset = (int) (corner / std::sqrt (2.0f) + ((float) side - knob) / 2.0f);
    drawCurve (g, slider, x + inset, y + inset, width - 2 * inset, height - 2 * inset, active, bipolar);
}

void CurveLookAndFeel::drawCurve (juce::Graphics& g, juce::Slider& slider, int x, int y, int width, int height,
                                  bool active, bool bipolar)
{
    float size = (float) std::min (width, height);
    // Centres the square across the width, plus the 1 pixel margin. It must come before size loses
    // its 2 pixels: in a 40 by 30 area, left is x + 6 and the curve then spans 28 pixels.
    const float left = (float) x + ((float) width - size) / 2.0f + 1.0f;
    const float bottom = (float) (y + height) - 1.0f;
    // The sign is turned round, so a positive slider value makes the curve rise fast at first and
    // flatten out later.
    const float power = -(float) slider.getValue();
    if (! std::isfinite (power) || size <= 2.0f)
        return;
    size -= 2.0f;
    juce::Path curve;
    curve.startNewSubPath (left, bottom);
    if (! bipolar)
    {
        for (int i = 1; i <= 16; ++i)
        {
            const float t = (float) i / 16.0f;
            curve.lineTo (left + t * size, bottom - powerScale (t, power) * size);
        }
    }
    else
    {
        // Two half-size curves meet in the centre of the square. They bend opposite ways, so the
        // picture looks the same turned by half a circle; a slider value of 2 gives an S that is
        // steepest in the middle.
        const float half = size / 2.0f;
        for (int i = 1; i <= 8; ++i)
        {
            const float t = (float) i / 8.0f;
            curve.lineTo (left + t * half, bottom - powerScale (t, -power) * half);
        }
        for (int j = 1; j <= 8; ++j)
        {
            const float t = (float) j / 8.0f;
            curve.lineTo (left + half + t * half, bottom - half - powerScale (t, power) * half);
        }
    }
    if (g.getClipBounds().isEmpty())
        return;
    g.setColour (slider.findColour (active ? Skin::kRotaryArc : Skin::kWidgetPrimaryDisabled, true));
    g.strokePath (curve, juce::PathStrokeType (2.0f, juce::PathStrokeType::beveled, juce::PathStrokeType::rounded));
}

//==============================================================================
TextLookAndFeel& TextLookAndFeel::instance() { return sharedInstance<TextLookAndFeel>(); }

void TextLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float, float, float,
                                        juce::Slider& slider)
{
    // These defaults serve a plain JUCE slider, with text half as high as the slider. A
    // SynthSlider replaces the text, height and offset below.
    juce::String text = slider.getTextFromValue (slider.getValue());
    float fontHeight = (float) slider.getHeight() * 0.5f;
    int offset = 0;
    juce::Colour colour = slider.findColour (Skin::kTextComponentText, true);
    if (auto* synthSlider = dynamic_cast<SynthSlider*> (&slider))
    {
        text = synthSlider->getSliderTextFromValue (slider.getValue());
        // A percentage of 0 means none is set, and the skin's font size applies instead.
        const float percent = synthSlider->getTextHeightPercentage();
        fontHeight = percent != 0.0f ? (float) slider.getHeight() * percent
                                     : synthSlider->sliderSkinValue (Skin::kTextComponentFontSize);
        offset = juce::roundToInt (synthSlider->sliderSkinValue (Skin::kTextComponentOffset));
        if (! synthSlider->isActive())
            colour = colour.withMultipliedAlpha (0.5f);
    }
    // The height may come from the skin or from a slider with no size yet, so it is checked before
    // a font is made from it.
    if (! std::isfinite (fontHeight) || fontHeight <= 0.0f)
        return;
    g.setColour (colour);
    g.setFont (Fonts::instance()->light().withHeight (fontHeight));
    g.drawText (text, x, y + offset, width, height, juce::Justification::centred, false);
}

void TextLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    juce::String text = button.getButtonText();
    bool lookup = false;
    if (auto* synthButton = dynamic_cast<SynthButton*> (&button); synthButton != nullptr
                                                                  && synthButton->getStringLookup() != nullptr)
    {
        // Entry 0 is the text for off and entry 1 the text for on, so the array needs both.
        text = synthButton->getStringLookup()[button.getToggleState() ? 1 : 0];
        lookup = true;
    }
    int id = 0;
    // With looked-up text the words themselves tell on from off, so such a button keeps the off
    // colours in either state. Pressed wins over hovered.
    if (button.getToggleState() && ! lookup)
        id = down ? Skin::kIconButtonOnPressed : highlighted ? Skin::kIconButtonOnHover : Skin::kIconButtonOn;
    else
        id = down ? Skin::kIconButtonOffPressed : highlighted ? Skin::kIconButtonOffHover : Skin::kIconButtonOff;
    g.setColour (button.findColour (id, true));

    // Outside a section the text shrinks slightly while pressed: at a height of 50, from 35 to
    // 34.3. Inside one the skin's size replaces this, pressed or not.
    float fontHeight = (float) button.getHeight() * (down ? 0.686f : 0.7f);
    float rounding = 0.0f;
    if (const SynthSection* section = findParentSynthSection (&button))
    {
        fontHeight = section->findValue (Skin::kButtonFontSize);
        rounding = section->findValue (Skin::kWidgetRoundedCorner);
    }
    // A button without text shows its state as a filled block in the same colour.
    if (text.isNotEmpty())
    {
        if (fontHeight <= 0.0f)
            return;
        g.setFont (Fonts::instance()->monospace().withHeight (fontHeight));
        g.drawText (text, button.getLocalBounds(), juce::Justification::centred, true);
    }
    else
        g.fillRoundedRectangle (button.getLocalBounds().toFloat(), rounding);
}

void TextLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h,
                                   bool ticked, bool, bool, bool)
{
    if (! ticked)
        return;
    g.setColour (juce::Colour (0xffff0000));
    // A margin of 4.5 on each side: a 20 by 20 area gives an 11 by 11 mark with a corner radius of
    // 2.75. An area of 9 or less either way draws nothing.
    const float bw = w - 9.0f, bh = h - 9.0f;
    if (bw > 0.0f && bh > 0.0f)
        g.fillRoundedRectangle (x + 4.5f, y + 4.5f, bw, bh, tickBoxRounding * std::min (bw, bh));
}

void TextLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // JUCE's own label drawing reads textColourId from the label and knows nothing of the skin, so
    // the skin's colour is copied there first.
    setColourOnce (label, juce::Label::textColourId, label.findColour (Skin::kBodyText, true));
    juce::LookAndFeel_V2::drawLabel (g, label);
}

void TextLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool down, int buttonX, int buttonY,
                                    int buttonW, int buttonH, juce::ComboBox& box)
{
    // Copies skin colours into the box's own JUCE ids, which JUCE's parts of the box look up. The
    // base class then paints the box and its arrow.
    setColourOnce (box, juce::ComboBox::backgroundColourId, box.findColour (Skin::kTextComponentBackground, true));
    setColourOnce (box, juce::ComboBox::arrowColourId, box.findColour (Skin::kTextEditorCaret, true));
    setColourOnce (box, juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    setColourOnce (box, juce::ComboBox::textColourId, box.findColour (Skin::kBodyText, true));
    DefaultLookAndFeel::drawComboBox (g, width, height, down, buttonX, buttonY, buttonW, buttonH, box);
}
} // namespace brvl_lumaro
