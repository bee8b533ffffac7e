/*
 * Rewrites modules of saved patches into current types, values and parameter ids.
 * migrateLegacyModule picks at most one branch by the module's type, in some cases also by which
 * parameters the element holds, and returns the changes without touching the XML. A type that
 * matches no branch comes back unchanged with empty lists. Two constant tables answer the separate
 * lookups for old modulation sockets and old option texts.
 */
#include "engine/LegacyMigration.h"

#include <climits>
#include <cmath>

namespace
{
// A row either names a depth parameter or has nullptr there and carries a fixedDepth, 0.5 in both
// such rows. The search returns the first match, so a second row for the same type and socket
// would never be reached. Callers get a pointer into this table, which lives as long as the
// program.
const LegacyModInput legacyModInputs[] = {
    { "osc.chordwavetable", "posIn", "position", "posDepth", 0.01f, 100.0f, 0.0f },
    { "osc.chordwavetable", "morphIn", "morph", "morphDepth", 0.01f, 100.0f, 0.0f },
    { "osc.complex", "timbreIn", "timbre", "timbreMod", 0.01f, 0.0f, 0.0f },
    { "util.crossfade", "fadeIn", "fade", "modDepth", 0.01f, 0.0f, 0.0f },
    { "filter.formant", "vowelIn", "vowel", "vowelMod", 0.01f, 0.0f, 0.0f },
    { "osc.formant", "vowelIn", "vowel", "vowelMod", 0.01f, 0.0f, 0.0f },
    { "osc.wavetable", "posIn", "position", "posMod", 0.01f, 0.0f, 0.0f },
    { "osc.warp", "shapeIn", "shape", "shapeMod", 0.01f, 0.0f, 0.0f },
    { "osc.wind", "breathIn", "breath", "breathMod", 1.0f / 150.0f, 0.0f, 0.0f },
    { "osc.pd", "dcwIn", "dcw", "dcwMod", 0.01f, 0.0f, 0.0f },
    { "util.panning", "panMod", "pan", nullptr, 0.0f, 0.0f, 0.5f },
    { "fx.stereowidth", "widthMod", "width", nullptr, 0.0f, 0.0f, 0.5f },
};
} // namespace

const LegacyModInput* findLegacyModInput (const juce::String& typeId, const juce::String& socketId)
{
    for (auto& row : legacyModInputs)
        if (typeId == row.type && socketId == row.socket)
            return &row;
    return nullptr;
}

