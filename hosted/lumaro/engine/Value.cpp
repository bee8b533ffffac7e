/*
 * Holds a constant in a processor's output and replays recorded blocks through a ring. A value
 * refills its buffer on construction, on set and on an oversampling change, so readers need no
 * process call first. A feedback's process records the input, and writeStoredOutput later plays it
 * back.
 */
#include "hosted/lumaro/engine/Value.h"

namespace brvl_lumaro::rozoz
{
Value::Value (poly_float initial, bool controlRate) : Processor (1, 1, controlRate), value (initial)
{
    fillOutput();
}

void Value::fillOutput()
{
    Output* out = output (0);
    for (int i = 0; i < out->bufferSize; ++i)
        out->buffer[i] = value;
}

void Value::process (int numSamples)
{
    // Lanes outside the trigger mask keep their value, and the whole block takes the result
    // whatever the trigger's offset.
    const Output* trigger = source (0);
    if (trigger->triggerMask.any())
        value = select (trigger->triggerMask, trigger->triggerValue, value);

    poly_float* out = outputBuffer (0);
    if (output (0)->isControlRate())
    {
        out[0] = value;
        return;
    }
    const int n = std::min (numSamples, output (0)->bufferSize);
    for (int i = 0; i < n; ++i)
        out[i] = value;
}

void Value::setOversampleAmount (int amount)
{
    Processor::setOversampleAmount (amount);
    fillOutput();
}

void Value::set (poly_float v)
{
    value = v;
    fillOutput();
}

void Feedback::process (int numSamples)
{
    const poly_float* in = inputBuffer (0);
    const int available = source (0)->bufferSize;
    for (int i = 0; i < numSamples; ++i)
    {
        ring[writeIndex] = in[std::min (i, available - 1)];
        writeIndex = (writeIndex + 1) % kRingSize;
    }
}

void Feedback::writeStoredOutput (int numSamples)
{
    poly_float* out = outputBuffer (0);
    const int n = std::min (numSamples, output (0)->bufferSize);
    // The remainder keeps its sign, so the ring size is added: writeIndex 10 and n 64 give -54,
    // then 74.
    const int start = ((writeIndex - n) % kRingSize + kRingSize) % kRingSize;
    for (int i = 0; i < n; ++i)
        out[i] = ring[(start + i) % kRingSize];
}

void cr::Feedback::reset (poly_lane_mask)
{
    lastValue = 0.0f;
    outputBuffer (0)[0] = 0.0f;
}
} // namespace brvl_lumaro::rozoz
