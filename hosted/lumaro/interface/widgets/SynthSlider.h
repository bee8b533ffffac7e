#pragma once

// The slider every Lumaro knob and bar derives from. JUCE never paints it:
// it owns a quad that draws the rotary arc or the linear bar in the render
// pass, and an image component for sliders that paint themselves (paint to
// image). A SynthSlider edits the synth control of its name; a drag is one
// host change gesture.

#include "hosted/lumaro/interface/OpenGlImage.h"
#include "hosted/lumaro/interface/OpenGlTextEditor.h"
#include "hosted/lumaro/interface/widgets/PopupItems.h"
#include "hosted/lumaro/interface/widgets/SourceNames.h"
#include "hosted/lumaro/interface/widgets/OpenGlMultiQuad.h"
#include "hosted/lumaro/state/ParameterDetails.h"

#include <map>
#include <vector>

namespace brvl_lumaro
{
class OpenGlSlider;
class SynthGuiInterface;
namespace rozoz
{
struct ModulationConnection;
}

// The quad of a slider: it follows the slider's value and colours.
class OpenGlSliderQuad : public OpenGlQuad
{
public:
    explicit OpenGlSliderQuad (OpenGlSlider* slider);
    // A background repaint brings the quad up to the slider's value.
    void paintBackground (juce::Graphics&) override;

private:
    OpenGlSlider* slider;
};

class OpenGlSlider : public juce::Slider
{
public:
    static constexpr float kRotaryAngle = 0.8f * juce::MathConstants<float>::pi;

    explicit OpenGlSlider (const juce::String& name);

    void parentHierarchyChanged() override;
    void valueChanged() override;
    void resized() override;
    // Never painted by JUCE (sliders that paint to image are painted into
    // their picture through this instead).
    void paint (juce::Graphics& g) override;

    virtual float sizeScaleForKnob() const { return 1.0f; }
    virtual float sliderSkinValue (int valueId) const;
    juce::Colour colourForModulation() const;
    juce::Colour colourForBackground() const;
    virtual juce::Colour colourForUnselected() const;
    virtual juce::Colour colourForSelected() const;
    virtual juce::Colour colourForThumb() const;

    // Reads the five colours again; redoImage recomputes the quad (or the
    // picture) for the current value.
    void setColors();
    virtual void redoImage();

    bool isRotaryQuad() const;
    bool isHorizontalQuad() const;
    bool isVerticalQuad() const;
    // Drawn as text or as a curve by the look-and-feel of that kind.
    bool isTextSlider() const;
    bool isCurveSlider() const;

    void setPaintToImage (bool paint);
    bool isPaintToImage() const { return paintToImage; }
    void setActive (bool a) { active = a; }
    bool isActive() const { return active; }
    void setBipolar (bool b);
    bool isBipolar() const { return bipolar; }
    void setModulationKnob (bool knob)
    {
        modulationKnob = knob;
        redoImage();
    }
    bool isModulationKnob() const { return modulationKnob; }
    // Non-zero while the slider shows a modulation amount (its quad then
    // draws the modulation colours).
    void setModulationAmount (float amount);
    float getModulationAmount() const { return modulationAmount; }

    OpenGlSliderQuad& getQuadComponent() { return sliderQuad; }
    OpenGlImageComponent& getImageComponent() { return imageComponent; }
    SynthSection* getSectionParent() const { return parentSection; }

protected:
    bool isQuadDrawn (juce::Slider::SliderStyle style) const;

    SynthSection* parentSection = nullptr;
    juce::Colour thumbColor, selectedColor, unselectedColor, backgroundColor, modulationColor;
    bool modulationKnob = false;
    float modulationAmount = 0.0f;
    bool paintToImage = false;
    bool active = true;
    bool bipolar = false;
    OpenGlSliderQuad sliderQuad;
    OpenGlImageComponent imageComponent;
};

class SynthSlider : public OpenGlSlider, public juce::TextEditor::Listener
{
public:
    // Menu ids of the right-click menu.
    enum MenuId
    {
        kArmMidiLearn = 1,
        kClearMidiLearn,
        kDefaultValue,
        kManualEntry,
        kClearModulations,
        kModulationList
    };

    // Told about hovering, presses and changes (empty defaults).
    struct SliderListener
    {
        virtual ~SliderListener() = default;
        virtual void hoverStarted (SynthSlider*) {}
        virtual void hoverEnded (SynthSlider*) {}
        virtual void mouseDown (SynthSlider*) {}
        virtual void mouseUp (SynthSlider*) {}
        // Sent by the modulation amount knobs only.
        virtual void beginModulationEdit (SynthSlider*) {}
        virtual void endModulationEdit (SynthSlider*) {}
        virtual void menuFinished (SynthSlider*) {}
        virtual void focusLost (SynthSlider*) {}
        virtual void doubleClick (SynthSlider*) {}
        virtual void modulationsChanged (const std::string&) {}
        virtual void modulationAmountChanged (SynthSlider*) {}
        virtual void modulationRemoved (SynthSlider*) {}
        virtual void guiChanged (SynthSlider*) {}
    };

