/*
 * Builds a reverb tail sample by sample: modulated lines are read between samples, an all-pass
 * stage blends in the filtered input, and a 16-way mix, two shelves and a decay gain prepare what
 * goes back into the lines. The summed shelf outputs pass through a gliding delay and join the dry
 * signal. Control targets are read once per block; several become ramps whose end values stay in
 * members as the start of the next block. The module at the end creates the reverb, binds its
 * controls and runs them ahead of the audio.
 */
#include "hosted/lumaro/engine/Reverb.h"

#include "hosted/lumaro/engine/EngineTables.h"
#include "hosted/lumaro/engine/Operators.h"

#include <algorithm>
#include <cmath>

namespace brvl_lumaro::rozoz
{
namespace
{
constexpr float kPi = 3.14159265358979f;

// Dividing x by 1 + x keeps the angle below 1 however high the cutoff is against the sample rate,
// so the tangent stays clear of its pole at π/2. For 440 Hz at 44.1 kHz, x is 0.0313 and the
// result about 0.0304.
float onePoleCoefficient (float note, float sampleRate)
{
    const float x = kPi * noteToFrequency (std::clamp (note, 0.0f, 130.0f)) / sampleRate;
    return std::tan (x / (1.0f + x));
}

poly_float onePoleCoefficients (poly_float notes, float sampleRate)
{
    poly_float g;
    for (int k = 0; k < 4; ++k)
        g.set (k, onePoleCoefficient (notes[k], sampleRate));
    return g;
}

poly_float clampLanes (poly_float v, float lo, float hi) { return poly_float::clamp (v, lo, hi); }

// (H ⊗ H)·x for the 16 values x[g][k], H = I − J/2: from row and column sums.
void householderMix (const poly_float* x, poly_float* out)
{
    const poly_float columns = x[0] + x[1] + x[2] + x[3]; // lane k: sum over groups
    // A lone 1 at x[0][0] becomes 0.25 in its own place, −0.25 in the rest of its row and column,
    // and 0.25 elsewhere. The 16 squares sum to 1, so the mix spreads energy without adding any,
    // and the decay is left to the gains and shelves.
    const float total = columns.sum();
    for (int g = 0; g < 4; ++g)
        out[g] = x[g] - 0.5f * x[g].sum() - 0.5f * columns + 0.25f * total;
}
} // namespace

Reverb::Reverb() : Processor (kNumInputs, 1, false)
{
    setupBuffers (88200);
}

// Smallest power of two not below the ratio to 44.1 kHz: 44100 gives 1, 48000 gives 2, 96000 gives
// 4. Powers of two let the ring sizes double as index masks.
int Reverb::scaleForRate (int sampleRate)
{
    const float ratio = (float) sampleRate / 44100.0f;
    int s = 1;
    while (ratio > (float) s)
        s *= 2;
    return s;
}

// Reallocates only when the scale changes, so a move from 48 to 88.2 kHz keeps the sounding tail.
// Both sizes must grow together: a line is a whole number of all-pass rings long (32768 / 1024 =
// 32), so the shared write index wraps cleanly in both.
void Reverb::setupBuffers (int sampleRate)
{
    const int s = scaleForRate (sampleRate);
    if (kBaseLineSize * s == lineSize)
        return;
    scale = s;
    lineSize = kBaseLineSize * s;
    lineMask = lineSize - 1;
    for (auto& line : lines)
        line = brimvale::UntouchedZeros<float> ((size_t) lineSize + 4);
    allpassSize = kBaseAllpassSize * s;
    allpassMask = allpassSize - 1;
    for (auto& memory : allpass)
        memory = brimvale::UntouchedZeros<poly_float> ((size_t) allpassSize);
    writeIndex &= lineMask;
}

void Reverb::setSampleRate (int rate)
{
    state->sampleRate = rate * state->oversampling;
    setupBuffers (state->sampleRate);
}

void Reverb::setOversampleAmount (int amount)
{
    Processor::setOversampleAmount (amount);
    setupBuffers (state->sampleRate);
}

void Reverb::resetAll()
{
    dryGain = wetGain = 0.0f;
    for (auto& g : feedbackGains)
        g = 0.0f;
    for (OnePole* f : { &preLow, &preHigh })
        *f = OnePole();
    for (int g = 0; g < 4; ++g)
        lowShelf[g] = highShelf[g] = OnePole();
    chorusDepth = 2500.0f * std::clamp (inputValue (kChorusAmount)[0], 0.0f, 1.0f);
    for (auto& memory : allpass)
        memory.zero();
    for (auto& line : lines)
        line.zero();
    // The post-delay ring keeps what it holds.
}

void Reverb::processInput (const poly_float* audio, int n)
{
    if (n <= 0)
        return;
    const float invN = 1.0f / (float) n;
    const int N = lineSize;

    for (auto& line : lines)
    {
        // Ring sample i lives at l[i + 1]. The copies let four neighbours be read across either
        // end without wrapping each index: a read at N − 1 takes l[N − 1] to l[N + 2], the last
        // two being samples 0 and 1.
        float* l = line.get();
        l[0] = l[N];
        l[N + 1] = l[1];
        l[N + 2] = l[2];
        l[N + 3] = l[3];
    }

    const poly_float mix = clampLanes (inputValue (kDryWet), 0.0f, 1.0f);
    const poly_float newWet = equalPowerWet (mix), newDry = equalPowerDry (mix);
    const poly_float wetStep = (newWet - wetGain) * invN, dryStep = (newDry - dryGain) * invN;
    const poly_float wetStart = wetGain, dryStart = dryGain;
    wetGain = newWet;
    dryGain = newDry;

    const float sr = (float) std::max (1, getSampleRate());
    const float ratio = sr / 44100.0f;
    const int bufferScale = scaleForRate (getSampleRate());

    // The pre-filters, the low shelf and its amount take effect a block late.
    const poly_float preLowG = preLowCoefficient, preHighG = preHighCoefficient, lowShelfG = lowShelfCoefficient;
    const poly_float lowAmount = lowShelfAmount;
    preLowCoefficient = onePoleCoefficients (inputValue (kPreLowCutoff), sr);
    preHighCoefficient = onePoleCoefficients (inputValue (kPreHighCutoff), sr);
    lowShelfCoefficient = onePoleCoefficients (inputValue (kLowShelfCutoff), sr);
    const poly_float newHighShelf = onePoleCoefficients (inputValue (kHighShelfCutoff), sr);

    // Capped at 0 dB, the shelves can only cut. The low amount is the share of lows to subtract:
    // −6 dB is a gain of 0.501, so the amount is 0.499; 0 dB gives 0.
    poly_float lowDb = clampLanes (inputValue (kLowShelfGain), -24.0f, 0.0f);
    poly_float highDb = clampLanes (inputValue (kHighShelfGain), -24.0f, 0.0f);
    poly_float newLowAmount, newHighGain;
    for (int k = 0; k < 4; ++k)
    {
        newLowAmount.set (k, 1.0f - std::pow (10.0f, lowDb[k] / 20.0f));
        newHighGain.set (k, std::pow (10.0f, highDb[k] / 20.0f));
    }
    lowShelfAmount = newLowAmount;
    poly_float highCoefficient = highShelfCoefficient, highGain = highShelfGain;
    const poly_float highCoefficientStep = (newHighShelf - highShelfCoefficient) * invN;
    const poly_float highGainStep = (newHighGain - highShelfGain) * invN;
    highShelfCoefficient = newHighShelf;
    highShelfGain = newHighGain;

    const poly_float size = clampLanes (inputValue (kSize), 0.0f, 1.0f);
    // Each quarter of the control's range doubles the lengths: 0 gives about 1/8, 0.75 about 1,
    // and 1 about 2.
    const poly_float sz = fastPow2 (fastLog2 (2.0f) * (4.0f * size - 3.0f));

    const poly_float decay = clampLanes (inputValue (kDecayTime), 0.1f, 100.0f);
    const poly_float* lengths = reverbFeedbackDelays();
    poly_float gains[4], gainSteps[4], len[4];
    for (int g = 0; g < 4; ++g)
    {
        len[g] = lengths[g] * sz * ratio;
        // 60 dB down after the decay time, counted from the line lengths at 44.1 kHz.
        poly_float target;
        // A trip of 4410 samples with a 1 s decay gets a gain of 0.001^0.1 ≈ 0.501, so ten trips
        // reach 0.001, which is −60 dB.
        for (int k = 0; k < 4; ++k)
            target.set (k, std::pow (0.001f, lengths[g][k] * sz[k] / (44100.0f * decay[k])));
        gains[g] = feedbackGains[g];
        gainSteps[g] = (target - feedbackGains[g]) * invN;
        feedbackGains[g] = target;
    }

    const float chorusFrequency = std::clamp (inputValue (kChorusFrequency)[0], 0.0f, 16.0f);
    const float delta = 2.0f * kPi * chorusFrequency / sr;
    poly_float c, s;
    // Starting each block from the stored phase keeps errors of the per-sample update from piling
    // up. Lanes sit π/8 apart, so the lines of a group move out of step.
    for (int k = 0; k < 4; ++k)
    {
        const float angle = 2.0f * kPi * chorusPhase + (float) k * kPi / 8.0f;
        c.set (k, std::cos (angle));
        s.set (k, std::sin (angle));
    }
    const float advanced = chorusPhase + chorusFrequency * (float) n / sr;
    chorusPhase = advanced - std::floor (advanced);
    const float cosDelta = std::cos (delta), sinDelta = std::sin (delta);

    // The target stays at least 32 samples below the shortest line of each lane, because a deeper
    // swing would carry the read position towards the write position.
    poly_float depthTarget = 2500.0f * ratio * std::clamp (inputValue (kChorusAmount)[0], 0.0f, 1.0f);
    for (int g = 0; g < 4; ++g)
        depthTarget = poly_float::min (depthTarget, len[g] - 32.0f);
    poly_float depth = chorusDepth * sz;
    const poly_float depthStep = (depthTarget - chorusDepth) * invN;
    chorusDepth = depthTarget;

    const poly_float delayTarget = clampLanes (sr * inputValue (kDelay), 3.0f, (float) kPostDelaySamples);
    const float fn = (float) n;
    // Over a block the delay covers 95 % of what the old velocity alone would give, plus 0.25 % of
    // the remaining distance. At rest, with n = 100 and 1000 samples to go, the acceleration is
    // 0.0005 and the delay moves about 2.5 samples. The shares are per block, so the glide's speed
    // depends on the block length.
    const poly_float acceleration = 0.05f * (0.05f * (delayTarget - postDelaySamples) - fn * postDelayVelocity) / (0.5f * fn * fn);
    poly_float d = postDelaySamples, v = postDelayVelocity;

    // Each lane takes the all-pass echo of its neighbour, which crosses left (lanes 0 and 2) with
    // right (1 and 3).
    const int shift[4] = { 1, 0, 3, 2 };
    int allpassDelay[4][4];
    const poly_lane_int* allpassDelays = reverbAllpassDelays();
    for (int g = 0; g < 4; ++g)
        for (int k = 0; k < 4; ++k)
            allpassDelay[g][k] = bufferScale * allpassDelays[g][k];

    for (int i = 0; i < n; ++i)
    {
        const poly_float c2 = c * cosDelta - s * sinDelta;
        s = s * cosDelta + c2 * sinDelta;
        c = c2;
        depth += depthStep;
        const poly_float mc = depth * c, ms = depth * s;

        const poly_float w = (float) writeIndex;
        alignas (16) float positions[4][4];
        _mm_store_ps (positions[0], (w - (len[0] + mc)).value);
        _mm_store_ps (positions[1], (w - (len[1] - mc)).value);
        _mm_store_ps (positions[2], (w - (len[2] + ms)).value);
        _mm_store_ps (positions[3], (w - (len[3] - ms)).value);
        alignas (16) float reads[4][4];
        for (int g = 0; g < 4; ++g)
            for (int k = 0; k < 4; ++k)
            {
                const float p = positions[g][k];
                const float m = std::floor (p);
                const float t = p - m;
                // p is negative while the write index is smaller than the delay; the mask wraps
                // it, so −1 becomes the last position.
                const int j = (int) m & lineMask;
                const float* x = lines[4 * g + k].get() + j;
                // Cubic Lagrange weights for points −1, 0, 1 and 2, where x[1] is the sample at m
                // because storage is shifted by one cell. t = 0.5 gives −0.0625, 0.5625, 0.5625,
                // −0.0625.
                const float e0 = -t * (t - 1.0f) * (t - 2.0f) / 6.0f;
                const float e1 = (t + 1.0f) * (t - 1.0f) * (t - 2.0f) / 2.0f;
                const float e2 = -(t + 1.0f) * t * (t - 2.0f) / 2.0f;
                const float e3 = (t + 1.0f) * t * (t - 1.0f) / 6.0f;
                reads[g][k] = e0 * x[0] + e1 * x[1] + e2 * x[2] + e3 * x[3];
            }
        poly_float r[4];
        for (int g = 0; g < 4; ++g)
            r[g] = _mm_load_ps (reads[g]);

        const poly_float in = audio[i];
        const poly_float x (in[0], in[1], in[0], in[1]);
        preHigh.tick (x, preHighG);
        preLow.tick (x, preLowG);
        // The difference of two low passes is a band: preLow sets its upper edge, preHigh its
        // lower one.
        const poly_float u = 0.25f * (preLow.output - preHigh.output);

        poly_float y[4];
        const int entry = writeIndex & allpassMask;
        for (int g = 0; g < 4; ++g)
        {
            alignas (16) float echoed[4];
            for (int k = 0; k < 4; ++k)
            {
                const int other = shift[k];
                const int index = (writeIndex - allpassDelay[g][other] - 1) & allpassMask;
                echoed[k] = reinterpret_cast<const float*> (&allpass[g][(size_t) index])[other];
            }
            const poly_float a = _mm_load_ps (echoed);
            // All-pass with coefficient 0.6. The new input u enters through the memory alone, so
            // it is first heard when this echo comes round.
            const poly_float q = r[g] - 0.6f * a;
            allpass[g][(size_t) entry] = q + u;
            y[g] = a + 0.6f * q;
        }

        poly_float mixed[4];
        householderMix (y, mixed);

        const poly_float hsG = highCoefficient + highCoefficientStep * (float) i;
        const poly_float hsGain = highGain + highGainStep * (float) i;
        poly_float o[4], fb[4];
        for (int g = 0; g < 4; ++g)
        {
            const poly_float lp = highShelf[g].tick (mixed[g], hsG);
            const poly_float h = lp + hsGain * (mixed[g] - lp);
            const poly_float lp2 = lowShelf[g].tick (h, lowShelfG);
            o[g] = h - lowAmount * lp2;
            gains[g] += gainSteps[g];
            fb[g] = gains[g] * o[g];
            alignas (16) float written[4];
            _mm_store_ps (written, fb[g].value);
            for (int k = 0; k < 4; ++k)
                lines[4 * g + k][(size_t) writeIndex + 1] = written[k];
        }
        writeIndex = (writeIndex + 1) & lineMask;

        poly_float next[4];
        householderMix (fb, next);
        // The second mix goes to the output only; the lines have already received fb itself. Even
        // lanes form the left channel, odd lanes the right.
        poly_float wet = o[0] + o[1] + o[2] + o[3] + 0.125f * (gains[0] * next[0] + gains[1] * next[1] + gains[2] * next[2] + gains[3] * next[3]);
        postDelay.push (poly_float (wet[0] + wet[2], wet[1] + wet[3], 0.0f, 0.0f));

        poly_float delayed;
        for (int lane = 0; lane < 2; ++lane)
        {
            const float dl = d[lane];
            const float nd = std::nearbyint (dl);
            // nd is the nearest whole delay, so t runs from 0.5 to 1.5. At t = 1 the weights leave
            // q[2] alone, and a whole-number delay is not smoothed. For dl = 10.25, nd is 10 and t
            // is 0.75.
            const float t = nd - dl + 1.0f;
            const float* q = postDelay.readFrom (lane, postDelay.getOffset() - (int) nd - 2);
            const float t2 = t * t, t3 = t2 * t;
            delayed.set (lane, (t2 - 0.5f * t3 - 0.5f * t) * q[0] + (1.5f * t3 - 2.5f * t2 + 1.0f) * q[1]
                                   + (2.0f * t2 + 0.5f * t - 1.5f * t3) * q[2] + (0.5f * t3 - 0.5f * t2) * q[3]);
        }

        const float fi = (float) i;
        poly_float* out = outputBuffer();
        out[i] = (dryStart + dryStep * fi) * x + (wetStart + wetStep * fi) * delayed;

        v += acceleration;
        d = clampLanes (d + v, 3.0f, (float) kPostDelaySamples);
    }
    postDelaySamples = d;
    postDelayVelocity = v;
    // The next ramp starts from the gains actually reached, so rounding in the additions causes no
    // jump.
    for (int g = 0; g < 4; ++g)
        feedbackGains[g] = gains[g];
}

// The audio input is not plugged here, since processInput hands it over as a pointer.
void ReverbModule::init()
{
    reverb = new Reverb();
    reverb->replaceOutput (output (0), 0);
    holdProcessor (reverb);
    static const struct
    {
        const char* name;
        int input;
    } controls[] = { { "reverb_decay_time", Reverb::kDecayTime },
                     { "reverb_pre_low_cutoff", Reverb::kPreLowCutoff },
                     { "reverb_pre_high_cutoff", Reverb::kPreHighCutoff },
                     { "reverb_low_shelf_cutoff", Reverb::kLowShelfCutoff },
                     { "reverb_low_shelf_gain", Reverb::kLowShelfGain },
                     { "reverb_high_shelf_cutoff", Reverb::kHighShelfCutoff },
                     { "reverb_high_shelf_gain", Reverb::kHighShelfGain },
                     { "reverb_chorus_amount", Reverb::kChorusAmount },
                     { "reverb_chorus_frequency", Reverb::kChorusFrequency },
                     { "reverb_size", Reverb::kSize },
                     { "reverb_delay", Reverb::kDelay },
                     { "reverb_dry_wet", Reverb::kDryWet } };
    for (const auto& c : controls)
        reverb->plug (makeMonoControl (c.name, false, false), c.input);
    SynthModule::init();
}

void ReverbModule::processInput (const poly_float* audio, int numSamples)
{
    ProcessorRouter::process (numSamples);
    reverb->processInput (audio, numSamples);
}

void ReverbModule::setSampleRate (int rate)
{
    ProcessorRouter::setSampleRate (rate);
    reverb->setSampleRate (rate);
}

void ReverbModule::setEnabled (bool enabled)
{
    SynthModule::setEnabled (enabled);
    // The router runs for one sample before the reset because resetAll reads the chorus amount.
    ProcessorRouter::process (1);
    if (! enabled)
        reverb->resetAll();
}
} // namespace brvl_lumaro::rozoz
