#pragma once

// The panel of a phase shifter: the component's harmonic phase style, the
// focused keyframe's phase (dragged in either of two phase editors, a large
// one over the waveform display and a compact one in the strip, which
// always show the same phase) and its mix.

#include "hosted/lumaro/interface/wavetable/PhaseEditor.h"
#include "hosted/lumaro/interface/wavetable/TypedComponentOverlay.h"
#include "hosted/lumaro/interface/widgets/ValueSelectors.h"
#include "hosted/lumaro/wavetable/SpectralModifiers.h"

namespace brvl_lumaro
{
class PhaseModifierOverlay : public TypedComponentOverlay<PhaseModifier, PhaseModifierKeyframe, 4>,
                             public PhaseEditor::Listener
{
public:
    PhaseModifierOverlay();

    void layoutControls (juce::Rectangle<int> bounds) override;
    bool placeTimeDomainEditor (juce::Rectangle<int> area) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void phaseEdited (float phase, bool finished) override;

    PhaseEditor& getDisplayEditor() { return displayEditor; }
    PhaseEditor& getStripEditor() { return stripEditor; }
    TextSelector& getStyle() { return style; }
    SynthSlider& getMix() { return mix; }

protected:
    void loadKeyframe() override;
    void keyframeLost() override;

private:
    PhaseEditor displayEditor, stripEditor;
    TextSelector style { "Harmonic Phase" };
    SynthSlider mix { "Phase Mix" };
};
} // namespace brvl_lumaro
