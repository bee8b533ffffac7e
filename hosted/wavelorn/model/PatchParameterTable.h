#pragma once

// The patch parameter table: the one place where Wavelorn's 442 patch
// parameters are defined. A row's position is the parameter's index in the
// engines, the host parameters, the presets and the note layers. Built once,
// on first use, and read without locks from any thread afterwards.

#include <vector>

namespace brvl_wavelorn
{

enum class PatchParameterKind : int
{
    plain = 0,          // an amount; a percentage of 127 when the range ends at 127
    bipolar = 1,        // centred on 64, shown signed
    percent = 2,        // value * 100 / 127
    bipolarPercent = 3, // centred on 64, shown without a plus sign
    choice = 4          // selects entry (value - minValue) of the row's value list
};

struct PatchParameterDef
{
    const char* id;
    const char* name;
    const char* description;
    const char* section; // editor panel; empty for rows no panel shows
    int page;            // 110 .. 115
    int index;           // 0 .. 127 within the page
    int minValue;
    int maxValue;
    int defaultValue;
    PatchParameterKind kind;
    const char* valueList; // key of the row's value list, empty unless a choice
};

constexpr int numPatchParameters = 442;

const std::vector<PatchParameterDef>& getPatchParameterDefs();

// Byte offset of a row in the 512-byte patch record (pages 112, 113, 110, 111
// in that order); -1 for the pages that have no place in the record.
inline int recordOffset (const PatchParameterDef& row) noexcept
{
    switch (row.page)
    {
        case 112: return row.index;
        case 113: return 128 + row.index;
        case 110: return 256 + row.index;
        case 111: return 384 + row.index;
        default: return -1;
    }
}

// The value a row rests at: 64 for the centred kinds, the bottom otherwise.
inline int neutralValue (const PatchParameterDef& row) noexcept
{
    return row.kind == PatchParameterKind::bipolar || row.kind == PatchParameterKind::bipolarPercent ? 64
                                                                                                     : row.minValue;
}

} // namespace brvl_wavelorn
