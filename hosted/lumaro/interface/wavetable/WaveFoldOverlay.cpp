/*
 * Shows value 0 of the focused keyframe on a single centred knob and writes the knob's changes
 * back to it.
 */
#include "hosted/lumaro/interface/wavetable/WaveFoldOverlay.h"

namespace brvl_lumaro
{
WaveFoldOverlay::WaveFoldOverlay() : TypedComponentOverlay ("WAVE FOLDER")
{
    addStripKnob (foldAmount, kMinFold, kMaxFold, kMinFold);
    controlsBackground.addTitle ("MULTIPLY");
}

void WaveFoldOverlay::loadKeyframe()
{
    foldAmount.setValue (currentKeyframe->value (0), juce::dontSendNotification);
    foldAmount.redoImage();
}

void WaveFoldOverlay::layoutControls (juce::Rectangle<int> bounds)
{
    const int h = bounds.getHeight(), t = (int) (0.4f * (float) h);
    const float width = 4.0f * (float) h;
    setControlsWidth ((int) width);
    repaint();
    WavetableComponentOverlay::layoutControls (bounds);
    // The knob is centred in the bounds: for a width of 300, x = 10 and h = 20 it is 80 wide and
    // starts at 110 + 10 = 120.
    foldAmount.setBounds ((int) (((float) bounds.getWidth() - width) * 0.5f + (float) bounds.getX()), bounds.getY() + t,
                          (int) width, h - t);
    controlsBackground.setLines ({});
    foldAmount.redoImage();
}

void WaveFoldOverlay::sliderValueChanged (juce::Slider* slider)
{
    if (currentKeyframe == nullptr || slider != &foldAmount)
        return;
    float fold = 0.0f;
    // The limits are those the knob was set up with; when the conversion fails, the keyframe keeps
    // its value and nothing is announced.
    if (! keyframeValueFrom (slider->getValue(), kMinFold, kMaxFold, fold))
        return;
    currentKeyframe->setValue (0, fold);
    announceEdit (false);
}

} // namespace brvl_lumaro
