/*
 * Lays out the extra unison controls of one oscillator and greys them out when unison has no
 * effect. The constructor makes the controls and hands the spread knobs to the visualizer;
 * connect() then supplies the power button, voice knob and base knobs, which belong elsewhere.
 * Changes to the button or voice knob, and newly loaded values, all end in updateActive().
 */
#include "hosted/lumaro/interface/sections/OscillatorUnison.h"

#include "hosted/lumaro/interface/widgets/LookAndFeels.h"
#include "hosted/lumaro/interface/widgets/Skin.h"

namespace brvl_lumaro
{
namespace
{
// Indexed by the stack style's value, so the order matters: 0 shows "Unison" and 2 shows "Center
// Drop 24".
const std::string kStackStyleNames[] = { "Unison",        "Center Drop 12", "Center Drop 24", "Octave",     "Octave + 7",
                                         "2x Octave",     "Power Chord",    "2x Power Chord", "Major Chord", "Minor Chord",
                                         "Harmonics",     "Odd Harmonics",  "Sub Harmonics" };
} // namespace

// The controls list owns the slider; the returned pointer is borrowed and lives as long as that
// entry. With prefix "osc_2", the suffix "_unison_blend" gives the control "osc_2_unison_blend".
SynthSlider* OscillatorUnison::addControl (const std::string& suffix, bool bipolar)
{
    controls.push_back (SynthSlider::create (prefix + suffix));
    SynthSlider* slider = controls.back().get();
    slider->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider->setBipolar (bipolar);
    addSlider (slider);
    return slider;
}

OscillatorUnison::OscillatorUnison (int number)
    : SynthSection ("OSC " + juce::String (number) + " UNISON"), prefix ("osc_" + std::to_string (number)),
      visualizer (number)
{
    createOffOverlay();
    spectralUnison = SynthButton::create (prefix + "_spectral_unison");
    spectralUnison->setButtonText ("SPECTRAL UNISON");
    spectralUnison->setLookAndFeel (&TextLookAndFeel::instance());
    addButton (spectralUnison.get());
    stackStyle = std::make_unique<TextSelector> (prefix + "_stack_style");
    stackStyle->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    stackStyle->setLookAndFeel (&TextLookAndFeel::instance());
    stackStyle->setLongStringLookup (kStackStyleNames, (int) std::size (kStackStyleNames));
    addSlider (stackStyle.get());
    blend = addControl ("_unison_blend", false);
    detuneRange = addControl ("_detune_range", false);
    detuneRange->setLookAndFeel (&TextLookAndFeel::instance());
    frameSpread = addControl ("_frame_spread", true);
    distortionSpread = addControl ("_distortion_spread", true);
    morphSpread = addControl ("_spectral_morph_spread", true);
    addOpenGlComponent (&visualizer);
    addAndMakeVisible (visualizer);
    visualizer.setInterceptsMouseClicks (false, false);
    // The visualizer gets plain pointers, so these three knobs must already have been created.
    visualizer.setFrameSpreadSlider (frameSpread);
    visualizer.setSpectralMorphSpreadSlider (morphSpread);
    visualizer.setDistortionSpreadSlider (distortionSpread);
    stereoSpread = addControl ("_stereo_spread", false);
}

OscillatorUnison::~OscillatorUnison()
{
    // Both widgets are borrowed and must still exist here; detaching keeps them from calling a
    // destroyed listener.
    if (power != nullptr)
        power->removeListener (this);
    if (voices != nullptr)
        voices->removeListener (this);
}

void OscillatorUnison::connect (juce::Button* powerButton, SynthSlider* voiceKnob, SynthSlider* frame,
                                SynthSlider* morph, SynthSlider* distortion)
{
    power = powerButton;
    voices = voiceKnob;
    if (power != nullptr)
        power->addListener (this);
    if (voices != nullptr)
        voices->addListener (this);
    visualizer.setVoicesSlider (voices);
    visualizer.setFrameSlider (frame);
    visualizer.setSpectralMorphSlider (morph);
    visualizer.setDistortionSlider (distortion);
    // Listening reports only later changes, so the present state is applied once here.
    updateActive();
}

void OscillatorUnison::updateActive()
{
    // Four voices with the power on is active; one voice, or power off, is not. Until both widgets
    // are connected the state is left alone.
    if (power != nullptr && voices != nullptr)
        setActive (voices->getValue() > 1.0 && power->getToggleState());
}

void OscillatorUnison::setAllValues (const ControlMap& controls)
{
    SynthSection::setAllValues (controls);
    updateActive();
}

void OscillatorUnison::sliderValueChanged (juce::Slider* slider)
{
    // The voice knob is only watched here, so the base class handles just the other sliders.
    if (slider == voices)
        updateActive();
    else
        SynthSection::sliderValueChanged (slider);
}

void OscillatorUnison::buttonClicked (juce::Button* button)
{
    if (button == power)
        updateActive();
    else
        SynthSection::buttonClicked (button);
}

void OscillatorUnison::resized()
{
    SynthSection::resized();
    const int W = getWidth(), H = getHeight();
    const int K = (int) findValue (Skin::kKnobSectionHeight), T = (int) findValue (Skin::kTitleWidth);
    const int M = (int) findValue (Skin::kWidgetMargin);
    // For W = 410 and M = 5 this is 94.3 - 10, cut to 84.
    const int w = (int) ((float) W * 0.23f - (float) (2 * M));
    stackStyle->setBounds (T + M, M, w, K - 2 * M);
    detuneRange->setBounds (T + M, K, w, K - 2 * M);
    const int g = detuneRange->getRight();
    // The null entries keep three slots empty, so the blend knob lines up with the stereo knob
    // below and the visualizer has room.
    placeKnobsInArea ({ g, 0, W - g, K }, { blend, nullptr, nullptr, nullptr });
    placeKnobsInArea ({ g, H - K, W - g, K }, { stereoSpread, frameSpread, morphSpread, distortionSpread });
    // Reads the knobs' new bounds, so it must follow their placement.
    visualizer.setBounds (frameSpread->getX(), M, distortionSpread->getRight() - frameSpread->getX(), K - 2 * M);
}

void OscillatorUnison::paintBackground (juce::Graphics& g)
{
    paintContainer (g);
    paintHeadingText (g);
    paintKnobShadows (g);
    paintChildrenBackgrounds (g);
    // Drawn after the children's backgrounds so that they cannot cover it.
    paintBorder (g);
    setLabelFont (g);
    drawTextComponentBackground (g, stackStyle->getBounds(), true);
    drawTextComponentBackground (g, detuneRange->getBounds(), true);
    drawLabelForComponent (g, "STACK", stackStyle.get(), true);
    drawLabelForComponent (g, "DETUNE RANGE", detuneRange, true);
    drawLabelForComponent (g, "UNISON BLEND", blend);
    drawLabelForComponent (g, "STEREO UNISON", stereoSpread);
    drawLabelForComponent (g, "TABLE SPREAD", frameSpread);
    drawLabelForComponent (g, "DIST SPREAD", distortionSpread);
    drawLabelForComponent (g, "SPECT SPREAD", morphSpread);
}
} // namespace brvl_lumaro
