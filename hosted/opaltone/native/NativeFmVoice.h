#pragma once

// One voice slot of Opaltone's native six-operator FM engine: the parameters
// derived from a voice once per change, and a note started on a slot and
// rendered in blocks of at most 32 samples through the 32 algorithms, with
// feedback, keyboard and velocity scaling, pitch envelope, LFO, portamento
// and the engine's tuning. Envelopes, levels, pitch and LFO are updated once
// per block; levels ramp linearly within it.
//
// Threads: audio thread; nothing here allocates or locks.

#include "hosted/opaltone/native/NativeTuning.h"
#include "hosted/opaltone/voice/OpaltoneVoice.h"
#include "modules/envutil/DXEnvelope.h"

#include <array>

namespace brvl_opaltone
{
// Row a of the algorithm table (algorithm a + 1): bytes 0..5 the masks of
// the operators feeding each operator (bit m: operator index m, index 0 is
// OP1), 6 the carriers, 7 and 8 the feedback source and destination, 9 the
// number of carriers.
const std::array<std::array<juce::uint8, 10>, 32>& dxAlgorithmTable() noexcept;

// One cycle of sine in 2048 steps and a guard entry: sin (2 pi j / 2048).
const std::array<float, 2049>& sineTable();

struct OperatorParams
{
    std::array<int, 4> rates {}, levels {};
    float ratio = 1.0f;
    float fixedHz = 0.0f; // 0: ratio mode
    float detune = 1.0f;
    int outputLevel = 0; // scaled, 0..127
    int rateScaling = 0, velocitySens = 0;
    float ampModDepthDb = 0.0f;
    int breakPoint = 0, leftDepth = 0, rightDepth = 0, leftCurve = 0, rightCurve = 0;
};

struct NativeVoiceParams
{
    std::array<OperatorParams, 6> operators {}; // OP1 first
    int algorithm = 0, feedback = 0;
    bool oscSync = true;
    std::array<int, 4> pitchEnvRates {}, pitchEnvLevels {};
    float lfoSpeedHz = 0.0f, lfoDelayHold = 0.0f, lfoDelayFade = 0.0f;
    int lfoWave = 0;
    bool lfoSync = false;
    float lfoPitchDepth = 0.0f, lfoAmpDepth = 0.0f, pitchModSens = 0.0f;
    int transpose = 24;
    float feedbackAmount = 0.0f;
    // Counts the derivations, so voices reload their envelopes only after a change.
    juce::uint32 generation = 0;
};

void deriveVoiceParams (NativeVoiceParams& params, const oplt::Voice& voice) noexcept;

struct ControllerRoute
{
    float range = 1.0f;
    bool toPitch = false, toAmplitude = false, toEgBias = false;
};

// The performance settings the instrument's function settings give the engine.
struct NativeFmSettings
{
    bool mono = false;
    float portamentoTime = 0.0f;  // seconds, a time constant; 0 is no portamento
    float portamentoDelay = 0.0f; // seconds before a glide starts
    bool portamentoMode = false;  // mono: full time (else fingered); poly: follow (else retain)
    bool glissando = false;
    float bendRange = 2.0f;
    int bendStep = 0; // semitones; 0 bends continuously
    float fineTuneCents = 0.0f;
    ControllerRoute modWheel { 1.0f, true, false, false }, foot, breath, aftertouch;
};

// What the engine hands every voice for one block.
struct BlockModulation
{
    float sampleRate = 48000.0f;
    float dt = 0.0f;
    float bendSemitones = 0.0f;
    float pitchLfo = 0.0f; // bipolar LFO value times the delay ramp
    float pitchModControl = 0.0f, ampLfo = 0.0f, ampModControl = 0.0f;
    const NativeTuning* tuning = nullptr;
    float egBias = 0.0f;
};

struct NativeFmVoice
{
    std::array<float, 6> phase {}, gain {};
    std::array<brimvale::DXEnvelope, 6> envelopes {};
    brimvale::DXPitchEnvelope pitchEnvelope {};
    float feedbackNewest = 0.0f, feedbackPrevious = 0.0f;
    int note = 60, velocity = 0;
    float glidePitch = 60.0f, glideTimer = -1.0f, lastPitch = 60.0f;
    juce::uint32 age = 0;
    bool active = false, released = false, sustained = false;
    juce::uint32 loadedGeneration = 0; // the parameters and the note the envelopes hold
    int loadedNote = -1;

    // glideFrom < 0: no glide.
    void start (const NativeVoiceParams& params, int note, int velocity, juce::uint32 age, float glideFrom) noexcept;
    void release() noexcept;
    // Adds this voice's mono output to out[0..count) (count at most 32);
    // false once the voice has ended.
    bool renderBlock (float* out, int count, const NativeVoiceParams& params, const NativeFmSettings& settings,
                      const BlockModulation& modulation) noexcept;

private:
    // Rates and levels of every envelope from the parameters (edits sound at
    // once); position and stage stay.
    void loadEnvelopes (const NativeVoiceParams& params) noexcept;
};
} // namespace brvl_opaltone
