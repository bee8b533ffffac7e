#include "hosted/coilhall/CoilhallEditor.h"

#include "engine/ReadableColour.h"
#include "hosted/coilhall/CoilhallProcessor.h"

#include <cmath>

namespace brvl_coilhall
{
namespace
{
// White does not read on the cyan: the texts keep white's want of hue and
// take the lightness that reads at 3:1 down to the bottom of the gradient.
const juce::Colour textColour (0xff585858);
// The bottom of the gradient, where a control's parts read least.
const juce::Colour darkestCyan (0xff00c3cd);

void knobStyle (juce::Slider& s)
{
    s.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    // The look's blue dot lies half on the cyan, where it reads at under
    // 2:1: its hue, darkened until it reads at 3:1 there.
    s.setColour (juce::Slider::thumbColourId,
                 brimvale::readableOn (s.findColour (juce::Slider::thumbColourId), darkestCyan));
    s.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 20);
    s.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    s.setColour (juce::Slider::textBoxTextColourId, textColour);
    s.setMouseDragSensitivity (250);
}
} // namespace

CoilhallAudioProcessorEditor::CoilhallAudioProcessorEditor (CoilhallAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    auto& tree = processor.getParameterTree();
    const auto attach = [&] (juce::Slider& s, const juce::String& id) {
        sliderAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, id, s));
    };
    const std::pair<juce::Slider*, const char*> knobs[] = {
        { &sizeKnob, "width" },       { &feedbackKnob, "resonance" }, { &coupleKnob, "coupling" },
        { &dampingKnob, "damping" },  { &spreadKnob, "spread" },      { &coilsKnob, "numCoils" },
        { &chirpKnob, "chirp" },      { &modRateKnob, "lfoRate" },    { &modDepthKnob, "lfoDepth" },
        { &preDiffuseKnob, "densityA" }, { &tankDiffuseKnob, "densityB" }, { &mixKnob, "wet" },
    };
    for (auto& [slider, id] : knobs)
    {
        knobStyle (*slider);
        attach (*slider, id);
    }

    stagesSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    stagesSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 50, 15);
    stagesSlider.setColour (juce::Slider::textBoxTextColourId, textColour);
    stagesSlider.setColour (juce::Slider::thumbColourId,
                            brimvale::readableOn (stagesSlider.findColour (juce::Slider::thumbColourId), darkestCyan));
    addAndMakeVisible (stagesSlider);
    attach (stagesSlider, "numStages");

    pitchSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    pitchSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 50, 15);
    pitchSlider.setColour (juce::Slider::textBoxTextColourId, textColour);
    addAndMakeVisible (pitchSlider);
    attach (pitchSlider, "pitch");
    // The attachment's range maps through the parameter and would ignore a
    // skew; a plain range puts -12 at the middle of the travel.
    juce::NormalisableRange<double> pitchRange (-32.0, 32.0);
    pitchRange.setSkewForCentre (-12.0);
    pitchSlider.setNormalisableRange (pitchRange);
    // Cyan darkened to read at 3:1 on the panel's own cyan: in 0xff00ffff
    // the thumb is a hole in its track.
    pitchSlider.setColour (juce::Slider::thumbColourId, brimvale::readableOn (juce::Colour (0xff00ffff), darkestCyan));

    for (auto& [slider, id] : knobs)
        addAndMakeVisible (*slider);

    for (int n = 0; n < 7; ++n)
    {
        auto& knob = coilKnobs[(size_t) n];
        knobStyle (knob);
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 40, 15);
        attach (knob, "coilLen" + juce::String (n + 1));
        addAndMakeVisible (knob);
    }

    randomButton.setButtonText ("Random\n Allpass");
    randomButton.onClick = [this] { processor.randomizeAllpass(); };
    addAndMakeVisible (randomButton);

    wetOnlyButton.setButtonText ("Wet Only");
    wetOnlyButton.setClickingTogglesState (true);
    wetOnlyButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff00ffff));
    wetOnlyAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, "muteDry",
                                                                                                wetOnlyButton);
    addAndMakeVisible (wetOnlyButton);

    setSize (650, 480);
}

