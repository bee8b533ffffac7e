// Stormhold's built-in sounds and its sound generator: every built-in sound
// plays and holds the values its list gives, the modulator setters' rate
// scale, generated sounds are the same for one seed and differ across seeds,
// and their level is matched.

#include "StormholdTestRig.h"
#include "hosted/stormhold/engine/FactorySounds.h"
#include "hosted/stormhold/engine/SoundGenerator.h"
#include "hosted/stormhold/processor/ParameterLayout.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <set>

using namespace stormhold_test;
using brimvale::test::peakOf;
using brimvale::test::rmsOf;

namespace
{

// The louder channel decides the level, so a sound panned hard to one side is not taken for
// silent. The RMS runs over the whole buffer, attack and tail included.
double levelOf (const Stereo& s) { return std::max (rmsOf (s.left, 0, s.left.size()), rmsOf (s.right, 0, s.right.size())); }

// The numbers of a sound as bytes, for comparing two generated sounds whole.
std::vector<std::uint8_t> fingerprint (const Patch& p)
{
    // Floats go in as their raw bytes, so two fingerprints are equal only when each written value
    // is bit for bit the same; there is no tolerance. The fields must keep one fixed order, as the
    // bytes carry no field names.
    juce::MemoryOutputStream out;
    for (float k : p.knobs)
        out.writeFloat (k);
    for (const auto& m : p.mods)
        for (const auto& s : m.slots)
        {
            out.writeInt (s.source);
            out.writeFloat (s.depth);
        }
    for (auto v : p.oscWavetable)
        out.writeInt (v);
    for (auto v : p.oscMode)
        out.writeInt (v);
    for (auto v : p.filterType)
        out.writeInt (v);
    for (auto v : p.fxType)
        out.writeInt (v);
    for (auto v : p.modType)
        out.writeInt (v);
    for (const auto& page : p.step)
        for (float v : page.values)
            out.writeFloat (v);
    out.writeInt (p.unison);
    out.writeFloat (p.bpm);
    out << juce::String (p.name);
    for (const auto& n : p.macroNames)
        out << juce::String (n);
    // The two pointers form a range, so the vector copies the bytes out and the result outlives
    // the stream that owns them.
    const auto* d = static_cast<const std::uint8_t*> (out.getData());
    return { d, d + out.getDataSize() };
}

Stereo playSound (const Patch& sound, int note, int samples)
{
    // A new rig for each call keeps voices and effect tails of one rendering out of the next,
    // which the comparison of two renderings sample by sample depends on. No note-off is sent, so
    // the note is held to the end, and the sound's own tempo is used.
    EngineRig rig (sound);
    rig.engine.noteOn (note, 100);
    return rig.render (samples, 256, {}, sound.bpm);
}
} // namespace

// One processor plays the whole list in turn, so the loop also covers changing from each sound to
// the next. Each pass first dirties the preset path, loads by index, checks what the processor
// remembers about the sound, and then judges the rendered note by its level and peak.
TEST (StormholdFactory, EveryBuiltInSoundPlays)
{
    const auto& sounds = getFactorySounds();
    // The count is asserted, not just expected, because the index checks after the loop are
    // written for a list whose last index is 27.
    ASSERT_EQ (sounds.size(), 28u);
    const std::set<std::string> categories { "Bass", "Lead", "Pad", "Pluck", "Keys", "Sequence", "Effect", "Stab", "Organ" };
    std::set<std::string> names;
    ProcessorRig rig;
    for (int i = 0; i < (int) sounds.size(); ++i)
    {
        SCOPED_TRACE (sounds[(size_t) i].name);
        // insert() reports false in .second for a name already seen. Names must be unique because
        // factoryIndexOf looks a sound up by name and stops at the first match.
        EXPECT_TRUE (names.insert (sounds[(size_t) i].name).second);
        EXPECT_EQ (categories.count (sounds[(size_t) i].category), 1u);

        // A path is planted before every load, so the empty path checked below proves that loading
        // cleared it and not that it was empty all along.
        rig->presetFile = "/somewhere/else.stormhold";
        rig->loadFactorySound (i);
        EXPECT_EQ (rig->factoryIndex, i);
        EXPECT_EQ (rig->presetFile, juce::String()) << "a built-in sound came from no file";
        EXPECT_EQ (rig->currentSound.name, sounds[(size_t) i].name);
        rig.settle();
        const auto out = rig.playNote (69, 9600, 14400);
        ASSERT_TRUE (allFinite (out.left) && allFinite (out.right));
        // The floor is very low, about -70 dB below full scale, so a quiet sound passes and only
        // one that hardly sounds fails. The peak limit of 1.5 leaves roughly 3.5 dB above full
        // scale.
        EXPECT_GT (levelOf (out), 0.0003) << "silent";
        EXPECT_LT (peakOf (out.left), 1.5f);
        // The processor is released and prepared again with the same rate and block size, so the
        // next sound starts from a newly prepared processor instead of right behind this one's
        // note.
        rig.processor->releaseResources();
        rig.processor->prepareToPlay (rate, rig.block);
    }

    // Indices outside the list change nothing.
    const auto before = rig->currentSound.name;
    // -1 and 28 lie directly outside the valid range 0 to 27, and 1000 lies far outside it.
    for (int index : { -1, 28, 1000 })
    {
        rig->loadFactorySound (index);
        EXPECT_EQ (rig->currentSound.name, before);
        EXPECT_EQ (rig->factoryIndex, 27);
    }
}

