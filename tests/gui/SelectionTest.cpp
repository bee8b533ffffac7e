// "Clone Selected" and "Delete Selected" on the canvas's selection.

#include "GuiTestSupport.h"
#include "engine/ModuleRegistry.h"

using namespace brimvale::test;

namespace
{
constexpr const char* linkedType = "util.test.linked";

// A module that may belong to a linked group, as the parts of one hosted
// instrument do.
class UtilTestLinkedModule : public brimvale::SynthModule
{
public:
    // The group stays empty until joinGroup sets it, and a module with an empty group counts as
    // ungrouped: that is how "other" gets cloned in the last test.
    juce::String getLinkedGroup() const override { return group; }
    juce::String group;
};

// The port ids must match the names used in addCable below, because the linked group test wires
// these modules to a util.thru in both directions.
ModuleInfo makeLinkedInfo()
{
    ModuleInfo info;
    info.id = linkedType;
    info.name = "Test Linked";
    info.category = utilities;
    info.listed = false;
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    return info;
}

// The id must belong to a module of the linked test type. The cast is to a reference, so another
// type throws std::bad_cast and fails the test instead of leaving the group unset.
void joinGroup (BrimvaleZuzaderAudioProcessor& p, int id, const char* group)
{
    dynamic_cast<UtilTestLinkedModule&> (*p.findModule (id)->module).group = group;
}

// All four parts have to match, so a cable in the opposite direction or on another port does not
// count.
bool hasCable (const BrimvaleZuzaderAudioProcessor& p, int from, const char* out, int to, const char* in)
{
    return std::find (p.cables.begin(), p.cables.end(), Cable { from, out, to, in }) != p.cables.end();
}
} // namespace

BRIMVALE_REGISTER_MODULE (UtilTestLinkedModule, makeLinkedInfo)

