#pragma once

// The panel of a phase shifter: the component's harmonic phase style, the
// focused keyframe's phase (dragged in either of two phase editors, a large
// one over the waveform display and a compact one in the strip, which
// always show the same phase) and its mix.

#include "hosted/lumaro/interface/wavetable/PhaseEditor.h"
#include "hosted/lumaro/interface/wavetable/WavetableComponentOverlay.h"
#include "hosted/lumaro/interface/widgets/ValueSelectors.h"
#include "hosted/lumaro/wavetable/SpectralModifiers.h"

namespace brvl_lumaro
{
class PhaseModifierOverlay : public WavetableComponentOverlay, public PhaseEditor::Listener
{
public:
    PhaseModifierOverlay();

    void bindComponent (PhaseModifier* component);
    void keyframeFocused (WavetableKeyframe* keyframe) override;
    void layoutControls (juce::Rectangle<int> bounds) override;
    bool placeTimeDomainEditor (juce::Rectangle<int> area) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;
    void phaseEdited (float phase, bool finished) override;

    PhaseModifier* getModifier() const { return modifier; }
    PhaseModifierKeyframe* getCurrentKeyframe() const { return currentKeyframe; }
    PhaseEditor& getDisplayEditor() { return displayEditor; }
    PhaseEditor& getStripEditor() { return stripEditor; }
    TextSelector& getStyle() { return style; }
    SynthSlider& getMix() { return mix; }

protected:
    void bindEditedComponent (WavetableComponent* component) override;

private:
    PhaseModifier* modifier = nullptr;
    PhaseModifierKeyframe* currentKeyframe = nullptr;
    PhaseEditor displayEditor, stripEditor;
    TextSelector style { "Harmonic Phase" };
    SynthSlider mix { "Phase Mix" };
};
} // namespace brvl_lumaro