namespace
{
// Looks a knob up by its displayed name, so the tables in this file do not depend on knob order. A
// misspelt name records a failure and yields knob 0, which keeps the caller's array access in
// range; the fatal ASSERT macros cannot be used in a function that returns a value.
int knobNamed (const std::string& name)
{
    for (int i = 0; i < numKnobs; ++i)
        if (name == knobName (i))
            return i;
    ADD_FAILURE() << "no knob " << name;
    return 0;
}

// indexOf gives -1 for an unknown text. That is reported here and the -1 is still returned, so a
// caller may compare the result but must not index with it unchecked.
int choiceNamed (const char* parameterId, const std::string& name)
{
    const int i = brvl_stormhold::choicesForParameter (parameterId).indexOf (juce::String (name));
    EXPECT_GE (i, 0) << parameterId << " has no " << name;
    return i;
}

// Returns the first sound of that name. An unknown name records a failure and falls back to index
// 0, so the load that follows still has a valid index.
int factoryIndexOf (const std::string& name)
{
    const auto& sounds = getFactorySounds();
    for (size_t i = 0; i < sounds.size(); ++i)
        if (name == sounds[i].name)
            return (int) i;
    ADD_FAILURE() << "no built-in sound " << name;
    return 0;
}

// The sound the processor makes current for built-in sound `name`.
Patch loadedFactorySound (const std::string& name)
{
    // Each call builds its own processor, so nothing from an earlier load can be in the result.
    // The sound is returned by value and stays valid after the rig is gone.
    ProcessorRig rig;
    rig->loadFactorySound (factoryIndexOf (name));
    return rig->currentSound;
}

// Every field of a sound record, the knobs to within `tolerance`.
void expectSameSound (const Patch& actual, const Patch& expected, float tolerance)
{
    // With a tolerance of 0 EXPECT_NEAR demands equal values, which is how the reload test uses
    // this function; the hand-written tables pass a small tolerance for their rounding.
    for (int i = 0; i < numKnobs; ++i)
        EXPECT_NEAR (actual.knobs[(size_t) i], expected.knobs[(size_t) i], tolerance) << knobName (i);
    // Routes are compared slot by slot, so the same two routes in swapped slots count as
    // different. The source must match exactly, the depth to within the few rounding steps
    // EXPECT_FLOAT_EQ allows.
    for (int i = 0; i < numKnobs; ++i)
        for (size_t s = 0; s < 3; ++s)
        {
            const auto& a = actual.mods[(size_t) i].slots[s];
            const auto& e = expected.mods[(size_t) i].slots[s];
            EXPECT_EQ (a.source, e.source) << knobName (i) << " slot " << s;
            EXPECT_FLOAT_EQ (a.depth, e.depth) << knobName (i) << " slot " << s;
        }
    EXPECT_EQ (actual.macroNames, expected.macroNames);
// The macro turns the field's name into text, so a failure says which field differs. It refers to
// this function's own parameters and is undefined again right after its last use.
#define BRVL_SAME_FIELD(field) EXPECT_EQ (actual.field, expected.field) << #field
    BRVL_SAME_FIELD (oscWavetable);
    BRVL_SAME_FIELD (oscMode);
    BRVL_SAME_FIELD (oscOn);
    BRVL_SAME_FIELD (modOscOn);
    BRVL_SAME_FIELD (phaseModTarget);
    BRVL_SAME_FIELD (noiseOn);
    BRVL_SAME_FIELD (noiseType);
    BRVL_SAME_FIELD (feedbackTap);
    BRVL_SAME_FIELD (filterType);
    BRVL_SAME_FIELD (insertType);
    BRVL_SAME_FIELD (insertPosition);
    BRVL_SAME_FIELD (fxType);
    BRVL_SAME_FIELD (fxSync);
    BRVL_SAME_FIELD (unison);
    BRVL_SAME_FIELD (uniPitchOn);
    BRVL_SAME_FIELD (uniPanOn);
    BRVL_SAME_FIELD (voiceMode);
    BRVL_SAME_FIELD (trigger);
    BRVL_SAME_FIELD (modType);
    BRVL_SAME_FIELD (syncNumerator);
    BRVL_SAME_FIELD (syncDenominator);
#undef BRVL_SAME_FIELD
    // The four pages belong to modulators 5 to 8, so page m is shown as m + 5 in the trace.
    for (size_t m = 0; m < 4; ++m)
    {
        SCOPED_TRACE ("modulator " + std::to_string (m + 5));
        EXPECT_EQ (actual.lfo[m].curveA, expected.lfo[m].curveA);
        EXPECT_EQ (actual.lfo[m].curveB, expected.lfo[m].curveB);
        EXPECT_EQ (actual.step[m].values, expected.step[m].values);
        EXPECT_EQ (actual.step[m].glide, expected.step[m].glide);
        EXPECT_EQ (actual.step[m].ampMod, expected.step[m].ampMod);
        EXPECT_EQ (actual.step[m].loopStart, expected.step[m].loopStart);
        EXPECT_EQ (actual.step[m].loopEnd, expected.step[m].loopEnd);
    }
}
} // namespace

