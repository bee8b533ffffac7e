#pragma once

// Readable number lists for the Base64 and hex blobs inside module states
// ("brim-f32:std:0.5 0.25", "brim-hex:1 255 16"), decoding back to the very
// same text. Texts are cut into segments at "|" and ";"; only segments of 64
// characters or more are rewritten.
//
// Threads: pure functions; decoding charges the calling thread's TokenBudget.

#include "engine/SampleArchive.h"

#include <juce_core/juce_core.h>

// `option` is empty or a type name ("f32", "i16", "u8") forced on every blob.
juce::String encodeNumberLists (const juce::String& text, const juce::String& option);
juce::String encodeNumberSegment (const juce::String& segment, const juce::String& option);

// The inverse of encodeNumberLists; also resolves a text that is one whole
// file token.
juce::String decodeStateText (const juce::String& text, const PatchEntryLoader& loader);
juce::String decodeNumberSegment (const juce::String& segment);

// The shortest of 6 to 9 significant digits that reads back to the same float.
juce::String shortestFloatText (float value);

bool isLowerHexText (const juce::String& text);
