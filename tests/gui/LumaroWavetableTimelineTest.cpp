// The timeline of Lumaro's wavetable editor: the organizer's rows, markers,
// selection, drags, rubber band and keyframe creation and removal; the
// component list's changes to the model and what it tells its listeners;
// the playhead ruler and its frame readout. Wired as the editor wires them.

#include "GuiTestSupport.h"
#include "LumaroTestHost.h"
#include "hosted/lumaro/interface/wavetable/WavetableComponentList.h"
#include "hosted/lumaro/interface/wavetable/WavetableOrganizer.h"
#include "hosted/lumaro/interface/wavetable/WavetablePlayhead.h"
#include "hosted/lumaro/interface/wavetable/WavetablePlayheadInfo.h"
#include "hosted/lumaro/wavetable/WavetableModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace brvl_lumaro;
using brimvale::test::mouseEvent;

namespace
{
// Frames run from 0 to 256, so there are 256 gaps between them. The pixel sums below divide by
// 256, not by 257.
constexpr int kFrames = 257;

// Stands in for the editor section: logs what every listener interface
// tells it, and renders the table when the model is committed.
struct Recorder : WavetableOrganizer::Listener, WavetableComponentList::Listener, WavetablePlayhead::Listener
{
    // Rendering on commit makes the sink's frame count show whether an edit was committed, so
    // tests can check the table's length without rendering themselves. With no creator set, a
    // commit is just logged.
    void keyframesCommitted() override
    {
        log.push_back ("committed");
        if (creator != nullptr)
            creator->render();
    }
    // The position is read at the moment of the call, so the keyframe must still exist when the
    // organizer announces it. Null is logged as "focused none" and also clears the stored pointer.
    void keyframeFocused (WavetableKeyframe* k) override
    {
        log.push_back (k == nullptr ? "focused none" : "focused " + std::to_string (k->position));
        focused = k;
    }
    void keyframeDragging (WavetableKeyframe*, int frame) override { log.push_back ("dragging " + std::to_string (frame)); }
    void listComponentAdded (WavetableComponent* c) override { log.push_back ("added " + name (c)); }
    // The name is taken from the component itself, so this notice has to arrive while the
    // component is still alive, before the model deletes it.
    void listComponentRemoving (WavetableComponent* c) override { log.push_back ("removing " + name (c)); }
    void listOrderChanged() override { log.push_back ("order"); }
    void listContentsChanged() override { log.push_back ("contents"); }
    // Scroll reports are filtered here so that the exact log comparisons elsewhere aren't
    // disturbed by the reports that come with a change of row sizes.
    void listScrolled (int offset) override
    {
        if (logScrolls)
            log.push_back ("scrolled " + std::to_string (offset));
    }
    void playheadFrameChanged (int frame) override { log.push_back ("playhead " + std::to_string (frame)); }

    static std::string name (WavetableComponent* c) { return WavetableComponentFactory::typeName (c->componentType()); }

    // Not owned. Timeline points it at its own creator; the last test leaves it null because it
    // needs no rendering.
    WavetableCreator* creator = nullptr;
    WavetableKeyframe* focused = nullptr;
    // The list also reports the scroll whenever its rows change size.
    bool logScrolls = false;
    // Calls from all three listener interfaces go into this one list, so comparing it checks their
    // order across the list, the organizer and the playhead.
    std::vector<std::string> log;
};

// The editor's four timeline parts over one creator. The organizer is
// 552 x 320: handle radius 20, rows 41 high and frames exactly 2 pixels
// apart, so frame f is centred at x = 20 + 2f.
struct Timeline
{
    // Wires the parts first and lays them out afterwards. The organizer must have its size before
    // the end of this constructor, where the playhead's padding and the list's row height are
    // taken from its row height.
    Timeline() : host (900, 600), organizer (&creator, kFrames), list (&creator), playhead (kFrames)
    {
        recorder.creator = &creator;
        host.addAndMakeVisible (organizer);
        host.addAndMakeVisible (list);
        host.addAndMakeVisible (playhead);
        host.addAndMakeVisible (readout);
        list.setSkinValues (host.skin, true);

        // The recorder is added to the list ahead of the organizer, and the expected logs depend
        // on it: "added Wave Source" stands before the "focused" entries that the organizer sends
        // in response to the same notice.
        list.addListener (&recorder);
        list.addListener (&organizer);
        playhead.addListener (&organizer);
        playhead.addListener (&recorder);
        playhead.addListener (&readout);
        organizer.addListener (&recorder);

        // The organizer and the playhead share their left edge and width, so the same frame lies
        // at the same place in both.
        organizer.setBounds (300, 40, 552, 320);
        playhead.setBounds (300, 0, 552, 40);
        readout.setBounds (240, 0, 60, 40);
        // Half of the 41 pixel row gives a padding of 20.5, which puts frame 0 of the ruler over
        // the centre of the organizer's first marker.
        playhead.setPadding ((float) organizer.rowHeight() * 0.5f);
        // The list and the organizer must use one row height, or the names would drift away from
        // their markers further down.
        list.setRowHeight (organizer.rowHeight());
        list.setBounds (0, 40, 300, 320);
        list.rebuildRows();
    }

    // A group of one component of `type` with keyframes at `positions`.
    WavetableComponent* addGroup (int type, std::vector<int> positions)
    {
        auto group = std::make_unique<WavetableGroup>();
        group->addComponent (WavetableComponentFactory::createComponentOfType (type));
        // The raw pointer stays valid after the group is moved into the creator, since only
        // ownership of the group changes hands and the component stays where it is. It dies with
        // its group or when it is removed.
        auto* c = group->component (0);
        // The component ends up with exactly the positions passed in. Nothing adds a keyframe at
        // frame 0, so callers that want one have to list it.
        for (int p : positions)
            c->insertKeyframe (p);
        creator.addGroup (std::move (group));
        return c;
    }
    // Extends the group added last, so the order of calls in a test decides the rows: a source
    // from addGroup, then its modifiers beneath it. At least one group must exist.
    WavetableComponent* addToLastGroup (int type, std::vector<int> positions)
    {
        auto* group = creator.group (creator.numGroups() - 1);
        group->addComponent (WavetableComponentFactory::createComponentOfType (type));
        auto* c = group->component (group->numComponents() - 1);
        for (int p : positions)
            c->insertKeyframe (p);
        return c;
    }
    // The helpers above change the model directly and tell nobody, so both views have to be
    // rebuilt before a test uses them. The log is cleared last to drop what the rebuild itself
    // reported, leaving each test to start from an empty log.
    void rebuild()
    {
        list.rebuildRows();
        organizer.rebuildMarkers();
        recorder.log.clear();
    }