namespace
{
// Texts are compared exactly, case included. Several texts may share an index: for keySync both
// "Free Run" and "Off" give 0.
const LegacyChoiceText legacyChoiceTexts[] = {
    { "osc.grand", "mode", "Mode A", 0 },
    { "osc.grand", "mode", "Mode B", 1 },
    { "fx.tollbell", "mode", "A", 0 },
    { "fx.tollbell", "mode", "B", 1 },
    { "osc.spectralresynth", "reassign", "Off", 0 },
    { "osc.spectralresynth", "reassign", "On", 1 },
    { "util.spectrumcompare", "view", "1 + 2 + Delta", 0 },
    { "util.spectrumcompare", "view", "1 + 2", 1 },
    { "util.spectrumcompare", "view", "Delta Only", 2 },
    { "util.spectrumcompare", "view", "1 Only", 3 },
    { "util.spectrumcompare", "view", "2 Only", 4 },
    { "util.spectrumcompare", "precision", "FFT", 0 },
    { "util.spectrumcompare", "precision", "Reassigned", 1 },
    { "util.spectrumcompare", "hold", "On", 2 },
    { "util.spectrogram", "window", "Blackman-Harris", 1 },
    { "util.dxlfo", "keySync", "Free Run", 0 },
    { "util.dxlfo", "keySync", "Key Sync", 1 },
    // Briefly saved under these names.
    { "util.dxlfo", "keySync", "Off", 0 },
    { "util.dxlfo", "keySync", "On", 1 },
};

// Keeps a missing parameter apart from one whose value is empty, a difference the migration
// branches depend on.
struct ParamLookup
{
    bool found = false;
    juce::String value;
};

// The "value" of the last "Param" child with this id.
ParamLookup findParamValue (const juce::XmlElement& module, const juce::String& id)
{
    ParamLookup result;
    for (auto* p : module.getChildWithTagNameIterator ("Param"))
    {
        if (p->getStringAttribute ("id") == id)
        {
            result.found = true;
            result.value = p->getStringAttribute ("value");
        }
    }
    return result;
}

// Unlike findParamValue, this looks at every duplicate: an earlier "A" counts even when a later
// Param with the same id says something else.
bool anyParamValueIs (const juce::XmlElement& module, const juce::String& id, std::initializer_list<const char*> texts)
{
    for (auto* p : module.getChildWithTagNameIterator ("Param"))
        if (p->getStringAttribute ("id") == id)
            for (auto* t : texts)
                if (p->getStringAttribute ("value") == t)
                    return true;
    return false;
}

// A leading decimal integer: blanks and a sign allowed, the rest ignored, 0
// when there are no digits; held inside the range of int.
int readLeadingInteger (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    juce::int64 value = 0;
    while (*p >= '0' && *p <= '9')
    {
        // Held at 2147483648, one above INT_MAX, so that the negated value can still reach INT_MIN
        // and the next multiplication by ten cannot overflow 64 bits. "99999999999" ends as
        // 2147483647, and with a minus sign as -2147483648.
        value = juce::jmin ((juce::int64) INT_MAX + 1, value * 10 + (juce::int64) (p.getAndAdvance() - '0'));
    }
    value = negative ? -value : value;
    return (int) juce::jlimit ((juce::int64) INT_MIN, (juce::int64) INT_MAX, value);
}

float readNumber (const juce::String& text)
{
    const double v = text.getDoubleValue();
    // Clamped before narrowing, so 1e300 becomes 3e38 and not a float infinity; infinities and NaN
    // become 0.
    return std::isfinite (v) ? (float) juce::jlimit (-3.0e38, 3.0e38, v) : 0.0f;
}

void migrateEqCurve (const juce::XmlElement& e, LegacyMigration& m)
{
    // The fallback serves only an absent parameter; one present with an empty value keeps it.
    auto valueOr = [&e] (const char* id, const char* fallback) {
        auto found = findParamValue (e, id);
        return found.found ? found.value : juce::String (fallback);
    };
    const auto range = valueOr ("range", "96 dB");
    const auto speed = valueOr ("speed", "Medium");
    const auto peak = valueOr ("peak", "On");
    const auto fft = valueOr ("fft", "4096");
    const auto reassign = valueOr ("reassign", "Off");

    const int n = readLeadingInteger (fft);
    m.type = "util.spectrumcompare";
    // Numbers are read from the front of the text, so "96 dB" gives 96, then held to 24..140. The
    // fft size becomes a step: 8192 and up 3, 4096 gives 2, 2048 gives 1, and anything smaller or
    // without digits 0.
    m.extraValues = {
        { "view", 3.0f },
        { "delta", 0.0f },
        { "range", juce::jlimit (24.0f, 140.0f, (float) readLeadingInteger (range)) },
        { "top", 6.0f },
        { "speed", speed == "Fast" ? 1.0f : (speed == "Slow" ? 3.0f : 2.0f) },
        { "hold", peak == "On" ? 1.0f : 0.0f },
        { "fft", n >= 8192 ? 3.0f : (n >= 4096 ? 2.0f : (n >= 2048 ? 1.0f : 0.0f)) },
        { "precision", reassign == "On" ? 1.0f : 0.0f },
    };
    // range, speed and fft are also ids in extraValues, so the old texts move to names of their
    // own and do not share an id with the new numbers.
    m.renames = { { "range", "_eqRange" },
                  { "speed", "_eqSpeed" },
                  { "peak", "_eqPeak" },
                  { "fft", "_eqFft" },
                  { "reassign", "_eqReassign" } };
}

float spectrogramAccuracy (float maxShift)
{
    if (std::isnan (maxShift))
        maxShift = 0.0f;
    float a;
    // Catches zero and negative shifts before the logarithms. The result 2 is also what the
    // formula gives at 0.1, so there is no jump.
    if (maxShift < 0.1f)
    {
        a = 2.0f;
    }
    else
    {
        const float c = juce::jmin (maxShift, 4.0f);
        // Tenfold steps below 1 and fourfold steps above, meeting at 1. Scaled to percent in
        // tenths: shift 0.1 gives 100, 1 gives 50, 2 gives 25, and 4 or more gives 0.
        a = c < 1.0f ? 1.0f - std::log10 (c) : 1.0f - std::log (c) / std::log (4.0f);
    }
    return std::round (a * 0.5f * 1000.0f) * 0.1f;
}

juce::String chordwickType (const juce::String& mode)
{
    if (mode.containsOnly ("0123456789."))
    {
        const float f = mode.getFloatValue();
        // The clamp keeps the conversion to int in range, and the fraction is cut off: "1.9"
        // counts as 1, the scale type. A missing mode arrives as empty text and ends as manual.
        const int n = std::isfinite (f) ? (int) juce::jlimit (-1.0f, 1000.0f, f) : 0;
        return n == 1 ? "plugin.chordwick.scale" : (n == 2 ? "plugin.chordwick.pernote" : "plugin.chordwick.manual");
    }
    if (mode == "Scale")
        return "plugin.chordwick.scale";
    if (mode == "Per Note")
        return "plugin.chordwick.pernote";
    return "plugin.chordwick.manual";
}
} // namespace

