#pragma once

// Every card that runs a whole second instance of the system ("plugin.brimvale")
// holds a token while it is part of a patch. The tokens of all patch trees in
// the process are counted, so nesting stays bounded in width as well as depth.
// Any thread may take or release a token.

#include <juce_core/juce_core.h>

#include <atomic>

namespace brimvale
{
bool isNestedInstanceType (const juce::String& typeId) noexcept;

// Nested instances alive in patches of this process.
int getLiveNestedInstanceCount() noexcept;

class NestedInstanceToken
{
public:
    NestedInstanceToken() noexcept;
    ~NestedInstanceToken() { release(); }

    // Gives the token back once; later calls do nothing.
    void release() noexcept;

    NestedInstanceToken (const NestedInstanceToken&) = delete;
    NestedInstanceToken& operator= (const NestedInstanceToken&) = delete;

private:
    std::atomic<bool> held { true };
};
} // namespace brimvale
