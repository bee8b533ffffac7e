/*
 * Runs old patch content through the legacy migration lookups and checks what comes back. The
 * module tests build a small XML element, hand it to migrateLegacyModule, and compare the new
 * type, the extra parameter values and the old-to-new renames. Two table tests then check the
 * plain lookups: an old choice text to its index, and an old modulation socket to its target and
 * depth. The last test goes to SynthModule itself, which has to hold the depth of such a socket
 * after loading. Each test builds its own input, so they can run in any order.
 */
#include "engine/LegacyMigration.h"
#include "engine/SynthModule.h"

#include <gtest/gtest.h>

namespace
{
// A "Module" element with "Param" children given as id, value pairs.
std::unique_ptr<juce::XmlElement> moduleElement (const juce::String& type,
                                                 std::initializer_list<std::pair<const char*, const char*>> params)
{
    auto e = std::make_unique<juce::XmlElement> ("Module");
    e->setAttribute ("type", type);
    // Pairs become separate children in the order given, and a repeated id is not merged. The
    // cases with two "range" or two "mode" params depend on this.
    for (auto& [id, value] : params)
    {
        // The parent element owns the new child, so this pointer is just for filling it in.
        auto* p = e->createNewChildElement ("Param");
        p->setAttribute ("id", id);
        p->setAttribute ("value", value);
    }
    return e;
}

using Values = std::vector<std::pair<juce::String, float>>;
using Renames = std::vector<std::pair<juce::String, juce::String>>;

// One row of the module table, filled by position, so moving a field means reordering every row.
struct Case
{
    const char* description;
    const char* type;
    // The list refers to its pairs without owning them. They live as long as the table whose
    // braces created them, so a Case copied out to outlive that table would be left pointing at
    // dead pairs.
    std::initializer_list<std::pair<const char*, const char*>> params;
    const char* expectedType;
    Values expectedValues;
};

// Compares by position, so the order in which the migration emits its values counts as well as the
// values.
void expectValues (const Values& actual, const Values& expected)
{
    // The sizes have to agree before actual is indexed below. A failure here leaves this helper
    // alone; the calling loop still goes on to its rename check and the next case.
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (actual[i].first, expected[i].first);
        // The tolerance is for computed results such as the 65.1 accuracy; the ids above must
        // match exactly.
        EXPECT_NEAR (actual[i].second, expected[i].second, 1.0e-4f) << expected[i].first;
    }
}

// Expected for every util.eqcurve case, even the one without params, so the list does not depend
// on what the patch holds. "range", "speed" and "fft" are also ids among the new values; without
// the renames old and new values would meet under one id.
const Renames eqCurveRenames { { "range", "_eqRange" },
                               { "speed", "_eqSpeed" },
                               { "peak", "_eqPeak" },
                               { "fft", "_eqFft" },
                               { "reassign", "_eqReassign" } };
} // namespace

