// Pointer, touch and keys on the canvas's empty area, its cables and links;
// the selection operations the cards use; the rubber-band cable.

#include "canvas/PatchCanvas.h"

#include <cmath>

namespace
{
// Rounds to the nearest whole position; a plain cast would turn -0.6 into 0 instead of -1.
juce::Point<int> roundPoint (juce::Point<float> p) { return { juce::roundToInt (p.x), juce::roundToInt (p.y) }; }
} // namespace

//==============================================================================
void PatchCanvas::mouseDown (const juce::MouseEvent& e)
{
    // Only a press that belongs to a pinch ends here. A single finger goes on below and acts like
    // the mouse.
    if (handleTouch (e, true, false))
        return;
    if (isShowing())
        grabKeyboardFocus();

    const auto p = viewToPatch (e.position);
    const int cable = cableAt (p, 9.0f);
    // Cables win over links: a link is looked for only where no cable is near, so a press never
    // selects both.
    const int link = cable < 0 ? linkAt (p, 6.0f) : -1;
    setSelectedCable (cable);
    setSelectedLink (link);

    selectedModule = -1;
    regionSelection.clear();

    const bool nothingHit = cable < 0 && link < 0;
    // In region mode a press on empty ground draws the marquee, but the middle button still pans.
    // On a cable or link neither starts.
    marqueeActive = regionSelect && nothingHit && ! e.mods.isMiddleButtonDown();
    marqueeStart = marqueeEnd = e.position;

    panning = nothingHit && ! marqueeActive;
    // Pan and pointer are stored at the press, and each drag event works from these two. Rounding
    // therefore can't add up over a long drag.
    panAtPress = getPan();
    pointerAtPress = e.getPosition();

    setMouseCursor (panning ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void PatchCanvas::mouseDrag (const juce::MouseEvent& e)
{
    if (handleTouch (e, false, false))
        return;
    if (marqueeActive)
    {
        marqueeEnd = e.position;
        selectInMarquee();
        repaint();
    }
    else if (panning)
    {
        // With a pan of 100, a press at x = 40 and the pointer now at 65, the pan becomes 125.
        setPan (e.getPosition() + panAtPress - pointerAtPress);
        applyViewTransform();
        repaint();
    }
}

void PatchCanvas::mouseUp (const juce::MouseEvent& e)
{
    // The result is ignored on purpose: the finger has to be forgotten, and the marquee, pan and
    // cursor below still need to be reset.
    handleTouch (e, false, true);
    if (marqueeActive)
    {
        marqueeActive = false;
        marqueeEnd = e.position;
        // A release within 4 px of the press counts as a click and drops what a tiny drag may have
        // put into the region selection.
        if (marqueeStart.getDistanceFrom (marqueeEnd) > 4.0f)
            selectInMarquee();
        else
            regionSelection.clear();
        repaint();
    }
    panning = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void PatchCanvas::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto p = viewToPatch (e.position);
    const int c = cableAt (p, 9.0f);
    if (c >= 0)
    {
        processor.removeCable (c);
        // The selection is an index, which no longer stands for the same cable after the removal.
        setSelectedCable (-1);
        repaint();
        return;
    }
    const int l = linkAt (p, 6.0f);
    if (l >= 0)
    {
        processor.removeParamCable (l);
        setSelectedLink (-1);
        repaint();
    }
}

void PatchCanvas::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const float dy = wheel.deltaY;
    if (! std::isfinite (dy) || std::abs (dy) < 1.0e-5f)
        return;
    // The exponential makes equal wheel steps equal ratios, so a step up and the same step down
    // cancel out: 0.5 gives a factor of about 1.82 and -0.5 about 0.55.
    const float factor = std::exp (dy * (wheel.isReversed ? -1.2f : 1.2f));
    setZoom (zoom * factor, e.position);
}

void PatchCanvas::mouseMagnify (const juce::MouseEvent& e, float scale)
{
    if (scale > 0.0f && std::isfinite (scale))
        setZoom (zoom * scale, e.position);
}

bool PatchCanvas::keyPressed (const juce::KeyPress& key)
{
    // The handler set from outside sees each key first and can keep it from the canvas.
    if (onKey && onKey (key))
        return true;

    const int code = key.getKeyCode();
    if (code != juce::KeyPress::deleteKey && code != juce::KeyPress::backspaceKey)
        return false;
    const auto mods = key.getModifiers();
    // Delete with a modifier is reported as unused, so it can serve as a shortcut elsewhere.
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;
    return deleteSelection();
}

// Removes one kind per call: the selected cable, else the selected link, else the modules. Returns
// false when nothing is selected, which lets keyPressed pass the key on.
bool PatchCanvas::deleteSelection()
{
    if (const int cable = getSelectedCable(); cable >= 0)
    {
        processor.removeCable (cable);
        setSelectedCable (-1);
        repaint();
        return true;
    }
    if (const int link = getSelectedLink(); link >= 0)
    {
        processor.removeParamCable (link);
        setSelectedLink (-1);
        repaint();
        return true;
    }

    // A copy, so the loop doesn't depend on the canvas's own selection while modules go away.
    auto victims = getSelection();
    if (victims.empty())
        return false;
    {
        // One recompile for the whole selection.
        BrimvaleZuzaderAudioProcessor::EditBatch batch (processor);
        for (const int id : victims)
            processor.removeModule (id);
    }
    // The batch has ended with its scope by now, so the cards are rebuilt after all removals.
    selectedModule = -1;
    regionSelection.clear();
    rebuildCards();
    return true;
}

//==============================================================================
bool PatchCanvas::handleTouch (const juce::MouseEvent& e, bool isDown, bool isUp)
{
    if (! e.source.isTouch())
        return false;
    // Fingers are tracked in the canvas's own coordinates, whichever child saw them.
    return handleTouchPoint (e.source.getIndex(), e.getEventRelativeTo (this).position, isDown, isUp);
}

// Keeps the list of fingers that are down and runs the pinch. True means that the event belongs to
// a pinch and the caller must leave it alone; mouseDown, mouseDrag and the shield rely on that to
// not pan at the same time.
bool PatchCanvas::handleTouchPoint (int index, juce::Point<float> pos, bool isDown, bool isUp)
{
    auto found =
        std::find_if (touches.begin(), touches.end(), [index] (const CanvasTouch& t) { return t.index == index; });

    if (isUp)
    {
        // Read before the flag is cleared, so the release that ends a pinch still counts as part
        // of it.
        const bool was = pinching;
        if (found != touches.end())
            touches.erase (found);
        if (touches.size() < 2)
            pinching = false;
        return was;
    }

    if (isDown)
    {
        if (found == touches.end())
            touches.push_back ({ index, pos.x, pos.y });
        // The second finger starts the pinch and cancels the pan or marquee that the first one
        // began. Zoom, pan, distance and centre are frozen here, and later moves are measured
        // against them.
        if (touches.size() == 2 && ! pinching)
        {
            pinchStartZoom = zoom;
            pinchStartPan = getPan();
            pinching = true;
            panning = false;
            marqueeActive = false;
            const juce::Point<float> a (touches[0].x, touches[0].y), b (touches[1].x, touches[1].y);
            // At least 1 px, because the distance is divided by later.
            pinchStartDistance = juce::jmax (a.getDistanceFrom (b), 1.0f);
            pinchStartCentre = (a + b) * 0.5f;
        }
        return pinching;
    }

    if (found != touches.end())
    {
        found->x = pos.x;
        found->y = pos.y;
    }
    // A lone finger is left to the caller, which pans or draws the marquee with it.
    if (! pinching)
        return false;
    if (touches.size() < 2)
        return true;

    const juce::Point<float> a (touches[0].x, touches[0].y), b (touches[1].x, touches[1].y);
    const auto c = (a + b) * 0.5f;
    const float d = juce::jmax (a.getDistanceFrom (b), 1.0f);
    // Fingers that go from 100 to 150 px apart turn a starting zoom of 1 into 1.5.
    const float z = juce::jlimit (0.1f, 2.0f, pinchStartZoom * d / pinchStartDistance);
    // Keeps the patch point that was under the starting centre under the present one. With a
    // starting centre of 200, pan 50 and zoom 1, that point is 150; at zoom 1.5 and centre 210 the
    // pan becomes 210 - 225 = -15. The limited zoom is used, so the point also holds at the ends
    // of the zoom range.
    panY = (int) std::nearbyint (c.y - (pinchStartCentre.y - (float) pinchStartPan.y) / pinchStartZoom * z);
    panX = (int) std::nearbyint (c.x - (pinchStartCentre.x - (float) pinchStartPan.x) / pinchStartZoom * z);
    const float previous = zoom;
    zoom = z;
    applyViewTransform();
    // Two fingers that only move the view leave the grid cache valid, so the rebuild and the
    // parent's layout are skipped.
    if (std::abs (z - previous) > 1.0e-4f)
    {
        rebuildGridCache();
        if (auto* parent = getParentComponent())
            parent->resized();
    }
    repaint();
    return true;
}

//==============================================================================
void PatchCanvas::selectInMarquee()
{
    // The marquee is drawn in canvas pixels; cards live in patch coordinates.
    const auto a = viewToPatch (marqueeStart), b = viewToPatch (marqueeEnd);
    // The marquee can be dragged in any direction, so the corners are put in order first.
    const juce::Rectangle<float> r (juce::jmin (a.x, b.x), juce::jmin (a.y, b.y), std::abs (b.x - a.x),
                                    std::abs (b.y - a.y));
    std::vector<int> hit;
    // A card counts as soon as the marquee overlaps part of it.
    for (auto& card : cards)
        if (card->getBounds().toFloat().intersects (r))
            hit.push_back (card->moduleId);
    regionSelection = hit;
    // The first card hit also becomes the single selected module, which setRegionSelect falls back
    // to when the mode is turned off.
    selectedModule = hit.empty() ? -1 : hit.front();
}

void PatchCanvas::selectModule (int moduleId) { selectOnly (moduleId); }

// A press on a card that is already in the region selection keeps the whole group, so it can be
// dragged by any of its cards. Any other press reduces the selection to the pressed card.
void PatchCanvas::selectFromCardPress (int moduleId)
{
    const bool keep = regionSelect && isSelected (moduleId) && ! regionSelection.empty();
    if (! keep)
        regionSelection.clear();
    selectedModule = moduleId;
    setSelectedCable (-1);
    setSelectedLink (-1);
    repaint();
}

void PatchCanvas::selectOnly (int moduleId)
{
    selectedModule = moduleId;
    setSelectedCable (-1);
    regionSelection.clear();
    repaint();
}

// A region selection, when there is one, decides alone and selectedModule isn't asked. The test
// for 0 or above keeps an id of -1 from matching the "nothing selected" value.
bool PatchCanvas::isSelected (int moduleId) const
{
    if (regionSelection.empty())
        return moduleId >= 0 && moduleId == selectedModule;
    return std::find (regionSelection.begin(), regionSelection.end(), moduleId) != regionSelection.end();
}

void PatchCanvas::setSelection (const std::vector<int>& ids)
{
    regionSelection = ids;
    selectedModule = ids.empty() ? -1 : ids.front();
    setSelectedCable (-1);
    setSelectedLink (-1);
    repaint();
}

std::vector<int> PatchCanvas::getSelection() const
{
    if (! regionSelection.empty())
        return regionSelection;
    if (selectedModule >= 0)
        return { selectedModule };
    return {};
}

// Moves the rest of the group by the same delta; the dragged card itself is skipped. With a single
// selected card the region selection is empty and nothing moves here.
void PatchCanvas::moveSelectionBy (int draggedId, juce::Point<int> delta)
{
    if (delta.isOrigin() || ! isSelected (draggedId))
        return;
    for (const int id : regionSelection)
    {
        if (id == draggedId)
            continue;
        auto* instance = processor.findModule (id);
        if (instance == nullptr)
            continue;
        processor.setModulePosition (id, instance->x + delta.x, instance->y + delta.y);
        // The position is read back from the instance after the call, so the card shows what the
        // patch holds.
        if (auto* card = findCard (id))
            card->setBounds (instance->x, instance->y, card->getWidth(), card->getHeight());
    }
    repaint();
}

int PatchCanvas::getSelectedCable() const { return selectedCable; }

int PatchCanvas::getSelectedLink() const { return selectedParamCable; }

void PatchCanvas::setSelectedCable (int index) { selectedCable = index; }

void PatchCanvas::setSelectedLink (int index) { selectedParamCable = index; }

//==============================================================================
void PatchCanvas::setRegionSelect (bool on)
{
    const bool switchingOff = regionSelect && ! on;
    regionSelect = on;
    marqueeActive = false;
    dropPlan = {};
    // Without the mode a group of two or more shrinks to its selected module; a group of one can
    // stay.
    if (switchingOff && regionSelection.size() >= 2)
        selectOnly (selectedModule);
    repaint();
}

void PatchCanvas::setMoveOnly (bool on)
{
    // The shield's existence is the mode itself, so a repeated call with the same value changes
    // nothing.
    if (on == (moveShield != nullptr))
        return;
    if (on)
    {
        moveShield = std::make_unique<MoveShield> (*this);
        addAndMakeVisible (*moveShield);
        // Lies over the whole canvas and in front of the cards, so presses reach it instead of
        // them.
        moveShield->setBounds (getLocalBounds());
        moveShield->toFront (false);
    }
    else
    {
        moveShield.reset();
    }
    // If the shield goes away during a drag, its mouseUp never comes, so the drag is ended here.
    panning = false;
    marqueeActive = false;
    repaint();
}

//==============================================================================
PatchCanvas::MoveShield::MoveShield (PatchCanvas& owner) : canvas (owner)
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

void PatchCanvas::MoveShield::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 46));
    g.drawRect (getLocalBounds(), 2);
}

