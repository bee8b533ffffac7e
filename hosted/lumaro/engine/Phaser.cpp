/*
 * Sweeps a filter's cutoff with a triangle LFO and blends the filtered signal with the dry one.
 * The LFO phase is a 32-bit word per lane in which 2^32 is one cycle, so wrapping costs nothing.
 * Phaser fills its cutoff buffer first and then runs the filter that reads it. PhaserModule makes
 * the controls and must process them before each phaser block. Both filter and phaser are held
 * processors, so calls such as setSampleRate are passed on by hand.
 */
#include "hosted/lumaro/engine/Phaser.h"

#include "hosted/lumaro/engine/EffectParts.h"

#include <algorithm>
#include <cmath>

namespace brvl_lumaro::rozoz
{
namespace
{
constexpr double kTwo31 = 2147483648.0, kTwo32 = 4294967296.0;

// A value in cycles or half-cycles as a wrapping 32-bit word.
uint32_t toWord (double v)
{
    // Brings negative values into range as well: -1 becomes 4294967295, which steps a phase back
    // by one when added.
    const double wrapped = v - kTwo32 * std::floor (v / kTwo32);
    // Rounding can reach 2^32 itself; going through 64 bits lets that wrap to 0. NaN and infinity
    // also become 0.
    return (uint32_t) (uint64_t) std::llround (std::isfinite (wrapped) ? wrapped : 0.0);
}
} // namespace

Phaser::Phaser() : ProcessorRouter (kNumInputs, 2), cutoff (std::make_unique<Output> (kMaxBlock, kMaxOversampling))
{
    // If no factory is set there is no filter, which is why each use of it is tested.
    if (auto make = EffectParts::get().makePhaserFilter)
        filter = make (true);
    if (filter != nullptr)
        holdProcessor (filter);
}

void Phaser::init()
{
    if (filter != nullptr)
    {
        filter->replaceInput (input (kFeedback), filter_input::kResonance);
        filter->replaceInput (input (kBlend), filter_input::kBlend);
        // The cutoff comes from this object's own buffer, so processInput has to write it before
        // the filter runs.
        filter->plug (cutoff.get(), filter_input::kCutoff);
        filter->inputsChanged();
        filter->init();
    }
    ProcessorRouter::init();
}

void Phaser::resetAll()
{
    if (filter != nullptr)
        filter->reset (poly_lane_mask::all());
    // Takes the present values as ramp starts, so the next block does not glide from old ones. The
    // LFO phase and the mix carry on unchanged.
    modDepth = inputValue (kModDepth);
    phaseOffset = inputValue (kPhaseOffset);
}

void Phaser::setSampleRate (int rate)
{
    ProcessorRouter::setSampleRate (rate);
    // Held processors are not reached by the router; the filter needs the real rate.
    if (filter != nullptr)
        filter->setSampleRate (rate);
}

void Phaser::setOversampleAmount (int amount)
{
    ProcessorRouter::setOversampleAmount (amount);
    // processInput writes one cutoff per sample, so the buffer has to hold a full block at the new
    // factor.
    cutoff->ensureBufferSize (kMaxBlock * amount);
}

void Phaser::processInput (const poly_float* audio, int n)
{
    // An empty block would divide by zero below and read cut[-1].
    if (n <= 0)
        return;
    const poly_float sign = stereoSplit();
    const poly_float newOffset = inputValue (kPhaseOffset);
    uint32_t offsetWord[4], offsetStep[4];
    for (int k = 0; k < 4; ++k)
    {
        // An offset of 1 is half a cycle, 2^31. Going from 0 to 0.5 over 64 samples steps by 2^24;
        // a downward step becomes a large word that wraps back. Lanes of opposite sign move in
        // opposite directions.
        const double from = (double) phaseOffset[k] * sign[k], to = (double) newOffset[k] * sign[k];
        offsetWord[k] = toWord (from * kTwo31);
        offsetStep[k] = toWord ((to - from) / n * kTwo31);
    }
    phaseOffset = newOffset;

    const poly_float newDepth = inputValue (kModDepth);
    const poly_float depthStep = (newDepth - modDepth) * (1.0f / (float) n);
    poly_float depth = modDepth;
    modDepth = newDepth;

    const poly_float* center = inputBuffer (kCenter);
    poly_float* cut = cutoff->buffer;
    for (int i = 0; i < n; ++i)
    {
        // Stepped before use, so the last sample of the block arrives at the new depth.
        depth += depthStep;
        poly_float tri;
        for (int k = 0; k < 4; ++k)
        {
            offsetWord[k] += offsetStep[k];
            const int32_t p = (int32_t) (phase[k] + offsetWord[k]);
            // Reads the word as signed and folds it into a triangle: 0 gives -1, a quarter cycle 0
            // and a half cycle +1. The 64-bit abs is needed because -2^31 has no positive 32-bit
            // counterpart.
            tri.set (k, (float) std::abs ((int64_t) p) * (1.0f / 1073741824.0f) - 1.0f);
        }
        cut[i] = center[i] + tri * depth;
    }

    // With no filter this stays the dry signal, and the blend below returns it unchanged at any
    // mix.
    const poly_float* filtered = audio;
    if (filter != nullptr)
    {
        filter->processInput (audio, n);
        filtered = filter->outputBuffer();
    }

    const double sr = (double) std::max (1, getSampleRate());
    const poly_float rate = inputValue (kRate);
    for (int k = 0; k < 4; ++k)
    {
        // The phase stands still during the sample loop and moves once per block. With 64 samples,
        // a rate of 2 and 48000 Hz it advances 0.00267 cycles. Dropping whole cycles turns -0.25
        // into 0.75, the same place on the circle.
        double cycles = n * (double) rate[k] / sr;
        cycles -= std::floor (cycles);
        phase[k] += toWord (cycles * kTwo32);
    }

    const poly_float target = poly_float::clamp (inputValue (kMix), 0.0f, 1.0f);
    const poly_float mixStep = (target - mix) * (1.0f / (float) n);
    poly_float m = mix;
    poly_float* out = outputBuffer (0);
    for (int i = 0; i < n; ++i)
    {
        m += mixStep;
        out[i] = audio[i] + m * (filtered[i] - audio[i]);
    }
    // Stores the target itself, so rounding in the ramp does not build up.
    mix = target;
    // Output 1 carries a single value, the block's last cutoff, in its first slot.
    outputBuffer (1)[0] = cut[n - 1];
}

void PhaserModule::init()
{
    phaser = new Phaser();
    phaser->replaceOutput (output (0), 0);
    phaser->replaceOutput (output (1), 1);
    holdProcessor (phaser);

    const Output* frequency = makeMonoControl ("phaser_frequency", false, false);
    const Output* rate = makeTempoSwitch ("phaser", frequency->owner, beatsPerSecond, false);
    const Output* feedback = makeMonoControl ("phaser_feedback", false, false);
    const Output* dryWet = makeMonoControl ("phaser_dry_wet", false, false);
    // Phaser reads the centre for every sample, but rate, mix, depth and offset once per block,
    // hence the different flags.
    const Output* center = makeMonoControl ("phaser_center", true, true);
    const Output* depth = makeMonoControl ("phaser_mod_depth", false, false);
    const Output* offset = makeMonoControl ("phaser_phase_offset", false, false);
    const Output* blend = makeMonoControl ("phaser_blend", false, false);
    phaser->plug (rate, Phaser::kRate);
    phaser->plug (dryWet, Phaser::kMix);
    phaser->plug (feedback, Phaser::kFeedback);
    phaser->plug (center, Phaser::kCenter);
    phaser->plug (depth, Phaser::kModDepth);
    phaser->plug (offset, Phaser::kPhaseOffset);
    phaser->plug (blend, Phaser::kBlend);
    // Follows the plugs, so the sources are connected when Phaser::init passes feedback and blend
    // to the filter.
    phaser->init();
    SynthModule::init();
}

void PhaserModule::processInput (const poly_float* audio, int numSamples)
{
    // Updates the controls first; in the other order the phaser would work with the previous
    // block's values.
    ProcessorRouter::process (numSamples);
    phaser->processInput (audio, numSamples);
}

void PhaserModule::setSampleRate (int rate)
{
    ProcessorRouter::setSampleRate (rate);
    phaser->setSampleRate (rate);
}

void PhaserModule::setEnabled (bool enabled)
{
    SynthModule::setEnabled (enabled);
    // Brings the controls up to date so that resetAll picks up current values.
    ProcessorRouter::process (1);
    if (enabled)
        phaser->resetAll();
}

void PhaserModule::alignToTime (double seconds)
{
    const poly_float rate = phaser->inputValue (Phaser::kRate);
    for (int k = 0; k < 4; ++k)
    {
        const double ft = (double) rate[k] * seconds;
        const double c = ft - std::floor (ft);
        // Sets the phase as if the LFO had run since time 0. A fraction of 0 lands just past
        // -2^30, where the triangle is about 0 and falling; 0.25 gives -1 and 0.75 about +1. The
        // phase offset is added later, in processInput.
        phaser->setPhaseWord (k, toWord (std::llround ((c - 0.5) * kTwo32) + 1073741823.0));
    }
}
} // namespace brvl_lumaro::rozoz
