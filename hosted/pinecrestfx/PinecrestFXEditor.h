#pragma once

// PinecrestFX's editor: a fixed 1116 x 240 panel with a dark title strip, the
// NATIVE / ORIGINAL switch and four sections (drive, filter, chorus, filter
// envelope) of captioned knobs, two choice boxes and two switches, each bound
// to its parameter. The mode decides which chorus knobs are shown and whether
// the resonance-curve box can be used. Message thread only.

#include "hosted/pinecrestfx/FXPineLAF.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace brvl_pinecrestfx
{
class PinecrestFXAudioProcessor;

// The two-segment NATIVE / ORIGINAL switch on the `mode` parameter. Every
// change of the parameter (a click, the host, a restored state) reaches the
// change callback on the message thread, once at construction too.
class FXModeSwitch : public juce::Component, public juce::SettableTooltipClient
{
public:
    FXModeSwitch (juce::RangedAudioParameter& mode, std::function<void (int)> onChange);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    int getSelectedIndex() const noexcept { return selected; }

private:
    std::function<void (int)> onChange;
    int selected = 0;
    juce::ParameterAttachment attachment;
};

// A rotary knob with its caption drawn in the bottom 13 pixels.
class FXLKnob : public juce::Component
{
public:
    explicit FXLKnob (const juce::String& caption);

    void resized() override;
    void paint (juce::Graphics&) override;

    const juce::String& getCaption() const noexcept { return caption; }

    juce::Slider slider;

private:
    juce::String caption;
};

class PinecrestFXAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit PinecrestFXAudioProcessorEditor (PinecrestFXAudioProcessor&);
    ~PinecrestFXAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Shows what `mode` (0 NATIVE, 1 ORIGINAL) uses and dims what it does not.
    void applyMode (int mode);
    bool isShowingOriginal() const noexcept { return showingOriginal; }

    // Every knob, in the order of the layout's columns (drive first, the two
    // ORIGINAL chorus knobs after the native rate).
    std::vector<FXLKnob*> allKnobs();

    // Columns, left to right: drive 95, a gap of 22, cutoff and resonance
    // 95 each, 22, wet, time and rate 95 each, 22, six envelope columns of 80.
    static constexpr int designWidth = 1116, designHeight = 240;

private:
    FXPineLAF laf;

public:
    FXLKnob driveKnob { "Drive" }, cutoffKnob { "Cutoff" }, resonanceKnob { "Resonance" };
    juce::ComboBox filterTypeBox, resonanceCurveBox;
    FXLKnob wetKnob { "Wet" }, timeKnob { "Time" }, rateKnob { "Rate" }, originalTimeKnob { "Time" },
        originalRateKnob { "Rate" };
    std::unique_ptr<FXModeSwitch> modeSwitch;

private:
    bool showingOriginal = false;

public:
    FXLKnob attackKnob { "Attack" }, decayKnob { "Decay" }, sustainKnob { "Sustain" }, releaseKnob { "Release" },
        amountKnob { "Amount" }, retriggerKnob { "Retrigger" };
    juce::ToggleButton envelopeSwitch, midiSwitch;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    std::vector<std::unique_ptr<SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<ComboBoxAttachment>> boxAttachments;
    std::vector<std::unique_ptr<ButtonAttachment>> buttonAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PinecrestFXAudioProcessorEditor)
};
} // namespace brvl_pinecrestfx
