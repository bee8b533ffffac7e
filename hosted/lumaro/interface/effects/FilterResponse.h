#pragma once

// The response display of a filter: the magnitude response of the filter
// exactly as the engine's models set themselves up for the shown settings.
// The display owns its own instance of each of the eight models and runs
// their set-up on the message thread (the audio thread's filters are never
// touched), then evaluates the model's response at 512 points. Dragging
// moves the cutoff and the resonance (the formant position for the formant
// model); the wheel does the same.

#include "hosted/lumaro/engine/PolyFloat.h"
#include "hosted/lumaro/interface/effects/ResponseDisplays.h"

#include <memory>

namespace brvl_lumaro
{
namespace rozoz
{
class CombFilter;
class DigitalSvf;
class DiodeFilter;
class DirtyFilter;
class FormantFilter;
class LadderFilter;
class PhaserFilter;
class SallenKeyFilter;
struct FilterControls;
} // namespace rozoz

class FilterResponse : public OpenGlLineRenderer
{
public:
    static constexpr int kResolution = 512;
    enum Model { kAnalog, kDirty, kLadder, kDigital, kDiode, kFormant, kComb, kPhaser, kNumModels };
    enum SliderId
    {
        kCutoff,
        kResonance,
        kFormantX,
        kFormantY,
        kMix,
        kBlend,
        kBlendTranspose,
        kFormantTranspose,
        kFormantResonance,
        kFormantSpread,
        kNumSliders
    };

    FilterResponse();
    // A response drawn with `numPoints` points across the width.
    explicit FilterResponse (int numPoints);
    ~FilterResponse() override;

    void render (OpenGlWrapper& wrapper, bool animate) override;
    void paintBackground (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    void setSlider (int id, SynthSlider* slider) { sliders[(size_t) id] = slider; }
    void setModel (int m) { model = m; }
    int getModel() const { return model; }
    void setStyle (int s) { style = s; }
    void setActive (bool a) { active = a; }
    bool isActive() const { return active; }
    void resized() override;

    // The evaluator kind of a model and style (-1: none, drawn flat).
    static int typeFor (int model, int style);
    // Sets up the model from the shown settings and gives the evaluator's
    // inputs for one lane.
    response::Inputs inputsFor (int model, int lane);
    // Fills the points from the current model for one lane.
    void computeCurve (int lane);
    // Reads the shown settings anew (while the display is active and
    // animates, where the engine holds each control: its voice-wide value
    // plus, while voices play, the newest voice's own modulation); true when
    // any lane, the model or the style changed since the last reading.
    bool updateFilterState();
    // Whether the left and the right channel are set differently.
    bool channelsDiffer() const;
    // How many times the curve was evaluated (for each channel drawn).
    int getCurvesComputed() const { return curvesComputed; }

private:
    // The shown value of a knob in all four lanes.
    rozoz::poly_float totalValue (int id, float fallback) const;
    void fillControls (rozoz::FilterControls& controls) const;

    // What the curve was last computed from: cutoff, mix, resonance, blend,
    // transpose, formant X and Y, lane by lane.
    enum { kShownCutoff, kShownMix, kShownResonance, kShownBlend, kShownTranspose, kShownX, kShownY, kNumShown };
    std::array<std::array<float, 4>, kNumShown> shown {};
    int lastModel = -1, lastStyle = -1;
    bool animateFlag = false;
    bool stale = true;
    int curvesComputed = 0;

    std::array<SynthSlider*, kNumSliders> sliders {};
    int model = 0, style = 0;
    // On until the owning section says otherwise (it tells the display only
    // when its power changes).
    bool active = true;
    juce::Point<int> lastMouse;
    std::unique_ptr<rozoz::SallenKeyFilter> analog;
    std::unique_ptr<rozoz::CombFilter> combFilter;
    std::unique_ptr<rozoz::DigitalSvf> digital;
    std::unique_ptr<rozoz::DiodeFilter> diode;
    std::unique_ptr<rozoz::DirtyFilter> dirty;
    std::unique_ptr<rozoz::FormantFilter> formant;
    std::unique_ptr<rozoz::LadderFilter> ladder;
    std::unique_ptr<rozoz::PhaserFilter> phaserFilter;
};

// The response of the distortion's filter: the digital model in its plain
// style, both channels drawn while the filter is in the chain.
class DistortionFilterResponse : public FilterResponse
{
public:
    static constexpr int kResolution = 256;
    DistortionFilterResponse();
    void render (OpenGlWrapper& wrapper, bool animate) override;
};
} // namespace brvl_lumaro
