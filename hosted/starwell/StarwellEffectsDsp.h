#pragma once

// The blocks of Starwell's effect chain and output stage, stepped once per
// stereo sample on the audio thread. Only prepare() allocates (the lines);
// until it runs the line-based blocks are silent or pass their input.

#include "engine/Lcg48.h"

#include <array>
#include <vector>

namespace brvl_starwell::starwell
{
struct StarwellDcBlocker
{
    double sampleRate = 44100.0;
    float r = 0.9998f;
    float previousIn[2] {}, previousOut[2] {};

    void setSpeed (double hz) noexcept;
    void processBlock (float* left, float* right, int count) noexcept;
    void reset() noexcept { previousIn[0] = previousIn[1] = previousOut[0] = previousOut[1] = 0.0f; }
};

// Unchanged up to 0.891, then a tanh knee that never passes 1.
float softLimit (float x) noexcept;
void softLimitBlock (float* left, float* right, int count) noexcept;

struct StarwellEq
{
    double sampleRate = 44100.0;
    float low200[2] {}, low3k[2] {};

    // bass and treble are depths -1..1.
    void process (float& left, float& right, float bass, float treble) noexcept;
    void reset() noexcept { low200[0] = low200[1] = low3k[0] = low3k[1] = 0.0f; }
};

void starwellDistortion (float& left, float& right, float drive, float output, float gainComp, float curve) noexcept;

// Two lines with one write position, read with linear interpolation.
struct StereoDelayBuffers
{
    double sampleRate = 44100.0;
    std::vector<float> left, right;
    int position = 0;
    float phase = 0.0f;

    void allocate (double rate, int length);
    void clear() noexcept;
    float read (const std::vector<float>& line, float distance) const noexcept;
    void write (float l, float r) noexcept;
    bool empty() const noexcept { return left.size() < 4; }
};

struct PhaserChain
{
    std::array<float, 6> states {};
    float feedbackState = 0.0f;

    float process (float input, float frequencyHz, float feedback, double sampleRate) noexcept;
};

struct StarwellChorus
{
    StereoDelayBuffers lines;
    PhaserChain phaser[2];

    void prepare (double sampleRate);
    void reset() noexcept;
    // type 0 quad chorus, 1 chorus/flanger, 2 phaser; the result is the wet send.
    void process (float& left, float& right, float level, float speed, float depth, float feedback, float delay,
                  float width, int type) noexcept;
};

struct StarwellComb
{
    StereoDelayBuffers lines;

    void prepare (double sampleRate);
    void process (float& left, float& right, float frequency, float boost, float speed, float depth,
                  float spread) noexcept;
};

struct StarwellDelay
{
    StereoDelayBuffers lines;
    float damp[2] {};

    void prepare (double sampleRate);
    void reset() noexcept;
    // The result is the wet return only.
    void process (float& left, float& right, float level, float timeSeconds, float feedback, float damping,
                  float width, int ratio) noexcept;
};

struct StarwellReverb
{
    struct Line
    {
        std::vector<float> samples;
        int position = 0;
        float state = 0.0f;
    };

    double sampleRate = 44100.0;
    std::array<Line, 8> combs;
    std::array<Line, 4> allPasses;
    Line early;
    int gateCounter = 0;

    void prepare (double sampleRate);
    void reset() noexcept;
    // program 0..3 gated early reflections, 4..15 rooms and plates.
    void process (float& left, float& right, float level, float decay, float damping, float earlyLevel,
                  int program) noexcept;
};

struct StarwellPanner
{
    double sampleRate = 44100.0;
    float phase = 0.0f;

    // type 0 auto-pan, 1 tremolo, 2 and 3 shift the position by the depth.
    void process (float& left, float& right, float position, int type, float speed, float depth) noexcept;
};

struct StarwellVocoder
{
    static constexpr int bands = 42;
    struct Section
    {
        float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0, s1 = 0, s2 = 0;
        float tick (float x) noexcept
        {
            const float y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            return y;
        }
    };
    // Two sections in series per band, in each of the three banks.
    using Bank = std::array<std::array<Section, 2>, bands>;

    double sampleRate = 44100.0;
    Bank modulatorBank {}, leftBank {}, rightBank {};
    std::array<float, bands> envelopes {};
    float sibilanceState = 0.0f;
    brimvale::Lcg48 random;

    // Seeds the noise generator at random, so no two vocoders (nor two
    // sessions) hiss alike. Construct off the audio thread.
    StarwellVocoder();
    void prepare (double sampleRate);
    void designBands() noexcept;
    void process (float& carrierLeft, float& carrierRight, float modulator, float mix, float attackRelease,
                  float width, float sibilance, bool noiseSibilance) noexcept;
};
} // namespace brvl_starwell::starwell
