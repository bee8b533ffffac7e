#pragma once

// Six-operator voices into Glint12: the SysEx reader with its own acceptance
// rules, the conversion of one voice into operators 1 to 6 (fitted
// envelopes, levels, routes, feedback, LFO and pitch envelope) and its load.
//
// Threads: the message thread (the editor's menu); readSyxVoices and
// convertOpaltoneVoice are pure.

#include "engine/OpaltoneVoices.h"

#include <array>
#include <utility>
#include <vector>

namespace brvl_glint12
{
class Glint12SynthAudioProcessor;

struct OperatorFit
{
    float attack = 0.0f, decay = 0.0f, sustain = 1.0f, release = 0.0f;
    float level = 0.0f, ratio = 1.0f, feedback = 0.0f;
    bool isCarrier = false;
};

struct OpaltoneConversion
{
    std::array<OperatorFit, 6> operators; // the voice's operator 1 first
    std::vector<std::pair<int, int>> routes; // (modulator, target), 0 to 5
    bool audible = false;
    int lfoWave = 0;
    float lfoRate = 5.0f, lfoDelay = 0.0f, lfoPitch = 0.0f, lfoWheel = 0.0f, lfoAmp = 0.0f;
    int lfoAmpTarget = 0;
    bool lfoSync = true;
    float peStart = 0.0f, peTime = 0.2f;
};

// The largest ".syx" file read: 16384 bulk dumps, far past any real
// collection; a larger one is hostile and yields no voice.
constexpr size_t maxSyxFileBytes = brimvale::maxOpaltoneBankFileBytes;
// Most voices one file gives (2048 banks of 32), far past any real
// collection; `usable` of readSyxVoices tells how many more there were.
constexpr size_t maxSyxVoices = 65536;

// Every usable voice of a ".syx" file's bytes, in file order (at most
// maxSyxVoices; none for more than maxSyxFileBytes). `usable`, when given,
// receives the count of usable voices the file holds, kept or not.
std::vector<brimvale::VcedVoice> readSyxVoices (const void* data, size_t size, size_t* usable = nullptr);
// Appends the voice of a 155-byte image unless its ranges or its name rule
// it out, or the list holds maxSyxVoices; true when the voice was usable.
bool addVcedVoiceIfUsable (std::vector<brimvale::VcedVoice>& list, const juce::uint8* image155);
OpaltoneConversion convertOpaltoneVoice (const brimvale::VcedVoice&);
void applyOpaltoneConversion (Glint12SynthAudioProcessor&, const OpaltoneConversion&);
// Converts and applies the voice and takes its name; false, changing
// nothing, when none of its carriers would be heard.
bool loadOpaltoneVoice (Glint12SynthAudioProcessor&, const brimvale::VcedVoice&);
} // namespace brvl_glint12
