#pragma once

// The two filters and two inserts of every Stormhold voice: twelve filter
// models and eight insert types, mono, per sample. Coefficients are made once
// per sub-block (`setFilter`, `prepareInsert`); only the filter FM path
// recomputes one tangent per sample. Audio thread; nothing here allocates:
// the comb and delay lines are memory the engine hands in.

#include <cstdint>

namespace brvl_stormhold::stormhold
{
namespace filtertype
{
constexpr int none = 0, lowpass4 = 1, lowpass2 = 2, highpass4 = 3, highpass2 = 4, allpass = 5, doubleNotch = 6;
constexpr int bandpass = 7, bandreject = 8, scream = 9, daft = 10, comb = 11, acid = 12;
} // namespace filtertype

struct SvfSection
{
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f, k = 1.0f;
    float ic1 = 0.0f, ic2 = 0.0f;
    float low = 0.0f, band = 0.0f, high = 0.0f;

    void set (float g, float q) noexcept;
    void process (float x) noexcept;
    void clear() noexcept { ic1 = ic2 = low = band = high = 0.0f; }
};

struct FilterState
{
    float sampleRate = 44100.0f;
    std::int32_t type = 0;

    // Ladder (types 1..6, Daft, Acid).
    float g = 0.0f, G = 0.0f;
    float s[4] {};
    float k = 0.0f;
    float c[5] {};
    float gain = 1.0f;
    float baseCutoff = 1000.0f, cutoffFactor = 1.0f;
    bool fmCapable = false;
    float preDrive = 1.0f, feedbackDrive = 1.0f;
    float acidHighPass = 0.0f, acidHighPassCoeff = 0.0f, acidFeedback = 0.0f, acidT = 0.0f;

    // State-variable sections (Bandpass, Bandreject, Scream).
    SvfSection lower, upper;
    float screamFeedback = 0.0f, screamLowPass = 0.0f, screamCoeff = 0.0f, screamHold = 0.0f;

    // Comb.
    float* combLine = nullptr;
    int combLength = 0;
    int combWrite = 0;
    float combDelay = 2.0f, combDamped = 0.0f, combCoeff = 1.0f, combFeedback = 0.0f;
    bool combDirty = true;

    void clear() noexcept;
};

struct InsertState
{
    float sampleRate = 44100.0f;

    float* delayLine = nullptr; // null until the engine has the memory: the Delay passes the input
    int delayLength = 0;
    int delayWrite = 0;
    bool delayDirty = true;
    float delaySamples = 0.0f;

    double holdPhase = 0.0;
    float held = 0.0f;
    float holdStep = 0.0f;

    float chainA[4][2] {}, chainB[4][2] {}; // previous input, previous output
    float delayedB = 0.0f;
    double shiftPhase = 0.0;
    float shiftStep = 0.0f;

    float highState = 0.0f, lowState = 0.0f;

    // Per sub-block coefficients.
    float coeffA = 0.0f, coeffB = 0.0f;

    void clear() noexcept;
};

// The cutoff of a filter type in Hz for its knob (after key tracking).
float filterCutoffHz (int type, float knob) noexcept;

void setFilter (FilterState& f, int type, float cutoffKnob, float bandwidthKnob, float resonanceKnob) noexcept;
float processFilter (FilterState& f, float x) noexcept;
// Filter FM for one sample: `offsetHz` is added to the base cutoff (fm-capable types only).
void setFilterFmCutoff (FilterState& f, float offsetHz) noexcept;

void prepareInsert (InsertState& s, int type, float knob1, float knob2, float keyFrequency) noexcept;
float processInsert (InsertState& s, int type, float x, float knob2) noexcept;

// The soft clip of the filters: y (y^2 + 27) / (9 y^2 + 27), +-1 beyond 4.5.
inline float softClip (float y) noexcept
{
    if (y > 4.5f)
        return 1.0f;
    if (y < -4.5f)
        return -1.0f;
    const float y2 = y * y;
    return y * (y2 + 27.0f) / (9.0f * y2 + 27.0f);
}
} // namespace brvl_stormhold::stormhold
