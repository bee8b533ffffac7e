#pragma once

// Card views of the FM engine's envelope, pitch envelope and LFO. Each reads
// only the knob values of the module it shows (through a weak reference) and
// simulates the shape on the message thread; none takes mouse input.

#include "engine/SynthModule.h"

#include <vector>

namespace brimvale::dxui
{
// Linear resampling to max(n, 32) entries, `fill` where there is nothing to resample.
std::vector<float> resampleCurve (const std::vector<float>& values, int n, float fill);
void drawEnvelopeCurve (juce::Graphics& g, const std::vector<float>& points, juce::Rectangle<float> plot,
                        const std::function<float (float)>& mapping);
void drawKeyOffMarker (juce::Graphics& g, juce::Rectangle<float> plot, float x);

struct EnvelopeShape
{
    std::vector<float> samples; // dB, one per 0.5 ms
    float keyOffTime = 0.0f, totalTime = 0.0f;
};

// The operator envelope for a key held until it settles, then released (note 60).
EnvelopeShape simulateEnvelope (const int rates[4], const int levels[4], int rateScale);

struct PitchShape
{
    std::vector<float> samples; // semitones, one per ms
    float keyOffTime = 0.0f, totalTime = 0.0f, range = 2.0f;
    bool noMovement = true;
};

PitchShape simulatePitchEnvelope (const int rates[4], const int levels[4]);

class EnvelopeView : public juce::Component, private juce::Timer
{
public:
    explicit EnvelopeView (brimvale::SynthModule& module);
    ~EnvelopeView() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    // What the timer does: reads the knobs and rebuilds the shape when they changed.
    void refresh();

    const EnvelopeShape& getShape() const noexcept { return shape; }
    const std::vector<float>& getPoints() const noexcept { return points; }
    const juce::String& getSignature() const noexcept { return signature; }

private:
    void timerCallback() override { refresh(); }

    juce::WeakReference<brimvale::SynthModule> module;
    EnvelopeShape shape;
    std::vector<float> points;
    juce::String signature;
};

class PitchEnvView : public juce::Component, private juce::Timer
{
public:
    explicit PitchEnvView (brimvale::SynthModule& module);
    ~PitchEnvView() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    // What the timer does: reads the knobs and rebuilds the shape when they changed.
    void refresh();

    float getRange() const noexcept { return range; }
    bool hasNoMovement() const noexcept { return noMovement; }
    float getKeyOffTime() const noexcept { return keyOffTime; }
    float getTotalTime() const noexcept { return totalTime; }
    const std::vector<float>& getPoints() const noexcept { return points; }

private:
    void timerCallback() override { refresh(); }

    juce::WeakReference<brimvale::SynthModule> module;
    std::vector<float> samples, points;
    float keyOffTime = 0.0f, totalTime = 0.0f, range = 12.0f;
    bool noMovement = true;
    juce::String signature;
};

class LfoView : public juce::Component, private juce::Timer
{
public:
    explicit LfoView (brimvale::SynthModule& module);
    ~LfoView() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    // What the timer does: reads the knobs and rebuilds the shape when they changed.
    void refresh();

    const std::vector<float>& getSamples() const noexcept { return samples; }
    const juce::String& getLabel() const noexcept { return label; }
    float getWindowSeconds() const noexcept { return window; }

private:
    void timerCallback() override { refresh(); }

    juce::WeakReference<brimvale::SynthModule> module;
    std::vector<float> samples;
    juce::String label, signature;
    float window = 2.0f;
};
} // namespace brimvale::dxui
