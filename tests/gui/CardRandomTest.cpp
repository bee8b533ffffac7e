// Parameter mutation, the exclusion list and the card's Random and Revert.

#include "CanvasTestSupport.h"
#include "canvas/CardColourPanel.h"
#include "ConditionWait.h"

using namespace brimvale::test;

// The seed is fixed, so each run counts the same draws. With amount 1 about 0.1875 of the 20000
// draws should change the value; chance alone strays from that by about 0.003, so a tolerance of
// 0.015 holds easily yet still tells 0.1875 from a plain 0.25.
TEST (Mutation, ChoiceChangesWithAQuarterOfTheAmountAndMayLandOnItself)
{
    auto p = ParamInfo::makeChoice ("mode", "Mode", { "A", "B", "C", "D" }, 0);
    juce::Random random (42);
    int changed = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i)
    {
        const float v = p.mutate (2.0f, 1.0f, random);
        // The comparisons are exact because a choice holds an index: a fraction such as 1.5 would
        // name no option.
        ASSERT_TRUE (v == 0.0f || v == 1.0f || v == 2.0f || v == 3.0f);
        changed += v != 2.0f ? 1 : 0;
    }
    // A new index is drawn a quarter of the time and is a different one three times in four.
    EXPECT_NEAR ((double) changed / n, 0.25 * 0.75, 0.015);

    // With a single option every draw lands on index 0 again, and a button has no value to move,
    // so both stay at 0 even at the full amount.
    auto single = ParamInfo::makeChoice ("one", "One", { "Only" }, 0);
    EXPECT_EQ (single.mutate (0.0f, 1.0f, random), 0.0f);
    EXPECT_EQ (ParamInfo::makeButton ("go", "Go").mutate (0.0f, 1.0f, random), 0.0f);
}

TEST (Mutation, ContinuousMovesStayInRangeAndScaleWithTheAmount)
{
    ParamInfo unit ("x", "X", 0.0f, 1.0f, 0.5f);
    ParamInfo steps ("semi", "Semi", -24.0f, 24.0f, 0.0f, 0, {}, false, 1.0f);
    ParamInfo freq ("f", "F", 20.0f, 20000.0f, 1000.0f, 0, "Hz", true);
    juce::Random random (7);
    float largestStep = 0.0f;
    for (int i = 0; i < 5000; ++i)
    {
        // Starting at the maximum tests the clamp: a move upwards has to end at 1. Downwards an
        // amount of 0.01 may take off at most 0.0035, and the extra 1.0e-6 absorbs float rounding.
        const float a = unit.mutate (1.0f, 0.01f, random);
        ASSERT_LE (a, 1.0f);
        ASSERT_GE (a, 1.0f - 0.0035f - 1.0e-6f);
        // The last argument of `steps` gives it an interval of 1, so a moved value must come back
        // as a whole number.
        const float s = steps.mutate (0.0f, 1.0f, random);
        ASSERT_EQ (s, std::round (s));
        largestStep = juce::jmax (largestStep, std::abs (s));
        const float f = freq.mutate (10.0f, 0.1f, random); // below its minimum: starts there
        ASSERT_GE (f, 20.0f);
        // The bound is a ratio because this range is logarithmic. From 20 to 20000 Hz is a factor
        // of 1000, and 1.4 * 0.1 * 0.25 = 0.035 of that span gives 20 * 1000^0.035, about 25.5 Hz.
        ASSERT_LE (f, 20.0f * std::pow (1000.0f, 1.4f * 0.1f * 0.25f) + 1.0e-3f);
    }
    // The range is 48 wide, so even the full amount moves little more than a quarter of it. The
    // lower bound below catches a mutation that stays in range merely because it hardly moves.
    EXPECT_LE (largestStep, 13.0f);
    EXPECT_GE (largestStep, 5.0f);
}

