#pragma once

// The records that carry an analysed sound from a resynthesis worker to the
// audio thread, and the number codes every part of that path shares.
//
// Bins keeps a short-time spectrum (16-bit magnitude and phase per bin and
// channel); Partials keeps spectral peaks per frame plus 24 noise bands, later
// linked into partial tracks. A record is filled completely on the worker and
// never changed once handed on; all cross-thread references are shared_ptr.

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace brimvale::spectral
{
//==============================================================================
// Magnitude code: 0 is exact silence (L <= 1e-8); else (20 log10 L + 160) * 256
// + 0.5, limited to 1..65535 and truncated: -160 dB .. ~+96 dB in 1/256 dB.
inline uint16_t encodeMagnitude (float linear) noexcept
{
    if (! (linear > 1e-8f))
        return 0;
    const double n = (20.0 * std::log10 ((double) linear) + 160.0) * 256.0 + 0.5;
    return (uint16_t) (n < 1.0 ? 1.0 : (n > 65535.0 ? 65535.0 : n));
}

inline float decodeMagnitude (uint16_t code) noexcept
{
    return code == 0 ? 0.0f : (float) std::pow (10.0, ((double) code / 256.0 - 160.0) / 20.0);
}

// IEEE remainder by 2 pi: the principal value in -pi..pi.
inline float principalPhase (float radians) noexcept
{
    return (float) std::remainder ((double) radians, 2.0 * juce::MathConstants<double>::pi);
}

// Phase code: wrapped phase * 32767/pi, rounded, limited to +-32767 (never -32768).
inline int16_t encodePhase (float radians) noexcept
{
    // In float, so that atan2's pi (a float) stays +pi. A bin that is not a
    // number (a frame past what a float holds) keeps phase 0.
    if (! std::isfinite (radians))
        return 0;
    const float p = std::remainder (radians, 6.2831855f);
    const double n = std::nearbyint ((double) p * 10430.06);
    return (int16_t) (n > 32767.0 ? 32767 : (n < -32767.0 ? -32767 : (int) n));
}

inline float decodePhase (int16_t code) noexcept { return (float) code * 9.587673e-5f; }

// A 32-bit integer hash, and a value 0..1 from it: per-partial random values
// that are the same in every block.
inline uint32_t lowbias32 (uint32_t x) noexcept
{
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

inline float hashUnit (uint32_t x) noexcept { return (float) (lowbias32 (x) & 0xffffffu) / 16777215.0f; }

//==============================================================================
struct BinFrame
{
    std::vector<uint16_t> magnitudes; // numChannels * numBins, channel-major
    std::vector<int16_t> phases;      // same layout
    // Empty until an edit writes to the frame; then numBins each: the frequency
    // of each bin's content in bins, and 1 where the phase must be generated.
    std::vector<float> binFrequencies;
    std::vector<uint8_t> regenerated;

    bool isEdited() const noexcept { return ! binFrequencies.empty(); }
};

struct BinModel
{
    int fftSize = 4096;
    int hopSize = 1024;
    int numBins = 2049;
    int numChannels = 1;
    int numFrames = 0;
    double sampleRate = 48000.0;
    float peakDb = -200.0f;
    std::vector<std::shared_ptr<const BinFrame>> frames; // frame i centred on sample i * hopSize
    std::shared_ptr<const BinFrame> preRoll;             // centred on sample -hopSize

    double lengthSeconds() const noexcept
    {
        return numFrames < 2 ? 0.0 : (double) hopSize / sampleRate * (numFrames - 1);
    }
};

struct SpectralPeak
{
    float frequency = 0.0f; // Hz
    float amplitude = 0.0f; // linear
};

constexpr int numNoiseBands = 24;

struct PeakBase
{
    double hopSeconds = 0.01;
    double durationSeconds = 0.0;
    double sampleRate = 44100.0;
    float maxFrequency = 22050.0f;
    float binWidth = 10.0f;
    int numFrames = 0;
    int minLength = 4;
    std::vector<int> frameStart { 0 };   // numFrames + 1 entries
    std::vector<SpectralPeak> peaks;     // per frame in falling amplitude
    std::vector<float> noise;            // 24 per frame, frame-major
    std::array<float, numNoiseBands + 1> bandEdges {};
    float rootHz = 0.0f;
    float rootConfidence = 0.0f;
};

struct PartialPoint
{
    int partial = 0;
    float frequency = 0.0f;
    float amplitude = 0.0f;
};

struct Partial
{
    int startFrame = 0;
    int length = 0;
    float meanFrequency = 0.0f;
    float peakDb = -200.0f;
    float energy = 0.0f;
    int rank = 0;
    uint32_t seed = 0;
};

struct PartialModel
{
    double hopSeconds = 0.01;
    float maxFrequency = 22050.0f;
    int numFrames = 0;
    std::vector<int> frameStart { 0 };  // numFrames + 1, indexing points
    std::vector<PartialPoint> points;   // per frame, increasing partial index
    std::vector<Partial> partials;
    std::vector<float> noise;           // 24 per frame
    std::array<float, numNoiseBands + 1> bandEdges {};
};

// The bundle the voices play; immutable once published.
struct ResynthModel
{
    uint32_t id = 0;
    bool isBins = false;
    double durationSeconds = 0.0;
    double sourceRate = 44100.0;
    float rootHz = 0.0f;
    float rootConfidence = 0.0f;
    int editCount = 0;
    std::shared_ptr<const PartialModel> partials;
    std::shared_ptr<const BinModel> bins;
};

//==============================================================================
// Edits: regions (a time and frequency span, optionally with a drawn outline)
// and notes (a fundamental over time).
struct Region
{
    float t0 = 0.0f, t1 = 0.0f; // seconds
    float f0 = 0.0f, f1 = 0.0f; // Hz
    std::vector<juce::Point<float>> outline; // (time, frequency); used from three points

    struct Interval
    {
        float lo, hi;
    };

    bool hasOutline() const noexcept { return outline.size() >= 3; }
    // The frequency intervals at `time`, sorted; none outside t0..t1.
    std::vector<Interval> intervalsAt (float time) const;
    bool contains (float time, float frequency) const;
};

// A region's outline made quick to ask: its edges are sorted into buckets
// along time (both questions cross the outline at a time), so a question
// looks only at the edges whose span holds it instead of at every
// point of the outline. The answers are the region's own, bit for bit. Made
// once per edit step on the thread that applies it; the region must outlive
// it.
class OutlineIndex
{
public:
    explicit OutlineIndex (const Region& region);
    ~OutlineIndex();
    OutlineIndex (OutlineIndex&& other) noexcept;
    OutlineIndex& operator= (OutlineIndex&&) = delete;

    std::vector<Region::Interval> intervalsAt (float time) const;
    bool contains (float time, float frequency) const;

    // Edges looked at by the questions of every index so far, all threads:
    // the measure of the work an edit list costs.
    static long long edgesLookedAtInAll() noexcept;

private:
    struct Buckets
    {
        double base = 0.0, scale = 0.0;
        int count = 1;
        std::vector<int> first; // count + 1 offsets into edges
        std::vector<int> edges;

        int bucketOf (float v) const noexcept;
        void build (const std::vector<float>& lows, const std::vector<float>& highs);
    };

    const Region& region;
    bool indexed = false; // false: asked of the region itself
    std::vector<float> logFrequency; // of each outline point, as contains takes it
    Buckets byTime;
    mutable long long edgesLookedAt = 0;
};

struct NotePoint
{
    float time = 0.0f;        // seconds
    float fundamental = 0.0f; // Hz
};

// Geometric interpolation between neighbouring points; 0 without points.
float noteFundamentalAt (const std::vector<NotePoint>& notes, float time);

enum class EditKind
{
    remove = 0, // delete
    keep,
    gain,
    transpose,
    reverse,
    rotate,
    smear,
    noteRemove,
    noteGain,
    noteTranspose,
    noteUnison,
    fundamentalOnly,
    noFundamental,
    oddHarmonicsOnly
};

struct EditStep
{
    EditKind kind = EditKind::remove;
    std::vector<Region> regions;
    std::vector<NotePoint> notes;
    float amount = 0.0f;
    float amount2 = 0.0f;

    bool isNoteKind() const noexcept { return (int) kind >= (int) EditKind::noteRemove; }
    // A gain amount at or below -100 dB is silence.
    float gainFactor() const noexcept { return amount <= -100.0f ? 0.0f : std::pow (10.0f, amount / 20.0f); }
    float ratio() const noexcept { return std::pow (2.0f, amount / 12.0f); }
};

using EditList = std::vector<EditStep>;

// What one list may hold: far more than a person makes in the editor (an
// edit is one press; the editor draws an outline of 200 points at most and
// says so when a list is full), and what every edit's rebuild can still go
// through. Every point of the model is tested against every region of
// every edit, and a shape is indexed and crossed once per step (OutlineIndex),
// so the regions and the outline points of the whole list are bounded as well.
constexpr int maxEdits = 4096;
constexpr int maxRegionsPerEdit = 4096;
constexpr int maxRegionsInList = 262144;
constexpr int maxOutlinePoints = 4096;
constexpr int maxOutlinePointsInList = 262144;

// The regions of every edit of the list.
inline int regionsOf (const EditList& list)
{
    size_t n = 0;
    for (const auto& step : list)
        n += step.regions.size();
    return (int) std::min (n, (size_t) std::numeric_limits<int>::max());
}

// The outline points of every region of the list.
inline int outlinePointsOf (const EditList& list)
{
    size_t n = 0;
    for (const auto& step : list)
        for (const auto& region : step.regions)
            n += region.outline.size();
    return (int) std::min (n, (size_t) std::numeric_limits<int>::max());
}

// A region's normalised frame for rotation: centre and half-span in time and
// in log2 frequency.
struct RegionFrame
{
    float cT, hT, cL, hL;
    explicit RegionFrame (const Region& r) noexcept;
};
} // namespace brimvale::spectral
