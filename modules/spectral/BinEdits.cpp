/*
 * Applies a list of spectral edits to an analysis and returns a new model that shares untouched
 * frames with it. The steps run in list order through one EditContext, so a later step works on
 * what earlier ones left. Region steps turn outlines in time and frequency into bin ranges, while
 * note steps follow a fundamental and its harmonics. Both reach frame data through
 * EditContext::frame, which copies on demand, and they relocate content with cut and paste,
 * capturing the source before its bins are overwritten.
 */
#include "modules/spectral/BinEdits.h"

#include <algorithm>

namespace brimvale::spectral
{
namespace
{
constexpr double twoPiD = 6.283185307179586;

// With the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int roundEven (double x) noexcept { return (int) std::nearbyint (x); }

// A detached copy of a bin range from one frame. It holds decoded magnitudes but phases in their
// stored form, and one frequency per bin shared by the channels. lowBin is the range's start after
// clamping, which may be above the one asked for.
struct Cut
{
    int lowBin = 0;
    int width = 0;
    std::vector<float> magnitudes; // channel-major, width each
    std::vector<int16_t> phases;
    std::vector<float> frequencies;
};

// Carries the model being edited, the sizes used to index it and the conversions from seconds and
// hertz to frames and bins. fp is the hop in seconds. Arrays per channel are laid out as c * nb +
// k.
class EditContext
{
public:
    EditContext (const BinModel& a, BinModel& m)
        : analysis (a), model (m), N (m.fftSize), nb (m.numBins), nc (m.numChannels), sr (m.sampleRate),
          fp (m.hopSize / m.sampleRate), writable ((size_t) std::max (0, m.numFrames))
    {
    }

    // Gives write access to frame a, which must lie in 0 to numFrames - 1. The reference stays
    // good for the life of the context, because writable keeps the copy alive and is not resized.
    BinFrame& frame (int a)
    {
        auto& slot = writable[(size_t) a];
        if (slot == nullptr)
        {
            slot = std::make_shared<BinFrame> (*model.frames[(size_t) a]);
            // A frame edited for the first time needs a frequency for each bin, since cut and
            // paste carry these along with the magnitudes.
            if (! slot->isEdited())
            {
                slot->binFrequencies.assign ((size_t) nb, 0.0f);
                slot->regenerated.assign ((size_t) nb, 0);
                for (int k = 0; k < nb; ++k)
                {
                    float f = (float) k;
                    // The last frame has no successor to measure a phase advance against, so its
                    // bins keep their centre frequency.
                    if (a + 1 < model.numFrames)
                    {
                        // Phases come from the analysis, not the model, so an edit already made to
                        // the next frame cannot disturb the estimate. The index has no channel
                        // offset: the first channel speaks for the others.
                        const float p0 = decodePhase (analysis.frames[(size_t) a]->phases[(size_t) k]);
                        const float p1 = decodePhase (analysis.frames[(size_t) a + 1]->phases[(size_t) k]);
                        // Takes the advance expected of bin k's centre off the measured one and
                        // wraps the rest to within half a turn. With N 2048, hop 512 and k 10 the
                        // centre advances 5 pi; a remainder of pi / 4 adds 2048 / 512 / 8 = 0.5,
                        // so the frequency is 10.5 bins.
                        const double d = std::remainder ((double) p1 - p0 - model.hopSize * twoPiD * k / N, twoPiD);
                        f = (float) (k + N * d / (twoPiD * model.hopSize));
                    }
                    slot->binFrequencies[(size_t) k] = f;
                }
            }
            model.frames[(size_t) a] = slot;
        }
        return *slot;
    }

    float magnitude (BinFrame& f, int c, int k) const { return decodeMagnitude (f.magnitudes[(size_t) (c * nb + k)]); }
    void setMagnitude (BinFrame& f, int c, int k, float m) const { f.magnitudes[(size_t) (c * nb + k)] = encodeMagnitude (m); }

    void scale (int a, int lo, int hi, float g)
    {
        lo = std::max (lo, 0);
        hi = std::min (hi, nb - 1);
        // Leaving before frame() is called keeps a frame shared when the range falls wholly
        // outside the spectrum.
        if (lo > hi)
            return;
        auto& f = frame (a);
        for (int c = 0; c < nc; ++c)
            for (int k = lo; k <= hi; ++k)
                setMagnitude (f, c, k, g == 0.0f ? 0.0f : magnitude (f, c, k) * g);
    }