TEST (Mutation, ExclusionsByPropertyAndByType)
{
    ModuleInfo acid;
    acid.id = "osc.acid303";
    ModuleInfo plain;
    plain.id = "osc.other";
    auto structural = ParamInfo::makeChoice ("bus", "Bus", { "1", "2" }, 0);
    structural.rebuildsGraph = true;
    struct Case
    {
        const ModuleInfo* type;
        ParamInfo param;
        bool excluded;
    };
    // The same "tempo" parameter is expected to be free on one type and excluded on the other, so
    // the answer has to depend on the type's id as well as on the parameter.
    for (auto& c : { Case { &plain, ParamInfo::makeButton ("go", "Go"), true }, Case { &plain, structural, true },
                     Case { &plain, addOutputTrimParam (-6.0f), true },
                     Case { &plain, ParamInfo ("voices", "Voices", 1, 24, 8), true },
                     Case { &plain, ParamInfo ("delayL", "Delay L", 0, 1, 0), true },
                     Case { &plain, ParamInfo ("tempo", "Tempo", 20, 300, 120), false },
                     Case { &acid, ParamInfo ("tempo", "Tempo", 20, 300, 120), true },
                     Case { &acid, ParamInfo ("running", "Running", 0, 1, 0), true },
                     Case { &acid, ParamInfo ("cutoff", "Cutoff", 0, 100, 50), false } })
        EXPECT_EQ (c.type->isMutationExcluded (c.param), c.excluded) << c.type->id << " " << c.param.id;

    // The ids each type keeps, and that only that type keeps.
    const std::pair<const char*, juce::StringArray> byType[] = {
        { "io.midilearn", { "source", "value", "active" } },
        { "util.stepseq", { "chance", "ratchet", "hits" } },
        { "util.euclid", { "chance", "ratchet", "hits" } },
        { "util.arp", { "chance", "ratchet", "hits" } },
        { "osc.basic", { "fmRatio" } },
        { "filter.resonance", { "reactance" } },
        { "osc.spectralresynth",
          { "reassign", "fft", "hop", "window", "decim", "threshold", "maxPeaks", "minLen", "root", "fine" } },
        { "osc.acid303", { "play", "voiceMode", "bars", "tempo", "sync", "running", "transpose", "swing", "hookStyle" } },
    };
    // Each type is asked about the ids of every row, its own and the others'. "chance" from the
    // util.euclid row is still expected to be excluded on util.arp, whose own row lists it too,
    // while "tempo" must stay free on osc.basic.
    for (auto& [typeId, kept] : byType)
    {
        ModuleInfo type;
        type.id = typeId;
        for (auto& [otherId, ids] : byType)
            for (auto& id : ids)
                EXPECT_EQ (type.isMutationExcluded (ParamInfo (id, id, 0, 1, 0)), kept.contains (id))
                    << typeId << " " << id << " (kept by " << otherId << ")";
        // "level" is in none of the rows, so it must remain open to mutation on each of these
        // types.
        EXPECT_FALSE (type.isMutationExcluded (ParamInfo ("level", "Level", 0, 1, 0))) << typeId;
    }
}

