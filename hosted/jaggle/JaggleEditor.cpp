/*
 * Ties the controls to the processor's parameter tree and draws the captions around them. The
 * constructor styles the sliders through setUpKnob or setUpVertical, which both end in
 * attachSlider, where colours, attachment, text parsing and the entry for findSlider are set. The
 * final setSize runs resized, which places the controls, and paint reads those bounds, so the
 * slider captions follow the layout. From then on the attachments carry values both ways; the load
 * button calls the processor directly.
 */
#include "hosted/jaggle/JaggleEditor.h"

#include "engine/ReadableColour.h"
#include "hosted/jaggle/JaggleProcessor.h"

#include <cmath>

namespace brvl_jaggle
{
namespace
{
// White does not read on the light cyan: the texts keep white's want of hue
// and take a lightness that reads at 3:1 down to the bottom of the gradient.
const juce::Colour textColour (0xff585858);
// The cyan at the bottom of the gradient, where a control's parts read least.
const juce::Colour darkestCyan (0xff00e5ee);
} // namespace

JaggleAudioProcessorEditor::JaggleAudioProcessorEditor (JaggleAudioProcessor& p)
    : juce::AudioProcessorEditor (p), jaggle (p)
{
    setUpKnob (attackKnob, "attack");
    setUpKnob (decayKnob, "decay");
    setUpKnob (sustainKnob, "sustain");
    setUpKnob (releaseKnob, "release");
    setUpKnob (volumeKnob, "masterVol");
    setUpVertical (transposeSlider, "transpose");
    setUpKnob (fmAmountKnob, "fmAmount");
    setUpKnob (fmRatioKnob, "fmRatio");
    setUpKnob (nyquistKnob, "nyquistLimit");
    setUpKnob (bitDepthKnob, "bitDepth");

    // The items go in before the attachment is made, since it selects the parameter's present
    // choice at once. Ids start at 1 because a ComboBox keeps 0 for nothing selected.
    modeBox.addItemList (modeNames(), 1);
    addAndMakeVisible (modeBox);
    modeAttachment = std::make_unique<ComboBoxAttachment> (jaggle.getValueTreeState(), "mode", modeBox);

    addAndMakeVisible (loadSampleButton);
    loadSampleButton.onClick = [this] { jaggle.openSampleChooser(); };

    // Likewise the boxes and their ticks: white's want of hue at the
    // lightest grey that reads at 3:1 on the cyan, where white is lost.
    for (auto* toggle : { &foldButton, &srModeButton })
    {
        toggle->setColour (juce::ToggleButton::textColourId, textColour);
        toggle->setColour (juce::ToggleButton::tickDisabledColourId, brimvale::readableOn (juce::Colours::white, darkestCyan));
        toggle->setColour (juce::ToggleButton::tickColourId, brimvale::readableOn (juce::Colours::white, darkestCyan));
    }
    addAndMakeVisible (foldButton);
    foldAttachment = std::make_unique<ButtonAttachment> (jaggle.getValueTreeState(), "fold", foldButton);
    addAndMakeVisible (srModeButton);
    srModeAttachment = std::make_unique<ButtonAttachment> (jaggle.getValueTreeState(), "srMode", srModeButton);

    setUpVertical (glideSlider, "glideTime");
    setSize (700, 300);
}

JaggleAudioProcessorEditor::~JaggleAudioProcessorEditor()
{
    // An attachment listens to both its control and its parameter, so it has to go while both
    // still exist.
    srModeAttachment.reset();
    foldAttachment.reset();
    modeAttachment.reset();
    sliderAttachments.clear();
}

void JaggleAudioProcessorEditor::attachSlider (juce::Slider& slider, const char* paramId)
{
    slider.setColour (juce::Slider::textBoxTextColourId, textColour);
    // The look's blue dot and thumb lie half on the cyan, where they read at
    // 2:1: their hue, darkened until they read at 3:1 there.
    slider.setColour (juce::Slider::thumbColourId,
                      brimvale::readableOn (slider.findColour (juce::Slider::thumbColourId), darkestCyan));
    addAndMakeVisible (slider);
    // The attachment gives the slider the parameter's range, value and text functions, so the
    // wrapper below has to come after it or it would be overwritten.
    sliderAttachments.push_back (std::make_unique<SliderAttachment> (jaggle.getValueTreeState(), paramId, slider));
    // Typed text that is not a finite number ("nan", "inf") keeps the value.
    auto parsed = slider.valueFromTextFunction;
    slider.valueFromTextFunction = [&slider, parsed] (const juce::String& text) {
        // Text without a number, such as "abc", reads as 0 and passes this test, so the
        // parameter's own parser decides about it.
        if (! std::isfinite (text.trim().getDoubleValue()))
            return slider.getValue();
        const double v = parsed ? parsed (text) : text.getDoubleValue();
        return std::isfinite (v) ? v : slider.getValue();
    };
    slidersById.emplace_back (paramId, &slider);
}

void JaggleAudioProcessorEditor::setUpKnob (juce::Slider& knob, const char* paramId)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 50, 20);
    attachSlider (knob, paramId);
}

