#include "hosted/opaltone/OpaltoneEditor.h"

#include "hosted/opaltone/OpaltoneProcessor.h"

namespace brvl_opaltone
{
OpaltoneEditor::OpaltoneEditor (OPLTAudioProcessor& processor)
    : juce::AudioProcessorEditor (processor), opaltone (processor)
{
    for (auto* label : { &bankLabel, &voiceLabel })
    {
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        addAndMakeVisible (*label);
    }
    voices.setTextWhenNothingSelected ("Voice");
    voices.onChange = [this] {
        const int index = voices.getSelectedItemIndex();
        if (index >= 0 && index != opaltone.getSelectedBankVoice())
            opaltone.selectBankVoice (index);
    };
    addAndMakeVisible (voices);
    setSize (420, 110);
    refresh();
    opaltone.addChangeListener (this);
}

OpaltoneEditor::~OpaltoneEditor() { opaltone.removeChangeListener (this); }

void OpaltoneEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff2b2420));
    g.setColour (juce::Colour (0xffb8864a));
    g.setFont (juce::Font (18.0f, juce::Font::bold));
    g.drawText ("Opaltone", 10, 6, 200, 24, juce::Justification::centredLeft);
    g.setColour (juce::Colours::white.withAlpha (0.6f));
    g.setFont (juce::Font (12.0f));
    g.drawText ("Native FM engine", getWidth() - 170, 6, 160, 24, juce::Justification::centredRight);
}

void OpaltoneEditor::resized()
{
    bankLabel.setBounds (10, 34, getWidth() - 20, 20);
    voices.setBounds (10, 58, 200, 24);
    voiceLabel.setBounds (220, 58, getWidth() - 230, 24);
}

void OpaltoneEditor::refresh()
{
    voices.clear (juce::dontSendNotification);
    for (int i = 0; i < bankSize; ++i)
        voices.addItem (juce::String (i + 1).paddedLeft ('0', 2) + " " + opaltone.getProgramName (i), i + 1);
    voices.setSelectedItemIndex (opaltone.getSelectedBankVoice(), juce::dontSendNotification);
    const auto& name = opaltone.getBankName();
    bankLabel.setText ("Bank: " + (name.isNotEmpty() ? name : juce::String ("(built in)")), juce::dontSendNotification);
    voiceLabel.setText ("Playing: " + vcedName (opaltone.getEditedVced()), juce::dontSendNotification);
}
} // namespace brvl_opaltone
