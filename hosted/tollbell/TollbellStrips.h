#pragma once

// The resonator strips of Tollbell's editor and its small widgets. A strip
// shows one resonator's on switch, tuning, fine tuning and gain, and in
// per-resonator mode its own decay, colour, Const and pan; its header shows
// the MIDI note that tunes the resonator. Strips and widgets set no colours
// of their own: they take the editor's look-and-feel.
//
// Threads: message thread. refreshMidiNote reads the processor's display
// notes, which the audio thread writes atomically.

#include "hosted/tollbell/TollbellProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace brvl_tollbell
{
// Enabled at full opacity, or disabled and faded to 0.38.
void setControlActive (juce::Component& component, bool active);

// "I" ... "VII" for 1..7, the decimal number otherwise.
juce::String romanNumeral (int resonator);

class TollbellKnob : public juce::Slider
{
public:
    TollbellKnob();
};

class TollbellLabel : public juce::Label
{
public:
    explicit TollbellLabel (const juce::String& text = {});
};

// A short text; with the prefix flag it reads "Note: " and the text.
class ValueDisplay : public juce::Component
{
public:
    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }
    void setShowsPrefix (bool shows);
    bool showsPrefix() const noexcept { return prefix; }
    void paint (juce::Graphics& g) override;

private:
    juce::String text;
    bool prefix = false;
};

// "MIDI E4" on a faint plate, or nothing while no note tunes the resonator.
class MidiNoteDisplay : public juce::Component
{
public:
    // True when the note differed (the display then repaints).
    bool setNote (int newNote);
    int getNote() const noexcept { return note; }
    void paint (juce::Graphics& g) override;

private:
    int note = -1;
};

class BrandingPanel : public juce::Component
{
public:
    void paint (juce::Graphics& g) override;
};

class TollbellChannel : public juce::Component, private juce::Slider::Listener
{
public:
    TollbellChannel (TollbellAudioProcessor& processor, int index);
    ~TollbellChannel() override;

    // Attaches every control to the resonator's parameters of the engine set
    // with this id prefix.
    void bindToPrefix (const juce::String& prefix);
    void setPerResonatorMode (bool on);
    bool isPerResonatorMode() const noexcept { return perResonator; }
    // The header follows the processor's display note; while MIDI tunes the
    // resonator its tuning controls are greyed out.
    void refreshMidiNote();
    void updateNoteText();

    int getIndex() const noexcept { return index; }
    // The knob that tunes the resonator: the note knob of strip I, the pitch
    // knob of the others.
    TollbellKnob& tuningKnob() noexcept { return index == 0 ? noteKnob : pitchKnob; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    TollbellKnob noteKnob, pitchKnob, fineKnob, gainKnob, decayKnob, colourKnob, panKnob;
    juce::ToggleButton constToggle { "Const" };
    ValueDisplay noteDisplay;
    MidiNoteDisplay midiDisplay;
    TollbellLabel pitchCaption { "Pitch" }, fineCaption { "Fine" }, gainCaption { "Gain" }, decayCaption { "Decay" },
        colourCaption { "Color" }, panCaption { "Pan" };
    TollbellLabel title;
    juce::ToggleButton onSwitch { "On" };

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    void sliderValueChanged (juce::Slider*) override { updateNoteText(); }
    void releaseAttachments();
    // Shown only in per-resonator mode.
    std::array<juce::Component*, 7> perResonatorRows() noexcept;
    void attach (std::unique_ptr<SliderAttachment>& slot, juce::Slider& slider, const juce::String& id);
    void attach (std::unique_ptr<ButtonAttachment>& slot, juce::Button& button, const juce::String& id);

    const int index;
    bool perResonator = false;
    TollbellAudioProcessor& processor;

    std::unique_ptr<SliderAttachment> noteAttachment, pitchAttachment, fineAttachment, gainAttachment, decayAttachment,
        colourAttachment, panAttachment;
    std::unique_ptr<ButtonAttachment> constAttachment, onAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TollbellChannel)
};
} // namespace brvl_tollbell
