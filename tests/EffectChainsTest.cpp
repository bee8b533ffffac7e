// The effect recipes, step lists and effect tools that splice a chain in
// front of the Audio Out.

#include "SignalTestSupport.h"
#include "GeneratorTestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "generators/EffectChains.h"
#include "generators/PatchGenerators.h"

#include <functional>
#include <set>

using namespace brimvale;
using namespace brimvale::presets;
using brimvale::test::patchText;
using brimvale::test::renderChord;
using brimvale::test::peakOf;

namespace
{
// An empty buffer passes as well, and so does silence, so the callers pair this with a check that
// the peak is above 1e-3.
bool allFinite (const std::vector<float>& x)
{
    return std::all_of (x.begin(), x.end(), [] (float v) { return std::isfinite (v); });
}

// Gathers the cables that end in the module's "audioIn" socket, in the order the patch holds them;
// a cable into another socket of the same module is left out. The result holds copies, so it stays
// usable after a later edit of the patch.
std::vector<Cable> cablesInto (const BrimvaleZuzaderAudioProcessor& p, int id)
{
    std::vector<Cable> found;
    for (auto& c : p.cables)
        if (c.toModule == id && c.toSocket == "audioIn")
            found.push_back (c);
    return found;
}

// The id must belong to a module in the patch, because what findModule returns is dereferenced
// unchecked. The reference points into that module's info.
const juce::String& typeOf (const BrimvaleZuzaderAudioProcessor& p, int id) { return p.findModule (id)->info->id; }
} // namespace

TEST (EffectChains, EveryRecipeTypeIsRegistered)
{
    // The missing types are collected first, so one failure names all of them instead of stopping
    // at the first.
    juce::StringArray missing;
    for (auto& type : getEffectRecipeTypes())
        if (findModuleType (getModuleRegistry(), type) == nullptr)
            missing.add (type);
    // A recipe that is added or removed changes this number and also needs its row in
    // EveryRecipeRowStaysInItsRangesAndDrawsItsCount, which compares its table with the same list.
    EXPECT_EQ (getEffectRecipeTypes().size(), 24);
    EXPECT_TRUE (missing.isEmpty()) << missing.joinIntoString (", ");
}

TEST (EffectChains, EachToolWithOneSeedGivesIdenticalChainsFedToTheAudioOut)
{
    // Thirteen of the fifteen patch tools are built on a step list; Midi Add and Chord are not
    // among them.
    ASSERT_EQ (getEffectStepListNames().size(), 13);
    for (auto& name : getEffectStepListNames())
    {
        SCOPED_TRACE (name.toStdString());
        // The tool's id is the list's name with its spaces kept, as in "add.Dub Tape".
        const auto* tool = findPatchTool ("add." + name);
        ASSERT_NE (tool, nullptr);
        // Two patches that start alike and get the same seed must end with the same text, so a
        // chain may depend on nothing but the patch and the seed.
        BrimvaleZuzaderAudioProcessor a, b;
        a.initialisePatch();
        b.initialisePatch();
        // The starting patch must already sound, or silence after the insert would say nothing
        // about the chain. Only the first patch is rendered before the tools run, so the text
        // comparison below also needs a render to leave the patch text as it was.
        const auto before = renderChord (a);
        EXPECT_TRUE (allFinite (before));
        EXPECT_GT (peakOf (before), 1.0e-3f);
        const auto modulesBefore = a.modules.size();

        // The label a tool returns is its list's name when it added something; an empty string
        // means that nothing was inserted.
        EXPECT_EQ (tool->apply (a, 4242u), name);
        EXPECT_EQ (tool->apply (b, 4242u), name);
        EXPECT_EQ (patchText (a), patchText (b));
        EXPECT_GT (a.modules.size(), modulesBefore);

        // The Audio Out's one feed is the last effect, the first effect takes the sum.
        const int out = findAudioOutModule (a);
        const auto feeds = cablesInto (a, out);
        ASSERT_EQ (feeds.size(), 1u);
        EXPECT_EQ (feeds[0].fromSocket, "audioOut");
        // New modules go to the end of getModuleIds and a chain is added from head to tail, so the
        // last id is the chain's tail.
        EXPECT_EQ (feeds[0].fromModule, a.getModuleIds().back());
        EXPECT_TRUE (typeOf (a, feeds[0].fromModule).startsWith ("fx."));

        // A second render catches a chain that is wired correctly but mutes the sound or lets it
        // run off to infinity or NaN.
        const auto after = renderChord (a);
        EXPECT_TRUE (allFinite (after));
        EXPECT_GT (peakOf (after), 1.0e-3f);
    }
}

