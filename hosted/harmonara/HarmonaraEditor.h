#pragma once

// Harmonara's editor: a header with the preset controls, the source switch
// and the master level, and four sections: the drawn harmonics of the
// current source, one envelope at a time, the formant shape shared by both
// sources, and the LFO. It edits the processor only through parameters, the
// harmonic model's operations and the preset actions.
//
// Threads: message thread.

#include "hosted/harmonara/HarmonaraWidgets.h"

namespace brvl_harmonara
{
class HarmonaraEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit HarmonaraEditor (HarmonaraProcessor& p);
    ~HarmonaraEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void selectSource (int source);
    void selectEnvelope (int page);
    // Factory Sounds (ids 100 + index, the current one ticked), New Sound
    // (200 + category, then 299 "Any Kind"), 300 "Init", 301 load, 302 save.
    juce::PopupMenu createPresetMenu() const;
    void showPresetMenu();
    void handlePresetMenuResult (int itemId);
    void showPreviousFactorySound();
    void showNextFactorySound();
    void bindBandWidthKnob (int band);
    void applyVowel (int vowel);
    void selectPaintBus (int bus); // -1 draws levels
    // The Save dialog's result; a failure is shown in a message box.
    void savePresetTo (const juce::File& chosen);

    // Read by tests.
    int getCurrentSource() const noexcept { return currentSource; }
    int getEnvelopePage() const noexcept { return envelopePage; }
    int getFactoryIndex() const noexcept { return factoryIndex; }
    juce::Rectangle<int> getHeaderArea() const noexcept { return headerArea; }
    std::array<juce::Rectangle<int>, 4> getSectionAreas() const noexcept
    {
        return { harmonicsArea, envelopesArea, formantArea, lfoArea };
    }
    juce::String getLastMessage() const { return lastMessage; }
    juce::Random& getRandom() noexcept { return random; }

    HarmonaraProcessor& processor;
    hmui::LookAndFeel lookAndFeel;
    juce::TextButton presetsButton { "Presets" }, previousButton { "<" }, nextButton { ">" };
    juce::TextButton sourceButtons[2] { juce::TextButton ("Source 1"), juce::TextButton ("Source 2") };
    hmui::Knob masterKnob { "Master" };
    hmui::HarmonicBars harmonicBars { processor };
    juce::TextButton drawLevelsButton { "Draw Levels" };
    juce::TextButton busButtons[4] { juce::TextButton ("Bus 1"), juce::TextButton ("Bus 2"), juce::TextButton ("Bus 3"),
                                     juce::TextButton ("Bus 4") };
    juce::TextButton resetButton { "Reset" };
    juce::ComboBox harmModeBox;
    hmui::Knob tiltKnob { "Tilt" }, levelKnob { "Level" }, detuneKnob { "Detune" };
    hmui::EnvelopeCurve envelopeCurve { processor };
    juce::TextButton envelopePageButtons[7] { juce::TextButton ("Bus 1"), juce::TextButton ("Bus 2"),
                                              juce::TextButton ("Bus 3"), juce::TextButton ("Bus 4"),
                                              juce::TextButton ("Amp"),   juce::TextButton ("Filter"),
                                              juce::TextButton ("Pitch") };
    hmui::Knob cutoffKnob { "Cutoff" }, resonanceKnob { "Resonance" }, envAmountKnob { "Env Amt" },
        pitchDepthKnob { "Pitch Depth" };
    juce::ComboBox slopeBox;
    hmui::FormantView formantView { processor };
    juce::TextButton vowelButtons[6] { juce::TextButton ("A"), juce::TextButton ("E"), juce::TextButton ("I"),
                                       juce::TextButton ("O"), juce::TextButton ("U"), juce::TextButton ("Flat") };
    hmui::Knob bandWidthKnob { "Band Width" };
    juce::ComboBox lfoShapeBox;
    hmui::Knob lfoRateKnob { "Rate" }, lfoDelayKnob { "Delay" }, lfoVibratoKnob { "Vibrato" },
        lfoTremoloKnob { "Tremolo" }, lfoFilterKnob { "Filter" };

private:
    void timerCallback() override;

    using ComboAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    std::unique_ptr<ComboAttachment> harmModeAttachment, slopeAttachment, lfoShapeAttachment;
    std::unique_ptr<juce::TooltipWindow> tooltips;

    int currentSource = 0;
    int envelopePage = 4;
    int factoryIndex = -1;
    int lastSoundNameVersion = -1;
    juce::Random random;
    std::shared_ptr<juce::FileChooser> fileChooser;
    juce::Rectangle<int> harmonicsArea, envelopesArea, formantArea, lfoArea, headerArea;
    juce::String lastMessage;
};
} // namespace brvl_harmonara
