#pragma once

// The global panel's two small screens: the LFO wave after its delay and
// fade-in, and one note's pitch envelope held until it settles and released.
// Both are worked out from the voice's settings, not measured from the sound,
// and poll those settings on the message thread, repainting only on a change.
//
// Threads: message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

namespace brvl_opaltone::opltui
{
// The LFO screen's words for wave, speed, delay, pitch and amp depth and sensitivity.
struct LfoScopeTexts
{
    juce::String readout, footerLeft, footerRight;
    float vibratoCents = 0.0f;
    double delaySeconds = 0.0, fadeSeconds = 0.0;
    bool lit = false;
};
LfoScopeTexts lfoScopeTexts (int wave, int speed, int delay, int pitchDepth, int ampDepth, int sensitivity);

// The S/H wave's level (-1..1) through one cycle of the LFO, the same every time.
double sampleHoldLevel (int cycle) noexcept;

// One note of the pitch envelope, one value per 1/1500 s: key down, then release.
struct PitchEgPlot
{
    bool flat = true;
    std::vector<float> samples;
    double keyOffTime = 0.5, windowSeconds = 1.0, rangeSemitones = 1.0;
};
PitchEgPlot simulatePitchEgPlot (const int rates[4], const int levels[4]);
juce::String pitchEgRangeText (const PitchEgPlot&);
juce::String pitchEgWindowText (double windowSeconds);

class LfoScope : public juce::Component, public juce::Timer
{
public:
    LfoScope();
    void paint (juce::Graphics&) override;
    void timerCallback() override;

    std::function<int (int index)> valueSource;
    std::function<bool()> syncSource;

private:
    std::array<int, 7> seen {};
};

class PitchEgScope : public juce::Component, public juce::Timer
{
public:
    PitchEgScope();
    void paint (juce::Graphics&) override;
    void timerCallback() override;

    std::function<int (int index)> valueSource;
    const PitchEgPlot& plot() const noexcept { return shown; }

private:
    std::array<int, 8> seen {};
    bool seenValid = false;
    PitchEgPlot shown;
};
} // namespace brvl_opaltone::opltui
