/*
 * Compresses audio in up to three frequency ranges, using the four lanes as two stereo pairs so
 * that one Compressor handles two ranges at once. MultibandCompressor splits the input with its
 * crossovers, packs two ranges into one vector, runs the compressors and adds the lane pairs back
 * together. Their settings are packed the same way before they run. CompressorModule connects
 * named controls to it and runs the router ahead of it in each block. Envelopes, meters and ramped
 * gains persist between blocks until a reset.
 */
#include "hosted/lumaro/engine/Compressor.h"

#include "hosted/lumaro/engine/Operators.h"

#include <algorithm>

namespace brvl_lumaro::rozoz
{
namespace
{
// Lanes 0 and 1 of each argument: (a, b, c, d) and (e, f, g, h) give (a, b, e, f).
poly_float halves (poly_float first, poly_float second)
{
    return _mm_shuffle_ps (first.value, second.value, _MM_SHUFFLE (1, 0, 1, 0));
}

poly_float powerOf (poly_float ratio, poly_float exponent) { return fastPow2 (exponent * fastLog2 (ratio)); }

// A weighted mean of the old envelope and the new power p, given coefficient = 1 / (1 + length).
// With length 5, an envelope of 0 and p = 1 the result is 1/6. A rising signal takes the attack
// pair, any other the release pair.
poly_float smoothEnvelope (poly_float envelope, poly_float p, poly_float attackLength, poly_float attackCoefficient,
                           poly_float releaseLength, poly_float releaseCoefficient)
{
    const poly_lane_mask rising = poly_lane_mask::lessThan (envelope, p);
    const poly_float length = select (rising, attackLength, releaseLength);
    const poly_float coefficient = select (rising, attackCoefficient, releaseCoefficient);
    return coefficient * (length * envelope + p);
}
} // namespace

// The A times go to lanes 0 and 1, the B times to lanes 2 and 3, matching the packing done by
// halves.
Compressor::Compressor (float attackA, float releaseA, float attackB, float releaseB)
    : Processor (kNumInputs, 1, false),
      attackBase (attackA, attackA, attackB, attackB),
      releaseBase (releaseA, releaseA, releaseB, releaseB)
{
}

// Clears every lane whatever the mask. Since mix restarts at 0, the next block begins dry and
// fades to the set mix.
void Compressor::reset (poly_lane_mask)
{
    upperEnvelope = lowerEnvelope = inputMeanSquare = outputMeanSquare = outputGain = mix = 0.0f;
}

void Compressor::processInput (const poly_float* audio, int n)
{
    if (n <= 0)
        return;
    const float sr = (float) std::max (1, getSampleRate());
    const poly_float perMs = sr / 1000.0f;
    // Length in samples. A control of 0.5 gives exp (0) = 1, so the base is the time in
    // milliseconds: 2.8 at 48000 is 134.4 samples. The floor of 5 holds for very short settings.
    const poly_float attackLength = poly_float::max (
        5.0f, fastExp (8.0f * poly_float::clamp (inputValue (kAttack), 0.0f, 1.0f) - 4.0f) * perMs * attackBase);
    const poly_float releaseLength = poly_float::max (
        5.0f, fastExp (8.0f * poly_float::clamp (inputValue (kRelease), 0.0f, 1.0f) - 4.0f) * perMs * releaseBase);
    const poly_float attackCoefficient = 1.0f / (1.0f + attackLength);
    const poly_float releaseCoefficient = 1.0f / (1.0f + releaseLength);
    const poly_float upperGain = decibelsToGain (poly_float::clamp (inputValue (kUpperThreshold), -100.0f, 12.0f));
    const poly_float lowerGain = decibelsToGain (poly_float::clamp (inputValue (kLowerThreshold), -100.0f, 12.0f));
    // Squared because the envelopes follow power, not amplitude.
    const poly_float upperThreshold = upperGain * upperGain, lowerThreshold = lowerGain * lowerGain;
    // The factor 0.5 turns a power ratio into an amplitude gain. At ratio 1, a power of four times
    // the threshold gives (1/4)^0.5 = 0.5, which brings the level back to the threshold; ratio 0
    // leaves it alone.
    const poly_float upperExponent = 0.5f * poly_float::clamp (inputValue (kUpperRatio), 0.0f, 1.0f);
    // May be negative: for power at a quarter of the lower threshold, ratio 1 doubles the
    // amplitude and ratio -1 halves it.
    const poly_float lowerExponent = 0.5f * poly_float::clamp (inputValue (kLowerRatio), -1.0f, 1.0f);

    // 25 ms of samples for the meters, 1200 at 48000; at least 1, so the division below is
    // defined.
    const int window = std::max (1, (int) (0.025f * sr));
    const poly_float keep = (float) (window - 1), invWindow = 1.0f / (float) window;

    const poly_float targetGain = decibelsToGain (poly_float::clamp (inputValue (kOutputGain), -30.0f, 30.0f));
    const poly_float targetMix = poly_float::clamp (inputValue (kMix), 0.0f, 1.0f);
    // Gain and mix move in a straight line over the block. The early return for n <= 0 also
    // protects this division.
    const poly_float gainStep = (targetGain - outputGain) * (1.0f / (float) n);
    const poly_float mixStep = (targetMix - mix) * (1.0f / (float) n);

    poly_float* out = outputBuffer();
    for (int i = 0; i < n; ++i)
    {
        const poly_float x = audio[i];
        const poly_float p = x * x;
        // The stored envelope never falls below the upper threshold, so its factor in the gain is
        // 1 until the signal exceeds it, and the attack starts from the threshold rather than from
        // silence.
        upperEnvelope = poly_float::max (
            smoothEnvelope (upperEnvelope, p, attackLength, attackCoefficient, releaseLength, releaseCoefficient), upperThreshold);
        // The mirror case: the envelope is held at or below the lower threshold, so louder signals
        // leave this factor at 1.
        lowerEnvelope = poly_float::min (
            smoothEnvelope (lowerEnvelope, p, attackLength, attackCoefficient, releaseLength, releaseCoefficient), lowerThreshold);
        // The upper limit of 32 is about 30 dB and bounds the boost of very quiet input.
        const poly_float gain = poly_float::clamp (
            powerOf (lowerThreshold / lowerEnvelope, lowerExponent) * powerOf (upperThreshold / upperEnvelope, upperExponent), 0.0f, 32.0f);
        const poly_float compressed = gain * x;

        // Running means for the meters. The output one is taken before output gain and mix, so it
        // shows the compression alone.
        inputMeanSquare = (keep * inputMeanSquare + p) * invWindow;
        outputMeanSquare = (keep * outputMeanSquare + compressed * compressed) * invWindow;

        outputGain += gainStep;
        mix += mixStep;
        out[i] = mix * (outputGain * compressed - x) + x;
    }
    // Lands exactly on the targets, so rounding in the steps does not carry into the next block.
    outputGain = targetGain;
    mix = targetMix;
}

// The middle range has the same times in both compressors, 1.4 and 28, as lanes 2 and 3 of lowBand
// and lanes 0 and 1 of bandHigh, so it behaves alike whichever one handles it.
MultibandCompressor::MultibandCompressor()
    : Processor (kNumInputs, kNumOutputs, false),
      lowCrossover (std::make_unique<LinkwitzRileyFilter> (kLowCrossover)),
      highCrossover (std::make_unique<LinkwitzRileyFilter> (kHighCrossover)),
      lowBand (std::make_unique<Compressor> (2.8f, 40.0f, 1.4f, 28.0f)),
      bandHigh (std::make_unique<Compressor> (1.4f, 28.0f, 0.7f, 15.0f)),
      scratch (std::make_unique<Output> (kMaxBlock, kMaxOversampling))
{
    for (auto& p : pairs)
        p = std::make_unique<Output> (1);
    // Inputs 1 to 5 of each compressor: the paired controls of two ranges.
    for (int c = 0; c < 5; ++c)
    {
        // Relies on the five compressor inputs from kUpperThreshold on being consecutive and in
        // the order of firstOfRange in processInput.
        lowBand->plug (pairs[c].get(), Compressor::kUpperThreshold + c);
        bandHigh->plug (pairs[5 + c].get(), Compressor::kUpperThreshold + c);
    }
    for (Compressor* c : { lowBand.get(), bandHigh.get() })
    {
        // Attack, release and mix are common to all ranges, so both compressors use this
        // processor's own inputs instead of packed pairs.
        c->replaceInput (input (kAttack), Compressor::kAttack);
        c->replaceInput (input (kRelease), Compressor::kRelease);
        c->replaceInput (input (kMix), Compressor::kMix);
    }
}

void MultibandCompressor::setSampleRate (int rate)
{
    state->sampleRate = rate * state->oversampling;
    // The list type is spelled out because the pointers are of different classes and a braced list
    // could not deduce a common one. The children receive the plain rate, not the oversampled
    // product.
    for (Processor* p : std::initializer_list<Processor*> { lowCrossover.get(), highCrossover.get(), lowBand.get(), bandHigh.get() })
        p->setSampleRate (rate);
}

void MultibandCompressor::setOversampleAmount (int amount)
{
    Processor::setOversampleAmount (amount);
    for (Processor* p : std::initializer_list<Processor*> { lowCrossover.get(), highCrossover.get(), lowBand.get(), bandHigh.get() })
        p->setOversampleAmount (amount);
}

void MultibandCompressor::reset (poly_lane_mask mask)
{
    lowCrossover->reset (mask);
    highCrossover->reset (mask);
    lowBand->reset (mask);
    bandHigh->reset (mask);
    // Clears the level outputs too, so the meters do not show an old value. The loop needs their
    // enumerators to be consecutive.
    for (int o = kLowInputLevel; o <= kHighOutputLevel; ++o)
        outputBuffer (o)[0] = 0.0f;
}

void MultibandCompressor::processInput (const poly_float* audio, int n)
{
    if (n <= 0)
        return;
    // Truncated toward zero; anything outside 0..2 (negative values too) is
    // the single band.
    int mode = toClampedInt (inputValue (kEnabledBands)[0], -1, 3);
    if (mode < 0 || mode > 2)
        mode = 3;
    // Mode 0 makes three ranges, mode 1 low and band, mode 2 band and high. Mode 3 makes no split.
    const bool wantLow = mode == 0 || mode == 1;
    const bool wantHigh = mode == 0 || mode == 2;

    // Compressor input c: the low/band pair reads ranges (low, band), the
    // band/high pair (band, high).
    static const int firstOfRange[5] = { kLowUpperThreshold, kLowLowerThreshold, kLowUpperRatio, kLowLowerRatio, kLowOutputGain };
    for (int c = 0; c < 5; ++c)
    {
        const int low = firstOfRange[c];
        // Must run before the compressors, which read these values in their own processInput. low
        // + 1 and low + 2 are the band and high versions of a control, so each trio must be
        // consecutive.
        pairs[c]->buffer[0] = halves (inputValue (low), inputValue (low + 1));
        pairs[5 + c]->buffer[0] = halves (inputValue (low + 1), inputValue (low + 2));
    }

    // A new split changes what the lanes carry, so filter states and envelopes of the old routing
    // are dropped. The two flags together tell all four modes apart.
    if (wantLow != lowSplit || wantHigh != highSplit)
    {
        lowCrossover->reset (poly_lane_mask::all());
        highCrossover->reset (poly_lane_mask::all());
        lowBand->reset (poly_lane_mask::all());
        bandHigh->reset (poly_lane_mask::all());
        lowSplit = wantLow;
        highSplit = wantHigh;
    }

    poly_float* out = outputBuffer (kAudioOut);
    poly_float* v = scratch->buffer;
    const poly_float* c1 = lowBand->outputBuffer();
    const poly_float* c2 = bandHigh->outputBuffer();

    // Puts the part below the crossover in lanes 0 and 1 and the part above it in lanes 2 and 3.
    // The block must fit in scratch.
    auto packParts = [&] (const LinkwitzRileyFilter& crossover) {
        const poly_float* below = crossover.outputBuffer (0);
        const poly_float* above = crossover.outputBuffer (1);
        for (int i = 0; i < n; ++i)
            v[i] = halves (below[i], above[i]);
    };

    if (mode == 0)
    {
        lowCrossover->processInput (audio, n);
        packParts (*lowCrossover);
        // Both halves go through the second crossover, the low range included. Adding its two
        // outputs for low, as done below, gives it the same phase shift as the other ranges, so
        // they sum without cancelling around the crossovers.
        highCrossover->processInput (v, n);
        const poly_float* a = highCrossover->outputBuffer (0);
        const poly_float* b = highCrossover->outputBuffer (1);
        // Lanes 0 and 1 take the low range, lanes 2 and 3 the band range, which the swap brings
        // down from the upper lanes of a. v can be reused because the crossover has finished with
        // it.
        for (int i = 0; i < n; ++i)
            v[i] = halves (a[i] + b[i], poly_float::swapVoices (a[i]));
        lowBand->processInput (v, n);
        bandHigh->processInput (b, n);
        // Swapping brings the band and high ranges into lanes 0 and 1, where low + band + high is
        // formed. Lanes 0 and 1 of c2 hold only what is left of the low range above the second
        // crossover and stay out of that sum.
        for (int i = 0; i < n; ++i)
            out[i] = c1[i] + poly_float::swapVoices (c1[i]) + poly_float::swapVoices (c2[i]);
    }
    else if (mode == 1)
    {
        lowCrossover->processInput (audio, n);
        packParts (*lowCrossover);
        lowBand->processInput (v, n);
        for (int i = 0; i < n; ++i)
            out[i] = c1[i] + poly_float::swapVoices (c1[i]);
    }
    else if (mode == 2)
    {
        highCrossover->processInput (audio, n);
        packParts (*highCrossover);
        bandHigh->processInput (v, n);
        for (int i = 0; i < n; ++i)
            out[i] = c2[i] + poly_float::swapVoices (c2[i]);
    }
    else
    {
        // Without a split, lanes 0 and 1 use the band settings.
        bandHigh->processInput (audio, n);
        std::copy (c2, c2 + n, out);
    }

    outputBuffer (kLowInputLevel)[0] = lowBand->getInputMeanSquare();
    outputBuffer (kLowOutputLevel)[0] = lowBand->getOutputMeanSquare();
    // With the low split on, the band range sits in the upper lanes of lowBand; otherwise it is in
    // the lower lanes of bandHigh.
    outputBuffer (kBandInputLevel)[0] = lowSplit ? poly_float::swapVoices (lowBand->getInputMeanSquare()) : bandHigh->getInputMeanSquare();
    outputBuffer (kBandOutputLevel)[0] = lowSplit ? poly_float::swapVoices (lowBand->getOutputMeanSquare()) : bandHigh->getOutputMeanSquare();
    outputBuffer (kHighInputLevel)[0] = poly_float::swapVoices (bandHigh->getInputMeanSquare());
    outputBuffer (kHighOutputLevel)[0] = poly_float::swapVoices (bandHigh->getOutputMeanSquare());
}

// Redirects the compressor's outputs to the module's own, then plugs one control into each input
// listed in the table.
void CompressorModule::init()
{
    compressor = new MultibandCompressor();
    for (int o = 0; o < MultibandCompressor::kNumOutputs; ++o)
        compressor->replaceOutput (output (o), o);
    holdProcessor (compressor);

    using M = MultibandCompressor;
    // value picks the kind of source: true makes a control value and plugs its output, false makes
    // a mono control.
    static const struct
    {
        const char* name;
        int input;
        bool value;
    } controls[] = { { "compressor_attack", M::kAttack, false },
                     { "compressor_release", M::kRelease, false },
                     { "compressor_low_gain", M::kLowOutputGain, false },
                     { "compressor_band_gain", M::kBandOutputGain, false },
                     { "compressor_high_gain", M::kHighOutputGain, false },
                     { "compressor_enabled_bands", M::kEnabledBands, true },
                     { "compressor_low_upper_ratio", M::kLowUpperRatio, true },
                     { "compressor_band_upper_ratio", M::kBandUpperRatio, true },
                     { "compressor_high_upper_ratio", M::kHighUpperRatio, true },
                     { "compressor_low_lower_ratio", M::kLowLowerRatio, true },
                     { "compressor_band_lower_ratio", M::kBandLowerRatio, true },
                     { "compressor_high_lower_ratio", M::kHighLowerRatio, true },
                     { "compressor_low_upper_threshold", M::kLowUpperThreshold, true },
                     { "compressor_band_upper_threshold", M::kBandUpperThreshold, true },
                     { "compressor_high_upper_threshold", M::kHighUpperThreshold, true },
                     { "compressor_low_lower_threshold", M::kLowLowerThreshold, true },
                     { "compressor_band_lower_threshold", M::kBandLowerThreshold, true },
                     { "compressor_high_lower_threshold", M::kHighLowerThreshold, true },
                     { "compressor_mix", M::kMix, false } };
    for (const auto& c : controls)
    {
        const Output* source = c.value ? makeControlValue (c.name, false, false)->output() : makeMonoControl (c.name, false, false);
        compressor->plug (source, c.input);
    }
    SynthModule::init();
}

void CompressorModule::processInput (const poly_float* audio, int numSamples)
{
    // The router goes first, so that the compressor reads this block's control values.
    ProcessorRouter::process (numSamples);
    compressor->processInput (audio, numSamples);
}

void CompressorModule::setSampleRate (int rate)
{
    ProcessorRouter::setSampleRate (rate);
    // The compressor is driven by hand here, so the rate is passed to it explicitly.
    compressor->setSampleRate (rate);
}

void CompressorModule::setEnabled (bool enabled)
{
    SynthModule::setEnabled (enabled);
    // Clears envelopes and filter states when switched off, so that switching on again starts
    // without remains of earlier audio.
    if (! enabled)
        compressor->reset (poly_lane_mask::all());
}
} // namespace brvl_lumaro::rozoz
