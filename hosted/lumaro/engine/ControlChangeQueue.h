#pragma once

// Control writes and enable flags from the message or host thread reach
// the engine through this queue; the audio thread applies them at the
// start of a block, so a block never sees a half-written control and
// only the audio thread flips a processor's enabled flag.

#include "hosted/lumaro/engine/Value.h"

#include <concurrentqueue/concurrentqueue.h>

namespace brvl_lumaro::rozoz
{
class ControlChangeQueue
{
public:
    explicit ControlChangeQueue (size_t capacity = 4096) : queue (capacity) {}

    // Any thread.
    bool requestValue (Value* control, poly_float value) { return push ({ control, value, Change::kValue, false }); }
    bool requestEnabled (Processor* processor, bool enabled) { return push ({ processor, 0.0f, Change::kEnabled, enabled }); }

    // Audio thread, at block start: applies what is queued, in order.
    int applyPending (int maxChanges = 1 << 20);
    size_t approximateSize() const { return queue.size_approx(); }

private:
    struct Change
    {
        enum Kind { kValue, kEnabled };
        Processor* target;
        poly_float value;
        Kind kind;
        bool enabled;
    };
    bool push (const Change& c) { return c.target != nullptr && queue.enqueue (c); }

    moodycamel::ConcurrentQueue<Change> queue;
};
} // namespace brvl_lumaro::rozoz
