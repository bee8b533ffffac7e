#pragma once

// The signal blocks of the modelled engine, as small value types with plain
// state: envelope, LFO, pitch-modulation curve, table band of a frequency,
// cutoff coefficient, the state-variable filter in five types, the drive
// shaper, the four-tap chorus and the output limiter. The constants are
// measured values of the modelled instrument and are used as they stand.
//
// Threads: `prepare` of the chorus allocates and runs on the message thread;
// everything else runs on the owner's audio thread, allocates nothing and
// takes no lock.

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace brvl_pinecrest
{
struct PinecrestEnvelopeParams
{
    double attack = 0.001;  // seconds
    double decay = 0.001;   // seconds
    double sustain = 1.0;   // 0..1
    double fade = 0.0;      // -10..10: the sustain falls (below 0) or rises in 10 - |fade| seconds
    double release = 0.001; // seconds
};

struct PinecrestEnvelope
{
    double sampleRate = 44100.0;
    int period = 576; // samples of one straight piece of a curve
    int stage = 0;    // 0 idle, 1 attack, 2 decay, 3 sustain and fade, 4 release
    double level = 0.0;
    double startLevel = 0.0;
    double increment = 0.0;
    int length = 1;
    int position = 0;
    int pieceLeft = 0;
    int fadeLength = 0;
    double fadeTarget = 0.0;
    bool releasedFromSustain = true;
    double releaseScale = 1.0;
    double sustainLevel = 0.0;

    void prepare (double rate) noexcept;
    void start (const PinecrestEnvelopeParams& p) noexcept;
    double process (const PinecrestEnvelopeParams& p) noexcept;
    void noteOff (const PinecrestEnvelopeParams& p) noexcept;
    void silence() noexcept
    {
        stage = 0;
        level = 0.0;
    }
};

struct PinecrestLfo
{
    double phase = 0.0;
    double time = 0.0;
    std::uint32_t randomState = 1;
    int step = 0;
    float noiseFrom = 0.0f;
    float noiseTo = 0.0f;
    float held = 0.0f;

    void seed (std::int32_t noteCounter) noexcept;
    // The value at the current phase, then one step of dt seconds at any
    // rate, however many eighths of the cycle it passes.
    float process (int wave, double rate, double attack, double dt) noexcept;

private:
    // One eighth passed: the random glide moves on and a new held value is drawn.
    void drawEighth() noexcept;
};

// Semitones of a pitch amount -1..1 (about 48.18 per unit, with measured
// corrections), and its inverse by bisection.
double originalPitchCurve (double amount) noexcept;
double pitchToConstantAmount (double semitones) noexcept;

// The quarter-octave band (0..31) of the wave tables for a frequency.
int bandIndexForFrequency (double frequency) noexcept;
inline int bandIndex (double frequency) noexcept { return bandIndexForFrequency (frequency); }
inline double pitchModSemitones (double amount) noexcept
{
    return originalPitchCurve (amount < -1.0 ? -1.0 : (amount > 1.0 ? 1.0 : amount));
}

// The filter's frequency coefficient of a normalised cutoff x (0: 78.125 Hz,
// 1/8 per octave, 1: 20 kHz), measured at 44.1 kHz, and at another rate.
double cutoffCoefficient44k (double x) noexcept;
double cutoffCoefficient (double x, double sampleRate) noexcept;

struct PinecrestFilter
{
    struct Lp24Plus
    {
        double low2 = 0.0, band2 = 0.0, low1 = 0.0, band1 = 0.0;
    };

    // Shared by LP12, BP12, HP12 and the first stage of LP24, so a change
    // among them keeps the state.
    double low = 0.0, band = 0.0;
    double low2 = 0.0, band2 = 0.0;
    Lp24Plus plus;

    // type 0 LP12, 1 LP24, 2 LP24+, 3 BP12, 4 HP12.
    double process (int type, double v, double f, double q, double r) noexcept;
    static double processLp24Plus (Lp24Plus& s, double v, double f, double r) noexcept;

    void clear() noexcept { *this = {}; }
    // A state beyond +-1e4, or not finite: the full-resonance self-oscillation
    // of LP24+ driven hot has run away and must start again.
    bool hasRunAway() const noexcept;
};

// The drive curve's parameters for one drive amount: gain c, scale b and
// exponent d from the measured rows, and the dry share below the first row.
struct PinecrestDriveCurve
{
    double c = 1.0, b = 1.0, d = 1.0, dryBlend = 0.0;
    bool bypass = true; // a drive of 0 or less

    explicit PinecrestDriveCurve (double drive) noexcept;
    // The curve at input magnitude w (0..4).
    double at (double w) const noexcept { return c * b * w / std::pow (1.0 + std::pow (b * w, d), 1.0 / d); }
    // x through the curve, with its sign and the dry share; x itself when bypassed.
    double shape (double x) const noexcept;
};

struct PinecrestDrive
{
    std::array<float, 2049> table {}; // the curve over input magnitudes 0..4
    double lastDrive = -1.0;
    double dryBlend = 0.0;
    bool bypass = true;
    bool prepared = false;

    void prepare (double drive) noexcept;
    double process (double x) const noexcept;
    // One point of the curve for `drive`, worked out without the table: for a
    // drive that changes from sample to sample.
    static double curveAt (double drive, double x) noexcept;
};

struct PinecrestChorus
{
    std::vector<float> buffer;
    std::int64_t mask = 0;
    std::int64_t writeIndex = 0;
    double sampleRate = 44100.0;
    double phase[4] {};
    double increment[4] {};

    void prepare (double rate);
    void reset (double rate) noexcept;
    // Reads `left` as a mono input and writes both sides.
    void process (float* left, float* right, int count, double wet, double timeMs, double rateHz) noexcept;

private:
    double tapIncrement (int tap, double rateHz) const noexcept;
};

struct PinecrestLimiter
{
    double attack = 0.03;
    double release = 0.0003;
    double envelope = 0.0;

    void prepare (double rate) noexcept;
    void process (float* left, float* right, int count) noexcept;
};

// Samples of `seconds` at `rate`, rounded half away from zero, at least 1 and
// at most 2^30 (a non-finite product gives 1).
int samplesOf (double seconds, double rate) noexcept;
} // namespace brvl_pinecrest
