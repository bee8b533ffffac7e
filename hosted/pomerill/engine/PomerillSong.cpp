/*
 * Holds the song's arithmetic: lengths in beats, time-stretched sample audio, automation curve
 * values and a sorted index of a pattern's note starts. Sample::restretch keeps the imported audio
 * untouched and rebuilds a second buffer through stretchBuffer, which returns null when it cannot
 * deliver. Curves have two evaluators that share one spline, and the binary-search one relies on
 * isCurveSorted having passed. A pattern index is built by indexPattern and can be reused for as
 * long as indexMatches accepts it.
 */
#include "hosted/pomerill/engine/PomerillSong.h"
#include "modules/spectral/SampleFileLoading.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

namespace brvl_pomerill
{
// A bar is four beats here. The small subtraction keeps rounding noise from adding a bar:
// 8.000000001 beats stay 8, while 8.1 become 12.
double roundUpToBar (double beats) noexcept { return std::ceil (beats / 4.0 - 1.0e-9) * 4.0; }

// Never less than one bar, even with no clips, so callers always get a positive length. A last
// clip ending at beat 17 gives 20.
double Song::lengthBeats() const noexcept
{
    // Pattern and audio clips make the song; automation clips only move
    // parameters within it.
    double end = 0.0;
    for (auto& c : clips)
        end = juce::jmax (end, c.start + c.length);
    return juce::jmax (4.0, roundUpToBar (end));
}

double Sample::lengthBeats (double tempo) const noexcept
{
    // A synced sample is measured at its own tempo, so its length in beats does not depend on the
    // song's: 2 seconds at 120 BPM are 4 beats at any tempo. Unsynced, the same 2 seconds are 3
    // beats at 90.
    const double t = synced && bpm > 0.0 ? bpm : tempo;
    const double seconds = audio != nullptr && sampleRate > 0.0 ? audio->getNumSamples() / sampleRate : 0.0;
    return seconds * t / 60.0;
}

void Sample::restretch (double tempo)
{
    // The old result goes first, so each early return leaves no stretched buffer and no stale
    // refusal text.
    stretched.reset();
    stretchedBpm = 0.0;
    stretchRefusal.clear();
    if (! synced || audio == nullptr || ! (bpm > 0.0) || ! (tempo > 0.0))
        return;
    // Noted before the stretch runs, so it records the tempo attempted even when the stretch
    // fails. renderRegion compares it with the current tempo to decide whether to stretch again.
    stretchedBpm = tempo;
    // Output length over input length: a 120 BPM sample in a 100 BPM song gets 1.2 and plays
    // longer.
    const double ratio = bpm / tempo;
    if (std::abs (ratio - 1.0) < 5.0e-4)
    {
        // Shares the original buffer instead of copying it, so writing to one would change the
        // other.
        stretched = audio;
        return;
    }
    stretched = stretchBuffer (*audio, sampleRate, ratio);
    if (stretched == nullptr && audio->getNumSamples() >= 16)
        stretchRefusal = "There is not enough memory for the stretch; the sample plays unstretched.";
}

namespace
{
// A value that is not finite becomes the midpoint, since jlimit alone would not catch a NaN.
float clampCurveValue (float v) noexcept { return std::isfinite (v) ? juce::jlimit (0.0f, 1.0f, v) : 0.5f; }

// The spline between points[i - 1] and points[i], 1 <= i < n.
float curveSegment (const std::vector<CurvePoint>& points, int i, float x) noexcept
{
    const int n = (int) points.size();
    const auto& p1 = points[(size_t) i - 1];
    const auto& p2 = points[(size_t) i];
    // At either end of the curve the missing outer neighbour is replaced by the segment's own end
    // point.
    const auto& p0 = points[(size_t) (i >= 2 ? i - 2 : i - 1)];
    const auto& p3 = points[(size_t) (i + 1 < n ? i + 1 : i)];
    const float span = p2.x - p1.x;
    // Points that share an x give t = 0, hence the left point's value, instead of a division by
    // zero.
    const float t = span > 1.0e-6f ? (x - p1.x) / span : 0.0f;
    const float v = 0.5f
                    * (2.0f * p1.y + (p2.y - p0.y) * t + (2.0f * p0.y - 5.0f * p1.y + 4.0f * p2.y - p3.y) * t * t
                       + (-p0.y + 3.0f * p1.y - 3.0f * p2.y + p3.y) * t * t * t);
    // The spline can overshoot its points: y values 0, 1, 1, 0 give 1.125 halfway along the middle
    // segment, which is held at 1.
    return clampCurveValue (v);
}
} // namespace

float evaluateCurve (const std::vector<CurvePoint>& points, float x) noexcept
{
    if (points.empty())
        return 0.5f;
    const int n = (int) points.size();
    if (n == 1 || x <= points.front().x)
        return clampCurveValue (points.front().y);
    if (x >= points.back().x)
        return clampCurveValue (points.back().y);
    // The linear walk needs no sorted points and falls back to the last segment when no inner
    // point reaches x.
    int i = 1;
    while (i < n - 1 && points[(size_t) i].x < x)
        ++i;
    return curveSegment (points, i, x);
}

float evaluateSortedCurve (const std::vector<CurvePoint>& points, float x) noexcept
{
    if (points.empty())
        return 0.5f;
    const int n = (int) points.size();
    if (n == 1 || x <= points.front().x)
        return clampCurveValue (points.front().y);
    if (x >= points.back().x)
        return clampCurveValue (points.back().y);
    // The first of points[1 .. n-2] at or past x, else n - 1: where the walk
    // of evaluateCurve stops.
    const auto it = std::lower_bound (points.begin() + 1, points.end() - 1, x,
                                      [] (const CurvePoint& p, float v) { return p.x < v; });
    return curveSegment (points, (int) (it - points.begin()), x);
}

// Equal neighbours pass. The negated test also rejects a NaN position in a curve of two or more
// points, which would upset the binary search.
bool isCurveSorted (const std::vector<CurvePoint>& points) noexcept
{
    for (size_t i = 1; i < points.size(); ++i)
        if (! (points[i - 1].x <= points[i].x))
            return false;
    return true;
}

std::shared_ptr<const PatternIndex> indexPattern (const Pattern& p)
{
    auto index = std::make_shared<PatternIndex>();
    const double L = juce::jmax (0.25, p.length);
    index->length = p.length;
    std::vector<std::pair<double, int>> entries;
    entries.reserve (p.notes.size());
    for (size_t i = 0; i < p.notes.size(); ++i)
    {
        // One negative start marks the whole index as not usable, though that note is still
        // entered below.
        index->usable = index->usable && ! (p.notes[i].start < 0.0);
        // Notes starting at or past the pattern's end are left out. A NaN start fails this test
        // too, which keeps it away from the sort, where it would break the ordering.
        if (p.notes[i].start < L)
            entries.push_back ({ p.notes[i].start, (int) i });
    }
    // Ties fall back to the note number, so simultaneous notes keep pattern order: starts 2, 0, 0
    // become notes 1, 2, 0.
    std::sort (entries.begin(), entries.end());
    index->starts.reserve (entries.size());
    index->notes.reserve (entries.size());
    for (auto& e : entries)
    {
        index->starts.push_back (e.first);
        index->notes.push_back (e.second);
    }
    return index;
}

// Compares only the length and the starts, so edits to other note fields keep the index valid. It
// takes one pass over the notes, without sorting or allocating.
bool indexMatches (const PatternIndex& index, const Pattern& p) noexcept
{
    if (! (index.length == p.length))
        return false;
    const double L = juce::jmax (0.25, p.length);
    size_t sounding = 0;
    bool usable = true;
    for (auto& n : p.notes)
    {
        sounding += n.start < L ? 1 : 0;
        usable = usable && ! (n.start < 0.0);
    }
    if (sounding != index.notes.size() || usable != index.usable)
        return false;
    // The entries name distinct notes, so as many that still hold their start
    // are the same set.
    for (size_t k = 0; k < index.notes.size(); ++k)
    {
        const auto i = (size_t) index.notes[k];
        if (i >= p.notes.size() || ! (p.notes[i].start == index.starts[k]))
            return false;
    }
    return true;
}

std::shared_ptr<juce::AudioBuffer<float>> stretchBuffer (const juce::AudioBuffer<float>& audio, double sampleRate,
                                                         double ratio)
{
    const int n = audio.getNumSamples();
    const int c = juce::jlimit (1, 2, audio.getNumChannels());
    if (n < 16 || audio.getNumChannels() < 1 || ! (ratio > 0.0) || ! std::isfinite (ratio) || ! (sampleRate > 0.0))
        return nullptr;
    // The output is sized before anything runs: a stretch whose output one
    // buffer cannot index, or the computer cannot hold, is refused, not
    // attempted.
    const double outFrames = std::ceil (n * ratio) + 8192.0;
    // Ten minutes of stereo at 48 kHz with ratio 2 come to about 57.6 million frames, or some 460
    // MB of floats.
    if (outFrames > (double) std::numeric_limits<int>::max()
        || outFrames * c * sizeof (float) > (double) brimvale::machineMemoryBytes())
        return nullptr;

    try
    {
        using RB = RubberBand::RubberBandStretcher;
        int options = RB::OptionProcessOffline | RB::OptionThreadingNever;
        if (n / sampleRate <= 60.0)
            options |= RB::OptionEngineFiner;
        RB stretcher ((size_t) std::lround (sampleRate), (size_t) c, options, ratio, 1.0);
        stretcher.setExpectedInputDuration ((size_t) n);

        const float* inputs[2] = { audio.getReadPointer (0), audio.getReadPointer (c > 1 ? 1 : 0) };
        const auto offsetInputs = [&] (int at, const float** out) {
            for (int ch = 0; ch < c; ++ch)
                out[ch] = inputs[ch] + at;
        };

        // Offline mode needs the whole input studied before any of it is processed, with the last
        // block flagged in both passes.
        for (int at = 0; at < n;)
        {
            int block = juce::jmin ((int) stretcher.getSamplesRequired(), n - at);
            // At least one frame per turn, or the loop would never end when the stretcher asks for
            // none.
            if (block <= 0)
                block = 1;
            const float* in[2];
            offsetInputs (at, in);
            stretcher.study (in, (size_t) block, at + block >= n);
            at += block;
        }

        auto output = std::make_shared<juce::AudioBuffer<float>> (c, (int) outFrames);
        output->clear();
        const int capacity = output->getNumSamples();
        int written = 0;
        juce::AudioBuffer<float> scratch (c, 4096);
        const auto drain = [&] {
            for (int avail = stretcher.available(); avail > 0; avail = stretcher.available())
            {
                const int room = capacity - written;
                if (room <= 0)
                {
                    // With the output full, surplus frames are read into scratch and dropped, so
                    // nothing is written past the buffer.
                    float* outs[2] = { scratch.getWritePointer (0), scratch.getWritePointer (c > 1 ? 1 : 0) };
                    stretcher.retrieve (outs, (size_t) juce::jmin (avail, scratch.getNumSamples()));
                    return;
                }
                const int take = juce::jmin (avail, room);
                float* outs[2];
                for (int ch = 0; ch < c; ++ch)
                    outs[ch] = output->getWritePointer (ch) + written;
                written += (int) stretcher.retrieve (outs, (size_t) take);
            }
        };
        for (int at = 0; at < n;)
        {
            const int block = juce::jmin (n - at, juce::jmax (256, (int) stretcher.getSamplesRequired()));
            const float* in[2];
            offsetInputs (at, in);
            stretcher.process (in, (size_t) block, at + block >= n);
            at += block;
            drain();
        }
        drain();
        // Trims to the frames actually written, keeping the contents and the allocation. The
        // length is at least 1, even if nothing came out.
        output->setSize (c, juce::jlimit (1, capacity, written), true, false, true);
        return output;
    }
    catch (const std::bad_alloc&)
    {
        // Running out of memory becomes a null result, which restretch turns into its refusal
        // text.
        return nullptr;
    }
}
} // namespace brvl_pomerill