int findLegacyChoiceIndex (const juce::String& typeId, const juce::String& paramId, const juce::String& text)
{
    for (auto& row : legacyChoiceTexts)
        if (typeId == row.type && paramId == row.param && text == row.text)
            return row.index;
    return -1;
}

LegacyMigration migrateLegacyModule (const juce::String& type, const juce::XmlElement& e)
{
    LegacyMigration m;
    m.type = type;

    if (type == "osc.feltpiano")
    {
        // Three types merge into osc.piano and are told apart by model alone: 0 here, 1 for
        // osc.midpiano, 2 for osc.hardpiano.
        m.type = "osc.piano";
        m.extraValues = { { "model", 0.0f } };
    }
    else if (type == "util.eqcurve")
    {
        migrateEqCurve (e, m);
    }
    else if (type == "util.spectrogram" && findParamValue (e, "maxShift").found
             && ! findParamValue (e, "accuracy").found)
    {
        // Reached only when accuracy is absent, so a value already saved under that id is not
        // replaced.
        m.extraValues = { { "accuracy", spectrogramAccuracy (readNumber (findParamValue (e, "maxShift").value)) } };
    }
    else if (type == "osc.dualvco")
    {
        m.type = "osc.dualvcoanalog";
        m.extraValues = { { "engine", 1.0f }, { "preset", -1.0f } };
        static const char* const oldIds[] = { "wave1", "pw1",  "scale1", "wave2",  "pitch2",   "scale2",
                                              "fine",  "level1", "level2", "analog", "pitchMod", "glide" };
        for (auto* id : oldIds)
        {
            const juce::String old (id);
            // Prefixes "o" and capitalises the first letter: "pw1" becomes "oPw1".
            m.renames.push_back ({ old, "o" + old.substring (0, 1).toUpperCase() + old.substring (1) });
        }
    }
    else if (type == "osc.dualvcoanalog" && ! findParamValue (e, "engine").found)
    {
        // A missing engine parameter marks the form to convert. Its presets move up by one, 0 to 1
        // and 5 to 6, while negative ones such as -1 stay. With no preset saved the value is 1.
        const auto preset = findParamValue (e, "preset");
        float value = 1.0f;
        if (preset.found)
        {
            const float p = readNumber (preset.value);
            value = p >= 0.0f ? p + 1.0f : p;
        }
        m.extraValues = { { "engine", 0.0f }, { "preset", value } };
    }
    else if (type == "osc.midpiano")
    {
        m.type = "osc.piano";
        m.extraValues = { { "model", 1.0f } };
    }
    else if (type == "osc.hardpiano")
    {
        m.type = "osc.piano";
        m.extraValues = { { "model", 2.0f } };
    }
    else if (type == "fx.tollbell" && anyParamValueIs (e, "mode", { "A", "B" }))
    {
        m.extraValues = { { "engine", 2.0f } };
    }
    else if (type == "plugin.chordwick.chord")
    {
        m.type = chordwickType (findParamValue (e, "mode").value);
    }
    return m;
}
