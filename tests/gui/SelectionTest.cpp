// "Clone Selected" and "Delete Selected" on the canvas's selection.

#include "GuiTestSupport.h"

using namespace brimvale::test;

namespace
{
bool hasCable (const BrimvaleZuzaderAudioProcessor& p, int from, const char* out, int to, const char* in)
{
    return std::find (p.cables.begin(), p.cables.end(), Cable { from, out, to, in }) != p.cables.end();
}
} // namespace

TEST (Selection, OneModuleIsCopiedAloneWithoutCables)
{
    EditorRig rig;
    auto& p = rig.p();
    auto& e = rig.e();
    const int thru = p.addModule ("util.thru", 100, 100);
    p.addCable (thru, "audioOut", thru, "audioIn"); // may be refused; either way it must not be copied
    e.canvas.rebuildCards();
    e.canvas.selectModule (thru);
    const auto cablesBefore = p.cables.size();

    e.cloneSelected();
    ASSERT_EQ (p.modules.size(), 2u);
    const int copy = p.modules.back()->id;
    EXPECT_EQ (p.findModule (copy)->x, 124);
    EXPECT_EQ (p.findModule (copy)->y, 124);
    EXPECT_EQ (p.cables.size(), cablesBefore) << "not even a cable to itself";
    EXPECT_EQ (e.canvas.selectedModule, copy);
    EXPECT_TRUE (e.canvas.regionSelection.empty());
    EXPECT_EQ (e.canvas.cards.size(), 2u);
}

TEST (Selection, ARegionIsCopiedWithTheCablesAndLinksBetweenItsModules)
{
    EditorRig rig;
    auto& p = rig.p();
    auto& e = rig.e();
    const int a = p.addModule ("osc.basic", 100, 100);
    const int b = p.addModule ("util.thru", 400, 100);
    const int c = p.addModule ("io.audioOut", 700, 100);
    const int outside = p.addModule ("util.lfo", 100, 400);
    const int lfo = p.addModule ("util.lfo", 100, 600);
    ASSERT_TRUE (p.addCable (a, "audioOut", b, "audioIn"));
    ASSERT_TRUE (p.addCable (b, "audioOut", c, "audioIn"));
    ASSERT_TRUE (p.addParamCable (outside, "modOut", a, "volume", 0.3f));
    ASSERT_TRUE (p.addParamCable (lfo, "modOut", a, "fmRatio", -0.5f));
    p.setParamCableBipolar (1, false);
    e.canvas.rebuildCards();
    e.canvas.regionSelection = { a, b, c, lfo };

    e.cloneSelected();
    ASSERT_EQ (p.modules.size(), 9u);
    const int ca = p.modules[5]->id, cb = p.modules[6]->id, cc = p.modules[7]->id, clfo = p.modules[8]->id;
    EXPECT_TRUE (hasCable (p, ca, "audioOut", cb, "audioIn"));
    EXPECT_TRUE (hasCable (p, cb, "audioOut", cc, "audioIn"));
    EXPECT_EQ (p.cables.size(), 4u);

    ASSERT_EQ (p.paramCables.size(), 3u) << "the link from outside the region is not copied";
    const auto& copied = p.paramCables.back();
    EXPECT_EQ (copied.fromModule, clfo);
    EXPECT_EQ (copied.toModule, ca);
    EXPECT_EQ (copied.param, "fmRatio");
    EXPECT_FLOAT_EQ (copied.depth, -0.5f);
    EXPECT_FALSE (copied.bipolar);

    EXPECT_EQ (e.canvas.regionSelection, (std::vector<int> { ca, cb, cc, clfo }));
    EXPECT_EQ (e.canvas.selectedModule, ca);
    EXPECT_EQ (e.canvas.selectedCable, -1);
    EXPECT_EQ (e.canvas.cards.size(), 9u);
}

TEST (Selection, DeleteRemovesTheSelectionWithItsCables)
{
    EditorRig rig;
    auto& p = rig.p();
    auto& e = rig.e();
    const int a = p.addModule ("osc.basic", 100, 100);
    const int b = p.addModule ("io.audioOut", 400, 100);
    const int keep = p.addModule ("util.lfo", 100, 400);
    p.addCable (a, "audioOut", b, "audioIn");
    e.canvas.rebuildCards();

    // Nothing selected: nothing changes, nothing is rebuilt.
    auto* firstCard = e.canvas.cards.front().get();
    e.deleteSelected();
    e.cloneSelected();
    EXPECT_EQ (p.modules.size(), 3u);
    EXPECT_EQ (e.canvas.cards.front().get(), firstCard);

    e.canvas.regionSelection = { a, b };
    e.deleteSelected();
    ASSERT_EQ (p.modules.size(), 1u);
    EXPECT_EQ (p.modules.front()->id, keep);
    EXPECT_TRUE (p.cables.empty());
    EXPECT_EQ (e.canvas.cards.size(), 1u);
    EXPECT_TRUE (e.canvas.regionSelection.empty());
    EXPECT_EQ (e.canvas.selectedModule, -1);
}

// An undo rebuilds the cards and leaves nothing selected, so Delete Selected
// then removes nothing.
TEST (Selection, AfterAnUndoDeleteSelectedRemovesNothing)
{
    EditorRig rig;
    auto& p = rig.p();
    auto& e = rig.e();
    e.historyStep();
    const int osc = p.addModule ("osc.basic", 100, 100);
    const int lfo = p.addModule ("util.lfo", 100, 400);
    e.historyStep();
    p.addModule ("util.thru", 400, 100);
    e.historyStep();
    e.canvas.rebuildCards();
    e.canvas.regionSelection = { osc, lfo };
    e.canvas.selectedModule = osc;

    e.undoOrRedo (false);
    ASSERT_EQ (p.modules.size(), 2u);
    EXPECT_EQ (e.canvas.selectedModule, -1);
    EXPECT_TRUE (e.canvas.regionSelection.empty());
    e.deleteSelected();
    EXPECT_EQ (p.modules.size(), 2u);
}

// The selected link is part of the selection an undo clears too: the Delete
// key afterwards removes no link that happens to connect the same things.
TEST (Selection, AfterAnUndoTheDeleteKeyRemovesNoLink)
{
    EditorRig rig;
    auto& p = rig.p();
    auto& e = rig.e();
    e.historyStep();
    const int osc = p.addModule ("osc.basic", 100, 100);
    const int lfo = p.addModule ("util.lfo", 100, 400);
    ASSERT_TRUE (p.addParamCable (lfo, "modOut", osc, "volume", 0.25f));
    e.historyStep();
    p.addModule ("util.thru", 400, 100);
    e.historyStep();
    e.canvas.rebuildCards();
    e.canvas.setSelectedLink (0);
    ASSERT_EQ (e.canvas.getSelectedLink(), 0);

    e.undoOrRedo (false);
    ASSERT_EQ (p.modules.size(), 2u);
    ASSERT_EQ (p.paramCables.size(), 1u);
    EXPECT_EQ (e.canvas.getSelectedLink(), -1);
    EXPECT_FALSE (e.canvas.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_EQ (p.paramCables.size(), 1u);
    EXPECT_EQ (p.modules.size(), 2u);
}