    explicit SynthSlider (const juce::String& name);
    ~SynthSlider() override;
    static std::unique_ptr<SynthSlider> create (const juce::String& name)
    {
        return std::make_unique<SynthSlider> (name);
    }

    float sizeScaleForKnob() const override { return knobSizeScale; }
    float sliderSkinValue (int valueId) const override;

    // juce::Slider
    void valueChanged() override;
    double getValueFromText (const juce::String& text) override;
    juce::String getTextFromValue (double value) override;
    double snapValue (double attemptedValue, juce::Slider::DragMode dragMode) override;

    // juce::Component
    void parentHierarchyChanged() override;
    void focusLost (juce::Component::FocusChangeType cause) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    // juce::TextEditor::Listener: return and focus loss commit, escape
    // leaves the entry open.
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override { textEntryDone(); }
    void textEditorFocusLost (juce::TextEditor&) override { textEntryDone(); }
    void textEditorEscapeKeyPressed (juce::TextEditor&) override {}

    // The right-click menu and what its items do.
    PopupItems createPopupMenu() const;
    void handlePopupResult (int result);
    void showTextEntry();
    void textEntryDone();
    OpenGlTextEditor& getTextEditor();
    OpenGlImageComponent& getTextEditorComponent() { return textEntryImage; }

    // Value display: raw control value to what the user reads and back.
    const ValueDetails& getDisplayDetails() const;
    double getAdjustedValue (double value) const;
    double getValueFromAdjusted (double value) const;
    void setValueFromAdjusted (double value);
    juce::String formatValue (float value) const;
    juce::String getSliderTextFromValue (double value) const;
    juce::String getRawTextFromValue (double value);

    virtual bool shouldShowPopup() const { return true; }
    void showPopup (bool primary);
    void hidePopup (bool primary);

    std::vector<rozoz::ModulationConnection*> getConnections() const;
    void notifyModulationsChanged();
    // Listeners hear of a change drawn from outside (a host or preset value).
    void notifyGuis();
    void addSliderListener (SliderListener* listener) { sliderListeners.push_back (listener); }
    void removeSliderListener (SliderListener* listener);
    void setDefaultRange();
    juce::Rectangle<int> getModulationMeterBounds() const;
    // Shows a note-valued control in hertz while the hertz display is on.
    void setFrequencyDisplayDetails();

    // The knob's body, shadow and background arc, painted into the
    // section's background at the slider's position.
    virtual void drawShadow (juce::Graphics& g);

    bool hasParameter() const { return parameter; }
    bool isHovering() const { return hovering; }
    bool isSensitiveMode() const { return sensitiveMode; }
    void setScrollEnabled (bool enabled)
    {
        scrollEnabled = enabled;
        setScrollWheelEnabled (enabled);
    }
    void setShowPopupOnHover (bool show) { showPopupOnHover = show; }
    void setPopupPlacement (int placement) { popupPlacement = placement; }
    int getPopupPlacement() const { return popupPlacement; }
    void setModulationPlacement (int placement) { modulationPlacement = placement; }
    int getModulationPlacement() const { return modulationPlacement; }
    // A further component over which a dragged source also modulates this
    // control (the filter's response for its cutoff); not owned.
    void setDropCompanion (juce::Component* companion) { dropCompanion = companion; }
    juce::Component* getDropCompanion() const { return dropCompanion; }
    void setPopupPrefix (const juce::String& prefix) { popupPrefix = prefix; }
    void setKnobSizeScale (float scale)
    {
        knobSizeScale = scale;
        redoImage();
    }
    void setValueOverride (int valueId, float value) { valueOverrides[valueId] = value; }
    void setSensitivity (double s) { sensitivity = s > 0.0 ? s : 1.0; }
    void setMaxDisplayCharacters (int characters) { maxDisplayCharacters = characters; }
    void setMaxDecimalPlaces (int places) { maxDecimalPlaces = places; }
    void setShiftIndexAmount (int amount) { shiftIndexAmount = amount; }
    void setMouseWheelMovement (double movement) { mouseWheelIndexMovement = movement; }
    // The typed-entry box's width as a share of the slider's. A height share
    // is kept beside it; the box takes its height from the skin's text size.
    void setTextEntryWidthPercent (float percent) { textEntryWidthPercent = percent; }
    float getTextEntryWidthPercent() const { return textEntryWidthPercent; }
    void setTextEntryHeightPercent (float percent) { textEntryHeightPercent = percent; }
    float getTextEntryHeightPercent() const { return textEntryHeightPercent; }
    void setUseSuffix (bool use) { useSuffix = use; }
    // Text-drawn sliders: font height as a share of the slider's height (0:
    // the skin's text size).
    void setTextHeightPercentage (float percent) { textHeightPercentage = percent; }
    float getTextHeightPercentage() const { return textHeightPercentage; }
    void snapToValue (bool snap, float value = 0.0f)
    {
        snapToValueEnabled = snap;
        snapValueTarget = value;
    }
    void setModulationArea (juce::Rectangle<int> area) { modulationArea = area; }
    juce::Rectangle<int> getModulationArea() const { return modulationArea; }
    void setModulationBarRight (bool right) { modulationBarRight = right; }
    // A table of at least `count` names (the maximum + 1 when not given).
    void setStringLookup (const std::string* lookup, int count = -1)
    {
        stringLookup = lookup;
        stringLookupCount = count;
    }
    const std::string* getStringLookup() const { return stringLookup; }
    void setDisplayMultiplyOverride (float multiply) { displayMultiplyOverride = multiply; }
    void setExponentialBase (float base) { exponentialBase = base; }
    void setAlternateDisplay (int valueId, float value, const ValueDetails& alternate)
    {
        alternateDisplayId = valueId;
        alternateDisplayValue = value;
        alternateDetails = alternate;
    }
    const ValueDetails& getDetails() const { return details; }

protected:
    // Drag extent for a divisor: a rotary knob sweeps its range in 200 px.
    void setDragExtent (double divisor);
    SynthGuiInterface* getSynthInterface() const { return synthInterface; }
    const std::vector<SliderListener*>& getSliderListeners() const { return sliderListeners; }

