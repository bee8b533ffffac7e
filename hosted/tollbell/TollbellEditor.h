#pragma once

// Tollbell's editor: one panel drawn at a base size and scaled as a whole.
// Left, the filter and engine column and the resonance column; in the
// middle the seven resonator strips; right, the output column and, only
// while Crisp is the engine, a column of Crisp controls. Most controls show
// the current engine's set and are rebound when the engine changes, from
// here, from a host, a preset or a restored state. A 100 ms tick keeps the
// screen in step with the processor; tests call tick() directly.
//
// Threads: message thread. The tick reads raw parameter values and the
// display notes, which the audio thread writes atomically.

#include "hosted/tollbell/TollbellStrips.h"
#include "hosting/PresetFileChoice.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace brvl_tollbell
{
class TollbellAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
    // First, so the look-and-feel and the content outlive every control.
    TollbellAudioProcessor& processor;
    juce::LookAndFeel_V4 lookAndFeel;
    juce::Component content;
    juce::ComponentBoundsConstrainer constrainer;
    double scale = 1.0;

public:
    static constexpr double minScale = 0.5, maxScale = 2.0;
    static constexpr int statusTicks = 30;

    explicit TollbellAudioProcessorEditor (TollbellAudioProcessor& processor);
    ~TollbellAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // One 100 ms step: rebinds after an outside engine change, follows the
    // shape and per-resonator settings, the MIDI headers and the status text.
    void tick();

    void bindToEngine (int engine);
    void setPerResonatorMode (bool on);
    void applyEditorSize();
    void layoutControls();
    void showStatus (const juce::String& text);

    // What the Save and Load dialogs do with the file they return. `ask` is
    // the question before replacing a file the dialog never asked about.
    void completeSave (const juce::File& chosen,
                       const brimvale::plugins::OverwriteQuestion& ask = brimvale::plugins::askBeforeReplacing());
    void completeLoad (const juce::File& chosen);

    // Where both preset dialogs start: the preset folder, or the documents
    // folder while the preset folder does not exist (a dialog handed a
    // missing folder takes its name for the file and opens on its parent).
    static juce::File dialogFolder();

    // The content's size at scale 1 for the bound engine and per-resonator flag.
    juce::Rectangle<int> getBaseBounds() const noexcept;
    double getScale() const noexcept { return scale; }
    int getBoundEngine() const noexcept { return boundEngine; }
    bool isPerResonatorMode() const noexcept { return perResonator; }
    juce::String getStatusText() const { return statusLabel.getText(); }
    juce::Component& getContent() noexcept { return content; }
    TollbellChannel& strip (int index) { return *strips[(size_t) index]; }

    // The stored "ui_scale" of the processor's state: 1.0 when absent or no
    // finite number, else held to minScale..maxScale.
    static double storedScale (const juce::ValueTree& state);

    // Controls and captions, public for tests and for the layout tables.
    BrandingPanel logo;
    juce::ComboBox filterSwitch, filterType, engineBox, resModeBox, shapeBox;
    TollbellKnob frequencyKnob, smoothKnob, colourKnob, decayKnob, widthKnob, gainKnob, mixKnob, chorusKnob,
        lfoRateKnob, lfoDepthKnob;
    juce::ToggleButton midiToggle { "MIDI In" }, constToggle { "Const" }, wetOnlyToggle { "Wet Only" },
        expDecayToggle { "Exp Decay" }, centreToggle { "DC Center" }, oversampleToggle { "2x OS" };
    TollbellLabel filterCaption { "Filter" }, typeCaption { "Type" }, frequencyCaption { "Frequency" },
        smoothCaption { "Smooth" }, engineCaption { "Engine" }, resModeCaption { "Res Mode" },
        shapeCaption { "Shape Mode" }, colourCaption { "Color" }, decayCaption { "Decay" }, widthCaption { "Width" },
        gainCaption { "Gain" }, mixCaption { "Dry/Wet" }, chorusCaption { "Chorus" }, lfoRateCaption { "LFO Rate" },
        lfoDepthCaption { "LFO Depth" };
    TollbellLabel statusLabel { "Preset" };
    juce::TextButton saveButton { "Save" }, loadButton { "Load" };

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    void timerCallback() override { tick(); }
    float rawValue (const juce::String& id, float fallback) const;
    // Shown, and bound, only while Crisp is the engine.
    std::array<juce::Component*, 11> crispOnlyControls() noexcept;
    void openSaveDialog();
    void openLoadDialog();
    template <typename Attachment, typename Control>
    void attach (std::unique_ptr<Attachment>& slot, Control& control, const juce::String& id);

    std::array<std::unique_ptr<TollbellChannel>, numResonators> strips;

    // Declared after every control so they go first.
    std::unique_ptr<ComboBoxAttachment> filterSwitchAttachment, filterTypeAttachment, engineAttachment,
        resModeAttachment, shapeAttachment;
    std::unique_ptr<SliderAttachment> frequencyAttachment, smoothAttachment, colourAttachment, decayAttachment,
        widthAttachment, gainAttachment, mixAttachment, chorusAttachment, lfoRateAttachment, lfoDepthAttachment;
    std::unique_ptr<ButtonAttachment> midiAttachment, constAttachment, wetOnlyAttachment, expDecayAttachment,
        centreAttachment, oversampleAttachment;
    std::unique_ptr<juce::FileChooser> chooser;

    bool perResonator = false;
    int boundEngine = -1;
    int statusCountdown = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TollbellAudioProcessorEditor)
};
} // namespace brvl_tollbell
