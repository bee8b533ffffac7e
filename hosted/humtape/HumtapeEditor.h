#pragma once

// Humtape's editor: a fixed 580 x 620 panel with three EQ pads for the hiss
// bands in the header, the knob sections "HUM & MAIN", "RESONANCES" and
// "NOISE & INPUT", the mains-frequency selector and the tone-roll button.
// Message thread.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace brvl_humtape
{
class HumtapeAudioProcessor;

// The framework's knobs with a narrower margin: its own keeps 10 px on every
// side, which leaves a 45 px knob over its value box a dot.
struct HumtapeLook : juce::LookAndFeel_V4
{
    explicit HumtapeLook (int margin); // in the colours of the look in force
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position, float startAngle,
                           float endAngle, juce::Slider&) override;
    const int margin;
};

class HumtapeAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit HumtapeAudioProcessorEditor (HumtapeAudioProcessor&);
    ~HumtapeAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    struct Knob
    {
        juce::String paramId;
        juce::Slider slider;
        juce::Label label;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };
    struct EqBandPad
    {
        juce::Rectangle<float> area;
        juce::Label name;
        juce::Slider q;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
        juce::Colour colour;
    };

    Knob* findKnob (const juce::String& paramId);
    // The pad's readout, as drawn below it.
    juce::String bandReadout (int band) const;
    static juce::String frequencyText (float hz);
    void timerCallback() override;
    void showToneButtonState();

    // Before the controls, so they outlive them. The pads' Q knobs keep a
    // wider margin, clear of the readout beside them.
    HumtapeLook look { 4 }, padLook { 7 };
    std::vector<std::unique_ptr<Knob>> knobs;
    std::array<EqBandPad, 3> pads;
    juce::Label baseFreqLabel;
    juce::ComboBox baseFreqBox;
    juce::TextButton randomToneButton;

private:
    void setEqBandFromMouse (const juce::MouseEvent&);
    void drawEqBandPad (juce::Graphics&, int band) const;

    HumtapeAudioProcessor& processor;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> baseFreqAttachment;
    const juce::Rectangle<int> eqRepaintArea { 150, 0, 450, 100 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HumtapeAudioProcessorEditor)
};
} // namespace brvl_humtape