    // Copies the inclusive range lo to hi after clamping it to the spectrum, and silences it if
    // remove is set. An empty range gives width 0, which paste ignores. Even a cut without removal
    // makes the frame writable, because the frequencies it reads are filled in by frame().
    Cut cut (int a, int lo, int hi, bool remove)
    {
        Cut result;
        lo = std::max (lo, 0);
        hi = std::min (hi, nb - 1);
        result.lowBin = lo;
        result.width = std::max (0, hi - lo + 1);
        if (result.width == 0)
            return result;
        auto& f = frame (a);
        result.magnitudes.resize ((size_t) (nc * result.width));
        result.phases.resize ((size_t) (nc * result.width));
        for (int c = 0; c < nc; ++c)
            for (int u = 0; u < result.width; ++u)
            {
                result.magnitudes[(size_t) (c * result.width + u)] = magnitude (f, c, lo + u);
                result.phases[(size_t) (c * result.width + u)] = f.phases[(size_t) (c * nb + lo + u)];
                // Removal clears the magnitudes and leaves phases and frequencies where they are.
                if (remove)
                    f.magnitudes[(size_t) (c * nb + lo + u)] = 0;
            }
        result.frequencies.assign (f.binFrequencies.begin() + lo, f.binFrequencies.begin() + lo + result.width);
        return result;
    }

    // Adds a cut to frame a, moved by a whole number of bins, while its frequencies are multiplied
    // by the exact ratio q. Content at 20.3 bins with q 1.5 is thus marked as 30.45 wherever the
    // rounded shift puts it. Bins that land outside the spectrum are dropped.
    void paste (int a, const Cut& cut, int shift, float q, float gain)
    {
        if (cut.width == 0)
            return;
        auto& f = frame (a);
        for (int u = 0; u < cut.width; ++u)
        {
            const int k = cut.lowBin + u + shift;
            if (k < 0 || k >= nb)
                continue;
            for (int c = 0; c < nc; ++c)
            {
                const float added = cut.magnitudes[(size_t) (c * cut.width + u)] * gain;
                const float old = magnitude (f, c, k);
                // Adds by energy, so 3 onto 4 gives 5. The louder side supplies the phase, and on
                // a tie the pasted one wins.
                setMagnitude (f, c, k, std::sqrt (added * added + old * old));
                if (added >= old)
                    f.phases[(size_t) (c * nb + k)] = cut.phases[(size_t) (c * cut.width + u)];
            }
            f.binFrequencies[(size_t) k] = q * cut.frequencies[(size_t) u];
            f.regenerated[(size_t) k] = 1;
        }
    }

    // Moves each spectral peak as a block, so that its shape keeps its width instead of being
    // stretched by q. The range is divided into one segment per peak, without gaps, and each
    // segment is shifted by what its loudest bin needs.
    void transposeRange (int a, int lo, int hi, float q)
    {
        hi = std::min (hi, nb - 1);
        lo = std::max (lo, 0);
        if (lo > hi)
            return;
        auto& f = frame (a);
        std::vector<float> s ((size_t) (hi - lo + 1), 0.0f);
        // Channels are summed so that they share the same peaks and shifts.
        for (int k = lo; k <= hi; ++k)
            for (int c = 0; c < nc; ++c)
                s[(size_t) (k - lo)] += magnitude (f, c, k);
        auto at = [&] (int k) { return s[(size_t) (k - lo)]; };
        std::vector<int> peaks;
        // Strictly above the left neighbour but only level with the right one is enough, so a
        // plateau such as 1, 3, 3, 1 counts as a single peak at its first bin.
        for (int k = lo; k <= hi; ++k)
            if (at (k) > 0.0f && (k == lo || at (k) > at (k - 1)) && (k == hi || at (k) >= at (k + 1)))
                peaks.push_back (k);
        if (peaks.empty())
            return;
        std::vector<Cut> cuts;
        std::vector<int> shifts;
        int start = lo;
        for (size_t i = 0; i < peaks.size(); ++i)
        {
            int end = hi;
            if (i + 1 < peaks.size())
            {
                // Splits at the quietest bin between two peaks, which goes to the upper segment.
                // Sums of 1, 5, 2, 1, 4, 2 have peaks at 1 and 4 and the low point at 3, giving
                // segments 0 to 2 and 3 to 5.
                int smallest = peaks[i] + 1;
                for (int k = peaks[i] + 1; k <= peaks[i + 1]; ++k)
                    if (at (k) < at (smallest))
                        smallest = k;
                end = std::max (smallest - 1, peaks[i]);
            }
            int loudest = start;
            for (int k = start; k <= end; ++k)
                if (at (k) > at (loudest))
                    loudest = k;
            // With the loudest bin at 100 and q 1.0595 the target 105.95 rounds to 106, so the
            // whole segment moves up by 6.
            shifts.push_back (roundEven (loudest * (double) q) - loudest);
            cuts.push_back (cut (a, start, end, true));
            start = end + 1;
        }
        // Pasting waits until the last cut is taken; otherwise a shifted segment could land in a
        // range still to be cut and be moved twice.
        for (size_t i = 0; i < cuts.size(); ++i)
            paste (a, cuts[i], shifts[i], q, 1.0f);
    }