// Covers type changes, value conversion and modules that must pass through untouched. A param of
// the newer form stops the conversion: a spectrogram that has "accuracy" or a dual VCO that has
// "engine" gets no extra values. Type names are matched with case, so "OSC.FELTPIANO" stays as it
// is.
TEST (LegacyMigration, ModuleCases)
{
    // Number texts are read from their start and then clamped: "48 dB" gives 48, "200 dB" gives
    // 140, "12 dB" gives 24. For fft, "1024" gives choice 0, "  2048 points" 1 and "16384" 3,
    // while "x" falls to 0 and a missing param gives 2. Repeats differ by module: the eq curve
    // takes the last "range", so 30 then -5 ends at 24, but one old mode among several is enough
    // for the toll bell. An analog preset moves up by one, 3 to 4, except that -1 stays.
    // Chordwick's "2.9" counts as 2.
    const Case cases[] = {
        { "felt piano", "osc.feltpiano", { { "level", "0.4" } }, "osc.piano", { { "model", 0.0f } } },
        { "mid piano", "osc.midpiano", {}, "osc.piano", { { "model", 1.0f } } },
        { "hard piano", "osc.hardpiano", {}, "osc.piano", { { "model", 2.0f } } },
        { "eq curve",
          "util.eqcurve",
          { { "range", "48 dB" }, { "speed", "Fast" }, { "fft", "1024" }, { "reassign", "On" } },
          "util.spectrumcompare",
          { { "view", 3 }, { "delta", 0 }, { "range", 48 }, { "top", 6 }, { "speed", 1 }, { "hold", 1 }, { "fft", 0 },
            { "precision", 1 } } },
        { "eq curve defaults",
          "util.eqcurve",
          {},
          "util.spectrumcompare",
          { { "view", 3 }, { "delta", 0 }, { "range", 96 }, { "top", 6 }, { "speed", 2 }, { "hold", 1 }, { "fft", 2 },
            { "precision", 0 } } },
        { "eq curve range above, slow, no peak, large fft",
          "util.eqcurve",
          { { "range", "200 dB" }, { "speed", "Slow" }, { "peak", "Off" }, { "fft", "16384" } },
          "util.spectrumcompare",
          { { "view", 3 }, { "delta", 0 }, { "range", 140 }, { "top", 6 }, { "speed", 3 }, { "hold", 0 }, { "fft", 3 },
            { "precision", 0 } } },
        { "eq curve range below, text that is no number",
          "util.eqcurve",
          { { "range", "12 dB" }, { "fft", "  2048 points" } },
          "util.spectrumcompare",
          { { "view", 3 }, { "delta", 0 }, { "range", 24 }, { "top", 6 }, { "speed", 2 }, { "hold", 1 }, { "fft", 1 },
            { "precision", 0 } } },
        { "eq curve, last of repeated params counts",
          "util.eqcurve",
          { { "range", "30" }, { "range", "-5" }, { "fft", "x" } },
          "util.spectrumcompare",
          { { "view", 3 }, { "delta", 0 }, { "range", 24 }, { "top", 6 }, { "speed", 2 }, { "hold", 1 }, { "fft", 0 },
            { "precision", 0 } } },
        { "spectrogram maxShift 2", "util.spectrogram", { { "maxShift", "2" } }, "util.spectrogram", { { "accuracy", 25.0f } } },
        { "spectrogram maxShift 0.5", "util.spectrogram", { { "maxShift", "0.5" } }, "util.spectrogram", { { "accuracy", 65.1f } } },
        { "spectrogram maxShift 1", "util.spectrogram", { { "maxShift", "1" } }, "util.spectrogram", { { "accuracy", 50.0f } } },
        { "spectrogram maxShift 9", "util.spectrogram", { { "maxShift", "9" } }, "util.spectrogram", { { "accuracy", 0.0f } } },
        { "spectrogram maxShift 0.05", "util.spectrogram", { { "maxShift", "0.05" } }, "util.spectrogram", { { "accuracy", 100.0f } } },
        { "spectrogram maxShift not a number", "util.spectrogram", { { "maxShift", "nan" } }, "util.spectrogram", { { "accuracy", 100.0f } } },
        { "spectrogram with accuracy", "util.spectrogram", { { "maxShift", "2" }, { "accuracy", "10" } }, "util.spectrogram", {} },
        { "spectrogram without maxShift", "util.spectrogram", { { "window", "1" } }, "util.spectrogram", {} },
        { "dual vco", "osc.dualvco", { { "wave1", "1" } }, "osc.dualvcoanalog", { { "engine", 1 }, { "preset", -1 } } },
        { "dual vco analog preset 3", "osc.dualvcoanalog", { { "preset", "3" } }, "osc.dualvcoanalog", { { "engine", 0 }, { "preset", 4 } } },
        { "dual vco analog preset -1", "osc.dualvcoanalog", { { "preset", "-1" } }, "osc.dualvcoanalog", { { "engine", 0 }, { "preset", -1 } } },
        { "dual vco analog no preset", "osc.dualvcoanalog", {}, "osc.dualvcoanalog", { { "engine", 0 }, { "preset", 1 } } },
        { "dual vco analog with engine", "osc.dualvcoanalog", { { "engine", "1" }, { "preset", "3" } }, "osc.dualvcoanalog", {} },
        { "toll bell mode A", "fx.tollbell", { { "mode", "A" } }, "fx.tollbell", { { "engine", 2 } } },
        { "toll bell any mode B", "fx.tollbell", { { "mode", "B" }, { "mode", "Other" } }, "fx.tollbell", { { "engine", 2 } } },
        { "toll bell current mode", "fx.tollbell", { { "mode", "Bell" } }, "fx.tollbell", {} },
        { "chordwick 1", "plugin.chordwick.chord", { { "mode", "1" } }, "plugin.chordwick.scale", {} },
        { "chordwick 2", "plugin.chordwick.chord", { { "mode", "2" } }, "plugin.chordwick.pernote", {} },
        { "chordwick 2.9", "plugin.chordwick.chord", { { "mode", "2.9" } }, "plugin.chordwick.pernote", {} },
        { "chordwick 7", "plugin.chordwick.chord", { { "mode", "7" } }, "plugin.chordwick.manual", {} },
        { "chordwick huge", "plugin.chordwick.chord", { { "mode", "99999999999999999999999" } }, "plugin.chordwick.manual", {} },
        { "chordwick Scale", "plugin.chordwick.chord", { { "mode", "Scale" } }, "plugin.chordwick.scale", {} },
        { "chordwick Per Note", "plugin.chordwick.chord", { { "mode", "Per Note" } }, "plugin.chordwick.pernote", {} },
        { "chordwick other word", "plugin.chordwick.chord", { { "mode", "per note" } }, "plugin.chordwick.manual", {} },
        { "chordwick no mode", "plugin.chordwick.chord", {}, "plugin.chordwick.manual", {} },
        { "current type", "osc.basic", { { "level", "1" } }, "osc.basic", {} },
        { "case matters", "OSC.FELTPIANO", {}, "OSC.FELTPIANO", {} },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        // The type goes in twice, as the element's attribute and as the argument below.
        const auto e = moduleElement (c.type, c.params);
        const auto m = migrateLegacyModule (c.type, *e);
        EXPECT_EQ (m.type, c.expectedType);
        expectValues (m.extraValues, c.expectedValues);

        // A juce::String makes the comparisons below go by text; two const char pointers would be
        // compared by address.
        const juce::String type (c.type);
        if (type == "util.eqcurve")
            EXPECT_EQ (m.renames, eqCurveRenames);
        else if (type != "osc.dualvco")
            EXPECT_TRUE (m.renames.empty());
    }
}

