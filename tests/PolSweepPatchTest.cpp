// The fixed Pol Sweep and Vaporization Pad patches and the shared generator routines it draws on.

#include "SignalTestSupport.h"
#include "GeneratorTestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "generators/GeneratorSupport.h"
#include "generators/PolSweepPatch.h"
#include "generators/VaporizationPadPatch.h"

#include <array>

using namespace brimvale;
using namespace brimvale::presets;
using brimvale::test::peakOf;

namespace
{
// Prepares the processor at 48 kHz and collects the given number of stereo blocks. No MIDI is put
// in, so any sound must come from notes the patch holds itself. The result alternates 512 left
// samples with 512 right ones, which suits peak and finiteness checks but is not a continuous
// signal to measure pitch on.
std::vector<float> render (BrimvaleZuzaderAudioProcessor& p, int blocks)
{
    p.prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, 512);
    for (int block = 0; block < blocks; ++block)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            out.insert (out.end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + 512);
    }
    return out;
}
} // namespace

// Every row of the three drum lanes, in order, as start in beats and velocity.
TEST (GeneratorSupport, DrumLanesCarryEveryRowOfTheirPatterns)
{
    // One drum lane: the text a generator made, the MIDI note its entries carry, and the expected
    // pattern as alternating start and velocity tokens.
    struct Lane
    {
        juce::String text;
        int note;
        const char* rows;
    };
    const Lane lanes[] = {
        { makeKickRollText (0.25), 36,
          "0.25 0.864 1.75 1.000 2.0 0.831 5.0 0.945 6.5 0.815 7.5 0.923 8.25 0.980 9.75 0.985 13.0 0.951 15.0 0.788 "
          "15.5 0.980 16.25 0.971 17.5 0.996 19.25 0.832 20.75 0.911 21.25 0.733 22.75 0.690 23.25 0.983 24.0 0.895 "
          "25.5 0.990 27.75 0.748 28.75 0.932 29.25 0.711 31.25 0.961" },
        { makeHatRollText (0.1), 84,
          "0.75 0.630 1.0 0.938 2.75 0.921 4.875 0.619 5.5 0.905 6.375 0.657 7.75 0.859 9.0 0.949 10.0 0.605 "
          "10.75 0.801 12.0 0.801 12.75 0.695 13.5 0.949 13.875 0.607 14.375 0.611 14.75 0.623 15.5 0.748 "
          "15.75 0.874 16.75 1.000 18.0 0.609 18.5 1.000 20.75 0.610 21.25 1.000 23.375 0.739 23.5 1.000 "
          "24.75 0.972 26.5 0.878 26.75 0.618 29.25 0.986 30.5 0.640 31.375 0.747 31.5 0.885" },
        { makeSparseHatRollText (0.1), 84,
          "4.25 0.942 7.25 0.875 7.5 0.859 7.625 0.680 12.125 0.692 12.25 0.923 15.25 0.999 15.375 0.931 "
          "20.125 0.862 23.0 1.000 28.0 0.941 31.0 0.914 31.25 0.860" },
    };
    for (const auto& lane : lanes)
    {
        // Splitting on spaces gives two tokens per note in `rows` but one in the generated text,
        // which also opens with "PR1". Hence the halved count and the offset of one.
        const auto rows = juce::StringArray::fromTokens (lane.rows, " ", "");
        const auto entries = juce::StringArray::fromTokens (lane.text, " ", "");
        ASSERT_EQ (entries[0], "PR1");
        ASSERT_EQ (entries.size() - 1, rows.size() / 2);
        // The note length is the argument passed to the generator above, printed with four
        // decimals: 0.25 for the kick lane and 0.1 for both hat lanes.
        const juce::String length = lane.note == 36 ? "0.2500" : "0.1000";
        // The start is reformatted to four decimals while the velocity is compared as written, so
        // `rows` must keep three decimals there. The first kick pair, 0.25 and 0.864, becomes
        // "0.2500:0.2500:36:0.864".
        for (int i = 0; i < rows.size() / 2; ++i)
            EXPECT_EQ (entries[i + 1], juce::String (rows[2 * i].getDoubleValue(), 4) + ":" + length + ":"
                                           + juce::String (lane.note) + ":" + rows[2 * i + 1])
                << "row " << i;
    }
}