    // The bins a region covers at frame f, as inclusive ranges.
    std::vector<std::pair<int, int>> regionBins (const OutlineIndex& shape, int f) const
    {
        std::vector<std::pair<int, int>> result;
        for (const auto& iv : shape.intervalsAt ((float) (f * fp)))
        {
            // Rounding inwards keeps bins whose centre lies inside the interval. At 48 kHz and N
            // 2048 bins are 23.44 Hz apart, so 100 to 200 Hz covers bins 5 to 8, and an interval
            // between two centres covers none.
            const int lo = std::max (0, (int) std::ceil (iv.lo * N / sr));
            const int hi = std::min (nb - 1, (int) std::floor (iv.hi * N / sr));
            if (lo <= hi)
                result.push_back ({ lo, hi });
        }
        return result;
    }

    // Sets lo and hi to the inclusive frames within the region's time span, clipped to the model,
    // and returns false when none is left.
    bool frameRange (const Region& r, int& lo, int& hi) const
    {
        lo = std::max (0, (int) std::ceil (r.t0 / fp));
        hi = std::min (model.numFrames - 1, (int) std::floor (r.t1 / fp));
        return lo <= hi;
    }

    bool binRange (const Region& r, int& lo, int& hi) const
    {
        lo = std::max (0, (int) std::ceil (r.f0 * N / sr));
        hi = std::min (nb - 1, (int) std::floor (r.f1 * N / sr));
        return lo <= hi;
    }

