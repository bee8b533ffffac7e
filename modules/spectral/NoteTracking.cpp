/*
 * Turns a tapped time and frequency into a note track. trackNote finds a peak near the tap,
 * findFundamental tests which harmonic of which fundamental it could be, and refineFundamental
 * fits the pitch to the harmonics found. The track then grows frame by frame in both directions
 * from that start. Peak lists run strongest first, and the model accessors hide whether a model
 * holds bins or partials.
 */
#include "modules/spectral/NoteTracking.h"
#include "modules/spectral/ResynthAnalysis.h"

#include <algorithm>
#include <cmath>

namespace brimvale::spectral
{
namespace
{
constexpr int maxFramePeaks = 160;

// The peak nearest `hz` within `limit` cents: index, or -1.
int nearestPeak (const std::vector<SpectralPeak>& peaks, float hz, float limit)
{
    int best = -1;
    float bestCents = limit;
    for (size_t i = 0; i < peaks.size(); ++i)
    {
        const float c = centsBetween (peaks[i].frequency, hz);
        if (c < bestCents)
        {
            bestCents = c;
            best = (int) i;
        }
    }
    return best;
}

// Normalised dot product with no mean removed, so overall loudness cancels and non-negative inputs
// give 0 to 1. An all-zero input gives 0 instead of a division by zero.
float correlation (const float* h, const float* t, int n)
{
    double ht = 0.0, tt = 0.0, hh = 0.0;
    for (int k = 0; k < n; ++k)
    {
        ht += (double) h[k] * t[k];
        tt += (double) t[k] * t[k];
        hh += (double) h[k] * h[k];
    }
    return tt > 0.0 && hh > 0.0 ? (float) (ht / std::sqrt (tt * hh)) : 0.0f;
}
} // namespace

int modelFrameCount (const ResynthModel& m) noexcept
{
    // A missing data pointer counts as zero frames; framePeaks relies on this range check before
    // it dereferences either pointer.
    if (m.isBins)
        return m.bins != nullptr ? m.bins->numFrames : 0;
    return m.partials != nullptr ? m.partials->numFrames : 0;
}

double modelFrameSeconds (const ResynthModel& m) noexcept
{
    if (m.isBins)
        return m.bins != nullptr ? m.bins->hopSize / m.bins->sampleRate : 0.01;
    return m.partials != nullptr ? m.partials->hopSeconds : 0.01;
}

float modelTopFrequency (const ResynthModel& m) noexcept
{
    if (m.isBins)
        return m.bins != nullptr ? (float) (m.bins->sampleRate * 0.5) : 22050.0f;
    return m.partials != nullptr ? m.partials->maxFrequency : 22050.0f;
}

float centsBetween (float x, float y) noexcept
{
    // The floor keeps zero or negative frequencies out of the logarithm. The result is unsigned:
    // 220 against 440 is 1200 either way round.
    return std::abs (std::log2 (std::max (x, 1e-6f) / std::max (y, 1e-6f))) * 1200.0f;
}

std::vector<SpectralPeak> framePeaks (const ResynthModel& m, int frame)
{
    std::vector<SpectralPeak> peaks;
    if (frame < 0 || frame >= modelFrameCount (m))
        return peaks;
    if (m.isBins)
        peaks = binFramePeaks (*m.bins, frame);
    else
    {
        const auto& pm = *m.partials;
        // frameStart holds offsets into points, and a frame ends where the next begins, so the
        // table needs one entry more than there are frames.
        for (int i = pm.frameStart[(size_t) frame]; i < pm.frameStart[(size_t) frame + 1]; ++i)
            peaks.push_back ({ pm.points[(size_t) i].frequency, pm.points[(size_t) i].amplitude });
        std::stable_sort (peaks.begin(), peaks.end(),
                          [] (const SpectralPeak& a, const SpectralPeak& b) { return a.amplitude > b.amplitude; });
    }
    // Must follow the ordering, so that the cut drops the weakest peaks.
    if (peaks.size() > (size_t) maxFramePeaks)
        peaks.resize ((size_t) maxFramePeaks);
    return peaks;
}

// foundHz is left untouched when no peak is near, so callers set it beforehand or test the
// returned amplitude.
float amplitudeNear (const std::vector<SpectralPeak>& peaks, float hz, float* foundHz)
{
    const int i = nearestPeak (peaks, hz, 35.0f);
    if (i < 0)
        return 0.0f;
    if (foundHz != nullptr)
        *foundHz = peaks[(size_t) i].frequency;
    return peaks[(size_t) i].amplitude;
}

float templateScore (const float* h, int n)
{
    float t[64] = {};
    n = std::min (n, 64);
    // Gives 1, 0, 1/9, 0, 1/25 and so on; even harmonics in h therefore lower the score.
    for (int k = 1; k <= n; ++k)
        t[k - 1] = (k % 2 == 1) ? 1.0f / (float) (k * k) : 0.0f;
    return correlation (h, t, n);
}

float refineFundamental (const std::vector<SpectralPeak>& peaks, float f0, float maxFrequency)
{
    // Least-squares fit of e = k x f0, weighted by amplitude: peaks at 101 and 203 of equal
    // strength give (101 + 2 x 203) / (1 + 4) = 101.4. The second pass matches harmonics again
    // from the better value. With no match f0 comes back unchanged.
    for (int pass = 0; pass < 2; ++pass)
    {
        const int n = std::min (48, (int) (maxFrequency / std::max (f0, 1.0f)));
        double s = 0.0, w = 0.0;
        for (int k = 1; k <= n; ++k)
        {
            float e = 0.0f;
            const float d = amplitudeNear (peaks, (float) k * f0, &e);
            if (d > 0.0f)
            {
                s += (double) e * d * k;
                w += (double) d * k * k;
            }
        }
        if (w > 0.0)
            f0 = (float) (s / w);
    }
    return f0;
}

// Tries the tapped peak as harmonic 1 to 16, stopping below 20 Hz. A candidate scores by the share
// of nearby energy its harmonics explain, times how well their amplitudes fit the best of three
// falling patterns.
FundamentalGuess findFundamental (const std::vector<SpectralPeak>& peaks, float f, float maxFrequency)
{
    float scores[17] = {}, candidates[17] = {};
    int count = 0;
    for (int i = 1; i <= 16; ++i)
    {
        const float f0 = f / (float) i;
        if (f0 < 20.0f)
            break;
        count = i;
        int n = std::min (40, (int) (maxFrequency / f0));
        if (n < 2)
            n = 1;
        float h[40];
        double harmonicEnergy = 0.0, bandEnergy = 0.0;
        for (int k = 1; k <= n; ++k)
        {
            h[k - 1] = amplitudeNear (peaks, (float) k * f0);
            harmonicEnergy += (double) h[k - 1] * h[k - 1];
        }
        // Peaks between the candidate's harmonics count here but not in harmonicEnergy, so they
        // lower its score.
        for (const auto& p : peaks)
            if (p.frequency > 0.6f * f0 && p.frequency < ((float) n + 0.5f) * f0)
                bandEnergy += (double) p.amplitude * p.amplitude;
        candidates[i] = f0;
        scores[i] = 0.0f;
        if (bandEnergy <= 0.0)
            continue;
        float t1[40], t2[40];
        for (int k = 1; k <= n; ++k)
        {
            t1[k - 1] = 1.0f / (float) k;
            t2[k - 1] = (k % 2 == 1) ? 1.0f / (float) k : 0.0f;
        }
        const float c = std::max ({ correlation (h, t1, n), correlation (h, t2, n), templateScore (h, n) });
        // The clamp matters because one peak can serve two harmonics: from the 25th on, neighbours
        // lie less than 70 cents apart, so both 35-cent windows can reach it and push the ratio
        // past 1.
        scores[i] = juce::jlimit (0.0f, 1.0f, (float) (harmonicEnergy / bandEnergy)) * c;
    }

    FundamentalGuess guess;
    float best = 0.0f;
    for (int i = 1; i <= count; ++i)
        best = std::max (best, scores[i]);
    if (best <= 0.05f)
        return guess;
    // Near-ties go to the smallest divisor, hence the highest fundamental: with 0.80 for i = 1 and
    // 0.82 for i = 2, the threshold is 0.79 and i = 1 wins.
    for (int i = 1; i <= count; ++i)
        if (scores[i] >= best - 0.03f)
        {
            guess.found = true;
            guess.harmonic = i;
            guess.hz = refineFundamental (peaks, candidates[i], maxFrequency);
            return guess;
        }
    return guess;
}

std::vector<NotePoint> trackNote (const ResynthModel& model, float t, float f)
{
    std::vector<NotePoint> track;
    const int frames = modelFrameCount (model);
    if (frames <= 0 || ! std::isfinite (t) || ! std::isfinite (f))
        return track;
    const double frameSeconds = std::max (modelFrameSeconds (model), 1e-9);
    const float top = modelTopFrequency (model);
    const int centre = frames == 1 ? 0 : juce::jlimit (0, frames - 1, (int) std::floor (t / frameSeconds + 0.5));

    int c = -1;
    float m = 0.0f;
    std::vector<SpectralPeak> peaks;
    // Probes the nearest frame first, then up to two frames either side, so a tap in a short gap
    // still finds its peak.
    for (const int offset : { 0, 1, -1, 2, -2 })
    {
        const int w = centre + offset;
        if (w < 0 || w >= frames)
            continue;
        auto p = framePeaks (model, w);
        const int i = nearestPeak (p, f, 100.0f);
        if (i >= 0)
        {
            c = w;
            m = p[(size_t) i].frequency;
            peaks = std::move (p);
            break;
        }
    }
    if (c < 0)
        return track;

    const auto fundamental = findFundamental (peaks, m, top);
    if (! fundamental.found)
        return track;
    track.push_back ({ (float) (c * frameSeconds), fundamental.hz });
    const int h = fundamental.harmonic;

    // Each direction restarts from the first fundamental and follows the tapped harmonic h: with u
    // = 100 and h = 3, a peak at 303 starts the fit at 101. Because u is updated, slow glides are
    // followed. Two missing frames in a row are bridged, the third ends the walk, and a jump above
    // 60 cents ends it at once.
    for (const int direction : { 1, -1 })
    {
        float u = fundamental.hz;
        int misses = 0;
        for (int w = c + direction; w >= 0 && w < frames && misses < 3; w += direction)
        {
            const auto p = framePeaks (model, w);
            float found = 0.0f;
            if (amplitudeNear (p, (float) h * u, &found) <= 0.0f)
            {
                ++misses;
                continue;
            }
            const float next = refineFundamental (p, found / (float) h, top);
            if (centsBetween (next, u) > 60.0f)
                break;
            track.push_back ({ (float) (w * frameSeconds), next });
            u = next;
            misses = 0;
        }
    }
    // The backward walk appended its points in falling time; harmonicNumberAt reads front and back
    // as the track's limits.
    std::sort (track.begin(), track.end(), [] (const NotePoint& a, const NotePoint& b) { return a.time < b.time; });
    return track;
}

int harmonicNumberAt (const std::vector<NotePoint>& track, float t, float f, float tolerance)
{
    if (track.empty() || t < track.front().time - 0.75f * tolerance || t > track.back().time + 0.75f * tolerance)
        return 0;
    const float f0 = trackFrequencyAt (track, t);
    if (f0 <= 0.0f)
        return 0;
    // With f0 = 110, 332 rounds to 3 and lies about 10 cents from 330, so it is harmonic 3; 345
    // also rounds to 3 but is 77 cents off and gives 0.
    const int d = (int) std::lround (f / f0);
    return d > 0 && centsBetween (f, (float) d * f0) < 35.0f ? d : 0;
}
} // namespace brimvale::spectral
