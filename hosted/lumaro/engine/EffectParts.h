#pragma once

// What the effects and the voices need from the dsp layer: its delay lines,
// its state-variable and phaser filter models, the filter module and the
// oscillator module. That
// layer binds its factories here once at start-up; an effect whose part is
// not bound passes its input through unchanged. A stereo ring for the
// spectrum feed and the reverb's post-delay comes with it.

#include "engine/UntouchedZeros.h"
#include "hosted/lumaro/engine/Processor.h"

#include <cmath>
#include <memory>
#include <string>

namespace brvl_lumaro::rozoz
{
class SynthModule;

// Input slots the effects plug on the parts they get.
namespace delay_input
{
enum { kAudio, kWet, kFrequency, kAuxFrequency, kFeedback, kDamping, kStyle, kCutoff, kSpread };
}
namespace filter_input
{
enum { kAudio, kReset, kCutoff, kResonance, kDrive, kGain, kStyle, kBlend };
}

struct EffectParts
{
    // A delay line on a ring of 2 or 4 lanes for at least maxSamples.
    Processor* (*makeDelay) (int lanes, int maxSamples) = nullptr;
    // Replaces the ring by an empty one for that length (allocates).
    void (*setDelayMaxSamples) (Processor* delay, int maxSamples) = nullptr;
    // basic: every style through the unsaturated routine; compensate: the
    // drive is divided by 1 + 2·resonance³.
    Processor* (*makeDigitalSvf) (bool basic, bool compensate) = nullptr;
    Processor* (*makePhaserFilter) (bool saturateFeedbackOnly) = nullptr;
    // A mono filter module without its own on switch (the effect slot).
    SynthModule* (*makeFilterModule) (const std::string& prefix) = nullptr;
    // A voice's oscillator module for a prefix ("osc_1" .. "osc_3"); it must
    // be one of the producer modules. Until bound, the voices' oscillators
    // are silent.
    SynthModule* (*makeOscillatorModule) (const std::string& prefix) = nullptr;

    static EffectParts& get();
};

// The fast sine: close to sin 2πp for p in [-0.5, 0.5].
inline poly_float fastSine (poly_float p)
{
    const poly_float a = p * (8.0f - 16.0f * poly_float::abs (p));
    return a * (0.776f + 0.224f * poly_float::abs (a));
}
// Equal-power pair of a mix in [0, 1]: about sin and cos of m·π/2.
inline poly_float equalPowerWet (poly_float m) { return fastSine (0.5f - 0.25f * m); }
inline poly_float equalPowerDry (poly_float m) { return fastSine (0.25f - 0.25f * m); }
inline float noteToFrequency (float note) { return 8.175799f * std::exp2 (note / 12.0f); }

// A two-lane ring of a power-of-two size in which every sample is stored
// twice, so a read of consecutive samples never wraps.
class StereoRing
{
public:
    explicit StereoRing (int requestedLength);

    void push (poly_float sample)
    {
        offset = (offset + 1) & bitmask;
        const float l = sample[0], r = sample[1];
        left[(size_t) offset] = left[(size_t) (offset + size)] = l;
        right[(size_t) offset] = right[(size_t) (offset + size)] = r;
    }
    void clear();
    // The sample pushed `age` pushes ago (0 is the newest).
    float get (int lane, int age) const
    {
        const float* d = lane == 0 ? left.get() : right.get();
        return d[(size_t) ((offset - age) & bitmask)];
    }
    // Four consecutive samples from index start (masked) onward.
    const float* readFrom (int lane, int start) const { return (lane == 0 ? left.get() : right.get()) + (start & bitmask); }

    int getSize() const { return size; }
    int getBitmask() const { return bitmask; }
    int getOffset() const { return offset; }

private:
    int size, bitmask, offset = 0;
    brimvale::UntouchedZeros<float> left, right;
};
} // namespace brvl_lumaro::rozoz
