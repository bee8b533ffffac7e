#include "modules/spectral/ResynthModel.h"

#include <algorithm>
#include <atomic>

namespace brimvale::spectral
{
namespace
{
// Shapes are drawn over log2 frequency from 1 Hz up.
float log2Safe (float f) noexcept { return std::log2 (std::max (f, 1.0f)); }

// The two crossing rules, shared by the region and its index so that both
// give the same answers to the last bit.
// The frequency at which edge a-b crosses `time`, when it does.
inline bool crossesTime (float time, juce::Point<float> a, juce::Point<float> b, float& frequency) noexcept
{
    if (! ((a.x <= time && b.x > time) || (b.x <= time && a.x > time)))
        return false;
    const float u = (time - a.x) / (b.x - a.x);
    const float la = log2Safe (a.y), lb = log2Safe (b.y);
    frequency = std::pow (2.0f, la + (lb - la) * u);
    return true;
}

// Whether edge i-j flips the even-odd count of (time, y), y in log2 Hz: the
// edge spans the time and passes above y there.
inline bool flipsInside (float time, float y, float xi, float yi, float xj, float yj) noexcept
{
    return (time < xi) != (time < xj) && y < (yj - yi) * (time - xi) / (xj - xi) + yi;
}

std::atomic<long long> edgesLookedAtByIndexes { 0 };
} // namespace

std::vector<Region::Interval> Region::intervalsAt (float time) const
{
    std::vector<Interval> result;
    if (time < std::min (t0, t1) || time > std::max (t0, t1))
        return result;
    if (! hasOutline())
    {
        result.push_back ({ std::min (f0, f1), std::max (f0, f1) });
        return result;
    }
    std::vector<float> crossings;
    const size_t n = outline.size();
    for (size_t i = 0; i < n; ++i)
    {
        float frequency;
        if (crossesTime (time, outline[i], outline[(i + 1) % n], frequency))
            crossings.push_back (frequency);
    }
    std::sort (crossings.begin(), crossings.end());
    for (size_t i = 0; i + 1 < crossings.size(); i += 2)
        result.push_back ({ crossings[i], crossings[i + 1] });
    return result;
}

bool Region::contains (float time, float frequency) const
{
    if (time < std::min (t0, t1) || time > std::max (t0, t1) || frequency < std::min (f0, f1)
        || frequency > std::max (f0, f1))
        return false;
    if (! hasOutline())
        return true;
    // Even-odd rule in (time, log2 frequency).
    const float y = log2Safe (frequency);
    bool inside = false;
    const size_t n = outline.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++)
    {
        if (flipsInside (time, y, outline[i].x, log2Safe (outline[i].y), outline[j].x, log2Safe (outline[j].y)))
            inside = ! inside;
    }
    return inside;
}

//==============================================================================
int OutlineIndex::Buckets::bucketOf (float v) const noexcept
{
    // Monotone in v, so a value inside an edge's span falls into one of the
    // buckets from its low end's to its high end's.
    const double p = ((double) v - base) * scale;
    if (! (p > 0.0))
        return 0;
    return p >= (double) (count - 1) ? count - 1 : (int) p;
}

void OutlineIndex::Buckets::build (const std::vector<float>& lows, const std::vector<float>& highs)
{
    const int n = (int) lows.size();
    float lo = lows[0], hi = highs[0];
    for (int e = 0; e < n; ++e)
    {
        lo = std::min (lo, lows[(size_t) e]);
        hi = std::max (hi, highs[(size_t) e]);
    }
    base = lo;
    // About one edge per bucket; an outline whose edges each span much of
    // the range (a tall zigzag) gets fewer buckets, so that the index stays
    // within a few entries per edge.
    const long long entryLimit = 8LL * n + 64;
    for (count = std::max (1, n);; count = std::max (1, count / 2))
    {
        scale = hi > lo ? (double) count / ((double) hi - (double) lo) : 0.0;
        long long entries = 0;
        for (int e = 0; e < n; ++e)
            entries += bucketOf (highs[(size_t) e]) - bucketOf (lows[(size_t) e]) + 1;
        if (entries <= entryLimit || count == 1)
        {
            edges.assign ((size_t) entries, 0);
            break;
        }
    }
    first.assign ((size_t) count + 1, 0);
    for (int e = 0; e < n; ++e)
        for (int k = bucketOf (lows[(size_t) e]), last = bucketOf (highs[(size_t) e]); k <= last; ++k)
            ++first[(size_t) k + 1];
    for (int k = 0; k < count; ++k)
        first[(size_t) k + 1] += first[(size_t) k];
    auto fill = first;
    for (int e = 0; e < n; ++e)
        for (int k = bucketOf (lows[(size_t) e]), last = bucketOf (highs[(size_t) e]); k <= last; ++k)
            edges[(size_t) fill[(size_t) k]++] = e;
}

