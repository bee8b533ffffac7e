#pragma once

// PinecrestFX's editor: one dark strip of four titled panels (drive, filter,
// envelope, chorus) with knobs, choice boxes and switches bound to the
// parameters, 1116 by 240. Message thread.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace brvl_pinecrestfx
{
class PinecrestFXAudioProcessor;

class PinecrestFXLookAndFeel : public juce::LookAndFeel_V4
{
public:
    PinecrestFXLookAndFeel();
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position, float startAngle,
                           float endAngle, juce::Slider&) override;
};

// The drive's transfer curve of the selected model, or the envelope's
// shape, drawn from the parameters' current values.
class PinecrestFXShapeView : public juce::Component
{
public:
    enum Kind
    {
        driveCurve,
        envelopeShape
    };
    PinecrestFXShapeView (PinecrestFXAudioProcessor& p, Kind k) : processor (p), kind (k) {}
    void paint (juce::Graphics&) override;
    // Points of the drawn line in 0..1 by 0..1 (y up), for the tests.
    std::vector<juce::Point<float>> shape() const;

private:
    float value (const char* id) const;
    PinecrestFXAudioProcessor& processor;
    Kind kind;
};

class PinecrestFXAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit PinecrestFXAudioProcessorEditor (PinecrestFXAudioProcessor&);
    ~PinecrestFXAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    struct Panel
    {
        juce::String title;
        juce::Rectangle<int> bounds;
    };
    std::vector<Panel> panels;
    std::vector<std::unique_ptr<juce::Slider>> knobs;
    std::vector<std::unique_ptr<juce::Label>> captions;
    std::vector<std::unique_ptr<juce::ComboBox>> boxes;
    std::vector<std::unique_ptr<juce::ToggleButton>> switches;
    PinecrestFXShapeView driveView, envelopeView;

private:
    juce::Slider& addKnob (const juce::String& id, const juce::String& caption);
    juce::ComboBox& addBox (const juce::String& id);
    juce::ToggleButton& addSwitch (const juce::String& id, const juce::String& text);

    PinecrestFXAudioProcessor& processor;
    PinecrestFXLookAndFeel lookAndFeel;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>> boxAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PinecrestFXAudioProcessorEditor)
};
} // namespace brvl_pinecrestfx
