/*
 * Supplies the editor's basic controls and paints the parts that stock JUCE widgets leave out. A
 * captioned knob wraps a slider: the slider handles dragging and focus, while the wrapper draws
 * caption and value around it and passes each change to onChange as a whole number. Free functions
 * give plain sliders and buttons their standard set-up, and one of them paints the card for both
 * CardFrame and panels that paint their own. The menu button uses its running timer as the memory
 * of a first click. Look-and-feels are handed over by reference and not owned, so they must
 * outlive the controls.
 */
#include "hosted/opaltone/rack/OpaltoneWidgets.h"

namespace brvl_opaltone::opltui
{
namespace
{
// getLookAndFeel also finds a look inherited from a parent, so a component that already sees this
// one is left without a look of its own.
void setLookIfOther (juce::Component& c, juce::LookAndFeel& lookAndFeel)
{
    if (&c.getLookAndFeel() != &lookAndFeel)
        c.setLookAndFeel (&lookAndFeel);
}

// Draws in the colour already set on g, so the caller sets it first. The corner at b is mitred,
// and `ends` shapes the two free tips.
void strokeChevron (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, juce::Point<float> c, float thickness,
                    juce::PathStrokeType::EndCapStyle ends)
{
    juce::Path chevron;
    chevron.startNewSubPath (a);
    chevron.lineTo (b);
    chevron.lineTo (c);
    g.strokePath (chevron, juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, ends));
}
} // namespace

ParamSlider::ParamSlider (const juce::String& captionText, const juce::String& tooltip, int minimum, int maximum, int index)
    : paramIndex (index), caption (captionText)
{
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setRange (minimum, maximum, 1.0);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setDoubleClickReturnValue (true, minimum);
    slider.setVelocityBasedMode (false);
    slider.setWantsKeyboardFocus (true);
    slider.setTitle (tooltip);
    slider.setName (tooltip);
    slider.setTooltip (tooltip + "  (" + juce::String (minimum) + "-" + juce::String (maximum) + ")");
    // The value text is painted by this component and not by the slider, so a change has to
    // repaint the whole knob even when no onChange is set.
    slider.onValueChange = [this] {
        if (onChange)
            onChange ((int) slider.getValue());
        repaint();
    };
    addAndMakeVisible (slider);
    // Clicks on the caption and value bands fall through to whatever lies behind, while the slider
    // still gets its own.
    setInterceptsMouseClicks (false, true);
}

// Knobs stacked in a grid put one knob's value right over the caption of the
// knob below: the value is drawn two pixels higher, and the knob ends two
// pixels higher to keep clear of it.
constexpr int valueLift = 2;

void ParamSlider::resized()
{
    // Only a captioned knob draws a value under the dial, so only that one gives up the two
    // pixels: 90 high leaves the slider 88. The jmin covers components less than two pixels high.
    slider.setBounds (getLocalBounds().withTrimmedBottom (caption.isNotEmpty() ? juce::jmin (valueLift, getHeight()) : 0));
}

void ParamSlider::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    // The caption band is served first and the value gets what is left: at a height of 20 they get
    // 14 and 6, at 14 the value is dropped.
    const int ch = juce::jmin (H, 14), vh = juce::jmin (H - ch, 14);
    g.setColour (juce::Colour (palette::dim));
    g.setFont (juce::Font (11.0f));
    // Centred two pixels higher than the band's middle: the knob's value arc
    // rises a pixel into the band, where a caption's descenders would touch it.
    g.drawText (caption, 0, 0, W, juce::jmax (0, ch - 2), juce::Justification::centred, true);
    // A knob without a caption is a compact knob, which shows its value inside.
    if (vh > 0 && caption.isNotEmpty())
    {
        g.setColour (juce::Colour (palette::cream));
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        // The jmax keeps the value below the caption band on short knobs. At a height of 90 the
        // text starts at 74; at 28 the lift would give 12, so it starts at 14.
        g.drawText (juce::String ((int) slider.getValue()), 0, juce::jmax (ch, H - vh - valueLift), W, vh,
                    juce::Justification::centred, true);
    }
}

// For sliders without a ParamSlider around them: whole steps from 0 to maximum, with a double
// click going back to 0. No callback is set here, so that stays with the caller.
void configureKnob (juce::Slider& slider, const juce::String& tooltip, int maximum, juce::LookAndFeel& lookAndFeel)
{
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setRange (0.0, maximum, 1.0);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setDoubleClickReturnValue (true, 0.0);
    slider.setWantsKeyboardFocus (true);
    slider.setTitle (tooltip);
    slider.setName (tooltip);
    slider.setTooltip (tooltip);
    setLookIfOther (slider, lookAndFeel);
}

