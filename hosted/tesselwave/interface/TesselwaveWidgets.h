#pragma once

// The pieces Tesselwave's editor is built from: its look-and-feel, the
// captioned parameter knob, the slot's wavetable display and the evolution
// curve editor. They read and write the processor directly and keep no copy
// of its data, so an editor built again shows the same curves and waves.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace brvl_tesselwave
{
class TranswaveAudioProcessor;

class TesselwaveLookAndFeel : public juce::LookAndFeel_V4
{
public:
    TesselwaveLookAndFeel();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position, float startAngle,
                           float endAngle, juce::Slider&) override;

    juce::Colour knobStartColour { 0xffff6ec7 }, knobEndColour { 0xff6ec6ff }, knobBodyColour { 0xff2a1a4a };
};

// A rotary dial with its value box and caption, bound once to one parameter.
class TesselwaveKnob : public juce::Component
{
public:
    TesselwaveKnob (const juce::String& captionText, juce::AudioProcessorValueTreeState& tree,
                    const juce::String& parameterId, juce::LookAndFeel& lookAndFeel);
    void resized() override;

    juce::Slider slider;
    juce::Label caption;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
};

// One slot's wave at the evolution position the voices last published.
class WavetableDisplay : public juce::Component, private juce::Timer, public juce::FileDragAndDropTarget
{
public:
    WavetableDisplay (TranswaveAudioProcessor& processor, int slotIndex, const juce::String& caption);
    ~WavetableDisplay() override;

    void paint (juce::Graphics&) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray&, int, int) override;
    void fileDragExit (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // Whether this slot dominates the A/B mix and is drawn in front.
    bool isInFront() const;

    const int slotIndex;
    juce::String caption;
    std::function<int()> cycleSizeSource;
    bool dragHover = false;

private:
    void timerCallback() override { repaint(); }
    TranswaveAudioProcessor& processor;
};

// The 32 points that map a voice's scan position to a frame position.
class EvoCurveEditor : public juce::Component, private juce::Timer
{
public:
    EvoCurveEditor (TranswaveAudioProcessor& processor, int curveIndex, const juce::String& title);
    ~EvoCurveEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // Sets the point nearest the position from its height; a plot with no
    // width or height takes no press.
    void setPointFromMouse (juce::Point<int> position);
    void setFlat();
    void setRamp();
    void toggleStepped();

    juce::Rectangle<float> plotArea() const;

    TranswaveAudioProcessor* const processor;
    const int curveIndex;
    juce::String title;
    int dragIndex = -1;
    juce::TextButton flatButton { "FLAT" }, rampButton { "RAMP" }, stepButton { "STEP" };

private:
    void timerCallback() override { repaint(); }
    bool isStepped() const;
};
} // namespace brvl_tesselwave
