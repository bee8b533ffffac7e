/*
 * Converts between a processor's own rate and an oversampled one. Going up, each sample is
 * repeated; going down, a chain of halving stages runs, its length chosen from the ratio of the
 * source's rate to the decimator's own. The stages share the decimator's output buffer, so their
 * order and their read-before-write pattern matter. The chain is reconfigured only when the number
 * of stages changes.
 */
#include "hosted/lumaro/engine/Decimator.h"

#include <algorithm>

namespace brvl_lumaro::rozoz
{
const poly_float* halfbandCoefficients()
{
    static const poly_float table[2] = { poly_float (0.167135119f, 0.0413554721f, 0.167135119f, 0.0413554721f),
                                         poly_float (0.742130041f, 0.387893289f, 0.742130041f, 0.387893289f) };
    return table;
}

const poly_float* sharpHalfbandCoefficients()
{
    static const poly_float table[6] = {
        poly_float (0.093022421f, 0.0243883841f, 0.093022421f, 0.0243883841f),
        poly_float (0.312318057f, 0.194029987f, 0.312318057f, 0.194029987f),
        poly_float (0.548379064f, 0.433855683f, 0.548379064f, 0.433855683f),
        poly_float (0.737198532f, 0.650124967f, 0.737198532f, 0.650124967f),
        poly_float (0.872235f, 0.810418665f, 0.872235f, 0.810418665f),
        poly_float (0.975497782f, 0.925979674f, 0.975497782f, 0.925979674f),
    };
    return table;
}

void IirHalfbandDecimator::process (int n)
{
    const Output* src = source (0);
    const poly_float* in = src->buffer;
    // Two input samples go into each output sample, so half the source size is the limit: a
    // 256-sample source yields at most 128.
    n = std::min ({ n, src->bufferSize / 2, output (0)->bufferSize });
    poly_float* out = outputBuffer (0);
    const int sections = sharpCutoff ? 6 : 2;
    const poly_float* coefficients = sharpCutoff ? sharpHalfbandCoefficients() : halfbandCoefficients();
    for (int i = 0; i < n; ++i)
    {
        // Both samples are read before out[i] is written, and i never exceeds 2i, so source and
        // output may be the same buffer.
        const poly_float even = in[2 * i], odd = in[2 * i + 1];
        // (ch0 even, ch0 odd, ch1 even, ch1 odd): branch a takes the even samples.
        poly_float v (_mm_unpacklo_ps (even.value, odd.value));
        for (int j = 0; j < sections; ++j)
        {
            // First-order all-pass: y[n] = c * (x[n] - y[n-1]) + x[n-1]. A constant input settles
            // at y = x, so DC passes at unity gain.
            const poly_float y = (v - outputMemory[j]) * coefficients[j] + inputMemory[j];
            inputMemory[j] = v;
            outputMemory[j] = y;
            v = y;
        }
        const float left = 0.5f * (v[0] + v[1]), right = 0.5f * (v[2] + v[3]);
        out[i] = poly_float (left, right, left, right);
    }
}

void IirHalfbandDecimator::reset (poly_lane_mask)
{
    // Clears the six sections even when only two are in use, so a later change of sharpCutoff does
    // not pick up old samples.
    for (int j = 0; j < 6; ++j)
        inputMemory[j] = outputMemory[j] = 0.0f;
}

void Upsampler::processInput (const poly_float* audio, int n)
{
    const int factor = std::max (1, getOversampling());
    poly_float* out = outputBuffer (0);
    // Keeps factor * n writes inside the output. For factors above 1, audio must not be the output
    // buffer: with factor 2 the first pass already overwrites sample 1.
    n = std::min (n, output (0)->bufferSize / factor);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < factor; ++j)
            out[factor * i + j] = audio[i];
}

void Upsampler::process (int n) { processInput (inputBuffer (0), std::min (n, source (0)->bufferSize)); }

Decimator::Decimator() : ProcessorRouter (1, 1)
{
    // The stages work in place here at up to four times the own rate.
    output (0)->ensureBufferSize (kMaxBlock * kMaxOversampling);
    for (int i = 0; i < kMaxStages; ++i)
    {
        auto* s = new IirHalfbandDecimator();
        // Starting amounts are 4, 2 and 1; process replaces them for the stages it enables.
        s->setOversampleAmount (1 << (2 - i));
        addProcessor (s);
        stages[i] = s;
    }
}

void Decimator::init()
{
    // The cascade works in place in the decimator's own output buffer.
    stages[0]->replaceInput (input (0), 0);
    for (int i = 0; i < kMaxStages; ++i)
        stages[i]->replaceOutput (output (0), 0);
    for (int i = 1; i < kMaxStages; ++i)
        stages[i]->plug (output (0), 0);
    ProcessorRouter::init();
}

void Decimator::reset (poly_lane_mask mask)
{
    for (auto* s : stages)
        s->reset (mask);
}

void Decimator::process (int n)
{
    const Output* src = source (0);
    const int b = getSampleRate();
    int a = src->owner != nullptr ? src->owner->getSampleRate() : b;
    // A source without an owner has no rate to compare and counts as running at the own rate, so
    // it is copied like one that needs no reduction.
    if (src->owner == nullptr || b >= a)
    {
        poly_float* out = outputBuffer (0);
        const int count = std::min ({ n, src->bufferSize, output (0)->bufferSize });
        for (int i = 0; i < count; ++i)
            out[i] = src->buffer[i];
        return;
    }
    int halvings = 0;
    // Counts the halvings before the last one. From 176400 to 44100, a drops to 88200 and the loop
    // stops with halvings = 1, which gives two stages.
    while (b < a / 2)
    {
        a /= 2;
        ++halvings;
    }
    const int needed = std::min (halvings + 1, kMaxStages);
    // numActiveStages starts at -1, so the first reduction always configures the chain. Newly
    // needed stages are reset to keep old filter memory out of the signal.
    if (needed != numActiveStages)
    {
        for (int j = 0; j < needed; ++j)
            stages[j]->resetAll();
        numActiveStages = needed;
        const int last = needed - 1;
        for (int j = 0; j < kMaxStages; ++j)
        {
            stages[j]->setEnabled (j < needed);
            // Only the last stage gets the steep filter, since its transition band lies next to
            // the final Nyquist frequency.
            stages[j]->sharpCutoff = j == last;
            if (j < needed)
                stages[j]->setOversampleAmount (1 << (last - j));
        }
    }
    ProcessorRouter::process (n);
}

int reducedOversampling (int amount, int sampleRate)
{
    // Integer division: 96000 gives 2, so an amount of 4 becomes 2; 192000 gives 4, so it becomes
    // 1; 48000 gives 1 and changes nothing.
    int ratio = sampleRate / 44100;
    int reduced = std::max (1, amount);
    while (ratio > 1 && reduced > 1)
    {
        ratio /= 2;
        reduced /= 2;
    }
    return reduced;
}
} // namespace brvl_lumaro::rozoz