    // Gives the centre of a frame in the organizer's own coordinates, valid for the 552 pixel
    // width set above: frame 128 is at 20 + 256 = 276.
    int frameX (int frame) const { return 20 + 2 * frame; }
    // Adds the scroll offset, so the point stays on its row after scrolling. Unscrolled, row 1 is
    // centred at 0 + 41 + 20 = 61.
    int rowY (int row) const { return organizer.getRowOffset() + row * organizer.rowHeight() + 20; }

    // `down` is where the button went down. A drag keeps it fixed while `p` moves, and a plain
    // click passes the same point twice.
    juce::MouseEvent at (juce::Point<int> p, juce::Point<int> down, bool right = false)
    {
        const auto mods = right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
        return mouseEvent (organizer, p.toFloat(), down.toFloat(), juce::ModifierKeys (mods));
    }
    void press (juce::Point<int> p, bool right = false) { organizer.mouseDown (at (p, p, right)); }

    // Members are destroyed in reverse order, so this order matters. The sink outlives the creator
    // that writes to it, the creator outlives the views that point at it, and the recorder and
    // organizer outlive the list and playhead that hold them as listeners.
    MemoryFrameSink sink;
    WavetableCreator creator { &sink };
    brimvale::test::LumaroTestHost host;
    Recorder recorder;
    WavetableOrganizer organizer;
    WavetableComponentList list;
    WavetablePlayhead playhead;
    WavetablePlayheadInfo readout;
};

// Returns positions in the list's own order without sorting them, so a test can tell whether the
// model has been sorted.
std::vector<int> positionsOf (const WavetableComponent* c)
{
    std::vector<int> out;
    for (int i = 0; i < c->numKeyframes(); ++i)
        out.push_back (c->keyframe (i)->position);
    return out;
}
} // namespace

TEST (LumaroWavetableOrganizer, GeometryFollowsTheHeightAndTheEndMarkersStayInsideTheMargins)
{
    struct Case
    {
        int width, height, radius, row;
    };
    // The radius is a sixteenth of the height rounded down and a row is twice that plus one: 320
    // gives 20 and 41, and 17 gives 1 and 3. The last two widths give frame steps that aren't
    // whole pixels, 298 / 256 and 1032 / 256.
    for (const Case& c : { Case { 552, 320, 20, 41 }, Case { 552, 160, 10, 21 }, Case { 300, 17, 1, 3 },
                           Case { 1040, 64, 4, 9 } })
    {
        SCOPED_TRACE (c.height);
        Timeline t;
        auto* source = t.addGroup (0, { 0, 256 });
        t.organizer.setSize (c.width, c.height);
        // Rebuilt after the resize so that the markers looked up below are placed for the new
        // size.
        t.organizer.rebuildMarkers();
        EXPECT_EQ (t.organizer.handleRadius(), c.radius);
        EXPECT_EQ (t.organizer.rowHeight(), c.row);
        const float f = (float) (c.width - 2 * c.radius) / 256.0f;
        EXPECT_FLOAT_EQ (t.organizer.frameWidth(), f);
        auto* first = t.organizer.getMarker (source->keyframe (0));
        auto* last = t.organizer.getMarker (source->keyframe (1));
        ASSERT_NE (first, nullptr);
        ASSERT_NE (last, nullptr);
        // Frame 0 is centred one radius in from the left and the marker reaches one radius to each
        // side, so its left edge lands on 0. It is a square as wide as a row is high.
        EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (0, 0, c.row, c.row));
        // Both end markers' centres lie on the margins' inner edges.
        EXPECT_EQ (last->getX(), c.width - 2 * c.radius);
        EXPECT_EQ (last->getX() + c.radius, c.width - c.radius);
        EXPECT_EQ (t.organizer.getUnselectedQuads().getNumQuads(), 2);
        // Stripes count components and not keyframes: two markers on one row still give one
        // stripe.
        EXPECT_EQ (t.organizer.getRowStripes().getNumQuads(), 1);
    }
}

TEST (LumaroWavetableOrganizer, RowsRunThroughTheGroupsWithOneSpareRowEach)
{
    Timeline t;
    auto* a = t.addGroup (0, { 0 });
    auto* a1 = t.addToLastGroup (5, { 0 });
    auto* a2 = t.addToLastGroup (4, { 0 });
    auto* b = t.addGroup (1, { 0 });
    t.rebuild();

    // The first group takes rows 0 to 2 and leaves row 3 spare, so the second group's source is on
    // row 4 and its spare row is 5. Rows outside that range, negative or too large, give null.
    const std::vector<std::pair<int, WavetableComponent*>> rows = {
        { -1, nullptr }, { 0, a }, { 1, a1 }, { 2, a2 }, { 3, nullptr }, { 4, b }, { 5, nullptr }, { 6, nullptr }, { 99, nullptr }
    };
    for (const auto& [row, component] : rows)
        EXPECT_EQ (t.organizer.componentForRow (row), component) << "row " << row;

    // Each component's marker sits on its own row; the spare rows get no stripe.
    EXPECT_EQ (t.organizer.getMarker (b->keyframe (0))->getY(), 4 * 41);
    EXPECT_EQ (t.organizer.getMarker (a2->keyframe (0))->getY(), 2 * 41);
    EXPECT_EQ (t.organizer.getRowStripes().getNumQuads(), 4);
    // The list agrees: component row 3 is the second group's source.
    EXPECT_EQ (t.list.locateRow (3), std::make_pair (1, 0));
    // The list's row numbers leave out the spare rows, unlike the organizer's, so the same source
    // is row 3 here and row 4 there. One past the last component gives a pair of -1.
    EXPECT_EQ (t.list.locateRow (4), std::make_pair (-1, -1));
}

