#include "hosted/opaltone/OpaltoneEditor.h"

#include "hosted/opaltone/OpaltoneProcessor.h"

namespace brvl_opaltone
{
namespace
{
const juce::Colour background (0xff2b2420), accent (0xffb8864a), lcdGlass (0xff9fb84a), lcdInk (0xff1f2a10);
}

OpaltoneEditor::OpaltoneEditor (OPLTAudioProcessor& processor)
    : juce::AudioProcessorEditor (processor), opaltone (processor)
{
    for (auto* label : { &bankLabel, &voiceLabel, &firmwareLabel })
    {
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        addAndMakeVisible (*label);
    }
    firmwareLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.7f));
    firmwareLabel.setFont (juce::Font (12.0f));
    voices.setTextWhenNothingSelected ("Voice");
    voices.onChange = [this] {
        const int index = voices.getSelectedItemIndex();
        if (index >= 0 && index != opaltone.getSelectedBankVoice())
            opaltone.selectBankVoice (index);
    };
    addAndMakeVisible (voices);
    loadFirmware.onClick = [this] { chooseFirmware(); };
    unloadFirmware.onClick = [this] { opaltone.unloadRom(); };
    addAndMakeVisible (loadFirmware);
    addAndMakeVisible (unloadFirmware);
    for (auto* param : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
            ranged != nullptr && ranged->getParameterID().startsWith ("fn"))
        {
            auto knob = std::make_unique<Knob>();
            knob->slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 64, 16);
            knob->slider.setColour (juce::Slider::rotarySliderFillColourId, accent);
            knob->slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
            knob->attachment = std::make_unique<juce::SliderParameterAttachment> (*ranged, knob->slider);
            knob->caption.setText (ranged->getName (32).toUpperCase(), juce::dontSendNotification);
            knob->caption.setMinimumHorizontalScale (0.6f);
            knob->caption.setFont (juce::Font (9.5f, juce::Font::bold));
            knob->caption.setJustificationType (juce::Justification::centred);
            knob->caption.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.75f));
            addAndMakeVisible (knob->slider);
            addAndMakeVisible (knob->caption);
            functionKnobs.push_back (std::move (knob));
        }
    setSize (760, 420);
    refresh();
    opaltone.addChangeListener (this);
    startTimer (250);
}

OpaltoneEditor::~OpaltoneEditor() { opaltone.removeChangeListener (this); }

void OpaltoneEditor::chooseFirmware()
{
    chooser = std::make_unique<juce::FileChooser> ("Choose an Opaltone firmware ROM (16384 bytes)",
                                                   juce::File::getSpecialLocation (juce::File::userHomeDirectory), "*.bin;*.rom");
    juce::Component::SafePointer<OpaltoneEditor> self (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [self] (const juce::FileChooser& fc) {
                              if (self == nullptr || fc.getResult() == juce::File())
                                  return;
                              juce::String error;
                              if (! self->opaltone.loadRomFromFile (fc.getResult().getFullPathName(), error))
                                  juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                                          "Opaltone", error);
                              self->refresh();
                          });
}

void OpaltoneEditor::paint (juce::Graphics& g)
{
    g.fillAll (background);
    g.setColour (accent);
    g.setFont (juce::Font (18.0f, juce::Font::bold));
    g.drawText ("Opaltone", 10, 6, 200, 24, juce::Justification::centredLeft);

    // The machine's display, or the native engine's two lines.
    const juce::Rectangle<float> glass ((float) getWidth() - 250.0f, 30.0f, 240.0f, 44.0f);
    g.setColour (lcdGlass);
    g.fillRoundedRectangle (glass, 4.0f);
    g.setColour (lcdInk);
    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 15.0f, juce::Font::plain));
    g.drawText (juce::String (lcd[0]), glass.reduced (8.0f, 4.0f).removeFromTop (18.0f), juce::Justification::centredLeft);
    g.drawText (juce::String (lcd[1]), glass.reduced (8.0f, 4.0f).removeFromBottom (18.0f), juce::Justification::centredLeft);

    g.setColour (accent.withAlpha (0.5f));
    g.drawRoundedRectangle (8.0f, 136.0f, (float) getWidth() - 16.0f, (float) getHeight() - 188.0f, 5.0f, 1.0f);
    g.setColour (accent);
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.drawText ("FUNCTION", 18, 140, 200, 16, juce::Justification::centredLeft);
    g.setColour (juce::Colours::white.withAlpha (0.6f));
    g.setFont (juce::Font (12.0f));
    g.drawFittedText (status, 10, getHeight() - 30, getWidth() - 20, 24, juce::Justification::centredLeft, 2);
}

void OpaltoneEditor::resized()
{
    bankLabel.setBounds (10, 34, getWidth() - 20, 20);
    voices.setBounds (10, 58, 200, 24);
    voiceLabel.setBounds (220, 58, getWidth() - 230, 24);
    loadFirmware.setBounds (getWidth() - 250, 80, 150, 24);
    unloadFirmware.setBounds (getWidth() - 94, 80, 84, 24);
    firmwareLabel.setBounds (getWidth() - 250, 106, 240, 20);

    // Knobs in rows across the function panel.
    const int columns = 10, cellW = (getWidth() - 36) / columns, cellH = 72;
    for (size_t i = 0; i < functionKnobs.size(); ++i)
    {
        const int x = 18 + (int) (i % columns) * cellW, y = 160 + (int) (i / columns) * cellH;
        functionKnobs[i]->caption.setBounds (x, y, cellW, 14);
        functionKnobs[i]->slider.setBounds (x + 4, y + 14, cellW - 8, cellH - 16);
    }
}

void OpaltoneEditor::refreshStatus()
{
    const auto now = opaltone.getStatusText();
    char line1[17], line2[17];
    if (opaltone.getEngineHost().isRunning() && opaltone.isRomLoaded())
        opaltone.getEngineHost().getLcdText (line1, line2);
    else
    {
        formatLcdLine (line1, "NATIVE FM ENGINE");
        formatLcdLine (line2, oplt::getVoiceName (opaltone.getEditedVced()).toRawUTF8());
    }
    if (now == status && std::memcmp (line1, lcd[0], 17) == 0 && std::memcmp (line2, lcd[1], 17) == 0)
        return;
    status = now;
    std::memcpy (lcd[0], line1, 17);
    std::memcpy (lcd[1], line2, 17);
    const auto& path = opaltone.getFirmwarePath();
    firmwareLabel.setText (path.isEmpty() ? juce::String ("No firmware ROM")
                                          : juce::File::createFileWithoutCheckingPath (path).getFileName(),
                           juce::dontSendNotification);
    unloadFirmware.setEnabled (opaltone.isRomLoaded());
    repaint();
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
    refreshStatus();
}
} // namespace brvl_opaltone
