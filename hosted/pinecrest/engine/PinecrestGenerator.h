#pragma once

// Random native patches: 27 sound-type recipes that draw each parameter from
// a playable range, and "Super Random", which scatters almost every native
// parameter and pulls a few back. Every draw comes from a 48-bit random word
// that the caller owns and seeds, so a seed and a kind always give the same
// patch and name.
//
// Threads: the caller's (the message thread); the recipe table is built on
// first use (thread-safe) and read-only after.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <vector>

namespace brvl_pinecrest
{
// Draws on the caller's random word; each draw steps it exactly once.
struct GeneratorRandom
{
    static std::uint32_t next (std::uint64_t& state) noexcept;
    static float unit (std::uint64_t& state) noexcept; // 0 .. 0.99999988
    static int nextInt (std::uint64_t& state, int n) noexcept;
    static bool coin (std::uint64_t& state) noexcept;
    static float uniform (std::uint64_t& state, float lo, float hi) noexcept;
    static float logUniform (std::uint64_t& state, float lo, float hi) noexcept;
    static bool chance (std::uint64_t& state, float probability) noexcept;
};

struct GeneratorRange
{
    float lo = 0.0f, hi = 0.0f;
};

struct SoundTypeRecipe
{
    juce::String name, shortWord;
    std::vector<int> osc1Waves, osc2Waves, octaves;
    std::vector<float> osc2Pitches;
    GeneratorRange morph { 0.0f, 1.0f }, detune { 2.0f, 10.0f }, oscMix { 0.2f, 0.55f }, fm, ringmod, noise;
    std::vector<int> filterTypes { 1, 2 };
    GeneratorRange fCut { 400.0f, 3000.0f }, fRes { 0.1f, 0.5f }, drive { 0.0f, 0.4f }, fDepth { 0.2f, 0.6f },
        fAtt { 0.001f, 0.01f }, fDec { 0.15f, 0.6f }, fSus { 0.1f, 0.5f }, fRel { 0.1f, 0.6f },
        fFade { 0.45f, 0.55f }, aAtt { 0.001f, 0.01f }, aDec { 0.2f, 0.8f }, aSus { 0.6f, 1.0f },
        aRel { 0.1f, 0.5f }, aFade { 0.48f, 0.52f }, hWet { 0.0f, 0.3f }, unison, spread { 0.2f, 0.6f }, glide,
        analog { 0.0f, 0.3f }, aVel { 0.2f, 0.6f };
    std::vector<int> voiceModes { 0 };
    std::uint32_t flags = 0;
    float level = 1.0f;
};

const std::vector<SoundTypeRecipe>& getSoundTypes();
float soundTypeLevel (const juce::String& name);
// The 27 recipe names, "Anything", "Super Random".
juce::StringArray getNativeKindNames();
juce::String soundTypeDescription (int index);
int anythingKindIndex();
int superRandomKindIndex();
// The index of a tempo-sync name, 0 ("Off") when there is none.
int syncIndexOf (const juce::String& text);

// The editor's names for the same.
inline const std::vector<SoundTypeRecipe>& getPatchRecipes() { return getSoundTypes(); }
inline int superRandomRecipe() { return superRandomKindIndex(); }
inline juce::StringArray getRandomMenuNames() { return getNativeKindNames(); }
inline juce::String getRecipeHeading (int index) { return soundTypeDescription (index); }

// Every native parameter but the bend range and the tuning to its default.
void resetNativeParameters (juce::AudioProcessorValueTreeState& state);

// A patch of that kind (outside the list: a random sound type); its name.
juce::String generateNativePatch (juce::AudioProcessorValueTreeState& state, int kind, std::uint64_t& random);
juce::String buildPatchFromRecipe (juce::AudioProcessorValueTreeState& state, const SoundTypeRecipe& recipe,
                                   std::uint64_t& random);
juce::String generateSuperRandomPatch (juce::AudioProcessorValueTreeState& state, std::uint64_t& random);
} // namespace brvl_pinecrest
