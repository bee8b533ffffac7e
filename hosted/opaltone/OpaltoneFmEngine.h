#pragma once

// Opaltone's native six-operator FM engine: plays one voice (the 155-byte
// voice image) on up to 16 notes, with the voice's algorithm and feedback,
// operator envelopes, levels, keyboard and velocity scaling, frequencies and
// pitch envelope, and the LFO (one for all notes, as the voice format has it)
// with its pitch and amplitude depths.
//
// Threads: audio thread (setVoice, the note calls and render); prepare and
// the constructor on the message thread. Nothing here allocates or locks.

#include "modules/envutil/DXEnvelope.h"

#include <juce_core/juce_core.h>

#include <array>

namespace brvl_opaltone
{
using Vced = std::array<juce::uint8, 155>;

class FmEngine
{
public:
    static constexpr int maxNotes = 16;

    FmEngine();

    void prepare (double newSampleRate) noexcept;
    // Takes the voice for the notes that follow and those sounding now.
    void setVoice (const Vced& voice) noexcept;

    void noteOn (int note, int velocity) noexcept;
    void noteOff (int note) noexcept;
    void setSustain (bool down) noexcept;
    void setPitchBend (float semitones) noexcept;
    // Every note into its release.
    void releaseAll() noexcept;
    // Silence at once.
    void reset() noexcept;

    // Writes (not adds) numSamples to both channels.
    void render (float* left, float* right, int numSamples) noexcept;

    int getSoundingNotes() const noexcept;

private:
    struct OperatorPatch
    {
        int rates[4] {}, levels[4] {};
        int breakPoint = 0, leftDepth = 0, rightDepth = 0, leftCurve = 0, rightCurve = 0;
        int rateScale = 0, ams = 0, velSens = 0, level = 0, fixed = 0, coarse = 1, fine = 0, detune = 7;
    };

    struct Operator
    {
        brimvale::DXEnvelope envelope;
        double phase = 0.0, increment = 0.0;
        float amplitude = 0.0f, step = 0.0f, out = 0.0f;
    };

    struct Note
    {
        bool active = false, held = false, sustained = false;
        int note = 60, velocity = 100;
        juce::uint32 age = 0;
        int countdown = 0;
        float feedback1 = 0.0f, feedback2 = 0.0f;
        brimvale::DXPitchEnvelope pitchEnvelope;
        std::array<Operator, 6> ops;
    };

    void updateControl (Note& n) noexcept;
    void startRelease (Note& n) noexcept;
    float renderNote (Note& n) noexcept;
    void advanceLfo() noexcept;

    double sampleRate = 48000.0;
    std::array<OperatorPatch, 6> patch {}; // index 0 is operator 1
    int algorithm = 0, feedback = 0, transpose = 0;
    float feedbackGain = 0.0f;
    bool keySync = true;
    int pitchRates[4] {}, pitchLevels[4] {};
    int lfoWave = 0, lfoDelay = 0, lfoSpeed = 0;
    bool lfoKeySync = false;
    float lfoIncrement = 0.0f, lfoPitchDepth = 0.0f, lfoAmDepth = 0.0f;
    float lfoPhase = 0.0f, lfoPhraseTime = 0.0f, lfoSampleHold = 0.0f;
    float lfoPitch = 0.0f, lfoAm = 0.0f; // semitones, 0..1: the LFO's outputs now
    juce::uint32 lfoNoise = 12345;
    float bend = 0.0f;
    bool sustainDown = false;
    juce::uint32 ageCounter = 0;
    std::array<Note, maxNotes> notes;
};
} // namespace brvl_opaltone
