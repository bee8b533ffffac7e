// A Tesselwave card taken apart into its stage modules: which chain a
// setting gives, what the stages take over from the card, and the split
// played through the render command against the card itself.

#include "CardRenderSupport.h"
#include "SplitTestSupport.h"
#include "TesselwaveTestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "hosted/tesselwave/modules/TesselwaveSplit.h"
#include "hosted/tesselwave/modules/TesselwaveStageModules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

using namespace brvl_tesselwave;
using namespace brimvale::test;
using brvl_tesselwave::test::setParam;
using brvl_tesselwave::test::sineFrames;

namespace
{
// Runs the split once, in its constructor, and keeps the result for the checks. A test must
// therefore finish setting up its processor before it makes one of these, because later changes
// are not picked up.
struct TesselwaveSplitSplit : brimvale::test::SplitPatch
{
    explicit TesselwaveSplitSplit (juce::AudioProcessor& source)
        : SplitPatch ("plugin.tesselwave.", { 100, 50 },
                      [&source] (auto& patch, juce::Point<int> at) { return buildTesselwavePatch (patch, source, at); })
    {
    }
    // Gives oscillator A for slot 0 and B for slot 1. The result is null unless the split made
    // exactly two oscillators of the expected type. The slot itself is not range-checked, so pass
    // only 0 or 1.
    TesselwaveOscModule* osc (int slot) const
    {
        const auto ids = of ("osc");
        return ids.size() == 2 ? dynamic_cast<TesselwaveOscModule*> (module (ids[(size_t) slot])) : nullptr;
    }
};

// Cuts one run of samples into frames of `cycle` samples and installs them as the slot's table.
// With 3 frames of 1024, frame 2 is samples 2048 to 3071.
void installSine (TranswaveAudioProcessor& p, int slot, int frames, int cycle)
{
    const auto samples = sineFrames (frames, cycle);
    std::vector<std::vector<float>> table;
    for (int f = 0; f < frames; ++f)
        table.emplace_back (samples.begin() + f * cycle, samples.begin() + (f + 1) * cycle);
    // ASSERT needs a void function and leaves only this one. A caller carries on after a refused
    // table, with the failure recorded.
    ASSERT_TRUE (p.installGeneratedWavetable (slot, table, cycle, "Sines", 1, 7, frames, false, {}));
}

const juce::File cardExample()
{
    return juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/tesselwave-card.brim");
}

// The example card, split in place through the patch's own operation and
// saved; `prepare` may change the card's processor before the split.
juce::File splitExample (const juce::File& folder,
                         const std::function<void (TranswaveAudioProcessor&)>& prepare = {})
{
    // Every failure here gives back an empty File, since ASSERT cannot be used in a function that
    // returns a value. Callers have to check existsAsFile() before they play the result.
    BrimvaleZuzaderAudioProcessor p;
    if (! p.loadPatchFile (cardExample()))
        return {};
    const int card = p.findModuleOfType ("plugin.tesselwave");
    auto* instance = p.findModule (card);
    // The card is reached in steps that each pass a null on: the module by its id, the hosting
    // card inside it, then the hosted processor. A wrong type at any step ends at the one null
    // check below.
    auto* hosted = instance != nullptr ? dynamic_cast<brimvale::plugins::HostedCard*> (instance->module.get()) : nullptr;
    auto processor = hosted != nullptr ? hosted->getHostedProcessor() : nullptr;
    auto* tesselwave = dynamic_cast<TranswaveAudioProcessor*> (processor.get());
    if (tesselwave == nullptr)
        return {};
    // This has to come before the split, because the stages take copies of the card's settings and
    // tables at that moment.
    if (prepare)
        prepare (*tesselwave);
    // The split must both return something and remove the card. The stage ids begin with
    // "plugin.tesselwave" too, so the second check relies on the lookup matching whole ids; a
    // prefix match would take a stage for the card.
    if (p.explodeToPatch (card).isEmpty() || p.findModuleOfType ("plugin.tesselwave") >= 0)
        return {};
    const auto file = folder.getChildFile ("split.brim");
    return p.savePatchFile (file) ? file : juce::File();
}

struct TesselwaveSplitHeard
{
    double hertz = 0.0, rms = 0.0;
};

// Renders a patch and measures pitch and level on the held part of the note. Problems are recorded
// with EXPECT, and a short render gives zeros, which then fail the callers' 440 Hz checks.
TesselwaveSplitHeard hear (const juce::File& patch)
{
    const auto rendered = renderHalfSecondOfA4 (patch, true);
    EXPECT_EQ (rendered.error, juce::String());
    // Half a second at 48 kHz is 24000 samples. The check also keeps the slice below, which runs
    // to 21600, inside the buffer.
    if (rendered.left.size() < 24000)
        return {};
    for (float s : rendered.left)
        EXPECT_TRUE (std::isfinite (s));
    // Skips the first 0.1 s and stops at 0.45 s, so neither the start of the note nor the end of
    // the render counts. The 16800 samples left hold 154 periods of A4.
    const std::vector<float> held (rendered.left.begin() + 4800, rendered.left.begin() + 21600);
    return { zeroCrossingFrequency (held, rendered.sampleRate), rmsOf (held, 0, held.size()) };
}
} // namespace