TEST (EffectChains, ChainMovesTheAudioOutAndKeepsEveryFeed)
{
    BrimvaleZuzaderAudioProcessor p;
    p.clearPatch();
    const int a = p.addModule ("osc.basic", 0, 0), b = p.addModule ("osc.basic", 0, 200), c = p.addModule ("osc.basic", 0, 400);
    const int out = p.addModule ("io.audioOut", 500, 100);
    const int second = p.addModule ("io.audioOut", 900, 900);
    for (int src : { a, b, c })
        p.addCable (src, "audioOut", out, "audioIn");
    // One oscillator feeds both outputs. Were the insert to move cables by their source rather
    // than by their target, this cable would be taken along and the check on the second output
    // would fail.
    p.addCable (a, "audioOut", second, "audioIn");

    Dice dice (7);
    // The return value is the number of modules that were added, here one for each step.
    EXPECT_EQ (insertChainBeforeAudioOut (p, { makeEffectStep ("fx.compress"), makeEffectStep ("fx.limiter") }, dice), 2);
    const auto ids = p.getModuleIds();
    const int comp = ids[ids.size() - 2], lim = ids.back();
    // The first effect takes the Audio Out's old place, and each further module sits 300 to the
    // right: the Compressor at 500, the Limiter at 800 and the Audio Out at 500 + 2 x 300 = 1100.
    // The height of 100 does not change.
    EXPECT_EQ (juce::Point<int> (p.findModule (comp)->x, p.findModule (comp)->y), juce::Point<int> (500, 100));
    EXPECT_EQ (juce::Point<int> (p.findModule (lim)->x, p.findModule (lim)->y), juce::Point<int> (800, 100));
    EXPECT_EQ (juce::Point<int> (p.findModule (out)->x, p.findModule (out)->y), juce::Point<int> (1100, 100));
    // All three oscillators now end in the head of the chain, while the Audio Out keeps one cable,
    // from the tail.
    EXPECT_EQ (cablesInto (p, comp).size(), 3u);
    ASSERT_EQ (cablesInto (p, out).size(), 1u);
    EXPECT_EQ (cablesInto (p, out)[0].fromModule, lim);
    // The second Audio Out is left alone.
    EXPECT_EQ (cablesInto (p, second).size(), 1u);
    EXPECT_EQ (p.findModule (second)->x, 900);
}

TEST (EffectChains, ChainOfMissingTypesLeavesTheFeedsAndAddsNoLabel)
{
    BrimvaleZuzaderAudioProcessor p;
    p.initialisePatch();
    const auto before = patchText (p);
    Dice dice (1);
    // With no module to insert, the whole edit has to be a no-op: the text comparison after it
    // would show a feed that was cut or an output that was moved for a chain that never came.
    EXPECT_EQ (insertChainBeforeAudioOut (p, { Step { "fx.noSuchType", {} } }, dice), 0);
    EXPECT_EQ (patchText (p), before);

    // A missing step in the middle is skipped and the chain stays whole.
    EXPECT_EQ (insertChainBeforeAudioOut (p, { makeEffectStep ("fx.compress"), Step { "fx.noSuchType", {} }, makeEffectStep ("fx.limiter") }, dice), 2);
    const int out = findAudioOutModule (p);
    const int lim = p.getModuleIds().back();
    EXPECT_EQ (typeOf (p, lim), "fx.limiter");
    // The chain is followed backwards from the output, Audio Out to Limiter to Compressor, which
    // shows that the cable closes the gap the skipped step leaves.
    ASSERT_EQ (cablesInto (p, out).size(), 1u);
    EXPECT_EQ (cablesInto (p, out)[0].fromModule, lim);
    ASSERT_EQ (cablesInto (p, lim).size(), 1u);
    EXPECT_EQ (typeOf (p, cablesInto (p, lim)[0].fromModule), "fx.compress");

    // No Audio Out: nothing changes and the tool gives no label.
    BrimvaleZuzaderAudioProcessor empty;
    empty.clearPatch();
    empty.addModule ("osc.basic", 0, 0);
    EXPECT_EQ (findPatchTool ("add.Glue")->apply (empty, 3u), juce::String());
    // The oscillator is still the only module, so no effect was left behind without an output to
    // feed.
    EXPECT_EQ (empty.modules.size(), 1u);
}

