/*
 * Sorts the patch parameter rows into voice, effect and global scopes, and answers by id which row
 * a parameter occupies. Every table here derives from getPatchParameterDefs: scopeTable classifies
 * each row once, parametersOfScope regroups that result by scope, and patchParameterIdMap indexes
 * the ids on its own. Each is built on its first call and only read afterwards, so the first call
 * pays for the allocations and for any table it depends on. Scopes and hidden ids are matched by
 * spelling, so renaming an id or section in the table needs the same change here.
 */
#include "hosted/wavelorn/model/PatchParameterLookups.h"

#include "hosted/wavelorn/model/PatchParameterTable.h"

#include <array>
#include <cstring>

namespace brvl_wavelorn
{
namespace
{
// Compares characters rather than pointers, so equal literals from different source files still
// match. The match is exact and case-sensitive, and text must not be null because strcmp reads it.
// An empty text, as in rows without a section, simply matches none of the options used here.
bool oneOf (const char* text, std::initializer_list<const char*> options) noexcept
{
    for (auto* o : options)
        if (std::strcmp (text, o) == 0)
            return true;
    return false;
}

// Decides by section first and by single ids where a section is mixed. The "input" section is such
// a case: InputRingmodulator is an effect row while the other input rows are listed one by one as
// global.
ParameterScope scopeOfRow (const PatchParameterDef& row) noexcept
{
    // KeyMode, ClockTempo and ControlSmoothMode have to be named because their section, "common",
    // also holds voice rows such as Transpose and PortamentoTime.
    if (std::strcmp (row.section, "arp") == 0
        || oneOf (row.id, { "KeyMode", "ClockTempo", "InputMode", "InputSelect", "InputFollowerMode",
                            "InputFollowerAttack", "InputFollowerRelease", "InputFollowerLevel", "ControlSmoothMode" }))
        return ParameterScope::global;
    // SecondOutputBalance is named because it sits in section "amp", whose other rows, such as
    // PatchVolume and Panorama, belong to the voices.
    if (oneOf (row.section, { "distortion", "filterBank", "vocoder", "character", "eq", "phaser", "chorus", "delay",
                              "reverb", "granulator", "fx" })
        || oneOf (row.id, { "InputRingmodulator", "SecondOutputBalance" }))
        return ParameterScope::effect;
    // The fallback also takes rows with an empty section, such as Category1, and any new section
    // not named above. A new effect section must therefore be added to the list, or its rows
    // silently become voice parameters.
    return ParameterScope::voice;
}

// Position i holds the scope of table row i. The string comparisons run only during the first
// call, so later lookups cost one index.
const std::vector<ParameterScope>& scopeTable()
{
    static const std::vector<ParameterScope> table = [] {
        std::vector<ParameterScope> t;
        // Every row pushes exactly one entry, which keeps the positions equal to the row numbers;
        // skipping a row here would shift the scope of all later ones.
        for (auto& row : getPatchParameterDefs())
            t.push_back (scopeOfRow (row));
        return t;
    }();
    return table;
}
} // namespace

// Maps each id to its position in the table, for example "Osc1Shape" to 1. The language guarantees
// that simultaneous first calls build the map once, with the other callers waiting until it is
// ready.
const IdIndexMap& patchParameterIdMap()
{
    static const IdIndexMap map = [] {
        IdIndexMap m;
        const auto& defs = getPatchParameterDefs();
        for (int i = 0; i < (int) defs.size(); ++i)
            m.add (defs[(size_t) i].id, i);
        return m;
    }();
    return map;
}

int findPatchParameterIndex (const char* id) noexcept { return patchParameterIdMap().find (id); }

int findPatchParameterIndex (const juce::String& id) noexcept { return patchParameterIdMap().find (id); }

// An index is checked against both ends before use, so -1 from a failed findPatchParameterIndex
// can be passed straight in and gives voice. That makes voice an ambiguous answer: a caller that
// must tell a missing id from a real voice row has to test the index itself. As the function is
// noexcept, a failed allocation while the table is first built ends the program.
ParameterScope parameterScope (int row) noexcept
{
    const auto& t = scopeTable();
    return row >= 0 && row < (int) t.size() ? t[(size_t) row] : ParameterScope::voice;
}

// Returns a reference to a list that lives until program exit, so callers can iterate it without
// copying. The global list, for example, starts with rows 148 (KeyMode), 149 (ControlSmoothMode)
// and 198 (ArpPatternSelct).
const std::vector<int>& parametersOfScope (int scope) noexcept
{
    // The array size matches the three ParameterScope values, which serve directly as indices. A
    // fourth scope would write past the end unless this size and the limit in the return statement
    // grow with it.
    static const std::array<std::vector<int>, 3> byScope = [] {
        std::array<std::vector<int>, 3> l;
        const auto& t = scopeTable();
        // Walking the rows upwards leaves each list in ascending order, and each row lands in
        // exactly one list.
        for (int i = 0; i < (int) t.size(); ++i)
            l[(size_t) t[(size_t) i]].push_back (i);
        return l;
    }();
    // Gives unknown codes a lasting empty vector to refer to, so callers can loop over the result
    // without a check.
    static const std::vector<int> none;
    // Masking also makes a negative code non-negative, so one upper bound is enough below. For
    // example 0x102 becomes 2 and selects the global rows, while -1 becomes 255 and gives the
    // empty list.
    const int s = scope & 0xff;
    return s < 3 ? byScope[(size_t) s] : none;
}

// Being hidden changes nothing else: the row keeps its index and its scope. ControlSmoothMode, for
// instance, is hidden here and still global in scopeOfRow. An id that is not in the table gives
// false, the same answer as a visible one.
bool isHiddenParameter (const juce::String& id)
{
    // The entries must be spelled exactly like the table ids, since contains is case-sensitive by
    // default; a misspelled entry would hide nothing and raise no error. Each query scans the list
    // from the start.
    static const juce::StringArray hidden { "Osc1WavetableInternalDetune",
                                            "Osc2WavetableInternalDetune",
                                            "Osc2HypersawFilterenvPitch",
                                            "Osc2WavetableFilterenvPitch",
                                            "Osc2WavetableFilterenvFm",
                                            "Osc2WavetableFmAmount",
                                            "Osc2WavetableFmModeWavetable",
                                            "Osc3Backupmode",
                                            "OscillatorsSelect",
                                            "OscillatorsBackupkeymode",
                                            "Lfo1Backupshape",
                                            "Lfo2Backupshape",
                                            "Lfo3Backupshape",
                                            "ArpeggiatorBackupmode",
                                            "LfosSelect",
                                            "FxUpperSelect",
                                            "FxLowerSelect",
                                            "AssignsSlotSelect",
                                            "FilterSelect",
                                            "ControlSmoothMode",
                                            "ChorusMix2",
                                            "ChorusSpeed",
                                            "ChorusDistance",
                                            "ChorusAmount",
                                            "ChorusMicAngle",
                                            "ChorusLowhighBal",
                                            "ChorusXOver",
                                            "ChorusFeedback",
                                            "DelayTapeDelayTime",
                                            "DelayTapeDelayFeedback",
                                            "DelayTapeDelayCenterFrequency",
                                            "DelayTapeDelayBandwidth",
                                            "DelayTapeDelayRatio",
                                            "DelayTapeDelayLeftClock",
                                            "DelayTapeDelayRightClock",
                                            "DelayLfoShape",
                                            "ReverbClock",
                                            "PatchDistortionQuality",
                                            "PatchDistortionTone64",
                                            "FilterBankCombFrequency",
                                            "FilterBankFilterFrequency",
                                            "FilterBankVowelFrequency",
                                            "FilterBankShapeL",
                                            "FilterBankShapeR",
                                            "FilterBankFilterType" };
    return hidden.contains (id);
}

} // namespace brvl_wavelorn
