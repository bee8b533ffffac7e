#pragma once

#include <array>
#include <string>

namespace brvl_kestrel
{
constexpr int numParameters = 102;

using ParameterValues = std::array<float, numParameters>;

// One row of the parameter list: display name, the short id older preset
// files carry, the default normalised value and whether hosts may automate it.
struct ParameterSpec
{
    const char* name;
    const char* legacyId;
    float defaultValue;
    bool automatable;
};

const ParameterSpec& parameterSpec (int index);

// The "Init" sound.
void makeDefaultValues (ParameterValues& values);
const ParameterValues& defaultValues();

// Index of the first parameter whose legacy id equals the text exactly, or -1.
int legacyIdIndex (const char* text);

// The text a host or the editor shows for a parameter's normalised value.
std::string formatParameterValue (int index, float value);

// Quantizers the engine shares with the value texts, so that a text always
// names the step that sounds.
int divisionIndex20 (float value);
int bendSemitones (float value);
int delayDivisionIndex (float value);
int gatePatternBits (float value);
double stepLengthBeats (int divisionIndex);
} // namespace brvl_kestrel