// Pans from any spot, without looking for cables or changing the selection. The event is first
// converted to canvas coordinates, since it fills the same press fields that the canvas's own drag
// uses.
void PatchCanvas::MoveShield::mouseDown (const juce::MouseEvent& event)
{
    const auto e = event.getEventRelativeTo (&canvas);
    if (canvas.handleTouch (e, true, false))
        return;
    canvas.panAtPress = canvas.getPan();
    canvas.panning = true;
    canvas.pointerAtPress = e.getPosition();
}

void PatchCanvas::MoveShield::mouseDrag (const juce::MouseEvent& event)
{
    const auto e = event.getEventRelativeTo (&canvas);
    // A pinch clears the panning flag, so a finger left over from it moves nothing until the next
    // press.
    if (canvas.handleTouch (e, false, false) || ! canvas.panning)
        return;
    canvas.setPan (e.getPosition() + canvas.panAtPress - canvas.pointerAtPress);
    canvas.applyViewTransform();
    canvas.repaint();
}

void PatchCanvas::MoveShield::mouseUp (const juce::MouseEvent& event)
{
    canvas.handleTouch (event.getEventRelativeTo (&canvas), false, true);
    canvas.panning = false;
}

void PatchCanvas::MoveShield::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    canvas.mouseWheelMove (e.getEventRelativeTo (&canvas), wheel);
}

