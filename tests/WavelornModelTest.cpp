// The patch parameter table, its value lists and lookups.

#include "hosted/wavelorn/model/IdIndexMap.h"
#include "hosted/wavelorn/model/PatchParameterLookups.h"
#include "hosted/wavelorn/model/PatchParameterTable.h"
#include "hosted/wavelorn/model/ValueLists.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace brvl_wavelorn;

// Checks the patch parameter table, the text lists its choice rows name, and the lookups that go
// from an id to a row index, a scope or a record offset. The first test walks the whole table and
// resolves the list key of each choice row, which ties the table to the lists. The later tests
// spot-check rows, scopes, list entries and the id map through small case tables. Row indexes such
// as 148 and 425 are pinned, so inserting or moving a row can break several expectations at once.
TEST (WavelornModel, TableRowsAreUniqueConsistentAndFitTheirLists)
{
    const auto& defs = getPatchParameterDefs();
    // A wrong size ends the test here, because the fixed indexes 148 and 424 below could read past
    // the end of a shorter table.
    ASSERT_EQ (defs.size(), 442u);
    EXPECT_STREQ (defs.front().id, "Osc1HypersawDensity");
    EXPECT_STREQ (defs.back().id, "SoftKnob2ConfigValue");
    EXPECT_STREQ (defs[148].id, "KeyMode");
    // Repeated calls must hand out the same object; a table built anew for each call would show a
    // different address.
    EXPECT_EQ (&defs, &getPatchParameterDefs());

    std::set<std::string> ids;
    std::map<int, int> rowsPerPage;
    int longerLists = 0;
    for (auto& row : defs)
    {
        EXPECT_TRUE (ids.insert (row.id).second) << row.id;
        EXPECT_LE (row.minValue, row.defaultValue) << row.id;
        EXPECT_LE (row.defaultValue, row.maxValue) << row.id;
        EXPECT_GE (row.minValue, 0) << row.id;
        EXPECT_LE (row.maxValue, 127) << row.id;
        // The equality works both ways: a choice row must name a list, and a row of another kind
        // must leave the key empty.
        EXPECT_EQ (row.kind == PatchParameterKind::choice, row.valueList[0] != 0) << row.id;
        ++rowsPerPage[row.page];
        if (row.kind == PatchParameterKind::choice)
        {
            // Both ends count, so a row running from 0 to 1 needs two texts.
            const int range = row.maxValue - row.minValue + 1;
            const auto& list = getValueTextList (row.valueList);
            // A misspelled key also fails here: it yields an empty list, while the range is at
            // least 1 once the minimum does not exceed the maximum.
            EXPECT_GE (list.size(), range) << row.id << " " << row.valueList;
            longerLists += list.size() > range ? 1 : 0;
        }
    }
    // The counts add up to the 442 rows: 84 + 97 + 140 + 108 + 2 + 11. Comparing whole maps also
    // catches a row on a page not named here.
    const std::map<int, int> expectedPages { { 110, 84 },  { 111, 97 }, { 112, 140 },
                                             { 113, 108 }, { 114, 2 },  { 115, 11 } };
    EXPECT_EQ (rowsPerPage, expectedPages);
    // Most choice lists fill their range exactly; a few are longer and the
    // rows show their first entries.
    EXPECT_GT (longerLists, 0);
    EXPECT_STREQ (defs[424].description, ""); // the deprecated row has no host name
    // Unique ids alone do not prove this, since two different ids can still share a hash.
    EXPECT_TRUE (patchParameterIdMap().hashesDistinct());
}

