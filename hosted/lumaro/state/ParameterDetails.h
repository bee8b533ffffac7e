#pragma once

// The description of every Lumaro control: range, default, how the engine
// and the displays scale it, and its display text. One read-only table,
// built on first use.

#include <map>
#include <string>
#include <vector>

namespace brvl_lumaro
{
struct OptionNames
{
    const char* const* names = nullptr;
    int count = 0;

    bool empty() const { return names == nullptr || count <= 0; }
    // The entry for a stored value, or null when the value has no entry.
    const char* nameFor (float value) const;
};

struct ValueDetails
{
    enum ValueScale { kIndexed, kLinear, kQuadratic, kCubic, kQuartic, kSquareRoot, kExponential };

    std::string id;
    int sinceVersion = 0;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    float postOffset = 0.0f;
    float displayMultiplier = 1.0f;
    ValueScale valueScale = kLinear;
    bool displayReciprocal = false;
    std::string displayUnits;
    std::string displayName;
    OptionNames optionNames;
    std::string localDescription;

    // The value clamped to the range; a non-finite value gives the default.
    float clampToRange (float v) const;
};

// The display curve of a scale (the square, cube, ..., base^v of a stored
// value); indexed and linear values pass unchanged.
double applyDisplayScale (ValueDetails::ValueScale scale, double value, double exponentialBase = 2.0);

class Parameters
{
public:
    // The record of an id. An unknown id (a programming error) returns a
    // neutral record with an empty id and is remembered for the tests.
    static const ValueDetails& getDetails (const std::string& id);
    static bool isParameter (const std::string& id);
    // All records in list order: version of introduction, then id.
    static const std::vector<const ValueDetails*>& getDetailsList();
    static int size();

    static std::vector<std::string> unknownLookups();
    static void clearUnknownLookups();
};

// "1.5.5" style numbers as major × 65536 + minor × 256 + patch.
constexpr int versionCode (int major, int minor, int patch) { return major * 65536 + minor * 256 + patch; }
} // namespace brvl_lumaro
