#pragma once

// Displays of what the engine puts out, frame by frame: one channel of the
// output level meter (a gradient bar up to the peak and a hold line) and
// the oscilloscope (the recent output of both channels). They read the
// engine's status outputs and the synth's oscilloscope memory on the
// message thread without locks (a frame may mix two blocks).

#include "hosted/lumaro/interface/widgets/OpenGlLineRenderer.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace brvl_lumaro
{
class PeakMeterViewer : public OpenGlComponent
{
public:
    explicit PeakMeterViewer (bool left);
    static std::unique_ptr<PeakMeterViewer> create (bool left) { return std::make_unique<PeakMeterViewer> (left); }

    void render (OpenGlWrapper& wrapper, bool animate) override;
    void paintBackground (juce::Graphics& g) override;

    // Where a linear peak lies on the meter, in normalised coordinates
    // (-1 left edge; 0 dB at 0.865 of the width).
    static float position (float peak);
    float getClipAmount() const { return clipAmount; }

private:
    void drawBar (juce::Graphics& g, float from, float to);

    bool left;
    juce::Colour barFrom, barTo;
    float clipAmount = 0.0f;
};

class Oscilloscope : public OpenGlLineRenderer
{
public:
    static constexpr int kResolution = 512;

    Oscilloscope();

    void render (OpenGlWrapper& wrapper, bool animate) override;
    // The synth whose memory the scope shows (null: the last picture stays).
    void setOscilloscopeMemory (const SynthBase* memory) { source = memory; }
    const SynthBase* getOscilloscopeMemory() const { return source; }

private:
    const SynthBase* source = nullptr;
};

// The smoothed spectrum of the output, both channels, on a logarithmic
// frequency axis over a grid of frequency lines.
class Spectrogram : public OpenGlLineRenderer
{
public:
    static constexpr int kResolution = 300;
    static constexpr int kFftOrder = 14;
    static constexpr int kFftSize = 1 << kFftOrder;

    Spectrogram();
    static std::unique_ptr<Spectrogram> create() { return std::make_unique<Spectrogram>(); }

    void render (OpenGlWrapper& wrapper, bool animate) override;
    void paintBackground (juce::Graphics& g) override;

    // The synth's output, or with `equalizerInput` what its equalizer hears.
    void setAudioMemory (const SynthBase* memory, bool equalizerInput = false)
    {
        source = memory;
        readsEqualizer = equalizerInput;
    }
    const SynthBase* getAudioMemory() const { return source; }
    void setOversampleAmount (int amount) { oversample = std::max (1, amount); }
    void setMinFrequency (float f) { minFrequency = f; }
    void setMaxFrequency (float f) { maxFrequency = f; }
    float getMinFrequency() const { return minFrequency; }
    float getMaxFrequency() const { return maxFrequency; }
    void setMinDb (float db) { minDb = db; }
    void setMaxDb (float db) { maxDb = db; }
    void paintBackgroundLines (bool paint) { backgroundLines = paint; }
    float getAmplitude (int channel, int point) const { return amplitudes[(size_t) channel][(size_t) point]; }

private:
    void analyse (int channel);
    void drawCurve (OpenGlWrapper& wrapper, int channel);

    int sampleRate = 44100;
    int oversample = 1;
    float minFrequency = 9.2f, maxFrequency = 21000.0f, minDb = -50.0f, maxDb = 0.0f;
    bool backgroundLines = true;
    bool readsEqualizer = false;
    std::vector<float> transform;
    std::array<std::vector<float>, 2> amplitudes;
    const SynthBase* source = nullptr;
    juce::dsp::FFT fft { kFftOrder };
};
} // namespace brvl_lumaro