TEST (TesselwaveSplit, ChainsForTheFilterAndMonoSettings)
{
    // All four combinations are tried because the two settings act on separate things: mono
    // changes only the oscillators' voices, and per-voice changes only which filter is made and
    // where it is wired.
    const struct
    {
        bool mono, perVoice;
    } cases[] = { { false, false }, { true, false }, { false, true }, { true, true } };
    for (const auto& c : cases)
    {
        TranswaveAudioProcessor source;
        setParam (source, "mono", c.mono ? 1.0f : 0.0f);
        setParam (source, "filterPerVoice", c.perVoice ? 1.0f : 0.0f);
        TesselwaveSplitSplit s (source);
        const auto where = juce::String ("mono ") + (c.mono ? "on" : "off") + ", per-voice " + (c.perVoice ? "on" : "off");
        // The count is the same for both filter forms, since one filter stage takes the place of
        // the other.
        EXPECT_EQ (s.added.size(), 14u) << where; // four envelopes, two oscillators, eight more
        // These two sizes are asserted, not just expected, because the code below indexes into the
        // lists.
        ASSERT_EQ (s.of ("osc").size(), 2u) << where;
        ASSERT_EQ (s.of ("env").size(), 4u) << where;
        const auto osc = s.of ("osc");
        for (int slot = 0; slot < 2; ++slot)
        {
            // The knob holds an index into the list of voice choices, not a count: 0 is "mono",
            // and 15 is the sixteenth entry.
            EXPECT_EQ (s.value (osc[(size_t) slot], "voices"), c.mono ? 0.0f : 15.0f) << where;
            EXPECT_EQ (s.value (osc[(size_t) slot], "role"), (float) slot) << where;
            // Octave is an index as well, and 2 means no shift. The card is at its default here.
            EXPECT_EQ (s.value (osc[(size_t) slot], "octave"), 2.0f) << where;
        }
        EXPECT_TRUE (s.cable (osc[0], "linkOut", osc[1], "linkIn"));

        const int mixer = s.one ("mixer"), bus = s.one ("bus"), chorus = s.one ("chorus"), reverb = s.one ("reverb");
        // Only one of the two filter types may exist. The lookup gives -1 for a stage that is not
        // there, which the next two checks use in both directions.
        const int filter = s.one (c.perVoice ? "filter" : "busfilter");
        ASSERT_GE (filter, 0) << where;
        EXPECT_EQ (s.one (c.perVoice ? "busfilter" : "filter"), -1) << where;
        // The order of filter and bus is the real difference between the forms. A voice filter
        // works on each voice before the bus joins them, while the bus filter works once on the
        // joined signal.
        if (c.perVoice)
        {
            EXPECT_TRUE (s.cable (mixer, "audioOut", filter, "audioIn")) << where;
            EXPECT_TRUE (s.cable (filter, "audioOut", bus, "audioIn")) << where;
            EXPECT_TRUE (s.cable (bus, "audioOut", chorus, "audioIn")) << where;
            EXPECT_TRUE (s.cable (s.one ("scanner"), "twMod", filter, "twIn")) << where;
        }
        else
        {
            EXPECT_TRUE (s.cable (mixer, "audioOut", bus, "audioIn")) << where;
            EXPECT_TRUE (s.cable (bus, "audioOut", filter, "audioIn")) << where;
            EXPECT_TRUE (s.cable (filter, "audioOut", chorus, "audioIn")) << where;
        }
        EXPECT_TRUE (s.cable (chorus, "audioOut", reverb, "audioIn")) << where;

        EXPECT_EQ (s.ports.name, "Tesselwave");
        ASSERT_EQ (s.ports.audioOuts.size(), 1u);
        EXPECT_EQ (s.ports.audioOuts[0].moduleId, reverb);
        EXPECT_EQ (s.ports.audioOuts[0].portId, "audioOut");
        // Notes enter at both oscillators, in slot order, and the reverb is the single way out.
        // Swapping the two inputs would fail here.
        ASSERT_EQ (s.ports.midiIns.size(), 2u);
        EXPECT_EQ (s.ports.midiIns[0].moduleId, osc[0]);
        EXPECT_EQ (s.ports.midiIns[1].moduleId, osc[1]);
        EXPECT_EQ (s.ports.midiIns[0].portId, "addMidiIn");
        EXPECT_TRUE (s.ports.audioIns.empty() && s.ports.sideIns.empty() && s.ports.midiOuts.empty());
    }
}

