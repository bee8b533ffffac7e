// Tollbell's parameter layout: what a fresh instance holds, the four engine
// sets and their names, the skewed and piecewise ranges, and the texts.

#include "TollbellTestRig.h"
#include "hosted/tollbell/TollbellParameters.h"

#include <gtest/gtest.h>

using namespace brvl_tollbell;
using namespace TollbellTest;

// Checks the parameter layout of a freshly built TollbellAudioProcessor from two sides. The first
// three tests probe chosen points: counts, defaults, names, range curves and the note and pan
// texts. The last one walks the whole parameter list by index and compares it with the table from
// expectedLayout(), so a reordered, renamed or rescaled parameter fails there. Each test that
// needs a processor builds its own, so no state passes between them and they can run in any order.
TEST (TollbellLayout, AFreshInstanceHoldsFiveGlobalsAndFourSets)
{
    TollbellAudioProcessor p;
    const auto& params = p.getParameters();
    // Five globals plus sets of 65, 65, 72 and 65 make 272. This is an ASSERT because params[0] is
    // read next.
    ASSERT_EQ (params.size(), 272);

    auto* first = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[0]);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->paramID, "engine");
    EXPECT_EQ (p.getEngine(), 0);
    EXPECT_EQ (get (p, "midi_enabled"), 1.0f);
    EXPECT_EQ (get (p, "drywet"), 100.0f);
    EXPECT_EQ (get (p, "gain"), 0.0f);
    EXPECT_EQ (get (p, "wet_only"), 0.0f);

    int perSet[numEngines] = {};
    for (auto* param : params)
    {
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (param)->paramID;
        int engine = 0;
        // Starts at 1 because engine 0 has an empty prefix, which every id would match. An id that
        // matches no other prefix therefore stays with engine 0.
        for (int e = 1; e < numEngines; ++e)
            if (id.startsWith (engineIdPrefix (e)))
                engine = e;
        // The globals carry no prefix either, so without this exclusion they would raise engine
        // 0's count from 65 to 70.
        if (! juce::StringArray { "engine", "midi_enabled", "gain", "drywet", "wet_only" }.contains (id))
            ++perSet[engine];
    }
    // A set of 65 is 10 bank-wide parameters plus 55 for the resonators: eight for each of seven,
    // less the pitch that resonator 1 lacks. The third set has seven extras, hence 72.
    EXPECT_EQ (perSet[0], 65);
    EXPECT_EQ (perSet[1], 65);
    EXPECT_EQ (perSet[2], 72);
    EXPECT_EQ (perSet[3], 65);

    auto& state = p.getValueTreeState();
    for (int e = 0; e < numEngines; ++e)
    {
        const auto prefix = engineIdPrefix (e);
        // Resonator 1 is tuned by the absolute res1_note, so it must have no relative pitch in any
        // set.
        EXPECT_EQ (state.getParameter (prefix + "res1_pitch"), nullptr) << e;
        // Comparing two booleans checks both directions: the extras exist in the Crisp set and are
        // absent from the other three.
        EXPECT_EQ (state.getParameter (prefix + "lfo_rate") != nullptr, e == crispEngine) << e;
        EXPECT_EQ (state.getParameter (prefix + "center_mode") != nullptr, e == crispEngine) << e;
        // Resonator 1 sits in the centre and the rest alternate hard left and hard right. Only
        // resonator 1 starts enabled.
        const float pans[] = { 0, -100, 100, -100, 100, -100, 100 };
        for (int n = 1; n <= numResonators; ++n)
        {
            EXPECT_EQ (get (p, prefix + resonatorId (n, "_enabled")), n == 1 ? 1.0f : 0.0f) << e << " " << n;
            EXPECT_EQ (get (p, prefix + resonatorId (n, "_pan")), pans[n - 1]) << e << " " << n;
        }
        EXPECT_EQ (get (p, prefix + "res1_note"), e == crispEngine ? 60.0f : 48.0f);
        EXPECT_EQ (get (p, prefix + "decay"), e == crispEngine ? 80.0f : 75.0f);
        EXPECT_NEAR (get (p, prefix + "res3_color"), e == crispEngine ? 74.2f : 50.0f, 1e-5f);
    }
    // The 100 passed to getName is a maximum length, large enough that none of these names is cut
    // short.
    EXPECT_EQ (state.getParameter ("res7_pan")->getName (100), "Resonator 7 Pan");
    EXPECT_EQ (state.getParameter ("crs_res7_pan")->getName (100), "Crisp Resonator 7 Pan");
    EXPECT_EQ (state.getParameter ("drk_res3_gain")->getName (100), "Dark Resonator 3 Gain");
    EXPECT_EQ (state.getParameter ("nat_decay")->getName (100), "Native Decay");
    EXPECT_EQ (state.getParameter ("crs_oversample_2x")->getName (100), "Crisp 2x Oversample");
}

