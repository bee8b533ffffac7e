#pragma once

// The panel of a wave window: the component's window shape, and the
// focused keyframe's two edges, dragged over the waveform display in a
// window editor and mirrored in two bar sliders.

#include "hosted/lumaro/interface/wavetable/TypedComponentOverlay.h"
#include "hosted/lumaro/interface/wavetable/WaveWindowEditor.h"
#include "hosted/lumaro/interface/widgets/ValueSelectors.h"
#include "hosted/lumaro/wavetable/WaveModifiers.h"

namespace brvl_lumaro
{
class WaveWindowOverlay : public TypedComponentOverlay<WaveWindowModifier, WaveWindowKeyframe, 5>,
                          public WaveWindowEditor::Listener
{
public:
    WaveWindowOverlay();

    void layoutControls (juce::Rectangle<int> bounds) override;
    bool placeTimeDomainEditor (juce::Rectangle<int> area) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void windowEdgeEdited (bool leftEdge, bool finished) override;

    WaveWindowEditor& getWindowEditor() { return editor; }
    TextSelector& getShape() { return shape; }
    SynthSlider& getLeftPosition() { return leftPosition; }
    SynthSlider& getRightPosition() { return rightPosition; }

protected:
    void loadKeyframe() override;
    void keyframeLost() override;

private:
    void showEdges (float left, float right);

    WaveWindowEditor editor;
    TextSelector shape { "Window Shape" };
    SynthSlider leftPosition { "Left Position" };
    SynthSlider rightPosition { "Right Position" };
};
} // namespace brvl_lumaro
