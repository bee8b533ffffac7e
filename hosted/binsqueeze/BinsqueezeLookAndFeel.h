#pragma once

// Binsqueeze's look: JUCE's colour table set from the processor's theme
// palette, and knobs, combo boxes and button backgrounds drawn in it. The
// table is a snapshot (refreshColours after a theme change); the drawing
// methods read the palette at every call.
//
// Threads: message thread.

#include <juce_gui_basics/juce_gui_basics.h>

namespace brvl_binsqueeze
{
class BinsqueezeAudioProcessor;

class BrimvaleLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit BrimvaleLookAndFeel (BinsqueezeAudioProcessor& processor);

    void refreshColours();

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool isHighlighted,
                               bool isDown) override;
    // Each label draws in the font its owner gave it.
    juce::Font getLabelFont (juce::Label& label) override { return label.getFont(); }
    // JUCE's font, or a smaller one where a button's text would not fit
    // whole even squeezed ("Sidechain" in a fifth of the button row).
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

private:
    BinsqueezeAudioProcessor& processor;
};
} // namespace brvl_binsqueeze
