#pragma once

// The value boxes and lists of a lent editor show their texts whole: a slider's
// text box or a list's text that would be cut short in its room gets the
// label's sides down to two pixels and, where that is not enough, a smaller
// font (engine/TextFit). An editor calls it at the end of its layout.
//
// Threads: message thread.

#include <juce_gui_basics/juce_gui_basics.h>

namespace brimvale
{
namespace hosting
{
// For every slider text box (its texts at the range's ends and at its value)
// and every list (each of its items) under `root`.
void showTextsWhole (juce::Component& root);
} // namespace hosting
} // namespace brimvale
