#pragma once

// The panel of a wave folder: one knob for the focused keyframe's fold
// amount.

#include "hosted/lumaro/interface/wavetable/TypedComponentOverlay.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"
#include "hosted/lumaro/wavetable/WaveModifiers.h"

namespace brvl_lumaro
{
class WaveFoldOverlay : public TypedComponentOverlay<WaveFoldModifier, WaveFoldKeyframe, 8>
{
public:
    static constexpr float kMinFold = 1.0f, kMaxFold = 32.0f;

    WaveFoldOverlay();

    void layoutControls (juce::Rectangle<int> bounds) override;
    void sliderValueChanged (juce::Slider* slider) override;

    SynthSlider& getFoldAmount() { return foldAmount; }

protected:
    void loadKeyframe() override;

private:
    SynthSlider foldAmount { "wave_fold_amount" };
};
} // namespace brvl_lumaro