CoilhallAudioProcessorEditor::~CoilhallAudioProcessorEditor()
{
    wetOnlyAttachment.reset();
    sliderAttachments.clear();
}

void CoilhallAudioProcessorEditor::resized()
{
    auto area = juce::Rectangle<int> (20, 20, std::max (0, getWidth() - 40), std::max (0, getHeight() - 40));
    auto header = area.removeFromTop (85);
    auto right = header.removeFromRight (220).reduced (0, 10);
    pitchSlider.setBounds (right.removeFromTop (25));
    stagesSlider.setBounds (right.removeFromTop (25));
    mixKnob.setBounds (header.removeFromRight (200).reduced (10));

    auto row1 = area.removeFromTop (120);
    area.removeFromTop (5);
    auto row2 = area.removeFromTop (120);
    area.removeFromTop (35);
    auto coilRow = area.removeFromTop (90);

    const int cw = row1.getWidth() / 6;
    juce::Slider* top[] = { &sizeKnob, &feedbackKnob, &coupleKnob, &dampingKnob, &spreadKnob };
    for (auto* s : top)
        s->setBounds (row1.removeFromLeft (cw).reduced (2));
    auto buttons = row1.removeFromLeft (cw).reduced (5, 15);
    wetOnlyButton.setBounds (buttons.removeFromTop (30));
    randomButton.setBounds (buttons.removeFromBottom (40));

    juce::Slider* second[] = { &coilsKnob, &chirpKnob, &modRateKnob, &modDepthKnob, &preDiffuseKnob, &tankDiffuseKnob };
    for (auto* s : second)
        s->setBounds (row2.removeFromLeft (cw).reduced (2));

    const int coilWidth = coilRow.getWidth() / 7;
    for (auto& knob : coilKnobs)
        knob.setBounds (coilRow.removeFromLeft (coilWidth).reduced (4));
}

void CoilhallAudioProcessorEditor::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xff00ffff), 0.0f, 0.0f, juce::Colour (0xff00c3cd), 0.0f, (float) H, false));
    g.fillAll();
    g.setColour (textColour);
    g.setFont (juce::Font (36.0f, juce::Font::bold));
    g.drawText ("Coilhall", 30, 25, 200, 40, juce::Justification::centredLeft);
    g.setColour (juce::Colour (0xff008b8b));
    g.setFont (juce::Font (14.0f));
    g.drawText ("by brimvale", 32, 60, 200, 20, juce::Justification::centredLeft);

    g.setColour (textColour);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    const std::pair<juce::Slider*, const char*> captions[] = {
        { &sizeKnob, "Size" },           { &feedbackKnob, "Feedback" },      { &coupleKnob, "X-Couple" },
        { &dampingKnob, "Damping" },     { &spreadKnob, "Spread" },          { &coilsKnob, "Coils" },
        { &chirpKnob, "Chirp" },         { &modRateKnob, "Mod Rate" },       { &modDepthKnob, "Mod Depth" },
        { &preDiffuseKnob, "Pre-Diffuse" }, { &tankDiffuseKnob, "Tank-Diffuse" }, { &mixKnob, "Mix" },
    };
    // Three pixels lower than the knob's top less 12: the value box of the
    // row above ends where a second row's knob begins, and a caption on its
    // last line would read as one text with the value over it.
    for (auto& [knob, text] : captions)
        g.drawFittedText (text, knob->getX(), knob->getY() - 9, knob->getWidth(), 15,
                          juce::Justification::centredBottom, 1);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x99));
    g.drawLine (20.0f, 350.0f, (float) (W - 20), 350.0f, 1.0f);
    g.setColour (textColour);
    g.drawText ("Individual Coil Delays (Density 1-7)", 0, 355, W, 20, juce::Justification::centred);
    // Right-aligned at x 400 as laid out, in room that holds the whole word.
    g.drawText ("Pitch", 300, 30, 100, 20, juce::Justification::centredRight);
    g.drawText ("Dispersion", 300, 55, 100, 20, juce::Justification::centredRight);
}
} // namespace brvl_coilhall
