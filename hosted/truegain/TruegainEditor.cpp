/*
 * Ties each slider to a processor parameter through an attachment and keeps a typed delay box in
 * step with the delay slider. A slider change rewrites the box through onValueChange; Return sends
 * the box through commitDelayText to the slider, whose attachment passes it on to the parameter.
 * The constructor makes the delay attachment before it replaces the slider's range and fills the
 * box, and that order matters.
 */
#include "hosted/truegain/TruegainEditor.h"

#include "hosted/truegain/TruegainProcessor.h"

#include <cmath>

namespace brvl_truegain
{
namespace
{
const juce::Colour white (0xffffffff), track (0xff00ffff), sliderBackground (0xff004444), boxBackground (0xff003333);

void styleSlider (juce::Slider& s)
{
    s.setSliderStyle (juce::Slider::LinearVertical);
    s.setColour (juce::Slider::thumbColourId, white);
    s.setColour (juce::Slider::trackColourId, track);
    s.setColour (juce::Slider::backgroundColourId, sliderBackground);
    s.setColour (juce::Slider::textBoxTextColourId, white);
    s.setColour (juce::Slider::textBoxBackgroundColourId, boxBackground);
    s.setColour (juce::Slider::textBoxOutlineColourId, track);
}
} // namespace

TruegainAudioProcessorEditor::TruegainAudioProcessorEditor (TruegainAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    // This calls resized at once; the children are members and already exist, so they can take
    // bounds before they are added.
    setSize (560, 500);
    auto& tree = processor.getParameterTree();

    const char* names[] = { "Phase Invert", "Vol Left", "Vol Right", "Pan Left", "Pan Right" };
    const char* ids[] = { "phase", "volLeft", "volRight", "panLeft", "panRight" };
    delayLabel.setText ("Delay (ms)", juce::dontSendNotification);
    for (size_t i = 0; i < labels.size(); ++i)
        labels[i].setText (names[i], juce::dontSendNotification);
    for (auto* label : { &delayLabel, &labels[0], &labels[1], &labels[2], &labels[3], &labels[4] })
    {
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, white);
        addAndMakeVisible (*label);
    }

    styleSlider (delaySlider);
    delaySlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    addAndMakeVisible (delaySlider);
    attachments[0] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, "delay", delaySlider);
    // The attachment's range maps through the parameter and would ignore a
    // skew; a plain range with the mid-point puts 100 ms at the middle.
    juce::NormalisableRange<double> range (0.0, 10000.0, 0.025);
    // With this skew a quarter of the travel is about 1 ms: 0.5^6.64 x 10000 is 100 and 0.25^6.64
    // x 10000 is 1.
    range.setSkewForCentre (100.0);
    // Set after the attachment, whose constructor puts its own range on the slider and would
    // replace this one.
    delaySlider.setNormalisableRange (range);

    delayText.setMultiLine (false);
    delayText.setReturnKeyStartsNewLine (false);
    delayText.setReadOnly (false);
    delayText.setCaretVisible (true);
    delayText.setPopupMenuEnabled (true);
    delayText.setColour (juce::TextEditor::textColourId, white);
    delayText.setColour (juce::TextEditor::backgroundColourId, boxBackground);
    delayText.setColour (juce::TextEditor::outlineColourId, track);
    delayText.setJustification (juce::Justification::centred);
    // The attachment gave the slider its value before onValueChange was set, so the first text is
    // written here.
    delayText.setText (juce::String (delaySlider.getValue(), 1), false);
    addAndMakeVisible (delayText);
    delaySlider.onValueChange = [this] { delayText.setText (juce::String (delaySlider.getValue(), 1), false); };
    delayText.onReturnKey = [this] { commitDelayText(); };

    for (size_t i = 0; i < sliders.size(); ++i)
    {
        styleSlider (sliders[i]);
        sliders[i].setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 20);
        addAndMakeVisible (sliders[i]);
        // Slot 0 belongs to the delay, hence i + 1; ids, names, labels and sliders share the index
        // i.
        attachments[i + 1]
            = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, ids[i], sliders[i]);
    }
}

TruegainAudioProcessorEditor::~TruegainAudioProcessorEditor()
{
    // The attachments listen to the sliders, so they go first; done here, that does not hang on
    // the order of the members.
    for (auto& a : attachments)
        a.reset();
}

void TruegainAudioProcessorEditor::commitDelayText()
{
    // An infinity is a number past the range and clamps; "nan" keeps the
    // current value, since it passes every clamp into the parameter.
    const float typed = delayText.getText().getFloatValue();
    const double value = std::isnan (typed) ? delaySlider.getValue() : juce::jlimit (0.0, 10000.0, (double) typed);
    delaySlider.setValue (value, juce::sendNotificationAsync);
    // Written here too because an unchanged slider sends nothing: at 10000, typing 20000 would
    // otherwise leave 20000 in the box.
    delayText.setText (juce::String (value, 1), true);
}

void TruegainAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The top of the gradient in its teal, dark enough for the white title
    // and captions to read at 3:1 (0xff00cccc leaves them under 2:1).
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff00a0a0), 0.0f, 0.0f, juce::Colour (0xff007777), 0.0f,
                                             (float) getHeight(), false));
    g.fillAll();
    g.setColour (white);
    g.setFont (juce::Font (24.0f, juce::Font::bold));
    g.drawFittedText ("Truegain", 0, 0, getWidth(), std::min (getHeight(), 50), juce::Justification::centred, 1,
                      0.0f);
}

void TruegainAudioProcessorEditor::resized()
{
    auto area = getLocalBounds();
    area.removeFromTop (std::min (area.getHeight(), 60));
    area = area.withTrimmedLeft (20).withTrimmedRight (20).withTrimmedTop (10).withTrimmedBottom (10);
    // Trimming can take more than a small window has; an empty area then gives the children zero
    // size instead of a negative one.
    if (area.getWidth() < 0 || area.getHeight() < 0)
        area = {};

    auto column = area.removeFromLeft (80);
    delayLabel.setBounds (column.removeFromTop (25));
    delayText.setBounds (column.removeFromTop (30).reduced (5, 0));
    column.removeFromTop (5);
    // Ends level with the other tracks: 25 + 30 + 5 + 280 = 340 here, and 25 + 5 + 330 less the 20
    // of the text box is 340 there.
    delaySlider.setBounds (column.removeFromTop (280));

    for (size_t i = 0; i < sliders.size(); ++i)
    {
        area.removeFromLeft (10);
        column = area.removeFromLeft (80);
        labels[i].setBounds (column.removeFromTop (25));
        column.removeFromTop (5);
        sliders[i].setBounds (column.removeFromTop (330));
    }
}
} // namespace brvl_truegain
