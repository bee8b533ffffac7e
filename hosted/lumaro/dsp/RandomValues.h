#pragma once

// Fixed tables of random four-lane values, one per seed, shared by every
// user of that seed. A table is built on the first request for its seed and
// kept until the process ends.

#include "hosted/lumaro/engine/PolyFloat.h"

#include <atomic>
#include <memory>
#include <vector>

namespace brvl_lumaro::rozoz
{
class RandomValues
{
public:
    static constexpr int kSize = 4360;

    // Any thread but the audio thread (locks and may allocate).
    static std::shared_ptr<const RandomValues> getForSeed (int seed);
    // Number of tables built so far.
    static int numCachedTables();

    const poly_float* data() const { return values.get(); }
    const poly_float& operator[] (int index) const { return values[(size_t) index]; }
    int getSeed() const { return seed; }

    explicit RandomValues (int seed);

private:
    int seed;
    std::unique_ptr<poly_float[]> values;
};

// An oscillator's table slot. The message thread sets tables; the audio
// thread reads the current one once per frame render through acquire().
// A replaced table is released on the message thread only, and only once
// the audio thread has moved past it.
class RandomValuesHolder
{
public:
    explicit RandomValuesHolder (std::shared_ptr<const RandomValues> initial = RandomValues::getForSeed (4));
    RandomValuesHolder (const RandomValuesHolder&) = delete;
    RandomValuesHolder& operator= (const RandomValuesHolder&) = delete;

    void set (std::shared_ptr<const RandomValues> table);
    // Audio thread: lock free, never frees. The table stays valid until
    // release() or the next acquire().
    const RandomValues* acquire() noexcept;
    void release() noexcept { inUse.store (nullptr); }
    // Message thread: drops a retired table the audio thread no longer reads.
    void collect();
    std::shared_ptr<const RandomValues> get() const { return owned; }
    // Any thread: the seed of the current table.
    int currentSeed() const noexcept { return seed.load (std::memory_order_relaxed); }

private:
    std::shared_ptr<const RandomValues> owned;
    std::vector<std::shared_ptr<const RandomValues>> retired;
    std::atomic<const RandomValues*> current { nullptr };
    std::atomic<const RandomValues*> inUse { nullptr };
    std::atomic<int> seed { 0 };
};
} // namespace brvl_lumaro::rozoz