TEST (LumaroWavetableOrganizer, AddingASourceAndAWindowThenDoubleClickingAtFrame128RendersTheLongerTable)
{
    Timeline t;
    const PopupItems sources = WavetableComponentList::sourceMenuItems();
    ASSERT_EQ (sources.items[0].name, "Wave Source");
    t.list.addSourceGroup (sources.items[0].id);
    // The organizer answers twice. On "added" it selects the new keyframe, and on "contents" it
    // rebuilds its markers and announces the selection again. Each announcement is "none" followed
    // by the keyframe.
    EXPECT_EQ (t.recorder.log,
               (std::vector<std::string> { "added Wave Source", "focused none", "focused 0", "contents", "focused none",
                                           "focused 0" }));
    // The organizer selected the new source's keyframe.
    ASSERT_EQ (t.organizer.getSelection().size(), 1u);

    const PopupItems modifiers = WavetableComponentList::modifierMenuItems();
    ASSERT_EQ (modifiers.items[1].name, "Wave Window");
    // The group has to be chosen first, because addModifierToGroup takes just the modifier's id.
    t.list.chooseGroup (0);
    t.recorder.log.clear();
    t.list.addModifierToGroup (modifiers.items[1].id);
    // A modifier is reported through "order" and "contents" with no "added" entry. The focus pair
    // at the end comes from the organizer rebuilding its markers.
    EXPECT_EQ (t.recorder.log, (std::vector<std::string> { "order", "contents", "focused none", "focused 0" }));
    auto* window = t.creator.group (0)->component (1);
    ASSERT_EQ (window->componentType(), 5);
    EXPECT_EQ (t.list.getName (1).getText(), "Wave Window");

    t.creator.render();
    // The table runs up to the last keyframe, and with every keyframe at frame 0 that is one
    // frame.
    EXPECT_EQ (t.sink.frameCount, 1);
    t.recorder.log.clear();
    // This is the point (276, 61), the centre of frame 128 on the window's row, where no marker
    // lies yet.
    const juce::Point<int> p (t.frameX (128), t.rowY (1));
    t.organizer.mouseDoubleClick (t.at (p, p));

    EXPECT_EQ (positionsOf (window), (std::vector<int> { 0, 128 }));
    auto* created = window->keyframe (1);
    ASSERT_NE (t.organizer.getMarker (created), nullptr);
    // The marker's corner is one radius left of and above the clicked point: 276 - 20 = 256 and 61
    // - 20 = 41.
    EXPECT_EQ (t.organizer.getMarker (created)->getBounds(), juce::Rectangle<int> (256, 41, 41, 41));
    EXPECT_EQ (t.organizer.getSelection(), std::vector<WavetableKeyframe*> { created });
    // The new keyframe is selected before the commit, so a listener that renders on the commit
    // already knows the focus.
    EXPECT_EQ (t.recorder.log, (std::vector<std::string> { "focused none", "focused 128", "committed" }));
    // The recorder rendered on the commit. Frames 0 to 128 make 129.
    EXPECT_EQ (t.sink.frameCount, 129);
}

TEST (LumaroWavetableOrganizer, DoubleClickOnAMarkerErasesItsKeyframe)
{
    Timeline t;
    auto* source = t.addGroup (0, { 0, 64, 200 });
    t.rebuild();
    auto* doomed = source->keyframe (1);
    // The keyframe is selected first so that erasing it also has to take it out of the selection,
    // which would otherwise keep a pointer to a deleted keyframe.
    t.organizer.selectSingleKeyframe (doomed);
    t.recorder.log.clear();

    const juce::Point<int> p (t.frameX (64), t.rowY (0));
    t.organizer.mouseDoubleClick (t.at (p, p));
    EXPECT_EQ (positionsOf (source), (std::vector<int> { 0, 200 }));
    EXPECT_EQ (t.organizer.getNumMarkers(), 2);
    EXPECT_TRUE (t.organizer.getSelection().empty());
    // The focus is dropped before the commit, so no listener still holds the erased keyframe as
    // focused when it renders. `doomed` is dangling from here on.
    EXPECT_EQ (t.recorder.log, (std::vector<std::string> { "focused none", "committed" }));
    EXPECT_EQ (t.organizer.getUnselectedQuads().getNumQuads(), 2);
    EXPECT_EQ (t.sink.frameCount, 201);

    // A point beside the diamond, in its square's corner, misses it and
    // creates a keyframe instead.
    const auto* marker = t.organizer.getMarker (source->keyframe (1));
    const juce::Point<int> corner (marker->getX() + 1, marker->getY() + 1);
    // Frame 200's marker starts at x 400 and is centred at (420, 20). The point (401, 1) is 19
    // pixels off both ways, inside the square but well outside the diamond, whose tips reach 20
    // pixels along the axes.
    EXPECT_EQ (t.organizer.keyframeAtPoint (corner.x, corner.y), nullptr);
    EXPECT_EQ (t.organizer.keyframeAtPoint (marker->getX() + 20, marker->getY() + 20), source->keyframe (1));
}

