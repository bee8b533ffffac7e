#pragma once

// The card of the Periodogram: per pixel column, the level of each input's
// newest analysed frame, smoothed over frames with a slowly falling or held
// envelope; drawn as a graph, as bars or as reassigned columns, or Cyan minus
// Pink about a centre line, with grids, a legend and a press-and-hold
// readout. Message thread only; it takes the module's results under the
// module's lock and copies them before any work.

#include "modules/spectral/SpectrumCompareModule.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace brimvale::spectral
{
class SpectrumCompareView : public juce::Component, private juce::Timer
{
public:
    explicit SpectrumCompareView (SpectrumCompareModule& module);
    ~SpectrumCompareView() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    // One timer tick: takes fresh results and updates the traces.
    void refresh();

    // Geometry of the current size and knobs.
    int plotWidth() const noexcept { return std::max (0, getWidth() - 4); }
    int plotHeight() const noexcept { return std::max (0, getHeight() - 18); }
    float frequencyToX (float hz) const noexcept;
    float frequencyAt (float fraction) const noexcept;
    float levelToY (float db) const noexcept;

    juce::String readoutText() const;
    void showReadoutAt (juce::Point<float> position);
    void clearEnvelopes();

    const std::vector<float>& getTrace (int input) const { return traces[(size_t) input]; }
    const std::vector<float>& getEnvelope (int input) const { return envelopes[(size_t) input]; }
    bool isReadoutVisible() const noexcept { return readoutVisible; }

private:
    void timerCallback() override { refresh(); }
    SpectrumCompareModule* getModule() const noexcept;
    float knobValue (int index) const noexcept;
    void frequencyRange (float& lo, float& hi, bool& logAxis) const noexcept;
    float fraction (float hz) const noexcept;
    void emptyTraces();
    void takeColumns (int input, int width, bool reassign);

    juce::WeakReference<SynthModule> module;
    std::array<std::vector<float>, 3> traces, envelopes;
    std::vector<float> columns;
    SpectrumCompareModule::ChannelResult taken;
    int lastPlotWidth = 0;
    bool lastReassign = false, lastLogAxis = false;
    float lastMaxFrequency = 0.0f, lastMinFrequency = 0.0f;
    float mouseX = 0.0f, mouseY = 0.0f;
    bool readoutVisible = false;
    juce::uint32 readoutHideAt = 0;
};
} // namespace brimvale::spectral