TEST (LegacyMigration, DualVcoRenamesEveryOldParameter)
{
    // The element has no params, so the full list must come from the type alone.
    const auto e = moduleElement ("osc.dualvco", {});
    const auto m = migrateLegacyModule ("osc.dualvco", *e);
    const Renames expected { { "wave1", "oWave1" },   { "pw1", "oPw1" },       { "scale1", "oScale1" },
                             { "wave2", "oWave2" },   { "pitch2", "oPitch2" }, { "scale2", "oScale2" },
                             { "fine", "oFine" },     { "level1", "oLevel1" }, { "level2", "oLevel2" },
                             { "analog", "oAnalog" }, { "pitchMod", "oPitchMod" }, { "glide", "oGlide" } };
    // Vector equality, so a missing, extra or reordered pair fails.
    EXPECT_EQ (m.renames, expected);
}

// The lookup needs type, parameter and exact spelling together, and gives -1 when no row fits. Two
// texts may share an index, as "Free Run" and "Off" both give 0 for keySync. The index need not
// follow from the text: "On" is 2 for "hold" but 1 for "reassign".
TEST (LegacyMigration, ChoiceTexts)
{
    struct Row
    {
        const char* type;
        const char* param;
        const char* text;
        int index;
    };
    const Row rows[] = {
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
        { "util.dxlfo", "keySync", "Off", 0 },
        { "util.dxlfo", "keySync", "On", 1 },
        // No row: another type, parameter or spelling.
        { "osc.grand", "mode", "mode a", -1 },
        { "osc.grand", "style", "Mode A", -1 },
        { "fx.tollbell", "mode", "C", -1 },
        { "util.spectrogram", "window", "Hann", -1 },
        { "osc.basic", "mode", "A", -1 },
    };
    for (auto& r : rows)
        EXPECT_EQ (findLegacyChoiceIndex (r.type, r.param, r.text), r.index) << r.type << " " << r.param << " " << r.text;
}

