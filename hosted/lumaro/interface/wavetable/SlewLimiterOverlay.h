#pragma once

// The panel of a slew limiter: the focused keyframe's up and down limits.

#include "hosted/lumaro/interface/wavetable/WavetableComponentOverlay.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"
#include "hosted/lumaro/wavetable/WaveModifiers.h"

namespace brvl_lumaro
{
class SlewLimiterOverlay : public WavetableComponentOverlay
{
public:
    SlewLimiterOverlay();

    void bindComponent (SlewLimitModifier* component);
    void keyframeFocused (WavetableKeyframe* keyframe) override;
    void layoutControls (juce::Rectangle<int> bounds) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;

    SlewLimitModifier* getModifier() const { return modifier; }
    SlewLimitKeyframe* getCurrentKeyframe() const { return currentKeyframe; }
    SynthSlider& getUpLimit() { return upLimit; }
    SynthSlider& getDownLimit() { return downLimit; }

protected:
    void bindEditedComponent (WavetableComponent* component) override;

private:
    SlewLimitModifier* modifier = nullptr;
    SlewLimitKeyframe* currentKeyframe = nullptr;
    SynthSlider upLimit { "up_slew_limit" };
    SynthSlider downLimit { "down_slew_limit" };
};
} // namespace brvl_lumaro
