#pragma once

// Starwell's sound engine: sixteen voices (three oscillators, noise, two ring
// modulators, filter, three envelopes, two LFOs), note handling (poly,
// unison, mono), the arpeggiator, the effect chain, DC blocking, gain and a
// soft limiter.
//
// Audio thread only, except prepare() (message thread). Parameters are read
// live by number through the value tree's atomics; nothing here allocates
// after prepare(): blocks longer than the prepared size are rendered in
// pieces, and the note lists are fixed arrays (each is free of duplicates,
// so it never holds more than 128 notes).

#include "hosted/starwell/StarwellEffectsDsp.h"
#include "hosted/starwell/StarwellParameters.h"
#include "hosted/starwell/StarwellVoiceDsp.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <atomic>

namespace brvl_starwell::starwell
{
using StarwellParamPointers = std::array<std::atomic<float>*, starwellMaxParamNumber>;

// The live values by number, read once per rendered piece of a block (at
// most the prepared block size) rather than once per sample and voice: a
// missing one reads 0 (so a signed depth reads -1), and so does a value that
// is not finite.
struct StarwellParamSnapshot
{
    std::array<int, starwellMaxParamNumber> values {};
    std::array<float, starwellMaxParamNumber> unsignedAmounts {}, signedDepths {};

    void refresh (const StarwellParamPointers& params) noexcept
    {
        for (size_t n = 0; n < params.size(); ++n)
        {
            int v = 0;
            if (const auto* p = params[n])
            {
                const float f = p->load (std::memory_order_relaxed);
                v = std::isfinite (f) ? (int) std::clamp (f, -1.0e6f, 1.0e6f) : 0;
            }
            values[n] = v;
            unsignedAmounts[n] = starwellUnsigned (v);
            signedDepths[n] = starwellSigned (v);
        }
    }
};

struct StarwellParamReader
{
    const StarwellParamSnapshot* snapshot = nullptr;

    int value (int number) const noexcept { return snapshot->values[(size_t) number]; }
    float u (int number) const noexcept { return snapshot->unsignedAmounts[(size_t) number]; }
    float s (int number) const noexcept { return snapshot->signedDepths[(size_t) number]; }
};

// Lengths in beats of the synced divisions 1..34.
double starwellSyncBeats (int division) noexcept;
// The seconds of a synced division at a tempo (clamped to at least 20 BPM).
double syncedSeconds (int division, double bpm) noexcept;
float syncedRateHz (int division, double bpm) noexcept;
// The echo time: 2 ms to 2.402 s unsynced, else the synced division.
float starwellDelaySeconds (int delayTime, int delaySync, double bpm) noexcept;

// A fixed, duplicate-free list of MIDI notes in the order added.
struct StarwellNoteList
{
    std::array<int, 128> notes {};
    int size = 0;

    bool contains (int note) const noexcept;
    void add (int note) noexcept;
    void remove (int note) noexcept;
    void clear() noexcept { size = 0; }
    bool empty() const noexcept { return size == 0; }
};

struct StarwellVoice
{
    StarwellParamReader p;
    double sampleRate = 44100.0, tempo = 120.0;
    StarwellOscillator oscillators[3];
    StarwellNoise noise;
    StarwellFilter filter;
    StarwellEnvelope envelopes[3];
    StarwellLfo lfos[2];
    int note = 60;
    float velocity = 1.0f, detuneCents = 0.0f, pan = 0.0f, bend = 0.0f, unisonGain = 1.0f;
    float wheel = 0.0f, aftertouch = 0.0f;
    bool gate = false;
    std::uint32_t age = 0;
    float glidePitch = 60.0f, targetPitch = 60.0f;
    float driftValue = 0.0f, driftPhase = 0.0f;
    brimvale::Lcg48 random;

    void seed (std::uint64_t seed) noexcept;
    void prepare (double rate) noexcept;
    void reset() noexcept;
    void start (int note, float velocity, float detuneCents, float pan) noexcept;
    void release() noexcept;
    bool isActive() const noexcept { return envelopes[0].isActive(); }
    void tick (float inLeft, float inRight, float& outLeft, float& outRight, float& modulator) noexcept;
};

struct StarwellEngine
{
    static constexpr int numVoices = 16;

    StarwellParamPointers params {};
    StarwellParamSnapshot snapshot;
    std::atomic<float>* dcBlock = nullptr;
    std::atomic<float>* dcSpeed = nullptr;
    double sampleRate = 44100.0, tempo = 120.0;
    std::array<StarwellVoice, numVoices> voices;
    std::uint32_t voiceCounter = 0;
    float wheel = 0.0f, aftertouch = 0.0f, bend = 0.0f;
    StarwellNoteList heldNotes, latchedNotes;
    struct MonoEntry
    {
        int note;
        float velocity;
    };
    std::array<MonoEntry, 128> monoStack {};
    int monoSize = 0;
    bool latchArmed = false;

    // Arpeggiator state.
    double arpPhase = 0.0, arpGateLeft = 0.0;
    int arpStep = 0, arpOctave = 0, arpNote = -1;
    // Steps played since construction (audio thread; read by tests to bound
    // the work of one block).
    uint64_t arpStepsPlayed = 0;

    StarwellVocoder vocoder;
    StarwellEq eq;
    StarwellComb comb;
    StarwellChorus chorus;
    StarwellDelay delay;
    StarwellReverb reverb;
    StarwellPanner panner;
    StarwellDcBlocker dcA, dcB;
    juce::AudioBuffer<float> scratch, auxiliary;
    int capacity = 0;
    int pieceOffset = 0; // the scratch and auxiliary buffers hold the piece from here
    int pendingModWheel = -1;

    StarwellEngine();

    StarwellParamReader reader() const noexcept { return { &snapshot }; }
    // Takes the live parameter values (done for every rendered piece).
    void refreshParameters() noexcept { snapshot.refresh (params); }

    void prepare (double sampleRate, int maxBlockSize);
    // A host tempo is taken only when finite, limited to 20..999 BPM.
    void setTempo (double bpm) noexcept;
    void processBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi) noexcept;
    void handleMidi (const juce::MidiMessage& message) noexcept;
    // A mod-wheel value (0..127) played at the block's first sample after the
    // events the block holds there, as if it came last in the block's MIDI.
    void queueModWheel (int value) noexcept { pendingModWheel = value; }
    void noteOn (int note, float velocity) noexcept;
    void noteOff (int note) noexcept;
    void renderVoices (juce::AudioBuffer<float>& buffer, int start, int count) noexcept;
    void runArpeggiator (int numSamples) noexcept;
    double arpStepSeconds() const noexcept;
    void processEffects (juce::AudioBuffer<float>& buffer, int start, int count) noexcept;
    void reset() noexcept;
    void resetVoices() noexcept;
    void releaseAll() noexcept;
    int activeVoiceCount() const noexcept;

private:
    void playQueuedModWheel() noexcept;
    void processPiece (juce::AudioBuffer<float>& buffer, int start, int count, const juce::MidiBuffer& midi,
                       int eventsFrom, int eventsTo) noexcept;
    StarwellVoice& chooseVoice() noexcept;
    int unisonCount() const noexcept;
    void startVoice (StarwellVoice& voice, int note, float velocity, int k, int n) noexcept;
    void playMonoTop() noexcept;
    void removeFromMonoStack (int note) noexcept;
    void clearNotesAndArpeggiator() noexcept;
};
} // namespace brvl_starwell::starwell