// Every stage sits where the split puts it against the origin, and the
// cables are exactly these, for each filter form: a cable left out, doubled
// or crossed (Pos B into oscillator A, say) plays a different card.
TEST (TesselwaveSplit, StagesSitInTheirPlacesWiredCableForCable)
{
    for (const bool perVoice : { false, true })
    {
        SCOPED_TRACE (perVoice ? "voice filter" : "bus filter");
        TranswaveAudioProcessor source;
        setParam (source, "filterPerVoice", perVoice ? 1.0f : 0.0f);
        TesselwaveSplitSplit s (source);
        ASSERT_EQ (s.added.size(), 14u);
        const auto env = s.of ("env"), osc = s.of ("osc");
        ASSERT_EQ (env.size(), 4u);
        ASSERT_EQ (osc.size(), 2u);
        // The envelopes are told apart only by their place in the list: amp A, amp B, filter,
        // transwave. If the split added them in another order, the places and wires below would no
        // longer match.
        const int S = s.one ("scanner"), EA = env[0], EB = env[1], EF = env[2], ET = env[3], PE = s.one ("pitchenv"),
                  L = s.one ("lfos"), O0 = osc[0], O1 = osc[1], M = s.one ("mixer"), B = s.one ("bus"),
                  F = s.one (perVoice ? "filter" : "busfilter"), C = s.one ("chorus"), R = s.one ("reverb");

        // The filter's column follows its place in the chain: x 900 puts it between mixer (600)
        // and bus (1200), x 1500 between bus and chorus (1800).
        const struct
        {
            int id;
            juce::Point<int> at;
        } places[] = { { S, { 0, 300 } },    { EA, { 600, 900 } },  { EB, { 900, 900 } },  { EF, { 1200, 900 } },
                       { ET, { 0, 900 } },   { PE, { 0, 0 } },      { L, { 0, -260 } },    { O0, { 300, 0 } },
                       { O1, { 300, 560 } }, { M, { 600, 300 } },   { B, { 1200, 300 } },  { F, { perVoice ? 900 : 1500, 300 } },
                       { C, { 1800, 300 } }, { R, { 2100, 300 } } };
        for (const auto& p : places)
            EXPECT_EQ (s.at (p.id), p.at) << s.patch.findModule (p.id)->info->id;

        using Wire = std::tuple<int, juce::String, int, juce::String>;
        // These 19 cables are common to both forms. The voice filter adds 4 for 23 in all, the bus
        // filter 5 for 24.
        std::vector<Wire> expected {
            { ET, "envOut", S, "twIn" },          { PE, "pitchOut", O0, "pitchIn" }, { L, "pitchOut", O0, "pitchIn" },
            { PE, "pitchOut", O1, "pitchIn" },    { L, "pitchOut", O1, "pitchIn" },  { S, "posA", O0, "posIn" },
            { S, "posB", O1, "posIn" },           { S, "offsetOut", O0, "offsetIn" }, { S, "offsetOut", O1, "offsetIn" },
            { O0, "linkOut", O1, "linkIn" },      { O0, "audioOut", M, "aIn" },      { O1, "audioOut", M, "bIn" },
            { O0, "ringOut", M, "aRing" },        { O1, "ringOut", M, "bRing" },     { EA, "envOut", M, "envA" },
            { EB, "envOut", M, "envB" },          { EF, "envOut", F, "envIn" },      { L, "filterOut", F, "lfoIn" },
            { C, "audioOut", R, "audioIn" },
        };
        if (perVoice)
            expected.insert (expected.end(), { { S, "twMod", F, "twIn" }, { M, "audioOut", F, "audioIn" },
                                               { F, "audioOut", B, "audioIn" }, { B, "audioOut", C, "audioIn" } });
        else
            expected.insert (expected.end(), { { ET, "envOut", F, "twIn" }, { EA, "activeOut", F, "activeIn" },
                                               { M, "audioOut", B, "audioIn" }, { B, "audioOut", F, "audioIn" },
                                               { F, "audioOut", C, "audioIn" } });
        std::vector<Wire> made;
        for (const auto& c : s.patch.cables)
            made.emplace_back (c.fromModule, c.fromSocket, c.toModule, c.toSocket);
        // Sorting makes the order in which cables were added irrelevant. Vectors are compared, not
        // sets, so a cable made twice still shows up as a difference.
        std::sort (expected.begin(), expected.end());
        std::sort (made.begin(), made.end());
        EXPECT_EQ (made, expected);
    }
}

