#pragma once

// Opaltone's window: the bank's voices to choose from, the bank's name and
// the voice playing, the firmware image (load, unload) with the status of
// the engine that plays and the machine's two-line display, brought up to
// date by the processor's change messages and a slow timer for the boot;
// below them the function settings (tune, poly or mono, portamento, bend,
// the four controllers, receive channel, volume) as a strip of knobs.
//
// Threads: message thread.

#include <juce_audio_processors/juce_audio_processors.h>

namespace brvl_opaltone
{
class OPLTAudioProcessor;

class OpaltoneEditor : public juce::AudioProcessorEditor, private juce::ChangeListener, private juce::Timer
{
public:
    explicit OpaltoneEditor (OPLTAudioProcessor& processor);
    ~OpaltoneEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The status and the display as the editor shows them now.
    void refreshStatus();
    const juce::String& shownStatus() const noexcept { return status; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { refresh(); }
    void timerCallback() override { refreshStatus(); }
    void refresh();
    void chooseFirmware();

    OPLTAudioProcessor& opaltone;
    juce::ComboBox voices;
    juce::Label bankLabel, voiceLabel, firmwareLabel;
    juce::TextButton loadFirmware { "Load firmware..." }, unloadFirmware { "Unload" };
    std::unique_ptr<juce::FileChooser> chooser;
    struct Knob
    {
        juce::Slider slider { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow };
        juce::Label caption;
        std::unique_ptr<juce::SliderParameterAttachment> attachment;
    };
    std::vector<std::unique_ptr<Knob>> functionKnobs;
    juce::String status;
    char lcd[2][17] {};
};
} // namespace brvl_opaltone