TEST (LumaroWavetableOrganizer, DraggingASelectionMovesItTogetherStoppingAtTheEndsAndSortsOnRelease)
{
    Timeline t;
    auto* source = t.addGroup (0, { 0, 100, 200 });
    auto* window = t.addToLastGroup (5, { 30, 150 });
    t.rebuild();
    auto* k100 = source->keyframe (1);
    auto* k200 = source->keyframe (2);
    auto* k150 = window->keyframe (1);
    // The selection spans two components, so the drag has to move keyframes in separate lists by
    // the same number of frames.
    t.organizer.selectKeyframes ({ k100, k200, k150 });
    t.recorder.log.clear();

    const juce::Point<int> down (t.frameX (100), t.rowY (0));
    t.press (down);
    EXPECT_EQ (t.organizer.getMouseMode(), WavetableOrganizer::kDraggingKeyframes);
    EXPECT_TRUE (t.recorder.log.empty()) << "a press on a selected marker keeps the selection";

    // Past the right end and beyond: 200 and 150 stop at 256, 100 follows
    // the mouse, however many drag events arrive out there.
    for (int frames : { 40, 120, 130, 130 })
        t.organizer.mouseDrag (t.at (down + juce::Point<int> (2 * frames, 0), down));
    // Every event moves the others by the step the dragged keyframe has just made. From 140 to 220
    // is 80, which would take 200's keyframe from 240 to 320, so it stops at 256. The repeated
    // event is a step of 0 and changes nothing.
    EXPECT_EQ (k100->position, 230);
    EXPECT_EQ (k200->position, 256);
    EXPECT_EQ (k150->position, 256);
    EXPECT_EQ (t.organizer.getMarker (k100)->getX(), 460);
    // Back left: each moves on from where it stopped (80 frames from 256
    // to 176 and on). Below zero the dragged one is pinned at 0 and the
    // others stop with it, however many events arrive there.
    t.organizer.mouseDrag (t.at (down + juce::Point<int> (2 * 50, 0), down));
    // A step of 230 to 150 is -80, so the two at 256 go to 176. The distance they lost at the
    // right end isn't given back, and they keep the new spacing to the dragged one.
    EXPECT_EQ (k100->position, 150);
    EXPECT_EQ (k200->position, 176);
    EXPECT_EQ (k150->position, 176);
    for (int frames : { -50, -120, -120 })
        t.organizer.mouseDrag (t.at (down + juce::Point<int> (2 * frames, 0), down));
    // The mouse asks for 100 - 120 = -20 and gets 0, so the last real step is 50 to 0. The others
    // go from 76 to 26, and the repeated event moves nothing more.
    EXPECT_EQ (k100->position, 0);
    EXPECT_EQ (k200->position, 26);
    EXPECT_EQ (k150->position, 26);
    // Lists are re-sorted only at release: the source's list still holds 0, 0, 26.
    EXPECT_EQ (source->keyframe (1), k100);
    EXPECT_EQ (t.recorder.log, (std::vector<std::string> { "dragging 140", "dragging 220", "dragging 230",
                                                             "dragging 230", "dragging 150", "dragging 50",
                                                             "dragging 0", "dragging 0" }));
    t.recorder.log.clear();
    t.organizer.mouseUp (t.at (down + juce::Point<int> (-240, 0), down));
    EXPECT_EQ (t.recorder.log, (std::vector<std::string> { "committed" }));
    // Two keyframes may share a frame, and sorting keeps both.
    EXPECT_EQ (positionsOf (source), (std::vector<int> { 0, 0, 26 }));
    EXPECT_EQ (source->keyframe (2), k200);
    EXPECT_EQ (positionsOf (window), (std::vector<int> { 26, 30 }));
    // The window's keyframes changed places on release, 26 now before 30. An index taken before
    // the drag can't be used after it, but a pointer can.
    EXPECT_EQ (window->keyframe (0), k150);
    EXPECT_EQ (t.organizer.getMouseMode(), WavetableOrganizer::kIdle);
    // The selection is held by pointer, so sorting the lists doesn't disturb it.
    EXPECT_EQ (t.organizer.getSelection().size(), 3u);
}

TEST (LumaroWavetableOrganizer, PressingAnUnselectedMarkerSelectsOnlyIt)
{
    Timeline t;
    auto* source = t.addGroup (0, { 0, 100 });
    t.rebuild();
    // Another keyframe is selected beforehand, to show that the press replaces the selection and
    // doesn't add to it.
    t.organizer.selectKeyframes ({ source->keyframe (0) });
    t.recorder.log.clear();
    t.press ({ t.frameX (100), t.rowY (0) });
    EXPECT_EQ (t.organizer.getSelection(), std::vector<WavetableKeyframe*> { source->keyframe (1) });
    EXPECT_EQ (t.recorder.log, (std::vector<std::string> { "focused none", "focused 100" }));
    EXPECT_EQ (t.organizer.getSelectedQuads().getNumQuads(), 1);
    EXPECT_EQ (t.organizer.getUnselectedQuads().getNumQuads(), 1);
}

TEST (LumaroWavetableOrganizer, RubberBandSelectsWhatItSpansAcrossComponents)
{
    Timeline t;
    // Frames 49 and 50, and 120 and 121, sit on either side of the band's two edges, so an error
    // of one frame shows up in the selection.
    auto* source = t.addGroup (0, { 0, 49, 50, 80, 120, 121 });
    auto* window = t.addToLastGroup (5, { 50, 120, 200 });
    // Frame 60 is within the band's width but on row 3, below the band, so it checks the vertical
    // limit.
    auto* other = t.addGroup (0, { 60 });
    t.rebuild();

    // From frame 50 of the first group's spare row up to frame 120 of the
    // source row.
    const juce::Point<int> down (t.frameX (50), t.rowY (2));
    t.press (down);
    EXPECT_EQ (t.organizer.getMouseMode(), WavetableOrganizer::kIdle) << "the press is beside every marker";
    t.organizer.mouseDrag (t.at ({ t.frameX (120), t.rowY (0) }, down));
    EXPECT_EQ (t.organizer.getMouseMode(), WavetableOrganizer::kRubberBand);
    EXPECT_TRUE (t.organizer.getSelectionBox().isVisible());
    // The band is widened by a pixel on each side, from 120 and 260 to 119 and 261. Vertically it
    // takes in the whole rows 0 to 2, from y 1 to their end at 123.
    EXPECT_EQ (t.organizer.getSelectionBox().getBounds(), juce::Rectangle<int> (119, 1, 142, 122));
    t.recorder.log.clear();
    t.organizer.mouseUp (t.at ({ t.frameX (120), t.rowY (0) }, down));

    // The box's left edge, one pixel left of frame 50's centre, converts
    // back to frame 49; its right edge to frame 120.
    const std::vector<WavetableKeyframe*> expected = { source->keyframe (1), source->keyframe (2),
                                                       source->keyframe (3), source->keyframe (4),
                                                       window->keyframe (0), window->keyframe (1) };
    // Frame 121 is left out because the right edge gives (261 - 20) / 2 = 120.5, rounded down to
    // 120. The result is ordered by component, then by position.
    EXPECT_EQ (t.organizer.getSelection(), expected);
    EXPECT_FALSE (t.organizer.getSelectionBox().isVisible());
    // With several keyframes selected there is no single one to focus, so listeners are told
    // "none" and nothing more.
    EXPECT_EQ (t.recorder.log, (std::vector<std::string> { "focused none" }));
    EXPECT_FALSE (t.organizer.inSelection (other->keyframe (0)));
    EXPECT_EQ (t.organizer.getSelectedQuads().getNumQuads(), 6);
}

