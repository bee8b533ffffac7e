#include "hosted/lumaro/interface/sections/PerformanceSections.h"

#include "hosted/lumaro/interface/sections/EnvelopeSection.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/state/ParameterDetails.h"
#include "hosted/lumaro/synth/SynthBase.h"

#include <cmath>

namespace brvl_lumaro
{
VolumeSection::VolumeSection (const juce::String& name) : SynthSection (name)
{
    peakMeterLeft = PeakMeterViewer::create (true);
    addOpenGlComponent (peakMeterLeft.get());
    peakMeterRight = PeakMeterViewer::create (false);
    addOpenGlComponent (peakMeterRight.get());

    volume = std::make_unique<VolumeSlider> ("volume");
    addSlider (volume.get());
    volume->setSliderStyle (juce::Slider::LinearBar);
    volume->setPopupPlacement (juce::BubbleComponent::below);
}

void VolumeSection::resized()
{
    const int h = getHeight(), w = getWidth();
    const int b = h / 8, a = h / 2 - b;
    peakMeterLeft->setBounds (0, a, w, b);
    peakMeterRight->setBounds (0, peakMeterLeft->getBottom() + 1, w, b);
    volume->setPointerTop (peakMeterRight->getBottom() - a + 1);
    volume->setPointerBottom ((int) (3.5f * (float) b));
    volume->setBounds (0, a, w, (int) (6.0f * (float) b));
    volume->redoImage();
    SynthSection::resized();
}

void VolumeSection::paintBackground (juce::Graphics& g)
{
    paintKnobShadows (g);
    paintChildrenBackgrounds (g);
    const ValueDetails& details = Parameters::getDetails ("volume");
    const float span = details.maximum - details.minimum;
    if (span <= 0.0f)
        return;
    g.setColour (findColour (Skin::kLightenScreen, true));
    const int y = (int) (getPadding() + (float) peakMeterRight->getBottom());
    const int h = peakMeterRight->getHeight() / 2;
    for (int db = -66; db <= 6; db += 6)
    {
        const float offset = (float) db - details.postOffset;
        g.fillRect ((int) ((float) getWidth() * offset * offset / span), y, 1, h);
    }
}

//==============================================================================
ControlWheel::ControlWheel (const juce::String& name) : SynthSlider (name)
{
    setValue (0.0, juce::sendNotificationAsync);
    setSliderStyle (juce::Slider::LinearBarVertical);
    setPaintToImage (true);
}

void ControlWheel::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float r = 0.15f * w, m = 0.05f * w;
    const juce::Colour base = findColour (Skin::kWidgetSecondary1, true);
    const juce::Colour ridge = findColour (Skin::kWidgetAccent1, true);
    const juce::Colour centre = findColour (Skin::kWidgetPrimary1, true);
    const juce::Rectangle<float> face (m, m, std::max (w - 2.0f * m, 0.0f), std::max (h - 2.0f * m, 0.0f));
    g.setColour (base);
    g.fillRoundedRectangle (face, r);

    const double span = getMaximum() - getMinimum();
    const float proportion = span > 0.0 ? (float) ((getValue() - getMinimum()) / span) : 0.5f;
    const float p = (1.0f - proportion - 0.5f) * 0.8f + 0.5f;
    auto drawRidge = [&] (float q, juce::Colour colour) {
        const float theta = q * juce::MathConstants<float>::pi - juce::MathConstants<float>::halfPi;
        if (std::abs (theta) > 1.8849558f)
            return;
        const float e = 0.1f * w, f = h - 0.2f * w, s = std::sin (theta);
        const float centreY = 0.45f * s * f + 0.5f * f + e;
        const float l = std::abs (s) * w * 0.25f;
        const float t = 0.165f * std::cos (theta) * f;
        const float fade = std::clamp (std::min (e + f - centreY, centreY - e) / (0.12f * f), 0.0f, 1.0f);
        g.setColour (base.interpolatedWith (colour, fade));
        g.fillRoundedRectangle (m, centreY - (l + t) / 2.0f, w - 2.0f * m, std::max (l + t, 0.0f), l);
        const float y = s > 0.0f ? centreY - l : centreY + t;
        g.setColour (base);
        g.fillRoundedRectangle (m, y - (l + t) / 2.0f, w - 2.0f * m, 2.0f * l, l);
    };
    for (int n = 6; n >= -6 && p + (float) n / 6.0f >= 0.5f; --n)
        drawRidge (p + (float) n / 6.0f, n == 0 ? centre : ridge);
    for (int n = -6; n <= 6 && p + (float) n / 6.0f < 0.5f; ++n)
        drawRidge (p + (float) n / 6.0f, n == 0 ? centre : ridge);

