#pragma once

// The voice page of Opaltone's editor: the two-line display, the algorithm
// card with its routing diagram, one operator's panel, the voice's global
// values, the six operator envelopes drawn over one another, and the
// on-screen keyboard. Each widget reads the voice through a function the
// editor fills and edits it through the knobs the editor's slider factory
// makes, so none of them holds a voice of its own.
//
// Threads: message thread only.

#include "hosted/opaltone/interface/EnvelopeView.h"
#include "hosted/opaltone/interface/GlobalScopes.h"
#include "hosted/opaltone/rack/OpaltoneWidgets.h"
#include "hosted/opaltone/voice/OpaltoneVoice.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <atomic>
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

// The lit segments of a seven-segment digit, a (top) in bit 0 to g (middle)
// in bit 6; anything but 0..9 is a blank.
int sevenSegmentMask (int digit) noexcept;

// How the algorithm diagram strokes its feedback loop for a feedback of 0..7:
// a faint dashed line at 0, then ever stronger and thicker up to solid at 7.
struct FeedbackLoopStyle
{
    float alpha = 0.35f;
    float thickness = 1.1f;
    bool dashed = true;
};
FeedbackLoopStyle feedbackLoopStyle (int feedback) noexcept;

// The two-line character display with the voice number's two red digits
// beside it. It shows the lines only while `ready` says so; otherwise (and
// without a `ready` function) the boot message. It keeps nothing between
// paints: `lines` and the rest hold what the last read gave.
class LcdComponent : public juce::Component, public juce::Timer
{
public:
    LcdComponent();
    ~LcdComponent() override { stopTimer(); }
    void paint (juce::Graphics&) override;
    // Every tick repaints, and every paint reads the three functions again.
    void timerCallback() override { repaint(); }
    // Reads the three functions into what the display shows (paint does it first).
    void refresh();

    // The lines while the firmware boots, or while nothing says the display is ready.
    static constexpr const char* bootLines[2] = { "  OPLT  BOOT... ", " loading  ROM   " };

    std::function<void (char* line1, char* line2)> fillLines;
    std::function<int()> programNumber;
    std::function<bool()> ready;

    char lines[2][17] {};
    int shownProgram = 0;
    bool shownReady = true;
};

// The carriers on the bottom row just above the output bus, each modulator a
// row higher than the deepest operator it feeds, one column per operator;
// arrows from modulators to what they modulate and the feedback loop. It
// repaints from its three sources every 66 ms, so any change of the voice
// shows within one tick.
class AlgorithmDiagram : public juce::Component, public juce::Timer
{
public:
    AlgorithmDiagram();
    ~AlgorithmDiagram() override;
    void paint (juce::Graphics&) override;
    void timerCallback() override { repaint(); }

    // Where each operator's box is drawn (operator 1 first), for the algorithm (0..31) in a diagram of that size.
    static std::array<juce::Rectangle<float>, 6> layout (int algorithm, float width, float height);
    // Each operator's row: 0 for carriers and operators that modulate nothing.
    static std::array<int, 6> depths (int algorithm);

    std::function<int()> algorithm, feedback;
    std::function<std::array<int, 6>()> outputLevels;
};

// The card "GLOBAL  |  ALGORITHM": a row of the algorithm and feedback knobs
// with their labels and the oscillator key sync toggle, over the diagram.
// The editor binds the three controls to the voice and fills the diagram's sources.
class AlgorithmCard : public juce::Component
{
public:
    AlgorithmCard();
    ~AlgorithmCard() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    CompactLookAndFeel look;
    AlgorithmDiagram diagram;
    juce::Slider algorithmKnob, feedbackKnob;
    juce::TextButton keySync;
    juce::Rectangle<int> algorithmLabel, feedbackLabel;
};

// How long an operator envelope takes from one level to the next (dB, at a
// speed in dB per second): -1 when the levels are the same; it falls at a
// constant speed and rises ever slower near the top, from no lower than -53.1 dB.
double egSegmentSeconds (double fromDb, double toDb, double speed) noexcept;
// A segment's time as the envelope readout words it ("--", "instant", "12 ms", "1.50 s", "2.0 min").
juce::String segmentTimeText (double seconds);
// The envelope readout's four cells (attack, decay 1, decay 2, release) for a
// note at C3: title, time and the level reached.
std::array<juce::StringArray, 4> envelopeReadoutCells (const int rates[4], const int levels[4], int rateScaling);
// The level change in dB the keyboard scaling makes at a note, against the operator's own level.
float keyScalingChangeDb (int note, int breakPoint, int leftDepth, int rightDepth, int leftCurve, int rightCurve,
                          int outputLevel);

