/*
 * Lays out two toggle buttons in an options strip beside the unison panel and ties both panels to
 * controls that belong to an oscillator's main section. passOscillatorSection hands over those
 * controls as raw pointers. The strip listens to the power button and copies its toggle into its
 * own active state when connected, after each bulk value load and on each click. It never writes
 * the power control.
 */
#include "hosted/lumaro/interface/sections/OscillatorAdvanced.h"

#include "hosted/lumaro/interface/sections/OscillatorSection.h"
#include "hosted/lumaro/interface/widgets/LookAndFeels.h"
#include "hosted/lumaro/interface/widgets/Skin.h"

namespace brvl_lumaro
{
OscillatorOptions::OscillatorOptions (int n) : SynthSection ("OSC " + juce::String (n) + " OPTIONS"), number (n)
{
    createOffOverlay();
    const std::string prefix = "osc_" + std::to_string (n);
    noteTrack = SynthButton::create (prefix + "_midi_track");
    noteTrack->setButtonText ("NOTE TRACK");
    noteTrack->setLookAndFeel (&TextLookAndFeel::instance());
    addButton (noteTrack.get());
    highResolution = SynthButton::create (prefix + "_smooth_interpolation");
    highResolution->setButtonText ("HI-RES WAVETABLE");
    highResolution->setLookAndFeel (&TextLookAndFeel::instance());
    addButton (highResolution.get());
}

OscillatorOptions::~OscillatorOptions()
{
    // The button belongs to another section, so it has to outlive this one unless connect
    // (nullptr) was called first.
    if (power != nullptr)
        power->removeListener (this);
}

void OscillatorOptions::connect (juce::Button* powerButton)
{
    // Leaving the old button first means a second connect moves the registration instead of adding
    // one.
    if (power != nullptr)
        power->removeListener (this);
    power = powerButton;
    if (power == nullptr)
        return;
    power->addListener (this);
    // The listener hears later clicks only, so the present state is copied here.
    setActive (power->getToggleState());
}

void OscillatorOptions::setAllValues (const ControlMap& controls)
{
    SynthSection::setAllValues (controls);
    if (power != nullptr)
        setActive (power->getToggleState());
}

void OscillatorOptions::buttonClicked (juce::Button* button)
{
    // The oscillator section writes its power control itself.
    if (button == power)
        setActive (power->getToggleState());
    else
        SynthSection::buttonClicked (button);
}

void OscillatorOptions::resized()
{
    SynthSection::resized();
    const int M = (int) findValue (Skin::kWidgetMargin), K = (int) findValue (Skin::kKnobSectionHeight);
    // With a title width of 20, a margin of 6 and a width of 200, the buttons start at 26 and are
    // 168 wide.
    const int x = (int) findValue (Skin::kTitleWidth) + M, width = getWidth() - x - M;
    noteTrack->setBounds (x, M, width, K - 2 * M);
    const int y = noteTrack->getBottom() + M;
    highResolution->setBounds (x, y, width, getHeight() - y - M);
}

void OscillatorOptions::paintBackground (juce::Graphics& g)
{
    paintContainer (g);
    paintHeadingText (g);
    paintKnobShadows (g);
    paintChildrenBackgrounds (g);
    paintBorder (g);
    g.setColour (findColour (Skin::kTextComponentBackground, true));
    for (const SynthButton* button : { noteTrack.get(), highResolution.get() })
        g.fillRoundedRectangle (button->getBounds().toFloat(), findValue (Skin::kLabelBackgroundRounding));
}

//==============================================================================
OscillatorAdvancedSection::OscillatorAdvancedSection (int index)
    : SynthSection ("OSC " + juce::String (index + 1)), options (std::make_unique<OscillatorOptions> (index + 1)),
      unison (std::make_unique<OscillatorUnison> (index + 1))
{
    addSubSection (options.get());
    addSubSection (unison.get());
    setOpaque (false);
}

OscillatorAdvancedSection::~OscillatorAdvancedSection() = default;

void OscillatorAdvancedSection::passOscillatorSection (OscillatorSection& osc)
{
    options->connect (osc.getOnButton());
    unison->connect (osc.getOnButton(), osc.getSlider ("_unison_voices"), osc.getWaveFrameSlider(),
                     osc.getSlider ("_spectral_morph_amount"), osc.getSlider ("_distortion_amount"));
}

void OscillatorAdvancedSection::resized()
{
    SynthSection::resized();
    const int P = (int) findValue (Skin::kPadding);
    // At a width of 910 the options get 200 (200.2 truncated); with a padding of 4 the unison
    // panel starts at 204 and takes the remaining 706.
    options->setBounds (0, 0, (int) ((float) getWidth() * 0.22f), getHeight());
    const int x = options->getRight() + P;
    unison->setBounds (x, 0, getWidth() - x, getHeight());
}
} // namespace brvl_lumaro
