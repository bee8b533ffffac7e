/*
 * Holds the warper's four controls by value and overrides the hooks that fill, place and read
 * them.
 */
#pragma once

// The panel of a wave warper: the focused keyframe's horizontal and
// vertical warp, and the component's two asymmetry switches.

#include "hosted/lumaro/interface/wavetable/TypedComponentOverlay.h"
#include "hosted/lumaro/interface/widgets/Buttons.h"
#include "hosted/lumaro/interface/widgets/SynthSlider.h"
#include "hosted/lumaro/wavetable/WaveModifiers.h"

namespace brvl_lumaro
{
class WaveWarpOverlay : public TypedComponentOverlay<WaveWarpModifier, WaveWarpKeyframe, 9>
{
public:
    // The limit in both directions, used for the knobs' range and again when a knob's value is
    // turned into a keyframe value.
    static constexpr float kMaxWarp = 20.0f;

    WaveWarpOverlay();

    void layoutControls (juce::Rectangle<int> bounds) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;

    SynthSlider& getHorizontalWarp() { return horizontalWarp; }
    SynthSlider& getVerticalWarp() { return verticalWarp; }
    OpenGlToggleButton& getHorizontalAsymmetric() { return horizontalAsymmetric; }
    OpenGlToggleButton& getVerticalAsymmetric() { return verticalAsymmetric; }

protected:
    // Copies from the model to the controls; the two change callbacks go the other way.
    void loadKeyframe() override;

private:
    SynthSlider horizontalWarp { "wave_warp_horizontal" };
    SynthSlider verticalWarp { "wave_warp_vertical" };
    // The name doubles as the button's text, which the constructor copies from it, so renaming
    // changes what the user sees.
    OpenGlToggleButton horizontalAsymmetric { "X Asymmetric" };
    OpenGlToggleButton verticalAsymmetric { "Y Asymmetric" };
};
} // namespace brvl_lumaro