    juce::Path frame;
    frame.addRectangle (0.0f, 0.0f, w, h);
    frame.addRoundedRectangle (face, r);
    frame.setUsingNonZeroWinding (false);
    g.setColour (findColour (Skin::kBody, true));
    g.fillPath (frame);
    juce::Path ring;
    ring.addRoundedRectangle (0.0f, 0.0f, w, h, r);
    ring.addRoundedRectangle (face, r);
    ring.setUsingNonZeroWinding (false);
    g.setColour (findColour (Skin::kShadow, true));
    g.fillPath (ring);
}

void PitchWheel::mouseUp (const juce::MouseEvent& e)
{
    ControlWheel::mouseUp (e);
    setValue (0.0, juce::sendNotification);
}

BendSection::BendSection (const juce::String& name) : SynthSection (name)
{
    setSkinOverride (Skin::kKeyboard);
    pitchWheel = std::make_unique<PitchWheel>();
    addSlider (pitchWheel.get());
    pitchWheel->setPopupPlacement (juce::BubbleComponent::above);
    modWheel = std::make_unique<ModWheel>();
    addSlider (modWheel.get());
    modWheel->setPopupPlacement (juce::BubbleComponent::above);
}

void BendSection::sliderValueChanged (juce::Slider* slider)
{
    SynthSection::sliderValueChanged (slider);
    SynthBase* synth = findParentSynth (this);
    if (synth == nullptr)
        return;
    if (slider == modWheel.get())
        synth->modWheelGuiChanged ((float) slider->getValue());
    else if (slider == pitchWheel.get())
        synth->pitchWheelGuiChanged ((float) slider->getValue());
}

void BendSection::resized()
{
    const int w = getWidth(), h = getHeight();
    const int m = (int) getWidgetMargin();
    int b = (int) (0.16f * (float) w);
    if ((w + b) % 2 == 1)
        --b;
    const int e = (w - b) / 2;
    pitchWheel->setBounds (b, m, e - b, h - 2 * m);
    modWheel->setBounds (e + b, m, w - e - 2 * b, h - 2 * m);
    SynthSection::resized();
}

void BendSection::paintBackground (juce::Graphics& g)
{
    paintBody (g);
    paintBorder (g);
    paintOpenGlChildrenBackgrounds (g);
    paintKnobShadows (g);
}

//==============================================================================
PortamentoSection::PortamentoSection (const juce::String& name) : SynthSection (name)
{
    setSkinOverride (Skin::kKeyboard);
    setSidewaysHeading (false);
}

VoiceSection::VoiceSection (const juce::String& name) : SynthSection (name)
{
    setSkinOverride (Skin::kKeyboard);
    setSidewaysHeading (false);
}

ExtraModSection::ExtraModSection (const juce::String& name) : SynthSection (name)
{
    setHeadingText ("MACROS");
    macros = std::make_unique<MacroKnobSection> ("MACRO");
    addSubSection (macros.get());
}

ExtraModSection::~ExtraModSection() = default;

void ExtraModSection::resized()
{
    macros->setBounds (getLocalBounds());
    SynthSection::resized();
}

void ExtraModSection::paintBackground (juce::Graphics& g) { paintChildrenBackgrounds (g); }
} // namespace brvl_lumaro
