/*
 * Keeps an ordered list of processors, runs them block by block and puts feedback nodes where the
 * wiring forms a cycle. The shared global lists hold the prototypes; the local lists hold what
 * this router runs, either those prototypes or its own copies. Edits go to the global lists and
 * raise a shared change count, and a router whose own count differs rebuilds its local lists
 * before it next processes or changes rate. Cycles and ordering are found by walking back through
 * sources, which leaves epoch numbers on the processors as marks.
 */
#include "hosted/lumaro/engine/ProcessorRouter.h"

#include <algorithm>

namespace brvl_lumaro::rozoz
{
namespace
{
// Shared by all routers because the marks sit on the processors, which nested routers walk over
// too. A fresh number for each walk makes old marks stale without clearing them.
std::atomic<uint32_t> walkEpochs { 0 };

uint32_t nextWalkEpoch()
{
    // fetch_add returns the value before the addition. From 0xffffffff the sum wraps to 0, and the
    // second attempt gives 1.
    uint32_t e = walkEpochs.fetch_add (1, std::memory_order_relaxed) + 1;
    if (e == 0) // skip the "never visited" mark after a wrap
        e = walkEpochs.fetch_add (1, std::memory_order_relaxed) + 1;
    return e;
}
} // namespace

ProcessorRouter::ProcessorRouter (int numIns, int numOuts)
    : Processor (numIns, numOuts, false),
      globalOrder (std::make_shared<CircularQueue<Processor*>>()),
      globalReorder (std::make_shared<CircularQueue<Processor*>>()),
      globalFeedbackOrder (std::make_shared<std::vector<Feedback*>>()),
      globalChanges (std::make_shared<int> (0)),
      dependencyQueue (std::make_shared<std::vector<const Processor*>>())
{
    dependencyQueue->reserve (64);
}

// Takes the shared lists by pointer, then clones each prototype into the local lists. The maps are
// keyed by prototype and own the clone. The idle processors and the dependency queue are not taken
// over; isUpstream and reorder turn back on a clone before they need them.
ProcessorRouter::ProcessorRouter (const ProcessorRouter& other)
    : Processor (other),
      globalOrder (other.globalOrder),
      globalReorder (other.globalReorder),
      localOrder (other.globalOrder->slots()),
      globalFeedbackOrder (other.globalFeedbackOrder),
      globalChanges (other.globalChanges),
      localChanges (other.localChanges)
{
    for (int i = 0; i < globalOrder->size(); ++i)
    {
        Processor* g = globalOrder->at (i);
        Processor* c = g->clone();
        if (c == nullptr) // a processor that is never copied runs shared
        {
            localOrder.push_back (g);
            continue;
        }
        localOrder.push_back (c);
        processors[g] = { 0, std::unique_ptr<Processor> (c) };
    }
    localFeedbackOrder.reserve (globalFeedbackOrder->size());
    for (Feedback* g : *globalFeedbackOrder)
    {
        auto* c = static_cast<Feedback*> (g->clone());
        localFeedbackOrder.push_back (c);
        feedbackNodes[g] = { 0, std::unique_ptr<Feedback> (c) };
    }
}

ProcessorRouter::~ProcessorRouter() = default;

// Makes room ahead of need: with 8 slots it acts from 5 entries on and asks for 16.
void ProcessorRouter::growOrderQueue (CircularQueue<Processor*>& queue)
{
    const int c = queue.slots();
    if (queue.size() >= c - 3)
        queue.reserve ((c < 2 ? c + 3 : 2 * c + 1) - 1);
}

void ProcessorRouter::process (int numSamples)
{
    // Every buffer holds 128 samples per unit of oversampling; callers cut
    // longer blocks, and this keeps a mistake from writing past them.
    numSamples = std::clamp (numSamples, 0, kMaxBlock * std::max (1, state->oversampling));
    if (*globalChanges != localChanges)
        syncWithGlobalOrder();

    // Stored values go out before any processor runs, and the nodes get their process call after
    // the last one, so a reader inside a cycle finds what the node held from earlier.
    for (Feedback* node : localFeedbackOrder)
        node->writeStoredOutput (numSamples);

    // Takes out this router's oversampling so that each child can apply its own: 256 samples at
    // factor 2 give base 128, from which a child at factor 1 runs 128 and one at factor 4 runs
    // 512.
    const int base = std::max (1, numSamples / std::max (1, state->oversampling));
    const int count = localOrder.size();
    for (int i = 0; i < count; ++i)
    {
        Processor* p = localOrder.at (i);
        if (p->isEnabled())
            p->process (base * p->getOversampling());
    }

    // The two lists are paired by index, so the shorter one bounds the loop.
    const size_t nodes = std::min (localFeedbackOrder.size(), globalFeedbackOrder->size());
    for (size_t j = 0; j < nodes; ++j)
        if ((*globalFeedbackOrder)[j]->isEnabled())
            localFeedbackOrder[j]->process (numSamples);
}

void ProcessorRouter::init()
{
    state->initialised = true;
    for (int i = 0; i < localOrder.size(); ++i)
        localOrder.at (i)->init();
}

void ProcessorRouter::setSampleRate (int rate)
{
    // Scales the rate for this router only. The children below get the plain rate, since
    // Processor::setSampleRate multiplies by each one's own oversampling.
    Processor::setSampleRate (rate);
    // Synced first so that copies of newly added processors get the rate as well.
    if (*globalChanges != localChanges)
        syncWithGlobalOrder();
    for (int i = 0; i < localOrder.size(); ++i)
        localOrder.at (i)->setSampleRate (rate);
    for (Feedback* node : localFeedbackOrder)
        node->setSampleRate (rate);
}

void ProcessorRouter::setOversampleAmount (int amount)
{
    Processor::setOversampleAmount (amount);
    if (*globalChanges != localChanges)
        syncWithGlobalOrder();
    // Idle processors are in no order list, so they need a loop of their own.
    for (auto& idle : idleProcessors)
        idle.second->setOversampleAmount (amount);
    for (int i = 0; i < localOrder.size(); ++i)
        localOrder.at (i)->setOversampleAmount (amount);
    for (Feedback* node : localFeedbackOrder)
        node->setOversampleAmount (amount);
}

// Grows the queues before appendProcessor fills them. With room for 16 in the order and a scratch
// queue of 8 slots, the scratch is asked for 24. Ownership of p passes to this router.
void ProcessorRouter::addProcessor (Processor* p)
{
    growOrderQueue (*globalOrder);
    const int g = globalOrder->room();
    const int r = globalReorder->slots();
    if (g >= r - 1)
        globalReorder->reserve (r < g ? r + g : 2 * r);
    growOrderQueue (localOrder);
    if (dependencyQueue != nullptr && (int) dependencyQueue->capacity() < 2 * g)
        dependencyQueue->reserve ((size_t) (2 * g));
    appendProcessor (p);
}

void ProcessorRouter::appendProcessor (Processor* p)
{
    // Both counts rise together: this router updates its own local order below and stays in step,
    // while others sharing the global list fall behind and resync.
    ++*globalChanges;
    ++localChanges;
    p->setRouter (this);
    // An earlier setOversampleAmount reached only the processors present at that time, so p has to
    // catch up here.
    if (state->oversampling > 1)
        p->setOversampleAmount (state->oversampling);
    globalOrder->push_back (p);
    auto& entry = processors[p];
    // The map owns p from here on. Resetting a unique_ptr to the pointer it already holds would
    // delete p, hence the test.
    if (entry.second.get() != p)
        entry.second.reset (p);
    entry.first = 0;
    localOrder.push_back (p);
    // Replays the connections p got before it had this router. This needs p in processors already,
    // as both the walk and reorder look it up there.
    for (int i = 0; i < p->numInputs(); ++i)
        if (const Input* in = p->input (i))
            connect (p, in->source, i);
}

// Takes ownership without adding p to an order list, so process does not run it. Dependency walks
// still find it as a child.
void ProcessorRouter::holdProcessor (Processor* p)
{
    p->setRouter (this);
    auto& slot = idleProcessors[p];
    if (slot.get() != p)
        slot.reset (p);
}

void ProcessorRouter::removeProcessor (Processor* p)
{
    for (int i = 0; i < p->numInputs(); ++i)
        if (const Input* in = p->input (i))
            disconnect (p, in->source);
    ++*globalChanges;
    ++localChanges;
    globalOrder->remove (p);
    localOrder.remove (p);
    auto it = processors.find (p);
    if (it != processors.end())
    {
        // Gives p back to the caller undeleted. Copies held by other routers are destroyed at
        // their next sync.
        it->second.second.release();
        processors.erase (it);
    }
    p->setRouter (nullptr);
}

bool ProcessorRouter::isPerVoiceChild (const Processor*) const
{
    // The argument is not used: a child runs per voice when this router does. The question climbs
    // from parent to parent, and a router without a parent answers false.
    return router != nullptr && router->isPerVoiceChild (this);
}

ProcessorRouter* ProcessorRouter::nearestMonoRouter()
{
    if (! isPerVoiceChild (this) || router == nullptr)
        return this;
    return router->nearestMonoRouter();
}

void ProcessorRouter::resetFeedbackNodes (poly_lane_mask mask)
{
    for (Feedback* node : localFeedbackOrder)
        node->reset (mask);
}

// Takes ownership of node. The change count is not raised here; in connect, the plug just before
// has already raised it through reorder.
void ProcessorRouter::addFeedbackNode (Feedback* node)
{
    node->setRouter (this);
    globalFeedbackOrder->push_back (node);
    localFeedbackOrder.push_back (node);
    auto& entry = feedbackNodes[node];
    if (entry.second.get() != node)
        entry.second.reset (node);
    entry.first = 0;
}

void ProcessorRouter::removeFeedbackNode (Feedback* node)
{
    ++*globalChanges;
    ++localChanges;
    auto& global = *globalFeedbackOrder;
    global.erase (std::remove (global.begin(), global.end(), node), global.end());
    localFeedbackOrder.erase (std::remove (localFeedbackOrder.begin(), localFeedbackOrder.end(), node),
                              localFeedbackOrder.end());
    // Destroys the node, so nothing may still read its output and the caller's pointer is dead
    // afterwards.
    feedbackNodes.erase (node);
}

void ProcessorRouter::syncWithGlobalOrder()
{
    if (*globalChanges == localChanges)
        return;
    // The local order is rebuilt before old copies are dropped, so it no longer points at a copy
    // when that is destroyed.
    cloneAddedProcessors();
    dropRemovedProcessors();
    localChanges = *globalChanges;
}

void ProcessorRouter::cloneAddedProcessors()
{
    // Grows only when the order outgrew the list, so a resync allocates nothing.
    if (localOrder.room() < globalOrder->size())
        localOrder.reserve (globalOrder->room());
    localOrder.clear();
    const int count = globalOrder->size();
    for (int i = 0; i < count; ++i)
    {
        Processor* g = globalOrder->at (i);
        Processor* local = g;
        if (g->needsPerVoiceCopy())
        {
            auto& entry = processors[g];
            // Existing copies are kept, and with them their own fields; only a prototype without a
            // copy is cloned. If clone gives null, g itself stays in the list.
            if (entry.second == nullptr)
                entry.second.reset (g->clone());
            if (entry.second != nullptr)
                local = entry.second.get();
        }
        localOrder.push_back (local);
    }
    localFeedbackOrder.clear();
    for (Feedback* g : *globalFeedbackOrder)
    {
        auto& entry = feedbackNodes[g];
        if (entry.second == nullptr)
            entry.second.reset (static_cast<Feedback*> (g->clone()));
        localFeedbackOrder.push_back (entry.second.get());
    }
}

void ProcessorRouter::dropRemovedProcessors()
{
    // Entries still in the global lists are stamped with the current count, and the rest are
    // erased along with their copies. With mark 7, an entry left at 5 goes.
    const int mark = *globalChanges;
    for (int i = 0; i < globalOrder->size(); ++i)
    {
        auto it = processors.find (globalOrder->at (i));
        if (it != processors.end())
            it->second.first = mark;
    }
    for (auto it = processors.begin(); it != processors.end();)
        it = it->second.first != mark ? processors.erase (it) : std::next (it);

    for (Feedback* g : *globalFeedbackOrder)
    {
        auto it = feedbackNodes.find (g);
        if (it != feedbackNodes.end())
            it->second.first = mark;
    }
    for (auto it = feedbackNodes.begin(); it != feedbackNodes.end();)
        it = it->second.first != mark ? feedbackNodes.erase (it) : std::next (it);

    localFeedbackOrder.clear();
    for (Feedback* g : *globalFeedbackOrder)
    {
        auto it = feedbackNodes.find (g);
        if (it != feedbackNodes.end() && it->second.second != nullptr)
            localFeedbackOrder.push_back (it->second.second.get());
    }
}

// Climbs from p through its routers to the one registered here, idle ones included. For a
// processor inside a nested router that is the nested router; null means p lies outside this one.
Processor* ProcessorRouter::findDirectChild (const Processor* p) const
{
    while (p != nullptr)
    {
        auto* key = const_cast<Processor*> (p);
        if (processors.count (key) > 0 || idleProcessors.count (key) > 0)
            return key;
        p = p->getRouter();
    }
    return nullptr;
}

// Null when p is not registered here or has an entry without a copy.
Processor* ProcessorRouter::localCopyOf (const Processor* p)
{
    auto it = processors.find (const_cast<Processor*> (p));
    if (it == processors.end())
        return nullptr;
    return it->second.second.get();
}

// Walks breadth-first from p back through its sources and marks the direct child that holds each
// processor it reaches. If A reads B and B reads C, walking from A marks B and C.
void ProcessorRouter::collectDependencies (const Processor* p)
{
    dependencyEpoch = nextWalkEpoch();
    const uint32_t epoch = dependencyEpoch;
    auto& queue = *dependencyQueue;
    queue.clear();
    Processor* top = findDirectChild (p);
    queue.push_back (p);
    p->walkVisited = epoch;

    // Runs by index because push_back below lengthens the vector and may move it.
    for (size_t k = 0; k < queue.size(); ++k)
    {
        const Processor* item = queue[k];
        Processor* child = findDirectChild (item);
        // The sources of a processor outside this router are not followed. This router's own
        // feedback nodes are in neither map, so the walk stops at them and a cycle already cut is
        // not found again.
        if (child == nullptr)
            continue;
        child->walkDependency = epoch;
        const int count = std::min (item->numInputs(), item->numOwnedInputs());
        for (int i = 0; i < count; ++i)
        {
            const Output* src = item->ownedInput (i)->source;
            if (src == nullptr || src->owner == nullptr || src->owner->walkVisited == epoch)
                continue;
            // Marked when queued, not when taken out, so nothing is queued twice and a cycle ends
            // the walk.
            src->owner->walkVisited = epoch;
            queue.push_back (src->owner);
        }
    }
    // The child holding p was marked along the way but is not its own dependency. Zero is no valid
    // epoch, so it clears the mark.
    if (top != nullptr)
        top->walkDependency = 0;
}

// Tells whether p reads from candidate, directly or through others. candidate must be a direct
// child of this router, as only those are marked.
bool ProcessorRouter::isUpstream (const Processor* candidate, const Processor* p)
{
    if (candidate == nullptr || p == nullptr || isClone())
        return false;
    collectDependencies (p);
    return candidate->walkDependency == dependencyEpoch;
}

void ProcessorRouter::connect (Processor* destination, const Output* src, int index)
{
    // If B reads A and B's output is now plugged into A, then A is upstream of B. The new node
    // reads B, and A reads the node.
    if (src != nullptr && src->owner != nullptr && isUpstream (destination, src->owner))
    {
        auto* node = new cr::Feedback();
        node->plug (src, 0);
        // Comes back into connect with the node as the source's owner. The walk stops at the node
        // at once, so that call ends in reorder and makes no second node.
        destination->plug (node->output (0), index);
        addFeedbackNode (node);
        return;
    }
    reorder (destination);
}

void ProcessorRouter::disconnect (const Processor* destination, const Output* src)
{
    // Only a connection that closed a cycle can have a node to remove.
    if (src == nullptr || src->owner == nullptr || ! isUpstream (destination, src->owner))
        return;
    for (int i = 0; i < destination->numInputs(); ++i)
    {
        Input* in = destination->input (i);
        if (in == nullptr || in->source == nullptr || in->source->owner == nullptr)
            continue;
        auto it = feedbackNodes.find (in->source->owner);
        if (it == feedbackNodes.end() || it->second.second == nullptr)
            continue;
        // Only the node that closed this very connection goes; inputs fed
        // by other cycles keep their sources.
        if (it->second.second->source (0) == src)
        {
            // Unhooked first, because the next call destroys the node together with its output.
            in->source = &nullOutput();
            removeFeedbackNode (it->second.second.get());
        }
    }
}

// Moves p behind its dependencies in the shared order, here and in each router above, and keeps
// the others in their relative order. With A B C D, where A reads C and C reads B, the result is B
// C A D.
void ProcessorRouter::reorder (Processor* p)
{
    for (ProcessorRouter* r = this; r != nullptr; r = r->getRouter())
    {
        if (r->isClone())
            break;
        ++*r->globalChanges;
        ++r->localChanges;
        r->collectDependencies (p);
        const uint32_t epoch = r->dependencyEpoch;
        auto& order = *r->globalOrder;
        // Any dependency at all rewrites the order, an idle one too: p then
        // goes after what it reads from that is ordered, which may be nothing.
        bool anyDependency = false;
        for (int i = 0; i < order.size() && ! anyDependency; ++i)
            anyDependency = order.at (i) != p && order.at (i)->walkDependency == epoch;
        for (auto it = r->idleProcessors.begin(); it != r->idleProcessors.end() && ! anyDependency; ++it)
            anyDependency = it->first != p && it->first->walkDependency == epoch;
        // Nothing to move at this level, but a router above may hold dependencies, so the climb
        // goes on.
        if (! anyDependency)
            continue;

        auto& scratch = *r->globalReorder;
        if (scratch.room() < order.size())
            scratch.reserve (order.size());
        scratch.clear();
        for (int i = 0; i < order.size(); ++i)
            if (order.at (i) != p && order.at (i)->walkDependency == epoch)
                scratch.push_back (order.at (i));
        // In a router above, p is not registered. The child that holds it has its mark cleared and
        // so comes with the last group, still behind the dependencies.
        if (r->processors.count (p) > 0)
            scratch.push_back (p);
        for (int i = 0; i < order.size(); ++i)
            if (order.at (i) != p && order.at (i)->walkDependency != epoch)
                scratch.push_back (order.at (i));
        // Each entry went into scratch exactly once, so the sizes match and the order can be
        // overwritten in place.
        for (int i = 0; i < scratch.size(); ++i)
            order.at (i) = scratch.at (i);
    }
}
} // namespace brvl_lumaro::rozoz