// The names the editor's controls and the host's parameter list show, where
// they say more than the id.
TEST (WavelornModel, RowsCarryTheirControlAndHostNames)
{
    // A nullptr name or description means that column is not compared for the row.
    const struct
    {
        const char* id;
        const char* name;
        const char* description;
    } cases[] = {
        { "Osc1WavetableWavetableindex", "Osc1 Wavetable/WaveTableIndex", nullptr },
        { "ChorusType", "Chorus/Type", nullptr },
        { "Envelope3Attack", "Envelope 3/Attack", nullptr },
        { "PatchDistortionTrebleBooster", "Patch Distortion/Treble Booster", nullptr },
        { "Osc1Semitone", nullptr, "Oscillator 1 Semitone" },
        { "FilterEnvDecay", nullptr, "Filter Envelope/Decay" },
        { "AmpEnvRelease", nullptr, "Amplifier Envelope/Release" },
        { "Lfo2Shape", nullptr, "LFO 2/Waveform Shape" },
        { "ReverbPredelay", nullptr, "Reverb/Predelay" },
        { "Resonance1Velocity", nullptr, "Velocity > Filter 1 Resonance" },
        { "Cutoff1Lfo2Amount", nullptr, "LFO 2 > Cutoff 1" },
        { "DlyDepth", "Dly Depth ", "Delay LFO Depth" },
        { "Osc2HypersawCrossoscsyncfreq", "Osc2 Multi Saw/CrossOscSyncFreq", "Oscillator 2 Sync Frequency" },
        { "Assign4Amount", nullptr, "Assign Slot 4/Amount 1" },
        { "Assign4Amount2", nullptr, "Mod Matrix Assign Slot 4/Amount 2" },
    };
    for (const auto& c : cases)
    {
        const int i = findPatchParameterIndex (c.id);
        // A missing id gives -1, which the cast to size_t below would turn into a huge index, so
        // the test must stop first.
        ASSERT_GE (i, 0) << c.id;
        const auto& row = getPatchParameterDefs()[(size_t) i];
        if (c.name != nullptr)
            EXPECT_STREQ (row.name, c.name) << c.id;
        if (c.description != nullptr)
            EXPECT_STREQ (row.description, c.description) << c.id;
    }
}

TEST (WavelornModel, ScopesAndLookups)
{
    EXPECT_EQ (parametersOfScope (0).size(), 221u);
    EXPECT_EQ (parametersOfScope (1).size(), 107u);
    EXPECT_EQ (parametersOfScope (2).size(), 114u);
    // A scope's list holds row indexes, not ids; 148 is the KeyMode row checked in the first test.
    EXPECT_EQ (parametersOfScope (2).front(), 148);
    EXPECT_EQ (parametersOfScope (2 + 256).size(), 114u); // only the low byte counts

    struct Case
    {
        const char* id;
        int index;
        ParameterScope scope;
    };
    const Case cases[] = { { "Osc1HypersawDensity", 0, ParameterScope::voice },
                           { "osc1hypersawdensity", -1, ParameterScope::voice },
                           { "ClockTempo", 425, ParameterScope::global },
                           { "ReverbPredelay", 195, ParameterScope::effect },
                           { "Osc1Shape", 1, ParameterScope::voice },
                           { "Step32Bitfield", 302, ParameterScope::global },
                           { "SecondOutputBalance", 144, ParameterScope::effect } };
    for (auto& c : cases)
    {
        EXPECT_EQ (findPatchParameterIndex (c.id), c.index) << c.id;
        // For an id that is not found, the scope in its case is only a filler and goes unchecked.
        if (c.index >= 0)
            EXPECT_EQ (parameterScope (c.index), c.scope) << c.id;
    }
    EXPECT_EQ (parameterScope (-1), ParameterScope::voice);
    // Row 441 is the last, so 442 is the first index past the end; like -1, it falls back to
    // voice.
    EXPECT_EQ (parameterScope (442), ParameterScope::voice);
    EXPECT_TRUE (isHiddenParameter ("ChorusMix2"));
    EXPECT_FALSE (isHiddenParameter ("chorusmix2"));

    EXPECT_EQ (recordOffset (getPatchParameterDefs()[0]), 17);   // 112/17
    EXPECT_EQ (recordOffset (getPatchParameterDefs()[407]), -1); // page 115
}

