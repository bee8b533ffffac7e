#pragma once

// What the "plugin.gullwind.*" stage modules share: their descriptor frame,
// the choice lists of their parameters, note names, and the per-voice
// bookkeeping that carries a played line on in legato.

#include "engine/ModuleInfo.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace brvl_gullwind
{
// "plugin.gullwind." + part, named "Gullwind - <partName>", sort order 400 + n,
// in Gullwind's colour.
ModuleInfo gullwindModuleInfo (const juce::String& part, const juce::String& partName, int category, int n);

const juce::StringArray& getOffOnNames();
const juce::StringArray& getVoiceCountNames();  // "1" .. "24"
const juce::StringArray& getRollTypeNames();    // the 14 archetypes
const juce::StringArray& getWaveChoiceNames();  // the catalogue, then "User 1" .. "User 16"

// The stage descriptors' building blocks: a parameter in card row `row`
// taking `span` columns; a knob stepping by `step`; a choice (never a
// modulation target).
ParamInfo stageParam (ParamInfo p, int row, int span = 1, bool modulatable = true);
ParamInfo stageKnob (const char* id, const char* name, float lo, float hi, float def, int row, const char* unit = "",
                     float step = 1.0f);
ParamInfo stageChoice (const char* id, const char* name, const juce::StringArray& options, int def, int row, int span = 1);

// A choice or stepped value as the stages read it: halves away from zero.
inline int stageInt (float v) noexcept { return (int) std::lround (v); }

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
