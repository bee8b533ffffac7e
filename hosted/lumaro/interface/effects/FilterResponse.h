#pragma once

// The response display of a filter: the magnitude response of the filter
// exactly as the engine's models set themselves up for the shown settings.
// The display owns its own instance of each of the eight models and runs
// their set-up on the message thread (the audio thread's filters are never
// touched), then evaluates the model's response at 512 points. Dragging
// moves the cutoff and the resonance (the formant position for the formant
// model); the wheel does the same.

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
    ~FilterResponse() override;

    void render (OpenGlWrapper& wrapper, bool animate) override;
    void paintBackground (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    void setSlider (int id, SynthSlider* slider) { sliders[(size_t) id] = slider; }
    void setModel (int m) { model = m; }
    int getModel() const { return model; }
    void setStyle (int s) { style = s; }
    void setActive (bool a) { active = a; }
    bool isActive() const { return active; }

    // The evaluator kind of a model and style (-1: none, drawn flat).
    static int typeFor (int model, int style);
    // Sets up the model from the shown settings and gives the evaluator's
    // inputs for one lane.
    response::Inputs inputsFor (int model, int lane);
    // Fills the points from the current model for one lane.
    void computeCurve (int lane);

private:
    // The value a knob shows on one channel (lane).
    float sliderValue (int id, float fallback, int lane = 0) const;
    void fillControls (rozoz::FilterControls& controls, int lane) const;

    std::array<SynthSlider*, kNumSliders> sliders {};
    int model = 0, style = 0;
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
    DistortionFilterResponse();
    void render (OpenGlWrapper& wrapper, bool animate) override;
};
} // namespace brvl_lumaro