// The recipes of a chain share one dice, so a recipe that drew less when its module is absent
// would shift the values of all the recipes after it. Each one therefore has to make its draws
// even when it has nowhere to write them.
TEST (EffectChains, RecipesDrawAlikeWhetherOrNotTheModuleExists)
{
    for (auto& type : getEffectRecipeTypes())
    {
        SCOPED_TRACE (type.toStdString());
        BrimvaleZuzaderAudioProcessor p;
        p.clearPatch();
        PatchSketch sketch (p);
        const int id = sketch.add (type, 0);
        // If the module could not be added, both calls below would run without one and agree while
        // testing nothing.
        ASSERT_GE (id, 0);
        Dice withModule (99), without (99);
        makeEffectStep (type).recipe (sketch, id, withModule);
        // The id 12345 belongs to no module in this patch, so this call has to pass over its
        // writes and still draw.
        makeEffectStep (type).recipe (sketch, 12345, without);
        // The table of recipe rows counts four draws for an echo that has its module: division,
        // feedback, mix and wobble, with none for the time.
        if (type != "fx.echo") // the echo's time draw is made only without a tempo sync
            EXPECT_EQ (withModule.getState(), without.getState());
    }
}

TEST (EffectChains, RecipeValuesFollowTheirRules)
{
    BrimvaleZuzaderAudioProcessor p;
    p.clearPatch();
    PatchSketch sketch (p);
    // Every seed gets new modules, so a value left by an earlier seed cannot pass for one that the
    // recipe failed to write. The patch grows by three modules a pass.
    for (std::uint32_t seed = 1; seed < 40; ++seed)
    {
        const int lim = sketch.add ("fx.limiter", 0), coil = sketch.add ("fx.coilhall", 0), cross = sketch.add ("fx.crossdelay", 0);
        Dice d (seed);
        makeEffectStep ("fx.limiter").recipe (sketch, lim, d);
        makeEffectStep ("fx.coilhall").recipe (sketch, coil, d);
        makeEffectStep ("fx.crossdelay").recipe (sketch, cross, d);
        // The ceiling is fixed, not drawn, and must come out the same for each seed.
        EXPECT_FLOAT_EQ (p.findModule (lim)->module->getKnobValue ("ceiling"), -0.5f);
        // The number of coils is a whole number kept in a float knob, so an exact comparison is
        // right here; 2.5 would fail.
        const float coils = p.findModule (coil)->module->getKnobValue ("coils");
        EXPECT_TRUE (coils == 2.0f || coils == 3.0f || coils == 4.0f) << coils;
        // The right time is the left one times a factor drawn from 1.15 to 1.5, so 400 x 1.25
        // gives 500. The limits of 1.14 and 1.51 leave room for rounding.
        const float ratio = p.findModule (cross)->module->getKnobValue ("timeR") / p.findModule (cross)->module->getKnobValue ("timeL");
        EXPECT_GE (ratio, 1.14f);
        EXPECT_LE (ratio, 1.51f);
    }
}

TEST (EffectChains, PickStepsAndStepLists)
{
    const auto four = std::vector<Step> { makeEffectStep ("fx.liquidchor"), makeEffectStep ("fx.ensemble"),
                                          makeEffectStep ("fx.stereophaser"), makeEffectStep ("fx.tapewobble") };
    // This repeats the order of the candidates above, so that an index in it is a step's position
    // among them.
    const juce::StringArray order { "fx.liquidchor", "fx.ensemble", "fx.stereophaser", "fx.tapewobble" };
    for (std::uint32_t seed = 1; seed < 50; ++seed)
    {
        Dice d (seed);
        const auto two = pickSteps (four, 2, d);
        ASSERT_EQ (two.size(), 2u);
        // Picked steps keep the candidates' order whatever the draws were. As the comparison is
        // strict, the same candidate picked twice fails too.
        EXPECT_LT (order.indexOf (two[0].type), order.indexOf (two[1].type));

        Dice a (seed), b (seed);
        // Taking three of three leaves nothing to choose, yet the draws are still made.
        const auto all = pickSteps ({ four[0], four[1], four[2] }, 3, a);
        ASSERT_EQ (all.size(), 3u);
        EXPECT_EQ (all[2].type, "fx.stereophaser");
        // The cost depends on the number of candidates and not on how many are kept: one draw
        // fewer than there are candidates. Lo-Fi keeps two of three for two draws, and Modulation
        // keeps two of four for three.
        b.next32();
        b.next32();
        EXPECT_EQ (a.getState(), b.getState()); // two draws for three candidates

        Dice r (seed);
        const auto reverb = getEffectStepList ("Reverb") (r);
        ASSERT_FALSE (reverb.empty());
        // A Coilhall may stand in front of a room but never ends the chain.
        EXPECT_NE (reverb.back().type, "fx.coilhall");
    }
}

