#pragma once

// Lookups over the patch parameter table: id to row, the scope of a row and
// the rows of each scope. Each structure is a function-local static built on
// first use; the engines call every lookup once while they are constructed so
// that no first use falls on the audio thread.

#include "hosted/wavelorn/model/IdIndexMap.h"

#include <cstdint>
#include <vector>

namespace brvl_wavelorn
{

enum class ParameterScope : std::uint8_t
{
    voice = 0,  // stored per note layer, drives the voices
    effect = 1, // stored per note layer, drives the layer's effect section
    global = 2  // one value for the whole instrument
};

const IdIndexMap& patchParameterIdMap();

// The row of an id (exact, case-sensitive), -1 when no row has it.
int findPatchParameterIndex (const char* id) noexcept;
int findPatchParameterIndex (const juce::String& id) noexcept;

// The scope of a row; voice for an index outside the table.
ParameterScope parameterScope (int row) noexcept;

// The rows of one scope in table order (only the low byte of the code counts).
const std::vector<int>& parametersOfScope (int scope) noexcept;

// The ids the editor never shows as a control.
bool isHiddenParameter (const juce::String& id);

} // namespace brvl_wavelorn
