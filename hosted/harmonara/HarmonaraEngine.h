#pragma once

// One source of a Harmonara voice: 63 sine partials at the harmonics of the
// note, each weighted by its drawn level, its bus envelope, a resonant
// low-pass curve and the formant shape, all evaluated once per chunk of at
// most 32 samples. Within a chunk every partial is a recursive oscillator
// with a linear amplitude ramp, run four partials to a vector.
//
// Threads: audio thread only (built and prepared on the message thread while
// nothing plays).

#include "hosted/harmonara/HarmonaraParameters.h"

#include <array>

namespace brvl_harmonara
{
constexpr int maxChunk = 32;
constexpr int formantCurveSize = 1024;
constexpr float formantLog2Low = 4.32f;
constexpr float formantLog2Span = 9.969999f; // the float nearest 14.29 - 4.32

// Exponential multi-segment envelope, used as an ADSR.
struct HarmonaraEnvelope
{
    struct Segment
    {
        float time = 0.1f, level = 0.0f;
    };

    double sampleRate = 44100.0;
    std::array<Segment, 8> segments {};
    int segmentCount = 0;
    std::array<Segment, 8> releaseSegments {};
    int releaseCount = 0;
    bool active = false;
    bool releasing = false;
    int segmentIndex = 0;
    int samplesLeft = 0;
    int segmentLength = 1;
    float value = 0.0f;
    float target = 0.0f;

    void setSampleRate (double rate) noexcept { sampleRate = rate; }
    // Times below 0.0005 s are taken as 0.0005 s, the sustain held to 0..1.
    void setAdsr (float attack, float decay, float sustain, float release) noexcept;
    int lengthInSamples (float seconds) const noexcept;
    void noteOn() noexcept;
    void noteOff() noexcept;
    void stop() noexcept;
    float advance (int n) noexcept;

private:
    void startSegment (const Segment& s) noexcept;
};

// The formant shape over log2 frequency, shared by every voice.
struct FormantTable
{
    struct Band
    {
        float frequency = 1000.0f, gain = 0.0f, q = 0.6f;
    };

    std::array<Band, numFormantBands> bands {};
    std::array<float, formantCurveSize> curve {};
    bool changed = false;

    FormantTable() { rebuild(); }
    void rebuild() noexcept;
    // The curve entry of a log2 frequency.
    static int indexOf (float log2Frequency) noexcept;
};

// One source's settings as the processor pushes them into every voice: the
// drawn levels already tilted, computed once per push for all voices.
struct SourceSettings
{
    struct Adsr
    {
        float a = 0.01f, d = 0.3f, s = 0.8f, r = 0.3f;
    };

    float level = 0.8f;
    float detuneRatio = 1.0f;
    float pitchDepth = 0.0f;
    float cutoff = 4000.0f;
    float resonance = 0.1f;
    float filterEnvAmount = 0.0f;
    bool slope24 = false;
    int harmonicMode = 0;
    Adsr pitch, amp, filter;
    std::array<Adsr, numBuses> bus;
    std::array<float, numHarmonics> levels {};
    std::array<int, numHarmonics> buses {};
};

// Whether harmonic n (1..63) passes a harmonic mode (0 All, 1 Odd, 2 Even,
// 3 Octave, 4 Fifth; any other value lets all pass).
bool harmonicPassesMode (int n, int mode) noexcept;

struct SourceEngine
{
    double sampleRate = 44100.0;
    std::array<float, numHarmonics> levels {};
    std::array<int, numHarmonics> buses {};
    std::array<HarmonaraEnvelope, numBuses> busEnvelopes;
    int harmonicMode = 0;
    float levelSum = 0.0f;
    bool levelsChanged = true;
    HarmonaraEnvelope filterEnvelope;
    float cutoff = 4000.0f;
    float resonance = 0.1f;
    float filterEnvAmount = 0.0f;
    bool slope24 = false;
    HarmonaraEnvelope ampEnvelope;
    HarmonaraEnvelope pitchEnvelope;
    std::array<float, numHarmonics> phases {};
    std::array<float, numHarmonics> lastAmplitudes {};
    float level = 0.8f;
    float detuneRatio = 1.0f;
    float pitchDepth = 0.0f;
    float bendRatio = 1.0f;
    float noteFrequency = 440.0f;
    float velocity = 1.0f;

    void prepare (double rate) noexcept;
    void apply (const SourceSettings& settings) noexcept;
    void noteOn (float frequency, float velocityGain) noexcept;
    void noteOff() noexcept;
    void reset() noexcept;
    bool isSounding() const noexcept { return ampEnvelope.active; }
    // The per-partial low-pass gain at x = partial frequency / cutoff: 12 or
    // 24 dB per octave above the cutoff, with a resonant bump around it.
    static float filterGain (float x, bool slope24, float resonance) noexcept;
    // Adds n (at most 32) samples to out.
    void renderChunk (float* out, int n, const FormantTable& formant, float vibratoRatio, float tremoloGain,
                      float filterOctaves) noexcept;
};
} // namespace brvl_harmonara
