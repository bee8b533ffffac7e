/*
 * Provides the modules through which the song enters and leaves the inner patch: queued notes
 * become MIDI, prepared sample buffers become audio, and the end of a track gets its pan, polarity
 * and peak reading. Notes are pushed and sorted before a block and then drained by one
 * generateMidi call per sample. The audio feed walks its buffers in the same per-sample way, with
 * its pointers set from outside. The meter keeps its gains and peaks from sample to sample and
 * hands the peaks over at the start of a block. The module ids registered at the end are the ones
 * the state reader checks, so saved songs depend on them.
 */
#include "hosted/pomerill/modules/PomerillFeeds.h"
#include "engine/ModuleRegistry.h"

#include <cmath>
#include <cstring>

namespace brvl_pomerill
{
// Counts samples by its own calls, so it must run exactly once per sample. The loop stops at the
// first event still to come and therefore needs a sorted queue. Events beyond outCapacity wait for
// the next call: with room for two, the last of three events at offset 0 goes out at sample 1.
int PomerillNoteFeed::generateMidi (double, MidiNoteEvent* out, int outCapacity)
{
    int i = 0;
    while (nextEvent < eventCount && events[nextEvent].offset <= sampleInBlock && i < outCapacity)
    {
        const auto& e = events[nextEvent++];
        out[i++] = { e.note, e.velocity, e.on };
    }
    ++sampleInBlock;
    return i;
}

// A full queue refuses the event and leaves the rest as it was; the caller learns of the loss only
// from the result.
bool PomerillNoteFeed::push (const NoteEvent& e) noexcept
{
    if (eventCount >= capacity)
        return false;
    events[eventCount++] = e;
    return true;
}

// Sorts the whole queue from its first entry and does not move nextEvent, so it belongs before the
// block's first generateMidi call.
void PomerillNoteFeed::sortQueue() noexcept
{
    const auto before = [] (const NoteEvent& a, const NoteEvent& b) {
        // At one offset note-offs go before note-ons, so a note that ends and starts again at
        // sample 64 is released first and the new one is not cut off.
        return a.offset < b.offset || (a.offset == b.offset && ! a.on && b.on);
    };
    const int n = eventCount;
    // Insertion is enough for short queues. `before` is strict, so equal events never pass each
    // other.
    if (n <= 32)
    {
        for (int i = 1; i < n; ++i)
        {
            const auto e = events[i];
            int j = i;
            for (; j > 0 && before (e, events[j - 1]); --j)
                events[j] = events[j - 1];
            events[j] = e;
        }
        return;
    }
    // Bottom-up merge through the fixed scratch array: stable, no allocation.
    NoteEvent* from = events;
    NoteEvent* to = scratch;
    // Each pass merges sorted runs of `width` into runs twice as long and swaps the two arrays. 40
    // events take six passes and end in `events`; 70 take seven and end in `scratch`, which is
    // when the copy below is needed.
    for (int width = 1; width < n; width *= 2)
    {
        for (int lo = 0; lo < n; lo += 2 * width)
        {
            const int mid = juce::jmin (lo + width, n), hi = juce::jmin (lo + 2 * width, n);
            int a = lo, b = mid, k = lo;
            // The right run wins only when strictly earlier, which keeps equal events in the order
            // they were pushed.
            while (a < mid && b < hi)
                to[k++] = before (from[b], from[a]) ? from[b++] : from[a++];
            while (a < mid)
                to[k++] = from[a++];
            while (b < hi)
                to[k++] = from[b++];
        }
        std::swap (from, to);
    }
    if (from != events)
        std::copy (from, from + n, events);
}

// Notes leave through generateMidi, so the audio outputs are only cleared.
void PomerillNoteFeed::processRun (const StereoFrame*, int, StereoFrame* out, int outStride, int numSamples)
{
    const int numOut = getNumOutputFrames();
    for (int s = 0; s < numSamples; ++s)
        for (int i = 0; i < numOut; ++i)
            out[s * outStride + i] = {};
}

// The position advances even while silent, so the feed stays in step with the block. Only the left
// pointer is tested, so both must be set and cleared together.
void PomerillAudioFeed::process (const StereoFrame*, StereoFrame* out)
{
    if (leftSamples != nullptr && readPos < available)
        out[0] = { leftSamples[readPos], rightSamples[readPos] };
    else
        out[0] = {};
    ++readPos;
}

// Panning lowers the far side and never raises the near one: 50 gives 0.5 left and 1 right, -100
// gives 1 and 0. The indexes follow the order of info.params in makeMeterInfo.
void PomerillMeter::targetGains (float& left, float& right) const noexcept
{
    const float pan = getParamValue (0);
    const float sign = getParamValue (1) > 0.5f ? -1.0f : 1.0f;
    left = juce::jmin (1.0f, 1.0f - pan * 0.01f) * sign;
    right = juce::jmin (1.0f, 1.0f + pan * 0.01f) * sign;
}

// Peaks fall to about 37 percent in a quarter second and gains glide over about 10 ms; at 48000 Hz
// the gain step is roughly 0.00208 per sample. Gains start at their targets, so playback does not
// begin with a fade.
void PomerillMeter::prepare (double rate)
{
    SynthModule::prepare (rate);
    peakDecay = (float) std::exp (-1.0 / (0.25 * rate));
    gainSmoothing = (float) (1.0 - std::exp (-1.0 / (0.01 * rate)));
    targetGains (gainLeft, gainRight);
}

void PomerillMeter::beginBlock()
{
    // Shows the peaks as the previous block left them. Relaxed order is enough, as each is a
    // number on its own and guards no other data.
    shownPeakLeft.store (peakLeft, std::memory_order_relaxed);
    shownPeakRight.store (peakRight, std::memory_order_relaxed);
}

void PomerillMeter::process (const StereoFrame* in, StereoFrame* out)
{
    float tl, tr;
    targetGains (tl, tr);
    // Gliding to the target avoids clicks; a polarity switch passes through zero instead of
    // jumping. Peaks are taken after the gain, so they include the pan.
    gainLeft += (tl - gainLeft) * gainSmoothing;
    gainRight += (tr - gainRight) * gainSmoothing;
    out[0] = { gainLeft * in[0].left, gainRight * in[0].right };
    peakRight = juce::jmax (peakDecay * peakRight, std::abs (out[0].right));
    peakLeft = juce::jmax (peakDecay * peakLeft, std::abs (out[0].left));
}

void PomerillMeter::processRun (const StereoFrame* in, int inStride, StereoFrame* out, int outStride, int numSamples)
{
    float tl, tr;
    targetGains (tl, tr);
    float gl = gainLeft, gr = gainRight, pl = peakLeft, pr = peakRight;
    const float decay = peakDecay, smoothing = gainSmoothing;
    // A step that gives back the very bits it started from gives them back
    // on every later sample of the run: the knobs hold still over it.
    const auto same = [] (float a, float b) noexcept { return std::memcmp (&a, &b, sizeof (float)) == 0; };
    // Rounding can stop the glide just short of the target, so the test is whether a step still
    // changes anything, not whether the target is reached.
    bool settled = false;
    for (int s = 0; s < numSamples; ++s)
    {
        if (! settled)
        {
            const float nextLeft = gl + (tl - gl) * smoothing;
            const float nextRight = gr + (tr - gr) * smoothing;
            settled = same (nextLeft, gl) && same (nextRight, gr);
            gl = nextLeft;
            gr = nextRight;
        }
        const StereoFrame o { gl * in[s * inStride].left, gr * in[s * inStride].right };
        out[s * outStride] = o;
        pr = juce::jmax (decay * pr, std::abs (o.right));
        pl = juce::jmax (decay * pl, std::abs (o.left));
    }
    gainLeft = gl;
    gainRight = gr;
    peakLeft = pl;
    peakRight = pr;
}

namespace
{
ModuleInfo feedInfo (const char* id, const char* name, const char* description)
{
    ModuleInfo info;
    info.id = id;
    info.name = name;
    info.description = description;
    info.category = utilities;
    info.sortOrder = 0;
    info.listed = false;
    return info;
}

ModuleInfo makeNoteFeedInfo()
{
    auto info = feedInfo ("pomerill.notefeed", "Pomerill DAW - Notes",
                          "The notes of one of Pomerill DAW's synth slots (only inside a Pomerill DAW card).");
    info.ports = { PortInfo::midiOut ("midiOut", "Midi Out") };
    return info;
}

ModuleInfo makeAudioFeedInfo()
{
    auto info = feedInfo ("pomerill.audiofeed", "Pomerill DAW - Samples",
                          "The playlist's audio clips that go to one of Pomerill DAW's mixer inserts (only inside a "
                          "Pomerill DAW card).");
    info.ports = { PortInfo::audioOut ("audioOut", "Audio Out") };
    return info;
}

ModuleInfo makeMeterInfo()
{
    auto info = feedInfo ("pomerill.meter", "Pomerill DAW - Meter",
                          "The end of one of Pomerill DAW's mixer inserts: polarity, pan and its level meter (only "
                          "inside a Pomerill DAW card).");
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    ParamInfo pan ("pan", "Pan", -100.0f, 100.0f, 0.0f, 0, "%");
    auto invert = ParamInfo::makeChoice ("invert", "Polarity", { "Normal", "Inverted" }, 0, 0, 2);
    invert.modulatable = false;
    // A patch that leaves either out plays the track centred and upright.
    for (auto* p : { &pan, &invert })
    {
        // Gives both parameters a defined value of 0 when a patch does not hold them.
        p->hasMissingValue = true;
        p->missingValue = 0.0f;
    }
    info.params = { pan, invert };
    return info;
}
} // namespace
} // namespace brvl_pomerill

namespace
{
using brvl_pomerill::PomerillAudioFeed;
using brvl_pomerill::PomerillMeter;
using brvl_pomerill::PomerillNoteFeed;
using brvl_pomerill::makeAudioFeedInfo;
using brvl_pomerill::makeMeterInfo;
using brvl_pomerill::makeNoteFeedInfo;
} // namespace

BRIMVALE_REGISTER_MODULE (PomerillNoteFeed, makeNoteFeedInfo)
BRIMVALE_REGISTER_MODULE (PomerillAudioFeed, makeAudioFeedInfo)
BRIMVALE_REGISTER_MODULE (PomerillMeter, makeMeterInfo)