TEST (LumaroWavetableOrganizer, APurelyVerticalDragSelectsNothingAndClearsTheSelection)
{
    Timeline t;
    auto* source = t.addGroup (0, { 0, 100 });
    t.addToLastGroup (5, { 100 });
    t.rebuild();
    t.organizer.selectSingleKeyframe (source->keyframe (1));
    const juce::Point<int> down (t.frameX (50), t.rowY (0));
    t.press (down);
    t.organizer.mouseDrag (t.at ({ down.x, t.rowY (1) }, down));
    // With no horizontal movement the drag doesn't turn into a rubber band, so there is no box to
    // select by. The selection made before the press is still gone at the end.
    EXPECT_EQ (t.organizer.getMouseMode(), WavetableOrganizer::kIdle);
    EXPECT_FALSE (t.organizer.getSelectionBox().isVisible());
    t.organizer.mouseUp (t.at ({ down.x, t.rowY (1) }, down));
    EXPECT_TRUE (t.organizer.getSelection().empty());
    EXPECT_EQ (t.recorder.focused, nullptr);
}

TEST (LumaroWavetableOrganizer, RightClickMenusCreateAndRemoveKeyframes)
{
    Timeline t;
    auto* source = t.addGroup (0, { 0, 100, 200 });
    t.rebuild();

    // On empty space: the selection goes and only "Create Keyframe" is offered.
    t.organizer.selectSingleKeyframe (source->keyframe (2));
    const juce::Point<int> empty (t.frameX (150), t.rowY (0));
    t.press (empty, true);
    t.organizer.mouseUp (t.at (empty, empty, true));
    EXPECT_TRUE (t.organizer.getSelection().empty());
    PopupItems items = t.organizer.keyframeMenuItems();
    ASSERT_EQ (items.size(), 1);
    EXPECT_EQ (items.items[0].name, "Create Keyframe");
    // The choice carries just an id, so the organizer has to remember where the right click was: x
    // 320 gives frame (320 - 20) / 2 = 150 on the source's row.
    t.organizer.handleMenuChoice (items.items[0].id);
    EXPECT_EQ (positionsOf (source), (std::vector<int> { 0, 100, 150, 200 }));

    // On a marker: it becomes the selection and "Remove Keyframe" is offered.
    const juce::Point<int> marker (t.frameX (100), t.rowY (0));
    t.press (marker, true);
    t.organizer.mouseUp (t.at (marker, marker, true));
    items = t.organizer.keyframeMenuItems();
    ASSERT_EQ (items.size(), 1);
    EXPECT_EQ (items.items[0].name, "Remove Keyframe");

    // Indices 1 and 3 are frames 100 and 200 now that 150 has been inserted between them, so
    // removing them leaves 0 and 150.
    t.organizer.selectKeyframes ({ source->keyframe (1), source->keyframe (3) });
    items = t.organizer.keyframeMenuItems();
    EXPECT_EQ (items.items[0].name, "Remove Keyframes");
    t.recorder.log.clear();
    t.organizer.handleMenuChoice (items.items[0].id);
    EXPECT_EQ (positionsOf (source), (std::vector<int> { 0, 150 }));
    EXPECT_EQ (t.organizer.getNumMarkers(), 2);
    // The focus is cleared once, ahead of the two commits that removing two keyframes brings, so a
    // listener to keyframesCommitted can be called more than once for one menu choice.
    EXPECT_EQ (t.recorder.log, (std::vector<std::string> { "focused none", "committed", "committed" }));
    // An id that the menu doesn't offer is ignored.
    t.organizer.handleMenuChoice (7);
    EXPECT_EQ (positionsOf (source), (std::vector<int> { 0, 150 }));
}

TEST (LumaroWavetableOrganizer, AComponentSpanningTheTableShowsOneWholeRowMarker)
{
    Timeline t;
    auto* shepard = t.addGroup (3, { 0 });
    t.rebuild();
    ASSERT_FALSE (shepard->lengthFollowsKeyframes());
    auto* marker = t.organizer.getMarker (shepard->keyframe (0));
    ASSERT_NE (marker, nullptr);
    EXPECT_TRUE (marker->wholeRow);
    // The marker takes the full width, margins included, instead of a square at the keyframe's
    // frame.
    EXPECT_EQ (marker->getBounds(), juce::Rectangle<int> (0, 0, 552, 41));

    // The point is x 480, far from frame 0 where the keyframe is. On a whole row marker any such
    // point still hits it.
    const juce::Point<int> far (t.frameX (230), t.rowY (0));
    t.press (far);
    EXPECT_EQ (t.organizer.getSelection(), std::vector<WavetableKeyframe*> { shepard->keyframe (0) });
    t.organizer.mouseUp (t.at (far, far));
    t.organizer.mouseDoubleClick (t.at (far, far));
    // On an ordinary row a double click on a marker would erase the keyframe. Here it neither
    // erases nor creates one.
    EXPECT_EQ (shepard->numKeyframes(), 1) << "double click does nothing on such a row";
    EXPECT_EQ (shepard->keyframe (0)->position, 0);
}

