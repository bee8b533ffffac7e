#pragma once

// The panel of a frequency filter: the component's filter style and
// normalize switch, the focused keyframe's cutoff and shape. It has no
// display editor of its own but asks for the spectrum display to be faded
// while it is shown.

#include "hosted/lumaro/interface/wavetable/TypedComponentOverlay.h"
#include "hosted/lumaro/interface/widgets/Buttons.h"
#include "hosted/lumaro/interface/widgets/ValueSelectors.h"
#include "hosted/lumaro/wavetable/SpectralModifiers.h"

namespace brvl_lumaro
{
class FrequencyFilterOverlay : public TypedComponentOverlay<FrequencyFilterModifier, FrequencyFilterModifierKeyframe, 6>
{
public:
    static constexpr float kMaxCutoff = 10.0f;

    FrequencyFilterOverlay();

    void layoutControls (juce::Rectangle<int> bounds) override;
    bool placeAmplitudeEditor (juce::Rectangle<int>) override { return true; }
    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;

    TextSelector& getStyle() { return style; }
    SynthSlider& getCutoff() { return cutoff; }
    SynthSlider& getShape() { return shape; }
    OpenGlToggleButton& getNormalize() { return normalize; }

protected:
    void loadKeyframe() override;

private:
    TextSelector style { "Filter Style" };
    SynthSlider cutoff { "Frequency Filter Cutoff" };
    SynthSlider shape { "Frequency Filter Shape" };
    OpenGlToggleButton normalize { "NORMALIZE" };
};
} // namespace brvl_lumaro
