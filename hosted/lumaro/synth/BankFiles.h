#pragma once

// Bank files: a whole in-patch library as a ZIP archive, one member per
// entry under "<bank>/<kind folder>/<folder>/<name>.<extension>".

#include "hosted/lumaro/synth/LumaroLibrary.h"

namespace brvl_lumaro
{
// Limits on what an import reads: a bank is outside input. A hundred
// thousand members lies far beyond any library a user gathers.
constexpr int kMaxBankMembers = 100'000;
constexpr juce::int64 kMaxBankBytes = juce::int64 (1) << 30;

// A file name without the characters file systems refuse, at most 128
// characters (a short extension kept whole).
juce::String legalFileName (const juce::String& text);

bool exportBank (const LumaroLibrary& library, const juce::File& destination, const juce::String& bankName,
                 std::string& error);
int importBank (LumaroLibrary& library, const juce::File& bankFile, juce::String& bankName, std::string& error);
} // namespace brvl_lumaro
