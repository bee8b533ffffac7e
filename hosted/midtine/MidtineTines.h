#pragma once

// Where Midtine's tines sit: one bell at the centre and up to 64 on each side,
// spaced by hertz or by a ratio, folded back into the band or dropped, each
// weighted by how far out it stands. The hosted processor and the bank stage
// module plan their bells here, so the two place every tine alike.
//
// Threads: pure functions, callable on any thread; no allocation.

#include <array>

namespace brvl_midtine
{
constexpr int maxTinesPerSide = 64;
constexpr int tineCapacity = 1 + 2 * maxTinesPerSide; // 129
constexpr float bandLowHz = 20.0f;

enum FoldMode
{
    foldRegular = 0,
    foldWrap = 1,
    foldMirror = 2
};

// Folds in double precision with a single-precision result.
float wrapIntoRange (double x, float low, float high) noexcept;
float mirrorIntoRange (double x, float low, float high) noexcept;
// The same folds entirely in single precision (the editor's display).
float wrapIntoRangeF (float x, float low, float high) noexcept;
float mirrorIntoRangeF (float x, float low, float high) noexcept;

// The band's top: 0.475 of the rate, in single precision.
float bandTopHz (double sampleRate) noexcept;

struct TineLayout
{
    double centreHz = 1000.0;
    double spread = 100.0; // hertz, or the ratio between neighbours when multiplicative
    float damp = 0.5f;     // 0..1
    int perSide = 2;       // the setting, before any cap
    bool multiplicative = false;
    int foldMode = foldRegular;
    float topHz = 20947.5f;
};

struct Tine
{
    enum State
    {
        idle,         // beyond the count: its filters start from silence when it returns
        outOfBand,    // below 20 Hz, above the top or not finite: its filters are left as they are
        weightedAway, // weight 0.001 or less: its filters start from silence
        sounding
    };
    State state = idle;
    float frequencyHz = 0.0f;
    float weight = 0.0f;
    int offset = 0; // from the centre tine
};

// Tines per side after the cap of multiplicative Wrap (5 a side) and the
// 0..64 range.
int tinesPerSide (const TineLayout& layout) noexcept;

// Plans all 129 slots; returns how many are in use (2F + 1).
int planTines (const TineLayout& layout, std::array<Tine, tineCapacity>& tines) noexcept;

// The output ceiling and whether it applies whatever the limiter switch says.
struct OutputCeiling
{
    float ceiling = 0.95f;
    bool forced = false;
};
OutputCeiling outputCeilingFor (bool multiplicative, int foldMode) noexcept;

// One sounding tine's bell: the peaking section at `frequencyHz` with `q`
// and a gain of `weightedGainDb` (the tine's weight times the bank's gain),
// normalised (a0 = 1), for transposed direct form II.
struct TineSection
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};
TineSection designTine (double sampleRate, float frequencyHz, float q, float weightedGainDb) noexcept;
// The same bell as JUCE's own single-precision peaking filter designs it
// (juce::dsp::IIR::Coefficients<float>::makePeakFilter, divided by a0 in
// float), without the allocation of a coefficient object: the hosted
// processor's tines.
TineSection designTineInFloat (double sampleRate, float frequencyHz, float q, float weightedGainDb) noexcept;
} // namespace brvl_midtine
