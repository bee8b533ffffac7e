#pragma once

// Small routines several generators share: the Doreruriz sound kinds, a
// weighted pick from the dice, and the fixed drum lanes as Piano Roll texts.

#include "generators/PatchSketch.h"

#include <utility>
#include <vector>

namespace brimvale::presets
{
// "Chord", "Growl", "Pluck", "Pad": a kind is its index here.
juce::StringArray getDorerurizKinds();

// One draw; the last value when float error leaves the walk just short.
int pickWeighted (Dice& dice, const std::vector<std::pair<int, float>>& choices);

struct RollNote
{
    double start;
    double length;
    int note;
    float velocity;
};

// "PR1" then " start:length:note:velocity" per note (4, 4, 0 and 3 decimals).
juce::String makeRollText (const std::vector<RollNote>& notes);

// One setting of a fixed patch: an option text when `option` is set, else the value.
struct FixedSetting
{
    const char* param;
    float value;
    const char* option = nullptr;

    FixedSetting (const char* p, float v) : param (p), value (v) {}
    FixedSetting (const char* p, const char* o) : param (p), value (0.0f), option (o) {}
};

// In list order, through the sketch's clamped set and case-blind choice.
void applySettings (PatchSketch& sketch, int moduleId, std::initializer_list<FixedSetting> settings);

juce::String makeKickRollText (double noteLength);      // 24 notes on 36
juce::String makeHatRollText (double noteLength);       // 32 notes on 84
juce::String makeSparseHatRollText (double noteLength); // 13 notes on 84
} // namespace brimvale::presets
