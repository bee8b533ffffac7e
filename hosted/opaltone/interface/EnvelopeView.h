#pragma once

// The six operator envelopes of the edited voice as they run for a note held
// at middle C until every operator settles, then released at a dashed line.
// A click on a curve or a number badge chooses that operator; dragging
// sideways moves in time, dragging up and down, the wheel, a pinch or the
// arrow keys zoom, and a double click or Home shows everything again.
//
// Threads: message thread only.

#include "hosted/opaltone/voice/OpaltoneVoice.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace brvl_opaltone::opltui
{
// One note's envelopes, one level in dB per 1/1500 s from key-on; an operator
// at output level 0 has no trace. keyOff and total are in seconds.
struct EnvelopeTraces
{
    std::array<bool, 6> active {};
    std::array<std::vector<float>, 6> levels; // OP1 first
    double keyOff = 0.5, total = 1.0;
};
EnvelopeTraces simulateEnvelopeTraces (const oplt::Voice& voice);

// The part of the whole time shown, as fractions of it: always inside 0..1 and
// at least 1% wide.
struct EnvelopeWindow
{
    double start = 0.0, end = 1.0;
    // A start and width proposed by a drag, a pan or a zoom; false when nothing changed.
    bool propose (double proposedStart, double width);
    bool setRange (double a, double b);
    // Zooms by a factor around a point at a fraction of the plot, which stays put.
    bool zoomAround (double fraction, double factor);
};

class EnvelopeView : public juce::Component, public juce::SettableTooltipClient, public juce::Timer
{
public:
    EnvelopeView();
    ~EnvelopeView() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseMagnify (const juce::MouseEvent&, float scale) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void timerCallback() override { refresh(); }

    // Simulates again when an envelope byte, an output level, a rate scaling or the name changed.
    void refresh();
    void chooseOperator (int index);
    // The operator (0..5) whose curve is drawn nearest the point, within 12 px; -1 when none.
    int operatorAt (juce::Point<float> point) const;
    float peakLevelInColumn (int op, int column) const;
    // The plot's level line for a level in dB and its x for a time in seconds.
    float yOf (float db) const;
    float xOf (double seconds) const;

    std::function<oplt::Voice()> voice;
    std::function<void (int)> operatorChosen;
    int selectedOperator = 0;
    EnvelopeWindow window;
    const EnvelopeTraces& traces() const noexcept { return shown; }

private:
    float plotWidth() const { return juce::jmax ((float) juce::jmax (getWidth() - 6, 0) - 14.0f, 0.0f); }
    float plotHeight() const;
    int badgeAt (juce::Point<float> p) const;
    void applyWindow (bool changed) { if (changed) repaint(); }

    EnvelopeTraces shown;
    std::array<juce::uint8, 60> key {};
    std::string name; // the voice's name bytes as stored, less trailing spaces
    bool valid = false, dragging = false, badgePressed = false;
    double pressFraction = 0.0, pressStart = 0.0, pressWidth = 1.0;
};
} // namespace brvl_opaltone::opltui
