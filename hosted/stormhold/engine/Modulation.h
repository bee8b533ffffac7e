#pragma once

// What moves a Stormhold knob while a note plays: the four envelopes, the four
// modulator pages (LFO, stepper or performer), the internal envelopes and the
// gate ramp, and their time laws. Per voice, advanced once per sub-block of at
// most 16 samples from the voice's modulated knob values. Audio thread;
// nothing here allocates.

#include "hosted/stormhold/engine/Patch.h"

#include <cstdint>

namespace brvl_stormhold::stormhold
{
struct EnvelopeState
{
    enum Stage : std::int32_t
    {
        idle = 0,
        delay = 1,
        attack = 2,
        decay = 3,
        loop = 4,
        sustain = 5,
        release = 6
    };

    std::int32_t stage = idle;
    float value = 0.0f;
    float startLevel = 0.0f;
    float progress = 0.0f;
    std::int32_t loopsDone = 0;
    bool forward = true;
    float level = 1.0f; // the note-on level that scales the output

    float output() const noexcept { return value * level; }
    void enterRelease() noexcept
    {
        stage = release;
        startLevel = value;
        progress = 0.0f;
    }
};

struct PageState
{
    double position = 0.0;
    float output = 0.0f;
    float stepValue = 0.0f;
    std::int32_t previousStep = -1;
    std::uint32_t seed = 0;
};

struct InternalEnvelope
{
    float value = 0.0f;
    std::int32_t stage = 0; // 0 rising, 1 falling, 2 done
};

// Decay and release time of a knob, the envelope loop time, the internal
// envelope time and the stepper's glide time, in seconds.
float decayReleaseTime (float v) noexcept;
float loopTime (float v) noexcept;
float internalEnvelopeTime (float v) noexcept;
float stepperGlideTime (float v) noexcept;

// One sub-block of envelope j with the voice's modulated knobs.
void advanceEnvelope (EnvelopeState& e, const EnvelopeSettings& settings, const float* knobs, int j, float dt) noexcept;
void advanceInternalEnvelope (InternalEnvelope& e, float attackKnob, float releaseKnob, float dt) noexcept;

// One sub-block of n samples of modulator page j (modulator 5 + j).
void advancePage (PageState& page, const SoundParams& sound, const float* knobs, int j, int n, float sampleRate,
                  double bpm) noexcept;

// The page's frequency in Hz: tempo-synced or from its Rate knob.
double pageFrequency (const SoundParams& sound, const float* knobs, int j, double bpm) noexcept;
} // namespace brvl_stormhold::stormhold