// Three sounds with every value their rows give, written here by hand into a
// default record and compared with what loading each makes current. What a
// row leaves out keeps its default: these sounds' filter 1 has bandwidth 0,
// the filter mix stays at 0.5 and noise and feedback reach both filters, and
// Lighthouse's first pulse sits at position 0.5.
TEST (StormholdFactory, SoundsGivenInFullCarryEveryValue)
{
    // A knob is given by its displayed name and resolved through knobNamed when the expected
    // record is built.
    struct Knob
    {
        const char* name;
        float value;
    };
    // One modulation route: the knob it moves, which of that knob's three slots it sits in (0 to
    // 2), the source's number and the signed depth.
    struct Route
    {
        const char* knob;
        int slot, source;
        float depth;
    };
    // One sound written out by hand. Knobs, routes and macro names are plain data; the remaining
    // fields have different types, so a function sets them directly on the record.
    struct Full
    {
        const char* name;
        std::vector<Knob> knobs;
        std::vector<Route> routes;
        std::vector<std::string> macros;
        std::function<void (Patch&)> choices;
    };
    // The eight macros have consecutive source numbers, so macro1 + 1 below means macro 2 and
    // macro1 + 2 means macro 3.
    const int env1 = source::envelope1, mod5 = source::modulator5, macro1 = source::macro1;
    const std::vector<Full> sounds {
        { "Deep Current",
          { { "Macro 1", 0 }, { "Macro 2", 0 }, { "Osc 1 Pitch", 0.40625f }, { "Osc 1 Wt-Position", 0.15f },
            { "Osc 1 Intensity", 1 }, { "Osc 1 Amp", 1 }, { "Osc 1 F1/F2", 1 }, { "Osc 2 Pitch", 0.40625f },
            { "Osc 2 Wt-Position", 0 }, { "Osc 2 Intensity", 1 }, { "Osc 2 Amp", 0.45f }, { "Osc 2 F1/F2", 1 },
            { "Osc 3 Pitch", 0.5f }, { "Osc 3 Wt-Position", 0 }, { "Osc 3 Intensity", 1 }, { "Osc 3 Amp", 0 },
            { "Osc 3 F1/F2", 1 }, { "Filter 1 Cutoff", 0.442192f },
            { "Filter 1 Resonance", 0.12f },
            { "Env 1 Attack", 0 }, { "Env 1 Attack Level", 1 }, { "Env 1 Decay", 0.58f },
            { "Env 1 Decay Level", 0.25f }, { "Env 1 Release", 0.3f }, { "Env 4 Attack", 0.02f },
            { "Env 4 Attack Level", 1 }, { "Env 4 Decay", 0.6f }, { "Env 4 Decay Level", 0.85f },
            { "Env 4 Release", 0.32f }, { "Glide", 0.18f } },
          { { "Osc 2 Amp", 0, macro1 + 1, 0.5f },
            { "Filter 1 Cutoff", 0, env1, 0.22f },
            { "Filter 1 Cutoff", 1, macro1, 0.35f } },
          { "Cutoff", "Square" },
          [] (Patch& p) {
              // Table 6 is the one the list test further down names Sin-Tri, and table 2 is its
              // Squ-Sw I. Oscillator 3 is off, so its table 2 is checked here but does not show up
              // in that test's row.
              p.oscWavetable = { 6, 2, 2 };
              p.oscMode = { 0, 0, 0 };
              p.oscOn = { true, true, false };
              // Type 1 is the filter the list test calls Lowpass 4; all three sounds in this table
              // use it for filter 1.
              p.filterType[0] = 1;
              p.voiceMode = 1;
              p.trigger = 1;
          } },
        { "Lighthouse",
          { { "Macro 1", 0 }, { "Macro 2", 0 }, { "Osc 1 Pitch", 0.5f }, { "Osc 1 Wt-Position", 0.5f },
            { "Osc 1 Intensity", 1 }, { "Osc 1 Amp", 0.8f }, { "Osc 1 F1/F2", 1 }, { "Osc 2 Pitch", 0.500469f },
            { "Osc 2 Wt-Position", 0.55f }, { "Osc 2 Intensity", 1 }, { "Osc 2 Amp", 0.6f }, { "Osc 2 F1/F2", 1 },
            { "Osc 3 Pitch", 0.40625f }, { "Osc 3 Wt-Position", 0 }, { "Osc 3 Intensity", 1 }, { "Osc 3 Amp", 0.45f },
            { "Osc 3 F1/F2", 1 }, { "Filter 1 Cutoff", 0.531501f },
            { "Filter 1 Resonance", 0.18f },
            { "FX 1 Dry/Wet", 0.35f }, { "FX 1 Knob 2", 0.5f }, { "FX 1 Knob 3", 0.5f }, { "FX 1 Knob 4", 0.5f },
            { "FX 2 Dry/Wet", 0.25f }, { "FX 2 Knob 2", 0.6f }, { "FX 2 Knob 3", 0.5f }, { "FX 2 Knob 4", 0.5f },
            { "Env 1 Attack", 0 }, { "Env 1 Attack Level", 1 }, { "Env 1 Decay", 0.5f },
            { "Env 1 Decay Level", 0.2f }, { "Env 1 Release", 0.4f }, { "Env 4 Attack", 0 },
            { "Env 4 Attack Level", 1 }, { "Env 4 Decay", 0.6f }, { "Env 4 Decay Level", 0.6f },
            { "Env 4 Release", 0.4f },
            // Modulator 5 as an LFO at rate 0.22 (1.09 Hz), morph 1.
            { "Mod 5 Rate", 0.5078f }, { "Mod 5 Amp", 1 }, { "Mod 5 Morph", 1 } },
          { { "Osc 1 Wt-Position", 0, macro1 + 1, 0.5f },
            { "Osc 2 Wt-Position", 0, mod5, 0.2f },
            { "Filter 1 Cutoff", 0, env1, 0.25f },
            { "Filter 1 Cutoff", 1, source::velocity, 0.15f },
            { "Filter 1 Cutoff", 2, macro1, 0.3f } },
          { "Brass", "Pulse" },
          [] (Patch& p) {
              // Table 0 is the list test's VA-PWM, so with all three oscillators on the row there
              // reads VA-PWM, VA-PWM, Sin-Tri.
              p.oscWavetable = { 0, 0, 6 };
              p.oscMode = { 0, 0, 0 };
              p.oscOn = { true, true, true };
              p.filterType[0] = 1;
              // The same two effects appear in the list test by name, in slot order: 9 is Chorus
              // Ensemble and 1 is Reverb.
              p.fxType = { 9, 1 };
              // A modulator type of 0 makes the page an LFO and 1 makes it a stepper, so here the
              // two curves matter, while Stepper Shoal below fills in the step values instead.
              p.modType[0] = 0;
              p.lfo[0].curveA = 3;
              p.lfo[0].curveB = 3;
          } },
        { "Stepper Shoal",
          { { "Macro 1", 0 }, { "Macro 2", 0 }, { "Macro 3", 0 }, { "Osc 1 Pitch", 0.40625f },
            { "Osc 1 Wt-Position", 0.9f }, { "Osc 1 Intensity", 1 }, { "Osc 1 Amp", 1 }, { "Osc 1 F1/F2", 1 },
            { "Osc 2 Pitch", 0.5f }, { "Osc 2 Wt-Position", 0.3f }, { "Osc 2 Intensity", 1 }, { "Osc 2 Amp", 0.5f },
            { "Osc 2 F1/F2", 1 }, { "Osc 3 Pitch", 0.5f }, { "Osc 3 Wt-Position", 0 }, { "Osc 3 Intensity", 1 },
            { "Osc 3 Amp", 0 }, { "Osc 3 F1/F2", 1 }, { "Filter 1 Cutoff", 0.319953f }, { "Filter 1 Resonance", 0.4f },
            { "FX 1 Dry/Wet", 0.25f }, { "FX 1 Knob 2", 0.5f }, { "FX 1 Knob 3", 0.5f },
            { "FX 1 Knob 4", 0.5f }, { "Env 4 Attack", 0 }, { "Env 4 Attack Level", 1 }, { "Env 4 Decay", 0.5f },
            { "Env 4 Decay Level", 1 }, { "Env 4 Release", 0.2f },
            // Modulator 5 as a stepper with glide 0.
            { "Mod 5 Amp", 1 }, { "Mod 5 Morph", 0 }, { "Mod 5 Sync", 1 } },
          { { "Filter 1 Cutoff", 0, mod5, 0.4f },
            { "Filter 1 Cutoff", 1, macro1 + 1, 0.3f },
            { "Mod 5 Amp", 0, macro1, -0.8f },
            { "Mod 5 Morph", 0, macro1 + 2, 0.8f } },
          { "Depth", "Cutoff", "Glide" },
          [] (Patch& p) {
              p.oscWavetable = { 2, 2, 2 };
              p.oscMode = { 0, 0, 0 };
              p.oscOn = { true, true, false };
              p.filterType[0] = 1;
              p.fxType[0] = 13;
              p.fxSync[0] = { 3, 16, 1, 8 };
              p.modType[0] = 1;
              p.step[0].values = { 1, 0.2f, 0.6f, 0.1f, 0.8f, 0.3f, 0.5f, 0, 0.9f, 0.2f, 0.7f, 0.4f, 0.6f, 0.1f, 0.3f, 0.75f };
              // The row's glide is 0, so no step has its glide flag set. Gate Runner, whose morph
              // is 0.15, is checked further down with the flag set on all sixteen steps.
              p.step[0].glide.fill (false);
              p.step[0].ampMod.fill (false);
              // The loop end is the index of the last step played, not a count: sixteen values
              // give 0 to 15.
              p.step[0].loopStart = 0;
              p.step[0].loopEnd = 15;
              // One over sixteen: each step lasts a sixteenth note, the length the list test asks
              // of every stepper.
              p.syncNumerator[0] = 1;
              p.syncDenominator[0] = 16;
          } },
    };
    for (const auto& s : sounds)
    {
        SCOPED_TRACE (s.name);
        // The record starts with its defaults, so a knob or route that the table leaves out is
        // checked too: it must have kept its default after loading. The name is not filled in,
        // because expectSameSound does not look at it.
        Patch expected;
        // The hand-written values are rounded, which sets the tolerance used below. A rate written
        // as 0.5078 may stand for anything from 0.50775 to 0.50785, so it can be off by up to
        // 0.00005.
        for (const auto& k : s.knobs)
            expected.knobs[(size_t) knobNamed (k.name)] = k.value;
        for (const auto& r : s.routes)
            expected.mods[(size_t) knobNamed (r.knob)].slots[(size_t) r.slot] = { r.source, r.depth };
        for (size_t m = 0; m < s.macros.size(); ++m)
            expected.macroNames[m] = s.macros[m];
        s.choices (expected);
        // The values above carry six digits (the LFO rate four).
        expectSameSound (loadedFactorySound (s.name), expected, 5.0e-5f);
    }
}

