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

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>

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
struct Output;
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

    using OutputMap = std::map<std::string, rozoz::Output*>;

    // A voice filter's display: the engine outputs of its controls, named
    // "filter_<index>_<control>", voice-wide from `mono` and per voice from
    // `poly`.
    FilterResponse (int index, const OutputMap& mono, const OutputMap& poly);
    // The effects filter's display: "filter_<suffix>_<control>" from `mono`
    // alone.
    FilterResponse (const juce::String& suffix, const OutputMap& mono);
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
    // The name of a knob's control, and the engine's voice-wide and
    // per-voice outputs of it (null where the maps held none).
    const std::string& getControlName (int id) const { return controlNames[(size_t) id]; }
    std::pair<const rozoz::Output*, const rozoz::Output*> getOutputs (int id) const { return outputs[(size_t) id]; }

private:
    FilterResponse (const std::string& prefix, const OutputMap& mono, const OutputMap* poly);

    // The shown value of a knob in all four lanes: while the display is on
    // and animates and the engine's output of the control runs, where the
    // engine holds the control (its voice-wide output plus, while voices
    // play, the per-voice one); otherwise the knob's value.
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
    std::array<std::string, kNumSliders> controlNames;
    std::array<std::pair<const rozoz::Output*, const rozoz::Output*>, kNumSliders> outputs {};
    int model = 0, style = 0;
    // Off until the owning section sets it.
    bool active = false;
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
// style, set up by a model of its own from the filter's cutoff, resonance
// and blend (the engine's modulated outputs while modulated, else the
// knobs'), drawn anew every frame. A drag moves the cutoff (right) and the
// resonance (up).
class DistortionFilterResponse : public OpenGlLineRenderer
{
public:
    static constexpr int kResolution = 256;
    explicit DistortionFilterResponse (const std::map<std::string, rozoz::Output*>& monoModulations);
    ~DistortionFilterResponse() override;

    void render (OpenGlWrapper& wrapper, bool animate) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

    void setSliders (SynthSlider* cutoff, SynthSlider* resonance, SynthSlider* blend);
    void setActive (bool a) { active = a; }
    bool isActive() const { return active; }
    // Reads cutoff, resonance and blend as the engine holds them.
    void updateState();
    // The evaluator's inputs for one lane, from the model's set-up of the state.
    response::Inputs inputsFor (int lane);
    // Fills the points for one lane from the state as it was last read.
    void computeResponse (int lane);

private:
    SynthSlider *cutoffSlider = nullptr, *resonanceSlider = nullptr, *blendSlider = nullptr;
    const rozoz::Output *cutoffOutput = nullptr, *resonanceOutput = nullptr, *blendOutput = nullptr;
    std::unique_ptr<rozoz::DigitalSvf> filter;
    rozoz::poly_float cutoff = 0.0f, resonance = 0.0f, blend = 0.0f;
    juce::Point<int> lastMouse;
    bool active = true;
};
} // namespace brvl_lumaro
