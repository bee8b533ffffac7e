#include "modules/spectral/ResynthModel.h"

#include <algorithm>

namespace brimvale::spectral
{
namespace
{
float log2Safe (float f) noexcept { return std::log2 (std::max (f, 1e-6f)); }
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
        const auto a = outline[i], b = outline[(i + 1) % n];
        if ((a.x <= time && b.x > time) || (b.x <= time && a.x > time))
        {
            const float u = (time - a.x) / (b.x - a.x);
            const float la = log2Safe (a.y), lb = log2Safe (b.y);
            crossings.push_back (std::pow (2.0f, la + (lb - la) * u));
        }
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
        const float xi = outline[i].x, yi = log2Safe (outline[i].y);
        const float xj = outline[j].x, yj = log2Safe (outline[j].y);
        if ((yi > y) != (yj > y) && time < (xj - xi) * (y - yi) / (yj - yi) + xi)
            inside = ! inside;
    }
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
    for (size_t i = 1; i < notes.size(); ++i)
        if (time <= notes[i].time)
        {
            const auto& a = notes[i - 1];
            const auto& b = notes[i];
            const float u = (time - a.time) / std::max (b.time - a.time, 1e-6f);
            if (a.fundamental <= 0.0f || b.fundamental <= 0.0f)
                return a.fundamental + (b.fundamental - a.fundamental) * u;
            return a.fundamental * std::pow (b.fundamental / a.fundamental, u);
        }
    return notes.back().fundamental;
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
