#include "hosted/lumaro/interface/widgets/SynthSlider.h"

#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/synth/SynthBase.h"

namespace brvl_lumaro
{
OpenGlSliderQuad::OpenGlSliderQuad (OpenGlSlider* s) : OpenGlQuad (Shaders::kRotarySlider), slider (s)
{
    setTargetComponent (slider);
}

//==============================================================================
OpenGlSlider::OpenGlSlider (const juce::String& name) : juce::Slider (name), sliderQuad (this), imageComponent (this)
{
    sliderQuad.setMaxArc (kRotaryAngle);
    sliderQuad.setActive (false);
    imageComponent.paintEntireComponent (false);
    imageComponent.setActive (false);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
}

void OpenGlSlider::parentHierarchyChanged()
{
    juce::Slider::parentHierarchyChanged();
    parentSection = findParentSynthSection (this);
}

void OpenGlSlider::valueChanged()
{
    juce::Slider::valueChanged();
    redoImage();
}

void OpenGlSlider::paint (juce::Graphics& g)
{
    if (paintToImage)
        juce::Slider::paint (g);
}

void OpenGlSlider::setPaintToImage (bool paint)
{
    paintToImage = paint;
    imageComponent.setActive (paint);
}

float OpenGlSlider::sliderSkinValue (int valueId) const
{
    return parentSection != nullptr ? parentSection->findValue (valueId) : 0.0f;
}

bool OpenGlSlider::isTextSlider() const { return false; }

bool OpenGlSlider::isRotaryQuad() const
{
    return ! paintToImage && getSliderStyle() == juce::Slider::RotaryHorizontalVerticalDrag && ! isTextSlider();
}

bool OpenGlSlider::isHorizontalQuad() const { return ! paintToImage && getSliderStyle() == juce::Slider::LinearBar; }

bool OpenGlSlider::isVerticalQuad() const
{
    return ! paintToImage && getSliderStyle() == juce::Slider::LinearBarVertical;
}

juce::Colour OpenGlSlider::colourForModulation() const { return findColour (Skin::kModulationMeterControl, true); }
juce::Colour OpenGlSlider::colourForBackground() const { return findColour (Skin::kWidgetBackground, true); }

juce::Colour OpenGlSlider::colourForUnselected() const
{
    if (modulationKnob)
        return findColour (Skin::kWidgetBackground, true);
    if (isRotary())
        return findColour (active ? Skin::kRotaryArcUnselected : Skin::kRotaryArcUnselectedDisabled, true);
    return findColour (Skin::kLinearSliderUnselected, true);
}

juce::Colour OpenGlSlider::colourForSelected() const
{
    if (modulationKnob)
        return findColour (active ? Skin::kRotaryArc : Skin::kRotaryArcDisabled, true)
            .interpolatedWith (findColour (Skin::kWidgetBackground, true), 0.5f);
    if (isRotary())
        return findColour (active ? Skin::kRotaryArc : Skin::kRotaryArcDisabled, true);
    return findColour (active ? Skin::kLinearSlider : Skin::kLinearSliderDisabled, true);
}

juce::Colour OpenGlSlider::colourForThumb() const
{
    if (modulationKnob)
        return findColour (Skin::kRotaryArc, true);
    if (isRotary())
        return findColour (Skin::kRotaryHand, true);
    return findColour (active ? Skin::kLinearSliderThumb : Skin::kLinearSliderThumbDisabled, true);
}

void OpenGlSlider::setColors()
{
    thumbColor = colourForThumb();
    selectedColor = colourForSelected();
    unselectedColor = colourForUnselected();
    backgroundColor = colourForBackground();
    modulationColor = colourForModulation();
}

void OpenGlSlider::setBipolar (bool b)
{
    if (bipolar == b)
        return;
    bipolar = b;
    redoImage();
}

void OpenGlSlider::redoImage()
{
    if (paintToImage)
    {
        imageComponent.redrawImage (true);
        return;
    }
    const double span = getMaximum() - getMinimum();
    const float proportion = span > 0.0 ? (float) juce::jlimit (0.0, 1.0, (getValue() - getMinimum()) / span) : 0.0f;
    sliderQuad.setColor (selectedColor);
    sliderQuad.setAltColor (unselectedColor);
    sliderQuad.setThumbColor (thumbColor);
    sliderQuad.setModColor (modulationColor);
    if (isRotaryQuad())
    {
        sliderQuad.setShaderType (Shaders::kRotarySlider);
        sliderQuad.setShaderValue (0, (2.0f * proportion - 1.0f) * kRotaryAngle);
        sliderQuad.setStartPos (bipolar ? 0.0f : -kRotaryAngle);
        sliderQuad.setThickness (sliderSkinValue (Skin::kKnobArcThickness), true);
    }
    else if (isHorizontalQuad() || isVerticalQuad())
    {
        sliderQuad.setShaderType (isHorizontalQuad() ? Shaders::kHorizontalSlider : Shaders::kVerticalSlider);
        sliderQuad.setShaderValue (0, proportion);
        sliderQuad.setStartPos (bipolar ? 0.0f : -1.0f);
        const float track = (float) (isHorizontalQuad() ? getHeight() : getWidth());
        sliderQuad.setThickness (std::max (1.0f, track * 0.26f), true);
        sliderQuad.setRounding (track);
    }
}

void OpenGlSlider::resized()
{
    juce::Slider::resized();
    setColors();
    const float w = (float) std::max (1, getWidth()), h = (float) std::max (1, getHeight());
    bool placed = true;
    if (modulationKnob)
    {
        const float inset = 1.0f - 1.0f / w;
        sliderQuad.setQuad (0, -inset, -inset, 2.0f * inset, 2.0f * inset);
    }
    else if (isRotaryQuad())
    {
        const float side = sliderSkinValue (Skin::kKnobArcSize) * sizeScaleForKnob()
                           + sliderSkinValue (Skin::kKnobArcThickness) + 0.5f;
        const float offset = sliderSkinValue (Skin::kKnobOffset);
        sliderQuad.setQuad (0, -side / w, -(2.0f * offset / h) - side / h, 2.0f * side / w, 2.0f * side / h);
        sliderQuad.setThumbAmount (sliderSkinValue (Skin::kKnobHandleLength));
    }
    else if (isHorizontalQuad())
    {
        const float k = (sliderSkinValue (Skin::kWidgetMargin) - 0.5f) * 2.0f / w;
        sliderQuad.setQuad (0, -1.0f + k, -1.0f, 2.0f - 2.0f * k, 2.0f);
    }
    else if (isVerticalQuad())
    {
        const float k = (sliderSkinValue (Skin::kWidgetMargin) - 0.5f) * 2.0f / h;
        sliderQuad.setQuad (0, -1.0f, -1.0f + k, 2.0f, 2.0f - 2.0f * k);
    }
    else
        placed = false;
    if (placed)
    {
        sliderQuad.setActive (true);
        sliderQuad.markDirty();
    }
    redoImage();
}

//==============================================================================
SynthSlider::SynthSlider (const juce::String& name) : OpenGlSlider (name)
{
    const std::string id = name.toStdString();
    if (Parameters::isParameter (id))
    {
        details = Parameters::getDetails (id);
        const double interval = details.valueScale == ValueDetails::kIndexed ? 1.0 : 0.0;
        if (details.maximum > details.minimum)
            setRange (details.minimum, details.maximum, interval);
        setValue (details.defaultValue, juce::dontSendNotification);
        setDoubleClickReturnValue (true, details.defaultValue);
    }
}

float SynthSlider::sliderSkinValue (int valueId) const
{
    const auto it = valueOverrides.find (valueId);
    return it != valueOverrides.end() ? it->second : OpenGlSlider::sliderSkinValue (valueId);
}

void SynthSlider::mouseDown (const juce::MouseEvent& e)
{
    SynthGuiInterface* gui = findParentSynthGuiInterface (this);
    if (e.mods.isPopupMenu())
        return;
    juce::Slider::mouseDown (e);
    if (gui != nullptr)
        gui->getSynth()->beginChangeGesture (getName().toStdString());
    for (auto* listener : sliderListeners)
        listener->mouseDown (this);
}

void SynthSlider::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        return;
    juce::Slider::mouseUp (e);
    if (SynthGuiInterface* gui = findParentSynthGuiInterface (this))
        gui->getSynth()->endChangeGesture (getName().toStdString());
    for (auto* listener : sliderListeners)
        listener->mouseUp (this);
}

void SynthSlider::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);
    for (auto* listener : sliderListeners)
        listener->hoverStarted (this);
}

void SynthSlider::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);
    for (auto* listener : sliderListeners)
        listener->hoverEnded (this);
}

void SynthSlider::notifyGuis()
{
    for (auto* listener : sliderListeners)
        listener->guiChanged (this);
}

//==============================================================================
VolumeSlider::VolumeSlider (const juce::String& name) : SynthSlider (name)
{
    details = Parameters::getDetails ("volume");
    setPaintToImage (true);
}

float VolumeSlider::getPointerX() const { return isHorizontal() ? (float) getPositionOfValue (getValue()) : 0.0f; }

void VolumeSlider::paint (juce::Graphics& g)
{
    const float x = getPointerX();
    const float top = (float) pointerTop, bottom = (float) pointerBottom;
    const float half = (bottom - top) / 2.0f;
    juce::Path pointer;
    pointer.addTriangle (x, top, x + half, bottom, x - half, bottom);
    g.setColour (findColour (Skin::kLinearSliderThumb, true));
    g.fillPath (pointer);
}
} // namespace brvl_lumaro