// The list of built-in sounds row by row: name, category, the tables of the
// oscillators that are on, filter 1, the effects and inserts, the macro names
// and exactly what each macro drives, and which modulators are set up.
TEST (StormholdFactory, EveryBuiltInSoundMatchesItsRowOfTheList)
{
    // One knob that a macro moves, with the full signed depth of the route.
    struct Drive
    {
        const char* knob;
        float depth;
    };
    // One row of the list. `tables` holds only the oscillators that are on, `drives` has one entry
    // per macro in macro order, and the page lists count from 0, so page 0 is modulator 5.
    struct Row
    {
        const char* name;
        const char* category;
        std::vector<std::string> tables, effects, inserts;
        const char* filter1;
        std::vector<std::string> macros;
        std::vector<std::vector<Drive>> drives; // by macro
        std::vector<int> lfoPages, stepPages;
    };
    using T = std::vector<std::string>;
    const std::string sq = "Squ-Sw I", st = "Sin-Tri", ss = "Sin-Squ", ao = "AddOct", pwm = "VA-PWM", sp = "Speech";
    // The rows stand in the order of the built-in list, since row i is compared with sound i. Comb
    // Harp and Surf have no oscillator on, so their table lists are empty.
    const std::vector<Row> rows {
        { "Deep Current", "Bass", T { st, sq }, {}, {}, "Lowpass 4", { "Cutoff", "Square" },
          { { { "Filter 1 Cutoff", 0.35f } }, { { "Osc 2 Amp", 0.5f } } }, {}, {} },
        { "Rubber Keel", "Bass", T { sq, sq }, {}, { "Sine Shaper" }, "Lowpass 2", { "Snap", "Drive" },
          { { { "Env 1 Decay", -0.2f } }, { { "Insert 1 Knob 2", 0.5f } } }, {}, {} },
        { "Acid Tide", "Bass", T { sq }, { "Classic Tube", "Delay Short" }, {}, "Acid", { "Cutoff", "Reso", "Square", "Decay" },
          { { { "Filter 1 Cutoff", 0.4f } }, { { "Filter 1 Resonance", 0.25f } }, { { "Osc 1 Wt-Position", -1.0f } },
            { { "Env 1 Decay", 0.3f } } },
          {}, {} },
        { "Growl Reef", "Bass", T { sp, sq }, {}, { "Parabolic Shaper" }, "Lowpass 4", { "Wobble", "Rate", "Throat" },
          { { { "Osc 1 Wt-Position", 0.4f } }, { { "Mod 5 Rate", 0.4f } }, { { "Osc 1 Intensity", 0.4f } } }, { 0 }, {} },
        { "Hull Reese", "Bass", T { sq, sq, st }, { "Dimension" }, {}, "Lowpass 4", { "Cutoff", "Detune" },
          { { { "Filter 1 Cutoff", 0.4f } }, { { "Osc 1 Pitch", -0.004f }, { "Osc 2 Pitch", 0.004f } } }, { 0 }, {} },
        { "Sonar Sub", "Bass", T { st }, {}, {}, "Lowpass 2", { "Drop", "Length" },
          { { { "Osc 1 Pitch", 0.1f } }, { { "Env 4 Decay", 0.25f } } }, {}, {} },
        { "Cyan Saw", "Lead", T { sq, sq, sq }, { "Delay Short", "Reverb" }, {}, "Lowpass 2", { "Cutoff", "Width", "Echo" },
          { { { "Filter 1 Cutoff", 0.3f } }, { { "Unison Pitch Spread", 0.4f } }, { { "FX 1 Dry/Wet", 0.4f } } }, {}, {} },
        { "Signal Lamp", "Lead", T { "VA-Sync", sq }, { "Delay Short" }, {}, "Lowpass 4", { "Sync", "Cutoff", "Glide", "Vibrato" },
          { { { "Osc 1 Wt-Position", 0.5f } }, { { "Filter 1 Cutoff", -0.35f } }, { { "Glide", 0.3f } },
            { { "Vibrato Depth", 0.25f } } },
          {}, {} },
        { "Periscope", "Lead", T { pwm, pwm }, { "Chorus", "Reverb Small" }, {}, "Bandpass", { "Pulse", "Focus" },
          { { { "Osc 1 Wt-Position", 0.5f } }, { { "Filter 1 Cutoff", 0.3f } } }, { 0 }, {} },
        { "Glass Whistle", "Lead", T { st, st }, { "Reverb" }, {}, "Bandpass", { "Breath", "Vibrato" },
          { { { "Noise Amp", 0.4f } }, { { "Vibrato Depth", 0.2f } } }, {}, {} },
        { "Tidal Pad", "Pad", T { sq, sq, st }, { "Chorus Ensemble", "Reverb" }, {}, "Lowpass 2",
          { "Brightness", "Motion", "Space", "Attack" },
          { { { "Filter 1 Cutoff", 0.35f } }, { { "Mod 6 Amp", -0.8f } }, { { "FX 2 Dry/Wet", 0.4f } },
            { { "Env 4 Attack", -0.4f } } },
          { 0, 1 }, {} },
        { "Kelp Choir", "Pad", T { sp, sp }, { "Dimension", "Reverb" }, {}, "Lowpass 2", { "Vowel", "Dark" },
          { { { "Osc 1 Wt-Position", 0.6f }, { "Osc 2 Wt-Position", 0.4f } }, { { "Filter 1 Cutoff", -0.3f } } }, { 0 }, {} },
        { "Night Dive", "Pad", T { ss, sq, st }, { "Phaser", "Reverb" }, {}, "Lowpass 4", { "Depth", "Shimmer" },
          { { { "Filter 1 Cutoff", 0.3f } }, { { "Filter Mix", -0.5f } } }, { 0, 1 }, {} },
        { "Aurora", "Pad", T { ao, ao, sq }, { "Dimension", "Reverb" }, {}, "Highpass 2", { "Stops", "Bend" },
          { { { "Osc 1 Wt-Position", 0.6f } }, { { "Osc 1 Intensity", 0.4f } } }, { 0 }, {} },
        { "Droplet", "Pluck", T { ss, st }, { "Delay Short", "Reverb" }, {}, "Lowpass 2", { "Tone", "Length" },
          { { { "Filter 1 Cutoff", 0.3f } }, { { "Env 4 Decay", 0.3f }, { "Env 1 Decay", 0.3f } } }, {}, {} },
        { "Buoy Bells", "Pluck", T { st, st }, { "Chorus", "Reverb" }, {}, "None", { "Strike", "Ratio" },
          { { { "Mod Osc Phase", 0.4f } }, { { "Mod Osc Pitch", 0.094f } } }, {}, {} },
        { "Reef Keys", "Keys", T { ss, st, st }, { "Chorus", "Reverb Small" }, {}, "Lowpass 2", { "Bark", "Autopan" },
          { { { "Osc 1 Wt-Position", 0.5f } }, { { "Mod 5 Amp", 1.0f } } }, { 0 }, {} },
        { "Comb Harp", "Pluck", T {}, { "Reverb" }, {}, "Comb", { "Damping", "Pick" },
          { { { "Filter 1 Bandwidth", 0.4f } }, { { "Noise Color", -0.4f } } }, {}, {} },
        { "Stepper Shoal", "Sequence", T { sq, sq }, { "Delay Short" }, {}, "Lowpass 4", { "Depth", "Cutoff", "Glide" },
          { { { "Mod 5 Amp", -0.8f } }, { { "Filter 1 Cutoff", 0.3f } }, { { "Mod 5 Morph", 0.8f } } }, {}, { 0 } },
        { "Gate Runner", "Sequence", T { sq, sq, sq }, { "Chorus Ensemble", "Reverb" }, {}, "Lowpass 2", { "Cutoff", "Soft Gate" },
          { { { "Filter 1 Cutoff", -0.4f } }, { { "Mod 5 Morph", 0.6f } } }, {}, { 0 } },
        { "Morse", "Sequence", T { ss }, { "Delay Short" }, {}, "Lowpass 2", { "Range", "Tone" },
          { { { "Mod 5 Amp", -1.0f } }, { { "Osc 1 Wt-Position", 0.4f } } }, {}, { 0 } },
        { "Surf", "Effect", T {}, { "Reverb" }, {}, "Bandpass", { "Wash", "Swell" },
          { { { "Filter 1 Cutoff", 0.4f } }, { { "Mod 5 Rate", 0.4f } } }, { 0, 1 }, {} },
        { "Pressure Drop", "Effect", T { sq }, {}, { "Sample & Hold" }, "Lowpass 4", { "Feedback", "Rate" },
          { { { "Feedback Amp", 0.35f } }, { { "Insert 1 Knob 2", -0.4f } } }, {}, {} },
        { "Depth Charge", "Effect", T { st }, { "Tube Tube", "Reverb" }, {}, "Lowpass 2", { "Depth", "Blast" },
          { { { "Osc 1 Pitch", -0.1f } }, { { "Noise Amp", 0.4f } } }, {}, {} },
        { "Radio Static", "Effect", T { sq, sq }, {}, { "Bitcrusher", "Frequency Shifter" }, "Bandpass", { "Crush", "Drift" },
          { { { "Insert 1 Knob 2", 0.4f } }, { { "Insert 2 Knob 2", 0.3f } } }, { 0 }, {} },
        { "Harbor Stab", "Stab", T { sq, sq }, { "Chorus Ensemble", "Reverb" }, {}, "Lowpass 2", { "Cutoff", "Chord" },
          { { { "Filter 1 Cutoff", 0.3f } }, { { "Unison Pitch Spread", 0.21f } } }, {}, {} },
        { "Drawbar Deck", "Organ", T { ao, ao, st }, { "Chorus", "Classic Tube" }, {}, "Lowpass 2", { "Drawbars", "Rotor", "Click" },
          { { { "Osc 1 Wt-Position", 0.55f } }, { { "FX 1 Knob 2", -0.5f } }, { { "Osc 2 Amp", 0.4f } } }, {}, {} },
        { "Lighthouse", "Keys", T { pwm, pwm, st }, { "Chorus Ensemble", "Reverb" }, {}, "Lowpass 4", { "Brass", "Pulse" },
          { { { "Filter 1 Cutoff", 0.3f } }, { { "Osc 1 Wt-Position", 0.5f } } }, { 0 }, {} },
    };
    const auto& sounds = getFactorySounds();
    ASSERT_EQ (sounds.size(), rows.size());
    // An untouched record supplies the default modulator type for pages that a row does not
    // mention.
    const Patch fresh;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        SCOPED_TRACE (row.name);
        EXPECT_STREQ (sounds[i].name, row.name);
        EXPECT_STREQ (sounds[i].category, row.category);
        const auto p = loadedFactorySound (row.name);

        T tables, effects, inserts;
        // Switched-off oscillators are skipped although they still have a table number, so the
        // position in the list is not always the oscillator's number.
        for (size_t o = 0; o < 3; ++o)
            if (p.oscOn[o])
                tables.push_back (wavetableNames()[(size_t) p.oscWavetable[o]].shortName);
        // Type 0 means that the slot is empty. Skipping it closes gaps, so this check covers which
        // effects there are and their order, not the slots they sit in.
        for (auto type : p.fxType)
            if (type != 0)
                effects.push_back (choicesForParameter ("fx1Type")[type].toStdString());
        for (auto type : p.insertType)
            if (type != 0)
                inserts.push_back (choicesForParameter ("i1Type")[type].toStdString());
        EXPECT_EQ (tables, row.tables);
        EXPECT_EQ (effects, row.effects);
        EXPECT_EQ (inserts, row.inserts);
        EXPECT_EQ (p.filterType[0], choiceNamed ("f1Type", row.filter1));

        // Macros beyond those in the row must have an empty name, which catches a label left on a
        // macro that the row does not use.
        for (size_t m = 0; m < 8; ++m)
            EXPECT_EQ (p.macroNames[m], m < row.macros.size() ? row.macros[m] : std::string()) << "macro " << m + 1;
        // Fatal on purpose: the loop below takes its number of macros from the row's drives, so a
        // row with unequal counts would leave macros unchecked.
        ASSERT_EQ (row.drives.size(), row.macros.size());
        for (size_t m = 0; m < row.drives.size(); ++m)
        {
            // All knobs are searched for routes from this macro, and the whole maps are compared,
            // so an extra route fails just as a missing one does. For Hull Reese, macro 2 must
            // give exactly Osc 1 Pitch at -0.004 and Osc 2 Pitch at 0.004. Should a macro use two
            // slots of one knob, their depths are added.
            std::map<std::string, float> driven, listed;
            for (int k = 0; k < numKnobs; ++k)
                for (const auto& slot : p.mods[(size_t) k].slots)
                    if (slot.source == source::macro1 + (int) m)
                        driven[knobName (k)] += slot.depth;
            for (const auto& d : row.drives[m])
                listed[d.knob] = d.depth;
            EXPECT_EQ (driven, listed) << "macro " << m + 1;
        }
        for (int page = 0; page < 4; ++page)
        {
            // A page in neither list must keep the default type. For Tidal Pad, with LFO pages 0
            // and 1, modulators 5 and 6 must be of type 0 and modulators 7 and 8 as in a fresh
            // record.
            const bool lfo = std::count (row.lfoPages.begin(), row.lfoPages.end(), page) > 0;
            const bool steps = std::count (row.stepPages.begin(), row.stepPages.end(), page) > 0;
            EXPECT_EQ (p.modType[(size_t) page], lfo ? 0 : steps ? 1 : fresh.modType[(size_t) page]) << "modulator " << page + 5;
        }
        for (int page : row.stepPages)
            EXPECT_EQ (p.syncDenominator[(size_t) page], 16) << "a stepper runs in sixteenths";
    }
}

