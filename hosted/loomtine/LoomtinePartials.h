#pragma once

// The partials Loomtine lays out from one note: a fundamental and up to 128
// steps of a series above it (and as many below when it goes both ways),
// spaced in hertz, by a ratio or as harmonics, folded back into the band or
// dropped, snapped to semitones and thinned to odd or even members, with a
// geometric amplitude rolloff.
//
// Threads: pure functions, callable from the audio and the message thread at
// once (each caller passes its own arrays); no allocation.

namespace brvl_loomtine
{
constexpr int partialCapacity = 257; // fundamental + 128 up + 128 down
constexpr int maxHarmonics = 128;

enum SpreadMode
{
    spreadLinear = 0,
    spreadExponential = 1,
    spreadHarmonics = 2
};

enum FreqMode
{
    freqRegular = 0,
    freqWrap = 1,
    freqMirror = 2
};

enum HarmonicFilter
{
    keepAll = 0,
    keepEvens = 1,
    keepOdds = 2
};

// One oscillator bank's settings, read once per block.
struct OscSettings
{
    int harmonics = 7;
    float hpCutoffHz = 20.0f;
    int spreadMode = spreadLinear;
    float spread = 110.0f;
    float gain = 0.125892541f;
    bool bidirectional = false;
    int freqMode = freqRegular;
    float attackMs = 10.0f, releaseMs = 300.0f;
    float rolloff = 0.0f;
    float tuneCents = 0.0f;
    bool noteLock = false;
    int harmonicFilter = keepAll;

    bool operator== (const OscSettings& o) const noexcept;
    bool operator!= (const OscSettings& o) const noexcept { return ! (*this == o); }
};

// The band's top: 0.475 of the rate (22800 Hz at 48 kHz).
float partialTopHz (double sampleRate) noexcept;

// The nearest key of 12-tone equal temperament (A4 = 440 Hz); NaN for a
// value that has none (NaN, a negative frequency), 0 for 0, infinity for
// infinity.
float snapToSemitone (float hz) noexcept;
float wrapIntoRange (float x, float low, float high) noexcept;
float mirrorIntoRange (float x, float low, float high) noexcept;

// Writes the partials of a note at `noteHz` (frequencies and raw amplitudes)
// and returns how many, 0..257.
int generatePartials (const OscSettings& s, float noteHz, float maxHz, float* frequencies,
                      float* amplitudes) noexcept;
} // namespace brvl_loomtine
