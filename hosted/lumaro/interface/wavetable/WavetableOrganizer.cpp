/*
 * Lays the model's keyframes out as markers on a grid of frames and rows, and turns mouse input
 * back into model changes. The markers map is rebuilt from the model, layoutMarkers gives the
 * markers pixel bounds, and refreshMarkerQuads copies those bounds into the drawn quads, so a
 * change to a marker must be followed by a quad refresh. A press, drag and release run through
 * mouseMode, which mouseUp returns to idle. The cached storedFrameWidth and rowOffset tie hit
 * tests to the last layout. Selection and markers are keyed by plain pointers, so they must let go
 * of a keyframe before it is removed.
 */
#include "hosted/lumaro/interface/wavetable/WavetableOrganizer.h"

#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/wavetable/WavetableModel.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace brvl_lumaro
{
namespace
{
// Truncation toward zero that stays inside int for any finite or infinite
// value (a zero frame width on a collapsed organizer must not turn into
// undefined conversions).
int truncated (double v)
{
    // Only NaN differs from itself. std::clamp would pass it through, and casting it to int is
    // undefined.
    if (! (v == v))
        return 0;
    return (int) std::clamp (v, -1.0e9, 1.0e9);
}

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3.
int nearest (double v) { return truncated (std::round (v)); }

juce::Colour halfAlpha (juce::Colour c)
{
    // Alpha 255 halves to 127.5 and rounds to 128. The cast to uint8 picks the overload that takes
    // 0 to 255 rather than the float one that takes 0 to 1.
    return c.withAlpha ((juce::uint8) std::min (255, (int) std::lround ((float) c.getAlpha() * 0.5f)));
}
} // namespace

WavetableOrganizer::WavetableOrganizer (WavetableCreator* c, int frames)
    : SynthSection ("Wavetable Organizer"),
      creator (c),
      unselectedQuads (kMaxMarkers, Shaders::kDiamond),
      selectedQuads (kMaxMarkers, Shaders::kDiamond),
      rowStripes (kMaxRowStripes, Shaders::kColor),
      selectionBox (Shaders::kColor),
      playheadLine (Shaders::kColor),
      frameCount (std::max (1, frames))
{
    // These three sets start empty and get their counts from the refresh methods.
    for (auto* quads : { &rowStripes, &unselectedQuads, &selectedQuads })
    {
        quads->setNumQuads (0);
        quads->setTargetComponent (this);
    }
    unselectedQuads.setThickness (2.0f, true);
    selectedQuads.setThickness (2.0f, true);
    for (OpenGlMultiQuad* quads : { &rowStripes, &unselectedQuads, &selectedQuads, (OpenGlMultiQuad*) &selectionBox,
                                    (OpenGlMultiQuad*) &playheadLine })
    {
        // The quads lie over the whole organizer, so they must let clicks through to its own mouse
        // handlers.
        quads->setInterceptsMouseClicks (false, false);
        addOpenGlComponent (quads);
    }
    selectionBox.setVisible (false);
    // The organizer has no size yet, so the bounds computed here are provisional; resized lays the
    // markers out again.
    rebuildMarkers();
}

WavetableOrganizer::~WavetableOrganizer() { markers.clear(); }

// The first and last frame are centred one handle radius in from the sides, which leaves
// frameCount - 1 gaps. At height 160 the radius is 10, so 257 frames across 532 pixels give (532 -
// 20) / 256 = 2 pixels per frame. With a single frame the divisor is held at 1. The result is
// negative when the width is below two radii.
float WavetableOrganizer::frameWidth() const
{
    const int r = handleRadius();
    return (float) (getWidth() - 2 * r) / (float) std::max (1, frameCount - 1);
}

// Takes a distance from frame 0, so callers that start from a pointer position subtract the margin
// themselves. The result is not clamped to the table. It divides by the width used at the last
// layout, so that it agrees with where the markers stand now.
int WavetableOrganizer::frameOf (float x) const
{
    const float f = storedFrameWidth;
    // Written as a negated test so that NaN is caught along with zero and negative widths.
    if (! (f > 0.0f))
        return 0;
    return truncated ((double) x / (double) f);
}

int WavetableOrganizer::frameForX (int x) const { return frameOf ((float) x); }

int WavetableOrganizer::clampedFrameForX (int x) const { return frameCountLimit (frameForX (x)); }

// Points above the first row count as row 0, but there is no upper limit; componentForRow answers
// null for rows past the end. With 21-pixel rows and a rowOffset of -42, y = 10 gives 52 / 21,
// which is row 2.
int WavetableOrganizer::rowForY (int y) const
{
    const int r = rowHeight();
    return truncated (std::max (0.0, (double) (y - rowOffset) / (double) r));
}

// Walks the groups, taking each group's rows off the number until it falls inside one. With groups
// of 2 and 3 components, row 2 is the first group's spare row and gives null, while row 4 becomes
// 4 - 3 = 1, the second group's second component.
WavetableComponent* WavetableOrganizer::componentForRow (int row) const
{
    if (row < 0 || creator == nullptr)
        return nullptr;
    for (int g = 0; g < creator->numGroups(); ++g)
    {
        auto* group = creator->group (g);
        const int n = group->numComponents();
        if (row < n)
            return group->component (row);
        if (row == n)
            return nullptr;
        // The extra 1 is the group's spare row; the other row walks here skip it with a matching
        // increment of k.
        row -= n + 1;
    }
    return nullptr;
}

int WavetableOrganizer::rowStart (WavetableComponent* component) const
{
    int k = 0;
    for (int g = 0; creator != nullptr && g < creator->numGroups(); ++g)
    {
        auto* group = creator->group (g);
        for (int i = 0; i < group->numComponents(); ++i, ++k)
            if (group->component (i) == component)
                return rowOffset + k * rowHeight();
        ++k;
    }
    return rowOffset;
}

bool WavetableOrganizer::inSelection (WavetableKeyframe* keyframe) const
{
    return std::find (selection.begin(), selection.end(), keyframe) != selection.end();
}

DraggableFrame* WavetableOrganizer::getMarker (WavetableKeyframe* keyframe) const
{
    auto it = markers.find (keyframe);
    return it == markers.end() ? nullptr : it->second.get();
}

void WavetableOrganizer::dropMarkers() { markers.clear(); }

// The map owns the marker, and the returned pointer is good until its entry is erased or replaced.
// Whether the marker fills the row is settled here, from the owner's state at this moment, and
// layoutMarkers relies on it later.
DraggableFrame* WavetableOrganizer::addMarker (WavetableKeyframe* keyframe)
{
    const bool wholeRow = keyframe->owner != nullptr && ! keyframe->owner->lengthFollowsKeyframes();
    auto marker = std::make_unique<DraggableFrame> (wholeRow);
    auto* raw = marker.get();
    addAndMakeVisible (raw);
    markers[keyframe] = std::move (marker);
    return raw;
}

// Makes a new marker for each keyframe in the model, then restores what is left of the selection.
// New markers start without the old selected flags, so the selection has to be applied again after
// the layout.
void WavetableOrganizer::rebuildMarkers()
{
    markers.clear();
    std::set<WavetableKeyframe*> live;
    for (int g = 0; creator != nullptr && g < creator->numGroups(); ++g)
    {
        auto* group = creator->group (g);
        for (int i = 0; i < group->numComponents(); ++i)
        {
            auto* component = group->component (i);
            for (int k = 0; k < component->numKeyframes(); ++k)
            {
                addMarker (component->keyframe (k));
                live.insert (component->keyframe (k));
            }
        }
    }
    // A selection may outlive its keyframes when the model was replaced or
    // changed behind the organizer's back; only keyframes the model still
    // holds are selected (and focused) again.
    std::vector<WavetableKeyframe*> kept;
    // Old pointers are only compared by address, not followed, since the keyframes behind them may
    // be gone.
    for (auto* keyframe : selection)
        if (live.count (keyframe) != 0)
            kept.push_back (keyframe);
    selection = kept;

    layoutMarkers();
    // The rows may have changed with the model.
    refreshRowStripes();
    // One survivor goes through selectSingleKeyframe so that listeners focus it again; several
    // leave the focus at null.
    if (selection.size() == 1)
        selectSingleKeyframe (selection.front());
    else if (selection.size() >= 2)
        selectKeyframes (std::vector<WavetableKeyframe*> (selection));
}

// Places the existing markers without creating or removing any. k counts rows across all groups,
// spare rows included, to match componentForRow.
void WavetableOrganizer::layoutMarkers()
{
    // This must come before the positions are computed, as both they and later hit tests use the
    // stored width.
    storedFrameWidth = frameWidth();
    const int r = rowHeight();
    int k = 0;
    for (int g = 0; creator != nullptr && g < creator->numGroups(); ++g)
    {
        auto* group = creator->group (g);
        for (int i = 0; i < group->numComponents(); ++i, ++k)
        {
            auto* component = group->component (i);
            const int y = rowOffset + k * r;
            for (int j = 0; j < component->numKeyframes(); ++j)
            {
                auto* keyframe = component->keyframe (j);
                auto* marker = getMarker (keyframe);
                if (marker == nullptr)
                    continue;
                if (marker->wholeRow)
                    marker->setBounds (0, y, getWidth(), r);
                else
                    marker->setBounds (truncated ((double) keyframe->position * storedFrameWidth), y, r, r);
            }
        }
        ++k;
    }
    refreshMarkerQuads();
}

// Converts pixels with y pointing down into a -1 to 1 space with y pointing up, anchored at the
// bottom left. In a 200 by 100 organizer, the rectangle at (50, 0) sized 50 by 25 becomes x -0.5,
// y 0.5, width 0.5, height 0.5. This holds only while the quad set covers the whole organizer,
// which resized sees to.
void WavetableOrganizer::setQuadFromPixels (OpenGlMultiQuad& quads, int index, juce::Rectangle<int> p) const
{
    const float w = (float) std::max (1, getWidth()), h = (float) std::max (1, getHeight());
    const float x0 = 2.0f * (float) p.getX() / w - 1.0f;
    const float x1 = 2.0f * (float) p.getRight() / w - 1.0f;
    const float yTop = 1.0f - 2.0f * (float) p.getY() / h;
    const float yBottom = 1.0f - 2.0f * (float) p.getBottom() / h;
    quads.setQuad (index, x0, yBottom, x1 - x0, yTop - yBottom);
}

// Refills both sets from the markers' current bounds and selected flags. Call it after moving,
// removing or selecting markers, or the drawn diamonds keep their old state.
void WavetableOrganizer::refreshMarkerQuads()
{
    int numSelected = 0, numUnselected = 0;
    for (const auto& [keyframe, marker] : markers)
    {
        juce::ignoreUnused (keyframe);
        // Markers past what a set holds are not drawn.
        if (marker->selected)
        {
            if (numSelected < kMaxMarkers)
                setQuadFromPixels (selectedQuads, numSelected++, marker->getBounds());
        }
        else if (numUnselected < kMaxMarkers)
            setQuadFromPixels (unselectedQuads, numUnselected++, marker->getBounds());
    }
    selectedQuads.setNumQuads (numSelected);
    unselectedQuads.setNumQuads (numUnselected);
}

void WavetableOrganizer::refreshRowStripes()
{
    const int r = rowHeight();
    int k = 0, n = 0;
    for (int g = 0; creator != nullptr && g < creator->numGroups(); ++g)
    {
        auto* group = creator->group (g);
        for (int i = 0; i < group->numComponents(); ++i, ++k)
        {
            // The stripe begins 2 pixels down and is 2 shorter than the row, which leaves a gap
            // between neighbours: a 21-pixel row shows 19 pixels. Rows past the set's capacity get
            // no stripe.
            if (n < kMaxRowStripes)
                setQuadFromPixels (rowStripes, n++, { 0, rowOffset + k * r + 2, getWidth(), r - 2 });
        }
        ++k;
    }
    rowStripes.setNumQuads (n);
}

// Replaces the selection. The list is taken by value because clearSelection empties the member the
// caller may have copied from. Listeners see the focus drop to null; selectSingleKeyframe sends
// the new focus afterwards. A keyframe without a marker is still selected.
void WavetableOrganizer::selectKeyframes (std::vector<WavetableKeyframe*> keyframes)
{
    clearSelection();
    for (auto* keyframe : keyframes)
    {
        if (auto* marker = getMarker (keyframe))
        {
            marker->selected = true;
            // Raises the marker among its siblings without taking keyboard focus.
            marker->toFront (false);
        }
        selection.push_back (keyframe);
    }
    refreshMarkerQuads();
}

void WavetableOrganizer::selectSingleKeyframe (WavetableKeyframe* keyframe)
{
    selectKeyframes ({ keyframe });
    for (auto* listener : listeners)
        listener->keyframeFocused (keyframe);
}

// Listeners are told of the null focus even if nothing was selected, and listComponentRemoving
// relies on this.
void WavetableOrganizer::clearSelection()
{
    for (auto* keyframe : selection)
        if (auto* marker = getMarker (keyframe))
            marker->selected = false;
    selection.clear();
    for (auto* listener : listeners)
        listener->keyframeFocused (nullptr);
    refreshMarkerQuads();
}

void WavetableOrganizer::selectFirstKeyframe()
{
    if (creator == nullptr || creator->numGroups() == 0)
        return;
    auto* group = creator->group (0);
    if (group->numComponents() == 0 || group->component (0)->numKeyframes() == 0)
        return;
    selectSingleKeyframe (group->component (0)->keyframe (0));
}

// Both mouse paths that lead here first check that the row's component has lengthFollowsKeyframes;
// this method does not check it itself. It does nothing on a spare row, past the last row, or once
// the component holds kMaxKeyframes.
void WavetableOrganizer::createKeyframeAtPoint (int x, int y)
{
    const int row = rowForY (y);
    auto* component = componentForRow (row);
    if (component == nullptr || component->numKeyframes() >= WavetableComponent::kMaxKeyframes)
        return;
    storedFrameWidth = frameWidth();
    // The row height is odd, so its integer half equals the handle radius: 21 / 2 = 10. At 2
    // pixels per frame, x = 50 gives 40 / 2 = frame 20, whose marker is centred on 50 again.
    const int frame = std::min (frameCount - 1, std::max (0, frameOf ((float) (x - rowHeight() / 2))));
    auto* keyframe = component->insertKeyframe (frame);
    auto* marker = addMarker (keyframe);
    const int r = rowHeight();
    marker->setBounds (truncated ((double) keyframe->position * storedFrameWidth), row * r + rowOffset, r, r);
    // The marker must exist by now, because selecting looks it up to set its flag. Listeners hear
    // of the focus first and of the commit second.
    selectSingleKeyframe (keyframe);
    for (auto* listener : listeners)
        listener->keyframesCommitted();
    refreshMarkerQuads();
    refreshRowStripes();
}

// Forgets the pointer in the selection and the markers before the owner removes the keyframe. The
// marker quads are not refreshed here, so callers do that once they have finished erasing.
void WavetableOrganizer::eraseKeyframe (WavetableKeyframe* keyframe)
{
    if (keyframe == nullptr)
        return;
    // Whoever erases clears the selection first; a keyframe left in it is
    // still forgotten, so no destroyed keyframe stays selected.
    selection.erase (std::remove (selection.begin(), selection.end(), keyframe), selection.end());
    markers.erase (keyframe);
    if (keyframe->owner != nullptr)
        keyframe->owner->removeKeyframe (keyframe);
    for (auto* listener : listeners)
        listener->keyframesCommitted();
    refreshRowStripes();
}

void WavetableOrganizer::eraseSelectedKeyframes()
{
    // A copy is needed because clearSelection empties the member. Clearing first also moves the
    // listeners' focus off the keyframes before they go. Listeners then get one keyframesCommitted
    // per erased keyframe.
    const auto erased = selection;
    clearSelection();
    for (auto* keyframe : erased)
        eraseKeyframe (keyframe);
    refreshMarkerQuads();
}

// The choice rests on the selection alone. A right click on empty space clears it in mouseUp
// before the menu is built, so that click offers creation.
PopupItems WavetableOrganizer::keyframeMenuItems() const
{
    PopupItems items;
    if (selection.empty())
        items.addItem (kCreateKeyframe, "Create Keyframe");
    else if (selection.size() == 1)
        items.addItem (kRemoveKeyframes, "Remove Keyframe");
    else
        items.addItem (kRemoveKeyframes, "Remove Keyframes");
    return items;
}

void WavetableOrganizer::handleMenuChoice (int id)
{
    if (id == kCreateKeyframe)
        createKeyframeAtMenuPoint();
    else if (id == kRemoveKeyframes)
        eraseSelectedKeyframes();
}

WavetableKeyframe* WavetableOrganizer::keyframeAtPoint (int x, int y) const
{
    auto* component = componentForRow (rowForY (y));
    if (component == nullptr)
        return nullptr;
    // A marker that fills its row can be hit at any x, so the first keyframe with a non-negative
    // position is taken.
    if (! component->lengthFollowsKeyframes())
    {
        for (int i = 0; i < component->numKeyframes(); ++i)
            if (component->keyframe (i)->position >= 0)
                return component->keyframe (i);
        return nullptr;
    }
    // Looks for the leftmost keyframe whose marker may still extend to x, which needs the
    // keyframes sorted by position. With 21-pixel markers and 2 pixels per frame, x = 50 gives 29
    // / 2 = 14, so the first keyframe beyond frame 14 is the candidate. Only that one is tested.
    const int reach = frameOf ((float) (x - rowHeight()));
    WavetableKeyframe* candidate = nullptr;
    for (int i = 0; i < component->numKeyframes() && candidate == nullptr; ++i)
        if (component->keyframe (i)->position > reach)
            candidate = component->keyframe (i);
    // With no candidate this looks up null, finds no marker and returns below.
    auto* marker = getMarker (candidate);
    if (marker == nullptr)
        return nullptr;
    // Adds the distances to the nearest vertical and horizontal edges, which cuts the square's
    // corners off into a diamond. For a width of 21 the limit is 10: the centre scores 10 + 10 and
    // hits, while (2, 3) scores 5 and misses. Points outside give a negative distance.
    const int dx = x - marker->getX(), dy = y - marker->getY(), w = marker->getWidth();
    return std::min (dx, w - dx) + std::min (dy, w - dy) >= w / 2 ? candidate : nullptr;
}

void WavetableOrganizer::playheadFrameChanged (int frame)
{
    // The frame is kept so that resized can place the line again. The line sits on the frame's
    // centre: radius 10 plus 30 frames of 2 pixels is x = 70.
    playheadFrame = frame;
    playheadLine.setBounds (truncated ((double) handleRadius() + (double) frame * frameWidth()), 0, 1, getHeight());
}

void WavetableOrganizer::listComponentAdded (WavetableComponent* component)
{
    // The rebuild comes first so that the new component's keyframes have markers to select.
    rebuildMarkers();
    if (component != nullptr && component->numKeyframes() > 0)
        selectSingleKeyframe (component->keyframe (0));
}

// Reads keyframe->owner, so the component's keyframes must still exist when this is called. Only
// the selection is trimmed; the markers stay until they are rebuilt or dropped.
void WavetableOrganizer::listComponentRemoving (WavetableComponent* component)
{
    if (selection.empty())
    {
        clearSelection();
        return;
    }
    std::vector<WavetableKeyframe*> rest;
    for (auto* keyframe : selection)
        if (keyframe->owner != component)
            rest.push_back (keyframe);
    if (rest.empty())
        clearSelection();
    else
        selectKeyframes (rest);
}

void WavetableOrganizer::listScrolled (int offset)
{
    // The offset moves markers and stripes alike, so both are placed again. The playhead line
    // spans the full height and is unaffected.
    rowOffset = offset;
    layoutMarkers();
    refreshRowStripes();
}

// Row height follows from the organizer's height and frame width from its width, so markers,
// stripes and playhead must all be placed again.
void WavetableOrganizer::resized()
{
    SynthSection::resized();
    for (OpenGlMultiQuad* quads : { &rowStripes, &unselectedQuads, &selectedQuads })
        quads->setBounds (getLocalBounds());
    layoutMarkers();
    playheadFrameChanged (playheadFrame);
    refreshMarkerQuads();
    refreshRowStripes();
}

void WavetableOrganizer::paintBackground (juce::Graphics& g)
{
    g.fillAll (findColour (Skin::kBackground, true));
    const juce::Colour lighten = findColour (Skin::kLightenScreen, true);
    // Half the row height, truncated, equals the handle radius, so the grid lines below fall on
    // the frame centres.
    const int margin = (int) ((float) rowHeight() * 0.5f);
    const int w = getWidth(), h = getHeight();
    g.setColour (halfAlpha (lighten));
    g.fillRect (0, 0, margin, h);
    g.fillRect (w - margin, 0, margin, h);
    const float f = frameWidth();
    // A line marks every fourth frame, brighter at multiples of 32. The first and last frames get
    // none: with 257 frames the lines run from 4 to 252.
    for (int frame = 4; frame < frameCount - 1; frame += 4)
    {
        g.setColour (frame % 32 == 0 ? lighten : halfAlpha (lighten));
        g.fillRect (truncated ((double) frame * f + margin), 0, 1, h);
    }

    const juce::Colour background = findColour (Skin::kBackground, true);
    // The quads take their colours from the skin here, so changed skin colours reach them with the
    // next background paint.
    unselectedQuads.setColor (background);
    unselectedQuads.setAltColor (findColour (Skin::kWidgetPrimaryDisabled, true));
    selectedQuads.setColor (background);
    selectedQuads.setAltColor (findColour (Skin::kWidgetPrimary1, true));
    selectionBox.setColor (lighten);
    rowStripes.setColor (lighten);
    playheadLine.setColor (findColour (Skin::kWidgetPrimary1, true));
}

// A press on empty space leaves the mode idle, and mouseDrag or mouseUp then decides between a
// rubber band and a plain click.
void WavetableOrganizer::mouseDown (const juce::MouseEvent& e)
{
    mouseDownPoint = { truncated (e.position.x), truncated (e.position.y) };
    auto* hit = keyframeAtPoint (e.x, e.y);
    if (hit == nullptr)
        return;
    mouseMode = kDraggingKeyframes;
    draggedKeyframe = hit;
    auto* marker = getMarker (hit);
    // Dragging is measured from the marker's left edge, so the keyframe does not jump to the
    // pointer when caught off centre.
    dragStartX = marker != nullptr ? marker->getX() : 0;
    // Pressing a keyframe that is already selected keeps the whole selection, so that a group can
    // be dragged together.
    if (! inSelection (hit))
        selectSingleKeyframe (hit);
}

// Snaps the box to whole frames and rows, whichever way the drag runs. With radius 10, 21-pixel
// rows, 2 pixels per frame and no scroll, a drag from (30, 5) to (71, 50) covers frames 10 to 30
// and rows 0 to 2, giving x 29, y 1, width 42 and height 62.
void WavetableOrganizer::updateSelectionBox (int x, int y)
{
    const int r = handleRadius();
    const float f = storedFrameWidth;
    const int f0 = frameCountLimit (frameOf ((float) (mouseDownPoint.x - r)));
    const int f1 = frameCountLimit (frameOf ((float) (x - r)));
    const int row0 = rowForY (mouseDownPoint.y), row1 = rowForY (y);
    const int rh = rowHeight();
    const int left = nearest ((double) std::min (f0, f1) * f);
    const int bx = left + r - 1;
    const int by = nearest ((double) std::min (row0, row1) * rh) + rowOffset + 1;
    const int bw = nearest ((double) std::max (f0, f1) * f) - left + 2;
    const int bh = nearest ((double) (std::max (row0, row1) + 1) * rh) + rowOffset - by;
    selectionBox.setBounds (bx, by, bw, bh);
}

void WavetableOrganizer::mouseDrag (const juce::MouseEvent& e)
{
    const int dx = e.x - mouseDownPoint.x;
    if (mouseMode == kIdle)
    {
        // The rubber band starts on horizontal movement; a purely vertical drag leaves the mode
        // idle.
        if (dx == 0)
            return;
        selectionBox.setVisible (true);
        mouseMode = kRubberBand;
    }
    if (mouseMode == kRubberBand)
    {
        updateSelectionBox (e.x, e.y);
        return;
    }
    if (draggedKeyframe == nullptr)
        return;

    // Every selected keyframe moves on from where it is now by the step of
    // the dragged one, clamped on its own. The step is taken to the dragged
    // keyframe's clamped target: while it is pinned at an end, drag events
    // beyond that end move nothing (else the others would creep on by one
    // step per event).
    const int target = frameOf ((float) (dragStartX + dx));
    // The step is relative to the current position, so each event adds only what is new. A
    // keyframe at frame 20 starts at pixel 40; with 2 pixels per frame, dx = 13 targets 53 / 2 =
    // 26, a step of 6, and dx = 15 then adds 1 more.
    const int delta = frameCountLimit (target) - draggedKeyframe->position;
    for (auto* keyframe : selection)
    {
        if (keyframe->owner == nullptr || ! keyframe->owner->lengthFollowsKeyframes())
            continue;
        // Keyframes may pass one another here; their order in the component is restored in
        // mouseUp.
        keyframe->position = frameCountLimit (keyframe->position + delta);
        if (auto* marker = getMarker (keyframe))
            marker->setTopLeftPosition (truncated ((double) keyframe->position * storedFrameWidth), marker->getY());
    }
    for (auto* listener : listeners)
        listener->keyframeDragging (draggedKeyframe, frameCountLimit (target));
    refreshMarkerQuads();
}

void WavetableOrganizer::mouseUp (const juce::MouseEvent& e)
{
    // Still idle means a click on empty space without a horizontal drag.
    if (mouseMode == kIdle)
        clearSelection();
    else if (mouseMode == kRubberBand)
    {
        const auto box = selectionBox.getBounds();
        const int r = handleRadius();
        // The box's bottom edge lies on the top of the row after the last one covered, so rowB is
        // exclusive. A box from y 1 to 63 over 21-pixel rows gives 0 and 3, which collects rows 0
        // to 2.
        const int rowA = rowForY (box.getY()), rowB = rowForY (box.getBottom());
        const int fa = frameCountLimit (frameOf ((float) (box.getX() - r)));
        const int fb = frameCountLimit (frameOf ((float) (box.getRight() - r)));
        std::vector<WavetableKeyframe*> collected;
        for (int row = rowA; row < rowB; ++row)
        {
            auto* component = componentForRow (row);
            if (component == nullptr)
                continue;
            for (int i = 0; i < component->numKeyframes(); ++i)
            {
                auto* keyframe = component->keyframe (i);
                if (keyframe->position >= fa && keyframe->position <= fb)
                    collected.push_back (keyframe);
            }
        }
        // An empty collection simply clears the selection.
        selectKeyframes (collected);
        selectionBox.setVisible (false);
    }
    else if (mouseMode == kDraggingKeyframes)
    {
        draggedKeyframe = nullptr;
        for (auto* keyframe : selection)
        {
            if (keyframe->owner == nullptr || ! keyframe->owner->lengthFollowsKeyframes())
                continue;
            keyframe->position = frameCountLimit (keyframe->position);
            // Dragging changed positions in place, while keyframeAtPoint needs them in order.
            keyframe->owner->resortKeyframe (keyframe);
        }
        // A press and release without movement also arrives here, so listeners may get a commit
        // with no change.
        for (auto* listener : listeners)
            listener->keyframesCommitted();
    }

    // Comes after the selection handling above, because the menu's entries depend on its outcome.
    if (e.mods.isPopupMenu())
    {
        auto* component = componentForRow (rowForY (e.y));
        if (component != nullptr && component->lengthFollowsKeyframes())
        {
            menuPoint = { e.x, e.y };
            // The choice may arrive after the organizer has been deleted; the safe pointer is null
            // by then and the choice is dropped.
            juce::Component::SafePointer<WavetableOrganizer> self (this);
            showPopupSelector (this, menuPoint, keyframeMenuItems(), [self] (int id) {
                if (self != nullptr)
                    self->handleMenuChoice (id);
            });
        }
    }
    mouseMode = kIdle;
}

void WavetableOrganizer::mouseDoubleClick (const juce::MouseEvent& e)
{
    auto* component = componentForRow (rowForY (e.y));
    if (component == nullptr || ! component->lengthFollowsKeyframes())
        return;
    if (auto* hit = keyframeAtPoint (e.x, e.y))
    {
        // Clearing first takes the listeners' focus off the keyframe before it is removed, and the
        // refresh afterwards makes up for the one eraseKeyframe leaves out.
        clearSelection();
        eraseKeyframe (hit);
        refreshMarkerQuads();
    }
    else
        createKeyframeAtPoint (e.x, e.y);
}

// The wheel does not scroll anything here; a new row offset comes back through listScrolled.
void WavetableOrganizer::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    for (auto* listener : listeners)
        listener->organizerWheel (e, wheel);
}
} // namespace brvl_lumaro
