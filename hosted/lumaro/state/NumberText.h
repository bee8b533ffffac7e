#pragma once

// Number readers for text from outside (tuning files, stored versions):
// JUCE's readers overflow (undefined behaviour) on long digit runs. Leading
// digits count, nothing readable gives 0, out-of-range values saturate.

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

namespace brvl_lumaro
{
inline double decimalValue (const juce::String& text)
{
    const std::string s = text.toStdString();
    return std::strtod (s.c_str(), nullptr);
}

inline long long largeIntegerValue (const juce::String& text)
{
    const std::string s = text.toStdString();
    return std::strtoll (s.c_str(), nullptr, 10);
}

inline int integerValue (const juce::String& text)
{
    return (int) std::clamp (largeIntegerValue (text), (long long) std::numeric_limits<int>::min(),
                             (long long) std::numeric_limits<int>::max());
}
} // namespace brvl_lumaro
