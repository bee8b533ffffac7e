/*
 * Declares a graph that reports a picked band number through onBandSelected and drawers that are
 * pointed at a band by setBand, while the curve each one shows stays fixed. The editor owns one
 * graph and three drawers, and all of them hold references to a processor that has to outlive
 * them. Member order matters, since C++ destroys members in reverse: whatever others refer to is
 * declared first.
 */
#pragma once

// RillEQ's editor: a title row with Rec and Reset, the response graph across
// the top and three curve panels (Freq, Gain, Q of the band picked in the
// graph). Everything shown lives in the processor, so the editor may be
// rebuilt at any time. Message thread only.

#include "hosted/rilleq/RillEQProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace brvl_rilleq
{
namespace colours
{
// Written as 0xAARRGGBB, the order juce::Colour takes; the leading ff makes each one opaque.
constexpr juce::uint32 ink = 0xff2c4a4a, paleGreen = 0xff8fd9a8, green = 0xff5fae7c, sky = 0xffb7dcef,
                       ice = 0xffcfe9f7, recordRed = 0xffdc143c, knobFace = 0xffeaf7f4;
juce::Colour band (int b);
} // namespace colours

class RillLookAndFeel : public juce::LookAndFeel_V4
{
public:
    RillLookAndFeel();
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position, float startAngle,
                           float endAngle, juce::Slider&) override;
};

class TopEqGraph : public juce::Component, private juce::Timer
{
public:
    explicit TopEqGraph (RillEQAudioProcessor&);

    // Empty until assigned, and calling an empty std::function throws, so test it before the call.
    std::function<void (int)> onBandSelected;
    bool recording = false;

    float freqToX (float f) const noexcept;
    float xToFreq (float px) const noexcept;
    float dbToY (float db) const noexcept;
    float yToDb (float py) const noexcept;
    int hitTestBand (juce::Point<float> p) const;
    juce::Point<float> handleOf (int band) const;
    juce::Path buildResponsePath (const std::vector<float>& db) const;
    void recordGesturePoint (int band, int curve, float value);
    void recordGesture (int band, float frequency, float gainDb);
    int getDragBand() const noexcept { return dragBand; }
    const std::vector<double>& getFrequencies() const noexcept { return frequencies; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    void timerCallback() override;

    RillEQAudioProcessor& processor;
    // Band numbers start at 0, so -1 stands for no band.
    int dragBand = -1;
    float px = 0, py = 0, pw = 0, ph = 0;
    std::vector<double> frequencies;
};

class CurveDrawer : public juce::Component, private juce::Timer
{
public:
    CurveDrawer (RillEQAudioProcessor&, int curve, const juce::String& title);
    ~CurveDrawer() override;

    void setBand (int band);
    int getBand() const noexcept { return band; }
    void refreshWavetableControls();
    void drawAt (juce::Point<float> p);
    void stepFrame (int steps);
    juce::Rectangle<float> getPlotArea() const noexcept { return plotArea; }
    juce::Rectangle<int> getTitleArea() const noexcept { return titleArea; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    juce::Slider timeKnob, frameKnob;
    juce::ComboBox syncDivBox;
    juce::TextButton syncButton, wavetableButton, drawButton, smoothButton;

private:
    void timerCallback() override;
    bool inPlot (juce::Point<float> p) const noexcept;
    void showSyncOrTime();

    RillEQAudioProcessor& processor;
    // Fixed at construction: a drawer keeps its curve for life and only the band can change.
    const int curve;
    const juce::String title;
    int band = 0;
    juce::Rectangle<float> plotArea;
    juce::Rectangle<int> titleArea;
    // The attachments are declared after the controls they attach to, so they are destroyed first;
    // each one unregisters from its control in its destructor and needs it still alive.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> timeAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> syncAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> syncDivAttachment;
    // An asynchronous chooser must live until its callback has run, so it is a member and not a
    // local.
    std::unique_ptr<juce::FileChooser> chooser;
    int dragStep = 0;
};

class RillEQAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit RillEQAudioProcessorEditor (RillEQAudioProcessor&);
    ~RillEQAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Hides the base class member of the same name, a plain juce::AudioProcessor reference, so
    // code here gets the RillEQ type without a cast.
    RillEQAudioProcessor& processor;
    // Declared ahead of the components so that it outlives them, as JUCE requires of a LookAndFeel
    // in use. The editor's own base outlives it, though, so a look set on the editor itself has to
    // be cleared in the destructor.
    RillLookAndFeel lookAndFeel;
    TopEqGraph graph;
    CurveDrawer freqDrawer, gainDrawer, qDrawer;
    juce::TextButton resetButton { "Reset" }, recButton { "Rec" };
    juce::Label titleLabel;
};
} // namespace brvl_rilleq
