#pragma once

// Every card that runs a whole second instance of the system ("plugin.brimvale")
// holds a token while it is part of a patch. The tokens of one patch tree (a
// top-level processor and everything nested below it) are counted together,
// so nesting stays bounded in width as well as depth; a separate tree, such
// as a render's private copy of the patch, counts on its own. Any thread may
// take or release a token.

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace brimvale
{
bool isNestedInstanceType (const juce::String& typeId) noexcept;

// Nested instances alive in patches of this process, every tree together.
int getLiveNestedInstanceCount() noexcept;

// The count of one patch tree.
class NestedInstancePool
{
public:
    int getCount() const noexcept { return count.load(); }

private:
    friend class NestedInstanceToken;
    std::atomic<int> count { 0 };
};

// The pool of the patch whose add operation is building a processor on this
// thread, else a new one: what a processor joins when it is made.
std::shared_ptr<NestedInstancePool> joinNestedInstancePool();

// Hands `pool` to the processors built on this thread while it lives.
class ScopedNestedInstancePool
{
public:
    explicit ScopedNestedInstancePool (std::shared_ptr<NestedInstancePool> pool);
    ~ScopedNestedInstancePool();

    ScopedNestedInstancePool (const ScopedNestedInstancePool&) = delete;
    ScopedNestedInstancePool& operator= (const ScopedNestedInstancePool&) = delete;

private:
    std::shared_ptr<NestedInstancePool> saved;
};

class NestedInstanceToken
{
public:
    explicit NestedInstanceToken (std::shared_ptr<NestedInstancePool> pool) noexcept;
    ~NestedInstanceToken() { release(); }

    // Gives the token back once; later calls do nothing.
    void release() noexcept;

    NestedInstanceToken (const NestedInstanceToken&) = delete;
    NestedInstanceToken& operator= (const NestedInstanceToken&) = delete;

private:
    std::shared_ptr<NestedInstancePool> pool;
    std::atomic<bool> held { true };
};
} // namespace brimvale