namespace
{
// googletest builds a new fixture for each test, so modules, snapshots and colours made in one
// test never reach the next.
struct Random : ::testing::Test
{
    CanvasRig rig;
};

TEST_F (Random, PillOnlyWhereSomethingCanChange)
{
    const int osc = rig.add ("osc.basic", 0, 0);
    const int out = rig.add ("io.audioOut", 400, 0);
    const int empty = rig.add ("util.testcanvas.three", 0, 400);
    rig.canvas.rebuildCards();
    EXPECT_TRUE (rig.card (osc).canRandomise());
    EXPECT_FALSE (rig.card (out).canRandomise()); // input and output
    EXPECT_FALSE (rig.card (empty).canRandomise());
}

TEST_F (Random, RandomLeavesExcludedParametersAndRevertRestoresAll)
{
    const int osc = rig.add ("osc.basic", 0, 0);
    rig.canvas.rebuildCards();
    // At the full amount, repeated over twenty rounds, a parameter wrongly left open to mutation
    // is very likely to show a change.
    rig.processor.mutationAmount = 1.0f;
    auto& module = *rig.processor.findModule (osc)->module;
    rig.processor.setModuleParameter (osc, "voices", 5.0f);
    // Both values are read before the first round, so the checks compare with what the module
    // really held and not with assumed defaults.
    const float ratio = module.getKnobValue ("fmRatio"), trim = module.getKnobValue ("outTrim");

    auto& card = rig.card (osc);
    for (int i = 0; i < 20; ++i)
    {
        card.randomise();
        EXPECT_FLOAT_EQ (module.getKnobValue ("voices"), 5.0f);
        EXPECT_FLOAT_EQ (module.getKnobValue ("fmRatio"), ratio);
        EXPECT_FLOAT_EQ (module.getKnobValue ("outTrim"), trim);
        // Reverting in each round puts the next one back at the same start. "volume" is checked
        // after the revert, since between the two calls it may hold another value.
        card.revertRandom();
        EXPECT_FLOAT_EQ (module.getKnobValue ("volume"), 0.8f);
    }
    // Revert uses its snapshot up: after the last round no entry may be left for any module.
    EXPECT_TRUE (rig.processor.revertValues.empty());
}

TEST_F (Random, RemovedModuleTakesItsSnapshotWithIt)
{
    const int osc = rig.add ("osc.basic", 0, 0);
    rig.canvas.rebuildCards();
    rig.card (osc).randomise();
    // This has to hold first, or the count of 0 after the removal would pass without a snapshot
    // ever having been taken.
    ASSERT_EQ (rig.processor.revertValues.count (osc), 1u);
    rig.processor.removeModule (osc);
    EXPECT_EQ (rig.processor.revertValues.count (osc), 0u);
}

TEST (ColourPanel, SizeFollowsTheWindow)
{
    CardColourPanel big (juce::Colours::red, juce::Colours::blue, { 1200, 700 }, nullptr);
    EXPECT_EQ (big.getWidth(), 280);
    EXPECT_EQ (big.getHeight(), 330);
    // A width of 280 would still fit in this window, but the panel shrinks in both directions and
    // leaves 140 px beside it and 50 px in height.
    CardColourPanel small (juce::Colours::red, juce::Colours::blue, { 300, 200 }, nullptr);
    EXPECT_EQ (small.getWidth(), 160);
    EXPECT_EQ (small.getHeight(), 150);
}

// The buttons sit in a row at the bottom, "Done" a third of the width (at
// least 64 px) on the right, the selector fills the rest; a panel too small
// for its margins collapses everything to empty rectangles at (6, 6).
TEST (ColourPanel, ButtonRowUnderTheSelector)
{
    struct Case
    {
        juce::Point<int> window, panel;
        juce::Rectangle<int> done, moduleColour, selector;
    };
    // In the first row the 6 px margins leave 268 px: "Done" gets 268 / 3 = 89 and starts at 274 -
    // 89 = 185, and a 6 px gap leaves 173 for the other button. In the second, 148 / 3 = 49 is
    // raised to 64. In the third, two margins need 12 px and the panel has 10.
    const Case cases[] = {
        { { 1200, 700 }, { 280, 330 }, { 185, 298, 89, 26 }, { 6, 298, 173, 26 }, { 6, 6, 268, 286 } },
        { { 300, 200 }, { 160, 150 }, { 90, 118, 64, 26 }, { 6, 118, 78, 26 }, { 6, 6, 148, 106 } },
        { { 300, 200 }, { 10, 10 }, { 6, 6, 0, 0 }, { 6, 6, 0, 0 }, { 6, 6, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.panel.toString());
        CardColourPanel panel (juce::Colours::red, juce::Colours::blue, c.window, nullptr);
        // The first two rows repeat the size the constructor picks, so they check the layout made
        // at construction; the 10 x 10 row forces a new one.
        panel.setSize (c.panel.x, c.panel.y);
        EXPECT_EQ (panel.doneButton.getBounds(), c.done);
        EXPECT_EQ (panel.moduleColourButton.getBounds(), c.moduleColour);
        EXPECT_EQ (panel.selector.getBounds(), c.selector);
        EXPECT_EQ (panel.doneButton.getButtonText(), "Done");
        EXPECT_EQ (panel.moduleColourButton.getButtonText(), "Module Colour");
    }
}

TEST_F (Random, DoneClosesTheColourPanelAndKeepsTheColour)
{
    const int id = rig.add ("osc.basic", 0, 0);
    rig.canvas.rebuildCards();
    rig.card (id).showColourPanel();
    // The window is searched afresh on each call, so the test can ask again after closing without
    // touching `box`, which may be deleted by then.
    auto openBox = [this]() -> juce::CallOutBox* {
        for (int i = rig.window.getNumChildComponents(); --i >= 0;)
            if (auto* box = dynamic_cast<juce::CallOutBox*> (rig.window.getChildComponent (i)); box != nullptr && box->isVisible())
                return box;
        return nullptr;
    };
    auto* box = openBox();
    ASSERT_NE (box, nullptr);
    auto* panel = dynamic_cast<CardColourPanel*> (box->getChildComponent (0));
    ASSERT_NE (panel, nullptr);
    panel->selector.setCurrentColour (juce::Colour (0xff204060), juce::dontSendNotification);
    // The colour was set without a notification, so this call tells the listeners, and does so
    // before it returns; an ordinary change message would wait for the message loop.
    panel->selector.sendSynchronousChangeMessage();
    panel->doneButton.onClick();
    // Closing is finished by posted messages, so they must run before the window is searched
    // again. `box` and `panel` are not used after this point.
    ASSERT_TRUE (brimvale::test::runPostedMessages());
    EXPECT_EQ (openBox(), nullptr);
    EXPECT_EQ (rig.processor.findModule (id)->colour, 0xff204060u);
}

TEST_F (Random, ColourPanelColoursTheCardAndModuleColourGoesBack)
{
    const int id = rig.add ("util.dxlfo", 0, 0);
    rig.canvas.rebuildCards();
    auto& card = rig.card (id);
    EXPECT_EQ (card.getCardColour(), juce::Colour (0xffb8864a)); // family 2 without a colour of its own

    card.showColourPanel();
    auto* box = takeCallOutBox (rig.window);
    ASSERT_NE (box, nullptr);
    auto* panel = dynamic_cast<CardColourPanel*> (box->getChildComponent (0));
    ASSERT_NE (panel, nullptr);
    // The selector opens on the colour the card shows, even when that is the family's and the
    // module has none of its own.
    EXPECT_EQ (panel->selector.getCurrentColour(), juce::Colour (0xffb8864a));

    // As a pick in the selector reports it.
    panel->selector.setCurrentColour (juce::Colour (0x80112233), juce::dontSendNotification);
    panel->selector.sendSynchronousChangeMessage();
    EXPECT_EQ (rig.processor.findModule (id)->colour, 0xff112233u); // opaque
    EXPECT_EQ (card.getCardColour(), juce::Colour (0xff112233));

    panel->moduleColourButton.onClick();
    // A stored 0 means no colour of its own, and the card falls back to its family's. Since picks
    // are stored opaque, even black, 0xff000000, stays distinct from it.
    EXPECT_EQ (rig.processor.findModule (id)->colour, 0u);
    EXPECT_EQ (card.getCardColour(), juce::Colour (0xffb8864a));
}

} // namespace
