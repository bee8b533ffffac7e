#pragma once

// The effect's own blocks beside the synthesizer's: the native stereo chorus
// (one sine-swept tap per side), the modelled stereo chorus (two lines, two
// taps each) and the filter envelope that follows the input level or notes.
//
// Threads: `prepare` allocates and runs on the message thread; everything
// else runs on the owner's audio thread without allocating or locking.

#include "hosted/pinecrest/engine/PinecrestNativeDsp.h"
#include "hosted/pinecrest/engine/PinecrestOriginalDsp.h"

#include <vector>

namespace brvl_pinecrestfx
{
struct FxChorus
{
    std::vector<float> left, right;
    float sampleRate = 44100.0f;
    float phase = 0.0f;
    float increment = 0.01f;
    float delay = 310.0f; // samples
    float wet = 0.0f;
    int writeIndex = 0;

    void prepare (double rate);
    void clear() noexcept;
    // Both sides in place; lines not yet prepared pass the audio unchanged.
    void process (float* l, float* r, int count) noexcept;
};

// The modelled chorus in stereo: each side feeds its own line and reads its
// own two taps, with the synthesizer's one-line chorus law.
struct OrigChorus
{
    brvl_pinecrest::PinecrestChorus leftLine, rightLine;

    void prepare (double rate);
    void reset (double rateHz) noexcept;
    int lineLength() const noexcept { return (int) leftLine.buffer.size(); }
    void process (float* l, float* r, int count, double wet, double timeMs, double rateHz) noexcept;
};

struct FxFilterEnvelope
{
    float sampleRate = 44100.0f;
    float level = 0.0f, follower = 0.0f, velocityScale = 1.0f;
    float followerAttack = 0.0f, followerRelease = 0.0f;
    float attack = 0.9f, decay = 0.99f, sustain = 0.5f, release = 0.99f;
    bool gate = false, midiMode = false;
    int stage = 0; // 0 idle, 1 attack, 2 decay, 3 sustain, 4 release

    void prepare (double rate) noexcept;
    void setTimes (float attackSeconds, float decaySeconds, float sustainLevel, float releaseSeconds) noexcept;
    void setRetrigger (float milliseconds) noexcept;
    void noteOn (float velocity) noexcept;
    void noteOff() noexcept;
    // The envelope after one sample of input level x: velocity scale times level.
    float tick (float x) noexcept;
};

// Drive of the native model: gain 1 + 6 d into the rational clip, made up by
// 1 / (1 + 0.6 d).
inline float nativeDrive (float x, float drive) noexcept
{
    const float v = (1.0f + 6.0f * drive) * x;
    return v * (v * v + 27.0f) / (9.0f * v * v + 27.0f) / (1.0f + 0.6f * drive);
}

// The settings the drive and filter take at a control step (the processor's
// block, the part module's 32 samples).
struct FxFilterSettings
{
    float drive = 0.0f, cutoff = 2000.0f, resonance = 0.3f;
    int type = 1, curve = 1;
    bool envelopeOn = false, midiMode = false, original = false;
    float attack = 0.01f, decay = 0.2f, sustain = 0.5f, release = 0.3f, amount = 0.5f, retriggerMs = 80.0f;
};

// Drive, filter and filter envelope of both models on a stereo pair: one
// body for the effect card and its filter part.
struct FxFilterStage
{
    brvl_pinecrest::PineLadder ladder[2];
    brvl_pinecrest::PineStateVariable svf[2];
    FxFilterEnvelope envelope;
    brvl_pinecrest::PinecrestDrive driveTable;
    brvl_pinecrest::PinecrestFilter origFilter[2];
    FxFilterSettings settings;
    double rate = 44100.0;
    int lastMode = -1;
    double lastCutoff = -1.0, coefficient = 1.0, damping = 1.0;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    void apply (const FxFilterSettings& s) noexcept;
    // One sample of both sides in place; returns the envelope.
    float process (float& left, float& right) noexcept;
};

// Both choruses; the settings as the effect's parameters hold them.
struct FxChorusStage
{
    FxChorus native;
    OrigChorus original;
    bool isOriginal = false;
    int lastMode = -1;
    float wet = 0.0f, time = 15.0f, rate = 0.5f, origTime = 2.0f, origRate = 0.5f;
    double sampleRate = 44100.0;

    void prepare (double rate);
    void reset() noexcept;
    void apply (bool originalModel, float wetAmount, float timeMs, float rateHz, float origTimeMs,
                float origRateHz) noexcept;
    void process (float* left, float* right, int count) noexcept;
};
} // namespace brvl_pinecrestfx
