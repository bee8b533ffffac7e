#pragma once

// The Pinecrest editor's two-colour theme and the pieces it is built from:
// a palette of 19 colours re-tinted from fixed design colours by the user's
// grey and blue, the wavetable slot (a "LOAD WT" button with the loaded
// table's name, its menu and a position slider), the captioned knob, the LFO
// control group and the look-and-feel.
//
// Threads: message thread. The theme and palette are process-wide and shared
// by every open editor.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace brvl_pinecrest
{
constexpr juce::uint32 designGrey = 0xffcdd2da;
constexpr juce::uint32 designBlue = 0xff3ab0ff;

float mapThemeRatio (float value, float from, float to);
juce::Colour retintColour (juce::Colour colour, juce::Colour from, juce::Colour to, bool keepBrightness);

struct ThemePalette
{
    juce::Colour face, faceShade, faceDeep, faceLight, faceDim, slate, rim, track, accent, accentDeep, accentLight,
        accentPale, accentGlow, ink, caption, hint, inkDeep, accentDark, faceMid;
};

struct Theme
{
    juce::Colour currentThemeGrey { designGrey }, currentThemeBlue { designBlue };
    ThemePalette palette;
    int paletteGeneration = 0;
};

// The process-wide theme, its palette computed once from the design colours.
Theme& getTheme();
const ThemePalette& getPalette();
// Recomputes the palette from the current grey and blue.
void rebuildThemePalette();
inline void refreshPalette() { rebuildThemePalette(); }
// A design colour of the grey family in the current theme.
juce::Colour greyTinted (juce::uint32 design, bool keepBrightness);
// The palette entry designed as `design` (its current tint); a colour that is
// no entry is returned as it stands.
juce::Colour paletteColour (juce::uint32 design);

//==============================================================================
class WtSlot : public juce::Component, private juce::Timer
{
public:
    explicit WtSlot (const juce::String& label);
    ~WtSlot() override;

    void applyThemeColours();
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    // The menu's result: 1 loads with the automatic frame size, 2 clears,
    // above 255 loads with that frame size.
    void handleMenuResult (int result);
    juce::PopupMenu makeMenu() const;

    juce::Slider position;
    std::function<juce::String()> getLoadedName;
    std::function<void (int frameSize)> onLoad;
    std::function<void()> onClear;

    const juce::String& getShownName() const noexcept { return shownName; }
    juce::Rectangle<int> getButtonArea() const noexcept { return buttonArea; }
    // Reads the loaded name now, as the timer does.
    void refreshName();

private:
    void timerCallback() override { refreshName(); }

    juce::String label, shownName;
    juce::Rectangle<int> buttonArea;
};

class LKnob : public juce::Component
{
public:
    explicit LKnob (const juce::String& caption);
    juce::Slider& getSlider() noexcept { return knob; }
    // The part of `area` the knob and its caption take, centred vertically.
    static juce::Rectangle<int> getKnobArea (juce::Rectangle<int> area);
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::Slider knob;
    juce::String caption;
};

struct LfoControls
{
    LfoControls();
    ~LfoControls();
    juce::ComboBox wave, sync, mode;
    LKnob rate { "Rate" }, attack { "Attack" };
    std::unique_ptr<juce::ComboBoxParameterAttachment> waveAttachment, syncAttachment, modeAttachment;
    std::unique_ptr<juce::SliderParameterAttachment> rateAttachment, attackAttachment;
};

//==============================================================================
class PineLAF : public juce::LookAndFeel_V4
{
public:
    PineLAF();
    void applyThemeColours();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool over, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool over, bool down) override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position, float startAngle,
                           float endAngle, juce::Slider&) override;
};

juce::Font pinecrestFont (float height, bool bold = false);
} // namespace brvl_pinecrest
