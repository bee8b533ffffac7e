#pragma once

// Voxmire's vocoder bank: up to 256 band-pass bands spaced geometrically
// between two frequencies (or one per MIDI note at 133 bands with the
// chromatic lock). Each band filters the modulator, follows its envelope and
// gates the same band of the stereo carrier; the gated bands sum into the wet
// signal, which may be compressed and is mixed with the dry carrier.
//
// One engine serves both hosts: the processor runs a control update per host
// block, the stage module one per 32 samples. The host decides when to call
// each step; the engine remembers what it designed, so asking for the same
// coefficients twice costs a comparison, not a redesign.
//
// The bands are laid out by band (one array per coefficient and state), and
// the per-sample loop runs four bands per SSE2 lane.
//
// Threads: everything here runs on the audio thread (or before it starts).
// The hosts snapshot their curves into the engine at each control update.

#include <array>
#include <cstddef>
#include <cstdint>

namespace brvl_voxmire
{
constexpr int maxBands = 256;
constexpr int maxOrder = 4;

// The tuple whose change rebuilds the bank and clears every filter.
struct VoxmireLayout
{
    int numBands = 16;
    bool chromatic = false;
    float freqStart = 80.0f, freqEnd = 12000.0f;

    bool operator== (const VoxmireLayout& o) const noexcept
    {
        return numBands == o.numBands && chromatic == o.chromatic && freqStart == o.freqStart && freqEnd == o.freqEnd;
    }
    bool operator!= (const VoxmireLayout& o) const noexcept { return ! (*this == o); }
};

// The band math on its own, for the engine and for readers of its figures.
namespace bandmath
{
// Whether the layout puts one band on each MIDI note 0..132.
bool isChromatic (const VoxmireLayout& layout) noexcept;
double centreFrequency (const VoxmireLayout& layout, int band) noexcept;
double spacingRatio (const VoxmireLayout& layout) noexcept;
// `curve` is the band's width-curve point (used clamped to 0..1).
double bandQ (double ratio, float curve, float width) noexcept;
// The least damping (alpha = sin w / 2Q) a band's float section keeps. Below
// it the section's a2 sits within a few float steps of 1: its peak comes out
// dB away from 0 dB, and below about 2^-26 a2 rounds to 1 and the band rings
// for ever. Its 1 - a2 here is 16 float steps: at most half a dB a section.
constexpr double minDamping = 1.0 / 2097152.0; // 2^-21
// The band's Q at angular frequency w (radians per sample): `q`, held where
// its damping would fall below minDamping.
double heldQ (double q, double w) noexcept;
double analysisGain (int numBands, int order, float curve, double q, double centre) noexcept;
double synthesisGain (int numBands, float curve, double q) noexcept;
float envelopeCoefficient (float milliseconds, double sampleRate) noexcept;
// How much of a band's smoothed level stays per control period.
double levelSmoothing (int periodSamples, double sampleRate) noexcept;
// The soft knee of a band's gate: unchanged up to 0.8, then toward 1.
float gateKnee (float g) noexcept;
// The compressor's gain for envelope `e` at ratio `ratio` (1 up to -12 dB).
float compressorGain (float e, float ratio) noexcept;
} // namespace bandmath

class VoxmireEngine
{
public:
    VoxmireEngine();

    // Stores the rate and clears the compressor and the normalisation history.
    // The next setLayout rebuilds whatever it is given.
    void prepare (double sampleRate) noexcept;
    double getSampleRate() const noexcept { return fs; }

    // When `layout` differs from the cached one (floats compared exactly):
    // every band's centre and coefficients are computed anew and every filter
    // state, envelope and level sum is cleared. Returns whether it rebuilt.
    bool setLayout (const VoxmireLayout& layout, int order, float width, const float* widthCurve) noexcept;

    // Q, gains and sections of the bands 0..n-1 for this order, width and
    // width curve (256 raw points, clamped here), unless they are what was
    // designed last. Filter states are never touched.
    void updateCoefficients (int order, float width, const float* widthCurve) noexcept;