    const BinModel& analysis;
    BinModel& model;
    const int N, nb, nc;
    const double sr, fp;
    // A frame is copied from the analysis once, at the first edit that
    // touches it, and every later edit writes that copy.
    std::vector<std::shared_ptr<BinFrame>> writable;
};

// Applies one step to its regions in turn, so where regions overlap the later one works on the
// earlier one's result. Keep is handled after the loop, because it needs the union of the regions.
void regionStep (EditContext& cx, const EditStep& step)
{
    const float g = step.gainFactor(), r = step.ratio();
    const int nc = cx.nc;
    std::vector<OutlineIndex> shapes;
    shapes.reserve (step.regions.size());
    for (const auto& region : step.regions)
        shapes.emplace_back (region);
    for (size_t ri = 0; ri < step.regions.size(); ++ri)
    {
        const auto& region = step.regions[ri];
        const auto& shape = shapes[ri];
        int f0, f1, b0, b1;
        if (! cx.frameRange (region, f0, f1) || ! cx.binRange (region, b0, b1))
            continue;
        switch (step.kind)
        {
            case EditKind::remove:
            case EditKind::gain:
                for (int f = f0; f <= f1; ++f)
                    for (auto [lo, hi] : cx.regionBins (shape, f))
                        cx.scale (f, lo, hi, step.kind == EditKind::remove ? 0.0f : g);
                break;
            case EditKind::transpose:
                for (int f = f0; f <= f1; ++f)
                    for (auto [lo, hi] : cx.regionBins (shape, f))
                        cx.transposeRange (f, lo, hi, r);
                break;
            case EditKind::reverse:
            {
                std::vector<Cut> cuts;
                const bool outline = region.hasOutline();
                // The whole span is captured first, since writing frame f destroys what its mirror
                // frame still has to read. Without an outline the cut also empties the box, so the
                // paste below lands on silence.
                for (int f = f0; f <= f1; ++f)
                    cuts.push_back (cx.cut (f, b0, b1, ! outline));
                for (int f = f0; f <= f1; ++f)
                {
                    // Mirrors within the span: for frames 10 to 14, frame 11 takes its content
                    // from 13.
                    const int m = f0 + f1 - f;
                    const auto& source = cuts[(size_t) (m - f0)];
                    if (! outline)
                    {
                        cx.paste (f, source, 0, 1.0f, 1.0f);
                        continue;
                    }
                    auto& frame = cx.frame (f);
                    for (auto [lo, hi] : cx.regionBins (shape, f))
                        for (int b = std::max (lo, b0); b <= std::min (hi, b1); ++b)
                        {
                            const int u = b - source.lowBin;
                            const bool inside = shape.contains ((float) (m * cx.fp), (float) (b * cx.sr / cx.N));
                            for (int c = 0; c < nc; ++c)
                            {
                                // An outlined region changes bins inside its shape at f. If the
                                // mirrored point lies outside the shape there is nothing to bring
                                // over, so the bin goes silent.
                                cx.setMagnitude (frame, c, b, inside ? source.magnitudes[(size_t) (c * source.width + u)] : 0.0f);
                                if (inside)
                                    frame.phases[(size_t) (c * cx.nb + b)] = source.phases[(size_t) (c * source.width + u)];
                            }
                            frame.binFrequencies[(size_t) b] = source.frequencies[(size_t) u];
                            frame.regenerated[(size_t) b] = 1;
                        }
                }
                break;
            }
            case EditKind::rotate:
            {
                std::vector<Cut> cuts;
                for (int f = f0; f <= f1; ++f)
                    cuts.push_back (cx.cut (f, b0, b1, false));
                const float theta = step.amount * juce::MathConstants<float>::pi / 180.0f;
                const float cs = std::cos (theta), sn = std::sin (theta);
                const RegionFrame fr (region);
                for (int f = f0; f <= f1; ++f)
                {
                    auto& frame = cx.frame (f);
                    for (auto [lo, hi] : cx.regionBins (shape, f))
                        for (int b = std::max (lo, b0); b <= std::min (hi, b1); ++b)
                        {
                            // Works backwards from each destination bin to the point it came from,
                            // so the turned shape has no holes. Time and log2 of frequency are
                            // scaled by fr; at 90 degrees the destination (0.5, 0) reads from (0,
                            // -0.5). The floor of 1 Hz keeps log2 finite for bin 0.
                            const float u = (float) (f * cx.fp - fr.cT) / fr.hT;
                            const float v = (std::log2 (std::max ((float) (b * cx.sr / cx.N), 1.0f)) - fr.cL) / fr.hL;
                            const float us = u * cs + v * sn, vs = v * cs - u * sn;
                            const float ts = us * fr.hT + fr.cT, fs = std::pow (2.0f, vs * fr.hL + fr.cL);
                            const bool use = std::abs (us) <= 1.0f && std::abs (vs) <= 1.0f && shape.contains (ts, fs);
                            // Takes the nearest captured cell. The clamps keep both indexes inside
                            // the cuts even for points that use rejects, because source is looked
                            // up either way.
                            const int sf = juce::jlimit (f0, f1, (int) std::lround (ts / cx.fp));
                            const int sb = juce::jlimit (b0, b1, (int) std::lround (fs * cx.N / cx.sr));
                            const auto& source = cuts[(size_t) (sf - f0)];
                            for (int c = 0; c < nc; ++c)
                                cx.setMagnitude (frame, c, b, use ? source.magnitudes[(size_t) (c * source.width + sb - source.lowBin)] : 0.0f);
                            // Magnitudes are what rotation carries over; the bin gets its own
                            // centre as frequency and is marked for regenerated phase.
                            frame.binFrequencies[(size_t) b] = (float) b;
                            frame.regenerated[(size_t) b] = 1;
                        }
                }
                break;
            }
            case EditKind::smear:
            {
                const float tau = std::max (step.amount * 0.001f, 0.005f);
                // Decay per hop: a 10 ms hop and a 100 ms smear give 0.905. Magnitudes 1, 0.2,
                // 0.95 become 1, 0.905, 0.95, as the third beats the decayed 0.819. Frames must
                // run forwards, because held carries over from one to the next.
                const float d = std::exp (-(float) cx.fp / tau);
                const int width = b1 - b0 + 1;
                std::vector<float> held ((size_t) (nc * width), 0.0f), heldFreq ((size_t) width, 0.0f);
                std::vector<int16_t> heldPhase ((size_t) (nc * width), 0);
                std::vector<unsigned char> covered ((size_t) width);
                for (int f = f0; f <= f1; ++f)
                {
                    std::fill (covered.begin(), covered.end(), 0);
                    for (auto [lo, hi] : cx.regionBins (shape, f))
                        for (int b = std::max (lo, b0); b <= std::min (hi, b1); ++b)
                            covered[(size_t) (b - b0)] = 1;
                    auto& frame = cx.frame (f);
                    for (int b = b0; b <= b1; ++b)
                    {
                        const auto u = (size_t) (b - b0);
                        if (! covered[u])
                        {
                            // Forgetting the held level stops a tail from jumping a gap in the
                            // shape. The stale phase and frequency do no harm: a held level of 0
                            // makes the next covered frame refresh them first.
                            for (int c = 0; c < nc; ++c)
                                held[(size_t) c * (size_t) width + u] = 0.0f;
                            continue;
                        }
                        bool replaced = false;
                        for (int c = 0; c < nc; ++c)
                        {
                            const auto h = (size_t) c * (size_t) width + u;
                            const float current = cx.magnitude (frame, c, b);
                            const float e = d * held[h];
                            if (e <= current)
                            {
                                held[h] = current;
                                heldPhase[h] = frame.phases[(size_t) (c * cx.nb + b)];
                            }
                            else
                            {
                                cx.setMagnitude (frame, c, b, e);
                                frame.phases[(size_t) (c * cx.nb + b)] = heldPhase[h];
                                held[h] = e;
                                replaced = true;
                            }
                        }
                        if (replaced)
                        {
                            frame.binFrequencies[(size_t) b] = heldFreq[u];
                            frame.regenerated[(size_t) b] = 1;
                        }
                        else
                            heldFreq[u] = frame.binFrequencies[(size_t) b];
                    }
                }
                break;
            }
            default: break;
        }
    }

    // Silences whatever lies outside the union of the regions, across the full length of the
    // model. This makes each frame writable, and a step without regions silences everything.
    if (step.kind == EditKind::keep)
    {
        std::vector<unsigned char> covered ((size_t) cx.nb);
        for (int f = 0; f < cx.model.numFrames; ++f)
        {
            std::fill (covered.begin(), covered.end(), 0);
            for (const auto& shape : shapes)
                for (auto [lo, hi] : cx.regionBins (shape, f))
                    std::fill (covered.begin() + lo, covered.begin() + hi + 1, 1);
            auto& frame = cx.frame (f);
            for (int k = 0; k < cx.nb; ++k)
                if (! covered[(size_t) k])
                    for (int c = 0; c < nc; ++c)
                        frame.magnitudes[(size_t) (c * cx.nb + k)] = 0;
        }
    }
}

// Follows a note's pitch curve and edits bands around its harmonics, frame by frame. The notes
// must be in time order, because the first and last entries set the span, which is widened by one
// frame at either end.
void noteStep (EditContext& cx, const EditStep& step)
{
    if (step.notes.empty() || cx.model.numFrames <= 0)
        return;
    const int last = cx.model.numFrames - 1;
    const float tFirst = step.notes.front().time, tLast = step.notes.back().time;
    auto roundHalfUp = [] (double x) { return (int) std::floor (x + 0.5); };
    const int fLo = std::max (juce::jlimit (0, last, roundHalfUp (tFirst / cx.fp)) - 1, 0);
    const int fHi = std::min (juce::jlimit (0, last, roundHalfUp (tLast / cx.fp)) + 1, last);
    const float g = step.gainFactor(), r = step.ratio();
    const int voices = juce::jlimit (2, 7, (int) step.amount);

    for (int f = fLo; f <= fHi; ++f)
    {
        const double t = f * cx.fp;
        if (t < tFirst - cx.fp || t > tLast + cx.fp)
            continue;
        const float f0 = noteFundamentalAt (step.notes, (float) t);
        // Written as a negation so that a NaN is skipped along with zero and negative values.
        if (! (f0 > 0.0f))
            continue;
        struct Harmonic
        {
            int h, lo, hi;
            double c;
        };
        std::vector<Harmonic> harmonics;
        for (int h = 1; h <= 399 && h * f0 < cx.sr / 2; ++h)
        {
            const double c = h * (double) f0 * cx.N / cx.sr;
            // The half width is 0.35 semitone, about 2% of c, but at least 2.5 bins, which applies
            // below roughly bin 122. For 440 Hz at 48 kHz and N 4096, c is 37.55 and the band is
            // bins 35 to 40.
            const double w = std::max ((std::pow (2.0, 0.35 / 12.0) - 1.0) * c, 2.5);
            harmonics.push_back ({ h, roundEven (c - w), roundEven (c + w), c });
        }
        switch (step.kind)
        {
            case EditKind::noteGain:
                for (const auto& h : harmonics)
                    cx.scale (f, h.lo, h.hi, g);
                break;
            case EditKind::noteTranspose:
            {
                std::vector<Cut> cuts;
                // Where neighbouring bands overlap, the lower harmonic takes the shared bins and
                // leaves zeros for the next, so their energy is moved once.
                for (const auto& h : harmonics)
                    cuts.push_back (cx.cut (f, h.lo, h.hi, true));
                // A centre of 37.55 raised two semitones becomes 42.15, so the band moves by 42 -
                // 38 = 4 bins.
                for (size_t i = 0; i < cuts.size(); ++i)
                    cx.paste (f, cuts[i], roundEven (harmonics[i].c * r) - roundEven (harmonics[i].c), r, 1.0f);
                break;
            }
            case EditKind::noteUnison:
            {
                std::vector<Cut> cuts;
                for (const auto& h : harmonics)
                    cuts.push_back (cx.cut (f, h.lo, h.hi, true));
                // The voice allowed to stay in place: index 1 of 3, or 2 of 4, the one just above
                // the centre.
                const int middle = (voices - 1) / 2 + (voices % 2 == 0 ? 1 : 0);
                for (int i = 0; i < voices; ++i)
                {
                    // Spreads the voices evenly from -amount2 to +amount2: three voices at 20 give
                    // -20, 0 and 20 cents.
                    const float cents = (2.0f * i / (voices - 1) - 1.0f) * step.amount2;
                    const float qi = std::pow (2.0f, cents / 1200.0f);
                    for (size_t k = 0; k < cuts.size(); ++k)
                    {
                        int shift = roundEven (harmonics[k].c * qi) - roundEven (harmonics[k].c);
                        // At low harmonics a small detune rounds to no shift, which would stack
                        // the copies on the same bins; the other voices are pushed one bin towards
                        // their side.
                        if (shift == 0 && cents != 0.0f && i != middle)
                            shift = cents > 0.0f ? 1 : -1;
                        // As paste adds energies, four copies at gain 0.5 sum to the original
                        // energy.
                        cx.paste (f, cuts[k], shift, qi, 1.0f / std::sqrt ((float) voices));
                    }
                }
                break;
            }
            case EditKind::noteRemove:
            case EditKind::fundamentalOnly:
            case EditKind::noFundamental:
            case EditKind::oddHarmonicsOnly:
                for (const auto& h : harmonics)
                {
                    // The fundamental is h 1, so oddHarmonicsOnly keeps it and drops 2, 4, 6 and
                    // so on.
                    const bool removed = step.kind == EditKind::noteRemove || (step.kind == EditKind::fundamentalOnly && h.h > 1)
                                         || (step.kind == EditKind::noFundamental && h.h == 1)
                                         || (step.kind == EditKind::oddHarmonicsOnly && h.h % 2 == 0);
                    if (removed)
                        cx.scale (f, h.lo, h.hi, 0.0f);
                }
                break;
            default: break;
        }
    }
}
} // namespace

std::shared_ptr<BinModel> applyBinEdits (const BinModel& analysis, const EditList& edits)
{
    auto model = std::make_shared<BinModel> (analysis); // shares every frame
    // Must come before EditContext is built, which sizes its table of copies from numFrames, and
    // it keeps the frame loops within the frames that exist.
    if ((int) model->frames.size() < model->numFrames)
        model->numFrames = (int) model->frames.size();
    EditContext cx (analysis, *model);
    for (const auto& step : edits)
    {
        if (step.isNoteKind())
            noteStep (cx, step);
        else
            regionStep (cx, step);
    }
    return model;
}
} // namespace brimvale::spectral
