#pragma once

// What every voice filter model shares: the twelve input slots, the
// per-block snapshot of the controls, the one-pole stage with its
// saturation, the coefficient tables and the ramped block protocol.

#include "hosted/lumaro/engine/EngineTables.h"
#include "hosted/lumaro/engine/Operators.h"

namespace brvl_lumaro::rozoz
{
namespace utils
{
template <typename T>
T pass (T x)
{
    return x;
}
} // namespace utils

namespace futils
{
inline poly_float algebraicSat (poly_float x)
{
    const poly_float x2 = x * x;
    return x - 0.9f * x * x2 / (3.0f + x2);
}
inline poly_float quickTanh (poly_float x)
{
    const poly_float x2 = x * x;
    return x / (1.0f + x2 / (3.0f + 0.2f * x2));
}
inline poly_float rationalTanh (poly_float x)
{
    const poly_float a = poly_float::abs (x);
    const poly_float x2 = x * x;
    const poly_float num = x * (2.4555075f + 2.4555075f * a + x2 * (0.89322984f + 0.82122666f * a));
    const poly_float den = 2.4450665f + (2.4450665f + x2) * poly_float::abs (x + 0.8146427f * a * x);
    return num / den;
}
} // namespace futils

// Linear inside ±0.66, a rational knee above that levels off near ±1.
inline poly_float softClip (poly_float x)
{
    const poly_float z = poly_float::clamp (x, -0.66f, 0.66f);
    return z + 0.33999997f * futils::rationalTanh (2.9411767f * (x - z));
}

// The parabolic sine: close to sin 2πx for x in [-0.5, 0.5].
inline poly_float parabolicSine (poly_float x)
{
    const poly_float y = x * (8.0f - 16.0f * poly_float::abs (x));
    return y * (0.776f + 0.224f * poly_float::abs (y));
}

enum FilterInput
{
    kFilterAudio,
    kFilterReset,
    kFilterCutoff,
    kFilterResonance,
    kFilterDrive,
    kFilterGain,
    kFilterStyle,
    kFilterBlend,
    kFilterFormantX,
    kFilterFormantY,
    kFilterTranspose,
    kFilterSpread,
    kNumFilterInputs
};

struct FilterControls
{
    FilterControls();
    // Resonance is read as it is (NaN as 0); each model clamps where it
    // needs to.
    void read (const Processor& p, int numSamples);
    // The block's cutoff at sample i (a one-value source holds for the block).
    poly_float cutoffAt (int i) const { return cutoffBuffer[i * cutoffStep]; }
    poly_float lastCutoff() const { return cutoffBuffer[(numSamples - 1) * cutoffStep]; }

    poly_float cutoff = 1.0f;
    const poly_float* cutoffBuffer = nullptr;
    int cutoffStep = 0;
    int numSamples = 1;
    poly_float resonance = 0.0f;
    poly_float drive = 1.0f;
    poly_float driveAmount = 0.0f;
    poly_float gain = 0.0f;
    int style = 0;
    poly_float blend = 0.0f;
    poly_float formantX = 0.5f;
    poly_float formantY = 0.5f;
    poly_float transpose = 0.0f;
};

class SynthFilter
{
public:
    virtual ~SynthFilter() = default;
    virtual void applyControls (const FilterControls& controls) = 0;

    FilterControls& getControls() { return controls; }

protected:
    FilterControls controls;
};

template <poly_float (*Saturate) (poly_float)>
class OnePoleFilter
{
public:
    virtual ~OnePoleFilter() = default;

    poly_float tick (poly_float x, poly_float g)
    {
        const poly_float v = (x - satState) * g;
        const poly_float t = state + v;
        state = t + v;
        satState = Saturate (state);
        current = Saturate (t);
        return current;
    }
    void reset (poly_lane_mask mask)
    {
        current = select (mask, 0.0f, current);
        state = select (mask, 0.0f, state);
        satState = select (mask, 0.0f, satState);
    }

    poly_float current, state, satState;
};
using PlainOnePole = OnePoleFilter<&utils::pass<poly_float>>;

poly_float midiNoteToFrequency (poly_float note);

// Low, band and high amounts of the five mode-filter styles at a blend
// offset d in -1..1: 2 notch blend, 3 notch spread, 4 band/peak/notch,
// any other the plain low-band-high blend.
struct ModeMix
{
    poly_float low, band, high;
};
ModeMix modeMix (int style, poly_float d);
// The one-pole coefficient of a lane frequency, tan(w / (w + 1)).
poly_float onePoleCoefficient (poly_float frequency, float sampleRate);

// The per-sample cutoff coefficient from the block's cutoff buffer: the
// analog models read the warped tangent, the digital one the prewarped.
struct CutoffCoefficient
{
    void begin (const FilterControls& c, int sampleRate, float limit, const TangentTable& table = ladderTangentTable());
    poly_float at (const FilterControls& c, int i) const
    {
        const poly_float ratio = fastPow2 ((c.cutoffAt (i) - lastNote) * 0.083333336f);
        return table->lookup (poly_float::min (base * ratio, limit));
    }

    poly_float base, lastNote, limit;
    const TangentTable* table = nullptr;
};

// Base of the ramped models: targets persist between blocks; a block
// ramps from the previous targets to the new ones.
class RampedFilter : public Processor, public SynthFilter
{
public:
    static constexpr int kMaxTargets = 12;

    // The first hardResetTargets targets fall to zero on a hard reset.
    RampedFilter (int numTargets, int hardResetTargets);

    void resetAll() override;

protected:
    // Reads the controls, applies them, resets lanes that start a voice
    // and prepares the ramps. Returns the reset mask.
    poly_lane_mask beginBlock (int numSamples);
    void stepRamps()
    {
        for (int t = 0; t < numTargets; ++t)
            ramp[t] += rampDelta[t];
    }
    // A lane that went non-finite falls silent for the block and restarts
    // from a clean state.
    void silenceNonFinite (poly_float* out, int numSamples);
    // The audio sample at i (a one-value source holds for the block).
    poly_float audioAt (const poly_float* audio, int step, int i) const { return audio[i * step]; }
    int audioStep() const { return source (kFilterAudio)->bufferSize >= controls.numSamples ? 1 : 0; }

    int numTargets, numHardResetTargets;
    poly_float targets[kMaxTargets];
    poly_float ramp[kMaxTargets];
    poly_float rampDelta[kMaxTargets];
};

// Lanes where any of the samples is NaN or infinite.
poly_lane_mask nonFiniteLanes (const poly_float* samples, int numSamples);
} // namespace brvl_lumaro::rozoz