// Each built-in sound starts from the default sound, never from the one it
// replaces, and loads the same every time; the steppers of "Morse" and "Gate
// Runner" loop over the steps they give and glide as their morph says; "Comb
// Harp" and "Surf" sound from the noise source alone.
TEST (StormholdFactory, BuiltInSoundsStartFromTheDefaultSoundAndRepeat)
{
    // A previous sound with every field away from its default.
    Patch previous;
    for (auto& k : previous.knobs)
        k = 0.123f;
    // Filling all three slots of every knob means that a load which wrote only its own routes
    // would leave a velocity route behind somewhere and be noticed.
    for (auto& m : previous.mods)
        for (auto& slot : m.slots)
            slot = { source::velocity, 0.4f };
    for (auto& name : previous.macroNames)
        name = "Left over";
    previous.oscWavetable = { 40, 41, 42 };
    previous.oscMode = { 3, 3, 3 };
    previous.oscOn = { true, true, true };
    previous.noiseOn = false;
    previous.filterType = { 5, 5 };
    previous.insertType = { 3, 3 };
    previous.fxType = { 4, 4 };
    previous.voiceMode = 2;
    previous.trigger = 2;
    previous.modType = { 2, 2, 2, 2 };
    for (auto& page : previous.step)
    {
        page.values.fill (0.9f);
        page.glide.fill (true);
        page.ampMod.fill (true);
        page.loopStart = 3;
        page.loopEnd = 4;
    }

    const auto& sounds = getFactorySounds();
    ProcessorRig rig;
    for (int i = 0; i < (int) sounds.size(); ++i)
    {
        SCOPED_TRACE (sounds[(size_t) i].name);
        // The reference is loaded in a processor of its own, one that never held the sound with
        // the changed fields.
        const Patch fresh = loadedFactorySound (sounds[(size_t) i].name);
        // The order matters: the changed sound goes in first, then the built-in one on top of it.
        // With a tolerance of 0, a single knob left at 0.123 is enough to fail.
        rig->setSound (previous);
        rig->loadFactorySound (i);
        expectSameSound (rig->currentSound, fresh, 0.0f);
        // Loading once more, now over the sound itself, shows that a second load neither adds
        // routes twice nor shifts a value.
        rig->loadFactorySound (i);
        expectSameSound (rig->currentSound, fresh, 0.0f);
    }

    // Morse gives eight steps, hence a loop from 0 to 7; Gate Runner gives sixteen and loops to
    // 15.
    const auto morse = loadedFactorySound ("Morse");
    EXPECT_EQ (morse.modType[0], 1);
    EXPECT_EQ (morse.step[0].loopStart, 0);
    EXPECT_EQ (morse.step[0].loopEnd, 7);
    const auto gate = loadedFactorySound ("Gate Runner");
    EXPECT_EQ (gate.modType[0], 1);
    EXPECT_EQ (gate.step[0].loopEnd, 15);
    for (size_t s = 0; s < 16; ++s)
    {
        EXPECT_TRUE (gate.step[0].glide[s]) << s;
        EXPECT_FALSE (gate.step[0].ampMod[s]) << s;
    }
    EXPECT_FLOAT_EQ (gate.knobs[(size_t) knob::modMorph], 0.15f);
    for (const char* name : { "Comb Harp", "Surf" })
    {
        const auto noise = loadedFactorySound (name);
        // The decltype names the array's type so that the braces make a value of it, and the outer
        // parentheses keep the commas inside from being read as further macro arguments.
        EXPECT_EQ (noise.oscOn, (decltype (noise.oscOn) { false, false, false })) << name;
        EXPECT_TRUE (noise.noiseOn) << name;
    }
}

