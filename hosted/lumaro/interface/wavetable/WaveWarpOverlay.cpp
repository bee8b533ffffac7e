/*
 * Connects two warp knobs and two switches to a wave warper. The knobs write values 0 and 1 of the
 * focused keyframe, while the switches write to the component itself and so need no keyframe. Each
 * accepted change is announced at once, a knob's as unfinished and a switch's as finished.
 */
#include "hosted/lumaro/interface/wavetable/WaveWarpOverlay.h"

namespace brvl_lumaro
{
WaveWarpOverlay::WaveWarpOverlay() : TypedComponentOverlay ("WAVE WARPER")
{
    addStripKnob (horizontalWarp, -kMaxWarp, kMaxWarp, 0.0);
    addStripKnob (verticalWarp, -kMaxWarp, kMaxWarp, 0.0);
    for (auto* toggle : { &horizontalAsymmetric, &verticalAsymmetric })
    {
        toggle->setButtonText (toggle->getName());
        addButton (toggle);
    }
    // The titles pair up with the strip's sections, so the two switch sections get empty ones.
    for (const char* title : { "", "X WARP", "", "Y WARP" })
        controlsBackground.addTitle (title);
}

void WaveWarpOverlay::loadKeyframe()
{
    // Needs both the component and a keyframe to be set. Nothing is notified, so showing a
    // keyframe doesn't count as editing it.
    horizontalWarp.setValue (currentKeyframe->value (0), juce::dontSendNotification);
    verticalWarp.setValue (currentKeyframe->value (1), juce::dontSendNotification);
    horizontalAsymmetric.setToggleState (edited->horizontal_asymmetric, juce::dontSendNotification);
    verticalAsymmetric.setToggleState (edited->vertical_asymmetric, juce::dontSendNotification);
    horizontalWarp.redoImage();
    verticalWarp.redoImage();
}

void WaveWarpOverlay::layoutControls (juce::Rectangle<int> bounds)
{
    const int h = bounds.getHeight(), y = bounds.getY();
    const int d = (int) (5.0f * (float) h), e = (int) (3.5f * (float) h), f = (int) (0.5f * (float) h);
    const int t = (int) (0.4f * (float) h), toggleInset = h / 6, p = getControlPadding();
    // With a height of 20 and a padding of 5, a switch takes 70 and a knob section 100, so the
    // strip is 355 wide and its lines fall at 70, 175, 250 and 355. The base class call has to
    // follow, as the strip's left end is read after it.
    setControlsWidth (3 * p + 2 * (d + e));
    repaint();
    WavetableComponentOverlay::layoutControls (bounds);

    const int x0 = controlsBackground.getX();
    horizontalAsymmetric.setBounds (x0, y + toggleInset, e, h - 2 * toggleInset);
    horizontalWarp.setBounds (horizontalAsymmetric.getRight() + f + p, y + t, d - 2 * f, h - t);
    verticalAsymmetric.setBounds (horizontalWarp.getRight() + f + p, y + toggleInset, e, h - 2 * toggleInset);
    verticalWarp.setBounds (verticalAsymmetric.getRight() + f + p, y + t, d - 2 * f, h - t);

    controlsBackground.setLines ({ e, p + e + d, 2 * p + 2 * e + d, getControlsWidth() });
    horizontalWarp.redoImage();
    verticalWarp.redoImage();
}

void WaveWarpOverlay::sliderValueChanged (juce::Slider* slider)
{
    if (edited == nullptr || currentKeyframe == nullptr)
        return;
    const int index = slider == &horizontalWarp ? 0 : slider == &verticalWarp ? 1 : -1;
    float warp = 0.0f;
    // Any other slider, or a value that keyframeValueFrom turns down, leaves the keyframe
    // untouched and announces nothing.
    if (index < 0 || ! keyframeValueFrom (slider->getValue(), -kMaxWarp, kMaxWarp, warp))
        return;
    currentKeyframe->setValue (index, warp);
    announceEdit (false);
}

void WaveWarpOverlay::buttonClicked (juce::Button* button)
{
    if (edited == nullptr)
        return;
    if (button == &horizontalAsymmetric)
        edited->horizontal_asymmetric = button->getToggleState();
    else if (button == &verticalAsymmetric)
        edited->vertical_asymmetric = button->getToggleState();
    else
        return;
    announceEdit (true);
}
} // namespace brvl_lumaro
