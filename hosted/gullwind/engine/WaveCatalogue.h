#pragma once

// Gullwind's 35 built-in waves, each a recipe (a function filling a WaveSpec)
// with a display name and a group. The list order is the wave index order
// that programs, presets and the editor store; user slots 0..15 follow as
// indexes catalogue size + slot.
//
// Threads: any. The list is built on first use (thread-safe) and read-only.

#include "hosted/gullwind/engine/WaveSpec.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <initializer_list>
#include <vector>

namespace brvl_gullwind::gwnd
{
struct WaveCatalogueEntry
{
    const char* name;
    const char* group;
    std::function<WaveSpec()> recipe;
};

const std::vector<WaveCatalogueEntry>& getWaveCatalogue();

constexpr int numUserWaveSlots = 16;

// The catalogue size plus the 16 user slots.
int getWaveCount();
bool isUserWaveIndex (int index);
int userSlotOfWave (int index); // index - catalogue size, unchecked
int waveIndexOfUserSlot (int slot);
// The first catalogue wave with exactly this name, 0 when none has it.
int findWaveIndex (const juce::String& name);

// Recipe-building operations.
void setPartialLevels (WaveSpec& spec, std::initializer_list<float> levels);
void setPartialLaw (WaveSpec& spec, float slope, float even = 0.0f);
void addSweep (WaveSpec& spec, float from, float to, float width, float gain, float rate = 1.0f, int shape = 0,
               float phase = 0.0f);
void setFormants (WaveSpec& spec, std::initializer_list<float> freqs, std::initializer_list<float> widths,
                  std::initializer_list<float> gains);
void setFormantMorph (WaveSpec& spec, std::initializer_list<float> freqsTo, std::initializer_list<float> widthsTo,
                      std::initializer_list<float> gainsTo, float rate);
// Sine, triangle, saw, square, pulse 25 %, and pulse 10 % for any kind above 4.
WaveSpec basicWave (int kind);

// The named recipes the archetype generator starts from.
WaveSpec airyVox();
WaveSpec glassChoir();
WaveSpec softAh();
WaveSpec bambooBreath();
WaveSpec tideSweep();
WaveSpec sonarClicks();
WaveSpec ensembleStrings();
WaveSpec analogStrings();
WaveSpec whitePad();
WaveSpec superSaw();
WaveSpec detunedPwm();
WaveSpec choirOoh();
WaveSpec breakwaterWhistle();
WaveSpec airVortex();
WaveSpec noiseSpectrum();
WaveSpec digitalBell();
WaveSpec glassBell();
WaveSpec bubbleChoir();
WaveSpec surfSwell();
WaveSpec dolphinWhistle();
WaveSpec dolphinClicks();
WaveSpec whaleSong();
WaveSpec reefSparkle();
WaveSpec streamFlow();
} // namespace brvl_gullwind::gwnd
