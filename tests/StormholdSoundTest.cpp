// Stormhold's sound record and its 186 host parameters: the "Init" sound,
// independent copies, the layout's order, defaults and choice lists.

#include "StormholdTestRig.h"
#include "hosted/stormhold/processor/ParameterLayout.h"

using namespace stormhold_test;

// A default-constructed Patch must already be a complete sound, so each expectation here pins a
// member's initial value. Several of the same numbers (wavetable 2, feedback tap 4, insert
// positions 3 and 7, last mod type 1) return as parameter defaults in the tests below, so a
// changed default has to change in all of them together.
TEST (StormholdSound, DefaultIsTheInitSound)
{
    const Patch p;
    EXPECT_EQ (p.name, "Init");
    EXPECT_EQ (p.oscWavetable, (std::array<std::int32_t, 3> { 2, 2, 2 }));
    // The amplitude is driven by the fourth envelope, counted from envelope1, at full depth. A
    // source of -1, as in the next slot, marks a slot with nothing assigned.
    EXPECT_EQ (p.ampMods.slots[0].source, source::envelope1 + 3);
    EXPECT_EQ (p.ampMods.slots[0].depth, 1.0f);
    EXPECT_EQ (p.ampMods.slots[1].source, -1);
    EXPECT_TRUE (p.ampOn);
    EXPECT_EQ (p.filterType, (std::array<std::int32_t, 2> { 0, 0 }));
    EXPECT_EQ (p.insertPosition, (std::array<std::int32_t, 2> { 3, 7 }));
    EXPECT_EQ (p.modType, (std::array<std::int32_t, 4> { 0, 0, 0, 1 }));
    EXPECT_EQ (p.feedbackTap, 4);

    // Osc 1 at position 0.5, full intensity and amp 1; the others silent.
    struct Row
    {
        int knob;
        float value;
    };
    const Row knobs[] = { { 8, 0.5f },   { 9, 0.5f },   { 10, 1.0f },  { 11, 1.0f }, { 14, 0.0f },  { 16, 0.0f },
                          { 21, 0.0f },  { 44, 0.0f },  { 45, 0.5f },  { 52, 0.8f }, { 57, 0.5f },  { 94, 0.05f },
                          { 102, 0.5f }, { 122, 0.1f }, { 131, 0.5f }, { 135, 0.5f } };
    for (const auto& row : knobs)
        EXPECT_EQ (p.knobs[(size_t) row.knob], row.value) << row.knob;

    // Step k holds k / 15, a rising ramp: step 0 is 0, step 5 about 0.333 and step 15 exactly 1.
    // The loop's end is the index of the last step, 15, not a count of 16.
    for (const auto& page : p.step)
    {
        for (int k = 0; k < 16; ++k)
            EXPECT_FLOAT_EQ (page.values[(size_t) k], (float) k / 15.0f);
        EXPECT_EQ (page.loopStart, 0);
        EXPECT_EQ (page.loopEnd, 15);
    }
    for (const auto& page : p.perf)
    {
        EXPECT_EQ (page.curveA[0], 1);
        EXPECT_EQ (page.curveB[15], 5);
        EXPECT_TRUE (page.xfade[7]);
    }
}

// Writes to the copy go into names, kept data, knob values and modulation slots, because a member
// held through a shared pointer would let the change show up in the original.
TEST (StormholdSound, CopiesAreIndependent)
{
    Patch a;
    a.macroNames[2] = "Bright";
    a.nmsvKeep = { 1, 2 };
    Patch b = a;
    b.macroNames[2] = "Dark";
    b.nmsvKeep[0] = 9;
    b.knobs[33] = 0.9f;
    b.mods[33].slots[0] = { 3, 0.5f };
    EXPECT_EQ (a.macroNames[2], "Bright");
    EXPECT_EQ (a.nmsvKeep[0], 1);
    EXPECT_EQ (a.knobs[33], 0.0f);
    EXPECT_EQ (a.mods[33].slots[0].source, -1);
}