TEST (StormholdFactory, ModulatorSetters)
{
    // Each pair is a rate and the knob value it must turn into. Rates 1 and 2 both give 0.9166, so
    // the rate is limited at 1, and that limit lies below the knob's own top. Naming std::pair in
    // the first entry fixes the element type for the others.
    for (const auto& [rateIn, knobOut] : { std::pair { 0.0f, 0.1372f }, { 0.5f, 0.6604f }, { 1.0f, 0.9166f }, { 2.0f, 0.9166f } })
    {
        Patch p;
        // Page 1 is modulator 6, so its knobs are the first modulator's knob numbers plus 1.
        setLfo (p, 1, rateIn, 3, 9, 0.25f);
        EXPECT_NEAR (p.knobs[(size_t) knob::modRate + 1], knobOut, 1.0e-4) << rateIn;
        EXPECT_EQ (p.modType[1], 0);
        EXPECT_EQ (p.lfo[1].curveA, 3);
        EXPECT_EQ (p.lfo[1].curveB, 9);
        EXPECT_EQ (p.knobs[(size_t) knob::modMorph + 1], 0.25f);
    }
    Patch p;
    // The number of values sets the loop: four values on page 3 give a loop from 0 to 3. The call
    // also makes the page a stepper running in sixteenths without being told to.
    setStepper (p, 3, { 1.0f, 0.0f, 0.5f, 0.25f }, 0.0f);
    EXPECT_EQ (p.modType[3], 1);
    EXPECT_EQ (p.step[3].values[2], 0.5f);
    EXPECT_EQ (p.step[3].loopStart, 0);
    EXPECT_EQ (p.step[3].loopEnd, 3);
    EXPECT_EQ (p.syncDenominator[3], 16);

    EXPECT_STREQ (genreName (7), "Hip Hop / Downbeat");
    // Numbers past either end are clamped to the nearest entry: genre 99 reads as genre 11 and
    // sound type -4 as type 0.
    EXPECT_STREQ (genreName (99), genreName (11));
    EXPECT_STREQ (soundTypeName (-4), soundTypeName (0));
    // A heading is returned only for the first type of a group; the types after it in the group
    // get nullptr.
    EXPECT_NE (soundTypeGroup (0), nullptr);
    EXPECT_EQ (soundTypeGroup (1), nullptr);
}

TEST (StormholdSoundGenerator, MenusReadEveryGenreTypeAndHeading)
{
    // The position in this array is the genre's number, the one the generator functions take, so
    // the order is part of what is checked.
    const char* const genres[] = { "Any Genre", "Dubstep", "Drum & Bass", "House", "Techno", "Trance",
                                   "Electro", "Hip Hop / Downbeat", "Ambient", "Industrial", "Synthwave", "Dub Techno" };
    for (int g = 0; g < 12; ++g)
        EXPECT_STREQ (genreName (g), genres[g]) << g;
    EXPECT_STREQ (genreName (-1), "Any Genre");
    EXPECT_STREQ (genreName (12), "Dub Techno");

    // 36 entries for types 0 to 35. Type 35, Anything, is the last and is not a sound type of its
    // own.
    const char* const types[] = {
        "Sub Bass", "Analog Bass", "Digital Bass", "Growl Bass", "Wobble Bass", "Reese Bass", "Acid Line",
        "Mono Lead", "Poly Lead", "Huge Lead", "Dirty Lead", "Sync Lead", "Soft Lead", "Vox Lead",
        "Deep Pad", "Evolving Pad", "Bright Pad", "Airy Pad", "Dirty Pad", "Chord Pad", "Strings", "Choir",
        "Keys", "Organ", "Mallet & Bell", "Pluck", "Brass",
        "Sequence", "Trance Gate", "Stab", "Percussive", "Sweep & Riser", "Fernhollow", "Sound FX", "Dub Techno Chord",
        "Anything",
    };
    // Keyed by the first type of each group: Lead starts at 7, so types 1 to 6 have no heading of
    // their own.
    const std::map<int, std::string> headings { { 0, "Bass" }, { 7, "Lead" }, { 14, "Pad" },
                                                { 22, "Keys & Plucks" }, { 27, "Rhythm & FX" }, { 35, "Other" } };
    // The range runs two past each end. Names are clamped there but headings are not: type -2
    // reads Sub Bass, the name of type 0, yet has no heading, since otherwise the group would be
    // announced twice.
    for (int t = -2; t < 38; ++t)
    {
        SCOPED_TRACE (t);
        EXPECT_STREQ (soundTypeName (t), types[std::clamp (t, 0, 35)]);
        const auto heading = headings.find (t);
        if (heading == headings.end())
            EXPECT_EQ (soundTypeGroup (t), nullptr);
        else
            EXPECT_STREQ (soundTypeGroup (t), heading->second.c_str());
    }
}

TEST (StormholdSoundGenerator, SameSeedSameSoundOtherSeedOtherSound)
{
    struct Row
    {
        int type, genre;
    };
    // The last two rows use type numbers outside the menu, -1 and 40, which must still give a
    // named sound that repeats for its seed.
    for (const auto& row : { Row { 0, 0 }, Row { 4, 1 }, Row { 9, 5 }, Row { 16, 3 }, Row { 23, 7 }, Row { 28, 4 },
                             Row { 33, 0 }, Row { 34, 11 }, Row { -1, 2 }, Row { 40, 0 } })
    {
        SCOPED_TRACE (juce::String (row.type) + " in genre " + juce::String (row.genre));
        Patch a, b, c;
        generateTypedSound (a, row.type, row.genre, 1234);
        generateTypedSound (b, row.type, row.genre, 1234);
        // Same type and genre with another seed, so a difference in the fingerprint can only come
        // from the seed.
        generateTypedSound (c, row.type, row.genre, 98765);
        EXPECT_EQ (fingerprint (a), fingerprint (b));
        EXPECT_NE (fingerprint (a), fingerprint (c));
        EXPECT_FALSE (a.name.empty());
        // The tempo comes from the genre alone; the seed has no part in it.
        EXPECT_EQ (a.bpm, factory::genreTempo()[(size_t) row.genre]);

        // The same numbers play the same samples.
        const auto outA = playSound (a, 48, 4096), outB = playSound (b, 48, 4096);
        // Equal to the last bit, not merely close: every random choice while playing must repeat
        // as well. This holds because playSound starts each rendering with a new engine.
        EXPECT_EQ (outA.left, outB.left);
        EXPECT_TRUE (allFinite (outA.left) && allFinite (outA.right));
    }
    EXPECT_EQ (factory::genreTempo()[7], 90.0f);

    Patch wild, again;
    generateWildSound (wild, 104821);
    generateWildSound (again, 104821);
    // For seed 104821 the number in the name is 4821, the seed's last four digits.
    EXPECT_EQ (wild.name, "Wild 4821");
    EXPECT_EQ (fingerprint (wild), fingerprint (again));
}

