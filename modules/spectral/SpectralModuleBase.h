#pragma once

// The shared engine of the FFT bin-operation effects: a stereo input cut into
// Hann-windowed frames at four-fold overlap, each channel's half spectrum
// handed to the subclass's per-bin rule, transformed back and overlap-added,
// then mixed with the equally delayed dry signal. Every subclass is shaped by
// one drawn curve: 64 hidden parameters spread over the bins on a log
// frequency axis and edited on the card by SpectralCurveEditor.
//
// Threads: process and beginBlock run on the audio thread; setParameter on the
// message thread, handing over through the atomic `dirty` flag only.
// `displayBands` is written by the audio thread and read by the card.

#include "engine/RealFft.h"
#include "engine/SynthModule.h"

#include <array>
#include <atomic>
#include <complex>
#include <memory>

namespace brimvale
{
// Real transforms of 512 to 4096 points. Every size is planned when the object
// is made, so switching between them on the audio thread allocates nothing.
class SpectralFft
{
public:
    static constexpr int minOrder = 9, maxOrder = 12;

    SpectralFft();

    // Order clamped to 9..12.
    void setOrder (int newOrder) noexcept;
    int getOrder() const noexcept { return order; }
    int getSize() const noexcept { return 1 << order; }

    // n real samples to n/2 + 1 bins, unscaled.
    void forwardReal (const float* samples, std::complex<float>* bins) noexcept;
    // n/2 + 1 bins to n real samples, divided by n.
    void inverseReal (const std::complex<float>* bins, float* samples) noexcept;

private:
    std::array<std::unique_ptr<RealFft>, maxOrder - minOrder + 1> engines;
    int order = minOrder;
};

// The descriptor of a one-input spectral effect: category, sort order and
// the "audioIn" / "audioOut" ports; and the "Dry/Wet" of every such effect.
ModuleInfo makeSpectralEffectInfo (const juce::String& id, const juce::String& name, const juce::String& description,
                                   int sortOrder);
ParamInfo makeDryWetParam();

// Appends "c0".."c63" (hidden curve points, default `defaultLevel`) and the
// "fftSize" choice to a descriptor, after the type's own parameters.
void addSpectralParams (ModuleInfo& info, float defaultLevel);

class SpectralModuleBase : public SynthModule
{
public:
    static constexpr int ringSize = 8192, ringMask = ringSize - 1;
    static constexpr int maxFftSize = 4096, maxBins = maxFftSize / 2 + 1;
    static constexpr int numCurvePoints = 64, numDisplayBands = 128;

    SpectralModuleBase (int numInputs, float defaultCurveLevel);
    ~SpectralModuleBase() override;

    void prepare (double newSampleRate) override;
    void reset() override;
    void beginBlock() override;
    void process (const StereoFrame* in, StereoFrame* out) override;
    int getLatencySamples() const override;
    void setParameter (const juce::String& id, float value) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentHeight() const override { return 64; }

    // The per-bin rule: edits `main` (numBins bins) in place. `side` is the
    // second input's spectrum of the same channel, or null with one input.
    virtual void processBins (int channel, std::complex<float>* main, const std::complex<float>* side) = 0;
    virtual void resetBinState() {}
    virtual void curveChanged() {}
    virtual float wetAmount() { return 1.0f; }
    virtual int firstCurveParam() const = 0;
    virtual void fftSizeChanged() {}

    void setFftOrder (int order) noexcept;

    // The loudest bin of a frame, at least 0.0001.
    float framePeak (const std::complex<float>* bins) const noexcept;

    int getFftSize() const noexcept { return fftSize; }
    int getHopSize() const noexcept { return hopSize; }
    int getNumBins() const noexcept { return numBins; }
    float getDefaultCurveLevel() const noexcept { return defaultCurveLevel; }
    float getCurveValue (int bin) const noexcept { return curve[(size_t) bin]; }
    float getDisplayBand (int band) const noexcept { return displayBands[(size_t) band].load (std::memory_order_relaxed); }

protected:
    int fftSize = 1024;
    int hopSize = 256;
    int numBins = 513;
    std::array<float, maxBins> curve {};
    // 10^((curve * 63 - 60) / 20): the curve read as -60 dB .. +3 dB.
    std::array<float, maxBins> curveLevel {};
    int numInputs = 1;
    float defaultCurveLevel = 0.5f;

private:
    void recomputeCurve() noexcept;
    void makeFrame (int channel) noexcept;
    int fftSizeIndex (float knobValue) const noexcept;
    bool curveIsModulated() const noexcept;

    SpectralFft fft;
    std::array<float, maxFftSize> window {};
    std::array<float, maxFftSize> frame {};
    int fftSizeParamIndex = -1;
    std::array<std::complex<float>, maxBins> mainSpectrum {}, sideSpectrum {};
    float inputRing[2][2][ringSize] = {};
    float outputAccumulator[2][ringSize] = {};
    int writePos = 0;
    int hopCounter = 0;
    std::atomic<bool> dirty { true };
    bool curveWasModulated = false;
    std::array<std::atomic<float>, numDisplayBands> displayBands {};
    std::array<int, numDisplayBands> displayBins {}; // the bin each display band reads
    double displayBinsRate = 0.0;
    int displayBinsSize = 0;

    float cachedMix = -1.0f, dryGain = 0.0f, wetGain = 1.0f;
};
} // namespace brimvale
