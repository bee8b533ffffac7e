#pragma once

// Stormhold's sound generator: a typed sound is built by the recipe of its
// type from shared pieces, given a genre accent, a tempo, a volume and a name;
// a "Wild" sound sets nearly every knob anywhere within a few guards that keep
// it audible. Every draw comes from one Mersenne twister seeded per sound, so
// a seed always gives the same sound. `finishGeneratedSound` then plays the
// sound through a private engine and matches its level.
//
// Threads: any thread but the audio one (the processor calls it on the
// message thread); nothing here keeps state between calls.

#include "hosted/stormhold/engine/Patch.h"
#include "hosted/stormhold/engine/Wavetable.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace brvl_stormhold::stormhold
{
// The three derived draws of the generator over one engine.
class GeneratorRandom
{
public:
    explicit GeneratorRandom (std::uint32_t seed) : engine (seed) {}

    // [0, 1) with 24 bits.
    float unit() { return (float) (engine() >> 8) * (1.0f / 16777216.0f); }
    float range (float lo, float hi) { return unit() * (hi - lo) + lo; }
    bool chance (float p) { return unit() < p; }
    // lo..hi, both included, without bias.
    int uniform (int lo, int hi);
    template <typename T>
    T pick (std::initializer_list<T> items)
    {
        return *(items.begin() + uniform (0, (int) items.size() - 1));
    }
    template <typename T>
    T pick (const std::vector<T>& items)
    {
        return items[(size_t) uniform (0, (int) items.size() - 1)];
    }
    template <typename T>
    T weighted (std::initializer_list<std::pair<T, float>> items)
    {
        float sum = 0.0f;
        for (const auto& item : items)
            sum += item.second;
        float r = unit() * sum;
        for (const auto& item : items)
        {
            r -= item.second;
            if (r <= 0.0f)
                return item.first;
        }
        return items.begin()->first;
    }

    std::mt19937 engine;
};

struct RecipeContext
{
    Patch* sound;
    GeneratorRandom* random;
    int genre;

    Patch& p() const noexcept { return *sound; }
    GeneratorRandom& r() const noexcept { return *random; }
};

// `type` 0..34 runs its recipe; anything else (negative ones too) asks the
// genre for a type. The sound is reset to a default sound first.
void generateTypedSound (Patch& sound, int type, int genre, std::uint32_t seed);
void generateWildSound (Patch& sound, std::uint32_t seed);

using TableProvider = std::function<WavetablePtr (int slot)>;
// Plays the sound for 2.6 s at `sampleRate` (a test note by `type`) and moves
// its "Master Volume" so that its level sits at the generator's target, held
// to 0.25..1.0. A silent sound keeps its volume.
void finishGeneratedSound (Patch& sound, int type, const TableProvider& tables, float sampleRate);

int pickTypeForGenre (int genre, GeneratorRandom& random);
std::string makeGeneratedName (int type, GeneratorRandom& random);

namespace recipe
{
// The pieces every recipe is made of (exposed for their tests).
int pickAnalogTable (GeneratorRandom& r);
int pickSoftTable (GeneratorRandom& r);
int pickHarmonicTable (GeneratorRandom& r);
int pickDirtyTable (GeneratorRandom& r);
int pickVocalTable (GeneratorRandom& r);
int pickChordTable (GeneratorRandom& r);
int pickBrightTable (GeneratorRandom& r);
float setAmpEnvelope (const RecipeContext& c, float a, float b, float cLo, float cHi, float e, float f, float g,
                      float h);
void addUnison (const RecipeContext& c, int maxVoices, float lo, float hi);
void addStandardMacros (const RecipeContext& c, int fxSlot);
void applyGenreAccent (const RecipeContext& c, int type);
} // namespace recipe
} // namespace brvl_stormhold::stormhold