TEST (Selection, OneModuleIsCopiedAloneWithoutCables)
{
    EditorRig rig;
    auto& p = rig.p();
    auto& e = rig.e();
    const int thru = p.addModule ("util.thru", 100, 100);
    p.addCable (thru, "audioOut", thru, "audioIn"); // may be refused; either way it must not be copied
    e.canvas.rebuildCards();
    e.canvas.selectModule (thru);
    // The count is taken after the attempt to add the self-cable, so the later comparison holds
    // whether that cable was accepted or refused.
    const auto cablesBefore = p.cables.size();

    e.cloneSelected();
    ASSERT_EQ (p.modules.size(), 2u);
    const int copy = p.modules.back()->id;
    // A clone lands 24 units right of and below its source: 100 + 24 = 124 on both axes.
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
    // Index 1 is the second link added, the one from lfo to fmRatio. Changing its polarity lets
    // the test see that a clone carries the flag along as well as the depth.
    p.setParamCableBipolar (1, false);
    e.canvas.rebuildCards();
    // The module "outside" is left out on purpose. Its link ends at a copied module but starts at
    // one that is not copied, and both ends must be in the region for a link to be cloned.
    e.canvas.regionSelection = { a, b, c, lfo };

    e.cloneSelected();
    ASSERT_EQ (p.modules.size(), 9u);
    // Five modules exist before the clone, so the copies take indexes 5 to 8 in the order of the
    // region: a, b, c, lfo.
    const int ca = p.modules[5]->id, cb = p.modules[6]->id, cc = p.modules[7]->id, clfo = p.modules[8]->id;
    EXPECT_TRUE (hasCable (p, ca, "audioOut", cb, "audioIn"));
    EXPECT_TRUE (hasCable (p, cb, "audioOut", cc, "audioIn"));
    EXPECT_EQ (p.cables.size(), 4u);

    // Two links existed and one was copied, which makes three. The copy is appended, so back()
    // finds it.
    ASSERT_EQ (p.paramCables.size(), 3u) << "the link from outside the region is not copied";
    const auto& copied = p.paramCables.back();
    EXPECT_EQ (copied.fromModule, clfo);
    EXPECT_EQ (copied.toModule, ca);
    EXPECT_EQ (copied.param, "fmRatio");
    EXPECT_FLOAT_EQ (copied.depth, -0.5f);
    EXPECT_FALSE (copied.bipolar);

    // The selection moves from the originals to the copies, with the first copy as the single
    // selected module, so a second clone would start from the new ones.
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
    // The same card pointer as before shows that the cards were not rebuilt, since a rebuild would
    // have created new objects.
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
    // Three steps are recorded: the empty patch, the patch with two modules and the patch with
    // three. One undo therefore returns to the two modules, and both selected ids still exist
    // afterwards, so only a cleared selection can protect them.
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
    // The link at index 0 exists both before and after the undo. An index kept by mistake would
    // still point at a real link, and the Delete key would remove it.
    e.canvas.setSelectedLink (0);
    ASSERT_EQ (e.canvas.getSelectedLink(), 0);

    e.undoOrRedo (false);
    ASSERT_EQ (p.modules.size(), 2u);
    ASSERT_EQ (p.paramCables.size(), 1u);
    EXPECT_EQ (e.canvas.getSelectedLink(), -1);
    // False means that the canvas did not use the key, as there was nothing selected to delete.
    EXPECT_FALSE (e.canvas.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_EQ (p.paramCables.size(), 1u);
    EXPECT_EQ (p.modules.size(), 2u);
}

// The members of a linked group are never copied: a selection made only of
// them copies nothing and ends empty, and in a mixed region only the others
// are copied. Deleting any members removes the whole group, once.
TEST (Selection, LinkedGroupsAreNotClonedAndAreDeletedWhole)
{
    EditorRig rig;
    auto& p = rig.p();
    auto& e = rig.e();
    const int g1 = p.addModule (linkedType, 100, 100);
    const int g2 = p.addModule (linkedType, 400, 100);
    const int g3 = p.addModule (linkedType, 700, 100);
    const int other = p.addModule (linkedType, 100, 400);
    const int plain = p.addModule ("util.thru", 400, 400);
    // Only three of the four linked-type modules join the group. The fourth shows that the group,
    // not the module type, decides what is left out of a clone.
    for (int id : { g1, g2, g3 })
        joinGroup (p, id, "song-1");
    // Each cable has one end on a group member. Cloning the plain module must therefore copy
    // neither, and the count stays at two.
    ASSERT_TRUE (p.addCable (g1, "audioOut", plain, "audioIn"));
    ASSERT_TRUE (p.addCable (plain, "audioOut", g2, "audioIn"));
    e.canvas.rebuildCards();

    e.canvas.regionSelection = { g1, g2 };
    e.canvas.selectedModule = g1;
    e.cloneSelected();
    EXPECT_EQ (p.modules.size(), 5u) << "a region of linked members";
    EXPECT_TRUE (e.canvas.regionSelection.empty());
    EXPECT_EQ (e.canvas.selectedModule, -1);

    e.canvas.selectModule (g3);
    e.cloneSelected();
    EXPECT_EQ (p.modules.size(), 5u) << "one linked member";
    EXPECT_EQ (e.canvas.selectedModule, -1);

    // The region names plain before other although other was added first, so the indexes 5 and 6
    // below also show that clones follow the region's order. The selected module g1 is not copied,
    // and the selection passes to the first copy.
    e.canvas.regionSelection = { g1, plain, other, g2 };
    e.canvas.selectedModule = g1;
    e.cloneSelected();
    ASSERT_EQ (p.modules.size(), 7u);
    const int plainCopy = p.modules[5]->id, otherCopy = p.modules[6]->id;
    EXPECT_EQ (p.findModule (plainCopy)->info->id, "util.thru");
    EXPECT_EQ (p.findModule (otherCopy)->info->id, linkedType) << "a module of no group is copied";
    EXPECT_EQ (e.canvas.regionSelection, (std::vector<int> { plainCopy, otherCopy }));
    EXPECT_EQ (e.canvas.selectedModule, plainCopy);
    EXPECT_EQ (p.cables.size(), 2u) << "no cable to or from a member that was not copied";

    // Two members in the region take the third with them.
    e.canvas.regionSelection = { g2, plain, g3 };
    // g1 is not in the region but shares the group of g2 and g3, so it goes too. Seven modules
    // less three members and plain leave three, and both cables lose their ends.
    e.deleteSelected();
    std::vector<int> left;
    for (auto& m : p.modules)
        left.push_back (m->id);
    EXPECT_EQ (left, (std::vector<int> { other, plainCopy, otherCopy }));
    EXPECT_TRUE (p.cables.empty());
    EXPECT_EQ (e.canvas.cards.size(), 3u);
    EXPECT_TRUE (e.canvas.regionSelection.empty());
}
