/*
 * Applies one edit step to a sound held as partial points plus a grid of noise energies, both
 * changed in place. applyPartialEdit sends note kinds to noteEdit, which matches points to the
 * harmonics of a note track and leaves the noise alone, and other kinds to regionEdit, which works
 * on what lies inside drawn outlines. There the points are tested singly, while the noise is
 * handled per frame and band, by partial coverage or by the band's centre.
 */
#include "modules/spectral/PartialTracking.h"

#include <algorithm>

namespace brimvale::spectral
{
namespace
{
using Edges = std::array<float, numNoiseBands + 1>;

// Geometric mean of the two edges, the band's middle on a logarithmic axis.
float bandCentre (const Edges& e, int k) noexcept { return std::sqrt (e[(size_t) k] * e[(size_t) k + 1]); }

// The step's regions, each with its outline made quick to ask.
using Shapes = std::vector<OutlineIndex>;

// Keeps the order of step.regions, so shapes[i] always belongs to step.regions[i]; firstContaining
// and the noise loops index both with one number.
Shapes shapesOf (const EditStep& step)
{
    Shapes shapes;
    shapes.reserve (step.regions.size());
    for (const auto& r : step.regions)
        shapes.emplace_back (r);
    return shapes;
}

bool insideStep (const Shapes& shapes, float t, float f)
{
    for (const auto& s : shapes)
        if (s.contains (t, f))
            return true;
    return false;
}

// Where regions overlap the earliest in the step wins, so a point is mirrored or turned about one
// region only. The pointer leads into step and lives as long as it does.
const Region* firstContaining (const EditStep& step, const Shapes& shapes, float t, float f)
{
    for (size_t i = 0; i < shapes.size(); ++i)
        if (shapes[i].contains (t, f))
            return &step.regions[i];
    return nullptr;
}

// Log-frequency share of band k that the region's intervals cover at `time`.
float coverage (const OutlineIndex& shape, float time, const Edges& e, int k)
{
    float best = 0.0f;
    const float lo = e[(size_t) k], hi = e[(size_t) k + 1];
    const float width = std::max (std::log2 (hi / lo), 1e-6f);
    for (const auto& iv : shape.intervalsAt (time))
    {
        const float a = std::max (iv.lo, lo), b = std::min (iv.hi, hi);
        if (b > a && a > 0.0f)
            best = std::max (best, std::log2 (b / a) / width);
    }
    return best;
}

void regionEdit (const EditStep& step, std::vector<PeakPoint>& points, std::vector<float>& noise, int numFrames,
                 float hop, const Edges& e)
{
    // Mean band width in octaves; transpose and rotate use it to turn a pitch distance into a
    // number of bands, which presumes bands of equal width on a logarithmic axis.
    const float octPerBand = std::log2 (e[numNoiseBands] / e[0]) / numNoiseBands;
    auto cell = [&] (int f, int k) -> float& { return noise[(size_t) (f * numNoiseBands + k)]; };
    // A grid too small for the frame count is left untouched, and only the points are edited.
    const bool haveNoise = (int) noise.size() >= numFrames * numNoiseBands;
    const auto shapes = shapesOf (step);

    switch (step.kind)
    {
        case EditKind::remove:
        case EditKind::keep:
        {
            const bool keep = step.kind == EditKind::keep;
            // One test serves both kinds: remove erases where inside is true, keep where it is
            // false. A keep step without regions therefore erases everything.
            points.erase (std::remove_if (points.begin(), points.end(),
                                          [&] (const PeakPoint& p) { return insideStep (shapes, p.time, p.frequency) != keep; }),
                          points.end());
            if (haveNoise)
                for (int f = 0; f < numFrames; ++f)
                    for (int k = 0; k < numNoiseBands; ++k)
                    {
                        float c = 0.0f;
                        // The largest coverage over the regions, so overlapping outlines do not
                        // count twice. At 0.25, remove leaves three quarters of the cell and keep
                        // leaves one quarter.
                        for (const auto& shape : shapes)
                            c = std::max (c, coverage (shape, f * hop, e, k));
                        cell (f, k) *= keep ? c : 1.0f - c;
                    }
            break;
        }
        case EditKind::gain:
        {
            const float g = step.gainFactor();
            for (auto& p : points)
                if (insideStep (shapes, p.time, p.frequency))
                    p.amplitude *= g;
            if (haveNoise)
                for (size_t ri = 0; ri < shapes.size(); ++ri)
                    for (int f = 0; f < numFrames; ++f)
                        if (const auto& r = step.regions[ri]; f * hop >= r.t0 && f * hop <= r.t1)
                            for (int k = 0; k < numNoiseBands; ++k)
                            {
                                const float c = coverage (shapes[ri], f * hop, e, k);
                                // Cells hold energy, so the amplitude factor is squared, and only
                                // the covered share is scaled: g = 2 and c = 0.5 give 0.5 x 4 +
                                // 0.5 = 2.5.
                                cell (f, k) *= c * g * g + (1.0f - c);
                            }
            break;
        }
        case EditKind::transpose:
        {
            const float ratio = step.ratio();
            for (auto& p : points)
                if (insideStep (shapes, p.time, p.frequency))
                    p.frequency *= ratio;
            if (haveNoise)
                for (size_t ri = 0; ri < shapes.size(); ++ri)
                    for (int f = 0; f < numFrames; ++f)
                    {
                        const auto& r = step.regions[ri];
                        const float t = f * hop;
                        if (t < r.t0 || t > r.t1)
                            continue;
                        // Collected apart from the grid and added after the band loop. Energy
                        // written straight into a higher band would be picked up and moved again
                        // when the loop reached it.
                        float moved[numNoiseBands] = {};
                        bool any = false;
                        for (int k = 0; k < numNoiseBands; ++k)
                            if (shapes[ri].contains (t, bandCentre (e, k)))
                            {
                                const float energy = cell (f, k);
                                cell (f, k) = 0.0f;
                                any = true;
                                // A shift rarely lands on a whole band, so the energy is split
                                // between two: from band 4 by 1.25 bands, pos is 5.25, and 75 %
                                // goes to band 5 and 25 % to band 6. Shares that fall outside the
                                // grid are dropped.
                                const float pos = k + std::log2 (ratio) / octPerBand;
                                const float base = std::floor (pos), frac = pos - base;
                                const int b = (int) base;
                                if (b >= 0 && b < numNoiseBands)
                                    moved[b] += (1.0f - frac) * energy;
                                if (b + 1 >= 0 && b + 1 < numNoiseBands)
                                    moved[b + 1] += frac * energy;
                            }
                        if (any)
                            for (int k = 0; k < numNoiseBands; ++k)
                                cell (f, k) += moved[k];
                    }
            break;
        }
        case EditKind::reverse:
        {
            for (auto& p : points)
                if (const auto* r = firstContaining (step, shapes, p.time, p.frequency))
                    p.time = r->t0 + r->t1 - p.time;
            if (haveNoise)
                for (size_t ri = 0; ri < shapes.size(); ++ri)
                {
                    const auto& r = step.regions[ri];
                    // Rounding inward keeps the swap to frames whose times lie within the region.
                    const int lo = juce::jlimit (0, numFrames - 1, (int) std::ceil (r.t0 / hop));
                    const int hi = juce::jlimit (0, numFrames - 1, (int) std::floor (r.t1 / hop));
                    for (int k = 0; k < numNoiseBands; ++k)
                    {
                        const float fc = bandCentre (e, k);
                        if (fc < r.f0 || fc > r.f1)
                            continue;
                        // Pairs close in from both ends and stop at the middle, so each is swapped
                        // once. Both cells have to lie inside the outline, or noise from outside
                        // would be drawn in.
                        for (int i = 0; lo + i < hi - i; ++i)
                            if (shapes[ri].contains ((lo + i) * hop, fc) && shapes[ri].contains ((hi - i) * hop, fc))
                                std::swap (cell (lo + i, k), cell (hi - i, k));
                    }
                }
            break;
        }
        case EditKind::rotate:
        {
            const float theta = step.amount * juce::MathConstants<float>::pi / 180.0f;
            const float cs = std::cos (theta), sn = std::sin (theta);
            for (auto& p : points)
                if (const auto* r = firstContaining (step, shapes, p.time, p.frequency))
                {
                    const RegionFrame fr (*r);
                    // u and v are offsets from the region's centre in units of its own time and
                    // octave scales, which lets seconds and octaves be turned in one plane. At 90
                    // degrees a point at u = 1, v = 0 goes to u = 0, v = 1.
                    const float u = (p.time - fr.cT) / fr.hT, v = (std::log2 (std::max (p.frequency, 1.0f)) - fr.cL) / fr.hL;
                    p.time = (u * cs - v * sn) * fr.hT + fr.cT;
                    p.frequency = std::pow (2.0f, (u * sn + v * cs) * fr.hL + fr.cL);
                }
            if (haveNoise)
            {
                // Sources are read from this copy, since the loop overwrites cells that later ones
                // still need.
                const auto copy = noise;
                for (size_t ri = 0; ri < shapes.size(); ++ri)
                {
                    const auto& r = step.regions[ri];
                    const auto& shape = shapes[ri];
                    const RegionFrame fr (r);
                    for (int f = 0; f < numFrames; ++f)
                    {
                        const float t = f * hop;
                        if (t < r.t0 || t > r.t1)
                            continue;
                        for (int k = 0; k < numNoiseBands; ++k)
                        {
                            const float fc = bandCentre (e, k);
                            if (! shape.contains (t, fc))
                                continue;
                            const float u = (t - fr.cT) / fr.hT, v = (std::log2 (std::max (fc, 1.0f)) - fr.cL) / fr.hL;
                            // The opposite rotation: each target cell asks where its content came
                            // from, so no cell is left unfilled as it could be by pushing cells
                            // forward. A source outside the outline gives silence.
                            const float ts = (u * cs + v * sn) * fr.hT + fr.cT;
                            const float fs = std::pow (2.0f, (v * cs - u * sn) * fr.hL + fr.cL);
                            if (shape.contains (ts, fs))
                            {
                                const int sf = juce::jlimit (0, numFrames - 1, (int) std::lround (ts / hop));
                                const int sk = juce::jlimit (0, numNoiseBands - 1, (int) std::floor (std::log2 (fs / e[0]) / octPerBand));
                                cell (f, k) = copy[(size_t) (sf * numNoiseBands + sk)];
                            }
                            else
                                cell (f, k) = 0.0f;
                        }
                    }
                }
            }
            break;
        }
        case EditKind::smear:
        {
            const float tau = std::max (step.amount * 0.001f, 0.005f);
            // Amplitude decay per frame, with amount in milliseconds and at least 5 ms: a hop of
            // 10 ms and an amount of 100 give exp(-0.1), about 0.905.
            const float d = std::exp (-hop / tau);
            // Ratio of 30 cents; closer partials are treated as the same one.
            const float rho = std::pow (2.0f, 0.025f);
            if (numFrames <= 0)
                break;
            std::vector<std::vector<PeakPoint>> frames ((size_t) numFrames);
            for (const auto& p : points)
                frames[(size_t) juce::jlimit (0, numFrames - 1, (int) std::lround (p.time / hop))].push_back (p);
            // carry holds the partials still ringing from the previous frame, and nextCarry those
            // passed on to the next.
            std::vector<PeakPoint> carry, nextCarry;
            for (int f = 0; f < numFrames; ++f)
            {
                const float t = f * hop;
                auto& list = frames[(size_t) f];
                nextCarry.clear();
                for (auto echo : carry)
                {
                    echo.amplitude *= d;
                    // An echo ends when it is too faint or when its frequency lies outside the
                    // regions at this time, so tails do not leave the outline.
                    if (echo.amplitude < 1e-4f || firstContaining (step, shapes, t, echo.frequency) == nullptr)
                        continue;
                    bool masked = false;
                    for (const auto& p : list)
                        if (p.frequency > echo.frequency / rho && p.frequency < echo.frequency * rho && p.amplitude >= echo.amplitude)
                            masked = true;
                    // A masked echo is not written but still goes into nextCarry, so it can sound
                    // again if the louder partial stops first. The size limits bound the work per
                    // frame.
                    if (! masked && list.size() < 480)
                        list.push_back ({ t, echo.frequency, echo.amplitude });
                    echo.time = t;
                    nextCarry.push_back (echo);
                }
                // Renews the ringing set from this frame's points: one at least as loud as its
                // echo replaces it, a quieter one leaves the echo ringing, and an unmatched one
                // starts a new tail.
                for (const auto& p : list)
                {
                    if (! insideStep (shapes, p.time, p.frequency))
                        continue;
                    auto it = std::find_if (nextCarry.begin(), nextCarry.end(), [&] (const PeakPoint& echo) {
                        return echo.frequency > p.frequency / rho && echo.frequency < p.frequency * rho;
                    });
                    if (it != nextCarry.end())
                    {
                        if (it->amplitude <= p.amplitude)
                            *it = p;
                    }
                    else if (nextCarry.size() < 512)
                        nextCarry.push_back (p);
                }
                std::swap (carry, nextCarry);
            }
            points.clear();
            for (const auto& list : frames)
                points.insert (points.end(), list.begin(), list.end());
            if (haveNoise)
                for (int k = 0; k < numNoiseBands; ++k)
                {
                    float held = 0.0f;
                    for (int f = 0; f < numFrames; ++f)
                    {
                        if (insideStep (shapes, f * hop, bandCentre (e, k)))
                        {
                            // Energy falls by the square of the amplitude factor. With d = 0.9, a
                            // cell of 1 followed by 0.1 holds 0.81; a louder cell takes over at
                            // once. Leaving the outline clears held, so nothing rings across a
                            // gap.
                            held = std::max (d * d * held, cell (f, k));
                            cell (f, k) = held;
                        }
                        else
                            held = 0.0f;
                    }
                }
            break;
        }
        default: break;
    }
}

void noteEdit (const EditStep& step, std::vector<PeakPoint>& points, float hop)
{
    if (step.notes.empty())
        return;
    // The track's span, widened by three quarters of a hop; front and back serve as its limits, so
    // notes have to be in time order.
    const float first = step.notes.front().time - 0.75f * hop, last = step.notes.back().time + 0.75f * hop;
    const float g = step.gainFactor(), r = step.ratio();
    // Built apart from points because an edit may yield no copy or several of a point.
    std::vector<PeakPoint> out;
    out.reserve (points.size());
    for (const auto& p : points)
    {
        const float f0 = p.time < first || p.time > last ? 0.0f : noteFundamentalAt (step.notes, p.time);
        int h = 0;
        if (f0 > 0.0f)
        {
            // Nearest harmonic number, accepted under the same 35-cent limit as in
            // harmonicNumberAt. Zero marks a point that is not part of the note, and such points
            // pass through unchanged.
            h = (int) std::nearbyint (p.frequency / f0);
            const float cents = std::abs (std::log2 (std::max (p.frequency, 1e-6f) / std::max (h * f0, 1e-6f))) * 1200.0f;
            if (h < 1 || cents >= 35.0f)
                h = 0;
        }
        if (h == 0)
        {
            out.push_back (p);
            continue;
        }
        switch (step.kind)
        {
            // Nothing is written to out, which is what removes the point.
            case EditKind::noteRemove: break;
            case EditKind::noteGain: out.push_back ({ p.time, p.frequency, p.amplitude * g }); break;
            case EditKind::noteTranspose: out.push_back ({ p.time, p.frequency * r, p.amplitude }); break;
            case EditKind::noteUnison:
            {
                // At least 2, which also keeps n - 1 below from being zero.
                const int n = juce::jlimit (2, 7, (int) step.amount);
                for (int i = 0; i < n; ++i)
                {
                    // Spreads the copies evenly from -amount2 to +amount2 cents: n = 3 and amount2
                    // = 10 give -10, 0 and 10. Dividing by sqrt(n) keeps the summed power, so four
                    // copies each get half the amplitude.
                    const float cents = (2.0f * i / (n - 1) - 1.0f) * step.amount2;
                    out.push_back ({ p.time, p.frequency * std::pow (2.0f, cents / 1200.0f), p.amplitude / std::sqrt ((float) n) });
                }
                break;
            }
            case EditKind::fundamentalOnly:
                if (h == 1)
                    out.push_back (p);
                break;
            case EditKind::noFundamental:
                if (h != 1)
                    out.push_back (p);
                break;
            case EditKind::oddHarmonicsOnly:
                if (h % 2 == 1)
                    out.push_back (p);
                break;
            default: out.push_back (p); break;
        }
    }
    points.swap (out);
}
} // namespace

void applyPartialEdit (const EditStep& step, std::vector<PeakPoint>& points, std::vector<float>& noise, int numFrames,
                       double hopSeconds, const Edges& bandEdges)
{
    if (step.isNoteKind())
        noteEdit (step, points, (float) hopSeconds);
    else
        regionEdit (step, points, noise, numFrames, (float) hopSeconds, bandEdges);
}
} // namespace brimvale::spectral