// The order is fixed by position: knobs k0 to k136 come first, then 49 named parameters at 137 to
// 185. Inserting one in the middle shifts the later indices and fails the spot checks.
TEST (StormholdParameters, LayoutOrderNamesAndDefaults)
{
    StormholdProcessor p;
    const auto& params = p.getParameters();
    // This has to stop the test on a mismatch, since the loop and idAt below index the list and
    // use the result without checking its bounds.
    ASSERT_EQ (params.size(), 186);
    for (int i = 0; i < 137; ++i)
    {
        auto* knob = dynamic_cast<juce::AudioParameterFloat*> (params[i]);
        ASSERT_NE (knob, nullptr) << i;
        EXPECT_EQ (knob->getParameterID(), "k" + juce::String (i));
        EXPECT_EQ (knob->getName (100), juce::String (knobName (i)));
        EXPECT_EQ (knob->get(), knobDefault (i));
    }
    // The cast is dereferenced unchecked, so idAt may be called just with positions inside the
    // list. Positions 137 to 140 show that the named parameters run oscillator by oscillator:
    // wavetable, mode, on switch, then the next wavetable.
    auto idAt = [&] (int index) { return dynamic_cast<juce::AudioProcessorParameterWithID*> (params[index])->getParameterID(); };
    EXPECT_EQ (idAt (137), "wt1");
    EXPECT_EQ (idAt (138), "mode1");
    EXPECT_EQ (idAt (139), "osc1On");
    EXPECT_EQ (idAt (140), "wt2");
    EXPECT_EQ (idAt (185), "mod8Type");

    struct Row
    {
        const char* id;
        float raw;
    };
    // Raw values are in the parameter's own units, not the host's 0 to 1: a choice reads as its
    // index, so wt1 gives 2, and a switch reads as 0 or 1.
    const Row fresh[] = { { "wt1", 2 },     { "wt3", 2 },    { "fbPos", 4 },  { "i1Pos", 3 },    { "i2Pos", 7 },
                          { "mod8Type", 1 }, { "mod5Type", 0 }, { "voices", 16 }, { "unison", 1 },  { "eqOn", 0 },
                          { "ampOn", 1 },   { "bypassSrc", 0 } };
    for (const auto& row : fresh)
        EXPECT_EQ (rawValue (p, row.id), row.raw) << row.id;
}

TEST (StormholdParameters, NamedParametersCarryTheirDisplayNamesAndKinds)
{
    // The host shows these names; a bool has two steps, an integer its range.
    StormholdProcessor p;
    enum Kind
    {
        choice,
        toggle,
        integer
    };
    struct Row
    {
        const char* id;
        const char* name;
        Kind kind;
        // For a choice this is the length of its list, one more than its highest index. Toggles
        // leave it at 0 and it is not read for them.
        int choices; // or the integer's top
    };
    const Row rows[] = {
        { "wt1", "Osc 1 Wavetable", choice, 87 },          { "mode2", "Osc 2 Mode", choice, 5 },
        { "osc3On", "Osc 3 On", toggle, 0 },                { "modOscOn", "Mod Osc On", toggle, 0 },
        { "rmT", "Ring Mod Target", choice, 4 },            { "pmT", "Phase Mod Target", choice, 4 },
        { "posT", "Position Mod Target", choice, 4 },       { "fmT", "Filter FM Target", choice, 3 },
        { "noiseOn", "Noise On", toggle, 0 },               { "noiseType", "Noise Type", choice, 12 },
        { "fbOn", "Feedback On", toggle, 0 },               { "fbPos", "Feedback Source", choice, 5 },
        { "f1On", "Filter 1 On", toggle, 0 },               { "f2Type", "Filter 2 Type", choice, 13 },
        { "i1Pos", "Insert 1 Position", choice, 8 },        { "i2Type", "Insert 2 Type", choice, 9 },
        { "fx1On", "FX 1 On", toggle, 0 },                  { "fx2Type", "FX 2 Type", choice, 18 },
        { "ampOn", "Amp On", toggle, 0 },                   { "eqOn", "EQ On", toggle, 0 },
        { "bypassOn", "Bypass On", toggle, 0 },             { "bypassSrc", "Bypass Source", choice, 4 },
        { "bypassTgt", "Bypass Target", choice, 3 },        { "voices", "Voices", integer, 64 },
        { "unison", "Unison", integer, 16 },                { "uniPitchOn", "Unison Pitch On", toggle, 0 },
        { "uniWtOn", "Unison Wt On", toggle, 0 },           { "uniPanOn", "Unison Pan On", toggle, 0 },
        { "voiceMode", "Voice Mode", choice, 3 },           { "trigger", "Trigger", choice, 3 },
        { "vibMono", "Vibrato Mono", toggle, 0 },           { "mod7Type", "Mod 7 Type", choice, 3 },
    };
    for (const auto& row : rows)
    {
        auto* param = p.parameters.getParameter (row.id);
        ASSERT_NE (param, nullptr) << row.id;
        EXPECT_EQ (param->getName (100), juce::String (row.name)) << row.id;
        if (row.kind == choice)
        {
            auto* c = dynamic_cast<juce::AudioParameterChoice*> (param);
            ASSERT_NE (c, nullptr) << row.id;
            EXPECT_EQ (c->choices.size(), row.choices) << row.id;
        }
        else if (row.kind == toggle)
            EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (param), nullptr) << row.id;
        else
        {
            auto* i = dynamic_cast<juce::AudioParameterInt*> (param);
            ASSERT_NE (i, nullptr) << row.id;
            // Both integer parameters start at 1, so zero voices or zero unison cannot be set. The
            // tops are 64 and 16.
            EXPECT_EQ (i->getRange().getStart(), 1) << row.id;
            EXPECT_EQ (i->getRange().getEnd(), row.choices) << row.id;
        }
    }
}