TEST (LumaroWavetableOrganizer, RebuildingAfterTheModelChangedForgetsKeyframesThatAreGone)
{
    Timeline t;
    t.addGroup (0, { 0 });
    auto* kept = t.addGroup (0, { 0, 40 });
    t.rebuild();
    // One selected keyframe comes from each group, so that deleting the first group leaves the
    // selection half gone.
    t.organizer.selectKeyframes ({ t.creator.group (0)->component (0)->keyframe (0), kept->keyframe (1) });
    // The model loses a group behind the organizer's back (as a load does).
    t.creator.deleteGroup (0);
    t.recorder.log.clear();
    t.organizer.rebuildMarkers();
    // The organizer is left holding a pointer to a deleted keyframe, so the rebuild must check its
    // selection against the model before announcing any of it. The recorder reads the position of
    // whatever it is handed.
    EXPECT_EQ (t.organizer.getSelection(), std::vector<WavetableKeyframe*> { kept->keyframe (1) });
    EXPECT_EQ (t.recorder.log, (std::vector<std::string> { "focused none", "focused 40" }));
    EXPECT_EQ (t.organizer.getNumMarkers(), 2);

    t.creator.dropAllGroups();
    t.recorder.log.clear();
    t.organizer.rebuildMarkers();
    EXPECT_TRUE (t.organizer.getSelection().empty());
    EXPECT_TRUE (t.recorder.log.empty()) << "no keyframe that is gone is focused";
    EXPECT_EQ (t.organizer.getNumMarkers(), 0);
}

TEST (LumaroWavetableComponentList, RowMenusOfferOnlyTheMovesThatExist)
{
    Timeline t;
    t.addGroup (0, { 0 });
    t.addToLastGroup (4, { 0 });
    t.addToLastGroup (5, { 0 });
    t.addToLastGroup (6, { 0 });
    t.addGroup (1, { 0 });
    t.rebuild();

    // Row 1 has no "Move Up" because the source above it has to stay first in its group. The
    // source's own menu moves or removes the whole group. Row 5 is past the last component and
    // gets an empty menu.
    const std::vector<std::pair<int, std::vector<std::string>>> menus = {
        { 0, { "Move Group Down", "Reset Source", "Remove Group" } },
        { 1, { "Move Down", "Reset", "Remove" } },
        { 2, { "Move Up", "Move Down", "Reset", "Remove" } },
        { 3, { "Move Up", "Reset", "Remove" } },
        { 4, { "Move Group Up", "Reset Source", "Remove Group" } },
        { 5, {} },
    };
    for (const auto& [row, names] : menus)
    {
        const PopupItems items = t.list.rowMenuItems (row);
        std::vector<std::string> got;
        for (const auto& item : items.items)
            got.push_back (item.name);
        EXPECT_EQ (got, names) << "row " << row;
    }
    // rowMenuItems also stores the row it was asked about. The loop ended on row 5, which doesn't
    // exist, so nothing is chosen.
    EXPECT_EQ (t.list.getChosenGroup(), -1);
    EXPECT_EQ (t.list.getChosenIndex(), -1);

    // Names and rows of the list.
    const std::vector<std::string> names = { "Wave Source", "Phase Shift", "Wave Window", "Frequency Filter",
                                             "Line Source" };
    for (int n = 0; n < 5; ++n)
    {
        EXPECT_EQ (t.list.getName (n).getText(), juce::String (names[(size_t) n]));
        EXPECT_TRUE (t.list.getName (n).isVisible());
        // From the fifth component on, the first group's spare row has to be added: n = 3 is at 3
        // * 41 + 2 = 125, but n = 4 is at 5 * 41 + 2 = 207.
        EXPECT_EQ (t.list.getMenuButton (n).getY(), (n < 4 ? n : n + 1) * 41 + 2);
    }
    EXPECT_FALSE (t.list.getName (5).isVisible());
    EXPECT_TRUE (t.list.getAddModifierButton (1).isVisible());
    EXPECT_FALSE (t.list.getAddModifierButton (2).isVisible());
    EXPECT_EQ (t.list.getAddModifierButton (0).getY(), 4 * 41 + 2);
    // The second group's source is on row 5 and its spare row is 6, so the button to add a source
    // comes on row 7.
    EXPECT_EQ (t.list.getAddSourceButton().getY(), 7 * 41 + 2);
    EXPECT_EQ (t.list.getRowBackgrounds().getNumQuads(), 5);
}

