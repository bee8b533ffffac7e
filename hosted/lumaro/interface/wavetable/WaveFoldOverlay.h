#pragma once

// The panel of a wave folder: one knob for the focused keyframe's fold
// amount.

#include "hosted/lumaro/interface/wavetable/WavetableComponentOverlay.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"
#include "hosted/lumaro/wavetable/WaveModifiers.h"

namespace brvl_lumaro
{
class WaveFoldOverlay : public WavetableComponentOverlay
{
public:
    static constexpr float kMinFold = 1.0f, kMaxFold = 32.0f;

    WaveFoldOverlay();

    // Edits `component` from now on; no keyframe is current until the
    // organizer focuses one.
    void bindComponent (WaveFoldModifier* component);
    void keyframeFocused (WavetableKeyframe* keyframe) override;
    void layoutControls (juce::Rectangle<int> bounds) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;

    WaveFoldModifier* getModifier() const { return modifier; }
    WaveFoldKeyframe* getCurrentKeyframe() const { return currentKeyframe; }
    SynthSlider& getFoldAmount() { return foldAmount; }

protected:
    void bindEditedComponent (WavetableComponent* component) override;

private:
    WaveFoldModifier* modifier = nullptr;
    WaveFoldKeyframe* currentKeyframe = nullptr;
    SynthSlider foldAmount { "wave_fold_amount" };
};
} // namespace brvl_lumaro
