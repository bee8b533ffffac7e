#pragma once

// How Gullwind programs are written: a program is code that writes parameter
// values by id through a ProgramTarget (the processor's sets each parameter
// as a user would); the writers turn a few numbers into the right ids, and
// the random building blocks roll parts of a program from a deterministic
// xorshift source, each draw its own statement, in single precision.
//
// Threads: the thread that asks for the program; nothing is shared.

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

namespace brvl_gullwind::gwnd
{
struct ProgramTarget
{
    // A value in the parameter's own units (a choice as its index).
    std::function<void (const juce::String& id, float value)> setParam;
    // A user wave of the archetype and seed; returns its wave index.
    std::function<int (int archetype, std::uint32_t seed)> makeUserWave;
};

using EffectValues = std::array<int, 5>;

struct ProgramWriter
{
    ProgramTarget& target;

    void set (const juce::String& id, float value) const { target.setParam (id, value); }
    void singleLayer() const { set ("mode", 0.0f); }
    void twoLayers() const { set ("mode", 1.0f); }
    void mono (bool legato, int glide) const;
    void arp (int pattern, int resolution, int octaves, int gate, int velocity) const;
    // The first five values at most go to p1, p2, ...; later slot values stay.
    void insertFx (int slot, int type, std::initializer_list<int> values, int mix) const;
    void insertFx (int slot, int type, const EffectValues& values, int mix) const;
    // The return is always 100.
    void masterFx (int slot, int type, std::initializer_list<int> values, int send) const;
    void masterFx (int slot, int type, const EffectValues& values, int send) const;
    void pitchEnvelope (int start, int peak, int end, int attackTime, int decayTime, int releaseTime) const;
    void masterEq (int low, int mid, int midHz, int high) const;

private:
    void slotValues (const juce::String& prefix, const int* values, size_t count) const;
};

struct LayerWriter
{
    ProgramTarget& target;
    int layer; // 0 layer A, 1 layer B

    const LayerWriter& set (const juce::String& name, float value) const;
    const LayerWriter& filterEnv (int start, int peak, int knee, int sustain, int end, int attackTime, int decayTime,
                                  int settleTime, int releaseTime) const;
    const LayerWriter& ampEnv (int start, int peak, int knee, int sustain, int attackTime, int decayTime, int settleTime,
                               int releaseTime) const;
    // Wave, rate, fade and key sync of LFO k, then its pitch, cutoff and amp depths.
    const LayerWriter& lfo (int k, int wave, int rate, int pitch, int cutoff, int amp, int fade, bool keySync) const;
    const LayerWriter& lfoSync (int k, int division) const;
    // Both zones play the wave.
    const LayerWriter& wave (int index) const;

private:
    // Each name gets the value at its position (the lists are equally long).
    const LayerWriter& setEach (std::initializer_list<const char*> names, std::initializer_list<int> values) const;
};

//==============================================================================
// One xorshift64 step (13, 7, 17); u is the top 24 bits of the new state.
float rollUniform (std::uint64_t& state) noexcept;
// lo + trunc(u x (hi - lo + 1) x 0.99999), in single precision.
int rollInt (std::uint64_t& state, int lo, int hi) noexcept;
bool rollChance (std::uint64_t& state, float p) noexcept;
int randIntOf (float u, int lo, int hi) noexcept;

struct ProgramRandom
{
    std::uint64_t state = 0;

    // The state a category program and seed start from (two warm-up steps done).
    static ProgramRandom forProgram (std::uint32_t category, std::uint32_t seed) noexcept;
    // The state of the Super Random program of a seed.
    static ProgramRandom forSuperRandom (std::uint32_t seed) noexcept;

    void step() noexcept;
    float draw() noexcept { return rollUniform (state); }
    int randInt (int lo, int hi) noexcept { return rollInt (state, lo, hi); }
    bool chance (float p) noexcept { return rollChance (state, p); }
    // One step; the new state's low 32 bits.
    std::uint32_t seedDraw() noexcept
    {
        step();
        return (std::uint32_t) state;
    }
};

int pickFromList (ProgramRandom& random, const std::vector<int>& list);
EffectValues rollEffectParams (ProgramRandom& random, int type, bool narrow, bool full);
void rollInsertEffect (const ProgramWriter& writer, ProgramRandom& random, int slot, int type, bool narrow, bool full,
                       int mixLow, int mixHigh);
void rollMasterEffect (const ProgramWriter& writer, ProgramRandom& random, int slot, int type, bool full, int sendLow,
                       int sendHigh);
// An LFO 2 sweep or a filter envelope; moves `cutoff`, which the caller writes.
void rollFilterMotion (const LayerWriter& writer, ProgramRandom& random, int& cutoff);
} // namespace brvl_gullwind::gwnd
