#pragma once

// The texts that components draw through juce::Graphics::drawText and
// drawFittedText, each with the box it is laid out in. The GUI test program
// is linked with those calls wrapped (CMakeLists.txt beside this file), so a
// walk can tell a text that JUCE shortens in its box: cut with an ellipsis,
// or with its last letters dropped.
//
// Threads: message thread; texts are noted only while a log is alive.

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace brimvale::test
{
struct DrawnText
{
    juce::String text;
    juce::Font font;
    juce::Rectangle<float> area;
    juce::Justification justification { juce::Justification::left };
    bool fitted = false;   // drawFittedText, else drawText
    bool ellipsis = false; // drawText's ellipsis when too long
    int maximumLines = 1;  // drawFittedText's lines and squeeze
    float minimumScale = 0.0f;
    juce::Rectangle<float> clip;                            // what the drawing showed, in the box's coordinates
    const juce::LowLevelGraphicsContext* context = nullptr; // what it was drawn into
};

// The characters JUCE shows of the text in its box, spaces left out; equal
// to the text's own when it is whole.
juce::String shownCharacters (const DrawnText&);
bool cutShort (const DrawnText&);
// Where its letters' ink lies, as JUCE lays them out in the box.
juce::Rectangle<float> inkBounds (const DrawnText&);
// Whether the clip it was drawn in shows part of that ink and leaves part
// out.
bool cutByTheClip (const DrawnText&);

// Notes every text drawn while it is alive; logs do not nest.
struct DrawnTextLog
{
    DrawnTextLog();
    ~DrawnTextLog();
    std::vector<DrawnText> texts;
    // The log alive now, or null.
    static DrawnTextLog* current();

    JUCE_DECLARE_NON_COPYABLE (DrawnTextLog)
};
} // namespace brimvale::test