void JaggleAudioProcessorEditor::setUpVertical (juce::Slider& slider, const char* paramId)
{
    slider.setSliderStyle (juce::Slider::LinearVertical);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 20);
    attachSlider (slider, paramId);
}

// Searches the list in the order of attachment. Ids bound to the box or a switch, such as "mode"
// or "fold", are not in it and give null.
juce::Slider* JaggleAudioProcessorEditor::findSlider (const juce::String& paramId)
{
    for (auto& [id, slider] : slidersById)
        if (id == paramId)
            return slider;
    return nullptr;
}

void JaggleAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto h = (float) getHeight();
    // Both ends have x = 0, so the colour changes only downwards. The lower colour equals
    // darkestCyan, against which the thumbs and ticks were darkened: change the two together.
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xff40ffff), 0.0f, 0.0f, juce::Colour (0xff00e5ee), 0.0f, h, false));
    g.fillAll();

    g.setColour (textColour);
    g.setFont (15.0f);
    const std::pair<juce::Slider*, const char*> captions[] = {
        { &attackKnob, "Attack" },    { &decayKnob, "Decay" },     { &sustainKnob, "Sustain" },
        { &releaseKnob, "Release" },  { &volumeKnob, "Volume" },   { &fmAmountKnob, "FM Amt" },
        { &fmRatioKnob, "FM Ratio" }, { &nyquistKnob, "Nyquist" }, { &bitDepthKnob, "Bits" },
    };
    // Each caption is 20 px high and starts 15 px above its knob: for a knob at y = 20 it covers 5
    // to 25. The knob, being a child, is painted afterwards, over the shared 5 px.
    for (const auto& [knob, text] : captions)
        g.drawText (text, knob->getX(), knob->getY() - 15, knob->getWidth(), 20, juce::Justification::centred, true);

    g.setFont (13.0f);
    g.drawText ("Transpose", transposeSlider.getX(), transposeSlider.getY() - 32, transposeSlider.getWidth(), 32,
                juce::Justification::centred, true);

    g.setColour (textColour);
    g.setFont (12.0f);
    g.drawText ("Jaggle by brimvale", 20, getHeight() - 25, 200, 20, juce::Justification::centredLeft, true);
    g.setFont (13.0f);
    g.drawFittedText ("Glide\n(ms)", glideSlider.getX(), glideSlider.getY() - 30, glideSlider.getWidth(), 30,
                      juce::Justification::centred, 2);
}

void JaggleAudioProcessorEditor::resized()
{
    auto area = getLocalBounds().reduced (20);

    auto top = area.removeFromTop (130);
    transposeSlider.setBounds (top.removeFromRight (80).reduced (10));
    // Taken after the slider's 80 px are gone: at a width of 700, 660 - 80 = 580, so a column is
    // 116 px and five of them fill the row.
    const int k = top.getWidth() / 5;
    for (auto* knob : { &attackKnob, &decayKnob, &sustainKnob, &releaseKnob, &volumeKnob })
        knob->setBounds (top.removeFromLeft (k));

    area.removeFromTop (20);
    // removeFromTop gives no more than there is: at a height of 300, 260 - 130 - 20 leaves 110, so
    // this row is 110 px high.
    auto second = area.removeFromTop (130);
    glideSlider.setBounds (second.removeFromRight (80).reduced (10));

    // The same k keeps this column under the attack knob; the four knobs then fill the other 580 -
    // 116 = 464 px.
    auto column = second.removeFromLeft (k);
    modeBox.setBounds (column.removeFromTop (30).withSizeKeepingCentre (110, 24));
    column.removeFromTop (5);
    loadSampleButton.setBounds (column.removeFromTop (35).withSizeKeepingCentre (110, 30));
    column.removeFromTop (5);
    auto toggles = column.removeFromTop (25).withSizeKeepingCentre (110, 25);
    foldButton.setBounds (toggles.removeFromLeft (55));
    srModeButton.setBounds (toggles.removeFromLeft (55));

    for (auto* knob : { &fmAmountKnob, &fmRatioKnob, &nyquistKnob, &bitDepthKnob })
        knob->setBounds (second.removeFromLeft (k));
}
} // namespace brvl_jaggle
