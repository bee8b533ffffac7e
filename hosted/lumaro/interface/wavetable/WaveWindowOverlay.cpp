/*
 * Keeps three views of one wave window in step: the draggable window editor, the two bar sliders
 * and the stored keyframe, plus the shape index held by the component. loadKeyframe() pushes
 * stored values out to the widgets silently. Changes then come back either through
 * sliderValueChanged() or through windowEdgeEdited(); each writes the keyframe, updates the other
 * view and ends in announceEdit(). Both leave early when no keyframe is selected.
 */
#include "hosted/lumaro/interface/wavetable/WaveWindowOverlay.h"

#include "hosted/lumaro/interface/widgets/Skin.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

namespace brvl_lumaro
{
namespace
{
// The position in this list is the number stored in window_shape, so reordering names changes what
// saved indices select.
const std::string kWindowShapeNames[] = { "Raised Cos", "Half Sin", "Linear", "Square", "Wiggle" };
constexpr int kNumWindowShapes = (int) std::size (kWindowShapeNames);

void addBarSlider (WavetableComponentOverlay& overlay, SynthSlider& slider, double doubleClickValue)
{
    slider.setRange (0.0, 1.0);
    slider.setDoubleClickReturnValue (true, doubleClickValue, juce::ModifierKeys::altModifier);
    slider.setSliderStyle (juce::Slider::LinearBar);
    overlay.addSlider (&slider);
}
} // namespace

WaveWindowOverlay::WaveWindowOverlay() : TypedComponentOverlay ("WAVE WINDOW")
{
    editor.setWindowShape (0);
    editor.setLeftEdge (0.0f);
    editor.setRightEdge (1.0f);
    editor.setFill (true);
    editor.setFillCenter (0.0f);
    editor.addListener (this);
    addOpenGlComponent (&editor);
    // Stays hidden until loadKeyframe() shows it; keyframeLost() hides it again.
    editor.setVisible (false);

    addStripSelector (shape, kWindowShapeNames, kNumWindowShapes);
    addBarSlider (*this, leftPosition, 0.0);
    addBarSlider (*this, rightPosition, 1.0);
    // The double-click value does not move the slider, so the starting value is set to match the
    // editor's right edge.
    rightPosition.setValue (1.0, juce::dontSendNotification);
    for (const char* title : { "", "LEFT POSITION", "RIGHT POSITION" })
        controlsBackground.addTitle (title);
}

void WaveWindowOverlay::showEdges (float left, float right)
{
    editor.setLeftEdge (left);
    editor.setRightEdge (right);
    editor.refreshShape();
}

// Expects edited and currentKeyframe to be set, since neither is checked. No slider sends a
// notification, so loading is not mistaken for an edit.
void WaveWindowOverlay::loadKeyframe()
{
    editor.setVisible (true);
    editor.setWindowShape (edited->window_shape);
    showEdges (currentKeyframe->value (0), currentKeyframe->value (1));
    shape.setValue (edited->window_shape, juce::dontSendNotification);
    leftPosition.setValue (currentKeyframe->value (0), juce::dontSendNotification);
    rightPosition.setValue (currentKeyframe->value (1), juce::dontSendNotification);
}

void WaveWindowOverlay::keyframeLost() { editor.setVisible (false); }

bool WaveWindowOverlay::placeTimeDomainEditor (juce::Rectangle<int> area)
{
    editor.setBounds (area);
    return true;
}

void WaveWindowOverlay::layoutControls (juce::Rectangle<int> bounds)
{
    const juce::Colour fill = findColour (Skin::kWidgetSecondary1, true);
    const juce::Colour halfFill =
        fill.withAlpha ((juce::uint8) std::min (255, (int) std::lround (fill.getAlpha() * 0.5f)));
    editor.setColor (findColour (Skin::kWidgetPrimary1, true));
    editor.setFillColors (halfFill, halfFill.withMultipliedAlpha (1.0f - findValue (Skin::kWidgetFillFade)));

    const int h = bounds.getHeight(), y = bounds.getY();
    // With a height of 20, a cell is l = 100 wide, the side margin o is 10 and the top gap t is 8,
    // so each bar is 80 by 12 inside its cell.
    const int l = (int) (5.0f * (float) h), o = (int) (0.5f * (float) h), t = (int) (0.4f * (float) h);
    const int p = getControlPadding();
    setControlsWidth (3 * l + 2 * p);
    repaint();
    WavetableComponentOverlay::layoutControls (bounds);

    const int x0 = controlsBackground.getX();
    shape.setBounds (x0, y, l, h);
    leftPosition.setBounds (shape.getRight() + o + p, y + t, l - 2 * o, h - t);
    rightPosition.setBounds (leftPosition.getRight() + 2 * o + p, y + t, l - 2 * o, h - t);

    controlsBackground.setLines ({ l, p + 2 * l });
    shape.redoImage();
    leftPosition.redoImage();
    rightPosition.redoImage();
}

void WaveWindowOverlay::sliderValueChanged (juce::Slider* slider)
{
    if (edited == nullptr || currentKeyframe == nullptr)
        return;
    float value = 0.0f;
    if (slider == &shape)
    {
        if (! keyframeValueFrom (slider->getValue(), 0.0f, (float) (kNumWindowShapes - 1), value))
            return;
        editor.setWindowShape ((int) value);
        editor.refreshShape();
        edited->window_shape = (int) value;
        announceEdit (true);
        return;
    }
    if (slider != &leftPosition && slider != &rightPosition)
        return;
    if (! keyframeValueFrom (slider->getValue(), 0.0f, 1.0f, value))
        return;
    // The edges never cross: the moved one stops at the other.
    if (slider == &leftPosition)
    {
        // With the right edge at 0.6, a left value of 0.8 is stored as 0.6. The corrected value
        // goes back to the slider without notification, so this handler is not entered again.
        const float left = std::min (value, (float) rightPosition.getValue());
        leftPosition.setValue (left, juce::dontSendNotification);
        currentKeyframe->setValue (0, left);
        showEdges (left, (float) rightPosition.getValue());
    }
    else
    {
        const float right = std::max ((float) leftPosition.getValue(), value);
        rightPosition.setValue (right, juce::dontSendNotification);
        currentKeyframe->setValue (1, right);
        showEdges ((float) leftPosition.getValue(), right);
    }
    announceEdit (false);
}

void WaveWindowOverlay::windowEdgeEdited (bool, bool finished)
{
    if (currentKeyframe == nullptr)
        return;
    // Both edges are copied whichever one was dragged. The keyframe is written before the sliders
    // notify synchronously, so a listener called from setValue() already finds the new values
    // there.
    const float left = editor.getLeftEdge(), right = editor.getRightEdge();
    currentKeyframe->setValue (0, left);
    currentKeyframe->setValue (1, right);
    leftPosition.setValue (left, juce::sendNotificationSync);
    rightPosition.setValue (right, juce::sendNotificationSync);
    announceEdit (finished);
}
} // namespace brvl_lumaro
