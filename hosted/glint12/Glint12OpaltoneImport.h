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

// Every usable voice of a ".syx" file's bytes, in file order (at most
// maxOpaltoneBankVoices; none for more than maxOpaltoneSysExBytes).
std::vector<brimvale::VcedVoice> readSyxVoices (const void* data, size_t size);
// Appends the voice of a 155-byte image unless its ranges or its name rule
// it out.
void addVcedVoiceIfUsable (std::vector<brimvale::VcedVoice>& list, const juce::uint8* image155);
OpaltoneConversion convertOpaltoneVoice (const brimvale::VcedVoice&);
void applyOpaltoneConversion (Glint12SynthAudioProcessor&, const OpaltoneConversion&);
// Converts and applies the voice and takes its name; false, changing
// nothing, when none of its carriers would be heard.
bool loadOpaltoneVoice (Glint12SynthAudioProcessor&, const brimvale::VcedVoice&);
} // namespace brvl_glint12
