#pragma once

#include <juce_core/juce_core.h>

namespace brimvale
{
// The tempo divisions offered by tempo-synced modules: "1/1" ... "1/32".
const juce::StringArray& getSyncDivisionNames();

// Length of each entry of getSyncDivisionNames in quarter notes.
double getSyncDivisionBeats (int index) noexcept;
} // namespace brimvale