TEST (LumaroWavetableComponentList, MenuChoicesChangeTheModelAndTellListenersInOrder)
{
    Timeline t;
    auto* source = t.addGroup (0, { 0 });
    auto* phase = t.addToLastGroup (4, { 0, 50 });
    auto* window = t.addToLastGroup (5, { 0 });
    auto* line = t.addGroup (1, { 0 });
    t.rebuild();

    // Move the window above the phase modifier.
    t.list.rowMenuItems (2);
    // The choice applies to the row last passed to rowMenuItems, so each choice in this test needs
    // that call first. Id 2 moves up, 1 resets and 4 removes; on a source's row, 2 and 4 act on
    // the whole group.
    t.list.handleRowMenuChoice (2);
    EXPECT_EQ (t.creator.group (0)->component (1), window);
    EXPECT_EQ (t.creator.group (0)->component (2), phase);
    EXPECT_EQ (t.recorder.log, (std::vector<std::string> { "order", "contents" }));
    EXPECT_EQ (t.list.getName (1).getText(), "Wave Window");

    // Move the second group up.
    t.recorder.log.clear();
    t.list.rowMenuItems (3);
    t.list.handleRowMenuChoice (2);
    EXPECT_EQ (t.creator.group (0)->component (0), line);
    // The organizer follows with no explicit rebuild, because it is a listener of the list.
    EXPECT_EQ (t.organizer.componentForRow (0), line);
    EXPECT_EQ (t.recorder.log, (std::vector<std::string> { "order", "contents" }));

    // Reset the phase modifier (now component row 3): one keyframe at
    // frame 0 again, and the organizer selects it.
    t.organizer.selectSingleKeyframe (phase->keyframe (1));
    t.recorder.log.clear();
    t.list.rowMenuItems (3);
    t.list.handleRowMenuChoice (1);
    // The component object stays and just its keyframes are replaced, so `phase` can still be used
    // after the reset.
    EXPECT_EQ (positionsOf (phase), (std::vector<int> { 0 }));
    // A reset is reported as a removal and an addition. The first lets the organizer drop its
    // pointers to the old keyframes before they go, and the second makes it select the new one.
    EXPECT_EQ (t.recorder.log,
               (std::vector<std::string> { "removing Phase Shift", "focused none", "added Phase Shift", "focused none",
                                           "focused 0", "contents", "focused none", "focused 0" }));
    EXPECT_EQ (t.organizer.getSelection(), std::vector<WavetableKeyframe*> { phase->keyframe (0) });

    // Remove it: the selection of its keyframes goes before it does.
    t.recorder.log.clear();
    t.list.rowMenuItems (3);
    // `phase` is deleted by this call and must not be used below.
    t.list.handleRowMenuChoice (4);
    EXPECT_EQ (t.creator.group (1)->numComponents(), 2);
    EXPECT_TRUE (t.organizer.getSelection().empty());
    EXPECT_EQ (t.recorder.log, (std::vector<std::string> { "removing Phase Shift", "focused none", "contents" }));
    EXPECT_EQ (t.organizer.getNumMarkers(), 3);

    // Remove the group of the wave source: once per component, then the change.
    t.recorder.log.clear();
    t.list.rowMenuItems (1);
    t.list.handleRowMenuChoice (4);
    EXPECT_EQ (t.creator.numGroups(), 1);
    // "focused none" follows every removal, even when nothing was selected. "contents" comes once
    // at the end, so listeners rebuild after the whole group is gone and not for each component.
    EXPECT_EQ (t.recorder.log, (std::vector<std::string> { "removing Wave Source", "focused none",
                                                             "removing Wave Window", "focused none", "contents" }));
    EXPECT_EQ (t.organizer.getNumMarkers(), 1);
    EXPECT_EQ (t.list.getName (0).getText(), "Line Source");
    EXPECT_FALSE (t.list.getName (1).isVisible());
    // This just silences the warning about an unused variable. The component was deleted with its
    // group above.
    juce::ignoreUnused (source);
}

TEST (LumaroWavetableComponentList, AnEmptyModelShowsOnlyTheAddSourceRowAndScrollingMovesTheOrganizer)
{
    Timeline t;
    EXPECT_EQ (t.list.getAddSourceButton().getY(), 2);
    EXPECT_TRUE (t.list.getAddSourceButton().isVisible());
    EXPECT_FALSE (t.list.getAddModifierButton (0).isVisible());
    EXPECT_FALSE (t.list.getMenuButton (0).isVisible());

    // Six groups of two rows and the row for adding a source make 13 * 41 = 533 pixels, more than
    // the list's 320, so there is something to scroll.
    for (int g = 0; g < 6; ++g)
        t.addGroup (0, { 0, 10 * g });
    t.rebuild();
    auto* last = t.creator.group (5)->component (0);
    // Switched on after the rebuild, so that the log holds just the scroll made below.
    t.recorder.logScrolls = true;
    const int before = t.organizer.getMarker (last->keyframe (1))->getY();

    t.list.getViewport().setViewPosition (0, 40);
    // The offset is the view position with its sign turned, ready to be added to a row's y.
    EXPECT_EQ (t.recorder.log, (std::vector<std::string> { "scrolled -40" }));
    EXPECT_EQ (t.organizer.getRowOffset(), -40);
    EXPECT_EQ (t.organizer.getMarker (last->keyframe (1))->getY(), before - 40);
    // The last group's source is on row 10, since each group before it takes two rows. Its centre
    // moves from y 430 to 390, and rowForY has to undo the offset to find it.
    EXPECT_EQ (t.organizer.componentForRow (t.organizer.rowForY (10 * 41 + 20 - 40)), last);
    EXPECT_EQ ((int) t.list.getScrollBar().getCurrentRangeStart(), 40);
}

TEST (LumaroWavetablePlayhead, ClicksPickTheNearestFrameAndEveryListenerHearsIt)
{
    Timeline t;
    // Padding 20.5, span 552 - 41 + 1 = 512: two pixels per frame.
    const float p = t.playhead.getPadding();
    ASSERT_FLOAT_EQ (p, 20.5f);
    // At 20.5 for frame 0 and two pixels per frame, x 276 is 127.75 frames along and rounds to
    // 128. Clicks in the padding or outside the ruler are held to 0 or 256.
    const struct
    {
        int x, frame;
    } clicks[] = { { 20, 0 }, { 21, 0 }, { 0, 0 }, { 276, 128 }, { 552 - 21 + 1, 256 }, { 900, 256 }, { -30, 0 } };
    for (const auto& c : clicks)
    {
        t.recorder.log.clear();
        t.playhead.mouseDown (mouseEvent (t.playhead, { (float) c.x, 10.0f }, { (float) c.x, 10.0f }));
        EXPECT_EQ (t.playhead.getFrame(), c.frame) << "x " << c.x;
        EXPECT_EQ (t.recorder.log, std::vector<std::string> { "playhead " + std::to_string (c.frame) });
        // The organizer and the readout are updated through their listener calls alone. Nothing
        // here sets their frame directly.
        EXPECT_EQ (t.organizer.getPlayheadFrame(), c.frame);
        EXPECT_EQ (t.readout.getFrame(), c.frame);
        EXPECT_EQ (t.organizer.getPlayheadLine().getX(), 20 + 2 * c.frame);
        EXPECT_EQ (t.playhead.getLine().getX(), t.playhead.xForFrame (c.frame));
    }
    // The same frame again still tells everyone.
    t.recorder.log.clear();
    t.playhead.setFrame (256);
    EXPECT_EQ (t.recorder.log, std::vector<std::string> { "playhead 256" });
    EXPECT_EQ (t.readout.getText(), "256");
    EXPECT_EQ (t.readout.textArea(), juce::Rectangle<int> (0, 0, 40, 40));
}

