#pragma once

// Thicketon's look: green-on-dark rotary knobs with an optional glow, the
// GLOW toggle's background and text, labels without an outline. Everything
// else is LookAndFeel_V4's own drawing. Message thread.

#include <juce_gui_basics/juce_gui_basics.h>

namespace brvl_thicketon
{
class VibrantLookAndFeel : public juce::LookAndFeel_V4
{
public:
    VibrantLookAndFeel();

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position, float startAngle,
                           float endAngle, juce::Slider&) override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& background, bool highlighted,
                               bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    bool glow = true;

    // knobRing: the knob track's green a shade lighter, since in knobTrack
    // it reads at 1.1 to 1.3:1 on the panels and a knob near zero showed a
    // loose stub of its value.
    static constexpr juce::uint32 knobRing = 0xff205c2c;
    static constexpr juce::uint32 knobBody = 0xff0c2612, knobTrack = 0xff143a1c, accent = 0xff00c957,
                                  lime = 0xff32ff32, forest = 0xff228b22, mint = 0xff98ff98, highlight = 0xff7fffd4;
};
} // namespace brvl_thicketon