void configureToggle (juce::TextButton& button, const juce::String& text, const juce::String& tooltip,
                      juce::LookAndFeel& lookAndFeel)
{
    button.setButtonText (text);
    button.setClickingTogglesState (true);
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff2f8a4e));
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    button.setTitle (tooltip);
    button.setTooltip (tooltip);
    setLookIfOther (button, lookAndFeel);
}

// The frame lets the mouse through, so it can lie over or under controls without taking their
// clicks.
CardFrame::CardFrame (const juce::String& captionText) : caption (captionText) { setInterceptsMouseClicks (false, false); }

void CardFrame::paint (juce::Graphics& g) { paintCardFrame (g, getWidth(), getHeight(), caption); }

void paintCardFrame (juce::Graphics& g, int width, int height, const juce::String& caption)
{
    const float W = (float) width, H = (float) height;
    g.setColour (juce::Colour (palette::panel));
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 6.0f);
    g.setColour (juce::Colour (palette::nearBlack));
    // The half-pixel inset puts the one-pixel outline on whole pixels. The jmax calls keep the
    // size from going negative on a card narrower or lower than one pixel.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, W - 1.0f), juce::jmax (0.0f, H - 1.0f), 6.0f, 1.0f);
    g.setColour (juce::Colour (palette::darkAmber));
    // The title bar is the 22-pixel caption band less 3 pixels on each side, so 16 high on a
    // normal card and 4 high on a card of height 10.
    g.fillRoundedRectangle (3.0f, 3.0f, juce::jmax (0.0f, W - 6.0f), juce::jmax (0.0f, juce::jmin (H, 22.0f) - 6.0f), 4.0f);
    g.setColour (juce::Colour (palette::cream));
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawText (caption, 0, 0, width, juce::jmin (height, 22), juce::Justification::centred, true);
}

void ChevronButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    getLookAndFeel().drawButtonBackground (g, *this, findColour (juce::TextButton::buttonColourId), highlighted, down);
    const float cx = (float) getWidth() / 2.0f, cy = (float) getHeight() / 2.0f;
    g.setColour (findColour (juce::TextButton::textColourOffId));
    strokeChevron (g, { cx - 7.0f, cy - 2.5f }, { cx, cy + 3.0f }, { cx + 7.0f, cy - 2.5f }, 2.0f,
                   juce::PathStrokeType::rounded);
}

// A running timer means that one click is waiting. The first click starts the wait and does
// nothing else; a second within 400 ms cancels it and reports the double click.
void MenuButton::clicked()
{
    if (! isTimerRunning())
    {
        startTimer (400);
        return;
    }
    stopTimer();
    if (onDoubleClick)
        onDoubleClick();
}

void MenuButton::timerCallback()
{
    // A JUCE timer repeats until stopped. Stopping it before the callback also makes a click that
    // arrives later count as a first click again.
    stopTimer();
    if (onSingleClick)
        onSingleClick();
}

void MenuButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    getLookAndFeel().drawButtonBackground (g, *this, findColour (juce::TextButton::buttonColourId), highlighted, down);
    const float W = (float) getWidth(), H = (float) getHeight();
    float x0 = 0.0f, w = W;
    if (getButtonText().isNotEmpty())
    {
        g.setColour (juce::Colour (palette::cream));
        g.setFont (juce::Font (10.5f, juce::Font::bold));
        g.drawText (getButtonText(), juce::Rectangle<float> (0.0f, 0.0f, juce::jmax (W - 12.0f, 0.0f), H),
                    juce::Justification::centred, false);
        // With text the chevron moves into the last 16 pixels. Its half width is then 4, so it
        // spans W - 12 to W - 4 and starts just where the text area ends.
        w = juce::jmin (W, 16.0f);
        x0 = W - w;
    }
    // On a narrow button without text the chevron shrinks with the width: 10 pixels give a half
    // width of 2.8.
    const float s = juce::jmin (0.28f * w, 4.0f), cx = x0 + w / 2.0f, cy = H / 2.0f;
    g.setColour (isLit ? juce::Colour (palette::amber) : juce::Colour (palette::dim).withAlpha ((juce::uint8) 153));
    strokeChevron (g, { cx - s, cy - 0.45f * s }, { cx, cy + 0.5f * s }, { cx + s, cy - 0.45f * s }, 1.6f,
                   juce::PathStrokeType::rounded);
}

void ResetOnDoubleClick::mouseUp (const juce::MouseEvent&)
{
    if (! armed)
        return;
    // Cleared before the parameter is written, so one arming gives one reset.
    armed = false;
    parameter.beginChangeGesture();
    // Both getDefaultValue and setValueNotifyingHost work in the normalised 0 to 1 range, so no
    // conversion is needed. The begin and end calls around it let the host record the jump as a
    // single gesture.
    parameter.setValueNotifyingHost (parameter.getDefaultValue());
    parameter.endChangeGesture();
}

void ContentPanel::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (palette::darkAmber));
    g.fillRect (0, 86, getWidth(), 2);
}
} // namespace brvl_opaltone::opltui