TEST (GeneratorSupport, RollTextsAndWeightedPick)
{
    EXPECT_TRUE (makeKickRollText (0.25).startsWith ("PR1 0.2500:0.2500:36:0.864 1.7500:0.2500:36:1.000 "));
    const auto hats = juce::StringArray::fromTokens (makeHatRollText (0.1), " ", "");
    // One header token and 32 notes. The kick and sparse lanes below count the same way: 25 is 24
    // notes and 14 is 13.
    ASSERT_EQ (hats.size(), 33);
    EXPECT_EQ (hats[1], "0.7500:0.1000:84:0.630");
    // The velocity is the last field, so the text after the last dot holds its decimals. Trailing
    // zeros must be kept, as in "0.630".
    for (int i = 1; i < hats.size(); ++i)
        EXPECT_EQ (hats[i].fromLastOccurrenceOf (".", false, false).length(), 3) << hats[i];
    EXPECT_EQ (juce::StringArray::fromTokens (makeKickRollText (0.25), " ", "").size(), 25);
    EXPECT_EQ (juce::StringArray::fromTokens (makeSparseHatRollText (0.1), " ", "").size(), 14);
    EXPECT_TRUE (makeSparseHatRollText (1.0 / 3.0).contains (":0.3333:84:"));

    // StringArray equality compares position by position, so reordering the kinds fails here as
    // surely as renaming one.
    EXPECT_EQ (getDorerurizKinds(), juce::StringArray ({ "Chord", "Growl", "Pluck", "Pad" }));

    // Each pick is one draw and lands where the running sum of weights says.
    const std::vector<std::pair<int, float>> list { { 0, 0.5f }, { 1, 0.25f }, { 2, 0.13f }, { 3, 0.12f } };
    for (std::uint32_t seed = 1; seed < 200; ++seed)
    {
        // Both dice start from the same seed, so the probe's first float is the very number
        // pickWeighted will draw. The running sums are 0.5, 0.75, 0.88 and 1, so a draw of 0.8
        // passes the first two and picks entry 2.
        Dice d (seed), probe (seed);
        const float f = probe.nextFloat();
        const int expected = f < 0.5f ? 0 : f < 0.75f ? 1 : f < 0.88f ? 2 : 3;
        const int got = pickWeighted (d, list);
        // Within 1e-5 of a boundary, float rounding in the running sum may fall either way, so the
        // choice is not checked there. The state comparison after it still is.
        if (std::abs (f - 0.5f) > 1e-5f && std::abs (f - 0.75f) > 1e-5f && std::abs (f - 0.88f) > 1e-5f)
            EXPECT_EQ (got, expected) << f;
        EXPECT_EQ (d.getState(), probe.getState());
    }
    // A list of one entry still uses up one draw. Skipping the draw when the result is certain
    // would shift every later random choice made from the same dice.
    Dice single (3), probe (3);
    EXPECT_EQ (pickWeighted (single, { { 7, 1.0f } }), 7);
    probe.next32();
    EXPECT_EQ (single.getState(), probe.getState());
}

