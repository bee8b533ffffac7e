#pragma once

// The live position of one modulated control: the range from the control's
// own value to where the engine has moved it, once for the left and once
// for the right channel, as ring sectors outside a knob's arc or as a bar
// along a slider or beside a text control. A meter draws nothing itself:
// it writes the corners and the four values of its quad in a quad set that
// the modulation manager owns and draws (ring sectors for knobs, bars for
// the rest), and it fills the one-quad amount display that shows the range
// a connection's amount sweeps.
//
// Message thread only. The values come from the engine's readouts, which
// the audio thread publishes once per block without locks.

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace brvl_lumaro
{
namespace rozoz
{
struct StatusProbe;
}
class OpenGlMultiQuad;
class SynthSlider;

class ModulationMeter : public juce::Component
{
public:
    // 0.8 of a turn, centred on the top: where a knob's arc ends.
    static constexpr float kMaxArc = 2.5132742f;

    // The mono readout may be null (the meter then keeps its last value);
    // the poly one is null for a control without per-voice modulation.
    ModulationMeter (const rozoz::StatusProbe* mono, const rozoz::StatusProbe* poly, SynthSlider* destination,
                     OpenGlMultiQuad* quads, int index);

    SynthSlider* getControl() const { return destination; }
    OpenGlMultiQuad* getQuads() const { return quads; }
    int getQuadIndex() const { return index; }
    void setModulated (bool m) { modulated = m; }
    bool isModulated() const { return modulated; }
    bool isRotary() const { return rotary; }

    // Reads the engine's value (adding the per-voice part with `usePoly`)
    // and rewrites the quad's corners and range values.
    void updateDrawing (bool usePoly);
    void setActive (bool active);
    void setVertices();
    void collapseVertices();
    // The drawn part of the meter, in its own coordinates.
    juce::Rectangle<float> getMeterBounds() const;
    // The range a connection of this amount sweeps from the control's own
    // position (centred on it when bipolar), into a one-quad set drawn over
    // this meter.
    void setModulationAmountQuad (OpenGlMultiQuad& quad, float amount, bool bipolar) const;
    void setAmountQuadVertices (OpenGlMultiQuad& quad) const;

    // The engine's value as a proportion of the control's range, per lane.
    float getModulationPercent (int lane) const { return modulationPercent[(size_t) juce::jlimit (0, 3, lane)]; }

    void resized() override;
    void paint (juce::Graphics&) override {}

private:
    bool isTextDestination() const;
    bool isCurveDestination() const;
    bool isHorizontalDestination() const;
    void writeCorners();
    // A proportion of the range as the angle a knob's ring shows it at.
    float toAngle (float proportion) const;

    const rozoz::StatusProbe* mono;
    const rozoz::StatusProbe* poly;
    SynthSlider* destination;
    OpenGlMultiQuad* quads;
    int index;
    std::array<float, 4> currentValue {};
    std::array<float, 4> modulationPercent {};
    bool modulated = false;
    bool rotary = false;
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
};
} // namespace brvl_lumaro