// "Anything" asks the genre for a type: a uniform pick from the genre's own
// list (an entry listed twice counts twice), all types 0..34 for "Any Genre".
TEST (StormholdSoundGenerator, AGenrePicksFromItsOwnTypes)
{
    namespace gen = brvl_stormhold::stormhold;
    // An entry's share is its count over the length of the list. In genre 1, type 3 stands twice
    // among six entries and is expected in a third of the draws, each other type in a sixth.
    // Genres 6 and 9 have only five entries, so there each type has a fifth.
    const std::map<int, std::vector<int>> lists {
        { 1, { 4, 3, 3, 0, 10, 31 } },    { 2, { 5, 5, 0, 2, 29, 14 } },     { 3, { 29, 19, 23, 1, 25, 22 } },
        { 4, { 6, 27, 1, 29, 30, 32 } },  { 5, { 9, 25, 28, 16, 27, 31 } },  { 6, { 2, 10, 11, 27, 29 } },
        { 7, { 0, 12, 22, 14, 24, 26 } }, { 8, { 15, 17, 32, 24, 21, 14 } }, { 9, { 18, 3, 33, 30, 10 } },
        { 10, { 8, 1, 16, 27, 26, 20 } }, { 11, { 34, 34, 34, 34, 14, 0 } },
    };
    // With 6000 draws the share of a type strays by about 0.006 at most as a standard deviation,
    // so the 0.03 allowed below is wide enough for chance and still tells a sixth from a third.
    // The seeds are fixed, so the outcome is the same on each run.
    constexpr int draws = 6000;
    for (const auto& [genre, types] : lists)
    {
        SCOPED_TRACE (genre);
        gen::GeneratorRandom random (777u + (std::uint32_t) genre);
        std::map<int, int> seen;
        for (int i = 0; i < draws; ++i)
            ++seen[gen::pickTypeForGenre (genre, random)];
        std::map<int, int> listed;
        for (int t : types)
            ++listed[t];
        // Equal sizes, together with the share check for each listed type, rule out a type that is
        // not on the list. It has to come first, since seen[type] would add a missing entry.
        ASSERT_EQ (seen.size(), listed.size());
        for (const auto& [type, count] : listed)
            EXPECT_NEAR ((double) seen[type] / draws, (double) count / (double) types.size(), 0.03) << "type " << type;
    }
    // Genre 12 is past the last one and picks as Any Genre does. This differs from genreName,
    // which shows the last genre's name for 12.
    for (int genre : { 0, 12 })
    {
        gen::GeneratorRandom random (5u);
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i)
            seen.insert (gen::pickTypeForGenre (genre, random));
        // 2000 draws over 35 types bring each about 57 times, so a missing one is not chance. Type
        // 35 must not come up, or Anything could resolve to itself.
        EXPECT_EQ (seen.size(), 35u) << genre;
        EXPECT_EQ (*seen.begin(), 0);
        EXPECT_EQ (*seen.rbegin(), 34);
    }
}

// A typed sound is named adjective + " " + noun: the noun drawn first from
// the list of the resolved type's row, then one of 26 adjectives.
TEST (StormholdSoundGenerator, NamesTakeTheNounsOfTheTypesRow)
{
    namespace gen = brvl_stormhold::stormhold;
    // The order counts: the second draw, 0 to 25, is an index into this list.
    const std::vector<std::string> adjectives { "Deep",   "Cold",   "Salt",   "Blue",  "Glass", "Hollow",   "Rust",
                                                "Night",  "Static", "Tidal",  "Chrome", "Murky", "Bright",  "Low",
                                                "Neon",   "Drift",  "Iron",   "Silver", "Sunken", "Foggy", "Electric",
                                                "Lunar",  "Coral",  "Brass",  "Dusty",  "Wired" };
    // Six rows of ten nouns each, indexed by the first draw, 0 to 9.
    const std::vector<std::vector<std::string>> nouns {
        { "Hull", "Keel", "Trench", "Anchor", "Current", "Pressure", "Rumble", "Engine", "Floor", "Wake" },
        { "Beacon", "Signal", "Flare", "Siren", "Laser", "Whistle", "Ray", "Lamp", "Spark", "Arc" },
        { "Haze", "Tide", "Horizon", "Mist", "Shelf", "Lagoon", "Aurora", "Swell", "Dawn", "Cloud" },
        { "Keys", "Bells", "Drops", "Harp", "Chimes", "Tines", "Pluck", "Ripple", "Mallets", "Horns" },
        { "Sonar", "Riser", "Pulse", "Machine", "Grid", "Loop", "Shift", "Transmission", "Shoal", "Debris" },
        { "Chords", "Stab", "Echo Chord", "Dub", "Chord Haze", "Basement", "Spiral", "Fog Chord", "Pressure Chord",
          "Tape Chord" },
    };
    // The rows follow the menu's groups, except that the chord type 34 has a row of its own. Types
    // below 0 fall into the first row and types above 34 into the fifth.
    auto rowOf = [] (int type) {
        if (type <= 6)
            return 0;
        if (type <= 13)
            return 1;
        if (type <= 21)
            return 2;
        if (type <= 26)
            return 3;
        return type == 34 ? 5 : 4;
    };
    // Both ends of each range are tried, where a boundary off by one would show, and a number
    // beyond each end of the menu.
    for (int type : { -3, 0, 6, 7, 13, 14, 21, 22, 26, 27, 33, 34, 40 })
    {
        SCOPED_TRACE (type);
        const auto& row = nouns[(size_t) rowOf (type)];
        // 4000000000 does not fit a signed 32-bit number, so it shows that the seed is handled as
        // unsigned.
        for (std::uint32_t seed : { 1u, 99u, 31337u, 4000000000u })
        {
            // Two generators with the same seed run in step: `same` foretells the numbers the name
            // function will draw from `random`. The noun must be drawn first, and the draws stay
            // separate statements because the order of evaluation within one expression would not
            // be certain.
            gen::GeneratorRandom random (seed), same (seed);
            const int noun = same.uniform (0, 9);
            const int adjective = same.uniform (0, 25);
            EXPECT_EQ (gen::makeGeneratedName (type, random), adjectives[(size_t) adjective] + " " + row[(size_t) noun]);
        }
    }
}

TEST (StormholdSoundGenerator, WildKnobsAreTheTwisterDrawsSaveTheGuardedOnes)
{
    // Knobs 8..136 take the first 129 draws of a standard Mersenne twister in
    // order, as (x >> 8) / 2^24; only the amplifier envelope's attack, decay,
    // level and release, oscillator 1's amp and pitch and the guarded knobs
    // are written again afterwards.
    for (std::uint32_t seed : { 7u, 77u, 104821u, 4000000000u })
    {
        SCOPED_TRACE (seed);
        std::mt19937 twister (seed);
        float draws[numKnobs] {};
        // Dropping the low 8 bits leaves 24, which a float holds exactly, so the comparisons below
        // can ask for equality. A draw of 2147483648 becomes 8388608 / 16777216 = 0.5, and the
        // result never reaches 1.
        for (int i = 8; i < numKnobs; ++i)
            draws[i] = (float) (twister() >> 8) * (1.0f / 16777216.0f);
        Patch p;
        generateWildSound (p, seed);
        // The amplifier envelope's delay, its loop time and morph, and the
        // other envelopes keep what was drawn.
        for (int i : { knob::envDelay + 3, knob::envDelay, knob::envVelocity + 3, knob::envKeytrack + 3,
                       knob::envLoopTime + 3, knob::envMorph + 3, knob::envSustainLevel + 3, knob::envAttack,
                       knob::modRate, knob::oscBase + knob::oscPosition })
            EXPECT_EQ (p.knobs[(size_t) i], draws[i]) << "knob " << i;
        // The volume starts at 0.7 whatever the seed; adjusting it to the sound's level is left to
        // finishGeneratedSound.
        EXPECT_EQ (p.knobs[(size_t) knob::masterVolume], 0.7f);
        EXPECT_GE (p.knobs[(size_t) knob::filter1Cutoff], 0.35f);
        // The cutoff has a floor instead of being drawn again: a draw of 0.2 becomes 0.35 while
        // 0.6 stays as it is.
        EXPECT_EQ (p.knobs[(size_t) knob::filter1Cutoff], std::max (draws[knob::filter1Cutoff], 0.35f));
    }
}