// Checks the curves through their midpoints. With a skew, the range maps a normalised x to
// x^(1/skew) of its span, so a skew of log(0.5)/log(m) puts the fraction m at the middle of the
// control.
TEST (TollbellLayout, SkewedAndPiecewiseRanges)
{
    TollbellAudioProcessor p;
    // Returns a copy of the range. The id must name an existing parameter, since the cast result
    // is used directly.
    auto range = [&] (const char* id) {
        return dynamic_cast<juce::RangedAudioParameter*> (p.getValueTreeState().getParameter (id))
            ->getNormalisableRange();
    };
    EXPECT_NEAR (range ("decay").skew, 2.40942f, 1e-5f);
    EXPECT_NEAR (range ("nat_color").skew, 0.75647f, 1e-5f);
    // 0.5^(1/2.40942) is 0.75, so half travel gives 75. The colour skew does the same for 40,
    // while the Crisp colour is linear and gives 50.
    EXPECT_NEAR (range ("drk_decay").convertFrom0to1 (0.5f), 75.0f, 1e-3f);
    EXPECT_NEAR (range ("color").convertFrom0to1 (0.5f), 40.0f, 1e-3f);
    EXPECT_FLOAT_EQ (range ("crs_color").convertFrom0to1 (0.5f), 50.0f);

    const auto crispDecay = range ("crs_decay");
    EXPECT_FLOAT_EQ (crispDecay.convertTo0to1 (95.0f), 0.7375f);
    EXPECT_FLOAT_EQ (crispDecay.convertFrom0to1 (0.5f), 84.0f);
    // A 0.1 step would have moved this value to 93.4. Values beyond the end are still clamped, as
    // the next check shows.
    EXPECT_FLOAT_EQ (crispDecay.snapToLegalValue (93.37f), 93.37f) << "no step";
    EXPECT_FLOAT_EQ (crispDecay.snapToLegalValue (120.0f), 100.0f);
    // The inverse pair must agree at both ends and at points between them. A tolerance of 1e-9 is
    // finer than float resolution at these values, so the helpers have to work in double.
    for (double v : { 0.0, 30.0, 60.0, 75.0, 90.0, 97.0, 98.0, 100.0 })
        EXPECT_NEAR (crispDecayFromNormalised (crispDecayToNormalised (v)), v, 1e-9) << v;
}

TEST (TollbellLayout, NoteAndPanTexts)
{
    struct NoteCase
    {
        int note;
        const char* text;
    };
    // Octaves count from -1: 48 / 12 - 1 gives C3, and 127 is 7 semitones above the C of octave 9,
    // so G9. A negative note reads like note 0.
    for (auto c : { NoteCase { 0, "C-1" }, NoteCase { 48, "C3" }, NoteCase { 60, "C4" }, NoteCase { 127, "G9" },
                    NoteCase { -3, "C-1" } })
        EXPECT_EQ (midiNoteName (c.note), c.text) << c.note;

    struct PanCase
    {
        float value;
        const char* text;
    };
    // Values very close to zero read as centre: 0.04 on either side gives "C", while -0.05 already
    // shows its side and amount. The sign becomes L or R and never appears in the text.
    for (auto c : { PanCase { 0.04f, "C" }, PanCase { -0.04f, "C" }, PanCase { -0.05f, "L0.05" },
                    PanCase { -100.0f, "L100" }, PanCase { 12.5f, "R12.5" }, PanCase { 0.0f, "C" } })
        EXPECT_EQ (panText (c.value), c.text) << c.value;
}