TEST (LumaroWavetablePlayhead, TicksStandEveryFourFramesTallerEverySixteen)
{
    Timeline t;
    // The image starts fully transparent, so any pixel with alpha was painted by the ruler.
    juce::Image image (juce::Image::ARGB, t.playhead.getWidth(), t.playhead.getHeight(), true);
    {
        juce::Graphics g (image);
        t.playhead.paintBackground (g);
    }
    const int h = t.playhead.getHeight();
    int ticks = 0, tall = 0;
    for (int x = 0; x < image.getWidth(); ++x)
    {
        // The bottom row of pixels is crossed by every tick, tall or short, so scanning it counts
        // them all. Each tick must be one pixel wide, or it would be counted twice.
        if (image.getPixelAt (x, h - 1).getAlpha() == 0)
            continue;
        ++ticks;
        // With a height of 40, h / 3 is 13, so this looks at y 14. A tall tick reaches up to
        // there, and the check below finds y 13 empty in each tick's column.
        if (image.getPixelAt (x, h - 2 * (h / 3)).getAlpha() != 0)
            ++tall;
        EXPECT_EQ (image.getPixelAt (x, h - 2 * (h / 3) - 1).getAlpha(), 0);
    }
    // Every fourth frame from 0 to 256 gives 64 + 1 = 65 ticks, and every sixteenth gives 16 + 1 =
    // 17 tall ones.
    EXPECT_EQ (ticks, 65);
    EXPECT_EQ (tall, 17);
}

TEST (LumaroWavetableComponentList, ModelsPastTheWidgetsAndTheDocumentLimitsStaySafe)
{
    Timeline t;
    // More rows than the list has widgets and more keyframes than a marker
    // set draws: the rest simply has no row or no quad.
    for (int g = 0; g < 40; ++g)
    {
        t.addGroup (0, { 0 });
        t.addToLastGroup (4, { 0 });
        t.addToLastGroup (4, { 0 });
        t.addToLastGroup (4, { 0 });
    }
    auto* busy = t.creator.group (0)->component (1);
    // The positions wrap round after 256, so many keyframes share a frame. The marker limit is
    // passed by sheer number, not by positions out of range.
    for (int i = 0; i < 2100; ++i)
        busy->insertKeyframe (i % 257);
    t.rebuild();
    EXPECT_EQ (t.list.getRowBackgrounds().getNumQuads(), WavetableComponentList::kMaxRows);
    EXPECT_TRUE (t.list.getName (WavetableComponentList::kMaxRows - 1).isVisible());
    EXPECT_TRUE (t.list.getAddModifierButton (WavetableComponentList::kMaxGroups - 1).isVisible());
    EXPECT_EQ (t.organizer.getUnselectedQuads().getNumQuads(), WavetableOrganizer::kMaxMarkers);
    EXPECT_EQ (t.organizer.getRowStripes().getNumQuads(), WavetableOrganizer::kMaxRowStripes);
    // Row 159 is the last of 40 * 4 components. As the end of its group it has no "Move Down",
    // which leaves three items.
    EXPECT_EQ (t.list.rowMenuItems (159).items.size(), 3u) << "a row without widgets still has its menu";

    // The list never builds a model the document reader would refuse.
    while (t.creator.numGroups() < WavetableCreator::kMaxGroups)
        t.addGroup (1, { 0 });
    t.recorder.log.clear();
    t.list.addSourceGroup (0);
    EXPECT_EQ (t.creator.numGroups(), WavetableCreator::kMaxGroups);
    // At the limit the request is dropped without any notice, so listeners don't rebuild for a
    // change that didn't happen.
    EXPECT_TRUE (t.recorder.log.empty());

    // Modifiers stop at the document's limit on components.
    auto* group = t.creator.group (1);
    // The group starts with 4 components, so 8 of the 20 attempts succeed and the other 12 have no
    // effect.
    for (int i = 0; i < 20; ++i)
    {
        t.list.chooseGroup (1);
        t.list.addModifierToGroup (0);
    }
    EXPECT_EQ (group->numComponents(), 12);

    // And keyframes at the limit per component.
    busy->resetKeyframes();
    // The reset leaves one keyframe, so this loop starts at 1 to arrive at exactly the limit. The
    // positions stay below 200, which keeps the area around frame 240 free of markers.
    for (int i = 1; i < WavetableComponent::kMaxKeyframes; ++i)
        busy->insertKeyframe (i % 200);
    // The reset replaced keyframes behind the organizer's back, so its markers have to be rebuilt
    // before it handles the mouse again.
    t.organizer.rebuildMarkers();
    const juce::Point<int> p (t.frameX (240), t.rowY (1));
    // There is no marker at frame 240, so this is an attempt to create a keyframe and not to erase
    // one. The count stays as it was.
    t.organizer.mouseDoubleClick (t.at (p, p));
    EXPECT_EQ (busy->numKeyframes(), WavetableComponent::kMaxKeyframes);

    std::string error;
    MemoryFrameSink otherSink;
    WavetableCreator reread { &otherSink };
    // Reading the saved state back into a second creator shows that the limits kept by the editor
    // agree with those of the reader.
    EXPECT_TRUE (reread.jsonToState (t.creator.stateToJson(), &error)) << error;
}

TEST (LumaroWavetableComponentList, LettingGoOfTheListTellsItsListenersNothing)
{
    // The editor may let go of the organizer before the list.
    MemoryFrameSink sink;
    WavetableCreator creator { &sink };
    auto list = std::make_unique<WavetableComponentList> (&creator);
    auto recorder = std::make_unique<Recorder>();
    // Scrolls are logged here so that one sent while the list is being destroyed would also be
    // caught.
    recorder->logScrolls = true;
    list->addListener (recorder.get());
    list->setRowHeight (41);
    list->setBounds (0, 0, 300, 100);
    for (int g = 0; g < 6; ++g)
        list->addSourceGroup (0);
    list->getViewport().setViewPosition (0, 60);
    // Shows that the recorder does hear scrolls from this list; without that, the empty log at the
    // end would prove nothing.
    ASSERT_EQ (recorder->log.back(), "scrolled -60");
    recorder->log.clear();
    // The list is destroyed by hand while the recorder is still alive, so that its log can be read
    // afterwards. Left to the end of the scope, the recorder would go first.
    list.reset();
    EXPECT_TRUE (recorder->log.empty());
}
