#pragma once

// Lumaro's wavetable oscillator: two polyphonic voices per instance (lanes
// 0/1 and 2/3), each with up to 16 unison voices in 8 pairs. Every 7 ms per
// voice it renders fresh band-limited, spectrally morphed cycles from the
// wavetable block and the kernels crossfade to them while they read them
// through the block's distortion mode.

#include "engine/UntouchedZeros.h"
#include "hosted/lumaro/dsp/RandomValues.h"
#include "hosted/lumaro/engine/Processor.h"
#include "hosted/lumaro/engine/WaveRenderKernel.h"
#include "hosted/lumaro/wavetable/Wavetable.h"

#include <atomic>
#include <memory>
#include <vector>

namespace brimvale
{
class RealFft;
}

namespace brvl_lumaro
{
class LineGenerator;
}

namespace brvl_lumaro::rozoz
{
class SynthOscillator : public Processor
{
public:
    enum Inputs
    {
        kWaveFrame, kMidiNote, kMidiTrack, kSmoothInterpolation, kTranspose, kTransposeQuantize, kTune, kLevel,
        kPan, kUnisonVoices, kUnisonDetune, kPhase, kDistortionPhase, kRandomPhase, kUnisonBlend, kStereoSpread,
        kStackStyle, kDetunePower, kDetuneRange, kFrameSpread, kDistortionSpread, kSpectralMorphSpread,
        kSpectralMorphType, kSpectralMorphAmount, kSpectralUnison, kDistortionType, kDistortionAmount, kActiveVoices,
        kReset, kRetrigger, kSpectralMorphPhase, kNumInputs
    };
    enum Outputs { kRaw, kLevelled, kNumOutputs };

    static constexpr int kMaxUnison = 16;
    static constexpr int kPairs = 8;
    static constexpr int kSlots = 4 * kPairs;
    static constexpr int kBankSlots = kSlots + 1;
    static constexpr int kMaxSamples = kMaxBlock * kMaxOversampling;

    explicit SynthOscillator (std::shared_ptr<Wavetable> wavetable);
    SynthOscillator (const SynthOscillator& other);
    ~SynthOscillator() override;

    Processor* clone() const override { return new SynthOscillator (*this); }
    void process (int numSamples) override;
    void reset (poly_lane_mask mask) override;

    // Set while the engine is not processing: the other oscillators' and
    // the sampler's output 0, for the FM and RM types.
    void setModulatorSource (int index, const Output* source);
    // Message thread, any time; shared by every copy.
    void setRandomValues (std::shared_ptr<const RandomValues> table);
    void collectRandomValues() { randomValues->collect(); }
    // The owner keeps the shape alive for as long as the oscillator.
    void setMorphCurve (const LineGenerator* curve) { morphCurve->store (curve); }

    const std::shared_ptr<Wavetable>& getWavetable() const { return wavetable; }
    int getUnisonVoices() const { return unisonVoices; }
    int getFadeSamples() const { return fadeSamples; }
    int getFadeCounter (int lane) const;
    // The cycle a slot (4 x row + lane) plays now, or the one it fades from.
    const float* getSlotCycle (int slot, bool previous) const { return (previous ? lastFrames : currentFrames)[slot & 31]; }
    long getFramesRendered() const { return framesRendered; }
    std::shared_ptr<const RandomValues> getRandomValues() const { return randomValues->get(); }
    poly_float getDetuneRatio (int pair) const { return detuneRatios[pair & 7]; }

private:
    template <WaveRenderMode mode> void renderBlock (int numSamples);
    template <WaveRenderMode mode> void renderVoices (int start, int end, int blockSamples, poly_float centreStart, poly_float otherStart);
    using BlockRenderer = void (SynthOscillator::*) (int);
    static const BlockRenderer blockRenderers[(int) WaveRenderMode::kNumModes];

    void updateUnisonDetune();
    void updatePhaseIncrements (int n, poly_lane_mask resetLanes, __m128i triggerOffsets, poly_lane_mask activeLanes);
    void reloadVoiceFrames (poly_float frequency, int voiceLane);
    void loadFrames (poly_float frequency, int voiceLane);
    void renderLaneFrames (int pair, int voiceLane, int multiplier, const int* frames, poly_float frequencies, poly_float amounts);
    void applyOutputStage (int n, poly_lane_mask resetLanes);
    void prepareAmounts();
    void setSlotFrames (int pair, const float* frame, bool last);
    float* bankBuffer (int bank, int slot) const;
    bool pointsInto (const float* frame, int bank, int slot) const;
    void rebaseFrames (const SynthOscillator& other);

    std::shared_ptr<Wavetable> wavetable;
    const Wavetable::WavetableData* block = nullptr;
    int version = 0;

    __m128i phases[kPairs];
    poly_float detuneRatios[kPairs], phaseIncRatios[kPairs], lastPhaseIncRatios[kPairs];
    poly_lane_mask halvedLanes[kPairs], doubledLanes[kPairs], pendingHalve[kPairs], pendingDouble[kPairs];
    poly_float morphAmounts[kPairs], lastMorphAmounts[kPairs];
    poly_float distortionAmounts[kPairs], lastDistortionAmounts[kPairs];
    poly_float centerGain { 1.0f }, otherGain { 0.0f };
    poly_float distortionPhase, morphPhase { 0.5f };
    poly_float lastBaseNote;
    poly_float sameGain { 1.0f }, crossGain { 0.0f }, panGain { 1.0f };
    __m128i phaseOffsetEnd = _mm_setzero_si128(), phaseOffsetStart = _mm_setzero_si128();
    int morphType = 0, distortionType = 0;
    int unisonVoices = 1, renderedVoices = 2;
    int fadeSamples = 1;
    __m128i fadeCounters = _mm_setzero_si128();
    long framesRendered = 0;

    // Both banks; a slot's pages are taken when a voice first renders into it.
    brimvale::UntouchedZeros<float> banks;
    const float* currentFrames[kSlots];
    const float* lastFrames[kSlots];

    const Output* modulators[3] = { nullptr, nullptr, nullptr };
    const poly_float* modulationSource = nullptr;
    RandomGenerator random { -1.0f, 1.0f };
    const RandomValues* randomTable = nullptr;
    const float* curveValues = nullptr;

    std::shared_ptr<brimvale::RealFft> fft;
    std::shared_ptr<std::vector<poly_float>> increments;
    std::shared_ptr<std::vector<poly_lane_int>> phaseModulation;
    std::shared_ptr<RandomValuesHolder> randomValues;
    std::shared_ptr<std::atomic<const LineGenerator*>> morphCurve;
    WaveRenderParams params;
};
} // namespace brvl_lumaro::rozoz
