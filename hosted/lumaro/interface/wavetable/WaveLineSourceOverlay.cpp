/*
 * Connects a line editor, a pull power knob and two grid knobs to a line source. The editor works
 * directly on the line of the focused keyframe, so the reports of moved points and powers only
 * need announcing. Reports of added or removed points also go through matchOtherKeyframes, which
 * repeats the change in the other keyframes. With no current keyframe the editor is hidden and
 * holds the overlay's own idle line. The grid knobs affect only the editor's grid and are not
 * stored in the keyframe.
 */
#include "hosted/lumaro/interface/wavetable/WaveLineSourceOverlay.h"

#include "hosted/lumaro/interface/widgets/Skin.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace brvl_lumaro
{
WaveLineSourceOverlay::WaveLineSourceOverlay() : TypedComponentOverlay ("LINE SOURCE")
{
    editor.setGridSizeX (kDefaultGridX);
    editor.setGridSizeY (kDefaultGridY);
    editor.addListener (this);
    addOpenGlComponent (&editor);
    addOpenGlComponent (&editor.getValueEntry().getImageComponent());
    editor.setVisible (false);

    addStripKnob (pullPower, 0.0, kMaxPullPower, 0.0);
    pullPower.setValue (0.0, juce::dontSendNotification);
    for (auto* grid : { &horizontalGrid, &verticalGrid })
    {
        const double start = grid == &horizontalGrid ? kDefaultGridX : kDefaultGridY;
        addStripKnob (*grid, 0.0, kMaxGrid, start);
        // The interval of 1 keeps the grid knobs on whole numbers.
        grid->setRange (0.0, kMaxGrid, 1.0);
        grid->setValue (start, juce::dontSendNotification);
    }
    addAndMakeVisible (horizontalSteps);
    addAndMakeVisible (verticalSteps);
    for (const char* title : { "PULL POWER", "GRID X", "GRID Y" })
        controlsBackground.addTitle (title);
    // Starts in the same state as after losing a keyframe: idle line, hidden editor, disabled pull
    // power.
    keyframeLost();
}

void WaveLineSourceOverlay::keyframeLost()
{
    // The editor must not keep pointing at the line of a keyframe that is no longer current, as
    // that line belongs to the keyframe; idleLine lives as long as the overlay.
    editor.setModel (&idleLine);
    editor.resetPositions();
    editor.setVisible (false);
    pullPower.setValue (0.0, juce::dontSendNotification);
    pullPower.setEnabled (false);
}

void WaveLineSourceOverlay::loadKeyframe()
{
    editor.setModel (currentKeyframe->getLineGenerator());
    // Follows setModel, because the positions have to match the newly set line.
    editor.resetPositions();
    editor.setVisible (true);
    pullPower.setValue (currentKeyframe->getPullPower(), juce::dontSendNotification);
    pullPower.setEnabled (true);
}

bool WaveLineSourceOverlay::placeTimeDomainEditor (juce::Rectangle<int> area)
{
    editor.setBounds (area);
    return true;
}

void WaveLineSourceOverlay::resized()
{
    WavetableComponentOverlay::resized();
    const juce::Colour fill = findColour (Skin::kWidgetSecondary1, true);
    editor.setColor (findColour (Skin::kWidgetPrimary1, true));
    // The second fill colour keeps 1 minus the fade of the alpha: a fade of 0.3 leaves 70 percent
    // of it.
    editor.setFillColors (fill, fill.withMultipliedAlpha (1.0f - findValue (Skin::kWidgetFillFade)));
    editor.setLineWidth (4.0f);
}

void WaveLineSourceOverlay::renderOpenGlComponents (OpenGlWrapper& wrapper, bool animate)
{
    editor.setSizeRatio (getSizeRatio());
    WavetableComponentOverlay::renderOpenGlComponents (wrapper, animate);
}

void WaveLineSourceOverlay::layoutControls (juce::Rectangle<int> bounds)
{
    const int h = bounds.getHeight(), y = bounds.getY();
    // With h = 20 each knob is k = 40 wide and t = 8 below the top; the step buttons are squares
    // of side 12 laid over the right end of their grid knob.
    const int k = (int) (2.0f * (float) h), t = (int) (0.4f * (float) h), p = getControlPadding();
    setControlsWidth (3 * k + 2 * p);
    repaint();
    WavetableComponentOverlay::layoutControls (bounds);

    const int x0 = controlsBackground.getX(), side = h - t;
    pullPower.setBounds (x0, y + t, k, h - t);
    horizontalGrid.setBounds (pullPower.getRight() + p, y + t, k, h - t);
    verticalGrid.setBounds (horizontalGrid.getRight() + p, y + t, k, h - t);
    horizontalSteps.setBounds (horizontalGrid.getRight() - side, y + t, side, side);
    verticalSteps.setBounds (verticalGrid.getRight() - side, y + t, side, side);

    controlsBackground.setLines ({ k, p + 2 * k, getControlsWidth() });
    for (auto* knob : { &pullPower, &horizontalGrid, &verticalGrid })
        knob->redoImage();
}

void WaveLineSourceOverlay::sliderValueChanged (juce::Slider* slider)
{
    if (edited == nullptr)
        return;
    const double value = slider->getValue();
    if (slider == &horizontalGrid || slider == &verticalGrid)
    {
        if (! std::isfinite (value))
            return;
        // Limited before the cast, so the editor gets a whole number from 0 to kMaxGrid.
        const int size = (int) juce::jlimit (0.0, (double) kMaxGrid, value);
        if (slider == &horizontalGrid)
            editor.setGridSizeX (size);
        else
            editor.setGridSizeY (size);
    }
    else if (slider == &pullPower && currentKeyframe != nullptr)
    {
        float power = 0.0f;
        if (! keyframeValueFrom (value, 0.0f, kMaxPullPower, power))
            return;
        currentKeyframe->setPullPower (power);
    }
    announceEdit (false);
}

void WaveLineSourceOverlay::sliderDragEnded (juce::Slider* slider)
{
    // The grid is a setting of the editor, so letting go of its knobs does not finish an edit of
    // the component.
    if (slider != &horizontalGrid && slider != &verticalGrid)
        announceEdit (true);
}

void WaveLineSourceOverlay::lineEditorScrolled (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const double step = wheel.deltaY > 0.0f ? 1.0 : -1.0;
    // Goes through the knob rather than straight to the editor, so the knob's range limits the
    // step and sliderValueChanged passes the new size on.
    horizontalGrid.setValue (horizontalGrid.getValue() + step, juce::sendNotificationAsync);
}

void WaveLineSourceOverlay::pointChanged (int, juce::Point<float>, bool finished)
{
    if (currentKeyframe != nullptr)
        announceEdit (finished);
}

void WaveLineSourceOverlay::powersChanged (bool finished)
{
    if (currentKeyframe != nullptr)
        announceEdit (finished);
}

void WaveLineSourceOverlay::insertMiddlePoint (LineGenerator& line, int index)
{
    // A point between index - 1 and index; a line always keeps two points,
    // so a point before the first goes after it.
    const int d = std::max (1, std::min (index, line.getNumPoints() - 1));
    // With neighbours at x = 0.2 and 0.6 the new point gets x = 0.4 and the value the line has
    // there. That value is read before addPoint changes the indices.
    const auto a = line.getPoint (d - 1), b = line.getPoint (d);
    const float x = 0.5f * (a.x + b.x);
    line.addPoint (d, { x, line.getValueBetweenPoints (x, d - 1, d) });
}

void WaveLineSourceOverlay::matchOtherKeyframes (const std::function<void (LineGenerator&)>& edit)
{
    if (currentKeyframe == nullptr)
        return;
    // Expects the edited keyframe to have its new number of points already; the count is read from
    // it, and the loop below leaves it out so that it is not changed twice.
    edited->setLinePointCount (currentKeyframe->getLineGenerator()->getNumPoints());
    for (int i = 0; i < edited->numKeyframes(); ++i)
        if (auto* other = edited->keyframeAt (i); other != currentKeyframe)
            edit (*other->getLineGenerator());
    announceEdit (true);
}

void WaveLineSourceOverlay::pointAdded (int index, juce::Point<float>)
{
    matchOtherKeyframes ([index] (LineGenerator& line) { insertMiddlePoint (line, index); });
}

void WaveLineSourceOverlay::pointRemoved (int index)
{
    matchOtherKeyframes ([index] (LineGenerator& line) { line.removePoint (index); });
}

void WaveLineSourceOverlay::pointsAdded (int index, int count)
{
    count = std::clamp (count, 0, LineGenerator::kMaxPoints);
    matchOtherKeyframes ([index, count] (LineGenerator& line) {
        // Each new point halves what is left of the gap: three points from index 2, between x =
        // 0.2 and 0.6, land at 0.4, 0.5 and 0.55.
        for (int j = index; j < index + count; ++j)
            insertMiddlePoint (line, j);
    });
}

void WaveLineSourceOverlay::pointsRemoved (int index, int count)
{
    count = std::clamp (count, 0, LineGenerator::kMaxPoints);
    matchOtherKeyframes ([index, count] (LineGenerator& line) {
        // The index stays the same because later points move down after each removal: index 2 with
        // a count of 3 takes out the former points 2, 3 and 4.
        for (int j = 0; j < count; ++j)
            line.removePoint (index);
    });
}
} // namespace brvl_lumaro
