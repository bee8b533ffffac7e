#pragma once

// Voxmire's editor: a header of preset buttons, curve tools, frequency range,
// band width, normalisation, the chromatic lock and the palette; seven knobs;
// and the band display in which the per-band width and volume curves are
// drawn over the bands' live levels.
//
// Threads: message thread only. The processor's restore callback posts to it
// through a safe pointer; the display's timer shows or hides the chromatic
// lock as "numBands" moves, so nothing here listens on the audio thread.

#include "hosted/voxmire/VoxmirePresets.h"
#include "hosted/voxmire/VoxmireProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace brvl_voxmire
{
class VocoderDisplay : public juce::Component, private juce::Timer
{
public:
    VocoderDisplay (VoxmireAudioProcessor& processor, const VoxmirePalette* const& palette);
    ~VocoderDisplay() override;

    // Re-reads the mode and the volume curve from the processor.
    void syncFromState();
    bool isVolumeMode() const noexcept { return volumeMode; }
    int bandCount() const noexcept { return processor.getBandCount(); }

    // Called on every tick of the display's timer (about 30 a second).
    std::function<void()> onTick;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // Drives one tick without waiting for the timer (tests).
    void tickForTests() { timerCallback(); }

private:
    void timerCallback() override;
    void storeMode();
    void writeBands (int from, int to, float t);
    int bandAt (float x) const noexcept;

    VoxmireAudioProcessor& processor;
    const VoxmirePalette* const& paletteRef;
    int dragBand = -1;
    bool volumeMode = false;
    std::array<float, maxBands> volumeCopy;
};

class VoxmireAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit VoxmireAudioProcessorEditor (VoxmireAudioProcessor& processor);
    ~VoxmireAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Reads palette and display mode from the processor's state again.
    void refreshFromState();
    // Takes what the user picked in a preset dialog (tests call them with a file).
    void savePresetChosen (const juce::File& chosen);
    void loadPresetChosen (const juce::File& chosen);
    // The last failure a preset dialog showed, for tests.
    juce::String getLastPresetError() const { return lastPresetError; }
    // Asks before a save replaces a file the dialog did not name (tests answer).
    std::function<void (const juce::File&, std::function<void (bool)>)> askBeforeReplacing;
    // Shows why a save failed (an alert box; tests replace it).
    std::function<void (const juce::String&)> showPresetError;

private:
    VoxmireAudioProcessor& vocoder; // first: the display below is built on it

public:
    const VoxmirePalette* palette;
    std::array<juce::Slider, 7> knobs;
    std::array<juce::Label, 7> knobLabels;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 7> knobAttachments;
    juce::Slider freqStartSlider, freqEndSlider;
    juce::Label freqStartLabel, freqEndLabel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> freqStartAttachment, freqEndAttachment;
    juce::Slider normalizeSlider;
    juce::Label normalizeLabel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> normalizeAttachment;
    juce::Slider widthSlider;
    juce::Label widthLabel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> widthAttachment;
    VocoderDisplay display;
    juce::ComboBox paletteBox;
    juce::TextButton saveButton { "SAVE PRESET" }, loadButton { "LOAD PRESET" }, randomizeButton { "RANDOMIZE" },
        smoothButton { "SMOOTH" }, chromaticLockButton { "CHROMATIC LOCK" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> chromaticLockAttachment;

private:
    void applyPalette();
    void choosePalette (int id);
    void showLockFor (float bands);
    void openPresetDialog (bool save);

    float shownBands = -1.0f;
    juce::String lastPresetError;
    std::unique_ptr<juce::FileChooser> fileChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoxmireAudioProcessorEditor)
};
} // namespace brvl_voxmire