TEST (TesselwaveSplit, StagesTakeTheCardsSettingsCurvesAndTables)
{
    TranswaveAudioProcessor source;
    // Each value differs from what its stage would otherwise hold, and the card's ids do not
    // always match the stage's: "release2" becomes "release" on the second envelope, and "twSus"
    // becomes "sustain" on the fourth.
    setParam (source, "release2", 2.5f);
    setParam (source, "twSus", 0.25f);
    setParam (source, "pitchEnvAmt", -7.0f);
    setParam (source, "decay", 1.5f);
    setParam (source, "octaveB", 1.0f);
    setParam (source, "grit", 0.4f);
    setParam (source, "filterFreq", 1234.0f);
    setParam (source, "reverbWet", 0.3f);
    setParam (source, "cycleSizeB", 512.0f);
    // The last argument picks the curve, false for A and true for B. Different points are changed
    // so that swapped curves would be noticed.
    source.setEvoPoint (4, 0.9f, false);
    source.setEvoPoint (7, 0.05f, true);
    installSine (source, 0, 3, 1024);
    TesselwaveSplitSplit s (source);

    const auto env = s.of ("env"); // amp A, amp B, filter, transwave
    ASSERT_EQ (env.size(), 4u);
    EXPECT_FLOAT_EQ (s.value (env[0], "decay"), 1.5f);
    EXPECT_FLOAT_EQ (s.value (env[1], "release"), 2.5f);
    EXPECT_FLOAT_EQ (s.value (env[3], "sustain"), 0.25f);
    EXPECT_TRUE (s.cable (env[3], "envOut", s.one ("scanner"), "twIn"));
    EXPECT_TRUE (s.cable (env[0], "activeOut", s.one ("busfilter"), "activeIn"));
    // The pitch envelope's Decay is the card's pitch decay, not its amp decay.
    EXPECT_FLOAT_EQ (s.value (s.one ("pitchenv"), "amount"), -7.0f);
    // Nothing above sets the pitch decay, so 0.3 is the card's default. The amp decay was set to
    // 1.5, which a mixed-up id would bring here.
    EXPECT_FLOAT_EQ (s.value (s.one ("pitchenv"), "decay"), 0.3f);
    const auto osc = s.of ("osc");
    // The card counts octaves from 0 and the stage from 2, so the card's 1 arrives as 3.
    EXPECT_FLOAT_EQ (s.value (osc[1], "octave"), 3.0f);
    EXPECT_FLOAT_EQ (s.value (osc[0], "grit"), 0.4f);
    EXPECT_FLOAT_EQ (s.value (s.one ("busfilter"), "filterFreq"), 1234.0f);
    EXPECT_FLOAT_EQ (s.value (s.one ("reverb"), "reverbWet"), 0.3f);

    auto* scanner = dynamic_cast<TesselwaveScannerModule*> (s.module (s.one ("scanner")));
    ASSERT_NE (scanner, nullptr);
    EXPECT_FLOAT_EQ (scanner->curveA.valueAt (4, false), 0.9f);
    EXPECT_FLOAT_EQ (scanner->curveB.valueAt (7, false), 0.05f);
    // A point that was not touched must match too, which shows that the curve was copied as a
    // whole.
    EXPECT_FLOAT_EQ (scanner->curveA.valueAt (5, false), source.getEvoPoint (5, false));

    // Slot A's frames arrive bit for bit; empty slot B leaves its oscillator
    // without a table, at the card's cycle setting.
    ASSERT_NE (s.osc (0), nullptr);
    const auto table = s.osc (0)->getTable();
    const auto original = source.getSlotTable (0);
    ASSERT_NE (table, nullptr);
    EXPECT_EQ (table->numFrames, 3);
    EXPECT_EQ (table->cycleSize, 1024);
    EXPECT_EQ (table->frames, original->frames);
    // The knob follows the loaded table, not just the card's setting, because a saved table is cut
    // into frames again at this size when the patch is reloaded.
    EXPECT_FLOAT_EQ (s.value (osc[0], "cycle"), 1024.0f);
    EXPECT_EQ (s.osc (1)->getTable(), nullptr);
    EXPECT_FLOAT_EQ (s.value (osc[1], "cycle"), 512.0f);

    // Later changes to the card do not reach the stages.
    setParam (source, "grit", 0.9f);
    EXPECT_FLOAT_EQ (s.value (osc[0], "grit"), 0.4f);
}

