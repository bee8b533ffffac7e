/*
 * Counts nested instances in a process-wide total and in one pool per patch tree, which a scope
 * leaves in a thread-local slot for joinNestedInstancePool to hand to processors built inside it.
 */
#include "engine/NestedInstances.h"

namespace brimvale
{
namespace
{
std::atomic<int>& liveCount() noexcept
{
    static std::atomic<int> count { 0 };
    return count;
}

std::shared_ptr<NestedInstancePool>& poolBeingBuilt()
{
    thread_local std::shared_ptr<NestedInstancePool> pool;
    return pool;
}
} // namespace

// The song workspace carries a whole inner engine too.
bool isNestedInstanceType (const juce::String& typeId) noexcept
{
    return typeId == "plugin.brimvale" || typeId == "plugin.pomerillgui" || typeId == "plugin.pomerillgui.mixer";
}

int getLiveNestedInstanceCount() noexcept { return liveCount().load(); }

std::shared_ptr<NestedInstancePool> joinNestedInstancePool()
{
    if (auto pool = poolBeingBuilt())
        return pool;
    // The new pool is not put in the slot, so two joins outside a scope count separately.
    return std::make_shared<NestedInstancePool>();
}

// Keeps the pool it replaces for the destructor, so scopes may nest as long as they end in reverse
// order.
ScopedNestedInstancePool::ScopedNestedInstancePool (std::shared_ptr<NestedInstancePool> pool)
    : saved (std::exchange (poolBeingBuilt(), std::move (pool)))
{
}

ScopedNestedInstancePool::~ScopedNestedInstancePool() { poolBeingBuilt() = std::move (saved); }

NestedInstanceToken::NestedInstanceToken (std::shared_ptr<NestedInstancePool> p) noexcept : pool (std::move (p))
{
    ++liveCount();
    if (pool != nullptr)
        ++pool->count;
}

void NestedInstanceToken::release() noexcept
{
    // Only the call that flips the flag subtracts, so release() followed by the destructor counts
    // once.
    if (held.exchange (false))
    {
        --liveCount();
        if (pool != nullptr)
            --pool->count;
    }
}
} // namespace brimvale
