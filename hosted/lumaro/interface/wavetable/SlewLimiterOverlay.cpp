/*
 * Shows the focused keyframe's two limits on knobs and writes each knob change back to the
 * keyframe value of the same index, 0 for up and 1 for down.
 */
#include "hosted/lumaro/interface/wavetable/SlewLimiterOverlay.h"

namespace brvl_lumaro
{
SlewLimiterOverlay::SlewLimiterOverlay() : TypedComponentOverlay ("SLEW LIMITER")
{
    addStripKnob (upLimit, 0.0, 1.0, 0.0);
    addStripKnob (downLimit, 0.0, 1.0, 0.0);
    controlsBackground.addTitle ("UP LIMIT");
    controlsBackground.addTitle ("DOWN LIMIT");
}

void SlewLimiterOverlay::loadKeyframe()
{
    // Set silently, so that loading a keyframe does not pass through sliderValueChanged and count
    // as an edit.
    upLimit.setValue (currentKeyframe->value (0), juce::dontSendNotification);
    downLimit.setValue (currentKeyframe->value (1), juce::dontSendNotification);
    upLimit.redoImage();
    downLimit.redoImage();
}

void SlewLimiterOverlay::layoutControls (juce::Rectangle<int> bounds)
{
    const int h = bounds.getHeight(), y = bounds.getY();
    // With h = 20 each knob is c = 80 wide and starts t = 8 below the top, which leaves it 12
    // high.
    const int c = (int) (4.0f * (float) h), t = (int) (0.4f * (float) h), p = getControlPadding();
    setControlsWidth (p + 2 * c);
    repaint();
    WavetableComponentOverlay::layoutControls (bounds);

    const int x0 = controlsBackground.getX();
    upLimit.setBounds (x0, y + t, c, h - t);
    downLimit.setBounds (upLimit.getRight() + p, y + t, c, h - t);

    controlsBackground.setLines ({ c });
    upLimit.redoImage();
    downLimit.redoImage();
}

void SlewLimiterOverlay::sliderValueChanged (juce::Slider* slider)
{
    if (currentKeyframe == nullptr)
        return;
    const int index = slider == &upLimit ? 0 : slider == &downLimit ? 1 : -1;
    float limit = 0.0f;
    if (index < 0 || ! keyframeValueFrom (slider->getValue(), 0.0f, 1.0f, limit))
        return;
    currentKeyframe->setValue (index, limit);
    // Unfinished while the knob moves; the inherited sliderDragEnded announces the finished edit.
    announceEdit (false);
}

} // namespace brvl_lumaro
