#pragma once

// The processes a part of the effect section computes itself: a stereo
// biquad, the frequency shifter, and the modelled engine's own distortion
// types, phaser, chorus, delay and reverb. Buffers are sized in prepare on
// the message thread; every process call runs on the audio thread and
// allocates nothing. A process whose state went non-finite clears itself.

#include "engine/UntouchedZeros.h"
#include "hosted/wavelorn/engine/FilterKernels.h"
#include "hosted/wavelorn/engine/LayerParams.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace brvl_wavelorn
{

// Transposed direct form II, one coefficient set for both channels.
struct StereoBiquad
{
    BiquadCoefficients c;
    float s1[2] = {}, s2[2] = {};

    float process (float x, int channel) noexcept
    {
        const float y = c.b0 * x + s1[channel];
        s1[channel] = c.b1 * x - c.a1 * y + s2[channel];
        s2[channel] = c.b2 * x - c.a2 * y;
        return y;
    }
    void process (float& left, float& right) noexcept
    {
        left = process (left, 0);
        right = process (right, 1);
    }
    void clearState() noexcept { s1[0] = s1[1] = s2[0] = s2[1] = 0.0f; }
};

// Two chains of four all-pass sections whose outputs stay 90 degrees apart.
struct HilbertNetwork
{
    float a[4][4] = {}; // path A: x1, x2, y1, y2 per section
    float b[4][4] = {};
    float previousInput = 0.0f;

    void process (float x, float& inPhase, float& quadrature) noexcept;
};

struct FrequencyShifter
{
    HilbertNetwork left, right;
    double sampleRate = 44100.0;
    double phase = 0.0;
    float shift = 0.0f;
    float amount = 0.0f;

    void processStereo (float& l, float& r) noexcept;
    void reset() noexcept;

    // The shift in Hz for a position 0..1 of the filter bank's frequency:
    // none at the centre, 2500 Hz down or up at the ends, square-law between.
    static float shiftForPosition (float position) noexcept
    {
        const float d = (position - 0.5f) * 2.0f;
        return std::abs (d) * d * 2500.0f;
    }
};

// Distortion types 1 to 11 of the modelled engine.
struct ModelledDistortion
{
    float rectifierIn[2] = {}, rectifierOut[2] = {};
    float filter[2] = {};
    int holdCounter = 0;
    float held[2] = {};
    float cachedS = -1.0f, cachedDrive = 1.0f, cachedGain = 1.0f;
    int cachedType = -1;

    void reset() noexcept { *this = {}; }
    // The wet pair for intensity c (0..1) at the part's gain.
    void process (int type, float c, float gain, double sampleRate, float& left, float& right) noexcept;
};

struct ModelledPhaser
{
    struct Stage
    {
        float b0 = 1, b1 = 0, a1 = 0, a2 = 0; // b2 = 1
        float s1 = 0, s2 = 0;
    };
    Stage stages[2][6];
    float memory[2] = {};
    double phase = 0.0;
    double sampleRate = 44100.0;
    int countdown = 0;

    void reset() noexcept;
    void updateCoefficients (const EffectFields& e) noexcept;
    void process (const EffectFields& e, float& left, float& right) noexcept; // the wet pair
};

struct ModelledChorus
{
    std::vector<float> buffers[2];
    int writeIndex = 0;
    double phase = 0.0;
    float current = 0.0f, previous = 0.0f;
    std::uint64_t seed = 24301;

    void prepare (double sampleRate);
    void reset() noexcept;
    void process (float& left, float& right, double sampleRate, float rate, float baseDelay, float depth,
                  float feedback, float mix, int shape) noexcept;
};

struct ModelledDelay
{
    // Six seconds each, taken page by page as the delay first writes them.
    ::brimvale::UntouchedZerosVector<float> buffers[2];
    int writeIndex = 0;
    double phase = 0.0;
    double sampleRate = 44100.0;
    float filters[4] = {}; // left output, right output, left feedback, right feedback

    void prepare (double sampleRate);
    void reset() noexcept;
    void process (float inLeft, float inRight, float& outLeft, float& outRight, const EffectFields& e) noexcept;
};

struct ModelledReverb
{
    static constexpr int numCombs = 8, numAllPasses = 4;
    std::vector<float> preDelay[2];
    int preDelayIndex = 0;
    std::vector<float> allPasses[numAllPasses];
    int allPassIndex[numAllPasses] = {};
    std::vector<float> combs[numCombs];
    int combIndex[numCombs] = {};
    float damping[numCombs] = {};
    float gains[numCombs] = {};
    float cachedDecay = -1.0f;
    double sampleRate = 44100.0;
    float dampingCoefficient = 0.0f;
    float colour[2] = {};

    void prepare (double sampleRate);
    void reset() noexcept;
    void process (float inLeft, float inRight, float& outLeft, float& outRight, float decaySeconds, float preDelayMs,
                  float colourCoefficient, int colourSign) noexcept;
};

} // namespace brvl_wavelorn
