#pragma once

// Module states come from patch files, and a small archive can unpack to a
// state of hundreds of megabytes of separators. Readers take their tokens
// from here, at most as many as they can use, instead of splitting the whole
// text first.
//
// Threads: pure functions.

#include <juce_core/juce_core.h>

#include <cstring>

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

// The bytes of the text's UTF-8 form, counted at memory speed (JUCE's
// getNumBytesAsUTF8 decodes every character on the way, which under the
// sanitizers costs seconds for a state of some megabytes).
inline size_t utf8Length (const juce::String& text) { return std::strlen (text.toRawUTF8()); }

// A text of `size` bytes of valid UTF-8 (text this system wrote), copied in
// at memory speed; JUCE's own conversions decode every character to measure.
juce::String textOfUtf8 (const void* data, size_t size);

// Whether two texts are the same, compared at memory speed (operator==
// decodes both character by character).
inline bool sameText (const juce::String& a, const juce::String& b)
{
    return a.getCharPointer().getAddress() == b.getCharPointer().getAddress()
           || std::strcmp (a.toRawUTF8(), b.toRawUTF8()) == 0;
}

// Whether the text holds fewer than `n` characters, read no further than that.
inline bool isShorterThan (const juce::String& text, size_t n) { return text.getCharPointer().lengthUpTo (n) < n; }

// The text's last character (0 for an empty one), found from its end.
juce::juce_wchar lastCharacter (const juce::String& text);
} // namespace brimvale