TEST (EffectChains, ScaleMatrixRowsAreClampedAndToolIdsCompareExactly)
{
    BrimvaleZuzaderAudioProcessor p;
    p.initialisePatch();
    // Row 12 lies past the end of the scale table and is clamped to the last row, 11. The return
    // value is again the number of modules added.
    ASSERT_EQ (addScaleLockedSpectralLock (p, 5u, 12), 1);
    auto* lock = p.findModule (p.getModuleIds().back());
    ASSERT_EQ (lock->info->id, "fx.spectrallock");
    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ (lock->module->getKnobValue ("matrix" + juce::String (i)), 0.0f); // row 11, octaves

    PatchSketch sketch (p);
    const int id = sketch.add ("fx.spectrallock", 0);
    Dice d (1);
    // Row -1 is clamped to row 0. The recipe that gets wrapped is empty, so the matrix knobs are
    // all that is written here.
    withScaleMatrix ({}, -1) (sketch, id, d);
    // In row 0 every note maps to itself, so matrix7 holds 7; in row 11 above, all twelve knobs
    // hold 0.
    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ (p.findModule (id)->module->getKnobValue ("matrix" + juce::String (i)), (float) i);

    // Tool ids are matched by case and by spaces: a lower-case letter or a dropped space finds
    // nothing.
    EXPECT_NE (findPatchTool ("add.Reverb"), nullptr);
    EXPECT_EQ (findPatchTool ("add.reverb"), nullptr);
    EXPECT_NE (findPatchTool ("add.Dub Tape"), nullptr);
    EXPECT_EQ (findPatchTool ("add.DubTape"), nullptr);
}

TEST (EffectChains, ReverbTwiceStacksTwoRooms)
{
    BrimvaleZuzaderAudioProcessor p;
    p.initialisePatch();
    const auto* tool = findPatchTool ("add.Reverb");
    tool->apply (p, 10u);
    // The first tail has to be noted before the second tap, after which the last id belongs to the
    // new chain.
    const int firstTail = p.getModuleIds().back();
    tool->apply (p, 11u);
    const int out = findAudioOutModule (p);
    ASSERT_EQ (cablesInto (p, out).size(), 1u);
    EXPECT_NE (cablesInto (p, out)[0].fromModule, firstTail);
    // The second chain's head is fed by the first chain's tail.
    bool tailFeedsNewChain = false;
    // A Reverb chain has one or two modules depending on its seed, so the id of the new head is
    // not known here. Any cable from the old tail to something other than the Audio Out will do.
    for (auto& c : p.cables)
        tailFeedsNewChain |= c.fromModule == firstTail && c.toModule != out;
    EXPECT_TRUE (tailFeedsNewChain);
}

TEST (PatchTools, FifteenToolsInMenuOrderWithTheirTexts)
{
    // Both the position and the wording count: entry i is compared with tool i, so a new tool has
    // to be put here at its place in the menu.
    const std::vector<std::pair<const char*, const char*>> table {
        { "Midi Add", "Adds a Midi Add at the start of the patch and patches its Midi Out into the Add Midi In of every generator, "
                      "so each played key becomes a chord (a different voicing with every tap)." },
        { "Chord", "Adds a Graphic Midi Add in front of every synth in the patch, so each note becomes a chord - the DnB Chord it "
                   "starts with; its Chord menu has Minor 7th, Minor 9th, 6/9 and Major 7th. Synths played by the same notes share "
                   "one; nothing is added when the patch has no synth." },
        { "Reverb", "Adds a reverb in front of Audio Out: a Coilhall spring, an BrimVerb or a Smooth Hall, sometimes a spring into "
                    "a hall. Every tap is a different room." },
        { "Delay", "Adds an echo in front of Audio Out: a tempo Echo or a Stereo Delay." },
        { "Modulation", "Adds movement in front of Audio Out: two of Liquid Chorus, Ensemble, Stereo Phaser and Tape Wobble." },
        { "Spectral", "Adds a spectral chain in front of Audio Out: two or three of Spectral Enhance, Spectral Delay and Spectral "
                      "Freeze (evolving hold)." },
        { "Color", "Adds a Sine Filterbank Retuner in front of Audio Out: the sound is retuned to its scale and shimmers, mixed in "
                   "with the dry signal." },
        { "Dub Tape", "Adds a tape Dub Echo in front of Audio Out - deep feedback, a little drive and hiss - sometimes with a "
                      "Coilhall spring in front of it." },
        { "Lo-Fi", "Adds a worn, crunchy chain in front of Audio Out: two of Bitcrush, Sample Rate Reduce and Tape Wobble." },
        { "Warm Drive", "Adds a Drive (tube or tape, auto gain) into a gentle Compressor in front of Audio Out." },
        { "Glue", "Adds a Compressor and a Limiter in front of Audio Out: everything sits together and stops just under 0 dB." },
        { "Ambient Wash", "Adds a cloud of grains (Granulation) into a long reverb in front of Audio Out." },
        { "Rotary", "Adds a Rotary speaker in front of Audio Out (slow chorale or fast tremolo), sometimes with a little Drive "
                    "before it." },
        { "Jet Echo", "Adds a Flanger into a Stereo Delay in front of Audio Out." },
        { "Wah", "Adds an envelope-following Auto Wah, and sometimes a Chorus after it, in front of Audio Out." },
    };
    // This has to be a reference, because the last check in the loop compares addresses with what
    // findPatchTool returns, and the elements of a copy would have others.
    const auto& tools = getPatchTools();
    ASSERT_EQ (tools.size(), table.size());
    for (size_t i = 0; i < table.size(); ++i)
    {
        const juce::String name (table[i].first);
        // Midi Add is the one tool whose id drops the space of its name; "add.Dub Tape" and the
        // others with a space keep it.
        const auto id = i == 0 ? juce::String ("add.MidiAdd") : i == 1 ? juce::String ("add.Chord") : "add." + name;
        EXPECT_EQ (tools[i].id, id) << i;
        EXPECT_EQ (tools[i].name, name) << i;
        EXPECT_EQ (tools[i].description, juce::String (table[i].second)) << name;
        // An empty function would convert to false, so each tool is known to have something to
        // run.
        EXPECT_TRUE ((bool) tools[i].apply) << name;
        EXPECT_EQ (findPatchTool (id), &tools[i]);
    }
}

