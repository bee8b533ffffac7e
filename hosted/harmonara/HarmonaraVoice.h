#pragma once

// The voice the processor's synthesiser plays: a note's frequency and
// velocity drive two source engines, an LFO of its own modulates pitch, level
// and filter once per chunk of 32 samples, and the mono result lands in
// every output channel alike.
//
// Threads: audio thread (prepared on the message thread while nothing plays).

#include "hosted/harmonara/HarmonaraEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace brvl_harmonara
{
struct HarmonaraSound : juce::SynthesiserSound
{
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

// A voice renders through a scratch buffer of this many samples; longer host
// blocks are rendered in pieces of it, so the audio thread never grows it.
constexpr int voiceScratchSamples = 4096;

struct LfoSettings
{
    int shape = 0;
    float rate = 4.0f, delay = 0.0f, vibrato = 0.0f, tremolo = 0.0f, filterDepth = 0.0f;
};

class HarmonaraVoice : public juce::SynthesiserVoice
{
public:
    HarmonaraVoice();

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNote, float velocity, juce::SynthesiserSound*, int pitchWheel) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int wheel) override;
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    void prepare (double sampleRate, const FormantTable* table);
    void applySettings (const SourceSettings& source1, const SourceSettings& source2, const LfoSettings& lfo) noexcept;

    // The pitch-wheel ratio: +-2 semitones over the wheel's travel.
    static float bendRatioFor (int wheel) noexcept;
    static float velocityGainFor (float velocity) noexcept { return std::max (velocity, 0.05f); }

    std::array<SourceEngine, numSources> engines;
    double lfoSampleRate = 44100.0;
    LfoSettings lfo;
    float lfoPhase = 0.0f, lfoElapsed = 0.0f, lfoHeld = 0.0f;

private:
    void renderPiece (int numSamples) noexcept;

    juce::Random random;
    const FormantTable* formant = nullptr;
    juce::AudioBuffer<float> scratch;
};
} // namespace brvl_harmonara