TEST (PolSweepPatch, LaneTexts)
{
    const auto lanes = makePolSweepLaneTexts();
    ASSERT_EQ (lanes.size(), 4);
    const auto chords = juce::StringArray::fromTokens (lanes[0], " ", "");
    // The header and 31 chord events of nine notes, 280 tokens in total. Event k, counted from 0,
    // starts at token 1 + 9 * k, which is why token 19 opens the third event.
    ASSERT_EQ (chords.size(), 1 + 31 * 9);
    EXPECT_EQ (chords[1], "0.2500:1.6100:54:0.595");
    EXPECT_EQ (chords[19], "2.7500:0.6900:54:0.030"); // the third event, velocity 0
    // The three drum lanes must equal the shared routines' output at these note lengths, so their
    // patterns are covered by the row-by-row test above.
    EXPECT_EQ (lanes[1], makeKickRollText (0.25));
    EXPECT_EQ (lanes[2], makeHatRollText (0.1));
    EXPECT_EQ (lanes[3], makeSparseHatRollText (0.1));
}

TEST (PolSweepPatch, BuildsItsModulesAndCablesAndPlays)
{
    BrimvaleZuzaderAudioProcessor p;
    // Emptying the patch first lets the counts below stand for what the build itself adds.
    p.clearPatch();
    juce::String label;
    // The patch name comes back twice, as the return value and through the label argument.
    EXPECT_EQ (buildPolSweepPatch (label, p, makePolSweepLaneTexts()), "Pol Sweep");
    EXPECT_EQ (label, "Pol Sweep");
    EXPECT_EQ (p.modules.size(), 24u);
    EXPECT_EQ (p.cables.size(), 25u);
    EXPECT_EQ (p.modules.front()->info->id, "util.pianoroll");
    EXPECT_EQ (p.modules.back()->info->id, "io.audioOut");
    for (auto& m : p.modules)
        EXPECT_GE (m->x, 40);

    // 376 blocks of 512 samples are about four seconds, or 5.6 beats at the lanes' 84.1 BPM. That
    // reaches the sparse hat lane's first note at beat 4.25, so all four lanes have notes within
    // the render.
    const auto out = render (p, 94 * 4);
    EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float v) { return std::isfinite (v); }));
    // The lower bound rules out a silent patch, the upper one an output beyond full scale.
    EXPECT_GT (peakOf (out), 1.0e-3f);
    EXPECT_LE (peakOf (out), 1.0f);

    // A second build adds an independent copy.
    EXPECT_EQ (buildPolSweepPatch (label, p, makePolSweepLaneTexts()), "Pol Sweep");
    EXPECT_EQ (p.modules.size(), 48u);
    EXPECT_EQ (p.cables.size(), 50u);
}

