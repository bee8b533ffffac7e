#pragma once

// The live position of one modulated control: a ring outside a knob's arc,
// or a bar along a slider or beside a text control, from the control's own
// value to where the engine has moved it, once per channel. The modulation
// manager owns one per modulatable control and draws them every frame.
//
// Message thread only. The values come from the engine's readouts, which
// the audio thread publishes once per block without locks.

#include <juce_gui_basics/juce_gui_basics.h>

namespace brvl_lumaro
{
namespace rozoz
{
struct StatusProbe;
}
class SynthSlider;

class ModulationMeter : public juce::Component
{
public:
    // The mono readout is required; the poly one is null for a control that
    // has no per-voice modulation.
    ModulationMeter (const rozoz::StatusProbe* mono, const rozoz::StatusProbe* poly, SynthSlider* control);

    SynthSlider* getControl() const { return control; }
    void setModulated (bool m) { modulated = m; }
    bool isModulated() const { return modulated; }
    bool isRotary() const { return rotary; }

    // Where the engine holds the control now, as proportions of its range,
    // left and right channel. The per-voice part counts only while voices
    // play; a lane without a value counts as none.
    juce::Point<float> modulatedPosition (bool voicesActive) const;
    // The span a connection of this amount sweeps from the control's own
    // position (centred on it when bipolar), clipped to the range.
    juce::Range<float> amountRange (float amount, bool bipolar) const;

    // Drawing, in the coordinates of the meter's parent.
    void drawModulation (juce::Graphics& g, bool voicesActive, juce::Colour left, juce::Colour right,
                         float thickness) const;
    void drawRange (juce::Graphics& g, juce::Range<float> range, juce::Colour colour, float thickness) const;

    void paint (juce::Graphics&) override {}

private:
    float controlPosition() const;
    float toProportion (float value) const;
    void drawSpan (juce::Graphics& g, float from, float to, juce::Colour colour, float thickness, int lane) const;

    const rozoz::StatusProbe* mono;
    const rozoz::StatusProbe* poly;
    SynthSlider* control;
    bool rotary;
    bool modulated = false;
};
} // namespace brvl_lumaro
