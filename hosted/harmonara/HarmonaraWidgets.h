#pragma once

// The drawing widgets of Harmonara's editor: the harmonic bars (draw levels
// or paint harmonics onto a bus), the formant view (drag bands in frequency
// and gain), the envelope curve (drag its three points), the knob and the
// look-and-feel. They keep no sound data: they read the processor's
// parameters and harmonic model and write through the host-notifying
// parameter calls and setHarmonic. A gesture does nothing while the plot
// size it divides by is 0, so a tiny widget never writes NaN.
//
// Threads: message thread.

#include "hosted/harmonara/HarmonaraProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace brvl_harmonara::hmui
{
namespace colours
{
constexpr juce::uint32 window = 0xff17191d, panel = 0xff20232a, heading = 0xff8a93a3, accent = 0xffe0a95a,
                       text = 0xffd8dce3, control = 0xff2e323b;
constexpr juce::uint32 bus[4] = { 0xffe0a95a, 0xff4fc3c9, 0xffe06a9a, 0xff9a86e8 };
} // namespace colours

// The bars' level scale: 48 dB from the plot's bottom to its top.
float levelFraction (float level) noexcept;

class HarmonicBars : public juce::Component
{
public:
    explicit HarmonicBars (HarmonaraProcessor& p) : processor (p) {}

    int source = 0;
    int paintBus = -1;

    float plotWidth() const noexcept { return std::max (0.0f, (float) getWidth() - 16.0f); }
    float plotHeight() const noexcept;
    int indexForX (float x) const noexcept;
    void applyBar (int index, float y);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override { lastIndex = -1; }

private:
    HarmonaraProcessor& processor;
    int lastIndex = -1;
    float lastY = 0.0f;
};

class FormantView : public juce::Component, private juce::Timer
{
public:
    explicit FormantView (HarmonaraProcessor& p);

    std::function<void (int)> onBandSelected;
    int selectedBand = 2;
    int dragBand = -1;

    float plotWidth() const noexcept { return std::max (0.0f, (float) getWidth() - 20.0f); }
    float plotHeight() const noexcept { return std::max (0.0f, std::max (0.0f, (float) getHeight() - 20.0f) - 14.0f); }
    float xOf (float frequency) const noexcept;
    float frequencyAt (float x) const noexcept;
    float getBandValue (int band, const juce::String& suffix) const;
    void setBandValue (int band, const juce::String& suffix, float value);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override { dragBand = -1; }

private:
    void timerCallback() override { repaint(); }
    HarmonaraProcessor& processor;
};

class EnvelopeCurve : public juce::Component, private juce::Timer
{
public:
    explicit EnvelopeCurve (HarmonaraProcessor& p);

    void setTarget (const juce::String& attack, const juce::String& decay, const juce::String& sustain,
                    const juce::String& release, juce::Colour colour, const juce::String& title);
    std::vector<std::array<juce::String, 4>> otherBusIds;
    const std::array<juce::String, 4>& getIds() const noexcept { return paramIds; }
    const juce::String& getTitle() const noexcept { return title; }

    float plotWidth() const noexcept { return std::max (0.0f, (float) getWidth() - 20.0f); }
    float plotHeight() const noexcept { return std::max (0.0f, std::max (0.0f, (float) getHeight() - 44.0f) + 12.0f); }
    float timeToWidth (const juce::String& id, float value, float segW) const;
    float widthToTime (const juce::String& id, float width, float segW) const;
    juce::Path buildCurvePath (const std::array<juce::String, 4>& ids, juce::Rectangle<float> area) const;
    static juce::String formatTime (float seconds);
    juce::String valuesText() const;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    int dragPoint = -1;

private:
    void timerCallback() override { repaint(); }
    float valueOf (const juce::String& id) const;
    void setParameter (const juce::String& id, float value);
    void updatePoints();

    HarmonaraProcessor& processor;
    std::array<juce::String, 4> paramIds;
    juce::Colour colour { colours::accent };
    juce::String title;
    std::array<juce::Point<float>, 3> pointPositions;
};

class Knob : public juce::Component
{
public:
    explicit Knob (const juce::String& captionText);
    ~Knob() override;

    void attachTo (juce::AudioProcessorValueTreeState& state, const juce::String& id);
    void resized() override;

    juce::Slider slider;
    juce::Label caption;

private:
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
};

class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted,
                               bool pressed) override;
    juce::Font getTextButtonFont (juce::TextButton&, int) override { return juce::Font (13.0f, juce::Font::plain); }
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position, float startAngle,
                           float endAngle, juce::Slider&) override;
};
} // namespace brvl_harmonara::hmui
