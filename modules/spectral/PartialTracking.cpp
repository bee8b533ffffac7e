/*
 * Builds a partial model in one straight run from peaks to ranked tracks. The edits work on a flat
 * list of points, so their results are sorted back into frames before linking starts. Linking is
 * greedy: in each frame the strongest peaks choose first among the tracks that had a peak in the
 * frame before. Tracks that are too short are then dropped, and the rest are stored as one summary
 * per partial and as points grouped by frame, which both use the same partial index.
 */
#include "modules/spectral/PartialTracking.h"

#include <algorithm>

namespace brimvale::spectral
{
namespace
{
// Entry k belongs to frame startFrame + k. There are no gaps, because a track that gets no peak in
// a frame is not offered to the next one and so ends there.
struct Track
{
    int startFrame;
    std::vector<float> frequencies, amplitudes;
};

// End of a track that a peak in the current frame may extend. The list is kept in rising frequency
// for the binary search, and taken stops two peaks from joining the same track.
struct Continuation
{
    int track;
    float frequency;
    bool taken;
};
} // namespace

std::shared_ptr<PartialModel> buildPartialModel (const PeakBase& base, const EditList& edits)
{
    auto model = std::make_shared<PartialModel>();
    model->hopSeconds = base.hopSeconds;
    model->maxFrequency = base.maxFrequency;
    model->numFrames = base.numFrames;
    model->bandEdges = base.bandEdges;
    model->noise = base.noise;
    const int numFrames = base.numFrames;

    std::vector<PeakPoint> points;
    points.reserve (base.peaks.size());
    // Peaks of frame f lie at frameStart[f] up to, but not including, frameStart[f + 1], so
    // frameStart needs numFrames + 1 entries.
    for (int f = 0; f < numFrames; ++f)
        for (int p = base.frameStart[(size_t) f]; p < base.frameStart[(size_t) f + 1]; ++p)
            points.push_back ({ (float) (base.hopSeconds * f), base.peaks[(size_t) p].frequency, base.peaks[(size_t) p].amplitude });

    // Steps run in list order, each on the result of those before it. They change model->noise in
    // place, which is why the noise was copied from base first.
    for (const auto& step : edits)
        applyPartialEdit (step, points, model->noise, numFrames, base.hopSeconds, base.bandEdges);

    std::vector<std::vector<SpectralPeak>> perFrame ((size_t) std::max (0, numFrames));
    for (const auto& p : points)
    {
        // The first two tests are negated so that NaN fails them as well.
        if (! (p.amplitude > 1e-7f) || ! (p.frequency >= 5.0f) || p.frequency > 1.2f * base.maxFrequency)
            continue;
        // Edited times need not fall on a frame, so the nearest one is taken: with a hop of 0.01
        // s, 0.024 s goes to frame 2 and 0.026 s to frame 3.
        const long frame = std::lround (p.time / base.hopSeconds);
        if (frame < 0 || frame >= numFrames)
            continue;
        perFrame[(size_t) frame].push_back ({ p.frequency, p.amplitude });
    }

    std::vector<Track> tracks;
    std::vector<Continuation> previous, next;
    for (int f = 0; f < numFrames; ++f)
    {
        auto& peaks = perFrame[(size_t) f];
        // Loud peaks pick their tracks before weak ones, and the cut to 480 drops the weakest. The
        // stable sort keeps equal amplitudes in their incoming order.
        std::stable_sort (peaks.begin(), peaks.end(), [] (const SpectralPeak& a, const SpectralPeak& b) { return a.amplitude > b.amplitude; });
        if (peaks.size() > 480)
            peaks.resize (480);
        for (auto& c : previous)
            c.taken = false;
        next.clear();
        for (const auto& pk : peaks)
        {
            const float f0 = pk.frequency;
            // The reach grows with frequency, 23.4 Hz at 1000 Hz, but is at least a fifth of a bin
            // for low peaks.
            const float tol = std::max (0.2f * base.binWidth, 0.0234f * f0);
            const auto start = std::lower_bound (previous.begin(), previous.end(), f0,
                                                 [] (const Continuation& c, float v) { return c.frequency < v; });
            int chosen = -1;
            float limit = tol;
            // Going up from f0, the first free entry is the nearest on that side. Its distance
            // becomes the limit that the downward search has to beat.
            for (auto it = start; it != previous.end() && it->frequency - f0 < tol; ++it)
                if (! it->taken)
                {
                    chosen = (int) (it - previous.begin());
                    limit = it->frequency - f0;
                    break;
                }
            // With f0 at 1000 Hz and free tracks at 990 and 1015, the limit is 15 here and 990
            // wins. At equal distance the upper track stays chosen.
            for (auto it = start; it != previous.begin();)
            {
                --it;
                if (f0 - it->frequency >= limit)
                    break;
                if (! it->taken)
                {
                    chosen = (int) (it - previous.begin());
                    break;
                }
            }
            int track;
            if (chosen >= 0)
            {
                previous[(size_t) chosen].taken = true;
                track = previous[(size_t) chosen].track;
            }
            else
            {
                track = (int) tracks.size();
                tracks.push_back ({ f, {}, {} });
            }
            tracks[(size_t) track].frequencies.push_back (f0);
            tracks[(size_t) track].amplitudes.push_back (pk.amplitude);
            next.push_back ({ track, f0, false });
        }
        // Entries were added in order of amplitude, but lower_bound needs them by frequency in the
        // next frame.
        std::sort (next.begin(), next.end(), [] (const Continuation& a, const Continuation& b) { return a.frequency < b.frequency; });
        std::swap (previous, next);
    }

    const int minLength = std::max (1, base.minLength);
    std::vector<int> kept;
    for (int t = 0; t < (int) tracks.size(); ++t)
        if ((int) tracks[(size_t) t].frequencies.size() >= minLength)
            kept.push_back (t);

    model->partials.resize (kept.size());
    std::vector<int> counts ((size_t) std::max (0, numFrames), 0);
    for (size_t i = 0; i < kept.size(); ++i)
    {
        const auto& tr = tracks[(size_t) kept[i]];
        auto& p = model->partials[i];
        p.startFrame = tr.startFrame;
        p.length = (int) tr.frequencies.size();
        double energy = 0.0, weighted = 0.0;
        float largest = 0.0f;
        for (size_t k = 0; k < tr.frequencies.size(); ++k)
        {
            const double a2 = (double) tr.amplitudes[k] * tr.amplitudes[k];
            energy += a2;
            weighted += a2 * tr.frequencies[k];
            largest = std::max (largest, tr.amplitudes[k]);
        }
        p.energy = (float) energy;
        // Weighted by squared amplitude: 100 Hz at amplitude 1 and 200 Hz at amplitude 2 give 900
        // / 5 = 180 Hz. A kept track has at least one entry, so front() exists.
        p.meanFrequency = energy > 0.0 ? (float) (weighted / energy) : tr.frequencies.front();
        p.peakDb = largest > 0.0f ? std::max (-200.0f, 20.0f * std::log10 (largest)) : -200.0f;
        p.seed = lowbias32 (17u + (uint32_t) i * 2654435761u);
        for (int f = p.startFrame; f < p.startFrame + p.length; ++f)
            ++counts[(size_t) f];
    }

    // Running sum of the counts: 2, 0, 3 gives 0, 2, 2, 5, so an empty frame has equal start and
    // end.
    model->frameStart.assign ((size_t) numFrames + 1, 0);
    for (int f = 0; f < numFrames; ++f)
        model->frameStart[(size_t) f + 1] = model->frameStart[(size_t) f] + counts[(size_t) f];
    model->points.resize ((size_t) model->frameStart.back());
    // Next free slot of each frame. The last entry of frameStart is only an end mark and is left
    // out.
    std::vector<int> fill (model->frameStart.begin(), model->frameStart.end() - 1);
    for (size_t i = 0; i < kept.size(); ++i) // partials in index order, so each frame's points rise by index
    {
        const auto& tr = tracks[(size_t) kept[i]];
        const auto& p = model->partials[i];
        for (int k = 0; k < p.length; ++k)
        {
            const int f = p.startFrame + k;
            model->points[(size_t) fill[(size_t) f]++] = { (int) i, tr.frequencies[(size_t) k], tr.amplitudes[(size_t) k] };
        }
    }

    std::vector<int> order (kept.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = (int) i;
    // Rank 0 goes to the highest energy, and equal energies keep index order. Only the ranks are
    // written, since the points refer to partials by index.
    std::stable_sort (order.begin(), order.end(), [&] (int a, int b) {
        return model->partials[(size_t) a].energy > model->partials[(size_t) b].energy;
    });
    for (size_t r = 0; r < order.size(); ++r)
        model->partials[(size_t) order[r]].rank = (int) r;
    return model;
}
} // namespace brimvale::spectral