void PatchCanvas::MoveShield::mouseMagnify (const juce::MouseEvent& e, float scale)
{
    canvas.mouseMagnify (e.getEventRelativeTo (&canvas), scale);
}

//==============================================================================
void PatchCanvas::beginCableDrag (int moduleId, const juce::String& socketId, bool fromIsInput, int kind,
                                  juce::Point<int> patchEnd)
{
    // The end point is already in patch coordinates here, while the update and end calls take
    // canvas pixels and convert them.
    cableDrag = { true, moduleId, socketId, fromIsInput, kind, patchEnd };
    repaint();
}

void PatchCanvas::updateCableDrag (juce::Point<float> canvasPoint)
{
    cableDrag.end = roundPoint (viewToPatch (canvasPoint));
    repaint();
}

void PatchCanvas::endCableDrag (juce::Point<float> canvasPoint)
{
    // The copy keeps the start of the cable for the search below, while the drag itself is already
    // over.
    const auto band = cableDrag;
    cableDrag.active = false;
    const auto q = roundPoint (viewToPatch (canvasPoint));

    // Searched from the back, so where cards overlap the later one in the list gets the drop.
    for (auto it = cards.rbegin(); it != cards.rend(); ++it)
    {
        auto& card = **it;
        // The 12 units around the card let a drop just outside its edge still reach a socket
        // there.
        if (! card.getBounds().expanded (12).contains (q))
            continue;
        const auto l = q - card.getPosition();

        if (auto* socket = card.socketAt (l))
        {
            // A cable needs one input and one output. The output side goes first in addCable, so a
            // drag that began at an input swaps the ends.
            if (socket->isInput != band.fromIsInput)
            {
                if (band.fromIsInput)
                    processor.addCable (card.moduleId, socket->portId, band.fromModule, band.fromSocket);
                else
                    processor.addCable (band.fromModule, band.fromSocket, card.moduleId, socket->portId);
            }
            // The socket ends the search even if both ends are of the same direction and no cable
            // was made.
            break;
        }

        // Only an output can drive a parameter, so a drag from an input ignores them.
        if (! band.fromIsInput)
        {
            if (auto* param = card.paramAt (l))
            {
                auto* source = processor.findModule (band.fromModule);
                const bool absolute =
                    source != nullptr && source->module != nullptr && source->module->hasAbsoluteOutputs();
                // Sources with absolute outputs, and parameters that can be modulated while
                // hidden, start at full depth; other links start at a quarter.
                const float depth = absolute || param->modulatableWhenHidden ? 1.0f : 0.25f;
                processor.addParamCable (band.fromModule, band.fromSocket, card.moduleId, param->id, depth);
                break;
            }
        }

        // A drop on the card's own area hides the cards behind it, while one in the margin alone
        // goes on to the next card.
        if (card.getBounds().contains (q))
            break;
    }
    repaint();
}
