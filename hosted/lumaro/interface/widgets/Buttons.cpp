/*
 * Draws the buttons from colours cached out of the skin, and passes clicks on to listeners and the
 * synth. Mouse events set the drawing's down and hover flags; render reads them with the JUCE
 * toggle state, steps the hover fade and picks a colour. The cached colours depend on the parent
 * chain, so hierarchy changes and resizes fetch them again. For a synth button a left press opens
 * a change gesture, and the release fires the click before closing it.
 */
#include "hosted/lumaro/interface/widgets/Buttons.h"

#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/synth/SynthBase.h"

namespace brvl_lumaro
{
namespace
{
// A hover fade moves a fifth per rendered frame.
float stepHover (float amount, bool hover) { return std::clamp (amount + (hover ? 0.2f : -0.2f), 0.0f, 1.0f); }

// Scales the alpha the colour already has, so a translucent skin colour stays translucent: alpha
// 128 at 0.5 gives 64. The cap keeps an amount above one from wrapping in the 8-bit value.
juce::Colour withAlphaScaled (juce::Colour c, float amount)
{
    return c.withAlpha ((juce::uint8) std::min (255, (int) std::lround ((float) c.getAlpha() * amount)));
}

// One disabled ancestor is enough to make the button count as disabled; a null component counts as
// enabled.
bool enabledWithParents (const juce::Component* c)
{
    for (; c != nullptr; c = c->getParentComponent())
        if (! c->isEnabled())
            return false;
    return true;
}
} // namespace

//==============================================================================
OpenGlButtonComponent::OpenGlButtonComponent (juce::Button* b)
    : button (b), background (Shaders::kRoundedRectangle), text ("text", "")
{
    background.setTargetComponent (button);
    text.setComponent (button);
    text.setFontType (PlainTextComponent::kMono);
    // The line of text stays inactive until setText gets a non-empty text. renderTextButton uses
    // this to tell a text button from one that is a bare coloured quad.
    text.setActive (false);
    addChildComponent (text);
    setInterceptsMouseClicks (false, false);
}

void OpenGlButtonComponent::init (OpenGlWrapper& wrapper)
{
    // The shape is chosen here, so the power style has to be set before init; setStyle alone does
    // not change the shader.
    if (style == kPowerStyle)
        background.setShaderType (Shaders::kCircle);
    background.init (wrapper);
    text.init (wrapper);
    setColors();
}

void OpenGlButtonComponent::destroy (OpenGlWrapper& wrapper)
{
    background.destroy (wrapper);
    text.destroy (wrapper);
}

void OpenGlButtonComponent::setColors()
{
    // Without an interface above the button the skin cannot be looked up, so the colours from the
    // last successful call stay.
    if (findParentSynthGuiInterface (button) == nullptr)
        return;
    auto skin = [this] (int id) { return button->findColour (id, true); };
    bodyColor = skin (Skin::kBody);
    switch (style)
    {
        case kTextStyle:
        case kJustTextStyle:
            onColor = skin (Skin::kIconButtonOn);
            onPressedColor = skin (Skin::kIconButtonOnPressed);
            onHoverColor = skin (Skin::kIconButtonOnHover);
            offColor = skin (Skin::kIconButtonOff);
            offPressedColor = skin (Skin::kIconButtonOffPressed);
            offHoverColor = skin (Skin::kIconButtonOffHover);
            backgroundColor = skin (Skin::kTextComponentBackground);
            break;
        case kPowerStyle:
            onColor = skin (Skin::kPowerButtonOn);
            onPressedColor = skin (Skin::kOverlayScreen);
            onHoverColor = skin (Skin::kLightenScreen);
            offColor = skin (Skin::kPowerButtonOff);
            offPressedColor = skin (Skin::kOverlayScreen);
            offHoverColor = skin (Skin::kLightenScreen);
            backgroundColor = skin (Skin::kPowerButtonOn);
            break;
        case kUiStyle:
            // The off colours are left alone because renderUiButton draws from the on colours
            // whatever the toggle state. Here backgroundColor holds the colour of the text.
            onColor = skin (primaryUiButton ? Skin::kUiActionButton : Skin::kUiButton);
            onPressedColor = skin (primaryUiButton ? Skin::kUiActionButtonPressed : Skin::kUiButtonPressed);
            onHoverColor = skin (primaryUiButton ? Skin::kUiActionButtonHover : Skin::kUiButtonHover);
            backgroundColor = skin (Skin::kUiButtonText);
            break;
        case kLightenStyle:
            // White with zero alpha is invisible at rest, and blending from it to the hover colour
            // fades the lightening in.
            onColor = offColor = backgroundColor = juce::Colour (0x00ffffff);
            onPressedColor = offPressedColor = skin (Skin::kOverlayScreen);
            onHoverColor = offHoverColor = skin (Skin::kLightenScreen);
            break;
        default: break;
    }
}

void OpenGlButtonComponent::setText()
{
    const juce::String buttonText = button->getButtonText();
    if (buttonText.isEmpty())
        return;
    text.setActive (true);
    text.setText (buttonText);
}

void OpenGlButtonComponent::advanceHover() { hoverAmount = stepHover (hoverAmount, hover); }

void OpenGlButtonComponent::updateRounding()
{
    const SynthSection* section = findParentSynthSection (button);
    // Read anew for each draw, so a changed skin value shows without a resize; outside a section
    // the corners are square.
    background.setRounding (section != nullptr ? 2.0f * section->findValue (Skin::kLabelBackgroundRounding) : 0.0f);
}

void OpenGlButtonComponent::render (OpenGlWrapper& wrapper, bool animate)
{
    switch (style)
    {
        case kTextStyle:
        case kJustTextStyle: renderTextButton (wrapper, animate); break;
        case kPowerStyle: renderPowerButton (wrapper, animate); break;
        case kUiStyle: renderUiButton (wrapper, animate, true); break;
        case kLightenStyle: renderUiButton (wrapper, animate, false); break;
        default: break;
    }
}

void OpenGlButtonComponent::renderTextButton (OpenGlWrapper& wrapper, bool animate)
{
    // The fade moves on even while the button is pressed, when its amount is not used, so a
    // release picks up at the current amount.
    advanceHover();
    // With showOnColors off, a toggled button keeps its off colours.
    const bool on = button->getToggleState() && showOnColors;
    juce::Colour colour = on ? (down ? onPressedColor : onColor) : (down ? offPressedColor : offColor);
    if (! down)
        colour = colour.interpolatedWith (on ? onHoverColor : offHoverColor, hoverAmount);
    updateRounding();
    if (text.isActive())
    {
        // The just-text style skips the quad behind the letters; otherwise the two styles draw
        // alike.
        if (style == kTextStyle)
        {
            background.setColor (backgroundColor);
            background.render (wrapper, animate);
        }
        text.setColor (colour);
        text.render (wrapper, animate);
        return;
    }
    background.setColor (colour);
    background.render (wrapper, animate);
}

void OpenGlButtonComponent::renderPowerButton (OpenGlWrapper& wrapper, bool animate)
{
    background.setColor (button->getToggleState() ? onColor : offColor);
    // The quad's space runs from -1 to 1, so the disc covers 0.9 of 2, or 45 percent of the
    // button's width. The same quad is drawn again below as a halo of 65 percent, so both sizes
    // have to be set on each render.
    background.setQuad (0, -0.45f, -0.45f, 0.9f, 0.9f);
    background.render (wrapper, animate);
    advanceHover();
    background.setQuad (0, -0.65f, -0.65f, 1.3f, 1.3f);
    if (down)
        background.setColor (onPressedColor);
    else if (hoverAmount == 0.0f)
        return;
    else
        background.setColor (withAlphaScaled (onHoverColor, hoverAmount));
    background.render (wrapper, animate);
}

void OpenGlButtonComponent::renderUiButton (OpenGlWrapper& wrapper, bool animate, bool drawText)
{
    const bool enabled = enabledWithParents (button);
    advanceHover();
    juce::Colour colour = down ? onPressedColor : onColor;
    // A disabled button does not light up under the mouse, though its fade amount still moves.
    if (! down && enabled)
        colour = colour.interpolatedWith (onHoverColor, hoverAmount);
    updateRounding();
    background.setColor (colour);
    background.render (wrapper, animate);
    if (! drawText)
        return;
    juce::Colour textColour = backgroundColor;
    if (! enabled)
    {
        // A disabled button looks like an outline: the full quad is already drawn in the button's
        // colour, and a body-coloured quad inset by two pixels covers its middle. At 100 pixels
        // wide, the inset quad starts at 4/100 - 1 = -0.96 and is 1.92 wide, which leaves 0.04, or
        // two pixels, on either side. The text takes the button's colour to show on the body.
        textColour = onColor;
        const float w = (float) std::max (1, button->getWidth()), h = (float) std::max (1, button->getHeight());
        background.setQuad (0, 4.0f / w - 1.0f, 4.0f / h - 1.0f, 2.0f - 8.0f / w, 2.0f - 8.0f / h);
        background.setColor (bodyColor);
        background.render (wrapper, animate);
        // Puts the quad back to full size, or the next render would draw its first layer inset.
        background.setQuad (0, -1.0f, -1.0f, 2.0f, 2.0f);
    }
    text.setColor (textColour);
    text.render (wrapper, animate);
}

//==============================================================================
OpenGlToggleButton::OpenGlToggleButton (const juce::String& name) : DrawnToggleButton<OpenGlButtonComponent> (name)
{
    // The name is the control's; a text is only what the owner sets.
    setButtonText ({});
}

void OpenGlToggleButton::enablementChanged()
{
    juce::ToggleButton::enablementChanged();
    drawing.setColors();
}

void OpenGlToggleButton::resized()
{
    juce::ToggleButton::resized();
    // The text is handed over before the section test, so a button sized outside a section still
    // has its text ready.
    drawing.setText();
    drawing.getBackground().markDirty();
    const SynthSection* section = findParentSynthSection (this);
    if (section == nullptr)
        return;
    auto& text = drawing.getText();
    if (drawing.getStyle() == OpenGlButtonComponent::kUiStyle)
    {
        // UI buttons scale their letters with their height, 18 for a height of 40; the others
        // share the skin's button font size.
        text.setFontType (PlainTextComponent::kLight);
        text.setTextSize (0.45f * (float) getHeight());
    }
    else
        text.setTextSize (section->findValue (Skin::kButtonFontSize));
    // Forced, because a new size or font needs a new image even though the text is the same.
    text.redrawImage (true);
    drawing.setColors();
}

//==============================================================================
SynthButton::SynthButton (const juce::String& name) : OpenGlToggleButton (name) {}

void SynthButton::setText (const juce::String& text)
{
    setButtonText (text);
    getGlComponent()->setText();
}

void SynthButton::clicked()
{
    // JUCE calls this after the toggle state has changed, so the entry matches the new state:
    // index 0 for off, 1 for on. The table needs both entries.
    if (stringLookup != nullptr)
        setText (stringLookup[getToggleState() ? 1 : 0]);
}

void SynthButton::clicked (const juce::ModifierKeys& modifiers)
{
    // The base call leads to the plain clicked above, so the button shows its new text before the
    // listeners are told.
    OpenGlToggleButton::clicked (modifiers);
    if (modifiers.isPopupMenu())
        return;
    for (auto* listener : buttonListeners)
        listener->guiChanged (this);
}

void SynthButton::mouseDown (const juce::MouseEvent& e)
{
    SynthGuiInterface* gui = findParentSynthGuiInterface (this);
    // Outside an interface the press is dropped whole, since there is no synth to open a gesture
    // on.
    if (gui == nullptr)
        return;
    if (e.mods.isPopupMenu())
    {
        // The menu takes the mouse away, so the hover is ended by hand. This call goes straight to
        // the JUCE class and passes over the drawing, which is why the drawing is told separately.
        juce::ToggleButton::mouseExit (e);
        getGlComponent()->setHover (false);
        // The menu's answer arrives later, when the button may be gone; the safe pointer is then
        // null and the answer is dropped.
        juce::Component::SafePointer<SynthButton> self (this);
        if (auto* section = findParentSynthSection (this))
            section->showPopupSelector (this, e.getPosition(), createPopupMenu(), [self] (int id) {
                if (self != nullptr)
                    self->handlePopupResult (id);
            });
        return;
    }
    OpenGlToggleButton::mouseDown (e);
    gui->getSynth()->beginChangeGesture (getName().toStdString());
}

void SynthButton::mouseUp (const juce::MouseEvent& e)
{
    // A right press opened no gesture, so its release must not close one.
    if (e.mods.isPopupMenu())
        return;
    // The base's release fires the click, so listeners change the control while the gesture is
    // still open. Ending the gesture first would leave that change outside it.
    OpenGlToggleButton::mouseUp (e);
    if (SynthGuiInterface* gui = findParentSynthGuiInterface (this))
        gui->getSynth()->endChangeGesture (getName().toStdString());
}

// The item ids are what handlePopupResult tests: 1 learns, 2 clears. The MIDI map is looked up by
// the component's name, so that name has to be the control's.
PopupItems SynthButton::createPopupMenu() const
{
    PopupItems options;
    options.addItem (1, "Learn MIDI Assignment");
    if (SynthGuiInterface* gui = findParentSynthGuiInterface (this))
        if (gui->getSynth()->getMidiManager().isMidiMapped (getName().toStdString()))
            options.addItem (2, "Clear MIDI Assignment");
    return options;
}

// The interface is looked up again because the button may have left it while the menu was open. A
// result other than 1 or 2 does nothing.
void SynthButton::handlePopupResult (int result)
{
    SynthGuiInterface* gui = findParentSynthGuiInterface (this);
    if (gui == nullptr)
        return;
    const std::string name = getName().toStdString();
    if (result == 1)
        gui->getSynth()->getMidiManager().armMidiLearn (name);
    else if (result == 2)
        gui->getSynth()->getMidiManager().clearMidiLearn (name);
}

//==============================================================================
OpenGlShapeButtonComponent::OpenGlShapeButtonComponent (juce::Button* b) : button (b), shape ("shape")
{
    shape.setComponent (button);
    addChildComponent (shape);
    setInterceptsMouseClicks (false, false);
}

void OpenGlShapeButtonComponent::init (OpenGlWrapper& wrapper)
{
    OpenGlComponent::init (wrapper);
    shape.init (wrapper);
}

void OpenGlShapeButtonComponent::destroy (OpenGlWrapper& wrapper)
{
    OpenGlComponent::destroy (wrapper);
    shape.destroy (wrapper);
}

// Colours are fetched once the button is inside an interface; before that the skin lookup would
// have no parent to ask.
void OpenGlShapeButtonComponent::parentHierarchyChanged()
{
    if (findParentSynthGuiInterface (button) != nullptr)
        setColors();
}

void OpenGlShapeButtonComponent::setColors()
{
    offColor = button->findColour (Skin::kIconButtonOff, true);
    offHoverColor = button->findColour (Skin::kIconButtonOffHover, true);
    offPressedColor = button->findColour (Skin::kIconButtonOffPressed, true);
    onColor = button->findColour (Skin::kIconButtonOn, true);
    onHoverColor = button->findColour (Skin::kIconButtonOnHover, true);
    onPressedColor = button->findColour (Skin::kIconButtonOnPressed, true);
}

void OpenGlShapeButtonComponent::render (OpenGlWrapper& wrapper, bool animate)
{
    hoverAmount = stepHover (hoverAmount, hover);
    // On colours are opt-in here: unless useOnColors was set, a toggled icon looks the same as an
    // untoggled one.
    const bool on = button->getToggleState() && useOnColors;
    juce::Colour colour = on ? (down ? onPressedColor : onColor) : (down ? offPressedColor : offColor);
    if (! down)
        colour = colour.interpolatedWith (on ? onHoverColor : offHoverColor, hoverAmount);
    shape.setColor (colour);
    shape.render (wrapper, animate);
}

//==============================================================================
OpenGlShapeButton::OpenGlShapeButton (const juce::String& name) : DrawnToggleButton<OpenGlShapeButtonComponent> (name)
{
}

void OpenGlShapeButton::setShape (const juce::Path& path)
{
    drawing.getShape().setShape (path);
    // The path is drawn through an image, so a new path needs a forced redraw even at the same
    // size.
    drawing.getShape().redrawImage (true);
}

void OpenGlShapeButton::resized()
{
    juce::ToggleButton::resized();
    drawing.getShape().redrawImage (true);
    drawing.setColors();
}
} // namespace brvl_lumaro