// Generating and level matching are separate calls and must come in that order, since
// finishGeneratedSound works on the record already filled and writes the volume back into it. The
// test checks the range of that volume and then that the finished sound can be heard.
TEST (StormholdSoundGenerator, LevelIsMatchedWithinItsRange)
{
    constexpr float sampleRate = 22050.0f;
    for (int type : { 0, 6, 10, 15, 24, 29, 31, 34, 35 })
    {
        SCOPED_TRACE (soundTypeName (type));
        Patch p;
        if (type == 35)
            generateWildSound (p, 81); // its amplifier's drawn delay is short (0.038)
        else
            generateTypedSound (p, type, 0, 4242);
        finishGeneratedSound (p, type, builtinTable, sampleRate);
        const float volume = p.knobs[knob::masterVolume];
        EXPECT_GE (volume, 0.25f);
        EXPECT_LE (volume, 1.0f);
        // Types 0 to 6 are the Bass group and are played two octaves lower, at note 36 instead of
        // 60.
        const auto out = playSound (p, type <= 6 ? 36 : 60, 24000);
        EXPECT_TRUE (allFinite (out.left) && allFinite (out.right));
        EXPECT_GT (levelOf (out), 0.0005);
    }

    // A wild sound whose amplifier's drawn delay (0.71 for seed 77) outlasts
    // the measurement is heard as silence and keeps its 0.7.
    Patch waiting;
    generateWildSound (waiting, 77);
    // Fatal, because the rest of this case means nothing unless this seed really draws a long
    // delay for the amplifier envelope.
    ASSERT_GT (waiting.knobs[(size_t) knob::envDelay + 3], 0.7f);
    finishGeneratedSound (waiting, 35, builtinTable, sampleRate);
    EXPECT_EQ (waiting.knobs[(size_t) knob::masterVolume], 0.7f);

    // A silent sound keeps its volume.
    Patch silent;
    // Oscillators, noise and the modulation oscillator are all switched off, so no source is left
    // to sound.
    silent.oscOn = { false, false, false };
    silent.noiseOn = false;
    silent.modOscOn = false;
    // 0.61 is neither the 0.7 a wild sound starts with nor an end of the matching range, so
    // finding it again shows that the volume was not touched.
    silent.knobs[knob::masterVolume] = 0.61f;
    finishGeneratedSound (silent, 0, builtinTable, sampleRate);
    EXPECT_EQ (silent.knobs[knob::masterVolume], 0.61f);
}

// An acid line draws oscillator 1's table (60% Squ-Sw I, else the analog
// oscillator) and its position (60% 1, else 0) with an intensity of 1. The
// analog oscillator at position 0 plays only its pulse, which a width of 1
// silences: that one case takes a width the pulse sounds with.
TEST (StormholdSoundGenerator, AnAcidLineKeepsItsIntensityUnlessTheAnalogPulseWouldBeSilent)
{
    constexpr int acidLine = 6;
    // Oscillator 1 is the first block of oscillator knobs, so its knobs are the base plus the
    // offset alone.
    const auto intensity = knob::oscBase + knob::oscIntensity, position = knob::oscBase + knob::oscPosition;
    // Collects the pairs of table and position met: (0, 0), (0, 1), (2, 0) and (2, 1) are the four
    // possible.
    std::set<std::pair<int, float>> seen;
    // The rarest pairs are still common enough for 200 seeds: table 0 with position 0 has a chance
    // of 0.4 x 0.4 = 0.16, about 32 of them.
    for (std::uint32_t seed = 1; seed <= 200; ++seed)
    {
        SCOPED_TRACE (seed);
        Patch p;
        generateTypedSound (p, acidLine, 0, seed);
        const int slot = p.oscWavetable[0];
        const float at = p.knobs[(size_t) position];
        ASSERT_TRUE (slot == 0 || slot == 2) << slot;
        ASSERT_TRUE (at == 0.0f || at == 1.0f) << at;
        seen.insert ({ slot, at });
        if (slot == 0 && at == 0.0f)
        {
            const float width = p.knobs[(size_t) intensity];
            // The width must stay clear of both 0 and 1, and the rendering below confirms that the
            // pulse is then heard.
            EXPECT_TRUE (width > 0.0005f && width < 0.9995f) << width;
            finishGeneratedSound (p, acidLine, builtinTable, 22050.0f);
            EXPECT_GT (levelOf (playSound (p, 36, 8192)), 0.0005);
        }
        else
            EXPECT_EQ (p.knobs[(size_t) intensity], 1.0f) << "slot " << slot << ", position " << at;
    }
    EXPECT_EQ (seen.size(), 4u) << "every table and position came up";
}

// The path and bundle index are set beforehand, so the checks show that generating a sound cuts
// its ties to the file or bundle it replaces. Type 12 is Soft Lead and genre 5 is Trance.
TEST (StormholdSoundGenerator, ProcessorTakesTheGeneratedSound)
{
    ProcessorRig rig;
    rig->presetFile = "/x.stormhold";
    rig->bundleIndex = 2;
    const auto name = rig->generateSound (12, 5);
    EXPECT_EQ (juce::String (rig->currentSound.name), name);
    EXPECT_FALSE (name.isEmpty());
    EXPECT_EQ (rig->genType, 12);
    EXPECT_EQ (rig->genGenre, 5);
    EXPECT_TRUE (rig->presetFile.isEmpty());
    EXPECT_EQ (rig->bundleIndex, -1);
    EXPECT_EQ (rig->factoryIndex, -1);

    // A wild sound leaves the remembered generator choices.
    EXPECT_TRUE (rig->generateSound (-1, 3).startsWith ("Wild "));
    EXPECT_EQ (rig->genType, 12);
    rig.settle();
    const auto out = rig.playNote (60, 9600, 12000);
    EXPECT_TRUE (allFinite (out.left));
}

// The old sound's own tables are reset before the generator is asked for
// tables: asked first, it would match the new sound's level on a user's table
// in a slot that the reset then gives back its built-in one, and the sound
// would play another table than the one it was matched on.
TEST (StormholdSoundGenerator, TheTablesALevelIsMatchedOnAreTheOnesTheSoundPlays)
{
    // Declared before the rig, so it is in place when the processor is built and is destroyed only
    // after it.
    EmptyDefaultFolder clean;
    ProcessorRig rig;
    // Every slot holds a table of the previous sound's own.
    std::map<int, WavetablePtr> own;
    for (int slot = 0; slot < numWavetableSlots; ++slot)
    {
        // The slot number goes into the recipe, so no two slots are given the same one.
        rig->setSlotRecipe (slot, WavetableRecipe { 3, 0.0f, 0.0f, 1.0f, slot, 2 });
        // Source 2 marks a slot with a table of its own. After generating, the slots in use must
        // be back at 0, the built-in table.
        ASSERT_EQ (rig->getSlotSummary (slot).source, 2);
        // Each of the old tables is kept, as the proof below needs something to compare the handed
        // table with once the slots are reset.
        own[slot] = rig->buildSlotTable (slot);
        ASSERT_NE (own[slot], nullptr);
    }
    std::map<int, WavetablePtr> handed;
    // The hook records the tables that the generator is given while it matches the level. It holds
    // a reference to `handed`, which is destroyed before the rig, so the hook is taken off again
    // as soon as the sound is generated.
    rig->onGeneratorTableForTests = [&handed] (int slot, const WavetablePtr& table) { handed[slot] = table; };
    rig->generateSound (4, 2);
    rig->onGeneratorTableForTests = nullptr;
    rig.settle();
    rig.processBlock();
    for (int o = 0; o < 3; ++o)
    {
        SCOPED_TRACE (o);
        // Two oscillators may use the same slot; the map keeps one entry for it, so the count is 1
        // either way.
        const int slot = rig->currentSound.oscWavetable[(size_t) o];
        ASSERT_EQ (handed.count (slot), 1u) << slot;
        EXPECT_EQ (rig->getSlotSummary (slot).source, 0);
        ASSERT_NE (handed[slot], nullptr);
        // The two data checks close the argument from both sides: the level was not matched on the
        // old sound's table, and it was matched on the one the slot holds now. The last line then
        // shows that the engine's oscillator plays that very table.
        EXPECT_NE (handed[slot]->data, own[slot]->data) << "matched on the old sound's table";
        ASSERT_NE (rig->getSlotTable (slot), nullptr);
        EXPECT_EQ (handed[slot]->data, rig->getSlotTable (slot)->data);
        EXPECT_EQ (rig->getSlotTable (slot), rig->getEngine().oscTables[(size_t) o]);
    }
}