OutlineIndex::OutlineIndex (const Region& r) : region (r)
{
    if (! region.hasOutline())
        return;
    const auto& outline = region.outline;
    const size_t n = outline.size();
    for (const auto& p : outline)
        if (! std::isfinite (p.x) || ! std::isfinite (p.y))
            return; // not ordered by comparison: asked of the region
    logFrequency.resize (n);
    for (size_t i = 0; i < n; ++i)
        logFrequency[i] = log2Safe (outline[i].y);

    std::vector<float> lows (n), highs (n);
    // Edge i runs from point i to point i + 1 along time.
    for (size_t i = 0; i < n; ++i)
    {
        const float a = outline[i].x, b = outline[(i + 1) % n].x;
        lows[i] = std::min (a, b);
        highs[i] = std::max (a, b);
    }
    byTime.build (lows, highs);
    indexed = true;
}

OutlineIndex::OutlineIndex (OutlineIndex&& other) noexcept
    : region (other.region), indexed (other.indexed), logFrequency (std::move (other.logFrequency)),
      byTime (std::move (other.byTime)),
      edgesLookedAt (other.edgesLookedAt)
{
    other.indexed = false;
    other.edgesLookedAt = 0;
}

OutlineIndex::~OutlineIndex()
{
    if (edgesLookedAt > 0)
        edgesLookedAtByIndexes.fetch_add (edgesLookedAt, std::memory_order_relaxed);
}

long long OutlineIndex::edgesLookedAtInAll() noexcept { return edgesLookedAtByIndexes.load (std::memory_order_relaxed); }

std::vector<Region::Interval> OutlineIndex::intervalsAt (float time) const
{
    if (! indexed || ! std::isfinite (time))
    {
        edgesLookedAt += (long long) region.outline.size();
        return region.intervalsAt (time);
    }
    std::vector<Region::Interval> result;
    if (time < std::min (region.t0, region.t1) || time > std::max (region.t0, region.t1))
        return result;
    std::vector<float> crossings;
    const auto& outline = region.outline;
    const size_t n = outline.size();
    const int k = byTime.bucketOf (time);
    for (int s = byTime.first[(size_t) k], end = byTime.first[(size_t) k + 1]; s < end; ++s)
    {
        const auto i = (size_t) byTime.edges[(size_t) s];
        float frequency;
        if (crossesTime (time, outline[i], outline[(i + 1) % n], frequency))
            crossings.push_back (frequency);
    }
    edgesLookedAt += byTime.first[(size_t) k + 1] - byTime.first[(size_t) k];
    std::sort (crossings.begin(), crossings.end());
    for (size_t i = 0; i + 1 < crossings.size(); i += 2)
        result.push_back ({ crossings[i], crossings[i + 1] });
    return result;
}

bool OutlineIndex::contains (float time, float frequency) const
{
    const float y = log2Safe (frequency);
    if (! indexed || ! std::isfinite (y))
    {
        edgesLookedAt += (long long) region.outline.size();
        return region.contains (time, frequency);
    }
    const auto& r = region;
    if (time < std::min (r.t0, r.t1) || time > std::max (r.t0, r.t1) || frequency < std::min (r.f0, r.f1)
        || frequency > std::max (r.f0, r.f1))
        return false;
    const auto& outline = region.outline;
    const size_t n = outline.size();
    bool inside = false;
    // Edge e runs from point e to point e + 1: the region's pair i = e + 1, j = e.
    const int k = byTime.bucketOf (time);
    for (int s = byTime.first[(size_t) k], end = byTime.first[(size_t) k + 1]; s < end; ++s)
    {
        const auto j = (size_t) byTime.edges[(size_t) s];
        const size_t i = (j + 1) % n;
        if (flipsInside (time, y, outline[i].x, logFrequency[i], outline[j].x, logFrequency[j]))
            inside = ! inside;
    }
    edgesLookedAt += byTime.first[(size_t) k + 1] - byTime.first[(size_t) k];
    return inside;
}

float noteFundamentalAt (const std::vector<NotePoint>& notes, float time)
{
    if (notes.empty())
        return 0.0f;
    if (time <= notes.front().time)
        return notes.front().fundamental;
    if (time >= notes.back().time)
        return notes.back().fundamental;
    // The first point from the second on whose time is not before `time`:
    // a track is in time order, so a binary search finds it (a track of one
    // point per frame of a long sound is asked once per frame).
    const auto it = std::lower_bound (notes.begin() + 1, notes.end(), time,
                                      [] (const NotePoint& p, float t) { return p.time < t; });
    if (it == notes.end())
        return notes.back().fundamental;
    const auto& a = *(it - 1);
    const auto& b = *it;
    const float u = (time - a.time) / std::max (b.time - a.time, 1e-6f);
    if (a.fundamental <= 0.0f || b.fundamental <= 0.0f)
        return a.fundamental + (b.fundamental - a.fundamental) * u;
    return a.fundamental * std::pow (b.fundamental / a.fundamental, u);
}

RegionFrame::RegionFrame (const Region& r) noexcept
{
    cT = (r.t0 + r.t1) * 0.5f;
    hT = std::max ((r.t1 - r.t0) * 0.5f, 1e-4f);
    const float l0 = std::log2 (std::max (r.f0, 1.0f)), l1 = std::log2 (std::max (r.f1, 1.0f));
    cL = (l0 + l1) * 0.5f;
    hL = std::max ((l1 - l0) * 0.5f, 1e-4f);
}
} // namespace brimvale::spectral
