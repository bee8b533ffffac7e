/*
 * Renders a wavetable oscillator for two note voices at once, with lanes 0 and 1 holding the first
 * voice's stereo pair and lanes 2 and 3 the second's. process pins the table, reads the block's
 * settings and calls the renderBlock instance for the warp mode. That computes pitch per sample,
 * then splits the block wherever a voice's crossfade completes: renderVoices plays the old and new
 * cycles of each slot, and loadFrames renders the next ones. Phases are 32-bit integers in which
 * 2^32 is one cycle, so they wrap by overflow. Gains, ratios and amounts keep their previous
 * block's value and are ramped from it, except on a note start, where reset drops the ramp.
 */
#include "hosted/lumaro/engine/SynthOscillator.h"

#include "engine/RealFft.h"
#include "hosted/lumaro/dsp/FrameRender.h"
#include "hosted/lumaro/dsp/SpectralMorph.h"
#include "hosted/lumaro/engine/OscillatorAmounts.h"
#include "hosted/lumaro/state/LineGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brvl_lumaro::rozoz
{
// Maps a distortion type and the two voices' activity to a render mode, whose value also indexes
// blockRenderers, so the enum and that table must keep the same order. Types 0 to 6 map straight
// across. Type 8 with only the first voice active gives FmPerLane + 1, which is FmFromFirstVoice.
WaveRenderMode waveRenderModeFor (int type, bool first, bool second)
{
    if (type >= 0 && type <= 6)
        return (WaveRenderMode) type;
    if (type < 7 || type > 12)
        return WaveRenderMode::None;
    // Types 7 to 9 share the FM modes and 10 to 12 the RM modes; within a group they differ only
    // in the modulator that process picks.
    const int base = type <= 9 ? (int) WaveRenderMode::FmPerLane : (int) WaveRenderMode::RmPerLane;
    if (first && second)
        return (WaveRenderMode) base;
    // With one voice idle its lanes carry the other voice's second unison pair, so the modulator
    // must be read from the active voice's lanes and not lane by lane.
    return (WaveRenderMode) (base + (first ? 1 : 2));
}

namespace
{
// One full cycle in phase units; multiplying a fraction of a cycle by it gives an integer phase.
constexpr float k2to32 = 4294967296.0f;
constexpr int kBufferSize = FrameRender::kBufferSize;

// Unison stack multipliers per row.
constexpr float kF = 1.4983071f, kT = 1.2599211f, kM = 1.1892071f;
// Indexed by stack style, then by unison pair, and multiplied into the pair's detune ratio. kF, kT
// and kM are 7, 4 and 3 equal-tempered semitones, for example 2^(7/12) = 1.4983.
constexpr float kStacks[13][8] = {
    { 1, 1, 1, 1, 1, 1, 1, 1 },
    { 0.5f, 1, 1, 1, 1, 1, 1, 1 },
    { 0.25f, 1, 1, 1, 1, 1, 1, 1 },
    { 1, 2, 1, 2, 1, 2, 1, 2 },
    { 1, 2, 3, 1, 2, 3, 1, 2 },
    { 1, 2, 4, 1, 2, 4, 1, 2 },
    { 1, kF, 2, 1, kF, 2, 1, kF },
    { 1, kF, 2, 2 * kF, 4, 1, kF, 2 },
    { 1, kT, kF, 2, 1, kT, kF, 2 },
    { 1, kM, kF, 2, 1, kM, kF, 2 },
    { 1, 2, 3, 4, 5, 6, 7, 8 },
    { 1, 3, 5, 7, 9, 11, 13, 15 },
    { 1, 1.0f / 2, 1.0f / 3, 1.0f / 4, 1.0f / 5, 1.0f / 6, 1.0f / 7, 1.0f / 8 },
};

// Exchanges lanes 0 and 1 with lanes 2 and 3, keeping left and right in place.
inline __m128i swapVoicesInt (__m128i v) { return _mm_shuffle_epi32 (v, _MM_SHUFFLE (1, 0, 3, 2)); }
// Bitwise select, so each mask lane must be all ones or all zeros; a partly set lane would mix the
// bits of a and b.
inline __m128i selectInt (poly_lane_mask m, __m128i a, __m128i b) { return _mm_or_si128 (_mm_and_si128 (m.value, a), _mm_andnot_si128 (m.value, b)); }
inline poly_lane_mask selectMask (poly_lane_mask m, poly_lane_mask a, poly_lane_mask b) { return selectInt (m, a.value, b.value); }
inline int lane (__m128i v, int i)
{
    alignas (16) int32_t f[4];
    _mm_store_si128 ((__m128i*) f, v);
    return f[i & 3];
}
inline __m128i setLane (__m128i v, int i, int32_t x)
{
    alignas (16) int32_t f[4];
    _mm_store_si128 ((__m128i*) f, v);
    f[i & 3] = x;
    return _mm_load_si128 ((const __m128i*) f);
}
// Rounds to nearest. A product of exactly 2^31 doesn't fit and converts to 0x80000000, which as a
// wrapping phase is the same half cycle, so the edge of the range needs no special case.
inline int32_t toInt32 (float x) { return _mm_cvtss_si32 (_mm_set_ss (x)); }
inline __m128i toInt32 (poly_float x) { return _mm_cvtps_epi32 (x.value); }

// A lane counts only if its trigger is set and carries exactly 2; triggers with another value are
// ignored by both the reset and the retrigger input.
poly_lane_mask triggeredLanes (const Output* out)
{
    return out->triggerMask & poly_lane_mask::equal (out->triggerValue, 2.0f);
}

// Per-sample input: a control-rate source gives its one value throughout.
struct SampleInput
{
    const poly_float* buffer;
    int stride;
    // A stride of 0 reads element 0 for any i, which lets the sample loops treat control-rate and
    // audio-rate sources alike.
    poly_float operator[] (int i) const { return buffer[i * stride]; }
};
} // namespace

// The increment and phase modulation buffers are held through shared pointers that the copy
// constructor passes on. They are scratch space rewritten in each process call, so copies of one
// oscillator must not process at the same time.
SynthOscillator::SynthOscillator (std::shared_ptr<Wavetable> table)
    : Processor (kNumInputs, kNumOutputs),
      wavetable (std::move (table)),
      banks ((size_t) 2 * kBankSlots * kBufferSize),
      fft (std::make_shared<brimvale::RealFft> (11)),
      increments (std::make_shared<std::vector<poly_float>> ((size_t) kMaxSamples)),
      phaseModulation (std::make_shared<std::vector<poly_lane_int>> ((size_t) kMaxSamples)),
      randomValues (std::make_shared<RandomValuesHolder>()),
      morphCurve (std::make_shared<std::atomic<const LineGenerator*>> (nullptr))
{
    // Neutral ratios and amounts give the first block something valid to ramp from.
    for (int k = 0; k < kPairs; ++k)
    {
        phases[k] = _mm_setzero_si128();
        detuneRatios[k] = phaseIncRatios[k] = lastPhaseIncRatios[k] = 1.0f;
        lastMorphAmounts[k] = 1.0f;
    }
    // Slots hold valid frame pointers from the start, so rendering needs no null check. Equal old
    // and new pointers also select the plain kernel without a crossfade.
    for (int s = 0; s < kSlots; ++s)
        currentFrames[s] = lastFrames[s] = FrameRender::silentFrame();
    version = wavetable != nullptr ? wavetable->getVersion() : 0;
    lastBaseNote = 48.0f;
    fadeSamples = FrameRender::fadeSamples (getSampleRate());
}

// Copies the playing state as well as the settings, so a copy carries on from the same phases and
// fade positions. The table, FFT, scratch buffers, random table holder and morph curve are shared,
// while the cycle banks are duplicated because each copy renders its own.
SynthOscillator::SynthOscillator (const SynthOscillator& other)
    : Processor (other),
      wavetable (other.wavetable),
      banks (brimvale::UntouchedZeros<float>::copyOf (other.banks)),
      random (other.random),
      fft (other.fft),
      increments (other.increments),
      phaseModulation (other.phaseModulation),
      randomValues (other.randomValues),
      morphCurve (other.morphCurve)
{
    version = other.version;
    std::memcpy (phases, other.phases, sizeof (phases));
    for (int k = 0; k < kPairs; ++k)
    {
        detuneRatios[k] = other.detuneRatios[k];
        phaseIncRatios[k] = other.phaseIncRatios[k];
        lastPhaseIncRatios[k] = other.lastPhaseIncRatios[k];
        halvedLanes[k] = other.halvedLanes[k];
        doubledLanes[k] = other.doubledLanes[k];
        pendingHalve[k] = other.pendingHalve[k];
        pendingDouble[k] = other.pendingDouble[k];
        morphAmounts[k] = other.morphAmounts[k];
        lastMorphAmounts[k] = other.lastMorphAmounts[k];
        distortionAmounts[k] = other.distortionAmounts[k];
        lastDistortionAmounts[k] = other.lastDistortionAmounts[k];
    }
    centerGain = other.centerGain;
    otherGain = other.otherGain;
    distortionPhase = other.distortionPhase;
    morphPhase = other.morphPhase;
    lastBaseNote = other.lastBaseNote;
    sameGain = other.sameGain;
    crossGain = other.crossGain;
    panGain = other.panGain;
    phaseOffsetEnd = other.phaseOffsetEnd;
    phaseOffsetStart = other.phaseOffsetStart;
    morphType = other.morphType;
    distortionType = other.distortionType;
    unisonVoices = other.unisonVoices;
    renderedVoices = other.renderedVoices;
    fadeSamples = other.fadeSamples;
    fadeCounters = other.fadeCounters;
    std::memcpy (modulators, other.modulators, sizeof (modulators));
    // The frame pointers can't be copied as they are: they may point into the other object's
    // banks, which that object overwrites and frees.
    rebaseFrames (other);
}

SynthOscillator::~SynthOscillator() = default;

void SynthOscillator::rebaseFrames (const SynthOscillator& other)
{
    const float* from = other.banks.get();
    const float* to = banks.get();
    const size_t span = (size_t) 2 * kBankSlots * kBufferSize;
    // A pointer inside the source banks keeps its offset in the new ones, which hold the same
    // samples. Other pointers, such as the silent frame, belong to neither object and stay
    // unchanged.
    auto rebase = [&] (const float* p) { return (p >= from && p < from + span) ? to + (p - from) : p; };
    for (int s = 0; s < kSlots; ++s)
    {
        currentFrames[s] = rebase (other.currentFrames[s]);
        lastFrames[s] = rebase (other.lastFrames[s]);
    }
}

// Layout is bank by bank, then slot by slot: bank 1, slot 5 starts at (kBankSlots + 5) *
// kBufferSize.
float* SynthOscillator::bankBuffer (int bank, int slot) const
{
    return banks.get() + ((size_t) bank * kBankSlots + (size_t) slot) * kBufferSize;
}

// Tests a range and not equality with the buffer start, because slots store the pointer returned
// by the morph renderer, which is not assumed here to equal its target.
bool SynthOscillator::pointsInto (const float* frame, int bank, int slot) const
{
    const float* start = bankBuffer (bank, slot);
    return frame >= start && frame < start + kBufferSize;
}

int SynthOscillator::getFadeCounter (int l) const { return lane (fadeCounters, l); }

// Keeps a plain pointer without ownership, read again in each block that uses FM or RM, so the
// source must outlive its use or be replaced by null. An index outside 0 to 2 is ignored.
void SynthOscillator::setModulatorSource (int index, const Output* source)
{
    if (index >= 0 && index < 3)
        modulators[index] = source;
}

void SynthOscillator::setRandomValues (std::shared_ptr<const RandomValues> table) { randomValues->set (std::move (table)); }

//==============================================================================
const SynthOscillator::BlockRenderer SynthOscillator::blockRenderers[(int) WaveRenderMode::kNumModes] = {
    &SynthOscillator::renderBlock<WaveRenderMode::None>,
    &SynthOscillator::renderBlock<WaveRenderMode::Sync>,
    &SynthOscillator::renderBlock<WaveRenderMode::Formant>,
    &SynthOscillator::renderBlock<WaveRenderMode::Quantize>,
    &SynthOscillator::renderBlock<WaveRenderMode::Bend>,
    &SynthOscillator::renderBlock<WaveRenderMode::Squeeze>,
    &SynthOscillator::renderBlock<WaveRenderMode::Pulse>,
    &SynthOscillator::renderBlock<WaveRenderMode::FmPerLane>,
    &SynthOscillator::renderBlock<WaveRenderMode::FmFromFirstVoice>,
    &SynthOscillator::renderBlock<WaveRenderMode::FmFromSecondVoice>,
    &SynthOscillator::renderBlock<WaveRenderMode::RmPerLane>,
    &SynthOscillator::renderBlock<WaveRenderMode::RmFromFirstVoice>,
    &SynthOscillator::renderBlock<WaveRenderMode::RmFromSecondVoice>,
};

void SynthOscillator::process (int numSamples)
{
    // The block length is bounded by both the raw output and the kMaxSamples entries of the
    // scratch buffers.
    const int n = std::clamp (numSamples, 0, std::min (kMaxSamples, output (kRaw)->bufferSize));
    if (n <= 0 || wavetable == nullptr)
        return;

    // Held until unpinForAudio at the end. block is valid only in between, so nothing called from
    // here may keep it, and no return may be added before the unpin.
    block = wavetable->pinForAudio();
    // A table of another frame count: every slot plays silence until its
    // voice's next regeneration (at most one crossfade away), which fades the
    // new table's cycles in; nothing of the old table is heard again.
    if (block->version != version)
    {
        version = block->version;
        for (int k = 0; k < kPairs; ++k)
        {
            setSlotFrames (k, FrameRender::silentFrame(), true);
            setSlotFrames (k, FrameRender::silentFrame(), false);
        }
    }

    // Must be read before renderedVoices is overwritten, since it tells which pairs are newly in
    // use.
    const int oldPairs = renderedVoices / 2;
    unisonVoices = toRoundedIndex (inputValue (kUnisonVoices)[0], 1, kMaxUnison);
    // Rounded up to whole stereo pairs: 5 voices render as 6 and 1 renders as 2. The formulas for
    // gain and detune still use the unrounded count.
    renderedVoices = (unisonVoices + 1) & ~1;
    // Rows coming into use fade to silence from the cycle they last faded
    // from, until their voice's next regeneration (at most one crossfade
    // away) fades their new cycles in.
    for (int k = oldPairs; k < renderedVoices / 2; ++k)
        setSlotFrames (k, FrameRender::silentFrame(), false);

    // The upper limit is one past the last type, so an input of 40 becomes 17 and then falls back
    // to type 0 and doesn't stick at 16. The distortion type below works the same way with 13.
    morphType = toRoundedIndex (inputValue (kSpectralMorphType)[0], 0, 17);
    if (morphType > 16)
        morphType = 0;
    distortionType = toRoundedIndex (inputValue (kDistortionType)[0], 0, 13);
    if (distortionType > 12)
        distortionType = 0;
    // Needs the types, the voice count and the pinned block set above.
    prepareAmounts();

    const poly_float active = inputValue (kActiveVoices);
    const WaveRenderMode mode = waveRenderModeFor (distortionType, active[0] == 1.0f, active[2] == 1.0f);
    // Starts from the shared null output, so the kernels get a readable buffer even if no
    // modulator is connected or its buffer is shorter than the block.
    modulationSource = Processor::nullOutput().buffer;
    if (distortionType >= 7 && distortionType <= 12)
    {
        // Types 7 and 10 both read source 0, 8 and 11 source 1, 9 and 12 source 2.
        const Output* m = modulators[(distortionType - 7) % 3];
        if (m != nullptr && m->bufferSize >= n)
            modulationSource = m->buffer;
    }

    // Paired with release after rendering; loadFrames hands this table to the morph renderer in
    // between.
    randomTable = randomValues->acquire();
    const LineGenerator* curve = morphCurve->load();
    // A curve is used only when its resolution equals the frame size; otherwise the pointer is
    // null. The + 1 makes index 0 the second entry of the published table.
    curveValues = (curve != nullptr && curve->getResolution() == kWaveFrameSize) ? curve->acquirePublished().table + 1 : nullptr;

    (this->*blockRenderers[(int) mode]) (n);

    randomValues->release();
    randomTable = nullptr;
    wavetable->unpinForAudio();
    block = nullptr;
}

void SynthOscillator::prepareAmounts()
{
    // Spread is added in proportion to t, which runs from 0 at pair 0 to 2 at the last pair in
    // use. With 8 voices there are 4 pairs, rows is 3 and t is 0, 0.67, 1.33 and 2. The max keeps
    // the divisor at 1 when a single pair plays.
    const int rows = std::max (renderedVoices / 2, 2) - 1;
    const poly_float morph = inputValue (kSpectralMorphAmount), morphSpread = inputValue (kSpectralMorphSpread);
    const poly_float dist = inputValue (kDistortionAmount), distSpread = inputValue (kDistortionSpread);
    for (int k = 0; k < kPairs; ++k)
    {
        // The previous block's shaped values are saved before they are overwritten; they are the
        // start of this block's ramps and the reference for detecting a wrap.
        lastMorphAmounts[k] = morphAmounts[k];
        lastDistortionAmounts[k] = distortionAmounts[k];
        const float t = 2.0f * (float) k / (float) rows;
        poly_float a = morph + morphSpread * t;
        if (morphType == 10)
        {
            // Wrapped rather than clamped: the Shepard tone climbs for ever.
            for (int l = 0; l < 4; ++l)
            {
                // Scaling by 0.99 before taking the fraction lets an amount of exactly 1 stay near
                // 1 and not wrap to 0: 1 becomes 0.99 and then 1 again, while 1.5 becomes 1.485,
                // 0.485 and then 0.49. Non-finite input reads as 0, as floor couldn't wrap it.
                const float v = std::isfinite (a[l]) ? 0.99f * a[l] : 0.0f;
                a.set (l, 1.010101f * (v - std::floor (v)));
            }
        }
        else
            a = poly_float::clamp (a, 0.0f, 1.0f);
        morphAmounts[k] = a;
        distortionAmounts[k] = poly_float::clamp (dist + distSpread * t, 0.0f, 1.0f);
    }
    const bool morphSpreads = poly_lane_mask::notEqual (morphSpread, 0.0f).any();
    const bool distSpreads = poly_lane_mask::notEqual (distSpread, 0.0f).any();
    shapeMorphAmounts (morphType, morphAmounts, kPairs, morphSpreads);
    if (morphType == 1)
    {
        float source = block->source_rate.load (std::memory_order_relaxed);
        // Written as a negated comparison so that NaN falls back too, along with zero and negative
        // rates.
        if (! (source > 0.0f))
            source = 88200.0f;
        // Converts between the table's rate and the output's: 44100 against a source of 88200 with
        // a pitch ratio of 1 gives 0.5. renderLaneFrames later multiplies in the lane's frequency
        // to complete the amount.
        const float scale = (float) getSampleRate() / source * block->pitch_ratio.load (std::memory_order_relaxed);
        for (auto& a : morphAmounts)
            a *= std::isfinite (scale) ? scale : 1.0f;
    }
    // The ramp's starting value may come from a block that shaped its amounts for another type, so
    // it is raised to at least 1.5 before type 3 uses it.
    if (distortionType == 3)
        for (auto& a : lastDistortionAmounts)
            a = poly_float::max (a, 1.5f);
    shapeDistortionAmounts (distortionType, distortionAmounts, kPairs, distSpreads);
}

// Points all four lanes of a pair at one frame, on the old or the new side of the crossfade. The
// fade counters are left alone, so a fade in progress carries on with the replaced frame.
void SynthOscillator::setSlotFrames (int pair, const float* frame, bool last)
{
    for (int l = 0; l < 4; ++l)
        (last ? lastFrames : currentFrames)[4 * pair + l] = frame;
}

//==============================================================================
void SynthOscillator::updateUnisonDetune()
{
    // The limit of 50 keeps std::exp within float range in the curve below.
    const poly_float power = poly_float::clamp (inputValue (kDetunePower), -50.0f, 50.0f);
    const poly_float cents = poly_float::clamp (inputValue (kDetuneRange) * inputValue (kUnisonDetune), -1.0e5f, 1.0e5f);
    const int style = toRoundedIndex (inputValue (kStackStyle)[0], 0, 12);
    const int v = unisonVoices;
    // With h, places the pairs from the centre outwards. Seven voices give m = 0, 1/3, 2/3 and 1,
    // so pair 0 is an undetuned centre; eight give 1/7, 3/7, 5/7 and 1, with no centre. A single
    // voice gets m = 0.
    const float f = (float) std::max (v - 1, 1);
    const int h = (v % 2 == 0) ? 1 : 0;
    for (int i = 0; i < renderedVoices / 2; ++i)
    {
        const float m = (float) (2 * i + h) / f;
        poly_float ratio;
        for (int l = 0; l < 4; ++l)
        {
            const float p = power[l];
            // Bends m while keeping 0 at 0 and 1 at 1. Near zero power the quotient tends to 0/0,
            // so the straight line it approaches is used.
            const float curve = std::abs (p) < 0.005f ? m : (std::exp (p * m) - 1.0f) / (std::exp (p) - 1.0f);
            float r = std::exp2 (cents[l] * curve / 1200.0f);
            if (! std::isfinite (r) || r <= 0.0f)
                r = 1.0f;
            // The two voices of a pair on opposite sides, alternating by row.
            const bool left = (l % 2) == 0;
            // In even pairs the left lane goes down by 1/r and the right up by r; odd pairs do the
            // reverse, so neither side ends up with all the sharp voices.
            ratio.set (l, (left == (i % 2 == 0)) ? 1.0f / r : r);
        }
        // Saved first, so the kernel can ramp from the ratio that last played, including changes
        // renderBlock made to it for morph type 10.
        lastPhaseIncRatios[i] = phaseIncRatios[i];
        phaseIncRatios[i] = detuneRatios[i] = ratio * kStacks[style][i];
    }
}

// Fills the shared increment and phase modulation buffers for the block, in phase units per sample
// and before unison ratios. Note starts skip the glide and hold a zero increment up to their
// trigger offset.
void SynthOscillator::updatePhaseIncrements (int n, poly_lane_mask resetLanes, __m128i triggerOffsets, poly_lane_mask activeLanes)
{
    // The mask is the input as an integer (NaN reads 0), whatever its range.
    const int bits = toClampedInt (inputValue (kTransposeQuantize)[0]);
    // 13 targets over the semitones of an octave: each moves to the nearest
    // allowed one, ties going down.
    float snap[13];
    // Bits 0 to 11 allow the twelve semitones of the octave; with none set there is nothing to
    // snap to and quantising is off. Bit 12 decides whether the note is snapped along with the
    // transpose.
    const bool quantise = (bits & 0xfff) != 0;
    if (quantise)
    {
        auto allowed = [bits] (int k) { return ((bits >> (k % 12)) & 1) != 0; };
        // highest and lowest are the neighbours reached across the octave edges. Semitone 0 is
        // left out of lowest because when it is allowed, target 12 is allowed too and lowest isn't
        // read.
        int highest = 0, lowest = 12;
        for (int k = 0; k < 12; ++k)
            if (allowed (k))
            {
                highest = k;
                if (k > 0)
                    lowest = std::min (lowest, k);
            }
        int down[13], up[13];
        // Distance down to the highest allowed semitone of the octave below. If only 7 is allowed,
        // down[0] is 5 and up[0] is 7, so target 0 snaps to -5.
        down[0] = allowed (0) ? 0 : 12 - highest;
        for (int k = 1; k <= 12; ++k)
            down[k] = allowed (k) ? 0 : down[k - 1] + 1;
        up[12] = allowed (12) ? 0 : lowest;
        for (int k = 11; k >= 0; --k)
            up[k] = allowed (k) ? 0 : up[k + 1] + 1;
        // With 0 and 7 allowed, target 3 has distances 3 down and 4 up and goes to 0, target 4
        // goes to 7, and target 10 goes to 12. Results can lie outside 0 to 12.
        for (int k = 0; k <= 12; ++k)
            snap[k] = (float) (down[k] > up[k] ? k + up[k] : (down[k] > 0 ? k - down[k] : k));
    }
    const bool quantiseNote = quantise && (bits & 0x1000) != 0;

    // Base note: tracked or 48, gliding over the block from the last one.
    const bool track = poly_lane_mask::notEqual (inputValue (kMidiTrack), 0.0f).any();
    const poly_float newBase = track ? poly_float::clamp (inputValue (kMidiNote), -1000.0f, 1000.0f) : poly_float (48.0f);
    // A started voice begins on its new note; the others glide from where the last block ended.
    poly_float startBase = select (resetLanes, newBase, lastBaseNote);
    lastBaseNote = newBase;
    poly_float target = newBase;
    // An idle voice's lanes take the active voice's glide, since they may be rendering its second
    // unison pair.
    startBase = select (activeLanes, startBase, poly_float::swapVoices (startBase));
    target = select (activeLanes, target, poly_float::swapVoices (target));
    poly_float g = startBase;
    const poly_float glide = (target - startBase) * (1.0f / (float) n);

    auto perSample = [&] (int index) {
        const Output* src = source (index);
        return SampleInput { src->buffer, src->bufferSize >= n ? 1 : 0 };
    };
    const SampleInput tune = perSample (kTune), transpose = perSample (kTranspose), phase = perSample (kPhase);
    // The pitch at the block's start serves as reference: its exact exponential is computed once,
    // and each sample needs only the fast approximation of its small distance from it.
    const poly_float h = poly_float::clamp (tune[0] + transpose[0] + g, -1000.0f, 1000.0f);
    poly_float baseFrequency;
    // 8.175799 Hz is MIDI note 0, so note 69 gives 8.175799 * 2^5.75 = 440 Hz.
    for (int l = 0; l < 4; ++l)
        baseFrequency.set (l, 8.175799f * std::exp2 (h[l] / 12.0f));
    // Phase units per sample: 440 Hz at 44100 Hz is about 42.85 million.
    const poly_float scale = baseFrequency * (k2to32 / (float) std::max (1, getSampleRate()));

    poly_float* inc = increments->data();
    __m128i* mod = reinterpret_cast<__m128i*> (phaseModulation->data());
    const bool swapInactive = activeLanes.bits() != 0xf;
    for (int i = 0; i < n; ++i)
    {
        const poly_float p = phase[i];
        alignas (16) int32_t m[4];
        for (int l = 0; l < 4; ++l)
        {
            const float x = p[l];
            // A phase input of 0.5 means no shift and 0.75 a quarter cycle forward. Whole turns
            // are removed first, which keeps the product within 32 bits; a non-finite input gives
            // no shift.
            m[l] = toInt32 ((std::isfinite (x) ? x - std::floor (x) - 0.5f : 0.0f) * k2to32);
        }
        __m128i pm = _mm_load_si128 ((const __m128i*) m);
        g += glide;
        poly_float note;
        if (! quantise)
            note = tune[i] + transpose[i] + g;
        else
        {
            // With bit 12 set, the sounding note is snapped; without it only the transpose
            // interval is, and the gliding note is added unsnapped. Tune is added after snapping
            // in both cases.
            const poly_float t = quantiseNote ? transpose[i] + g : transpose[i];
            poly_float octave, snapped;
            for (int l = 0; l < 4; ++l)
            {
                const float x = t[l];
                // The position within the octave, also for negative input: -1 gives 11, and the
                // octave below becomes -12.
                const float c = std::isfinite (x) ? 12.0f * (x / 12.0f - std::floor (x / 12.0f)) : 0.0f;
                // 11.7 rounds to 12, which is why the snap table has a thirteenth entry.
                const int s = toIndex (std::floor (c + 0.5f), 0, 12);
                octave.set (l, std::isfinite (x) ? x - c : 0.0f);
                snapped.set (l, snap[s]);
            }
            note = quantiseNote ? tune[i] + octave + snapped : tune[i] + octave + g + snapped;
        }
        poly_float increment = scale * fastExp2 ((note - h) * 0.083333336f);
        // A started voice's phase must stand still until its first sample, or the note would begin
        // past its start phase.
        const poly_lane_mask before = poly_lane_mask (_mm_cmpgt_epi32 (triggerOffsets, _mm_set1_epi32 (i))) & resetLanes;
        increment = select (before, 0.0f, increment);
        if (swapInactive)
        {
            // Done after the zeroing above, so the borrowed lanes also wait for the trigger
            // offset.
            increment = select (activeLanes, increment, poly_float::swapVoices (increment));
            pm = selectInt (activeLanes, pm, swapVoicesInt (pm));
        }
        inc[i] = increment;
        mod[i] = pm;
    }
}

//==============================================================================
void SynthOscillator::reset (poly_lane_mask mask)
{
    // Runs after the new cycles are loaded and after the ratios are updated, because it makes the
    // current values the start of each ramp as well.
    const poly_float randomPhase = poly_float::clamp (inputValue (kRandomPhase), 0.0f, 1.0f);
    // The start phases are drawn from this copy's own generator, so every
    // oscillator and every voice copy starts its notes independently.
    for (int voice = 0; voice < 4; voice += 2)
    {
        if (! mask.lane (voice))
            continue;
        // Covers all pairs, including ones not in use, so pairs added later in the note have start
        // phases too.
        for (int k = 0; k < kPairs; ++k)
        {
            const float u1 = random.next(), u2 = random.next();
            phases[k] = setLane (phases[k], voice, toInt32 (u1 * randomPhase[voice] * 2147483648.0f));
            phases[k] = setLane (phases[k], voice + 1, toInt32 (u2 * randomPhase[voice + 1] * 2147483648.0f));
            // The new cycle also becomes the old side of the crossfade, so the previous note's
            // cycle isn't heard in the new one.
            for (int l = voice; l < voice + 2; ++l)
                lastFrames[4 * k + l] = currentFrames[4 * k + l];
        }
        // An odd count plays the centre voice identically in both lanes.
        if (unisonVoices % 2 == 1)
            phases[0] = setLane (phases[0], voice + 1, lane (phases[0], voice));
    }
    for (int k = 0; k < kPairs; ++k)
    {
        // Equal start and end values mean a started voice doesn't slide in from the amounts and
        // ratios of the note before.
        lastDistortionAmounts[k] = select (mask, distortionAmounts[k], lastDistortionAmounts[k]);
        lastMorphAmounts[k] = select (mask, morphAmounts[k], lastMorphAmounts[k]);
        lastPhaseIncRatios[k] = select (mask, phaseIncRatios[k], lastPhaseIncRatios[k]);
        // Octave corrections belong to the previous note's crossfade and would shift the new
        // note's phase if they were carried over.
        const poly_lane_mask keep = ~mask;
        halvedLanes[k] = halvedLanes[k] & keep;
        doubledLanes[k] = doubledLanes[k] & keep;
        pendingHalve[k] = pendingHalve[k] & keep;
        pendingDouble[k] = pendingDouble[k] & keep;
    }
}

//==============================================================================
void SynthOscillator::reloadVoiceFrames (poly_float frequency, int voiceLane)
{
    // Loads the next cycles for one voice's two lanes and restarts its fade, so playback continues
    // from the cycle that was current and moves to the new one.
    loadFrames (frequency, voiceLane);
    fadeCounters = setLane (setLane (fadeCounters, voiceLane, 0), voiceLane + 1, 0);
}

// Takes the frequency in cycles per sample. Each slot's current frame becomes its last frame, so a
// call must be followed by a restarted fade or by reset, or the output would jump.
void SynthOscillator::loadFrames (poly_float frequency, int voiceLane)
{
    frequency = poly_float::clamp (frequency, 0.0f, 1.0e6f);
    const int multiplier = FrameRender::oversampleMultiplier (getSampleRate());
    const int pairs = renderedVoices / 2;
    const int typeInput = toIndex (inputValue (kSpectralMorphType)[0], 0, 16);
    // Types 1 and 2 scale the frequency used for the harmonic limit by 16 times the shaped amount,
    // so cycles rendered for them carry correspondingly fewer harmonics.
    auto factor = [&] (int k) {
        return (distortionType == 1 || distortionType == 2) ? distortionAmounts[k] * 16.0f : poly_float (1.0f);
    };
    const poly_float position = inputValue (kWaveFrame), spread = inputValue (kFrameSpread);
    const bool spreads = poly_lane_mask::notEqual (spread, 0.0f).any();
    // Separate cycles per pair cost one render each, so they are made only if asked for and if
    // pairs would differ: in amount, in table frame, or for type 1, whose amount depends on the
    // pair's own frequency.
    const bool perPair = poly_lane_mask::notEqual (inputValue (kSpectralUnison), 0.0f).any()
                         && (poly_lane_mask::notEqual (morphAmounts[1], morphAmounts[0]).any() || spreads || typeInput == 1);
    int frames[4];
    if (perPair)
    {
        for (int k = 0; k < pairs; ++k)
        {
            // Unlike the amount spread, the frame spread reaches its full value at the last pair:
            // t runs from 0 to 1.
            const float t = (float) k / (float) (std::max (pairs, 2) - 1);
            for (int l = 0; l < 4; ++l)
                frames[l] = toRoundedIndex (std::clamp (position[l] + spread[l] * t, 0.0f, 256.0f), 0, 256);
            renderLaneFrames (k, voiceLane, multiplier, frames, factor (k) * detuneRatios[k] * frequency, morphAmounts[k]);
        }
        return;
    }
    for (int l = 0; l < 4; ++l)
        frames[l] = toRoundedIndex (position[l], 0, 256);
    renderLaneFrames (0, voiceLane, multiplier, frames, detuneRatios[0] * frequency * factor (0), morphAmounts[0]);
    // Every other pair plays pair 0's new cycle.
    for (int k = 1; k < pairs; ++k)
        for (int l = voiceLane; l < voiceLane + 2; ++l)
        {
            // Only the pointers are shared. Pair 0 alternates between its two banks, so the cycle
            // kept here as the old side isn't overwritten by its next render.
            lastFrames[4 * k + l] = currentFrames[4 * k + l];
            currentFrames[4 * k + l] = currentFrames[l];
        }
}

void SynthOscillator::renderLaneFrames (int k, int voiceLane, int multiplier, const int* frames, poly_float frequencies, poly_float amounts)
{
    // Frame numbers above the table's last frame play the last frame, so any input up to 256 works
    // with a shorter table.
    const int lastFrame = block->frame_count - 1;
    for (int i = voiceLane; i < voiceLane + 2; ++i)
    {
        const int slot = 4 * k + i;
        // One render serves both lanes when they read the same frame of the table.
        if (i == voiceLane + 1 && amounts[i] == amounts[voiceLane]
            && std::min (frames[i], lastFrame) == std::min (frames[voiceLane], lastFrame))
        {
            lastFrames[slot] = currentFrames[slot];
            currentFrames[slot] = currentFrames[slot - 1];
            continue;
        }
        lastFrames[slot] = currentFrames[slot];
        // Writes to the bank that isn't playing, as the current cycle becomes the old side of the
        // crossfade and must stay intact until the fade ends. A slot on the silent frame or on
        // another slot's cycle starts with bank 0.
        float* target = pointsInto (currentFrames[slot], 0, slot) ? bankBuffer (1, slot) : bankBuffer (0, slot);
        SpectralMorphInput in;
        in.data = block;
        in.frame = std::min (frames[i], lastFrame);
        in.harmonics = FrameRender::harmonicLimit (frequencies[i], multiplier);
        in.amount = amounts[i];
        // Completes the type 1 amount prepared in prepareAmounts with the lane's frequency in
        // cycles per sample.
        if (morphType == 1)
            in.amount *= frequencies[i] * 2048.0f;
        in.random = randomTable;
        in.phase = morphPhase[i];
        in.curve = curveValues;
        currentFrames[slot] = renderSpectralMorph (morphType, in, target, *fft);
        ++framesRendered;
    }
}

//==============================================================================
template <WaveRenderMode mode>
void SynthOscillator::renderBlock (int n)
{
    const int pairs = renderedVoices / 2;
    // 1. Unison gains: equal power between the centre pair and the others.
    const poly_float previousCenter = centerGain, previousOther = otherGain;
    if (unisonVoices > 2)
    {
        // A blend modulated past 0..1 keeps the formula; only a NaN is read as 0.
        const poly_float blend = inputValue (kUnisonBlend);
        // x - x is 0 only for finite values, so this also catches infinities.
        const poly_float b = select (poly_lane_mask::equal (blend - blend, 0.0f), blend, 0.0f);
        // Blend 0 gives c = 1 and o = 0, so only the centre pair sounds. Blend 1 with 4 pairs
        // gives 0.4 and 0.6, normalised by sqrt(3 * 0.36 + 0.16) = 1.114 to 0.36 and 0.54, whose
        // squares over the four pairs add up to 1.
        const poly_float c = poly_float (1.0f) - b * 0.6f;
        const poly_float ib = poly_float (1.0f) - b;
        const poly_float o = poly_float (0.6f) - ib * ib * 0.6f;
        const poly_float norm = poly_float (1.0f) / poly_float::sqrt (o * o * (float) (pairs - 1) + c * c);
        centerGain = c * norm;
        otherGain = o * norm;
    }
    else
    {
        // One or two voices fill only pair 0, so there are no other pairs to balance.
        centerGain = 1.0f;
        otherGain = 0.0f;
    }

    // 2. Triggers.
    const Output* resetSource = source (kReset);
    const poly_lane_mask resetLanes = triggeredLanes (resetSource);
    // A lane that is both reset and retriggered counts as reset only, so the steps below treat it
    // once.
    const poly_lane_mask retriggerLanes = triggeredLanes (source (kRetrigger)) & ~resetLanes;
    const __m128i offsets = resetSource->triggerOffset.value;
    const poly_float centreStart = select (resetLanes, centerGain, previousCenter);
    const poly_float otherStart = select (resetLanes, otherGain, previousOther);

    // 3, 4. Detune and phase increments.
    updateUnisonDetune();
    const poly_float active = inputValue (kActiveVoices);
    const poly_lane_mask activeLanes = poly_lane_mask::equal (active, 1.0f);
    updatePhaseIncrements (n, resetLanes, offsets, activeLanes);

    // 5. Distortion phase: only the phase warps move it.
    const poly_float previousPhase = distortionPhase;
    distortionPhase = isPhaseWarp (distortionType) ? inputValue (kDistortionPhase) - 0.5f : poly_float (0.0f);
    phaseOffsetEnd = toInt32 (distortionPhase * k2to32);
    // A started voice begins at the new offset; others ramp from the last block's value, which is
    // why it was saved before distortionPhase changed.
    phaseOffsetStart = toInt32 (select (resetLanes, distortionPhase, previousPhase) * k2to32);

    // 6, 7.
    morphPhase = poly_float::clamp (inputValue (kSpectralMorphPhase), 0.0f, 1.0f);
    // Cycles per sample, read at the last sample: there the glide has arrived, while earlier
    // samples may still hold the zero increments that precede a note's trigger offset.
    const poly_float f = (*increments)[(size_t) (n - 1)] * (1.0f / k2to32);

    // 8. New cycles at once on note starts and retriggers.
    const poly_lane_mask triggered = resetLanes | retriggerLanes;
    // Must come before reset, which copies the newly loaded frames to the old side of the
    // crossfade.
    for (int voice = 0; voice < 4; voice += 2)
        if (triggered.lane (voice))
            reloadVoiceFrames (f, voice);

    // 9. Reset; the first crossfade of each started voice is lengthened by
    // its trigger offset (the counter starts at -offset), so it begins at
    // the note's first sample.
    if (resetLanes.any())
    {
        reset (resetLanes);
        for (int voice = 0; voice < 4; voice += 2)
        {
            if (! resetLanes.lane (voice))
                continue;
            const int start = -lane (offsets, voice);
            fadeCounters = setLane (setLane (fadeCounters, voice, start), voice + 1, start);
        }
    }

    // 10.
    if (retriggerLanes.any())
        for (int k = 0; k < kPairs; ++k)
            lastPhaseIncRatios[k] = select (retriggerLanes, phaseIncRatios[k], lastPhaseIncRatios[k]);

    // 11.
    const int fade = FrameRender::fadeSamples (getSampleRate());
    if (fade != fadeSamples)
    {
        // Progress counted against the old length means nothing for the new one, so both voices'
        // fades start over.
        fadeSamples = fade;
        fadeCounters = _mm_setzero_si128();
    }

    // 12. Shepard tone: each pair's ratio follows its amount within half an
    // octave; a wrap moves it by an octave, corrected when the crossfade ends.
    if (morphType == 10)
    {
        for (int k = 0; k < pairs; ++k)
        {
            const poly_float v = morphAmounts[k], pv = lastMorphAmounts[k];
            poly_float r;
            // The exponent stays within half an octave: an amount of 0.25 gives 2^-0.25, 0.75
            // gives 2^0.25, and the two ends of the range meet at ratio 1.
            for (int l = 0; l < 4; ++l)
                r.set (l, fastExp2 (-v[l] - std::floor (0.5f - v[l])));
            phaseIncRatios[k] *= r;
            // Gets the amount's ratio but not the temporary octave below, so cycles loaded when
            // the crossfade completes are limited for the pitch they will settle at.
            detuneRatios[k] *= r;
            // A change of more than 0.6 between blocks is taken as a wrap: 0.05 to 0.95 gives -0.9
            // and flags the lane. The flag is kept across blocks, because the ratios are
            // recomputed in each one and need the octave applied again until the fade ends.
            const poly_lane_mask halve = poly_lane_mask::lessThan (pv - v, -0.6f) | pendingHalve[k];
            const poly_lane_mask twice = poly_lane_mask::greaterThan (pv - v, 0.6f) | pendingDouble[k];
            phaseIncRatios[k] = select (halve, phaseIncRatios[k] * 2.0f, phaseIncRatios[k]);
            phaseIncRatios[k] = select (twice, phaseIncRatios[k] * 0.5f, phaseIncRatios[k]);
            pendingHalve[k] = halve;
            pendingDouble[k] = twice;
        }
    }
    else
        for (int k = 0; k < pairs; ++k)
            halvedLanes[k] = doubledLanes[k] = pendingHalve[k] = pendingDouble[k] = poly_lane_mask::none();

    // 13.
    fadeCounters = _mm_and_si128 (fadeCounters, activeLanes.value);

    // 14. Sub-blocks end where a voice's crossfade completes.
    int start = 0;
    while (start < n)
    {
        // A counter may be negative after a note start: at -20 with a fade of 1000 samples, 1020
        // remain, so the trigger offset lengthens the first segment.
        const uint32_t remaining0 = (uint32_t) (fadeSamples - lane (fadeCounters, 0));
        const uint32_t remaining2 = (uint32_t) (fadeSamples - lane (fadeCounters, 2));
        const uint32_t m = std::min (remaining0, remaining2);
        // At least one sample, so the loop moves on even if a counter leaves nothing remaining.
        const int len = std::max (1, (int) std::min ((uint32_t) (n - start), m));
        const int end = start + len;
        renderVoices<mode> (start, end, n, centreStart, otherStart);
        fadeCounters = _mm_add_epi32 (fadeCounters, _mm_set1_epi32 (len));
        start = end;
        const poly_lane_mask done = _mm_cmpgt_epi32 (fadeCounters, _mm_set1_epi32 (fadeSamples - 1));
        if (! done.any())
            continue;
        if (morphType == 10)
        {
            for (int k = 0; k < pairs; ++k)
            {
                const poly_lane_mask h = pendingHalve[k] & done, d = pendingDouble[k] & done;
                pendingHalve[k] = pendingHalve[k] & ~done;
                pendingDouble[k] = pendingDouble[k] & ~done;
                phaseIncRatios[k] = select (h, phaseIncRatios[k] * 0.5f, phaseIncRatios[k]);
                lastPhaseIncRatios[k] = select (h, lastPhaseIncRatios[k] * 0.5f, lastPhaseIncRatios[k]);
                // The phase is halved along with the rate, or doubled below, so the lane stays at
                // the matching place of the new cycle: 0x80000000 becomes 0x40000000. A bit
                // shifted out at the top is a whole cycle.
                phases[k] = selectInt (h, _mm_srli_epi32 (phases[k], 1), phases[k]);
                phaseIncRatios[k] = select (d, phaseIncRatios[k] * 2.0f, phaseIncRatios[k]);
                lastPhaseIncRatios[k] = select (d, lastPhaseIncRatios[k] * 2.0f, lastPhaseIncRatios[k]);
                phases[k] = selectInt (d, _mm_slli_epi32 (phases[k], 1), phases[k]);
                // Remembered for the following crossfade, where renderVoices passes these masks as
                // octaveUp and octaveDown; the next completion replaces them.
                halvedLanes[k] = selectMask (done, h, halvedLanes[k]);
                doubledLanes[k] = selectMask (done, d, doubledLanes[k]);
            }
        }
        for (int voice = 0; voice < 4; voice += 2)
        {
            if (! done.lane (voice))
                continue;
            // A sounding voice goes straight into its next crossfade, so its cycles follow the
            // morph settings once per fade length. An idle voice only restarts its counter and
            // costs no render.
            if (activeLanes.lane (voice))
                reloadVoiceFrames (f, voice);
            else
                fadeCounters = setLane (setLane (fadeCounters, voice, 0), voice + 1, 0);
        }
    }

    // 15. Nothing before a started voice's note.
    poly_float* out = outputBuffer (kRaw);
    if (resetLanes.any())
    {
        for (int voice = 0; voice < 4; voice += 2)
        {
            if (! resetLanes.lane (voice))
                continue;
            // Clears the started voice alone, as the other may be sounding. The zero increments
            // hold the phase still but don't silence the output, so the samples have to be masked.
            const poly_lane_mask keep = voice == 0 ? laneMaskSecondVoice() : laneMaskFirstVoice();
            const int offset = std::clamp (lane (offsets, voice), 0, n);
            for (int i = 0; i < offset; ++i)
                out[i] = maskLanes (out[i], keep);
        }
    }

    // 16.
    applyOutputStage (n, resetLanes);
}

template <WaveRenderMode mode>
void SynthOscillator::renderVoices (int start, int end, int blockSamples, poly_float centreStart, poly_float otherStart)
{
    const poly_float active = inputValue (kActiveVoices);
    const bool firstActive = active[0] == 1.0f, secondActive = active[2] == 1.0f;
    if (! firstActive && ! secondActive)
        return;
    poly_float* out = outputBuffer (kRaw) + start;
    // Cleared per sub-block, because the unison groups are summed into it.
    std::fill (out, out + (end - start), poly_float());

    poly_float centreTarget = centerGain, otherTarget = otherGain;
    __m128i fade = fadeCounters, offsetEnd = phaseOffsetEnd, offsetStart = phaseOffsetStart;
    // With one voice active, its pairs are taken two at a time, one in its own lanes and one in
    // the idle voice's, which halves the work: 8 unison voices need 2 groups where two active
    // voices need 4.
    const bool packed = firstActive != secondActive;
    const poly_lane_mask voiceLanes = firstActive ? laneMaskFirstVoice() : laneMaskSecondVoice();
    if (packed)
    {
        // The idle voice's lanes carry the active voice's second pair.
        const poly_float otherStartSwapped = poly_float::swapVoices (otherStart);
        const poly_float otherTargetSwapped = poly_float::swapVoices (otherTarget);
        // Group 0 then holds the centre pair beside pair 1, so the idle lanes of the centre gain
        // must carry the gain of the other pairs.
        centreStart = select (voiceLanes, centreStart, otherStartSwapped);
        centreTarget = select (voiceLanes, centreTarget, otherTargetSwapped);
        otherStart = select (voiceLanes, otherStart, otherStartSwapped);
        otherTarget = select (voiceLanes, otherTarget, otherTargetSwapped);
        fade = selectInt (voiceLanes, fade, swapVoicesInt (fade));
        offsetEnd = selectInt (voiceLanes, offsetEnd, swapVoicesInt (offsetEnd));
        offsetStart = selectInt (voiceLanes, offsetStart, swapVoicesInt (offsetStart));
    }

    params.start = start;
    params.end = end;
    // Ramps span the whole block and not the sub-block, so they run on smoothly across a split.
    params.rampLength = blockSamples;
    params.phaseOffsetEnd = offsetEnd;
    params.phaseOffsetStart = offsetStart;
    params.crossfadeLength = fadeSamples;
    params.crossfadePosition = fade;
    params.modulator = modulationSource;
    params.increments = increments->data();
    params.phaseModulation = reinterpret_cast<const __m128i*> (phaseModulation->data());

    const int pairs = renderedVoices / 2;
    const int voices = packed ? 1 : 2;
    const int groups = (voices * renderedVoices + 3) / 4;
    const int base = firstActive ? 0 : 2;

    auto load = [&] (int g) {
        if (! packed)
        {
            params.phase = phases[g];
            params.incrementScaleEnd = phaseIncRatios[g];
            params.incrementScaleStart = lastPhaseIncRatios[g];
            params.octaveUp = halvedLanes[g];
            params.octaveDown = doubledLanes[g];
            params.distortionEnd = distortionAmounts[g];
            params.distortionStart = lastDistortionAmounts[g];
            for (int l = 0; l < 4; ++l)
            {
                params.fromFrames[l] = lastFrames[4 * g + l];
                params.toFrames[l] = currentFrames[4 * g + l];
            }
            return;
        }
        // b is bounded only to keep the array reads valid. Whether that pair plays is decided by
        // second: with 6 unison voices the last group holds one pair, and its other half gets the
        // silent frame.
        const int a = 2 * g, b = std::min (2 * g + 1, kPairs - 1);
        const bool second = 2 * g + 1 < pairs;
        params.phase = selectInt (voiceLanes, phases[a], swapVoicesInt (phases[b]));
        params.incrementScaleEnd = select (voiceLanes, phaseIncRatios[a], poly_float::swapVoices (phaseIncRatios[b]));
        params.incrementScaleStart = select (voiceLanes, lastPhaseIncRatios[a], poly_float::swapVoices (lastPhaseIncRatios[b]));
        params.octaveUp = selectMask (voiceLanes, halvedLanes[a], swapVoicesInt (halvedLanes[b].value));
        params.octaveDown = selectMask (voiceLanes, doubledLanes[a], swapVoicesInt (doubledLanes[b].value));
        params.distortionEnd = select (voiceLanes, distortionAmounts[a], poly_float::swapVoices (distortionAmounts[b]));
        params.distortionStart = select (voiceLanes, lastDistortionAmounts[a], poly_float::swapVoices (lastDistortionAmounts[b]));
        for (int l = 0; l < 2; ++l)
        {
            params.fromFrames[base + l] = lastFrames[4 * a + base + l];
            params.toFrames[base + l] = currentFrames[4 * a + base + l];
            const int idle = (base ^ 2) + l;
            params.fromFrames[idle] = second ? lastFrames[4 * b + base + l] : FrameRender::silentFrame();
            params.toFrames[idle] = second ? currentFrames[4 * b + base + l] : FrameRender::silentFrame();
        }
    };
    auto store = [&] (int g, __m128i phase) {
        if (! packed)
        {
            phases[g] = phase;
            return;
        }
        // Only the active voice's lanes are written back, the borrowed ones returning to the odd
        // pair; the idle voice's own phases stay as they were.
        phases[2 * g] = selectInt (voiceLanes, phase, phases[2 * g]);
        if (2 * g + 1 < kPairs)
            phases[2 * g + 1] = selectInt (voiceLanes, swapVoicesInt (phase), phases[2 * g + 1]);
    };
    auto render = [&] (const FinalMixGains* gains) {
        bool steady = true;
        // If all four lanes have the same frame on both sides there is nothing to fade, and the
        // cheaper plain kernel is enough.
        for (int l = 0; l < 4; ++l)
            steady = steady && params.fromFrames[l] == params.toFrames[l];
        const bool octave = (params.octaveUp | params.octaveDown).any();
        if (gains == nullptr)
        {
            if (steady)
                return kernel::renderWaveLanes<mode, kernel::Shape::Plain, false> (params, out, nullptr);
            if (octave)
                return kernel::renderWaveLanes<mode, kernel::Shape::Octave, false> (params, out, nullptr);
            return kernel::renderWaveLanes<mode, kernel::Shape::Crossfade, false> (params, out, nullptr);
        }
        if (steady)
            return kernel::renderWaveLanes<mode, kernel::Shape::Plain, true> (params, out, gains);
        if (octave)
            return kernel::renderWaveLanes<mode, kernel::Shape::Octave, true> (params, out, gains);
        return kernel::renderWaveLanes<mode, kernel::Shape::Crossfade, true> (params, out, gains);
    };

    // Group 0 is left for last because its call carries the gains, for its own lanes and for the
    // sum of the others already in the buffer.
    for (int g = 1; g < groups; ++g)
    {
        load (g);
        store (g, render (nullptr));
    }

    const poly_float centreStep = (centreTarget - centreStart) * (1.0f / (float) blockSamples);
    const poly_float otherStep = (otherTarget - otherStart) * (1.0f / (float) blockSamples);
    // The gain reached at the sub-block's start: with 128 samples and a start of 32, a quarter of
    // the way.
    poly_float first = centreStart + centreStep * (float) start;
    poly_float others = otherStart + otherStep * (float) start;
    const FinalMixGains gains { &first, centreStep, &others, otherStep };
    load (0);
    store (0, render (&gains));

    // Adds the second pair back onto the active voice's lanes. The idle lanes receive the same
    // sum.
    if (packed)
        for (int i = 0; i < end - start; ++i)
            out[i] += poly_float::swapVoices (out[i]);
}

//==============================================================================
void SynthOscillator::applyOutputStage (int n, poly_lane_mask resetLanes)
{
    auto sine = [] (poly_float x) { return poly_float (kernel::parabolicSine (x.value)); };
    poly_float* out = outputBuffer (kRaw);
    const float step = 1.0f / (float) n;

    // Spread 1 gives d = 1 and the arguments 0.25 and 0, so each channel keeps to itself. Spread 0
    // gives 0.375 and 0.125, equally far from the peak at 0.25, so both channels carry the same
    // mix.
    const poly_float s = poly_float::clamp (inputValue (kStereoSpread), 0.0f, 1.0f);
    const poly_float d = poly_float (0.5f) + s * 0.5f;
    const poly_float same = sine (poly_float (0.5f) - d * 0.25f);
    const poly_float cross = sine (poly_float (0.5f) - (poly_float (1.0f) + d) * 0.25f);
    // A started voice takes its gains at once; the other ramps from the last block's.
    poly_float sameNow = select (resetLanes, same, sameGain), crossNow = select (resetLanes, cross, crossGain);
    const poly_float sameStep = (same - sameNow) * step, crossStep = (cross - crossNow) * step;
    sameGain = same;
    crossGain = cross;
    const bool untouched = (sameStep + crossStep).sum() == 0.0f && s.allEqual (1.0f);
    if (! untouched)
        for (int i = 0; i < n; ++i)
        {
            sameNow += sameStep;
            crossNow += crossStep;
            out[i] = sameNow * out[i] + crossNow * poly_float::swapStereo (out[i]);
        }

    const poly_float pan = poly_float::clamp (inputValue (kPan), -1.0f, 1.0f);
    // At centre the argument is 0.375, where a sine is about 0.707, and the factor of sqrt(2)
    // brings the gain back to about 1.
    const poly_float pan2 = sine (poly_float (0.375f) + pan * stereoSplit() * 0.125f) * 1.4142135f;
    poly_float panNow = select (resetLanes, pan2, panGain);
    const poly_float panStep = (pan2 - panNow) * step;
    panGain = pan2;

    const Output* levelSource = source (kLevel);
    const SampleInput level { levelSource->buffer, levelSource->bufferSize >= n ? 1 : 0 };
    poly_float* levelled = outputBuffer (kLevelled);
    for (int i = 0; i < n; ++i)
    {
        // Stepped before use, so the last sample reaches the target that the next block starts
        // from.
        panNow += panStep;
        const poly_float l = poly_float::max (level[i], 0.0f);
        // Level is squared, so 0.5 gives a gain of 0.25; negatives are cut to 0 first, as squaring
        // would make them audible. Pan and level go only into this output, while the raw one keeps
        // just the stereo spread.
        levelled[i] = l * l * panNow * out[i];
    }
}
} // namespace brvl_lumaro::rozoz