//==============================================================================
namespace
{
// One row of the layout as a generic host sees it: id, name, kind, range
// (start, end, step, skew) or options, and default in the parameter's units.
struct Row
{
    // The helpers below fill Row by position in braces, so the order of these fields must match
    // their initialisers.
    juce::String id, name;
    char kind; // 'b' bool, 'f' float, 'i' int, 'c' choice
    float start = 0, end = 1, step = 0, skew = 1;
    juce::StringArray options;
    float def = 0;
};

Row boolRow (const juce::String& id, const juce::String& name, bool def)
{
    return { id, name, 'b', 0, 1, 1, 1, {}, def ? 1.0f : 0.0f };
}
Row floatRow (const juce::String& id, const juce::String& name, float start, float end, float step, float def,
              float skew = 1)
{
    return { id, name, 'f', start, end, step, skew, {}, def };
}
Row choiceRow (const juce::String& id, const juce::String& name, juce::StringArray options, int def)
{
    // A choice runs over option indices, so four options give the range 0 to 3, and the default is
    // an index too.
    return { id, name, 'c', 0, (float) options.size() - 1, 1, 1, options, (float) def };
}

// The whole layout, written out from its tables: globals, then per engine
// the bank-wide settings, Crisp's extras and the seven resonators.
std::vector<Row> expectedLayout()
{
    // The same skews the range test checks: they put 75 % (decay) and 40 % (colour) of the span at
    // mid travel.
    const float decaySkew = (float) (std::log (0.5) / std::log (0.75)),
                colourSkew = (float) (std::log (0.5) / std::log (0.4));
    // Rows are compared with the parameters by index, so the order of every push below is part of
    // the expectation.
    std::vector<Row> rows { choiceRow ("engine", "Engine", { "Modelled", "Native", "Crisp", "Dark" }, 0),
                            boolRow ("midi_enabled", "MIDI In", true), floatRow ("gain", "Gain", -48, 12, 0.1f, 0),
                            floatRow ("drywet", "Dry/Wet", 0, 100, 0.1f, 100),
                            boolRow ("wet_only", "Wet Only", false) };
    const char* idPrefixes[] = { "", "nat_", "crs_", "drk_" };
    const char* namePrefixes[] = { "", "Native ", "Crisp ", "Dark " };
    for (int e = 0; e < 4; ++e)
    {
        const bool crisp = e == 2;
        const juce::String ip (idPrefixes[e]), np (namePrefixes[e]);
        // The Crisp decay is piecewise: no step, no skew (checked on its own).
        auto decay = [&] (const juce::String& id, const juce::String& name, float def) {
            // Both lambdas add the engine's prefixes themselves, so callers pass the bare id and
            // name.
            return crisp ? floatRow (ip + id, np + name, 0, 100, 0, def)
                         : floatRow (ip + id, np + name, 0, 100, 0.1f, def, decaySkew);
        };
        auto colour = [&] (const juce::String& id, const juce::String& name, float def) {
            return floatRow (ip + id, np + name, 0, 100, 0.1f, def, crisp ? 1.0f : colourSkew);
        };
        rows.push_back (boolRow (ip + "filter_enabled", np + "Filter On", false));
        rows.push_back (floatRow (ip + "filter_freq", np + "Filter Frequency", 20, 12000, 1, 1000, 0.3f));
        rows.push_back (
            choiceRow (ip + "filter_type", np + "Filter Type", { "Lowpass", "Highpass", "Bandpass", "Notch" }, 0));
        rows.push_back (choiceRow (ip + "mode", np + "Shape Mode", { "Full", "Odd" }, 0));
        rows.push_back (decay ("decay", "Decay", crisp ? 80.0f : 75.0f));
        rows.push_back (boolRow (ip + "const_mode", np + "Const", false));
        rows.push_back (colour ("color", "Color", crisp ? 52.0f : 45.0f));
        rows.push_back (boolRow (ip + "per_res_mode", np + "Res Mode", false));
        rows.push_back (floatRow (ip + "res1_note", np + "Resonator 1 Note", 0, 127, 1, crisp ? 60.0f : 48.0f));
        rows.push_back (floatRow (ip + "width", np + "Width", 0, 100, 1, 100));
        if (crisp)
        {
            rows.push_back (boolRow (ip + "center_mode", np + "Center", true));
            rows.push_back (boolRow (ip + "exp_decay", np + "Exp Decay", false));
            rows.push_back (boolRow (ip + "oversample_2x", np + "2x Oversample", false));
            rows.push_back (floatRow (ip + "smooth", np + "Smooth", 0, 100, 0.1f, 0));
            rows.push_back (floatRow (ip + "chorus", np + "Chorus", 0, 100, 0.1f, 0));
            rows.push_back (floatRow (ip + "lfo_rate", np + "LFO Rate", 0.1f, 5, 0.01f, 0.5f));
            rows.push_back (floatRow (ip + "lfo_depth", np + "LFO Depth", 0, 20, 0.1f, 5));
        }
        const float pans[] = { 0, -100, 100, -100, 100, -100, 100 };
        for (int n = 1; n <= 7; ++n)
        {
            // These already include the engine prefix, so they suit the row helpers but not the
            // decay and colour lambdas, which would add it twice, as in "crs_crs_res3_decay".
            const juce::String id = ip + "res" + juce::String (n), name = np + "Resonator " + juce::String (n);
            rows.push_back (boolRow (id + "_enabled", name + " On", n == 1));
            // Resonator 1 has its note among the bank-wide rows instead.
            if (n > 1)
                rows.push_back ({ id + "_pitch", name + " Pitch", 'i', -24, 24, 1, 1, {}, 0 });
            rows.push_back (floatRow (id + "_fine", name + " Fine", -50, 50, 0.1f, 0));
            rows.push_back (floatRow (id + "_gain", name + " Gain", -48, 12, 0.1f, 0));
            rows.push_back (decay ("res" + juce::String (n) + "_decay", "Resonator " + juce::String (n) + " Decay",
                                   crisp ? 95.0f : 50.0f));
            rows.push_back (colour ("res" + juce::String (n) + "_color", "Resonator " + juce::String (n) + " Color",
                                    crisp ? 74.2f : 50.0f));
            rows.push_back (boolRow (id + "_const", name + " Const", false));
            rows.push_back (floatRow (id + "_pan", name + " Pan", -100, 100, 0.1f, pans[n - 1]));
        }
    }
    return rows;
}
} // namespace

