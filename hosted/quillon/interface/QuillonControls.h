#pragma once

// The look of Quillon's front panel: the look-and-feel every child draws
// with, the knurled parameter knob, the pill button with its lamp, the
// captioned section rule and the four-character display. Text that scales
// with the window goes through makeQuillonFont.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace brvl_quillon
{
// The editor's width / 1300, shared by every Quillon widget; 1 until an
// editor was laid out. Non-finite or non-positive scales are refused.
float quillonUiScale() noexcept;
void setQuillonUiScale (float scale) noexcept;

// The default typeface at max (7, size x quillonUiScale) pixels.
juce::Font makeQuillonFont (float size, bool bold);

class QuillonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    QuillonLookAndFeel();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position, float startAngle,
                           float endAngle, juce::Slider&) override;
};

// A rotary dial with its caption below, bound to one parameter of the tree
// and rebound by the editor when the edited Sound changes.
class QlKnob : public juce::Component
{
public:
    QlKnob (juce::AudioProcessorValueTreeState& tree, juce::LookAndFeel& lookAndFeel, const juce::String& captionText,
            const juce::String& parameterId);
    ~QlKnob() override;

    // Drops the old binding first; an id the tree does not hold leaves the
    // dial unbound.
    void attachToParameter (const juce::String& parameterId);
    bool isBound() const noexcept { return attachment != nullptr; }
    void resized() override;

    // The caption's height for a knob `height` pixels high at `scale`.
    static int captionHeight (float scale, int height) noexcept;

    juce::AudioProcessorValueTreeState& tree;
    juce::Slider slider;
    juce::Label caption;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
};

// A pill-shaped button, with a red lamp at its left unless showLamp is off.
class QlButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    // Lit by the owner, or by the toggle state of a toggling button.
    bool isLampOn() const { return lampLit || getToggleState(); }
    // Whether the text fits right of the lamp, or is centred over it all.
    bool textFitsBesideLamp() const;

    bool lampLit = false;
    bool showLamp = true;
};

// The caption and left rule of one front-panel section.
class SectionPanel : public juce::Component
{
public:
    explicit SectionPanel (const juce::String& titleText) : title (titleText) {}
    void paint (juce::Graphics&) override;

    juce::String title;
};

// The preset name on a red segment display, over its unlit "8888".
class LCDDisplay : public juce::Component
{
public:
    LCDDisplay() = default;
    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }
    void paint (juce::Graphics&) override;

private:
    juce::String text { "QLLN" };
};
} // namespace brvl_quillon
