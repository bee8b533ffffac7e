/*
 * Applies queued changes to their targets; the limit is tested before dequeuing, so a change
 * beyond maxChanges stays queued.
 */
#include "hosted/lumaro/engine/ControlChangeQueue.h"

namespace brvl_lumaro::rozoz
{
int ControlChangeQueue::applyPending (int maxChanges)
{
    int applied = 0;
    Change c;
    while (applied < maxChanges && queue.try_dequeue (c))
    {
        // The downcast holds because only requestValue, which takes a Value*, queues kValue.
        if (c.kind == Change::kValue)
            static_cast<Value*> (c.target)->set (c.value);
        else
            c.target->setEnabled (c.enabled);
        ++applied;
    }
    return applied;
}
} // namespace brvl_lumaro::rozoz
