#pragma once

// The modelled engine: 32 voices of two oscillators (two phase-locked waves
// each, crossfaded, with an optional three-copy unison), a drive shared by
// all voices, the filter, two envelopes, one LFO and an 11-slot matrix, mixed
// to mono; then volume, chorus, a DC blocker and the limiter. Its settings are
// an OriginalPatch that the processor replaces at every block.
//
// Threads: `prepare` on the message thread while nothing plays; everything
// else on the audio thread, without allocating or locking.

#include "hosted/pinecrest/engine/PinecrestOriginalPatch.h"

#include <array>

namespace brvl_pinecrest
{
class PinecrestOriginalEngine;

struct PinecrestOriginalVoice
{
    int note = -1;
    bool keyHeld = false;
    std::uint64_t age = 0;
    double sampleRate = 44100.0;
    int velocity = 100;
    double pitch = 60.0;
    double targetPitch = 60.0;
    double glideRate = 0.0; // semitones per second
    double phase1 = 0.0, phase2 = 0.0;
    double unison1[2] {}, unison2[2] {};
    int minRange[2] {};
    int multiplier[2][2] { { 1, 1 }, { 1, 1 } }; // [oscillator][wave A, B]
    int band[2][2] {};
    const float* table[2][2] {};
    const float* waveCache = nullptr;
    PinecrestEnvelope ampEnvelope, filterEnvelope;
    PinecrestLfo lfo;
    double lfoOut = 0.0;
    PinecrestFilter filter;

    // Ramped across each render call: coefficient, damping, resonance, the
    // three levels, both increments and both symmetries.
    enum Smoothed
    {
        coefficient,
        damping,
        resonance,
        osc1Level,
        osc2Level,
        mainLevel,
        increment1,
        increment2,
        symmetry1,
        symmetry2,
        numSmoothed
    };
    double smoothed[numSmoothed] { 1.0, 1.0, 0.0, 1.0, 1.0, 1.0, 0.0, 0.0, 0.49, 0.49 };
    double smoothStep[numSmoothed] {};
    bool firstBlock = true;

    bool isSounding() const noexcept { return ampEnvelope.stage != 0; }
    void silence() noexcept
    {
        ampEnvelope.silence();
        filterEnvelope.silence();
        note = -1;
    }

    void start (int n, int v, const PinecrestOriginalEngine& engine, double sourcePitch, bool glide,
                std::int32_t noteCounter) noexcept;
    void retune (int n, const PinecrestOriginalEngine& engine, bool glide) noexcept;
    void release (const PinecrestOriginalEngine& engine) noexcept;
    void selectTables (const OriginalPatch& patch) noexcept;
    // Adds count (at most 16) samples of this voice to `out`.
    void render (float* out, int count, const PinecrestOriginalEngine& engine) noexcept;
    double renderOscillator (int osc, double& phase, double increment, double symmetry, double mix) const noexcept;
};

class PinecrestOriginalEngine
{
public:
    static constexpr int numVoices = 32;
    static constexpr int maxHeldNotes = 128;
    static constexpr int sliceLength = 16;

    PinecrestOriginalEngine();

    void prepare (double rate, const OriginalPatch& initialPatch);
    void reset() noexcept;

    void noteOn (int note, int velocity) noexcept;
    void noteOff (int note) noexcept;
    void allNotesOff() noexcept;

    // Overwrites count samples of both buffers.
    void renderBlock (float* left, float* right, int count) noexcept;

    int getNumSoundingVoices() const noexcept;

    OriginalPatch patch;
    double sampleRate = 44100.0;
    std::array<PinecrestOriginalVoice, numVoices> voices;
    double pitchBend = 0.0;
    double modWheel = 0.0;
    double aftertouch = 0.0;
    PinecrestDrive drive;
    PinecrestChorus chorus;
    PinecrestLimiter limiter;
    double lastNote = -1.0;
    std::uint64_t ageCounter = 0;
    std::int32_t noteCounter = 1;
    double dcCoefficient = 0.9986;
    double dcInLeft = 0.0, dcInRight = 0.0, dcOutLeft = 0.0, dcOutRight = 0.0;

    // Keys held, oldest first, each once; a flood of note-ons without
    // note-offs cannot grow it past the 128 keys there are.
    int heldNotes[maxHeldNotes] {};
    int numHeldNotes = 0;

private:
    void removeHeld (int note) noexcept;
    void appendHeld (int note) noexcept;
    void recoverFromNonFinite (float* left, float* right, int count) noexcept;
};
} // namespace brvl_pinecrest
