#pragma once

// The slider every Lumaro knob and bar derives from. JUCE never paints it:
// it owns a quad that draws the rotary arc or the linear bar in the render
// pass, and an image component for sliders that paint themselves (paint to
// image). A SynthSlider edits the synth control of its name; a drag is one
// host change gesture.

#include "hosted/lumaro/interface/OpenGlImage.h"
#include "hosted/lumaro/interface/widgets/OpenGlMultiQuad.h"
#include "hosted/lumaro/state/ParameterDetails.h"

#include <map>
#include <vector>

namespace brvl_lumaro
{
class OpenGlSlider;

// The quad of a slider: it follows the slider's value and colours.
class OpenGlSliderQuad : public OpenGlQuad
{
public:
    explicit OpenGlSliderQuad (OpenGlSlider* slider);
    void paintBackground (juce::Graphics&) override {}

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
    juce::Colour colourForUnselected() const;
    juce::Colour colourForSelected() const;
    juce::Colour colourForThumb() const;

    // Reads the five colours again; redoImage recomputes the quad (or the
    // picture) for the current value.
    void setColors();
    virtual void redoImage();

    bool isRotaryQuad() const;
    bool isHorizontalQuad() const;
    bool isVerticalQuad() const;
    bool isTextSlider() const;

    void setPaintToImage (bool paint);
    bool isPaintToImage() const { return paintToImage; }
    void setActive (bool a) { active = a; }
    bool isActive() const { return active; }
    void setBipolar (bool b);
    bool isBipolar() const { return bipolar; }
    void setModulationKnob (bool knob) { modulationKnob = knob; }

    OpenGlSliderQuad& getQuadComponent() { return sliderQuad; }
    OpenGlImageComponent& getImageComponent() { return imageComponent; }
    SynthSection* getSectionParent() const { return parentSection; }

protected:
    SynthSection* parentSection = nullptr;
    juce::Colour thumbColor, selectedColor, unselectedColor, backgroundColor, modulationColor;
    bool modulationKnob = false;
    bool paintToImage = false;
    bool active = true;
    bool bipolar = false;
    OpenGlSliderQuad sliderQuad;
    OpenGlImageComponent imageComponent;
};

class SynthSlider : public OpenGlSlider
{
public:
    // Told about hovering, presses and changes (empty defaults).
    struct SliderListener
    {
        virtual ~SliderListener() = default;
        virtual void hoverStarted (SynthSlider*) {}
        virtual void hoverEnded (SynthSlider*) {}
        virtual void mouseDown (SynthSlider*) {}
        virtual void mouseUp (SynthSlider*) {}
        virtual void guiChanged (SynthSlider*) {}
    };

    explicit SynthSlider (const juce::String& name);
    static std::unique_ptr<SynthSlider> create (const juce::String& name)
    {
        return std::make_unique<SynthSlider> (name);
    }

    float sizeScaleForKnob() const override { return knobSizeScale; }
    float sliderSkinValue (int valueId) const override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    // Listeners hear of a change drawn from outside (a host or preset value).
    void notifyGuis();
    void addSliderListener (SliderListener* listener) { sliderListeners.push_back (listener); }

    // Drawn under the knob into the section's background; nothing while
    // the skin gives knob shadows no width.
    virtual void drawShadow (juce::Graphics&) {}

    void setScrollEnabled (bool enabled) { scrollEnabled = enabled; }
    void setPopupPlacement (int placement) { popupPlacement = placement; }
    int getPopupPlacement() const { return popupPlacement; }
    void setPopupPrefix (const juce::String& prefix) { popupPrefix = prefix; }
    void setKnobSizeScale (float scale) { knobSizeScale = scale; }
    void setValueOverride (int valueId, float value) { valueOverrides[valueId] = value; }
    const ValueDetails& getDetails() const { return details; }

protected:
    ValueDetails details;

private:
    float knobSizeScale = 1.0f;
    std::map<int, float> valueOverrides;
    juce::String popupPrefix;
    int popupPlacement = juce::BubbleComponent::below;
    bool scrollEnabled = true;
    std::vector<SliderListener*> sliderListeners;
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
    // Where the pointer's tip lies in the slider, in pixels.
    float getPointerX() const;

private:
    int pointerTop = 0, pointerBottom = 1;
};
} // namespace brvl_lumaro
