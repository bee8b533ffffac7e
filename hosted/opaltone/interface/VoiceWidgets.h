#pragma once

// The voice page of Opaltone's editor: the two-line display, the algorithm
// card with its routing diagram, one operator's panel, the voice's global
// values, the six operator envelopes drawn over one another, and the
// on-screen keyboard. Each widget reads the voice through a function the
// editor fills and edits it through the knobs the editor's slider factory
// makes, so none of them holds a voice of its own.
//
// Threads: message thread only.

#include "hosted/opaltone/rack/OpaltoneWidgets.h"
#include "hosted/opaltone/voice/OpaltoneVoice.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace brvl_opaltone::opltui
{
// Makes the knob of one voice byte: caption, long name, range and byte.
using SliderFactory = std::function<std::unique_ptr<ParamSlider> (const juce::String& caption,
                                                                  const juce::String& longName, int minimum,
                                                                  int maximum, int index)>;
using ButtonBinder = std::function<void (juce::Button&, int index)>;

// The operator's frequency as its readout shows it, three lines: the ratio
// and the pitch at C3 (or the fixed frequency), then the detune in cents.
juce::StringArray frequencyReadoutLines (int mode, int coarse, int fine, int detune);

// The display's two number digits for a voice number: the tens blank below
// 10, the units blank below 1, only the last two digits of a larger number.
juce::String lcdNumberDigits (int number);

// How the algorithm diagram strokes its feedback loop for a feedback of 0..7:
// a faint dashed line at 0, then ever stronger and thicker up to solid at 7.
struct FeedbackLoopStyle
{
    float alpha = 0.35f;
    float thickness = 1.1f;
    bool dashed = true;
};
FeedbackLoopStyle feedbackLoopStyle (int feedback) noexcept;

class LcdComponent : public juce::Component, public juce::Timer
{
public:
    LcdComponent();
    void paint (juce::Graphics&) override;
    void timerCallback() override { refresh(); }
    // Reads the three functions and repaints when anything changed.
    void refresh();

    std::function<void (char* line1, char* line2)> fillLines;
    std::function<int()> programNumber;
    std::function<bool()> ready;

    char lines[2][17] {};
    int shownProgram = 0;
    bool shownReady = true;
};

// The carriers on the bottom row above the output bar, each modulator one
// row above the highest operator it feeds, the feedback loop at its source.
class AlgorithmDiagram : public juce::Component
{
public:
    void paint (juce::Graphics&) override;

    // Where each operator's box is drawn (operator 1 first), for the algorithm (0..31).
    static std::array<juce::Rectangle<float>, 6> layout (int algorithm, juce::Rectangle<float> area);

    std::function<int()> algorithm, feedback;
    std::function<std::array<int, 6>()> outputLevels;
};

class AlgorithmCard : public juce::Component
{
public:
    AlgorithmCard();
    void paint (juce::Graphics&) override;
    void resized() override;

    AlgorithmDiagram diagram;
    std::unique_ptr<ParamSlider> algorithmKnob, feedbackKnob;
    juce::TextButton keySync { "KEY SYNC" };
};

// The 21 values of one operator: its envelope, keyboard scaling, sensitivities,
// output level and frequency, with the frequency read out as a ratio or in Hz.
class OperatorPanel : public juce::Component
{
public:
    OperatorPanel (int operatorNumber, int blockIndex, const SliderFactory& makeSlider);
    void paint (juce::Graphics&) override;
    void resized() override;
    // The frequency text for the operator's mode, coarse, fine and detune.
    juce::String frequencyText() const;

    const int number, block;
    std::vector<std::unique_ptr<ParamSlider>> sliders; // in voice order
};

// Pitch envelope, LFO and transpose.
class GlobalPanel : public juce::Component
{
public:
    GlobalPanel (const SliderFactory& makeSlider, const ButtonBinder& bindButton);
    void paint (juce::Graphics&) override;
    void resized() override;

    std::vector<std::unique_ptr<ParamSlider>> sliders;
    juce::TextButton lfoSync { "LFO SYNC" };
};

// The six operator envelopes (a key held until they settle, then released);
// a click on a curve chooses that operator.
class EnvelopeView : public juce::Component
{
public:
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    // Simulates the curves again when the voice's envelopes changed.
    void refresh();
    // The operator (0..5) whose curve passes nearest the point, -1 when none is near.
    int operatorAt (juce::Point<float> point) const;

    std::function<oplt::Voice()> voice;
    std::function<void (int)> operatorChosen;
    int selectedOperator = 0;

private:
    juce::Rectangle<float> plotArea() const;
    std::array<std::vector<float>, 6> curves; // dB, one per 0.5 ms
    std::array<int, 6> levels {};
    float longest = 0.0f;
    std::array<juce::uint8, 6 * 8 + 6> signature {};
    bool simulated = false;
};

// The editor's keyboard: keys clicked play through the processor's keyboard
// state, which also lights the keys MIDI plays.
class SoundingKeyboard : public juce::MidiKeyboardComponent
{
public:
    explicit SoundingKeyboard (juce::MidiKeyboardState& state);
};
} // namespace brvl_opaltone::opltui
