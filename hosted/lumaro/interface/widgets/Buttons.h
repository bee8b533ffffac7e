#pragma once

// Lumaro's buttons: JUCE toggle buttons that never paint themselves. Each
// owns a drawing component that the section's render pass draws: a text,
// power, UI or lighten button (one quad and one line of text), or an icon
// (a filled path). A SynthButton stands for the synth control of its name:
// presses bracket the host's change gesture, a right click offers MIDI
// learn, and the owning section writes its state into the control.

#include "hosted/lumaro/interface/OpenGlImage.h"
#include "hosted/lumaro/interface/widgets/OpenGlMultiQuad.h"
#include "hosted/lumaro/interface/widgets/PopupItems.h"

#include <vector>

namespace brvl_lumaro
{
class OpenGlButtonComponent : public OpenGlComponent
{
public:
    enum ButtonStyle
    {
        kTextStyle,
        kJustTextStyle,
        kPowerStyle,
        kUiStyle,
        kLightenStyle,
        kNumButtonStyles
    };

    explicit OpenGlButtonComponent (juce::Button* button);

    void init (OpenGlWrapper& wrapper) override;
    void render (OpenGlWrapper& wrapper, bool animate) override;
    void destroy (OpenGlWrapper& wrapper) override;
    void paintBackground (juce::Graphics&) override {}
    void parentHierarchyChanged() override { setColors(); }

    void setColors();
    // The button's text into the text line (an empty text changes nothing).
    void setText();

    void setStyle (int s) { style = s; }
    int getStyle() const { return style; }
    void setShowOnColors (bool show) { showOnColors = show; }
    void setPrimaryUiButton (bool primary) { primaryUiButton = primary; }
    void setDown (bool d) { down = d; }
    void setHover (bool h) { hover = h; }
    float getHoverAmount() const { return hoverAmount; }
    OpenGlQuad& getBackground() { return background; }
    PlainTextComponent& getText() { return text; }
    juce::Colour getOnColor() const { return onColor; }
    juce::Colour getOffColor() const { return offColor; }

private:
    void advanceHover();
    void updateRounding();
    void renderTextButton (OpenGlWrapper& wrapper, bool animate);
    void renderPowerButton (OpenGlWrapper& wrapper, bool animate);
    void renderUiButton (OpenGlWrapper& wrapper, bool animate, bool drawText);

    int style = kTextStyle;
    juce::Button* button;
    bool showOnColors = true;
    bool primaryUiButton = false;
    bool down = false, hover = false;
    float hoverAmount = 0.0f;
    OpenGlQuad background;
    PlainTextComponent text;
    juce::Colour onColor, onPressedColor, onHoverColor, offColor, offPressedColor, offHoverColor, backgroundColor,
        bodyColor;
};

// A toggle button that JUCE never paints: its drawing component does, and
// follows the mouse's hover and press.
template <class Drawing>
class DrawnToggleButton : public juce::ToggleButton
{
public:
    explicit DrawnToggleButton (const juce::String& name) : juce::ToggleButton (name), drawing (this) {}

    Drawing* getGlComponent() { return &drawing; }

    void mouseEnter (const juce::MouseEvent& e) override
    {
        juce::ToggleButton::mouseEnter (e);
        drawing.setHover (true);
    }
    void mouseExit (const juce::MouseEvent& e) override
    {
        juce::ToggleButton::mouseExit (e);
        drawing.setHover (false);
    }
    void mouseDown (const juce::MouseEvent& e) override
    {
        juce::ToggleButton::mouseDown (e);
        drawing.setDown (true);
    }
    void mouseUp (const juce::MouseEvent& e) override
    {
        juce::ToggleButton::mouseUp (e);
        drawing.setDown (false);
    }
    void paintButton (juce::Graphics&, bool, bool) override {}

protected:
    Drawing drawing;
};

class OpenGlToggleButton : public DrawnToggleButton<OpenGlButtonComponent>
{
public:
    explicit OpenGlToggleButton (const juce::String& name);

    void setStyle (int style) { drawing.setStyle (style); }
    void setPrimaryUiButton (bool primary) { drawing.setPrimaryUiButton (primary); }
    void setShowOnColors (bool show) { drawing.setShowOnColors (show); }

    void enablementChanged() override;
    void resized() override;
};

class SynthButton : public OpenGlToggleButton
{
public:
    struct ButtonListener
    {
        virtual ~ButtonListener() = default;
        virtual void guiChanged (SynthButton*) {}
    };

    explicit SynthButton (const juce::String& name);
    static std::unique_ptr<SynthButton> create (const juce::String& name)
    {
        return std::make_unique<SynthButton> (name);
    }

    void addButtonListener (ButtonListener* listener) { buttonListeners.push_back (listener); }
    // The texts for the off and the on state (owned by the caller).
    void setStringLookup (const std::string* lookup) { stringLookup = lookup; }
    const std::string* getStringLookup() const { return stringLookup; }
    void setText (const juce::String& text);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    // The right-click menu: learning, and clearing for a mapped control.
    PopupItems createPopupMenu() const;
    void handlePopupResult (int result);

protected:
    void clicked() override;
    void clicked (const juce::ModifierKeys& modifiers) override;

private:
    const std::string* stringLookup = nullptr;
    std::vector<ButtonListener*> buttonListeners;
};

class OpenGlShapeButtonComponent : public OpenGlComponent
{
public:
    explicit OpenGlShapeButtonComponent (juce::Button* button);

    void init (OpenGlWrapper& wrapper) override;
    void render (OpenGlWrapper& wrapper, bool animate) override;
    void destroy (OpenGlWrapper& wrapper) override;
    void paintBackground (juce::Graphics&) override {}
    void parentHierarchyChanged() override;

    void setColors();
    void setUseOnColors (bool use) { useOnColors = use; }
    void setDown (bool d) { down = d; }
    void setHover (bool h) { hover = h; }
    PlainShapeComponent& getShape() { return shape; }
    juce::Colour getCurrentColor() const { return shape.getColor(); }

private:
    juce::Button* button;
    bool down = false, hover = false;
    float hoverAmount = 0.0f;
    bool useOnColors = false;
    PlainShapeComponent shape;
    juce::Colour offColor, offHoverColor, offPressedColor, onColor, onHoverColor, onPressedColor;
};

class OpenGlShapeButton : public DrawnToggleButton<OpenGlShapeButtonComponent>
{
public:
    explicit OpenGlShapeButton (const juce::String& name);
    static std::unique_ptr<OpenGlShapeButton> create (const juce::String& name)
    {
        return std::make_unique<OpenGlShapeButton> (name);
    }

    void setShape (const juce::Path& shape);
    void useOnColors (bool use) { drawing.setUseOnColors (use); }
    void resized() override;
};
} // namespace brvl_lumaro