// Every effect recipe row: what each parameter may be after the recipe (its
// range, limited to the parameter's own, a fixed value or the options a
// choice may take) and the number of draws it makes, for many seeds.
TEST (EffectChains, EveryRecipeRowStaysInItsRangesAndDrawsItsCount)
{
    // The rows fill this by position, so the order of the members matters. Five entries give two
    // spans, and the flanger's feedback has to write out 0, 0 and {} to reach the sign flag at the
    // end.
    struct Check
    {
        const char* param;
        float lo, hi;               // the drawn or fixed value (limited to the parameter's range)
        float lo2 = 0.0f, hi2 = 0.0f; // a second span the value may lie in instead (hi2 > lo2)
        std::vector<const char*> options {}; // a choice: one of these
        bool eitherSign = false;     // the magnitude lies in lo..hi, the sign is a coin's
    };
    // The draws are those of the whole recipe and need not equal the number of checks, as a fixed
    // value costs none and a coin costs one of its own.
    struct Row
    {
        const char* type;
        int draws;
        std::vector<Check> checks;
    };
    // The spans stay at zero because a check with options never reaches the range test.
    const auto choice = [] (const char* param, std::vector<const char*> options) {
        return Check { param, 0.0f, 0.0f, 0.0f, 0.0f, std::move (options) };
    };
    // Some counts worked out: the limiter has three checks but two draws, its ceiling being fixed;
    // the rotary takes a coin, a rate and a drive, which makes three; the crossdelay has six
    // checks and seven draws, the seventh being the factor for timeR.
    const std::vector<Row> rows = {
        { "fx.chorus", 4, { { "rate", 0.2f, 0.9f }, { "depth", 40, 70 }, { "spread", 60, 100 }, { "dryWet", 35, 50 } } },
        { "fx.wah", 3, { choice ("mode", { "Auto" }), { "resonance", 4, 9 }, { "sens", 50, 80 }, { "mix", 70, 100 } } },
        { "fx.flanger", 5, { { "rate", 0.08f, 0.35f }, { "depth", 40, 80 }, { "feedback", 30, 70, 0, 0, {}, true }, { "dryWet", 40, 55 } } },
        { "fx.rotary", 3, { { "rate", 30, 55, 140, 190 }, { "drive", 5, 30 } } },
        { "fx.granulation", 6, { { "grains", 8, 16 }, { "size", 80, 220 }, { "spray", 20, 50 }, { "stereo", 50, 90 },
                                 { "pitchDisp", 0, 15 }, { "dryWet", 25, 40 } } },
        { "fx.limiter", 2, { { "gain", 0, 4 }, { "ceiling", -0.5f, -0.5f }, { "release", 50, 150 } } },
        { "fx.compress", 5, { { "threshold", -24, -12 }, { "ratio", 2, 4 }, { "attack", 8, 30 }, { "release", 100, 300 },
                              { "makeup", 2, 5 } } },
        { "fx.drive", 3, { choice ("mode", { "Tube", "Tape" }), { "drive", 18, 45 }, { "tone", -20, 20 }, choice ("autogain", { "On" }) } },
        { "fx.srreduce", 2, { { "rate", 7000, 16000 }, { "dryWet", 60, 100 } } },
        { "fx.bitcrush", 2, { { "bits", 7, 12 }, { "dryWet", 35, 70 } } },
        { "fx.dubecho", 5, { { "time", 280, 520 }, { "feedback", 55, 82 }, { "tone", 40, 65 }, { "drive", 25, 55 }, { "mix", 22, 34 } } },
        { "fx.tapewobble", 3, { { "wow", 15, 40 }, { "flutter", 10, 30 }, { "hiss", 0, 6 } } },
        { "fx.stereophaser", 6, { { "rate", 0.05f, 0.4f }, { "lrPhase", 90, 180 }, { "manual", 800, 6000 }, { "depth", 30, 60 },
                                  { "resonance", 20, 60 }, { "dryWet", 40, 60 } } },
        { "fx.ensemble", 2, { { "speed", 2, 5 }, { "mix", 60, 100 } } },
        { "fx.liquidchor", 3, { { "speed", 0.15f, 0.8f }, { "feedback", 0, 30 }, { "dryWet", 30, 50 } } },
        { "fx.spectrallock", 5, { { "mix", 35, 65 }, { "amount", 70, 100 }, { "glide", 10, 40 }, { "shimmer", 10, 45 }, { "spray", 0, 25 } } },
        { "fx.specenhance", 1, { choice ("mode", { "Boost" }), { "dryWet", 40, 80 } } },
        { "fx.specdelay", 3, { { "maxTime", 0.4f, 1.5f }, { "feedback", 25, 55 }, { "dryWet", 25, 45 } } },
        { "fx.specfreeze", 3, { choice ("freeze", { "On" }), choice ("freezeMode", { "Evolving Hold" }), { "evolveRate", 3, 20 },
                                { "diffusion", 20, 60 }, { "dryWet", 20, 40 } } },
        { "fx.crossdelay", 7, { { "timeL", 300, 650 }, { "feedbackL", 25, 45 }, { "feedbackR", 25, 45 },
                                choice ("mode", { "Cross", "Stereo" }), { "highDamp", 4000, 9000 }, { "dryWet", 18, 30 } } },
        { "fx.echo", 4, { choice ("sync", { "Tempo" }), choice ("division", { "1/4", "1/8.", "1/8", "1/4." }), { "feedback", 30, 55 },
                          { "mix", 18, 30 }, { "wobble", 0, 30 } } },
        { "fx.smoothhall", 4, { { "time", 2, 6 }, { "preDelay", 15, 80 }, { "highDamp", 5000, 14000 }, { "dryWet", 25, 40 } } },
        { "fx.brimton", 4, { { "size", 1.5f, 4 }, { "feedback", 0.6f, 0.85f }, { "damping", 30, 60 }, { "dryWet", 25, 40 } } },
        { "fx.coilhall", 4, { { "sizeMs", 20, 45 }, { "coils", 2, 4 }, { "damping", 25, 55 }, { "dryWet", 20, 35 } } },
    };
    // With equal sizes and every row's type found in the list, no recipe is left without a row, as
    // long as no type has two.
    ASSERT_EQ (rows.size(), (size_t) getEffectRecipeTypes().size());

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.type);
        ASSERT_TRUE (getEffectRecipeTypes().contains (row.type));
        BrimvaleZuzaderAudioProcessor p;
        p.clearPatch();
        PatchSketch sketch (p);
        for (std::uint32_t seed = 1; seed <= 30; ++seed)
        {
            const int id = sketch.add (row.type, 0);
            ASSERT_GE (id, 0);
            // The second dice only counts: after the row's number of draws it has to be in the
            // state in which the recipe left the first.
            Dice d (seed), counted (seed);
            makeEffectStep (row.type).recipe (sketch, id, d);
            // One nextFloat stands for any kind of draw, so this relies on coins, choices and
            // ranges each moving the state by the same single step.
            for (int i = 0; i < row.draws; ++i)
                counted.nextFloat();
            EXPECT_EQ (d.getState(), counted.getState()) << "seed " << seed;

            auto& m = *p.findModule (id);
            for (const auto& c : row.checks)
            {
                SCOPED_TRACE (c.param);
                const auto* info = m.info->findParam (c.param);
                ASSERT_NE (info, nullptr);
                const float knob = m.module->getKnobValue (c.param);
                // A choice knob holds an index into the options. It is turned back into its text,
                // ignoring case, so the row still holds if the options are put in another order;
                // the index is checked before it is used.
                if (! c.options.empty())
                {
                    ASSERT_GE ((int) knob, 0);
                    ASSERT_LT ((int) knob, info->options.size());
                    const auto& shown = info->options[(int) knob];
                    EXPECT_TRUE (std::any_of (c.options.begin(), c.options.end(),
                                              [&shown] (const char* o) { return shown.equalsIgnoreCase (o); }))
                        << shown;
                    continue;
                }
                // The rows give the range a recipe draws from, while the knob holds the value
                // after the parameter's own limits, so the bounds are limited in the same way. The
                // slack grows with the upper bound: 0.0001 up to 1, and 0.019 at 190.
                const auto within = [&] (float v, float lo, float hi) {
                    const float a = juce::jlimit (info->min, info->max, lo), b = juce::jlimit (info->min, info->max, hi);
                    const float slack = 1.0e-4f * juce::jmax (1.0f, std::abs (b));
                    return v >= a - slack && v <= b + slack;
                };
                // With either sign allowed, a feedback of -45 is tested as 45 against 30 to 70.
                const float v = c.eitherSign ? std::abs (knob) : knob;
                // The second span counts only when it is not empty, or its default of 0 to 0 would
                // let a zero through. A rotary rate of 100 lies in neither 30 to 55 nor 140 to 190
                // and fails.
                EXPECT_TRUE (within (v, c.lo, c.hi) || (c.hi2 > c.lo2 && within (v, c.lo2, c.hi2))) << knob;
            }
        }
    }
}

