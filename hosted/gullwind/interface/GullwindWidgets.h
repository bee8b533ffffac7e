#pragma once

// The controls of Gullwind's editor: knob, drop-down and switch, each bound
// to one parameter through JUCE's attachments (they hold no sound state of
// their own), the framed group behind them, the shared palette, and the
// integer read of a parameter that the graphs and the page builder use.

#include <juce_audio_processors/juce_audio_processors.h>

namespace brvl_gullwind::gwndui
{
namespace palette
{
constexpr juce::uint32 accent = 0xff8fe3f2, text = 0xfff2feff, glow = 0xffc4f6ff, plate = 0x66002430,
                       sectionFill = 0x34002a38, sectionShadow = 0x30001820, ink = 0xff13304a;
}

// The raw value to the nearest integer (halves away from zero); 0 for an id
// the state does not hold.
int readParamInt (const juce::AudioProcessorValueTreeState& state, const juce::String& id);

class ParamKnob : public juce::Component
{
public:
    ParamKnob (juce::AudioProcessorValueTreeState& state, const juce::String& id, const juce::String& label);
    ~ParamKnob() override;

    void setFramed();
    juce::String getValueText() const;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Slider slider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    juce::String label;
    juce::RangedAudioParameter* parameter = nullptr;
    bool framed = false;
};

class ParamChoice : public juce::Component
{
public:
    ParamChoice (juce::AudioProcessorValueTreeState& state, const juce::String& id, const juce::String& label,
                 const juce::StringArray& items);
    ~ParamChoice() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::ComboBox box;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment;
    juce::String label;
};

class ParamToggle : public juce::ToggleButton
{
public:
    ParamToggle (juce::AudioProcessorValueTreeState& state, const juce::String& id, const juce::String& text);
    ~ParamToggle() override;

    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;
};

class Section : public juce::Component
{
public:
    explicit Section (const juce::String& title);
    void paint (juce::Graphics&) override;

    juce::String title;
};
} // namespace brvl_gullwind::gwndui
