/*
 * Draws the pattern as velocity bars and turns mouse gestures into pattern edits. mouseDown copies
 * the processor's pattern into editPattern, the rest of the gesture changes that copy, and
 * handBack sends the whole of it to the processor. Drawing uses a second copy, shownPattern, which
 * tick re-reads when the processor's pattern version changes. The mode field decides what a press
 * becomes: it starts as pressed, and movement, time or release settles it as a level drag, a paint
 * drag, a long press or a tap.
 */
#include "hosted/bayrhythm/interface/BayrhythmStepGrid.h"

#include "hosted/bayrhythm/interface/BayrhythmLook.h"
#include "hosted/bayrhythm/modules/BayrhythmCardViews.h"

#include <cmath>

namespace brvl_bayrhythm
{
using namespace palette;

StepGrid::StepGrid (BayrhythmProcessor& owner) : processor (owner)
{
    // Loaded here because stepCount, and with it all cell geometry, depends on its bar count
    // before the first tick.
    shownPattern = processor.getPattern();
    editPattern.clear();
    startTimer (33);
}

StepGrid::~StepGrid() { stopTimer(); }

// A point outside the grid still gets the nearest lane and step, with inside left false. With 640
// pixels and 32 steps a column is 20 wide, so x 130 is step 6. Rows use whole pixels: at height
// 203 each is 25, and y 202 would give row 8 without the clamp to 7.
StepGrid::Cell StepGrid::cellAt (juce::Point<int> p) const noexcept
{
    const int w = getWidth(), h = getHeight(), steps = stepCount();
    Cell cell;
    if (w <= 0 || h <= 0)
        return cell;
    cell.lane = juce::jlimit (0, 7, p.y / juce::jmax (1, h / 8));
    const double s = (double) p.x / ((double) w / steps);
    cell.step = s < 0.0 ? 0 : juce::jmin (steps - 1, (int) s);
    cell.inside = p.x >= 0 && p.x < w && p.y >= 0 && p.y < h;
    return cell;
}

juce::Rectangle<float> StepGrid::cellBounds (int lane, int step) const noexcept
{
    const float sw = (float) getWidth() / (float) stepCount();
    const int rh = getHeight() / 8;
    // Narrow columns, as in long patterns, get a thinner margin so that the bars keep most of
    // their width.
    const float m = sw > 14.0f ? 1.5f : 0.6f;
    return { (float) step * sw + m, (float) (lane * rh + 3), juce::jmax (0.0f, sw - 2 * m),
             (float) juce::jmax (0, rh - 6) };
}

// Maps the cell's bottom to 20 and its top to 127. The lower limit matters because velocity 0
// means off, so a tap near the bottom still switches the step on. In a 20 pixel cell, 10 pixels
// above the bottom gives 73.5, rounded to 74.
int StepGrid::levelForY (int lane, int y) const noexcept
{
    const auto c = cellBounds (lane, 0);
    const float t = juce::jlimit (0.0f, 1.0f, (c.getBottom() - (float) y) / juce::jmax (1.0f, c.getHeight()));
    return juce::jlimit (20, 127, (int) std::lround (t * 107.0f + 20.0f));
}

void StepGrid::mouseDown (const juce::MouseEvent& e)
{
    mode = idle;
    const auto hit = cellAt (e.getPosition());
    if (! hit.inside)
        return;
    // Copied afresh for each press: handBack sends the entire pattern, so an old copy would undo
    // whatever changed since.
    editPattern = processor.getPattern();
    auto& cell = editPattern.steps[hit.lane][hit.step];
    if (e.mods.isRightButtonDown() || e.mods.isAltDown())
    {
        // paint skips steps with velocity 0, so an empty step is switched on first for its second
        // note to show.
        if (cell.velocity == 0)
            cell.velocity = 100;
        cell.second = cell.second != 0 ? 0 : 1;
        handBack();
        return;
    }
    pressLane = hit.lane;
    pressStep = hit.step;
    pressX = e.getPosition().x;
    pressY = e.getPosition().y;
    pressTime = juce::Time::getMillisecondCounter();
    longPressDone = false;
    // Remembers the state before the press. An empty step lights up at once, but a lit one is
    // cleared only on release, since the press may still turn into a drag or a long press.
    wasOn = cell.velocity != 0;
    if (! wasOn)
    {
        cell.velocity = (std::uint8_t) levelForY (hit.lane, pressY);
        cell.second = 0;
        handBack();
    }
    pressLevel = cell.velocity;
    mode = pressed;
}

void StepGrid::mouseDrag (const juce::MouseEvent& e)
{
    if (mode == idle || pressLane < 0)
        return;
    const int x = e.getPosition().x, y = e.getPosition().y;
    if (mode == pressed)
    {
        const int dx = std::abs (x - pressX), dy = std::abs (y - pressY);
        // Movement under 6 pixels on both axes still counts as a tap. After that the larger axis
        // wins and a tie paints: 7 across and 3 down starts painting.
        if (dx < 6 && dy < 6)
            return;
        if (dx < dy)
            mode = levelDrag;
        else
        {
            mode = paintDrag;
            // The first step sets the direction for the whole stroke: starting on a lit step
            // erases, starting on an empty one fills at the pressed level.
            paintOn = ! wasOn;
            if (wasOn)
            {
                editPattern.steps[pressLane][pressStep] = {};
                handBack();
            }
        }
    }
    if (mode == levelDrag)
    {
        auto& cell = editPattern.steps[pressLane][pressStep];
        const int v = levelForY (pressLane, y);
        if (v != cell.velocity)
        {
            cell.velocity = (std::uint8_t) v;
            handBack();
        }
        bubbleLane = pressLane;
        bubbleStep = pressStep;
        repaint();
        return;
    }
    // The pointer's x is held inside the grid and y is fixed to the pressed lane, so a stroke that
    // wanders up, down or past the edge stays in its row.
    const int clampedX = juce::jlimit (0, juce::jmax (0, getWidth() - 1), x);
    const int target = cellAt ({ clampedX, pressLane * (getHeight() / 8) + 1 }).step;
    if (editPattern.paintSteps (pressLane, pressStep, target, paintOn, pressLevel))
        handBack();
}

void StepGrid::mouseUp (const juce::MouseEvent&)
{
    // Still pressed here means neither a drag nor a long press took over, so this was a tap on a
    // lit step and clears it.
    if (mode == pressed && wasOn && ! longPressDone && pressLane >= 0)
    {
        editPattern.steps[pressLane][pressStep] = {};
        handBack();
    }
    pressLane = -1;
    mode = idle;
    if (bubbleLane >= 0)
    {
        bubbleLane = bubbleStep = -1;
        repaint();
    }
}

void StepGrid::timerCallback() { tick (juce::Time::getMillisecondCounter()); }

void StepGrid::tick (juce::uint32 nowMs)
{
    // The unsigned difference stays right when the millisecond counter wraps: pressed at
    // 4294967200 and checked at 400 gives 496.
    if (mode == pressed && ! longPressDone && pressLane >= 0 && nowMs - pressTime > 450)
    {
        auto& cell = editPattern.steps[pressLane][pressStep];
        if (cell.velocity == 0)
            cell.velocity = 100;
        cell.second = cell.second != 0 ? 0 : 1;
        longPressDone = true;
        // Going idle makes the later drag and release do nothing; otherwise the release would
        // clear the step just changed.
        mode = idle;
        handBack();
    }
    // The version is read before the pattern, so if it moves on between the two calls the next
    // tick simply reads again.
    if (const int version = processor.getPatternVersion(); version != lastPatternVersion)
    {
        lastPatternVersion = version;
        shownPattern = processor.getPattern();
        repaint();
    }
    if (const int step = processor.getPlayingStep(); step != lastPlayStep)
    {
        lastPlayStep = step;
        repaint();
    }
}

void StepGrid::paint (juce::Graphics& g)
{
    const int steps = stepCount(), bars = shownPattern.barCount(), rh = getHeight() / 8;
    const float sw = (float) getWidth() / (float) steps, h = (float) getHeight();
    for (int lane = 0; lane < Pattern::lanes; ++lane)
    {
        const auto colour = laneColour (lane);
        for (int step = 0; step < steps; ++step)
        {
            const auto r = cellBounds (lane, step);
            // Shading alternates every four steps to make the beats visible.
            g.setColour (c (cellBase).brighter (step % 8 < 4 ? 0.16f : 0.05f).interpolatedWith (colour, 0.12f));
            g.fillRect (r);
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 89));
            g.fillRect (r.getX(), r.getY(), r.getWidth(), 1.2f);
            const auto& s = shownPattern.steps[lane][step];
            if (s.velocity == 0)
                continue;
            // A bar fills at least 12 percent of its cell, so quiet steps remain visible; velocity
            // 127 fills it completely.
            const float top = r.getBottom() - ((float) s.velocity / 127.0f * 0.88f + 0.12f) * r.getHeight();
            g.setColour (colour);
            g.fillRect (r.getX(), top, r.getWidth(), r.getBottom() - top);
            if (s.second != 0)
            {
                const float half = r.getWidth() * 0.5f, size = juce::jlimit (3.0f, 7.0f, half);
                const float cx = r.getX() + half, ty = top + 1.5f;
                juce::Path mark;
                mark.addTriangle (cx - 0.6f * size, ty, cx + 0.6f * size, ty, cx, ty + size);
                g.setColour (c (warmText));
                g.fillPath (mark);
            }
        }
    }
    g.setColour (c (accentCyan).withAlpha ((juce::uint8) 115));
    for (int b = 1; b < bars; ++b)
        g.fillRect ((float) (b * 16) * sw - 0.75f, 2.0f, 1.5f, h - 4.0f);
    // The play step may be negative or beyond a pattern that has become shorter; in both cases no
    // marker is drawn.
    if (lastPlayStep >= 0 && lastPlayStep < steps)
    {
        g.setColour (c (accentCyan).withAlpha ((juce::uint8) 33));
        g.fillRect ((float) lastPlayStep * sw, 0.0f, sw, h);
        g.setColour (c (accentCyan).withAlpha ((juce::uint8) 217));
        g.fillRect ((float) lastPlayStep * sw + 1.0f, 0.0f, sw - 2.0f, 2.0f);
    }
    if (bubbleLane >= 0 && bubbleStep >= 0 && bubbleStep < steps)
    {
        // The 34 pixel bubble is centred over its column and pushed back inside at the edges. Its
        // number comes from shownPattern, so it follows a level drag by up to one timer tick.
        const float bx = juce::jlimit (0.0f, juce::jmax (0.0f, (float) getWidth() - 34.0f),
                                       sw * 0.5f + (float) bubbleStep * sw - 17.0f);
        const float by = (float) juce::jmax (0, bubbleLane * rh - 10);
        const juce::Rectangle<float> bubble (bx, by, 34.0f, 16.0f);
        g.setColour (c (panelTop).withAlpha ((juce::uint8) 242));
        g.fillRect (bubble);
        g.setColour (c (outline));
        g.drawRect (bubble, 1.0f);
        g.setColour (c (lightText));
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        g.drawText (juce::String ((int) shownPattern.steps[bubbleLane][bubbleStep].velocity), bubble,
                    juce::Justification::centred, false);
    }
}
} // namespace brvl_bayrhythm
