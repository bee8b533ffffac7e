#pragma once

// Gullwind's 17 effect units behind one interface (type 0 is "No Effect").
// The owner creates a unit, prepares and resets it on the message thread,
// publishes it into a slot, and then, on the audio thread, hands it the five
// slot parameters (0..1) and the tempo and runs it on blocks in place.
// process allocates nothing: every delay line is sized in prepare.

#include "hosted/gullwind/engine/Modulators.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace brvl_gullwind::gwnd
{
struct Effect
{
    virtual ~Effect() = default;
    virtual void prepare (double newSampleRate) { sampleRate = newSampleRate; }
    virtual void reset() {}
    // Five values 0..1 and the tempo (not finite or not above 0 counts as 120).
    virtual void setParams (const float* values, double bpm) noexcept;
    virtual void process (float* left, float* right, int numSamples) noexcept = 0;

    double sampleRate = 44100.0;
    double tempo = 120.0;
    float params[5] = {};
};

// The unit of an effect type (1..17), or none.
std::unique_ptr<Effect> createEffect (int type);

//==============================================================================
// A power-of-two line with fractional reads.
struct DelayLine
{
    std::vector<float> buffer;
    int write = 0;
    int mask = 0;

    void prepare (double seconds, double sampleRate);
    void clear() noexcept;
    void push (float x) noexcept
    {
        buffer[(size_t) write] = x;
        write = (write + 1) & mask;
    }
    // D samples before the newest written one (so 0 reads it back).
    float read (double delaySamples) const noexcept;
    int size() const noexcept { return (int) buffer.size(); }
};

// The LCG of the effects: r in -1..1, q in -0.5..0.5.
struct EffectRandom
{
    std::uint32_t state;
    explicit EffectRandom (std::uint32_t seed) : state (seed) {}
    float r() noexcept
    {
        state = state * 1664525u + 1013904223u;
        return (float) (state >> 8) * (1.0f / 8388608.0f) - 1.0f;
    }
    float q() noexcept
    {
        state = state * 1664525u + 1013904223u;
        return (float) (state >> 8) * (1.0f / 16777216.0f) - 0.5f;
    }
};

struct Phaser final : Effect
{
    void reset() override;
    void process (float* left, float* right, int n) noexcept override;
    float allpass[2][8] = {};
    float phase = 0.0f;
    float lastOut[2] = {};
};

struct ChorusBase : Effect
{
    void prepare (double newSampleRate) override;
    void reset() override;
    DelayLine lines[2];
    float phase = 0.0f, phase2 = 0.0f;
    float lastWet[2] = {};
    SvfState filters[4];
};

struct Chorus final : ChorusBase
{
    explicit Chorus (int m) : mode (m) {}
    void process (float* left, float* right, int n) noexcept override;
    int mode; // 0 chorus, 1 split chorus, 2 flanger
};

struct Ensemble final : ChorusBase
{
    void process (float* left, float* right, int n) noexcept override;
};

struct ModDelay final : Effect
{
    // The right tap reaches 2.25 s (plus the modulation): the line holds it at any rate.
    static constexpr double lineSeconds = 2.26;
    void prepare (double newSampleRate) override;
    void reset() override;
    void process (float* left, float* right, int n) noexcept override;
    DelayLine lines[2];
    float phase = 0.0f;
    float feedback[2] = {};
    SvfState damping[2];
};

struct SequenceDelay final : Effect
{
    void prepare (double newSampleRate) override;
    void reset() override;
    void process (float* left, float* right, int n) noexcept override;
    // The step length in seconds at a tempo.
    static double stepSeconds (float p2, double bpm) noexcept;
    DelayLine lines[2];
    float feedback[2] = {};
    SvfState damping[2];
};

struct Multitap final : Effect
{
    Multitap() : chorus (0) {}
    void prepare (double newSampleRate) override;
    void reset() override;
    void process (float* left, float* right, int n) noexcept override;
    Chorus chorus;
    ModDelay delay;
};

struct RandomFilter final : Effect
{
    void reset() override;
    void process (float* left, float* right, int n) noexcept override;
    static double rateHz (float p1, double bpm) noexcept;
    SvfState filters[2];
    float current[2] = {}, target[2] = {};
    float phase = 0.0f;
    EffectRandom random { 12345u };
};

struct AutoPan final : Effect
{
    void process (float* left, float* right, int n) noexcept override;
    float phase = 0.0f;
};

struct Decimator final : Effect
{
    void reset() override;
    void process (float* left, float* right, int n) noexcept override;
    float heldValue[2] = {};
    float clock = 0.0f;
    SvfState tone[2];
};

struct TiltEq final : Effect
{
    void reset() override;
    void process (float* left, float* right, int n) noexcept override;
    SvfState filters[2][4];
};

struct Reverb final : Effect
{
    explicit Reverb (int m) : mode (m) {}
    void prepare (double newSampleRate) override;
    void reset() override;
    void process (float* left, float* right, int n) noexcept override;
    int mode; // 0 hall, 1 velvet hall, 2 bright plate
    DelayLine preDelay, tank[8], diffusers[4];
    float damping[8] = {};
    float phase = 0.0f;
    SvfState lowCut[2];
};

struct Undertow final : Effect
{
    void prepare (double newSampleRate) override;
    void reset() override;
    void process (float* left, float* right, int n) noexcept override;
    SvfState filters[2];
    DelayLine lines[2];
    float phase = 0.0f, phase2 = 0.0f;
};

struct BreezeBands final : Effect
{
    static constexpr int numBands = 12;
    void prepare (double newSampleRate) override;
    void reset() override;
    void process (float* left, float* right, int n) noexcept override;

    struct Band
    {
        SvfState filter[2];
        float current[2] = {}, previous[2] = {}, next[2] = {};
        float phase = 0.0f, speed = 1.0f, home = 0.0f;
    };
    Band bands[numBands];
    EffectRandom random { 1592594996u };
    float inputPower = 0.000001f, outputPower = 0.000001f;
    float gain = 1.0f;
    int countdown = 0;
};
} // namespace brvl_gullwind::gwnd
