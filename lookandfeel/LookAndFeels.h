#pragma once

// The three interface styles and the glass backdrop. With neither style on,
// components keep JUCE's standard look-and-feel.
//
// Threads: message thread only; nothing here locks.

#include "engine/TextFit.h"
#include "engine/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace brimvale
{
// The one process-wide T, freed by JUCE's shutdown deletion before JUCE itself
// goes; a call after that makes a fresh one.
template <typename T>
T& shutdownSafe()
{
    struct Holder : juce::DeletedAtShutdown
    {
        T value;
        ~Holder() override { kept() = nullptr; }
        static Holder*& kept()
        {
            static Holder* holder = nullptr;
            return holder;
        }
    };

    auto*& holder = Holder::kept();
    if (holder == nullptr)
        holder = new Holder();
    return holder->value;
}

// Fixed colours of the styles, independent of the Theme.
namespace styleColours
{
constexpr juce::uint32 glassGreen = 0xff2fd17a;
constexpr juce::uint32 glassCyan = 0xff5fe3e0;
constexpr juce::uint32 screenCyan = 0xff00c8ff;
constexpr juce::uint32 screenIce = 0xff9cefff;
constexpr juce::uint32 slate = 0xff3c4350;
constexpr juce::uint32 knobRim = 0xff3a3e4a;
constexpr juce::uint32 satinTop = 0xffdfe3ea;
constexpr juce::uint32 satinMid = 0xffb0b8c4;
constexpr juce::uint32 satinLow = 0xff747d8a;
constexpr juce::uint32 satinBottom = 0xff5e6570;
} // namespace styleColours

// Lists and value boxes show their text whole: a list too narrow for its
// widest option at the style's font gives its arrow a narrow zone at the right
// end (and its text label most of the box), and a text that still does not fit
// is drawn in a smaller font.
namespace textfit
{
// The arrow zone of a narrow list: its last pixels, right of the text label.
constexpr int narrowArrowZone = 13;
// A narrow list's text label keeps this much room on either side of its text.
constexpr int narrowTextInset = 2;

// Whether some option of `box` does not fit in `room` px at `font` squeezed to
// `minimumScale`.
bool widestOptionOverflows (juce::ComboBox& box, juce::Font font, float room, float minimumScale);

// A list whose text label reaches into the narrow arrow zone's left edge.
bool isNarrowList (const juce::ComboBox& box, const juce::Label& label);
} // namespace textfit

juce::Colour skeuoAccent();
void drawGlow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float width);
void drawScreen (juce::Graphics& g, juce::Rectangle<float> area);
} // namespace brimvale

// Glossy raised buttons of the skeuomorphic toolbar.
class AeroButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool highlighted,
                               bool down) override;
};

// The plain card style's controls: JUCE's standard look, except that a list's
// text and a value box's text show whole.
class PlainCardLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawComboBox (juce::Graphics&, int width, int height, bool down, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
    juce::BorderSize<int> getLabelBorderSize (juce::Label&) override;
};

// Translucent white-on-colour controls of the glass style.
class GlassLookAndFeel : public juce::LookAndFeel_V4
{
public:
    GlassLookAndFeel();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool highlighted,
                               bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool down, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
    juce::BorderSize<int> getLabelBorderSize (juce::Label&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position, float startAngle,
                           float endAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
};

// Hardware-panel controls of the skeuomorphic cards.
class SkeuoLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool highlighted,
                               bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool down, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position, float startAngle,
                           float endAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
};

namespace glass
{
// The gradient with soft glows under everything in the glass style. Rendered
// once per size and glass palette, then only blitted.
class Backdrop
{
public:
    void draw (juce::Graphics& g, juce::Rectangle<int> area);

    // How many times an image was rendered (tests watch the cache with it).
    int getRenderCount() const noexcept { return renderCount; }

    static juce::uint64 paletteHash (const Theme& theme);
    static void render (juce::Image& image, const Theme& theme);

private:
    juce::Image image;
    juce::uint64 paletteKey = 0;
    int renderCount = 0;
};
} // namespace glass
