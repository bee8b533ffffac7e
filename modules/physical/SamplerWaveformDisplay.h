#pragma once

// The sampler card's waveform: a min/max picture of channel 0 over a
// zoomable, slidable view, the Start-End section with draggable markers, and
// the view's time span. The view lives in the module's "viewZoom" and
// "viewPos" so knobs and picture agree and the view is saved with the patch.
//
// Message thread only; the module is reached through a weak reference.

#include "modules/physical/SamplerModule.h"

namespace brimvale::physical
{
class SamplerWaveformDisplay : public juce::Component, private juce::Timer
{
public:
    explicit SamplerWaveformDisplay (SamplerModule& module);
    ~SamplerWaveformDisplay() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseMagnify (const juce::MouseEvent&, float scale) override;
    void paint (juce::Graphics&) override;

    // What the picture shows: its first sample and its length in samples.
    double getViewStart() const noexcept { return viewStart; }
    double getViewLength() const noexcept { return viewLength; }

    // The line over the waveform: the view's time span, and a hint while the
    // whole sample is in view.
    juce::String viewText() const;

    // Minutes, a colon and seconds with one decimal (5.3 s reads 0:05.3,
    // 720 s reads 12:00.0).
    static juce::String timeText (double seconds);

private:
    void timerCallback() override;

    SamplerModule* get() const;
    bool hasSample() const;
    double length() const;
    float screenX (double position) const;
    double sampleAt (int x) const;
    int markerAt (int x) const;
    void buildPeaks();
    void clampView();
    void zoomAround (int x, double newLength);
    void pushView();
    void pullView();

    juce::WeakReference<SynthModule> module;
    std::shared_ptr<juce::AudioBuffer<float>> sample;
    double rate = 44100.0;
    std::vector<std::pair<float, float>> peaks; // min, max of each 256 samples
    double viewStart = 0.0, viewLength = 1.0, anchor = 0.0;
    int dragMode = 0; // 1 Start, 2 End, 3 slide
    int seenVersion = -1;
    float lastStart = -1.0f, lastEnd = -1.0f, lastZoom = -1.0f, lastPos = -1.0f;
};
} // namespace brimvale::physical