// Every parameter, in layout order, against its row: what hosts, saved
// states and the generic views see of it.
TEST (TollbellLayout, EveryParameterHasTheIdNameKindRangeAndDefaultOfItsRow)
{
    TollbellAudioProcessor p;
    const auto rows = expectedLayout();
    const auto& params = p.getParameters();
    // Must hold before the loop, which indexes both lists with the same k.
    ASSERT_EQ ((size_t) params.size(), rows.size());
    for (size_t k = 0; k < rows.size(); ++k)
    {
        const auto& row = rows[k];
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (params[(int) k]);
        ASSERT_NE (param, nullptr) << k;
        EXPECT_EQ (param->paramID, row.id) << k;
        EXPECT_EQ (param->getName (100), row.name) << row.id;
        EXPECT_EQ (param->getLabel(), juce::String()) << row.id;
        // The default is stored normalised, so it is converted back first: a gain of 0 in -48 to
        // 12 is held as 0.8. The tolerance absorbs the rounding of that round trip.
        EXPECT_NEAR (param->convertFrom0to1 (param->getDefaultValue()), row.def, 1e-4f) << row.id;
        const auto& range = param->getNormalisableRange();
        EXPECT_EQ (range.start, row.start) << row.id;
        EXPECT_EQ (range.end, row.end) << row.id;
        // Start and end are compared for every kind, but step and skew only for floats. For the
        // other kinds the parameter class is checked, and for choices the option list too.
        switch (row.kind)
        {
            case 'b': EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (param), nullptr) << row.id; break;
            case 'i': EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (param), nullptr) << row.id; break;
            case 'c':
            {
                auto* c = dynamic_cast<juce::AudioParameterChoice*> (param);
                ASSERT_NE (c, nullptr) << row.id;
                EXPECT_EQ (c->choices, row.options) << row.id;
                break;
            }
            default:
                ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (param), nullptr) << row.id;
                EXPECT_FLOAT_EQ (range.interval, row.step) << row.id;
                EXPECT_NEAR (range.skew, row.skew, 1e-5f) << row.id;
                // No text function of its own: the framework's default text.
                const juce::AudioParameterFloat plain ({ row.id, 1 }, row.name, range, row.def);
                // Both ends and a point between them. The call goes through the base class because
                // AudioParameterFloat declares its getText override private.
                for (float x : { 0.0f, 0.37f, 1.0f })
                    EXPECT_EQ (param->getText (x, 100),
                               static_cast<const juce::AudioProcessorParameter&> (plain).getText (x, 100))
                        << row.id;
        }
    }
}
