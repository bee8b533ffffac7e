#pragma once

// The 56 factory programs of the modelled engine: hand-made sounds (their
// settings written by tools/pinecrest/make_pinecrest_data.py), each kept as a
// program image in the engine's ".fxp" format, built once by the writer.
//
// Threads: the table is built on first use (thread-safe) and read-only after.

#include "hosted/pinecrest/engine/PinecrestOriginalPatch.h"

#include <cstdint>
#include <vector>

namespace brvl_pinecrest
{
constexpr int numFactoryPrograms = 56;

struct FactoryProgramSettings
{
    const char* category;
    const char* name;
    struct Sound
    {
        int waves[4];  // oscillator 1 A, B, oscillator 2 A, B
        int ranges[4]; // octaves, same order
        float mix[2];
        int filterType;
        float cutoff, resonance, envDepth;
        float amp[5], flt[5]; // attack, decay, sustain, fade, release
        int lfoWave;
        float lfoRate;
        int lfoSync;
        float lfoAttack;
        struct Slot
        {
            int source, destination;
            float amount;
        } matrix[11];
        float volume, velocity;
        int glideMode;
        float glideTime, glideBend, drive, spread, detune, balance;
        int voices;
        float chorusWet, chorusTime, chorusRate;
    } sound;
};

extern const FactoryProgramSettings factoryProgramSettings[numFactoryPrograms];

struct FactoryProgram
{
    const char* category;
    const char* name;
    std::vector<std::uint8_t> image; // a ".fxp" program
};

const std::vector<FactoryProgram>& getFactoryPrograms();
OriginalPatch makeFactoryPatch (const FactoryProgramSettings::Sound& sound);
// The index of the first program of that name, -1 when there is none.
int findFactoryProgram (const juce::String& name);
} // namespace brvl_pinecrest