// Every module in its order and column, every value and choice, every cable
// in the order it is made.
TEST (PolSweepPatch, EveryModuleValueAndCableInItsOrder)
{
    // One expected module: its type, its layout column, its numeric parameters by id, and its
    // option parameters by the option's text.
    struct Step
    {
        const char* type;
        int column;
        std::vector<std::pair<const char*, float>> values;
        std::vector<std::pair<const char*, const char*>> choices;
    };
    // The four piano rolls share these settings. Each runs on its own tempo, so equal tempo and
    // bar count are what keep the lanes together.
    const std::vector<std::pair<const char*, float>> laneValues { { "tempo", 84.1f }, { "bars", 8 }, { "playing", 1 } };
    const std::vector<std::pair<const char*, const char*>> laneChoices { { "sync", "Own Tempo" }, { "loop", "Loop" } };
    // Builds the step in column 0; the second random LFO sits in column 2, so its copy is adjusted
    // after the call.
    const auto randomLfo = [] (float rate, float amount) {
        return Step { "util.randomlfo",
                      0,
                      { { "rate", rate }, { "amount", amount } },
                      { { "mode", "Smooth" }, { "retrig", "Free" }, { "polarity", "Bipolar" } } };
    };
    auto r2 = randomLfo (0.45f, 50);
    r2.column = 2;
    // A row's position is its identity: `wires` and `laneSteps` refer to rows by number, counted
    // from 1. Adding or moving a row means renumbering both.
    const std::vector<Step> steps {
        { "util.pianoroll", 0, laneValues, laneChoices }, // 1: lane 1
        { "util.adsr", 0, { { "attack", 4 }, { "decay", 600 }, { "sustain", 0.6f }, { "release", 90 } }, {} },
        { "osc.warp", 1, { { "shape", 50 }, { "unison", 1 }, { "volume", 0.9f } }, { { "morphType", "None" } } },
        { "osc.warp", 1, { { "shape", 25 }, { "unison", 1 }, { "volume", 0.9f } }, { { "morphType", "None" } } },
        { "util.curveenv",
          0,
          { { "attack", 30 },
            { "hold", 0 },
            { "decay", 700 },
            { "sustain", 65 },
            { "release", 150 },
            { "dCurve", -2 },
            { "amount", 100 },
            { "velocity", 100 } },
          {} },
        randomLfo (0.7f, 45),
        { "filter.svf",
          2,
          { { "cutoff", 220 }, { "resonance", 0.12f }, { "modDepth", 70 } },
          { { "mode", "Bandpass" } } },
        { "util.polysum", 2, { { "amount", 0.3f } }, {} },
        { "util.skewlfo",
          2,
          { { "rate", 0.35041666f }, { "waveform", 7 }, { "level", 0.5f } },
          { { "sync", "Free" } } },
        r2,
        { "filter.ladder",
          3,
          { { "cutoff", 2600 }, { "resonance", 0.45f }, { "drive", 1.2f }, { "modDepth", 45 }, { "outputVolume", 1 } },
          { { "mode", "24dB LP" } } },
        { "fx.chorus", 4, { { "rate", 0.35f }, { "depth", 30 }, { "dryWet", 22 } }, {} },
        { "fx.smoothhall", 4, { { "time", 2.4f }, { "preDelay", 18 }, { "highDamp", 6500 }, { "dryWet", 20 } }, {} },
        { "util.pianoroll", 0, laneValues, laneChoices }, // 14: lane 2
        { "osc.kick",
          1,
          { { "tune", 61 },
            { "drop", 14 },
            { "pitchDecay", 14 },
            { "decay", 50 },
            { "click", 35 },
            { "drive", 15 },
            { "voices", 1 } },
          {} },
        { "util.volume", 2, { { "level", 0.6f } }, {} },
        { "util.pianoroll", 0, laneValues, laneChoices }, // 17: lane 3
        { "osc.hats", 1, { { "tune", 500 }, { "decay", 10 }, { "tone", 100 }, { "metal", 40 }, { "voices", 2 } }, {} },
        { "util.pianoroll", 0, laneValues, laneChoices }, // 19: lane 4
        { "osc.hats", 1, { { "tune", 470 }, { "decay", 200 }, { "tone", 100 }, { "metal", 15 }, { "voices", 2 } }, {} },
        { "filter.highpass", 3, { { "cutoff", 6500 } }, { { "slope", "24 dB/oct" } } },
        { "util.volume", 4, { { "level", 1.5f } }, {} },
        { "fx.limiter", 5, { { "ceiling", -0.3f }, { "release", 60 } }, {} },
        { "io.audioOut", 5, { { "level", 1 } }, {} },
    };
    // Steps counted from 1, as the table numbers them.
    struct Wire
    {
        int from;
        const char* fromPort;
        int to;
        const char* toPort;
    };
    // The chord lane runs through steps 3 and 4, 7, 8, 11, 12 and 13, the kick through 15 and 16,
    // and the two hat lanes join at 21 and go on to 22. The three paths meet at the limiter, step
    // 23, which feeds the output. Several cables may end in one socket, as the three into step 23
    // do.
    const Wire wires[] = {
        { 1, "midiOut", 3, "addMidiIn" },  { 2, "modOut", 3, "envIn" },       { 1, "midiOut", 4, "addMidiIn" },
        { 2, "modOut", 4, "envIn" },       { 3, "audioOut", 7, "audioIn" },   { 4, "audioOut", 7, "audioIn" },
        { 5, "envOut", 7, "cutoffMod" },   { 6, "modOut", 7, "cutoffMod" },   { 7, "audioOut", 8, "audioIn" },
        { 8, "audioOut", 11, "audioIn" },  { 9, "triOut", 11, "cutoffMod" },  { 10, "modOut", 11, "cutoffMod" },
        { 11, "audioOut", 12, "audioIn" }, { 12, "audioOut", 13, "audioIn" }, { 14, "midiOut", 15, "midiIn" },
        { 15, "audioOut", 16, "audioIn" }, { 17, "midiOut", 18, "midiIn" },   { 19, "midiOut", 20, "midiIn" },
        { 18, "audioOut", 21, "audioIn" }, { 20, "audioOut", 21, "audioIn" }, { 21, "audioOut", 22, "audioIn" },
        { 13, "audioOut", 23, "audioIn" }, { 16, "audioOut", 23, "audioIn" }, { 22, "audioOut", 23, "audioIn" },
        { 23, "audioOut", 24, "audioIn" },
    };

    BrimvaleZuzaderAudioProcessor p;
    p.clearPatch();
    juce::String label;
    const auto lanes = makePolSweepLaneTexts();
    buildPolSweepPatch (label, p, lanes);
    // Asserted before the loop, since the loop indexes p.modules by the table's positions.
    ASSERT_EQ (p.modules.size(), steps.size());
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const auto& step = steps[i];
        auto& m = *p.modules[i];
        SCOPED_TRACE ("step " + std::to_string (i + 1) + " " + step.type);
        // A wrong type ends the test here, because the parameter ids that follow belong to the
        // expected type.
        ASSERT_EQ (m.info->id, step.type);
        for (auto [id, value] : step.values)
        {
            // The lookup is checked for null first, so a misspelt or renamed id is reported by
            // name instead of crashing on param->min.
            const auto* param = m.info->findParam (id);
            ASSERT_NE (param, nullptr) << id;
            // Set through the sketch, so held inside the parameter's range.
            EXPECT_FLOAT_EQ (m.module->getKnobValue (id), juce::jlimit (param->min, param->max, value)) << id;
        }
        for (auto [id, option] : step.choices)
        {
            const auto* param = m.info->findParam (id);
            ASSERT_NE (param, nullptr) << id;
            // indexOf returns -1 for an unknown text, so the option's presence is asserted first;
            // otherwise a typo in the table would show up as a puzzling number.
            ASSERT_TRUE (param->options.contains (option)) << id << " has no option " << option;
            // An option parameter stores its choice as the option's index in float form.
            EXPECT_EQ (m.module->getKnobValue (id), (float) param->options.indexOf (option)) << id;
        }
    }
    // Each lane holds the notes of its own text (start:length:note:velocity).
    const auto notesOf = [] (const juce::String& text) {
        std::vector<std::array<double, 4>> notes;
        auto tokens = juce::StringArray::fromTokens (text, " ", "");
        tokens.remove (0); // "PR1"
        for (auto& t : tokens)
        {
            // The four fields become numbers in the order they stand: "0.2500:1.6100:54:0.595"
            // gives 0.25, 1.61, 54 and 0.595.
            const auto f = juce::StringArray::fromTokens (t, ":", "");
            notes.push_back (
                { f[0].getDoubleValue(), f[1].getDoubleValue(), f[2].getDoubleValue(), f[3].getDoubleValue() });
        }
        return notes;
    };
    // The piano rolls' step numbers in lane order; the lookup below subtracts 1 to index
    // p.modules.
    const int laneSteps[] = { 1, 14, 17, 19 };
    for (int lane = 0; lane < 4; ++lane)
    {
        // The module's saved text is parsed and compared as numbers, so the way it prints its
        // decimals does not matter, but the order of the notes does.
        const auto held = notesOf (p.modules[(size_t) laneSteps[lane] - 1]->module->saveExtraState());
        const auto given = notesOf (lanes[lane]);
        ASSERT_EQ (held.size(), given.size()) << "lane " << lane + 1;
        for (size_t n = 0; n < held.size(); ++n)
            for (int f = 0; f < 4; ++f)
                EXPECT_NEAR (held[n][(size_t) f], given[n][(size_t) f], 1e-6) << "lane " << lane + 1 << " note " << n;
    }

    // Equal counts make p.cables[i] valid for each wire and also rule out extra cables at the end.
    ASSERT_EQ (p.cables.size(), std::size (wires));
    for (size_t i = 0; i < std::size (wires); ++i)
    {
        const auto& w = wires[i];
        const auto& c = p.cables[i];
        // Cables name modules by id, not by position, so the step number is first turned into the
        // id of the module at that place.
        EXPECT_EQ (c.fromModule, p.modules[(size_t) w.from - 1]->id) << "cable " << i;
        EXPECT_EQ (c.fromSocket, w.fromPort) << "cable " << i;
        EXPECT_EQ (c.toModule, p.modules[(size_t) w.to - 1]->id) << "cable " << i;
        EXPECT_EQ (c.toSocket, w.toPort) << "cable " << i;
    }
    // Modulation in this patch travels through sockets such as "cutoffMod"; no cable goes straight
    // to a parameter.
    EXPECT_TRUE (p.paramCables.empty());

    // Laid out by column from (40, 40): each column right of the one before.
    EXPECT_EQ (juce::Point<int> (p.modules[0]->x, p.modules[0]->y), juce::Point<int> (40, 40));
    // Only neighbouring columns are compared. That is enough, as columns 0 to 5 each hold at least
    // one step, so the order carries across from the first to the last.
    for (size_t i = 0; i < steps.size(); ++i)
        for (size_t j = 0; j < steps.size(); ++j)
            if (steps[j].column == steps[i].column + 1)
                EXPECT_LT (p.modules[i]->x, p.modules[j]->x) << "step " << i + 1 << " and step " << j + 1;
}