    ValueDetails details;

private:
    bool showPopupOnHover = false;
    juce::String popupPrefix;
    bool scrollEnabled = true;
    bool modulationBarRight = true;
    juce::Rectangle<int> modulationArea;
    bool sensitiveMode = false;
    bool snapToValueEnabled = false;
    float snapValueTarget = 0.0f;
    bool hovering = false;
    bool gestureOpen = false;
    bool closingTextEntry = false;
    bool parameter = false;
    bool useSuffix = true;
    float knobSizeScale = 1.0f;
    double sensitivity = 1.0;
    int popupPlacement = juce::BubbleComponent::below;
    int modulationPlacement = juce::BubbleComponent::below;
    juce::Component::SafePointer<juce::Component> dropCompanion;
    int maxDisplayCharacters = 5;
    int maxDecimalPlaces = 5;
    int shiftIndexAmount = 0;
    double mouseWheelIndexMovement = 1.0;
    float textEntryWidthPercent = 0.9f;
    float textEntryHeightPercent = 0.35f;
    float textHeightPercentage = 0.0f;
    std::map<int, float> valueOverrides;
    float displayMultiplyOverride = 0.0f;
    float exponentialBase = 2.0f;
    int alternateDisplayId = 0;
    float alternateDisplayValue = 0.0f;
    ValueDetails alternateDetails;
    // Names shown for an indexed value (the control's option names unless
    // a section sets its own table), stored once per slider.
    std::vector<std::string> optionNames;
    const std::string* stringLookup = nullptr;
    int stringLookupCount = -1;
    SynthGuiInterface* synthInterface = nullptr;
    // The text entry is made when it is first needed: an interface holds
    // hundreds of sliders, and a text editor each made opening and closing
    // the editor slow. Its picture is in the interface from the start.
    OpenGlImageComponent textEntryImage;
    std::unique_ptr<OpenGlTextEditor> textEntry;
    std::vector<SliderListener*> sliderListeners;
};

// A slider that draws nothing, neither itself nor a shadow: another widget
// drawn over it shows its value (the unison detune power under the unison
// viewer).
class InvisibleSlider : public SynthSlider
{
public:
    explicit InvisibleSlider (const juce::String& name) : SynthSlider (name) {}
    void paint (juce::Graphics&) override {}
    void drawShadow (juce::Graphics&) override {}
};

// The master volume: a horizontal bar over the volume section's meters that
// marks its value with a filled triangle.
class VolumeSlider : public SynthSlider
{
public:
    explicit VolumeSlider (const juce::String& name);

    void paint (juce::Graphics& g) override;
    void setPointerTop (int top) { pointerTop = top; }
    void setPointerBottom (int bottom) { pointerBottom = bottom; }
    int getPointerTop() const { return pointerTop; }
    int getPointerBottom() const { return pointerBottom; }
    // Where the pointer's tip lies in the slider, in pixels.
    float getPointerX() const;

private:
    int pointerTop = 0, pointerBottom = 1;
};
} // namespace brvl_lumaro
