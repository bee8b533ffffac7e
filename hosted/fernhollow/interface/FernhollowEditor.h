// The generator's own editor: header with the preset bar and the scene knobs,
// three slot panels, and the field, habitat and MIDI strip over an animated
// backdrop that follows the temperature and the time of day.
#pragma once

#include "hosted/fernhollow/interface/FernhollowPanels.h"
#include "hosting/PresetFileChoice.h"

namespace brvl_fernhollow
{
class FernhollowAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit FernhollowAudioProcessorEditor (FernhollowAudioProcessor& processor);
    ~FernhollowAudioProcessorEditor() override;

    void refreshPresetBox();
    // What the save dialog does with the file the user chose: a name without
    // ".xml" gets it, and the preset is named after the file. The dialog
    // asked only about the name it showed: an existing file that the added
    // ".xml" names is replaced only when `ask` says yes.
    void savePresetAs (juce::File chosen,
                       const brimvale::plugins::OverwriteQuestion& ask = brimvale::plugins::askBeforeReplacing());
    // Where the save dialog starts: the current preset's name + ".xml" in the
    // documents folder, as the name is.
    juce::File saveDialogStartFile() const;
    // One step of the backdrop animation (the timer calls it).
    void advanceAnimation();

    void paint (juce::Graphics&) override;
    void resized() override;

    struct Leaf
    {
        float x, y, angle, drift, speed, size, alpha;
    };

    FernhollowAudioProcessor& processor;
    fernui::FhLookAndFeel lookAndFeel;
    fernui::GlassPanel headerPanel { {} };
    juce::ComboBox presetBox;
    juce::TextButton prevButton { "PREV" }, nextButton { "NEXT" }, saveButton { "Save" }, loadButton { "Load" };
    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::TooltipWindow tooltipWindow { this, 2000 };
    fernui::FhKnob temperatureKnob, timeOfDayKnob, humidityKnob, nicheKnob, weatherKnob, outputKnob;
    std::array<std::unique_ptr<fernui::SlotPanel>, 3> slotPanels;
    fernui::GlassPanel fieldPanel { "The Field" }, habitatPanel { "Habitat" }, midiPanel { "MIDI" };
    juce::ComboBox midiModeBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> midiModeAttachment;
    fernui::FhKnob attackKnob, releaseKnob, velocityKnob, pitchKnob, rootKnob;
    std::unique_ptr<fernui::FieldMap> fieldMap;
    fernui::FhKnob sizeKnob, dampingKnob, mixKnob, widthKnob;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::vector<Leaf> leaves;
    float animationPhase = 0.0f;

private:
    void timerCallback() override { advanceAnimation(); }
    void attachKnob (fernui::FhKnob& knob, const char* parameterId, const char* label);
    void openSaveDialog();
    void openLoadDialog();
    float raw (const char* id) const;
    void paintTitle (juce::Graphics&);
};
} // namespace brvl_fernhollow