// Knob 137 is the first index past the knobs, so it gives the placeholder name just as -1 does.
TEST (StormholdParameters, LookupsOfTheInterface)
{
    EXPECT_STREQ (knobName (137), "?");
    EXPECT_STREQ (knobName (-1), "?");
    EXPECT_STREQ (knobName (0), "Macro 1");
    EXPECT_STREQ (knobName (10), "Osc 1 Intensity");
    EXPECT_STREQ (knobName (125), "Env 4 Release");

    struct Row
    {
        const char* id;
        int count;
        const char* first;
    };
    // The number in an id is not checked: wt9 gets the wavetable list although a sound has three
    // oscillator wavetables. Case does matter, so WT1 finds nothing, and parameters that are not
    // choices give an empty list.
    const Row rows[] = { { "wt9", 87, "VA-PWM" },         { "mode2", 5, "Spectrum" },       { "modOscOn", 0, "" },
                         { "mod6Type", 3, "LFO" },          { "posT", 4, "Off" },             { "fmT", 3, "Off" },
                         { "f2Type", 13, "None" },          { "i1Pos", 8, "Off" },            { "fx1Type", 18, "None" },
                         { "bypassTgt", 3, "before FX 1" }, { "voiceMode", 3, "Polyphonic" }, { "voices", 0, "" },
                         { "WT1", 0, "" } };
    for (const auto& row : rows)
    {
        const auto& choices = choicesForParameter (row.id);
        EXPECT_EQ (choices.size(), row.count) << row.id;
        if (row.count > 0)
            EXPECT_EQ (choices[0], row.first) << row.id;
    }
    // Index 86 is the last of the 87 wavetables, so this also catches a name added or dropped
    // earlier in the list.
    EXPECT_EQ (wavetableChoiceNames()[86], "Luna");
    EXPECT_EQ (choicesForParameter ("fx2Type")[13], "Delay Short");

    const std::pair<const char*, int> defaults[] = { { "wt2", 2 }, { "fbPos", 4 }, { "i1Pos", 3 }, { "i2Pos", 7 },
                                                     { "mod8Type", 1 }, { "mod7Type", 0 }, { "rmT", 0 } };
    for (const auto& [id, index] : defaults)
        EXPECT_EQ (defaultChoiceIndex (id), index) << id;
}

// setSound pushes a Patch into the host parameters and captureSound builds one back from them, so
// whatever the parameters clamp comes back clamped.
TEST (StormholdParameters, SoundsTravelThroughTheParameters)
{
    StormholdProcessor p;
    Patch sound;
    sound.knobs[33] = 0.7f;
    sound.knobs[20] = 7.0f; // out of range: pushed clamped
    sound.oscWavetable[1] = 40;
    sound.filterType[0] = 9;
    sound.unison = 40; // clamped to 16 on the way
    sound.vibMono = true;
    sound.modType[2] = 2;
    p.setSound (sound);
    EXPECT_FLOAT_EQ (rawValue (p, "k33"), 0.7f);
    EXPECT_FLOAT_EQ (rawValue (p, "k20"), 1.0f);
    EXPECT_EQ (rawValue (p, "wt2"), 40.0f);
    EXPECT_EQ (rawValue (p, "f1Type"), 9.0f);
    EXPECT_EQ (rawValue (p, "unison"), 16.0f);
    EXPECT_EQ (rawValue (p, "vibMono"), 1.0f);

    // The captured unison is 16, not the 40 that was set, which shows that the value was read from
    // the parameter and not from the stored sound.
    const auto heard = p.captureSound();
    EXPECT_FLOAT_EQ (heard.knobs[33], 0.7f);
    EXPECT_EQ (heard.oscWavetable[1], 40);
    EXPECT_EQ (heard.unison, 16);
    EXPECT_EQ (heard.modType[2], 2);

    // Unknown ids and indices do nothing.
    p.setChoiceParameter ("nothing", 3);
    // Index 137 is past the knobs yet valid in the full parameter list, where wt1 sits, so the
    // knob setter needs its own limit of 136.
    p.setKnobParameter (137, 0.3f);
    p.setKnobParameter (-1, 0.3f);
    // The filter type list has 13 entries, so 99 lands on the last index, 12.
    p.setChoiceParameter ("f1Type", 99); // snapped into the list
    EXPECT_EQ (rawValue (p, "f1Type"), 12.0f);

    // Renaming must leave the version alone, while loading a sound must raise it. The later check
    // asks for a greater value, not exactly one more, so a load may raise it several times.
    const int before = p.soundVersion.load();
    p.changeProgramName (0, "Renamed");
    EXPECT_EQ (p.getProgramName (0), "Renamed");
    EXPECT_EQ (p.soundVersion.load(), before);
    p.loadInitSound();
    EXPECT_EQ (p.getProgramName (0), "Init");
    EXPECT_EQ (rawValue (p, "k33"), 0.0f);
    EXPECT_GT (p.soundVersion.load(), before);
}
