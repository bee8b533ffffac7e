#pragma once

// Opaltone's host parameters besides the effects: the 145 voice parameters
// ("p0".."p144", one per value byte of the voice) and the 27 function
// parameters (master tune, poly or mono, portamento, pitch bend, the four
// controllers' ranges and assignments, MIDI channel, memory protect, DC
// block, master volume), with their value texts; the table of direct value
// pointers through which the audio thread reads the function parameters; and
// the function settings record built from them every block.
//
// Threads: the layout and the binding on the message thread; reading the
// bound values (readFunctionSettings) on any thread, without locks.

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>

namespace brvl_opaltone
{
using ParameterLayout = juce::AudioProcessorValueTreeState::ParameterLayout;

// "p" and the voice index: the id of a voice parameter.
juce::String makeIndexedParamId (int index);

void addIntParameter (ParameterLayout& layout, const juce::String& id, const juce::String& name, int minimum,
                      int maximum, int defaultValue, std::function<juce::String (int)> text = {},
                      const juce::String& label = {});

// "p0".."p144", named "OP6 EG R1".."OP1 Detune", then "Pitch R1".."Transpose",
// each defaulting to the starter bank's first voice.
void addVoiceParameters (ParameterLayout& layout);
void addFunctionParameters (ParameterLayout& layout);

// The function parameters' raw values, in the order the audio thread reads
// them; a parameter missing from the tree leaves a null entry.
enum FunctionValue
{
    fnMasterVolume,
    fnMasterTune,
    fnPolyMono,
    fnPortaMode,
    fnPortaTime,
    fnPbRange,
    fnPbStep,
    fnPortaGliss,
    fnMidiChannel,
    fnMemProtect,
    fnDcBlock,
    // Then four ranges (wheel, foot, breath, aftertouch), four pitch, four
    // amp and four EG bias assignments.
    fnControllers,
    functionValueCount = fnControllers + 16
};
using FunctionValues = std::array<std::atomic<float>*, functionValueCount>;

FunctionValues bindFunctionParameters (juce::AudioProcessorValueTreeState& tree);

// The four controllers' range and assignment (bit 0 pitch, 1 amplitude, 2 EG bias).
struct ControllerSetting
{
    int range = 99;
    int assignment = 0;
};

// The instrument-wide function settings of one block.
struct FunctionSettings
{
    int masterTune = 0;
    bool mono = false;
    int portamentoMode = 0;
    int portamentoTime = 0;
    bool glissando = false;
    int pitchBendRange = 2;
    int pitchBendStep = 0;
    std::array<ControllerSetting, 4> controllers { { { 99, 1 }, { 99, 0 }, { 99, 0 }, { 99, 0 } } };
    bool memoryProtect = false;
};

// Every value read as its nearest integer; a null or non-finite value leaves
// the record's default.
FunctionSettings readFunctionSettings (const FunctionValues& values) noexcept;

// A bound value as a float (null or not finite gives `fallback`).
float readValue (const std::atomic<float>* value, float fallback = 0.0f) noexcept;
} // namespace brvl_opaltone