// Every step list against its table row: the chain a seed's draws give, in
// chain order, and the number of draws it leaves taken for the recipes.
TEST (EffectChains, EveryStepListBuildsItsRowsChainFromItsDraws)
{
    using Types = std::vector<juce::String>;
    struct Row
    {
        const char* list;
        int draws;
        std::function<Types (Dice&)> expected; // from a dice seeded alike; empty: checked by candidates
        Types candidates {};
    };
    const std::vector<Row> rows = {
        { "Reverb", 2, [] (Dice& d) {
              // The room is drawn before the coin for the spring. Swapping the two would still
              // take two draws but give other chains for the same seeds, which the comparison with
              // this function shows.
              const juce::String room = d.chance (0.5f) ? "fx.brimton" : "fx.smoothhall";
              return d.chance (0.4f) ? Types { "fx.coilhall", room } : Types { room };
          } },
        { "Delay", 1, [] (Dice& d) { return Types { d.chance (0.5f) ? "fx.echo" : "fx.crossdelay" }; } },
        { "Modulation", 3, {}, { "fx.liquidchor", "fx.ensemble", "fx.stereophaser", "fx.tapewobble" } },
        { "Spectral", 3, {}, { "fx.specenhance", "fx.specdelay", "fx.specfreeze" } },
        { "Color", 0, [] (Dice&) { return Types { "fx.spectrallock" }; } },
        { "Dub Tape", 1, [] (Dice& d) { return d.chance (0.45f) ? Types { "fx.coilhall", "fx.dubecho" } : Types { "fx.dubecho" }; } },
        { "Lo-Fi", 2, {}, { "fx.bitcrush", "fx.srreduce", "fx.tapewobble" } },
        { "Warm Drive", 0, [] (Dice&) { return Types { "fx.drive", "fx.compress" }; } },
        { "Glue", 0, [] (Dice&) { return Types { "fx.compress", "fx.limiter" }; } },
        { "Ambient Wash", 1, [] (Dice& d) { return Types { "fx.granulation", d.chance (0.5f) ? "fx.smoothhall" : "fx.brimton" }; } },
        { "Rotary", 1, [] (Dice& d) { return d.chance (0.5f) ? Types { "fx.drive", "fx.rotary" } : Types { "fx.rotary" }; } },
        { "Jet Echo", 0, [] (Dice&) { return Types { "fx.flanger", "fx.crossdelay" }; } },
        { "Wah", 1, [] (Dice& d) { return d.chance (0.5f) ? Types { "fx.wah", "fx.chorus" } : Types { "fx.wah" }; } },
    };
    ASSERT_EQ ((int) rows.size(), getEffectStepListNames().size());
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.list);
        ASSERT_TRUE (getEffectStepList (row.list));
        // Collects the distinct chains over the sixty seeds; a list that draws at all must give
        // more than one.
        std::set<Types> seen;
        for (std::uint32_t seed = 1; seed <= 60; ++seed)
        {
            Dice d (seed), counted (seed);
            Types got;
            // Only the list is run here, not the recipes of its steps, so the dice ends where the
            // first recipe would take it over.
            for (auto& step : getEffectStepList (row.list) (d))
                got.push_back (step.type);
            for (int i = 0; i < row.draws; ++i)
                counted.next32();
            EXPECT_EQ (d.getState(), counted.getState()) << "seed " << seed;
            seen.insert (got);
            if (row.expected)
            {
                // A third dice is needed because the first has already moved on, and the expected
                // chain has to repeat its draws from the start.
                Dice same (seed);
                EXPECT_EQ (got, row.expected (same)) << "seed " << seed;
                continue;
            }
            // k of the candidates, in candidate order; Spectral's k is its first draw.
            const size_t k = juce::String (row.list) == "Spectral" ? (size_t) (2 + Dice (seed).nextInt (2)) : 2u;
            // For Spectral, nextInt (2) gives 0 or 1 and so a k of 2 or 3; this draw and the two
            // for picking among three candidates make up the row's three.
            ASSERT_EQ (got.size(), k) << "seed " << seed;
            int last = -1;
            for (auto& type : got)
            {
                // A type that is not a candidate gets the position one past the end and fails the
                // first check. The second demands rising positions: Bitcrush and Tape Wobble give
                // 0 and 2, while the reverse order or a repeat fails.
                const int at = (int) (std::find (row.candidates.begin(), row.candidates.end(), type) - row.candidates.begin());
                EXPECT_LT (at, (int) row.candidates.size()) << type;
                EXPECT_GT (at, last) << type;
                last = at;
            }
        }
        // Every branch of the row is met over the seeds.
        if (row.draws > 0)
            EXPECT_GT (seen.size(), 1u);
    }
}

