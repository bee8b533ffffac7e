#pragma once

// Bank files: a whole in-patch library as a ZIP archive, one member per
// entry under "<bank>/<kind folder>/<folder>/<name>.<extension>".

#include "hosted/lumaro/synth/LumaroLibrary.h"

namespace brvl_lumaro
{
// Limits on what an import reads: a bank is outside input, and a crafted
// archive can claim members far larger than its file. A hundred thousand
// members, and 4 GiB in all (twice the largest file the library takes), lie
// far beyond any library a user gathers; a bank past them is not read and
// the user is told why.
constexpr int kMaxBankMembers = 100'000;
constexpr juce::int64 kMaxBankBytes = juce::int64 (4) << 30;

// A file name without the characters file systems refuse, at most 128
// characters (a short extension kept whole).
juce::String legalFileName (const juce::String& text);

bool exportBank (const LumaroLibrary& library, const juce::File& destination, const juce::String& bankName,
                 std::string& error);
int importBank (LumaroLibrary& library, const juce::File& bankFile, juce::String& bankName, std::string& error);
} // namespace brvl_lumaro
