#include "hosted/lumaro/interface/wavetable/WaveFoldOverlay.h"

namespace brvl_lumaro
{
WaveFoldOverlay::WaveFoldOverlay() : WavetableComponentOverlay ("WAVE FOLDER")
{
    addStripKnob (foldAmount, kMinFold, kMaxFold, kMinFold);
    controlsBackground.addTitle ("MULTIPLY");
}

void WaveFoldOverlay::bindComponent (WaveFoldModifier* component)
{
    current = component;
    modifier = component;
    currentKeyframe = nullptr;
}

void WaveFoldOverlay::bindEditedComponent (WavetableComponent* component)
{
    if (component == nullptr || component->componentType() == 8)
        bindComponent (static_cast<WaveFoldModifier*> (component));
}

void WaveFoldOverlay::keyframeFocused (WavetableKeyframe* keyframe)
{
    if (keyframe == nullptr)
    {
        currentKeyframe = nullptr;
        return;
    }
    auto* own = keyframeOf (modifier, keyframe);
    if (own == nullptr)
        return;
    currentKeyframe = static_cast<WaveFoldKeyframe*> (own);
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
    foldAmount.setBounds ((int) (((float) bounds.getWidth() - width) * 0.5f + (float) bounds.getX()),
                          bounds.getY() + t, (int) width, h - t);
    controlsBackground.clearLines();
    controlsBackground.recompute();
    foldAmount.redoImage();
}

void WaveFoldOverlay::sliderValueChanged (juce::Slider* slider)
{
    if (currentKeyframe == nullptr || slider != &foldAmount)
        return;
    float fold = 0.0f;
    if (! keyframeValueFrom (slider->getValue(), kMinFold, kMaxFold, fold))
        return;
    currentKeyframe->setValue (0, fold);
    announceEdit (false);
}

void WaveFoldOverlay::sliderDragEnded (juce::Slider*) { announceEdit (true); }
} // namespace brvl_lumaro