// Where one value needs a coin and a magnitude the coin comes first, and a
// drawn value another one follows is taken before any clamping.
TEST (EffectChains, CoinsAreDrawnBeforeTheValuesTheyChoose)
{
    BrimvaleZuzaderAudioProcessor p;
    p.clearPatch();
    PatchSketch sketch (p);
    // Gives what the knob should hold for a raw draw, so the draws below can be repeated without
    // limits and limited only when compared.
    const auto clamped = [&p] (int id, const char* param, float v) {
        const auto* info = p.findModule (id)->info->findParam (param);
        return juce::jlimit (info->min, info->max, v);
    };
    const auto knob = [&p] (int id, const char* param) { return p.findModule (id)->module->getKnobValue (param); };
    const auto option = [&p] (int id, const char* param) {
        return p.findModule (id)->info->findParam (param)->options[(int) p.findModule (id)->module->getKnobValue (param)];
    };
    for (std::uint32_t seed = 1; seed <= 24; ++seed)
    {
        SCOPED_TRACE (seed);
        const int flanger = sketch.add ("fx.flanger", 0), rotary = sketch.add ("fx.rotary", 0);
        const int drive = sketch.add ("fx.drive", 0), cross = sketch.add ("fx.crossdelay", 0);
        // One dice runs through all four recipes in the order of the list below, so the replay has
        // to follow that order too.
        Dice d (seed);
        for (auto [id, type] : { std::pair { flanger, "fx.flanger" }, { rotary, "fx.rotary" }, { drive, "fx.drive" }, { cross, "fx.crossdelay" } })
            makeEffectStep (type).recipe (sketch, id, d);

        Dice e (seed);
        // The rate and the depth are not compared, but their draws must be taken or every later
        // value would be off.
        e.range (0.08f, 0.35f);
        e.range (40, 80);
        // The sign is drawn in a statement of its own, since C++ does not fix which operand of a
        // product is evaluated first.
        const float sign = e.chance (0.5f) ? 1.0f : -1.0f;
        EXPECT_FLOAT_EQ (knob (flanger, "feedback"), clamped (flanger, "feedback", sign * e.range (30, 70)));
        e.range (40, 55);

        // Only the chosen range is evaluated, so slow and fast both cost one draw after the coin.
        const bool slow = e.chance (0.5f);
        EXPECT_FLOAT_EQ (knob (rotary, "rate"), clamped (rotary, "rate", slow ? e.range (30, 55) : e.range (140, 190)));
        e.range (5, 30);

        EXPECT_TRUE (option (drive, "mode").equalsIgnoreCase (e.chance (0.5f) ? "Tube" : "Tape"));
        EXPECT_FLOAT_EQ (knob (drive, "drive"), clamped (drive, "drive", e.range (18, 45)));
        e.range (-20, 20);

        // The unlimited time is kept because the right side is worked out from it: t times the
        // factor, limited only afterwards. Starting from the left knob's value would differ
        // whenever that knob had been limited.
        const float t = e.range (300, 650);
        EXPECT_FLOAT_EQ (knob (cross, "timeL"), clamped (cross, "timeL", t));
        // The crossdelay's five remaining draws need no replay, as nothing is compared after this
        // and the next seed starts with a new dice.
        EXPECT_FLOAT_EQ (knob (cross, "timeR"), clamped (cross, "timeR", t * e.range (1.15f, 1.5f)));
    }
}
