#pragma once

// The panel of a slew limiter: the focused keyframe's up and down limits.

#include "hosted/lumaro/interface/wavetable/TypedComponentOverlay.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"
#include "hosted/lumaro/wavetable/WaveModifiers.h"

namespace brvl_lumaro
{
class SlewLimiterOverlay : public TypedComponentOverlay<SlewLimitModifier, SlewLimitKeyframe, 7>
{
public:
    SlewLimiterOverlay();

    void layoutControls (juce::Rectangle<int> bounds) override;
    void sliderValueChanged (juce::Slider* slider) override;

    SynthSlider& getUpLimit() { return upLimit; }
    SynthSlider& getDownLimit() { return downLimit; }

protected:
    void loadKeyframe() override;

private:
    SynthSlider upLimit { "up_slew_limit" };
    SynthSlider downLimit { "down_slew_limit" };
};
} // namespace brvl_lumaro