TEST (WavelornModel, ValueListsByKeyAndFitting)
{
    struct Case
    {
        const char* key;
        int size;
        int index;
        const char* text;
    };
    // Entries need not follow one formula or be unique. In the degree list, steps of 180/64 from
    // the centre at 64 give 174.4 at 126, shown as +174, but 177.2 at 127, where the text is +180.
    // The send list has the same text at 19 and 20, so a text cannot always be turned back into
    // one index.
    const Case cases[] = {
        { "OnOff", 2, 1, "On" },
        { "0-16OnOff", 17, 16, "16" },
        { "-180Degree+180Degree", 128, 64, "+0^" },
        { "-180Degree+180Degree", 128, 0, "-180^" },
        { "-180Degree+180Degree", 128, 126, "+174^" },
        { "-180Degree+180Degree", 128, 127, "+180^" },
        { "send", 128, 19, "-20.6dB" },
        { "send", 128, 20, "-20.6dB" },
        { "send", 128, 127, "Effect" },
        { "numArpClockdividers", 18, 0, "" },
        { "numArpClockdividers", 18, 1, "1/128" },
        { "NameDistortionModes", 26, 15, "Sine Fold " },
        { "filterKeytrackBase", 128, 60, "C4" },
        { "filterKeytrackBase", 128, 127, "G9" },
        { "nameCombFilter", 97, 96, "C8" },
        { "oscWave", 64, 63, "Wave 64" },
        { "lfoShape", 68, 6, "Wave 3" },
        { "osc3Mode", 68, 67, "Wave 64" },
        { "modmatrixDest", 128, 88, "88" },
        { "modmatrixSource", 40, 39, "Envelope 4" },
        { "wavetablesNames", 100, 99, "Domina7rix" },
        { "softknobName", 88, 87, "Speaker" },
    };
    for (auto& c : cases)
    {
        const auto& list = getValueTextList (c.key);
        // The size needs its own check: a JUCE StringArray returns an empty string for an index
        // out of range, which would match the genuinely empty first entry of numArpClockdividers.
        EXPECT_EQ (list.size(), c.size) << c.key;
        EXPECT_EQ (list[c.index], juce::String (c.text)) << c.key << " " << c.index;
        EXPECT_EQ (&list, &getValueTextList (c.key));
    }
    for (auto* unknown : { "", "onoff", "NoSuchList" })
    {
        EXPECT_EQ (getValueTextList (unknown).size(), 0) << unknown;
        // Unknown keys share one empty list, so a caller still receives a valid reference.
        EXPECT_EQ (&getValueTextList (unknown), &getValueTextList ("nothing"));
    }

    // Values 1 to 66 need 66 texts, taken from the front of the 68-entry list. The minimum does
    // not shift the start: value 1 shows entry 0, "Off", and value 66 shows entry 65.
    const auto osc3 = fitValueList (getValueTextList ("osc3Mode"), 1, 66, true);
    EXPECT_EQ (osc3.size(), 66);
    EXPECT_EQ (osc3[0], "Off");
    EXPECT_EQ (osc3[65], "Wave 62");
    const auto padded = fitValueList (juce::StringArray { "a", "b" }, 3, 6, true);
    // "a" and "b" serve values 3 and 4; the values left without a text, 5 and 6, are shown as
    // their own numbers.
    EXPECT_EQ (padded, juce::StringArray ({ "a", "b", "5", "6" }));
    EXPECT_EQ (fitValueList (juce::StringArray { "a", "b" }, 3, 6, false).size(), 2);
}

TEST (WavelornModel, IdMapFindsByBytesAndKeepsTheLastEntryOfAnId)
{
    IdIndexMap map;
    map.add ("rate", 0);
    map.add ("shape", 1);
    map.add ("rate", 7);
    // The second add of "rate" replaces 0 with 7 instead of adding an entry, which is why the size
    // below is 2.
    EXPECT_EQ (map.find ("rate"), 7);
    EXPECT_EQ (map.find (juce::String ("shape")), 1);
    EXPECT_EQ (map.find ("Rate"), -1);
    // The cast selects the const char* overload; a null pointer counts as not found.
    EXPECT_EQ (map.find ((const char*) nullptr), -1);
    EXPECT_EQ (map.size(), 2u);
    // With no bytes to mix in, the hash stays at its starting value.
    EXPECT_EQ (fnv1a (""), fnv1aOffsetBasis);
    EXPECT_EQ (fnv1a ("a"), 0xaf63dc4c8601ec8cull); // the standard 64-bit FNV-1a of "a"
}
