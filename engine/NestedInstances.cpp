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
} // namespace

bool isNestedInstanceType (const juce::String& typeId) noexcept { return typeId == "plugin.brimvale"; }

int getLiveNestedInstanceCount() noexcept { return liveCount().load(); }

NestedInstanceToken::NestedInstanceToken() noexcept { ++liveCount(); }

void NestedInstanceToken::release() noexcept
{
    if (held.exchange (false))
        --liveCount();
}
} // namespace brimvale