// The three screens under an operator's knobs: its frequency, its keyboard
// level scaling around the break point, and its envelope's times at C3.
class OpReadouts : public juce::Component, public juce::Timer
{
public:
    OpReadouts();
    ~OpReadouts() override;
    void paint (juce::Graphics&) override;
    void timerCallback() override;

    std::function<int (int offset)> paramSource;
    std::function<int()> levelSource;
    std::array<int, 4> edges {};
    int columnWidth = 1;

private:
    int level() const { return levelSource ? levelSource() : 99; }
    std::array<int, 22> seen {};
};

// The twenty values of one operator (its output level sits on the operator
// card): frequency and scaling depths, mode, sensitivities and curves, and
// the envelope, with the readouts below them.
class OperatorPanel : public juce::Component
{
public:
    OperatorPanel (int operatorNumber, int blockIndex, const SliderFactory& makeSlider);
    void paint (juce::Graphics&) override;
    void resized() override;
    // The frequency text for the operator's mode, coarse, fine and detune.
    juce::String frequencyText() const;
    int valueAt (int offset) const;

    const int number, block;
    std::vector<std::unique_ptr<ParamSlider>> sliders; // in creation order
    std::array<ParamSlider*, 21> byOffset {};          // offset 16, the output level, stays empty
    std::array<std::vector<ParamSlider*>, 3> groups;
    OpReadouts readouts;

private:
    int separatorTop = 0, separatorHeight = 0, columnWidth = 0;
};

// The card "LFO  |  PITCH EG": the LFO knobs and key sync over the LFO's
// screen, the pitch envelope's knobs beside its screen, and transpose.
class GlobalPanel : public juce::Component
{
public:
    GlobalPanel (const SliderFactory& makeSlider, const ButtonBinder& bindButton);
    ~GlobalPanel() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    // What the screens read: the knob's value for a byte the panel has a knob for, else 0.
    int valueOf (int index) const;

    CompactLookAndFeel look;
    std::vector<std::unique_ptr<ParamSlider>> sliders; // in creation order
    std::vector<ParamSlider*> lfoKnobs, pitchKnobs;
    std::array<ParamSlider*, 155> slidersByIndex {};
    juce::TextButton syncToggle;
    std::unique_ptr<ParamSlider> transposeKnob;
    LfoScope lfoScope;
    PitchEgScope pitchScope;

private:
    int separatorX = 0, separatorTop = 0, separatorBottom = 0;
    juce::Rectangle<int> transposeCaption;
};

// The editor's keyboard: keys clicked play through the processor's keyboard
// state; every other key that sounds (from the host, the patch or the chord
// unit's added notes) is lit in amber. The watcher runs on the audio thread
// and only raises a flag, which a 33 ms timer takes to repaint once.
class SoundingKeyboard : public juce::MidiKeyboardComponent
{
public:
    SoundingKeyboard (juce::MidiKeyboardState& state, juce::MidiKeyboardState& sounding);
    ~SoundingKeyboard() override;

    // Takes the flag the watcher raised; repaints and answers true when it was up.
    bool refreshIfNotesChanged();
    bool isSounding (int note) const noexcept;

    void drawWhiteNote (int note, juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int note, juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour noteFillColour) override;
    // JUCE's scroll buttons, their arrow at rest made strong enough to read.
    void drawUpDownButton (juce::Graphics&, int w, int h, bool isMouseOver, bool isButtonPressed,
                           bool movesOctavesUp) override;

    struct Watcher : juce::MidiKeyboardState::Listener
    {
        explicit Watcher (std::atomic<bool>& f) : flag (f) {}
        void handleNoteOn (juce::MidiKeyboardState*, int, int, float) override { flag.exchange (true); }
        void handleNoteOff (juce::MidiKeyboardState*, int, int, float) override { flag.exchange (true); }
        std::atomic<bool>& flag;
    };
    struct Refresher : juce::Timer
    {
        std::function<void()> tick;
        void timerCallback() override
        {
            if (tick)
                tick();
        }
    };

    std::atomic<bool> notesChanged { false };

private:
    juce::MidiKeyboardState& soundingState;
    Watcher watcher { notesChanged };
    Refresher refresher;
};
} // namespace brvl_opaltone::opltui
