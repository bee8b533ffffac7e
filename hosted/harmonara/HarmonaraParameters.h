#pragma once

// Harmonara's 114 host parameters: a block of 37 per source ("s1_", "s2_"),
// seven globals (master gain and the LFO), then three per formant band. The
// ids are what states, presets and the editor address.

#include <juce_audio_processors/juce_audio_processors.h>

namespace brvl_harmonara
{
constexpr int numHarmonics = 63;
constexpr int numBuses = 4;
constexpr int numSources = 2;
constexpr int numFormantBands = 11;
constexpr int sourceParameterCount = 37;
constexpr int globalParameterCount = 7;
constexpr int parameterCount = numSources * sourceParameterCount + globalParameterCount + numFormantBands * 3;

// Slots of a source block, in layout order.
enum SourceSlot
{
    sLevel = 0,
    sDetune,
    sPitchA,
    sPitchD,
    sPitchS,
    sPitchR,
    sPitchDepth,
    sAmpA,
    sAmpD,
    sAmpS,
    sAmpR,
    sCutoff,
    sResonance,
    sFiltEnvAmount,
    sSlope24,
    sFiltA,
    sFiltD,
    sFiltS,
    sFiltR,
    sHarmMode,
    sHarmTilt,
    sBus0A // bus b's attack, decay, sustain, release at sBus0A + 4b + 0..3
};

enum GlobalSlot
{
    gMasterGain = 0,
    gLfoShape,
    gLfoRate,
    gLfoDelay,
    gLfoVibrato,
    gLfoTremolo,
    gLfoFilterMod
};

// The id suffix of a source slot ("level", ..., "grp3_R").
juce::String sourceSuffix (int slot);
// "s1_" or "s2_" followed by the suffix.
juce::String sourceParameterId (int source, int slot);
juce::String globalParameterId (int slot);
// "dftBand<i>_gain", "_freq" or "_q" for field 0, 1, 2.
juce::String bandParameterId (int band, int field);

// Default frequencies of the formant bands.
constexpr float defaultBandFrequencies[numFormantBands] = { 250,  400,  600,  850,  1150, 1500,
                                                            1950, 2500, 3200, 4100, 5300 };

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
} // namespace brvl_harmonara
