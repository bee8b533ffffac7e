#pragma once

// Module states come from patch files, and a small archive can unpack to a
// state of hundreds of megabytes of separators. Readers take their tokens
// from here, at most as many as they can use, instead of splitting the whole
// text first.
//
// Threads: pure functions.

#include <juce_core/juce_core.h>

namespace brimvale
{
// The tokens of `text` between `separator` characters (ASCII), as
// juce::StringArray::addTokens gives them without quotes (empty ones
// included, none for an empty text), but at most `maxTokens` of them; with
// `skipEmpty` only non-empty tokens are kept and counted. The first
// `skipChars` characters are stepped over (a version prefix, say).
juce::StringArray splitStateText (const juce::String& text, char separator, int maxTokens, bool skipEmpty = false,
                                  int skipChars = 0);

// The same over the UTF-8 text from `start` to its terminating zero.
juce::StringArray splitStateText (const char* start, char separator, int maxTokens, bool skipEmpty = false);
} // namespace brimvale
