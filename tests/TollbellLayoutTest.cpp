// Tollbell's parameter layout: what a fresh instance holds, the four engine
// sets and their names, the skewed and piecewise ranges, and the texts.

#include "TollbellTestRig.h"
#include "hosted/tollbell/TollbellParameters.h"

#include <gtest/gtest.h>

using namespace brvl_tollbell;
using namespace TollbellTest;

TEST (TollbellLayout, AFreshInstanceHoldsFiveGlobalsAndFourSets)
{
    TollbellAudioProcessor p;
    const auto& params = p.getParameters();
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
        for (int e = 1; e < numEngines; ++e)
            if (id.startsWith (engineIdPrefix (e)))
                engine = e;
        if (! juce::StringArray { "engine", "midi_enabled", "gain", "drywet", "wet_only" }.contains (id))
            ++perSet[engine];
    }
    EXPECT_EQ (perSet[0], 65);
    EXPECT_EQ (perSet[1], 65);
    EXPECT_EQ (perSet[2], 72);
    EXPECT_EQ (perSet[3], 65);

    auto& state = p.getValueTreeState();
    for (int e = 0; e < numEngines; ++e)
    {
        const auto prefix = engineIdPrefix (e);
        EXPECT_EQ (state.getParameter (prefix + "res1_pitch"), nullptr) << e;
        EXPECT_EQ (state.getParameter (prefix + "lfo_rate") != nullptr, e == crispEngine) << e;
        EXPECT_EQ (state.getParameter (prefix + "center_mode") != nullptr, e == crispEngine) << e;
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
    EXPECT_EQ (state.getParameter ("res7_pan")->getName (100), "Resonator 7 Pan");
    EXPECT_EQ (state.getParameter ("crs_res7_pan")->getName (100), "Crisp Resonator 7 Pan");
    EXPECT_EQ (state.getParameter ("drk_res3_gain")->getName (100), "Dark Resonator 3 Gain");
    EXPECT_EQ (state.getParameter ("nat_decay")->getName (100), "Native Decay");
    EXPECT_EQ (state.getParameter ("crs_oversample_2x")->getName (100), "Crisp 2x Oversample");
}

TEST (TollbellLayout, SkewedAndPiecewiseRanges)
{
    TollbellAudioProcessor p;
    auto range = [&] (const char* id) {
        return dynamic_cast<juce::RangedAudioParameter*> (p.getValueTreeState().getParameter (id))
            ->getNormalisableRange();
    };
    EXPECT_NEAR (range ("decay").skew, 2.40942f, 1e-5f);
    EXPECT_NEAR (range ("nat_color").skew, 0.75647f, 1e-5f);
    EXPECT_NEAR (range ("drk_decay").convertFrom0to1 (0.5f), 75.0f, 1e-3f);
    EXPECT_NEAR (range ("color").convertFrom0to1 (0.5f), 40.0f, 1e-3f);
    EXPECT_FLOAT_EQ (range ("crs_color").convertFrom0to1 (0.5f), 50.0f);

    const auto crispDecay = range ("crs_decay");
    EXPECT_FLOAT_EQ (crispDecay.convertTo0to1 (95.0f), 0.7375f);
    EXPECT_FLOAT_EQ (crispDecay.convertFrom0to1 (0.5f), 84.0f);
    EXPECT_FLOAT_EQ (crispDecay.snapToLegalValue (93.37f), 93.37f) << "no step";
    EXPECT_FLOAT_EQ (crispDecay.snapToLegalValue (120.0f), 100.0f);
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
    for (auto c : { NoteCase { 0, "C-1" }, NoteCase { 48, "C3" }, NoteCase { 60, "C4" }, NoteCase { 127, "G9" },
                    NoteCase { -3, "C-1" } })
        EXPECT_EQ (midiNoteName (c.note), c.text) << c.note;

    struct PanCase
    {
        float value;
        const char* text;
    };
    for (auto c : { PanCase { 0.04f, "C" }, PanCase { -0.04f, "C" }, PanCase { -0.05f, "L0.05" },
                    PanCase { -100.0f, "L100" }, PanCase { 12.5f, "R12.5" }, PanCase { 0.0f, "C" } })
        EXPECT_EQ (panText (c.value), c.text) << c.value;
}