TEST (LegacyMigration, ModulationInputRows)
{
    struct Row
    {
        const char* type;
        const char* socket;
        const char* target;
        const char* depthParam;
        // A row has either a depth parameter with its scale, or a null parameter, a scale of 0 and
        // a fixed depth.
        float scale, defaultValue, fixedDepth;
    };
    const Row rows[] = {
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
    for (auto& r : rows)
    {
        SCOPED_TRACE (r.type);
        auto* found = findLegacyModInput (r.type, r.socket);
        // Ends the whole test when a row is missing, since found is dereferenced below; the rows
        // after it are then not checked.
        ASSERT_NE (found, nullptr);
        EXPECT_STREQ (found->targetParam, r.target);
        if (r.depthParam == nullptr)
            EXPECT_EQ (found->depthParam, nullptr);
        else
            EXPECT_STREQ (found->depthParam, r.depthParam);
        // Exact float comparison, so the table's scale must be the very float that 1.0f / 150.0f
        // gives, not a rounded decimal.
        EXPECT_EQ (found->depthScale, r.scale);
        EXPECT_EQ (found->depthDefault, r.defaultValue);
        EXPECT_EQ (found->fixedDepth, r.fixedDepth);
    }
    // Socket names are matched with case, and the next line shows that a known socket under
    // another type finds nothing.
    EXPECT_EQ (findLegacyModInput ("osc.chordwavetable", "PosIn"), nullptr);
    EXPECT_EQ (findLegacyModInput ("osc.basic", "posIn"), nullptr);
}

TEST (LegacyMigration, OldDepthParametersAreKeptByTheModule)
{
    // What the patch reader relies on: the depth of an old input socket
    // survives as a legacy value of the module that had it.
    ModuleInfo info;
    // The type matters here: posDepth and morphDepth are the depth parameters of this type's old
    // sockets.
    info.id = "osc.chordwavetable";
    // Just "position" is declared, so all three ids set below are unknown to the module's own
    // parameter list.
    info.params = { ParamInfo ("position", "Position", 0.0f, 1.0f, 0.0f) };
    brimvale::SynthModule m;
    // The module gets a bare pointer to info, which is declared first and so is destroyed after
    // it.
    m.info = &info;
    m.setParameter ("posDepth", 50.0f);
    m.setParameter ("unrelated", 3.0f);
    // A NaN must not be kept, so reading it back gives the caller's fallback of 100.
    m.setParameter ("morphDepth", std::numeric_limits<float>::quiet_NaN());
    // The fallback differs from the stored 50, so the result shows that the value was really kept.
    EXPECT_FLOAT_EQ (m.getLegacyParamValue ("posDepth", 100.0f), 50.0f);
    EXPECT_FLOAT_EQ (m.getLegacyParamValue ("morphDepth", 100.0f), 100.0f);
    // An id that is no old depth is dropped: the 3 set above is gone and the fallback of -1 comes
    // back.
    EXPECT_FLOAT_EQ (m.getLegacyParamValue ("unrelated", -1.0f), -1.0f);
}
