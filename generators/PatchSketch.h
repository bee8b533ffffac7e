#pragma once

// The two types every generator builds through: the seeded dice (one seed
// always rebuilds the same patch, as long as draws are made in the order a
// builder states) and the patch sketch, which adds modules through the
// processor's edit operations, sets values by id with clamping, wires cables
// and links with a guard against failed additions, and lays the new cards out
// in columns.
//
// Threads: message thread only.

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/Lcg48.h"

#include <cstdint>
#include <vector>

namespace brimvale::presets
{
// x + 0x9e3779b9, then the 32-bit MurmurHash3 finaliser.
std::uint32_t mixSeed (std::uint32_t x) noexcept;

class Dice
{
public:
    explicit Dice (std::uint32_t seed) noexcept : generator (mixSeed (seed)) {}

    std::uint32_t next32() noexcept { return generator.nextBits(); }
    // [0, 0.9999999]; never 1.
    float nextFloat() noexcept { return Lcg48::toFloat (next32()); }
    // 0 .. n - 1 for n >= 1 (one draw); callers make no draw for n < 1.
    int nextInt (int n) noexcept { return (int) (((std::uint64_t) next32() * (std::uint64_t) n) >> 32); }
    bool chance (float p) noexcept { return nextFloat() < p; }
    float range (float lo, float hi) noexcept { return (hi - lo) * nextFloat() + lo; }

    std::uint64_t getState() const noexcept { return generator.state; }

private:
    Lcg48 generator;
};

class PatchSketch
{
public:
    explicit PatchSketch (BrimvaleZuzaderAudioProcessor& processor) : processor (processor) {}

    // Adds a module at (0, 0) for the given layout column; a negative id (the
    // type could not be added) is returned and not recorded.
    int add (const juce::String& typeId, int column);

    // The value clamped to the parameter's range when the type declares it.
    void set (int moduleId, const juce::String& paramId, float value);
    // The first option matching the text, ignoring case.
    bool setChoice (int moduleId, const juce::String& paramId, const juce::String& optionText);
    void place (int moduleId, juce::Point<int> position);
    void collapse (int moduleId);
    SynthModule* findModule (int moduleId) const;
    bool connect (int fromId, const juce::String& fromPort, int toId, const juce::String& toPort);
    bool modulate (int fromId, const juce::String& fromPort, int toId, const juce::String& paramId, float depth);

    // Places the cards not placed yet, column by column from `origin`; a
    // column taller than maxHeight continues to its right.
    void layout (int maxHeight, juce::Point<int> origin = { 40, 40 });

    BrimvaleZuzaderAudioProcessor& getProcessor() const noexcept { return processor; }

private:
    struct Entry
    {
        int moduleId = -1;
        int column = 0;
        bool placed = false;
    };

    BrimvaleZuzaderAudioProcessor& processor;
    std::vector<Entry> entries;
};

// The size the canvas will draw the card of a module in the patch.
int cardWidth (const ModuleInstance& instance);
int cardHeight (const ModuleInstance& instance);
} // namespace brimvale::presets
