#pragma once

// Ring memories (every sample stored twice, so four consecutive reads
// never wrap) and the interpolating feedback delay line built on them.

#include "engine/UntouchedZeros.h"
#include "hosted/lumaro/engine/FilterCore.h"

#include <memory>

namespace brvl_lumaro::rozoz
{
// The ring length for a requested length: the next power of two at or
// above it, found with integers (never less than 4, so a four-sample
// read always fits the doubled buffer).
unsigned ringSizeFor (unsigned requested);

template <int N>
class MemoryTemplate
{
public:
    static constexpr int kNumLanes = N;

    explicit MemoryTemplate (unsigned requested);
    virtual ~MemoryTemplate() = default;
    MemoryTemplate (const MemoryTemplate&) = delete;
    MemoryTemplate& operator= (const MemoryTemplate&) = delete;

    void push (poly_float sample)
    {
        offset = (int) (((unsigned) offset + 1) & bitmask);
        for (int l = 0; l < N; ++l)
        {
            const float v = sample[l];
            lanes[l][offset] = v;
            lanes[l][(unsigned) offset + size] = v;
        }
    }
    // Catmull-Rom read `period` samples before the newest one (a finite
    // period in [1, size - 3]).
    poly_float readInterpolated (poly_float period) const;
    void clearMemory();
    // Zeroes lanes in the mask from `back` samples behind the newest up to
    // three ahead of it, plus the three entries past the ring's end.
    void clearRecent (poly_lane_mask mask, unsigned back);

    unsigned getSize() const { return size; }
    unsigned getBitmask() const { return bitmask; }
    int getOffset() const { return offset; }
    const float* lane (int l) const { return lanes[l]; }

private:
    // A lane's pages are taken as the ring first writes them.
    brimvale::UntouchedZeros<float> owned[4];
    float* lanes[4] = {};
    unsigned size, bitmask;
    int offset = 0;
};

using Memory = MemoryTemplate<4>;
using StereoMemory = MemoryTemplate<2>;

// The equal-power pair (wet, dry) of a mix 0..1 from the fast sine.
void equalPowerMix (poly_float mix, poly_float& wet, poly_float& dry);

template <class MemoryType>
class Delay : public Processor
{
public:
    enum Inputs { kAudio, kWet, kFrequency, kFrequencyAux, kFeedback, kDamping, kStyle, kFilterCutoff, kFilterSpread,
                  kNumInputs };
    enum Style { kMono, kStereo, kPingPong, kMidPingPong, kNumStyles, kDamped = 5, kUnfiltered = 6, kPlain = 7 };

    explicit Delay (int maxSamples);

    // A delay line belongs to one global effect and is never copied per voice.
    Processor* clone() const override { return nullptr; }
    void process (int numSamples) override { processInput (inputBuffer (kAudio), numSamples); }
    void processInput (const poly_float* audio, int numSamples) override;
    void reset (poly_lane_mask) override {}
    void resetAll() override;

    // Allocates: only from the owner's sample-rate and oversampling hooks.
    void setMaxSamples (int maxSamples);

    const MemoryType& getMemory() const { return *memory; }
    poly_float getPeriod() const { return period; }
    poly_float getLastFrequency() const { return lastFrequency; }

    static const char* const* styleNames(); // the four shown names

private:
    template <int Path>
    void run (const poly_float* audio, int n, const poly_float* starts, const poly_float* deltas, poly_float periodStart,
              poly_float periodDelta);

    std::unique_ptr<MemoryType> memory;
    poly_float lastFrequency, feedback, wet, dry, period, lowCoefficient, highCoefficient, filterGain;
    PlainOnePole lowPass, highPass;
};

extern template class MemoryTemplate<2>;
extern template class MemoryTemplate<4>;
extern template class Delay<StereoMemory>;
extern template class Delay<Memory>;
} // namespace brvl_lumaro::rozoz
