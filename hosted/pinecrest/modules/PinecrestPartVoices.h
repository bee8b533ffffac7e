#pragma once

// The per-voice blocks the filter, envelope and LFO part modules carry, one
// record per voice of the patch's voice allocator, and the state each is
// brought to when the part is made, prepared and reset.
//
// Threads: reset on the message thread (construction, prepare) or in the
// engine's reset; read and written by the part's voice step on the audio
// thread (fixed arrays, nothing allocated).

#include "hosted/pinecrest/engine/PinecrestOriginalDsp.h"

#include <array>

namespace brvl_pinecrest
{
constexpr int numPartVoices = 24;

struct PinecrestFilterVoice
{
    double state[8] {};
    bool active = false;
    std::int32_t controlCounter = 0; // 0..15 samples between coefficient updates
    bool targetsPending = true;      // the next update jumps to its targets
    double cutoff = 1.0, damping = 1.0, resonance = 0.0;
    double cutoffStep = 0.0, dampingStep = 0.0, resonanceStep = 0.0;
};

struct PinecrestFilterPartState
{
    std::array<PinecrestFilterVoice, numPartVoices> voices {};
    std::int32_t lastStartedVoice = -1;
    std::int32_t heldNotes = 0;
    double sampleRate = 44100.0;

    PinecrestFilterPartState() { reset(); }
    void prepare (double rate) noexcept
    {
        sampleRate = rate;
        reset();
    }
    void reset() noexcept
    {
        voices.fill (PinecrestFilterVoice {});
        lastStartedVoice = -1;
        heldNotes = 0;
    }
};

struct PinecrestEnvelopePartState
{
    std::array<PinecrestEnvelope, numPartVoices> voices {};
    void reset() noexcept { voices.fill (PinecrestEnvelope {}); }
};

struct PinecrestLfoRateRecord
{
    std::int32_t controlCounter = 0;
    double rate = 1.0;
    std::int32_t spare = 0;
};

struct PinecrestLfoPartState
{
    std::array<PinecrestLfoRateRecord, numPartVoices> rates {};
    std::array<PinecrestLfo, numPartVoices> lfos {};
    std::int32_t lastStartedVoice = -1;
    std::int32_t heldNotes = 0;
    std::int32_t noteCounter = 1; // seeds each new note's LFO

    void reset() noexcept
    {
        rates.fill (PinecrestLfoRateRecord {});
        lfos.fill (PinecrestLfo {});
        lastStartedVoice = -1;
        heldNotes = 0;
        noteCounter = 1;
    }
};
} // namespace brvl_pinecrest
