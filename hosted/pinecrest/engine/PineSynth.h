#pragma once

// The native engine: a juce::Synthesiser of 32 subtractive voices (two
// oscillators of two crossfaded layers with three unison copies each, ring
// and phase modulation, noise, drive, one of five filters, two envelopes,
// three LFOs, an 11-slot matrix) with Poly, Mono and Legato modes of its own.
// The processor writes every voice's settings once per block and fills the
// shared PineModState; modulation runs every 16 samples, smoothed per sample.
//
// Threads: everything runs on the audio thread inside the processor's
// processBlock (JUCE's synthesiser lock is only ever taken there, so it is
// never waited for); nothing allocates while rendering.

#include "hosted/pinecrest/engine/PinecrestNativeDsp.h"
#include "hosting/StealingSynthesiser.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace brvl_pinecrest
{
struct PineMatrixSlot
{
    int source = 0;
    float amount = 0.0f; // the slot's percentage times 0.01
    int destination = 0;
};

struct PineLfoSettings
{
    int wave = 1;
    float rate = 1.0f;   // Hz
    double sync = 0.0;   // beats, 0 free running
    float attack = 0.0f; // seconds
    bool perVoice = false;
};

struct PineModState
{
    float bend = 0.0f;
    float pressure = 0.0f;
    float controllers[128] {};
    PineMatrixSlot matrix[11] {};
    PineLfoSettings lfo[3] {};
    double lfoStartPhase[3] {};
    double lfoIncrement[3] {};
    float bendRange = 2.0f;
    double tempo = 120.0;
    double lfoPhase[3] {};
};

// (x >> 11) 2^-53 of the 64-bit hash finaliser of `key`, as -1..1.
float hashToBipolar (std::uint64_t key) noexcept;

struct PineSound : juce::SynthesiserSound
{
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

struct PineEnvelopeSettings
{
    float attack = 0.01f, decay = 0.3f, sustain = 0.7f, release = 0.5f, fade = 0.5f;
};

struct PineEnvelopeState
{
    int stage = 0; // 0 idle, 1 attack, 2 decay, 3 sustain, 4 release
    float level = 0.0f;
    float sampleRate = 44100.0f;
    // Seconds that replace the release setting for the current release (a
    // voice that lost its note fades out quickly); 0 when none.
    float releaseOverride = 0.0f;

    float step (const PineEnvelopeSettings& s) noexcept;
    void release() noexcept
    {
        if (stage != 0)
            stage = 4;
    }
};

// What the processor writes into every voice once per block.
struct PineVoiceSettings
{
    int waves[4] { 2, 0, 2, 0 };
    int octaves[4] {};
    float morph1 = 0.0f, morph2 = 0.0f;
    float detune1 = 0.0f, detune2 = 0.0f;
    float pitch1 = 0.0f, pitch2 = 0.0f;
    float oscMix = 0.5f;
    float drive = 0.0f;
    float fm = 0.0f;
    float noise = 0.0f;
    float ringmod = 0.0f;
    float unison = 0.0f;
    float wtPos[4] {};
    const Wavetable* tables[4] {};
    float tune = 0.0f;
    float analog = 0.0f;
    float filterFm = 0.0f;
    int filterFmSource = 0;
    float glide = 0.0f;
    int filterType = 1;
    int resCurve = 1;
    float cutoff = 2000.0f;
    float resonance = 0.3f;
    float filterEnvDepth = 1.0f;
    PineEnvelopeSettings filterEnv, ampEnv;
    float volume = 0.8f;
    float velocityAmount = 0.5f;
    float spread = 0.0f;
};

class PineVoice : public juce::SynthesiserVoice
{
public:
    explicit PineVoice (int index);

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void aftertouchChanged (int value) override { aftertouch = (float) value / 127.0f; }
    void renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    void glideToNote (int midiNoteNumber) noexcept;
    void setSampleRateOfParts (float rate) noexcept;

    PineVoiceSettings settings;
    // Set by the processor in Poly, by the synth in Mono (true) and Legato (false).
    bool glideOnStart = true;
    PineModState* modState = nullptr;
    const int voiceIndex;

    // Run-time state, readable by tests.
    PineOscillator oscillators[12]; // four layers of three unison copies
    float currentFreq = 440.0f, targetFreq = 440.0f;
    float velocity = 1.0f;
    bool active = false;
    int note = 60;
    PineEnvelopeState filterEnv, ampEnv;

private:
    void updateControl (int position, int numSamples, float sampleRate) noexcept;
    float modSourceValue (int source, const float* lfoValues) const noexcept;

    float unisonRatio[3] { 1.0f, 1.0f, 1.0f };
    float unisonLfoPhase[2] { 0.0f, 0.5f };
    bool unisonOn = false;
    float wtPosition[4] {};
    // Seeded at random when the voice is built: the analog detune, cutoff
    // spread and drift of two voices (or two cards) never match.
    juce::Random random;
    float noteOffsetCents = 0.0f;
    float cutoffFactor = 1.0f;
    float driftCurrent = 0.0f, driftTarget = 0.0f, driftCountdown = 0.0f;
    PineLadder ladder;
    PineStateVariable svf;
    float aftertouch = 0.0f;
    float ampEnvOut = 0.0f, filterEnvOut = 0.0f;
    float elapsed = 0.0f;
    int controlCountdown = 0;
    bool firstControl = true;
    double lfoPhase[3] {};
    std::int64_t lfoSeed = 0;
    std::uint32_t noiseState = 305419896u;
    float masterRatio = 1.0f;
    float oscRatio[4] { 1.0f, 1.0f, 1.0f, 1.0f };
    float symmetry1 = 0.5f, symmetry2 = 0.5f;
    float resolvedResonance = 0.3f, resolvedFilterFm = 0.0f;

    struct Smoothed
    {
        float value = 0.0f, step = 0.0f;
        float next() noexcept { return value += step; }
    };
    Smoothed osc1Level, osc2Level, mainLevel, noiseLevel, ringLevel, cutoffMod, unisonLevel;
};

class PineSynth : public brimvale::plugins::StealingSynthesiser
{
public:
    static constexpr int maxHeldNotes = 128;

    PineSynth();

    void noteOn (int midiChannel, int midiNoteNumber, float velocity) override;
    void noteOff (int midiChannel, int midiNoteNumber, float velocity, bool allowTailOff) override;
    void allNotesOff (int midiChannel, bool allowTailOff) override;
    void handlePitchWheel (int midiChannel, int wheelValue) override;
    void handleController (int midiChannel, int controllerNumber, int controllerValue) override;
    void handleChannelPressure (int midiChannel, int channelPressureValue) override;

    PineModState* modState = nullptr;
    int voiceMode = 0; // 0 Poly, 1 Mono, 2 Legato

    int getNumHeldNotes() const noexcept { return numHeldNotes; }

private:
    void removeHeld (int note) noexcept;

    // Keys held in Mono and Legato, oldest first, each once.
    int heldNotes[maxHeldNotes] {};
    int numHeldNotes = 0;
};
} // namespace brvl_pinecrest