    void setEnvelopeTimes (float attackMs, float releaseMs) noexcept;
    // The volume curve (256 raw points, clamped to 0..1.2 here), as heard
    // until the next call.
    void setVolumeCurve (const float* volumeCurve) noexcept;
    // The volume points of the bands 0..n-1 alone (raw, clamped here), as
    // heard from the next sample on; the bands past n stay silent.
    void setBandVolumes (const float* volumeCurve) noexcept;
    // Ends a control period: the mean envelope of each band since the last
    // call becomes its level (0 when no sample ran), and the sums restart.
    void closePeriod() noexcept;
    // Raises quiet bands and lowers loud ones toward the mean of their
    // smoothed levels, by `amount` (0..1), over a period of `periodSamples`.
    void normalise (float amount, int periodSamples) noexcept;
    void setCompression (float amount) noexcept;
    void setMix (float dryWet, float outputGainDb) noexcept;

    // One sample. Values that are not finite enter as 0; a wet sum that is not
    // finite clears the bank and the sample comes out dry.
    void process (float carrierL, float carrierR, float modL, float modR, float& outL, float& outR) noexcept;

    // Filter states, envelopes and the compressor envelope to 0.
    void resetStates() noexcept;

    int getNumBands() const noexcept { return layout.numBands; }
    int getOrder() const noexcept { return order; }
    const VoxmireLayout& getLayout() const noexcept { return layout; }
    float getCentre (int band) const noexcept { return centre[(std::size_t) band]; }
    float getQ (int band) const noexcept { return q[(std::size_t) band]; }
    float getAnalysisGain (int band) const noexcept { return analysis[(std::size_t) band]; }
    float getSynthesisGain (int band) const noexcept { return synthesis[(std::size_t) band]; }
    float getNormalizeGain (int band) const noexcept { return normGain[(std::size_t) band]; }
    float getEnvelope (int band) const noexcept { return env[(std::size_t) band]; }
    // The level closePeriod gave the band.
    float getLevel (int band) const noexcept { return lastLevel[(std::size_t) band]; }
    float getCompressorEnvelope() const noexcept { return compressorEnvelope; }
    float getAttackCoefficient() const noexcept { return attack; }
    float getReleaseCoefficient() const noexcept { return release; }
    float getCompressorRatio() const noexcept { return ratio; }
    float getMakeUp() const noexcept { return makeUp; }
    // One section of band `band`, as (b0, b1, b2, a1, a2).
    std::array<float, 5> getSection (int band) const noexcept;
    // How often the sections were designed (each time for all used bands).
    std::uint64_t getDesignCount() const noexcept { return designs; }

private:
    void design (int band, int n, int m, float width, float curve) noexcept;
    void clearBank() noexcept;
    void refreshGateScale() noexcept;
    void compress (float& wetL, float& wetR) noexcept;

    double fs = 44100.0;
    VoxmireLayout layout;
    int order = 1;

    // Sections: b1 is 0 and b2 is -b0 for every band-pass here.
    alignas (16) float b0[maxBands] {}, a1[maxBands] {}, a2[maxBands] {};
    // Three cascades (modulator, left, right) of four sections.
    alignas (16) float s1[3][maxOrder][maxBands] {}, s2[3][maxOrder][maxBands] {};
    alignas (16) float env[maxBands] {};
    alignas (16) float levelSum[maxBands] {};
    alignas (16) float gateScale[maxBands] {};
    alignas (16) float synthVolume[maxBands] {};

    float centre[maxBands], q[maxBands] {}, analysis[maxBands] {}, synthesis[maxBands] {};
    float normGain[maxBands], smoothed[maxBands] {}, lastLevel[maxBands] {}, volume[maxBands];
    int periodSamples = 0;

    // What the sections were last designed for.
    bool designValid = false;
    int designedOrder = -1;
    float designedWidth = -1.0f;
    float designedCurve[maxBands] {};
    std::uint64_t designs = 0;

    float attack = 0.0f, release = 0.0f;
    float compression = 0.0f, ratio = 1.0f, makeUp = 1.0f, compAttack = 0.0f, compRelease = 0.0f;
    float compressorEnvelope = 0.0f;
    float dryWet = 1.0f, gain = 1.0f;
};
} // namespace brvl_voxmire
