#pragma once

// The two pictures of an oscillator's unison voices: the viewer in the
// oscillator panel (one bar per voice at its detune position) and the
// spread picture of the advanced panel (three rows of bars: where each
// voice sits in wave frame, spectral morph and distortion amount). Both
// follow their knobs and, while the frame animates, the engine's live
// modulated values (`liveValue`). Message thread only.

#include "hosted/lumaro/interface/widgets/OpenGlLineRenderer.h"

namespace brvl_lumaro
{
class SynthSlider;

class UnisonViewer : public BarRenderer
{
public:
    static constexpr int kMaxVoices = 16;

    explicit UnisonViewer (int oscillatorIndex);
    void render (OpenGlWrapper& wrapper, bool animate) override;
    // The bars for the current values (what render draws).
    void updateBars (bool animate = false);

    void setVoicesSlider (SynthSlider* s) { voices = s; }
    void setDetuneSlider (SynthSlider* s) { detune = s; }
    void setDetunePowerSlider (SynthSlider* s) { detunePower = s; }

private:
    [[maybe_unused]] int index;
    SynthSlider* voices = nullptr;
    SynthSlider* detune = nullptr;
    SynthSlider* detunePower = nullptr;
};

class SpreadVisualizer : public BarRenderer
{
public:
    static constexpr int kBarsPerRow = 16;
    static constexpr int kRows = 3;

    explicit SpreadVisualizer (int oscillatorNumber);
    void render (OpenGlWrapper& wrapper, bool animate) override;
    void paintBackground (juce::Graphics& g) override;
    // The bars for the current values; false when nothing is drawn (fewer
    // than three voices or no voices knob). Of each pair of bars the first
    // shows the left lane and the second the right one.
    bool updateBars (bool animate = false);

    void setVoicesSlider (SynthSlider* s) { voices = s; }
    void setFrameSlider (SynthSlider* s) { frame = s; }
    void setSpectralMorphSlider (SynthSlider* s) { morph = s; }
    void setDistortionSlider (SynthSlider* s) { distortion = s; }
    void setFrameSpreadSlider (SynthSlider* s) { frameSpread = s; }
    void setSpectralMorphSpreadSlider (SynthSlider* s) { morphSpread = s; }
    void setDistortionSpreadSlider (SynthSlider* s) { distortionSpread = s; }

private:
    [[maybe_unused]] int number;
    SynthSlider *voices = nullptr, *frame = nullptr, *morph = nullptr, *distortion = nullptr;
    SynthSlider *frameSpread = nullptr, *morphSpread = nullptr, *distortionSpread = nullptr;
};
} // namespace brvl_lumaro
