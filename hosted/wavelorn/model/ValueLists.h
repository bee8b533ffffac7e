#pragma once

// The value lists of the choice rows of the patch parameter table, by key.
// Each list is built on its first request and constant afterwards; an unknown
// key gives one shared empty list. Safe from any thread.

#include <juce_core/juce_core.h>

namespace brvl_wavelorn
{

const juce::StringArray& getValueTextList (const juce::String& key);

// A copy of a list fitted to a row's range: cut to (maxValue - minValue + 1)
// entries and, when `pad` is set, padded with the numbers minValue + count.
juce::StringArray fitValueList (const juce::StringArray& list, int minValue, int maxValue, bool pad);

namespace valuelists
{
// The lists written out entry by entry; null for the keys built by a rule.
const juce::StringArray* literalList (const juce::String& key);
} // namespace valuelists

} // namespace brvl_wavelorn
