#pragma once

// The song workspace's own look: a fixed palette, the window frame, the
// sunken and raised box painters, a push button and an integer box. Message
// thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace brvl_pomerill::pomerillui
{
namespace colours
{
const juce::Colour white { 0xffffffff };
const juce::Colour black { 0xff000000 };
const juce::Colour bodyColour { 0xff628f88 };
const juce::Colour lightTextColour { 0xffe1f5f3 };
const juce::Colour darkTextColour { 0xff10302c };
const juce::Colour titleColour { 0xff3b5f55 };
const juce::Colour accentColour { 0xff1fd5c9 };
const juce::Colour buttonColour { 0xff8ab2b2 };
const juce::Colour recordColour { 0xffe05560 };
const juce::Colour editorBackground { 0xff6e9ea0 };
const juce::Colour numberBoxBase { 0xff1d4640 };
// Shades the windows' contents use.
const juce::Colour grey { 0xff949da2 }, rose { 0xff955e61 }, sage { 0xff59867f }, moss { 0xff406b61 },
    deep { 0xff214847 }, pine { 0xff1a6358 }, teal { 0xff136358 };
} // namespace colours

void paintSunken (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour base, float depth);
void paintRaised (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour base, float depth);

// At least two characters, zero-padded on the left: 7 -> "07", -5 -> "-5".
juce::String twoDigits (int n);

class Window : public juce::Component
{
public:
    void paint (juce::Graphics& g) override;
    juce::String title;
};

class Button : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;
    // The face the button paints in its current state.
    juce::Colour faceColour (bool highlighted, bool down) const;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};

class NumberBox : public juce::Component
{
public:
    int value = 1, minimum = 1, maximum = 99;
    juce::String label;
    std::function<void (int)> onChange;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // What a drag of `dy` pixels (down positive) and a click at `at` do;
    // both report a changed value through onChange.
    void dragBy (int dy);
    void clickAt (juce::Point<int> at);

private:
    void store (int v);
    int dragStartValue = 1;
    bool dragged = false;
};
} // namespace brvl_pomerill::pomerillui