TEST (VaporizationPad, BuildsTheSameFixedPadEveryTimeAndPlays)
{
    // Two separate processors build the pad, so matching patch texts show that nothing random or
    // left over from an earlier build enters it.
    BrimvaleZuzaderAudioProcessor a, b;
    a.clearPatch();
    b.clearPatch();
    EXPECT_EQ (buildVaporizationPad (a), "Vaporization Pad");
    buildVaporizationPad (b);
    EXPECT_EQ (a.modules.size(), 25u);
    // Audio and parameter cables are counted together, so a connection may be of either kind
    // without changing this total.
    EXPECT_EQ (a.cables.size() + a.paramCables.size(), 29u);
    EXPECT_EQ (brimvale::test::patchText (a), brimvale::test::patchText (b));

    // The mixer's inputs in order: shelf EQ, dry B, cross delay, hall.
    const int mixer = a.modules[23]->id;
    const juce::StringArray expected { "filter.shelfeq", "util.volume", "fx.crossdelay", "fx.smoothhall" };
    for (int i = 0; i < 4; ++i)
    {
        // Stays -1 when no cable reaches the input, which the assertion catches before findModule
        // is asked for it. The sockets are named from "in1" to "in4", hence i + 1.
        int from = -1;
        for (auto& c : a.cables)
            if (c.toModule == mixer && c.toSocket == "in" + juce::String (i + 1))
                from = c.fromModule;
        ASSERT_GE (from, 0);
        EXPECT_EQ (a.findModule (from)->info->id, expected[i]);
    }

    // The pad is rendered through the shared chord helper instead of render() above, which puts no
    // notes in.
    const auto out = brimvale::test::renderChord (a);
    EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float v) { return std::isfinite (v); }));
    EXPECT_GT (peakOf (out), 1.0e-3f);
    EXPECT_LE (peakOf (out), 1.0f);
}
