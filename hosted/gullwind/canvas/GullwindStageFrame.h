#pragma once

// What the "plugin.gullwind.*" stage modules share: their descriptor frame,
// the choice lists of their parameters, note names, and the per-voice
// bookkeeping that carries a played line on in legato.

#include "engine/ModuleInfo.h"

#include <juce_core/juce_core.h>

namespace brvl_gullwind
{
// "plugin.gullwind." + part, named "Gullwind - <partName>", sort order 400 + n,
// in Gullwind's colour.
ModuleInfo gullwindModuleInfo (const juce::String& part, const juce::String& partName, int category, int n);

const juce::StringArray& getOffOnNames();
const juce::StringArray& getVoiceCountNames();  // "1" .. "24"
const juce::StringArray& getRollTypeNames();    // the 14 archetypes
const juce::StringArray& getWaveChoiceNames();  // the catalogue, then "User 1" .. "User 16"

// 60 is "C4", 0 "C-1", 127 "G9"; numbers outside 0..127 are clamped.
juce::String noteName (int note);

// Held notes and the last voice as a per-voice stage module saw them. A note
// continues the last voice's state when legato is on, a key is still held
// and the last voice is another one.
struct LegatoTracker
{
    int heldCount = 0;
    int lastVoice = -1;

    // True when the new voice should copy the last voice's record.
    bool noteOn (int voice, bool legato) noexcept
    {
        const bool carry = legato && heldCount > 0 && lastVoice >= 0 && lastVoice != voice;
        ++heldCount;
        lastVoice = voice;
        return carry;
    }
    void noteOff() noexcept { heldCount = std::max (0, heldCount - 1); }
    void reset() noexcept { *this = {}; }
};
} // namespace brvl_gullwind
