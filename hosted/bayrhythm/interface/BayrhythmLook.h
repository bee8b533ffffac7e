#pragma once

// The groove box editor's palette, its look-and-feel (bevelled buttons with a
// toggle light, flat combo boxes, machined knobs) and the knob component that
// binds a rotary slider to one parameter.
//
// Threads: message thread only.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace brvl_bayrhythm::palette
{
constexpr juce::uint32 panelTop = 0xff4a3d33, cellBase = 0xff1b1511, driveBlue = 0xff3a8dff, accentCyan = 0xff1ad6ec,
                       panelBottom = 0xff3b3028, window = 0xff221a15, outline = 0xff15100d, accentGreen = 0xff35e08a,
                       titleText = 0xffb2a189, warmText = 0xffeadcc0, lightText = 0xffeee2c9, muteRed = 0xffff5d4a;
inline juce::Colour c (juce::uint32 argb) { return juce::Colour (argb); }
} // namespace brvl_bayrhythm::palette

namespace brvl_bayrhythm
{
class ByLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ByLookAndFeel();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool over, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool over, bool down) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool down, int, int, int, int, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position, float startAngle,
                           float endAngle, juce::Slider&) override;
};

// The figures of a rotary knob drawn in a width x height box: outer radius R,
// track thickness t, arc radius r, body radius B and the knurled rim's lines.
struct KnobGeometry
{
    float outer, track, arc, body;
    int rimLines;
    static KnobGeometry of (int width, int height) noexcept;
};

class Knob : public juce::Component
{
public:
    Knob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, const juce::String& caption,
          juce::Colour accent = palette::c (palette::accentCyan));
    ~Knob() override;

    juce::Slider slider;
    const juce::String caption;

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
};
} // namespace brvl_bayrhythm