// A processor of another type still gives the full set of 14 stages, each at its own defaults,
// with no table in either oscillator.
TEST (TesselwaveSplit, AnotherProcessorGivesDefaultsAndEmptyOscillators)
{
    auto other = brimvale::plugins::createHostedProcessor ("quillon", 48000.0);
    ASSERT_NE (other, nullptr);
    TesselwaveSplitSplit s (*other);
    ASSERT_EQ (s.added.size(), 14u);
    for (int slot = 0; slot < 2; ++slot)
        EXPECT_EQ (s.osc (slot)->getTable(), nullptr);
    EXPECT_FLOAT_EQ (s.value (s.of ("env")[0], "release"), 0.5f);
    auto* scanner = dynamic_cast<TesselwaveScannerModule*> (s.module (s.one ("scanner")));
    // Point 31 is the last of the curve, and 1 there means the default curve ends at the top.
    EXPECT_FLOAT_EQ (scanner->curveA.valueAt (31, false), 1.0f);
}

TEST (TesselwaveSplit, SplitPlaysTheCardsPitchAndLevel)
{
    TemporaryFolder temp;
    const auto split = splitExample (temp.folder);
    ASSERT_TRUE (split.existsAsFile());
    const auto card = hear (cardExample());
    const auto stages = hear (split);
    EXPECT_NEAR (card.hertz, 440.0, 0.5);
    EXPECT_NEAR (stages.hertz, 440.0, 0.5);
    // Stops the test on a silent card, since the level comparison divides by this value.
    ASSERT_GT (card.rms, 0.01);
    // 1 dB allows the split to be roughly 12 percent louder or 11 percent quieter than the card.
    EXPECT_NEAR (toDb (stages.rms / card.rms), 0.0, 1.0) << card.rms << " " << stages.rms;
}

TEST (TesselwaveSplit, SplitExamplePlaysA4AndEndsAfterItsRelease)
{
    expectExamplePlaysA4 ("tesselwave-split", "plugin.tesselwave.osc", 4.0, 0.1, 3.5, 1.0e-3f);
}

TEST (TesselwaveSplit, SplitAtALongCycleSavedAndReloadedKeepsItsPitch)
{
    TemporaryFolder temp;
    // A single frame of 16384 samples shows whether the cycle size survives saving. Cut at 2048 on
    // reload, the same samples would become 8 frames and no longer play as one wave.
    const auto split = splitExample (temp.folder, [] (TranswaveAudioProcessor& p) { installSine (p, 0, 1, 16384); });
    ASSERT_TRUE (split.existsAsFile());

    BrimvaleZuzaderAudioProcessor reloaded;
    ASSERT_TRUE (reloaded.loadPatchFile (split));
    // Only slot 0 was given the long table, so the checks below rely on the first match being
    // oscillator A.
    const int id = reloaded.findModuleOfType ("plugin.tesselwave.osc");
    auto* osc = dynamic_cast<TesselwaveOscModule*> (reloaded.findModule (id)->module.get());
    ASSERT_NE (osc, nullptr);
    ASSERT_NE (osc->getTable(), nullptr);
    EXPECT_EQ (osc->getTable()->cycleSize, 16384);
    EXPECT_EQ (osc->getTable()->numFrames, 1);
    EXPECT_NEAR (hear (split).hertz, 440.0, 0.5);
}
