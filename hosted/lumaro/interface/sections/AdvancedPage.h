/*
 * Declares the page and its panels as nested sections: MasterControlsInterface owns the panels,
 * and each panel owns its widgets. The oscillator sections the page lines up with belong to others
 * and are held as plain pointers. Accessors hand out references where the constructor always
 * builds the object, and pointers where it may be absent.
 */
#pragma once

// The advanced page: a bottom row of settings panels under the places of
// the three oscillator rows: the voice settings (MPE, note priority, voice
// override, fine tune and transpose), the oversampling factor, the display
// settings (frequency units and skin) and the output analysis.

#include "hosted/lumaro/interface/sections/OscillatorAdvanced.h"
#include "hosted/lumaro/interface/sections/TuningSelector.h"
#include "hosted/lumaro/interface/sections/SynthSection.h"
#include "hosted/lumaro/interface/widgets/Meters.h"
#include "hosted/lumaro/interface/widgets/ValueSelectors.h"

#include <array>

namespace brvl_lumaro
{
namespace rozoz
{
// Declared but not defined, which is enough because the map holds pointers to it.
struct Output;
}
using OutputMap = std::map<std::string, rozoz::Output*>;

class VoiceSettings : public SynthSection
{
public:
    VoiceSettings();
    ~VoiceSettings() override;
    void resized() override;
    void paintBackground (juce::Graphics& g) override;
    void buttonClicked (juce::Button* button) override;
    void setAllValues (const ControlMap& controls) override;
    TuningSelector& getTuningSelector() { return *tuning; }

private:
    // Shared by the click and the load path, so both bring the MIDI manager into line with the
    // button.
    void applyMpe();
    std::unique_ptr<SynthButton> mpe;
    std::unique_ptr<TextSelector> priority, voiceOverride;
    std::unique_ptr<TuningSelector> tuning;
    std::unique_ptr<SynthSlider> tune, transpose;
};

class OversampleSettings : public SynthSection
{
public:
    static constexpr int kNumChoices = 4;

    OversampleSettings();
    ~OversampleSettings() override;
    void resized() override;
    void paintBackground (juce::Graphics& g) override;
    void buttonClicked (juce::Button* button) override;
    void setAllValues (const ControlMap& controls) override;

    // Changes the lights alone, for a loaded value; applyOversampling also writes the control and
    // may rebuild the engine.
    void showOversamplingChoice (int index);
    void applyOversampling (int index);
    // Clamps the index and so returns a button for any value: -1 gives the first and 9 the last.
    juce::Button* getButton (int index) const { return buttons[(size_t) juce::jlimit (0, kNumChoices - 1, index)].get(); }

private:
    std::array<std::unique_ptr<OpenGlToggleButton>, kNumChoices> buttons;
};

class DisplaySettings : public SynthSection
{
public:
    DisplaySettings();
    ~DisplaySettings() override;
    void resized() override;
    void paintBackground (juce::Graphics& g) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void parentHierarchyChanged() override;
    // Takes 0 for semitones or 1 for Hz and passes it to the frame. It neither moves the selector
    // nor stores the setting.
    void applyFrequencyUnits (int value);
    TextSelector* getFrequencyUnits() const { return frequencyUnits.get(); }
    TextSelector* getSkinSelector() const { return skinSelector.get(); }

private:
    std::unique_ptr<TextSelector> frequencyUnits, skinSelector;
};

class OutputDisplays : public SynthSection
{
public:
    OutputDisplays();
    void resized() override;
    void paintShadow (juce::Graphics& g) override { paintTabShadow (g); }
    Oscilloscope& getOscilloscope() { return oscilloscope; }
    Spectrogram& getSpectrogram() { return spectrogram; }

private:
    // Held by value, so both displays exist before the constructor body adds them to the section.
    Oscilloscope oscilloscope;
    Spectrogram spectrogram;
};

class MasterControlsInterface : public SynthSection
{
public:
    MasterControlsInterface (const OutputMap& monoModulations, const OutputMap& polyModulations, bool synthesisPresent);
    ~MasterControlsInterface() override;

    void resized() override;
    void paintBackground (juce::Graphics& g) override { paintChildrenBackgrounds (g); }
    // The advanced panel of oscillator i follows that oscillator's section.
    void linkOscillatorSection (int i, SynthSection* oscillator);
    OscillatorAdvancedSection* getOscillatorAdvanced (int i) const
    {
        return i >= 0 && i < 3 ? advanced[(size_t) i].get() : nullptr;
    }

    // This and the next three references are valid from construction on, since the four panels are
    // built with or without synthesis.
    VoiceSettings& getVoiceSettings() { return *voice; }
    OversampleSettings& getOversampleSettings() { return *oversample; }
    DisplaySettings& getDisplaySettings() { return *display; }
    OutputDisplays& getOutputDisplays() { return *outputs; }
    // Null for an index outside 0 to 2, and for each index when the page was built without
    // synthesis.
    OscillatorUnison* getUnison (int i) const
    {
        auto* panel = getOscillatorAdvanced (i);
        return panel != nullptr ? &panel->getUnison() : nullptr;
    }

private:
    // Not owned, and null until linkOscillatorSection is called; a null entry leaves that
    // oscillator's panel without new bounds.
    std::array<SynthSection*, 3> linked {};
    std::array<std::unique_ptr<OscillatorAdvancedSection>, 3> advanced;
    std::unique_ptr<DisplaySettings> display;
    std::unique_ptr<OversampleSettings> oversample;
    std::unique_ptr<VoiceSettings> voice;
    std::unique_ptr<OutputDisplays> outputs;
};
} // namespace brvl_lumaro
