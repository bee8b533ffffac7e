/*
 * Wraps a multiband compressor as an effect module, with a two-band compressor as its building
 * block. MultibandCompressor owns its crossovers, its two Compressor objects and its working
 * buffers through unique_ptr, while CompressorModule only keeps a raw pointer to the multiband. In
 * both processors, process fetches the connected audio buffer and passes it to processInput, so
 * plugged and directly supplied audio take the same path.
 */
#pragma once

// The three-band upward and downward compressor of the effect chain. One
// Compressor handles two stereo bands at once (lanes 0–1 and 2–3, each with
// its own settings); the multiband compressor splits at 120 Hz and 2500 Hz
// and packs the three bands into two of them.

#include "hosted/lumaro/engine/LinkwitzRiley.h"
#include "hosted/lumaro/engine/SynthModule.h"

#include <memory>

namespace brvl_lumaro::rozoz
{
class Compressor : public Processor
{
public:
    // Input slots, numbered from kAudio = 0. kNumInputs must stay last, because its value (9) is
    // the count.
    enum { kAudio, kUpperThreshold, kLowerThreshold, kUpperRatio, kLowerRatio, kOutputGain, kAttack, kRelease, kMix, kNumInputs };

    // Base times in milliseconds: A for lanes 0–1, B for lanes 2–3.
    Compressor (float attackA, float releaseA, float attackB, float releaseB);

    // Returns null instead of a copy, so a caller of clone has to be ready for that.
    Processor* clone() const override { return nullptr; }
    void process (int numSamples) override { processInput (inputBuffer (kAudio), numSamples); }
    void processInput (const poly_float* audio, int numSamples) override;
    void reset (poly_lane_mask) override;

    poly_float getInputMeanSquare() const { return inputMeanSquare; }
    poly_float getOutputMeanSquare() const { return outputMeanSquare; }
    poly_float getUpperEnvelope() const { return upperEnvelope; }
    poly_float getLowerEnvelope() const { return lowerEnvelope; }

private:
    poly_float attackBase, releaseBase;
    poly_float upperEnvelope, lowerEnvelope;
    poly_float inputMeanSquare, outputMeanSquare;
    poly_float outputGain, mix;
};

class MultibandCompressor : public Processor
{
public:
    enum
    {
        // Within each per-band group the order is low, band, high, so a slot is the group's first
        // index plus the band: kLowUpperThreshold is 7, kBandUpperThreshold 8, kHighUpperThreshold
        // 9.
        kAudio,
        kLowUpperRatio,
        kBandUpperRatio,
        kHighUpperRatio,
        kLowLowerRatio,
        kBandLowerRatio,
        kHighLowerRatio,
        kLowUpperThreshold,
        kBandUpperThreshold,
        kHighUpperThreshold,
        kLowLowerThreshold,
        kBandLowerThreshold,
        kHighLowerThreshold,
        kLowOutputGain,
        kBandOutputGain,
        kHighOutputGain,
        kAttack,
        kRelease,
        kEnabledBands,
        kMix,
        kNumInputs
    };
    // CompressorModule passes kNumOutputs (7) to its base, which gives the module as many outputs
    // as this list has slots.
    enum { kAudioOut, kLowInputLevel, kBandInputLevel, kHighInputLevel, kLowOutputLevel, kBandOutputLevel, kHighOutputLevel, kNumOutputs };
    static constexpr float kLowCrossover = 120.0f, kHighCrossover = 2500.0f;

    MultibandCompressor();

    Processor* clone() const override { return nullptr; }
    void process (int numSamples) override { processInput (inputBuffer (kAudio), numSamples); }
    void processInput (const poly_float* audio, int numSamples) override;
    void reset (poly_lane_mask mask) override;
    void setSampleRate (int rate) override;
    void setOversampleAmount (int amount) override;

    // The reference points into an object owned by this processor and must not outlive it.
    Compressor& lowBandCompressor() { return *lowBand; }
    Compressor& bandHighCompressor() { return *bandHigh; }

private:
    std::unique_ptr<LinkwitzRileyFilter> lowCrossover, highCrossover;
    std::unique_ptr<Compressor> lowBand, bandHigh;
    std::unique_ptr<Output> pairs[10];
    std::unique_ptr<Output> scratch;
    bool lowSplit = false, highSplit = false;
};

class CompressorModule : public SynthModule
{
public:
    CompressorModule() : SynthModule (0, MultibandCompressor::kNumOutputs) {}

    // The copy takes over the compressor pointer, so both modules work on one MultibandCompressor
    // and a reset through either clears the state of both.
    Processor* clone() const override { return new CompressorModule (*this); }
    void init() override;
    void processInput (const poly_float* audio, int numSamples) override;
    void setSampleRate (int rate) override;
    void setEnabled (bool enabled) override;
    // Needs compressor to be set; the pointer is null after construction.
    void resetAll() override { compressor->reset (poly_lane_mask::all()); }

    MultibandCompressor* getCompressor() const { return compressor; }

private:
    MultibandCompressor* compressor = nullptr;
};
} // namespace brvl_lumaro::rozoz
