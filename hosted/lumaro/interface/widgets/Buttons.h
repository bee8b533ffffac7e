#pragma once

// Lumaro's buttons: JUCE toggle buttons that never paint themselves. Each
// owns a drawing component that the section's render pass draws: a text,
// power, UI or lighten button (one quad and one line of text), or an icon
// (a filled path). A SynthButton stands for the synth control of its name:
// presses bracket the host's change gesture, a right click offers MIDI
// learn, and the owning section writes its state into the control.

#include "hosted/lumaro/interface/OpenGlImage.h"
#include "hosted/lumaro/interface/widgets/OpenGlMultiQuad.h"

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

class OpenGlToggleButton : public juce::ToggleButton
{
public:
    explicit OpenGlToggleButton (const juce::String& name);

    OpenGlButtonComponent* getGlComponent() { return &buttonComponent; }
    void setStyle (int style) { buttonComponent.setStyle (style); }
    void setPrimaryUiButton (bool primary) { buttonComponent.setPrimaryUiButton (primary); }
    void setShowOnColors (bool show) { buttonComponent.setShowOnColors (show); }

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void enablementChanged() override;
    void resized() override;

    // Never painted by JUCE: the drawing component does it.
    void paintButton (juce::Graphics&, bool, bool) override {}

private:
    OpenGlButtonComponent buttonComponent;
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
    void setText (const juce::String& text);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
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

class OpenGlShapeButton : public juce::ToggleButton
{
public:
    explicit OpenGlShapeButton (const juce::String& name);
    static std::unique_ptr<OpenGlShapeButton> create (const juce::String& name)
    {
        return std::make_unique<OpenGlShapeButton> (name);
    }

    OpenGlShapeButtonComponent* getGlComponent() { return &shapeComponent; }
    void setShape (const juce::Path& shape);
    void useOnColors (bool use) { shapeComponent.setUseOnColors (use); }

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void resized() override;
    void paintButton (juce::Graphics&, bool, bool) override {}

private:
    OpenGlShapeButtonComponent shapeComponent;
};
} // namespace brvl_lumaro
