/*
 * Smooths control values, switches modulation paths, measures the output and glides between notes.
 * The per-sample smoother turns itself off once its buffer is settled and set turns it on again,
 * while the block-rate one takes a single step per block. The switch does no work in process: set
 * and the oversampling change redirect its second output. Meter and glide keep their state from
 * block to block.
 */
#include "hosted/lumaro/engine/Smoothing.h"

#include <algorithm>
#include <cmath>

namespace brvl_lumaro::rozoz
{
float SmoothValue::decayPerSample (int sampleRate)
{
    // 1.442695 is 1 / ln 2, which turns the exponent of e into the power of two that fastPow2
    // expects.
    return fastPow2 (poly_float (-31.415928f / (float) std::max (1, sampleRate) * 1.442695f))[0];
}

void SmoothValue::set (poly_float v)
{
    // A settled smoother has disabled itself, so without this the new target would never be
    // approached.
    setEnabled (true);
    value = v;
}

void SmoothValue::process (int n)
{
    Output* out = output (0);
    poly_float* buffer = out->buffer;
    n = std::min (n, out->bufferSize);
    if (n <= 0)
        return;
    // Readers keep using the buffer after the switch-off, so its first and last samples must hold
    // the settled value too. The block that snaps still holds a ramp; the next one writes it flat,
    // and the one after that switches off.
    if (value.allEqual (current) && buffer[0].allEqual (current) && buffer[n - 1].allEqual (current))
    {
        setEnabled (false);
        return;
    }
    const poly_float d = decayPerSample (getSampleRate());
    poly_float c = current;
    for (int k = 0; k < n; ++k)
    {
        c = value + (c - value) * d;
        buffer[k] = c;
    }
    // A lane is finished when a whole block no longer changes its float value, or when it started
    // on the target.
    const poly_lane_mask finished = poly_lane_mask::equal (c, current) | poly_lane_mask::equal (current, value);
    if (finished.any())
    {
        // The last gap is closed by a straight ramp across the block instead of a jump; unfinished
        // lanes keep their one-pole samples.
        const poly_float from = current;
        for (int k = 0; k < n; ++k)
            buffer[k] = select (finished, from + (value - from) * ((float) (k + 1) / (float) n), buffer[k]);
        current = select (finished, value, c);
        // Samples beyond n get the end value as well, so a longer block later finds no old ones.
        for (int k = n; k < out->bufferSize; ++k)
            buffer[k] = current;
        return;
    }
    current = c;
}

void cr::SmoothValue::process (int n)
{
    // The block length is in the exponent, so two blocks of 64 decay as far as one of 128. The
    // rate is four times that of the per-sample smoother.
    const float d = fastPow2 (poly_float ((float) n * -125.66371f / (float) std::max (1, getSampleRate()) * 1.442695f))[0];
    current = value + (current - value) * d;
    outputBuffer (0)[0] = current;
}

ValueSwitch::ValueSwitch (poly_float initial) : cr::Value (initial)
{
    while (numOutputs() < 2)
        createOutput();
    // The router has nothing to run here, as set does the switching.
    state->enabled = false;
}

void ValueSwitch::pointAtSelected()
{
    if (numInputs() == 0)
        return;
    const Output* src = source (std::clamp (selected, 0, numInputs() - 1));
    Output* out = output (1);
    // Output 1 borrows the source's buffer without copying, so it has to be pointed again whenever
    // that buffer may have changed.
    out->buffer = src->buffer;
    out->bufferSize = src->bufferSize;
}

void ValueSwitch::set (poly_float v)
{
    rozoz::Value::set (v);
    const float lane0 = v[0];
    selected = toIndex (lane0, 0, std::max (0, numInputs() - 1));
    pointAtSelected();
    // Truncated value, not the limited index: -1 and 5 both switch on.
    const bool on = std::isnan (lane0) ? false : (lane0 <= -1.0f || lane0 >= 1.0f);
    for (Processor* p : switchedProcessors)
        p->setEnabled (on);
}

void ValueSwitch::setOversampleAmount (int amount)
{
    Processor::setOversampleAmount (amount);
    // process writes nothing, so output 0 has to be refilled here.
    fillOutput();
    for (int i = 0; i < numInputs(); ++i)
        if (const Input* in = input (i))
            if (in->source != nullptr && in->source->owner != nullptr)
                in->source->owner->setOversampleAmount (amount);
    // Comes last, once the sources have taken the new amount, so that output 1 gets their current
    // buffers.
    pointAtSelected();
}

void PeakMeter::process (int n)
{
    const poly_float* in = inputBuffer (0);
    n = std::min (n, source (0)->bufferSize);
    const int o = std::max (1, getOversampling());
    poly_float blockPeak;
    for (int k = 0; k < n; ++k)
        blockPeak = poly_float::max (blockPeak, poly_float::abs (in[k]));

    const float fast = ((float) (8096 * o) - 1.0f) / (float) (8096 * o);
    const float slow = ((float) (20000 * o) - 1.0f) / (float) (20000 * o);
    poly_float memory = peakMemory;
    for (int k = 0; k < n; ++k)
    {
        // A leaky sum: a constant input x settles at x * x * 8096 * o, which the division below
        // turns back into a mean.
        squareSum = squareSum * fast + in[k] * in[k];
        currentPeak *= fast;
        memory *= slow;
    }
    currentPeak = poly_float::max (currentPeak, blockPeak);

    const uint32_t hold = (uint32_t) (o * 50000);
    poly_float candidate;
    for (int lane = 0; lane < 4; ++lane)
    {
        if (currentPeak[lane] < memory[lane])
            samplesSinceMemory[lane] += (uint32_t) n;
        else
            samplesSinceMemory[lane] = 0;
        // The held peak stays undecayed until the level has been below it for the hold time, about
        // 1.1 s at 44.1 kHz; after that it falls by the slow factor.
        candidate.set (lane, samplesSinceMemory[lane] < hold ? peakMemory[lane] : memory[lane]);
    }
    peakMemory = poly_float::max (currentPeak, candidate);

    const poly_float rms = poly_float::sqrt (squareSum * (1.0f / (float) (8096 * o)));
    // Lanes 0 and 1 carry the peaks, lanes 2 and 3 the RMS of the same two channels.
    outputBuffer (0)[0] = poly_float (currentPeak[0], currentPeak[1], rms[0], rms[1]);
    outputBuffer (1)[0] = peakMemory;
}

void PeakMeter::clear()
{
    currentPeak = squareSum = peakMemory = 0.0f;
    for (auto& counter : samplesSinceMemory)
        counter = 0;
    outputBuffer (0)[0] = 0.0f;
    outputBuffer (1)[0] = 0.0f;
}

void PortamentoSlope::process (int n)
{
    const poly_float target = inputValue (kTarget);
    poly_float time = inputValue (kTime);
    bool gliding = false;
    for (int lane = 0; lane < 4; ++lane)
        gliding = gliding || time[lane] > 0.001f;
    if (! gliding)
    {
        // Marks the glide as complete, so that raising the time later does not resume an old one.
        position = 1.0f;
        outputBuffer()[0] = target;
        return;
    }
    const poly_lane_mask restarted = poly_lane_mask::equal (source (kVoiceEvent)->triggerValue, 2.0f);
    position = select (restarted, 0.0f, position);
    // Unless forced, a restart with exactly one note held goes straight to the target.
    if (inputValue (kForce)[0] == 0.0f)
        position = select (restarted & poly_lane_mask::equal (inputValue (kNotesHeld), 1.0f), 1.0f, position);

    const poly_float from = inputValue (kSource);
    const poly_float delta = target - from;
    // With scaling on, the time is per twelve notes: 0.2 s across 24 notes takes 0.4 s.
    if (inputValue (kScale)[0] != 0.0f)
        time = time * poly_float::abs (delta) * 0.083333336f;
    const poly_float rate = (float) std::max (1, getSampleRate());
    // A zero or non-finite time ends the glide at once.
    const poly_float step = (float) n / (rate * time);
    position = poly_float::clamp (position + step, 0.0f, 1.0f);
    // A NaN step is unequal to itself, and such a lane goes to the end.
    position = select (poly_lane_mask::equal (step, step), position, 1.0f);

    const poly_float slope = inputValue (kSlope);
    // Runs from 0 to 1 for any non-zero slope; slope 2 is already at about 0.73 halfway. Near zero
    // it tends to 0 / 0, hence the straight line below.
    const poly_float curved = (fastExp (-slope * position) - 1.0f) / (fastExp (-slope) - 1.0f);
    const poly_lane_mask straight = poly_lane_mask::lessThan (poly_float::abs (slope), 0.005f);
    outputBuffer()[0] = from + delta * select (straight, position, curved);
}
} // namespace brvl_lumaro::rozoz
