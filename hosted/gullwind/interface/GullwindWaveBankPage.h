#pragma once

// The WAVES page's own parts: the list of every selectable wave (the
// catalogue, then the 16 user slots), the strip that edits a loaded sample's
// root key, loop mode, loop start and crossfade, and the audition note.
// Message thread only.

#include "hosted/gullwind/engine/GullwindProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace brvl_gullwind::gwndui
{
// The rotary style shared by the sample knobs of the editor and the wave card.
void styleSampleKnob (juce::Slider& knob);

// The four controls read as a slot's settings: a root box without a
// selection gives root key 0, the knobs give what they show.
gwnd::SampleSettings sampleSettingsOf (const juce::ComboBox& rootBox, const juce::ComboBox& loopBox,
                                       const juce::Slider& loopStart, const juce::Slider& crossfade);

class SampleControls : public juce::Component
{
public:
    SampleControls (GullwindAudioProcessor& processor, int slot);
    ~SampleControls() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void applyToSlot();
    void updateEnabled();

    GullwindAudioProcessor& processor;
    const int slot;
    juce::ComboBox rootKeyBox, loopBox;
    juce::Slider loopStartKnob, crossfadeKnob;
    juce::String infoText;
};

class WaveList : public juce::Component, public juce::ListBoxModel
{
public:
    WaveList (GullwindAudioProcessor& processor, int& selectedWave);
    ~WaveList() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void resized() override;

    // "07  NAME" and the group ("ROLLED", "SAMPLE" or nothing for a user slot).
    juce::String rowText (int row) const;
    juce::String rowTag (int row) const;

    GullwindAudioProcessor& processor;
    int* selectedWave;
    std::function<void()> onSelect;
    juce::ListBox list;
};

// Starts C4 on the processor's keyboard and returns the note-off that the
// caller runs later; it does nothing once the processor is gone.
std::function<void()> startAudition (GullwindAudioProcessor& processor);
} // namespace brvl_gullwind::gwndui
