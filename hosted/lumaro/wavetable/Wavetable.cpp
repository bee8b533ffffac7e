/*
 * Keeps the rendered frames and replaces whole blocks without making the builder wait for the
 * audio thread. setFrameCount prepares a block and publish makes it live; storeFrame then fills
 * frames in place, and finishFrames scales them and smooths the phasors of faint bins. owned is
 * the builder's hold on the block that live shows to the audio thread, and pinned tells the
 * builder which retired block must stay. finishFrames has to follow the storing of the frames,
 * because it reads and rescales what they left.
 */
#include "hosted/lumaro/wavetable/Wavetable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brvl_lumaro::rozoz
{
namespace
{
constexpr float kSignificantMagnitude = 0.1f;
} // namespace

Wavetable::WavetableData::WavetableData (int count)
    : frame_count (std::max (1, count)), frames (new FrameData[(size_t) std::max (1, count)])
{
    // Array new leaves the floats unset, so they are cleared for frames that are read before
    // anything is stored.
    std::memset ((void*) frames.get(), 0, sizeof (FrameData) * (size_t) frame_count);
}

Wavetable::Wavetable (int cap) : capacity (cap)
{
    // Has to come first: storeFrame writes through owned, which is null until a block is
    // published.
    setFrameCount (1);
    storeFrame (WaveFrame());
}

Wavetable::~Wavetable() = default;

std::unique_ptr<Wavetable::WavetableData> Wavetable::copyBlock (const WavetableData& from, int count)
{
    auto block = std::make_unique<WavetableData> (count);
    block->version = from.version + 1;
    block->pitch_ratio.store (from.pitch_ratio.load (std::memory_order_relaxed), std::memory_order_relaxed);
    block->source_rate.store (from.source_rate.load (std::memory_order_relaxed), std::memory_order_relaxed);
    const int kept = std::min (from.frame_count, block->frame_count);
    for (int f = 0; f < block->frame_count; ++f)
    {
        // Growing from 3 frames to 5 copies frames 0, 1, 2, 2, 2.
        const FrameData& source = from.frames[(size_t) std::min (f, kept - 1)];
        FrameData& to = block->frames[(size_t) f];
        // Treats the frame as one run of floats, which holds only while FrameData has nothing but
        // float arrays.
        for (size_t i = 0; i < sizeof (FrameData) / sizeof (float); ++i)
            storeRelaxed (reinterpret_cast<float*> (&to) + i, loadRelaxed (reinterpret_cast<const float*> (&source) + i));
    }
    return block;
}

void Wavetable::setFrameCount (int count)
{
    count = std::clamp (count, 1, kMaxWavetableFrames);
    // An unchanged count keeps the block and its version, so later edits go into it in place.
    if (owned != nullptr && owned->frame_count == count)
        return;
    publish (owned != nullptr ? copyBlock (*owned, count) : std::make_unique<WavetableData> (count));
}

void Wavetable::publish (std::unique_ptr<WavetableData> block)
{
    std::unique_ptr<WavetableData> previous = std::move (owned);
    owned = std::move (block);
    // Must come before the pin is read in freeUnpinnedRetired. A reader that pins the old block
    // after that check then finds live changed and moves on without using it.
    live.store (owned.get(), std::memory_order_seq_cst);

    // The builder never waits for the audio thread: the old block is parked
    // at once and freed below, or at a later replacement, once no block of
    // processing holds it.
    if (previous != nullptr)
        retired.push_back (std::move (previous));
    freeUnpinnedRetired();
}

bool Wavetable::readFrame (int index, float* samples) const
{
    if (index < 0 || index >= owned->frame_count)
        return false;
    const float* cycle = owned->frames[(size_t) index].cycle;
    for (int i = 0; i < kWaveFrameSize; ++i)
        samples[i] = loadRelaxed (cycle + i);
    return true;
}

void Wavetable::freeUnpinnedRetired()
{
    // There is a single pin, so at most one retired block survives this call; with no pin, all are
    // freed.
    const WavetableData* inUse = pinned.load (std::memory_order_seq_cst);
    retired.erase (std::remove_if (retired.begin(), retired.end(), [inUse] (const auto& b) { return b.get() != inUse; }),
                   retired.end());
}

void Wavetable::storeFrame (const WaveFrame& frame)
{
    WavetableData& block = target();
    const int i = frame.index;
    if (i < 0 || i >= block.frame_count)
        return;
    FrameData& to = block.frames[(size_t) i];
    for (int k = 0; k < kWaveFrameBins; ++k)
    {
        const std::complex<float> bin = frame.spectrum[(size_t) k];
        const float m = std::hypot (bin.real(), bin.imag());
        // Taking the phasor from the angle avoids dividing by the magnitude, so a zero bin still
        // gets one of unit length. A bin of 3 + 4i gives magnitude 5 and phasor (0.6, 0.8).
        const float phi = std::atan2 (bin.imag(), bin.real());
        const float c = std::cos (phi), s = std::sin (phi);
        storeRelaxed (to.magnitudes + 2 * k, m);
        storeRelaxed (to.magnitudes + 2 * k + 1, m);
        storeRelaxed (to.phasors + 2 * k, c);
        storeRelaxed (to.phasors + 2 * k + 1, s);
        storeRelaxed (to.angles + 2 * k, phi);
        storeRelaxed (to.angles + 2 * k + 1, phi);
    }
    for (int n = 0; n < kWaveFrameSize; ++n)
        storeRelaxed (to.cycle + n, frame.samples[(size_t) n]);
}

void Wavetable::finishFrame (int index, float span)
{
    WavetableData& block = target();
    // The negated comparison also catches NaN. A span that is zero, negative or not finite leaves
    // the frame at its level.
    if (index < 0 || index >= block.frame_count || ! (span > 0.0f) || ! std::isfinite (span))
        return;
    // Scales a span to 2, so 0.5 gives a gain of 4. The gain multiplies what is stored, so a
    // second call without a new storeFrame scales again. Phasors and angles do not depend on level
    // and stay as they are.
    const float gain = 2.0f / span;
    FrameData& frame = block.frames[(size_t) index];
    for (int i = 0; i < kPairedSize; ++i)
        storeRelaxed (frame.magnitudes + i, loadRelaxed (frame.magnitudes + i) * gain);
    for (int i = 0; i < kWaveFrameSize; ++i)
        storeRelaxed (frame.cycle + i, loadRelaxed (frame.cycle + i) * gain);
}

void Wavetable::finishFrames (float maxSpan)
{
    WavetableData& block = target();
    const int count = block.frame_count;
    FrameData* frames = block.frames.get();
    // Scaling comes first because the significance test below compares scaled magnitudes.
    for (int f = 0; f < count; ++f)
        finishFrame (f, maxSpan);

    // Faint bins carry no usable phase: they take the phasor interpolated
    // between the significant frames around them, so a bin that fades in
    // does not jump in phase.
    auto setPhasor = [&] (int f, int k, float c, float s) {
        storeRelaxed (frames[f].phasors + 2 * k, c);
        storeRelaxed (frames[f].phasors + 2 * k + 1, s);
    };
    // The walk starts from the phasor with 0 in its cos slot and 1 in its
    // sin slot, which a bin faint in every frame keeps.
    for (int k = 0; k < kWaveFrameBins; ++k)
    {
        int last = -1;
        float runC = 0.0f, runS = 1.0f;
        for (int j = 0; j < count; ++j)
        {
            if (! (loadRelaxed (frames[j].magnitudes + 2 * k) > kSignificantMagnitude))
                continue;
            const float jc = loadRelaxed (frames[j].phasors + 2 * k), js = loadRelaxed (frames[j].phasors + 2 * k + 1);
            if (last < 0)
            {
                last = 0;
                runC = jc;
                runS = js;
            }
            // Fills the faint frames between two significant ones. With those at 2 and 6, frame 4
            // gets t = 0.5; halfway from (1, 0) to (0, 1) that is (0.5, 0.5), which is shorter
            // than a unit phasor.
            for (int f = last + 1; f < j; ++f)
            {
                const float t = (float) (f - last) / (float) (j - last);
                setPhasor (f, k, runC + (jc - runC) * t, runS + (js - runS) * t);
            }
            last = j;
            runC = jc;
            runS = js;
        }
        if (last < 0)
        {
            for (int f = 0; f < count; ++f)
                setPhasor (f, k, runC, runS);
            continue;
        }
        // After the last significant frame there is nothing to blend towards, so its phasor is
        // held to the end.
        for (int f = last + 1; f < count; ++f)
            setPhasor (f, k, runC, runS);
    }
}

// Holds one pin at a time, so a second reader would overwrite the first one's claim. Each
// successful pin is to be followed by unpinForAudio when the reading is done.
const Wavetable::WavetableData* Wavetable::pinForAudio() noexcept
{
    WavetableData* block = live.load (std::memory_order_seq_cst);
    for (;;)
    {
        pinned.store (block, std::memory_order_seq_cst);
        WavetableData* again = live.load (std::memory_order_seq_cst);
        // If live still shows the block after the pin was stored, a later replacement will see the
        // pin. If not, the builder may have missed it and the newer block is tried; another round
        // happens only when a block was published in between.
        if (again == block)
            return block;
        block = again;
    }
}

// From here on the builder may free the block, so pointers into it must no longer be used.
void Wavetable::unpinForAudio() noexcept { pinned.store (nullptr, std::memory_order_seq_cst); }
} // namespace brvl_lumaro::rozoz
