#include "hosted/lumaro/dsp/RandomValues.h"

#include "hosted/lumaro/engine/Processor.h"

#include <cstdint>
#include <map>
#include <mutex>

namespace brvl_lumaro::rozoz
{
namespace
{
struct Cache
{
    std::mutex lock;
    // Every table built stays until the process ends: a seed asked for again
    // gets the same object, and building happens once per seed.
    std::map<int, std::shared_ptr<const RandomValues>> tables;
};

Cache& cache()
{
    static Cache c;
    return c;
}
} // namespace

RandomValues::RandomValues (int s) : seed (s), values (new poly_float[kSize])
{
    // The generator is made as every engine generator is, which takes a value
    // of the shared seed counter, and is then re-seeded with the requested
    // seed alone, so a table never depends on how many generators were made
    // before it (while the generators made after it see the counter moved on).
    RandomGenerator::takeSeed();
    std::mt19937 twister ((uint32_t) s);
    for (int i = 0; i < kSize; ++i)
        for (int lane = 0; lane < 4; ++lane)
            values[(size_t) i].set (lane, (float) (twister() >> 8) * (1.0f / 16777216.0f) * 2.0f - 1.0f);
}

std::shared_ptr<const RandomValues> RandomValues::getForSeed (int seed)
{
    Cache& c = cache();
    std::lock_guard<std::mutex> guard (c.lock);
    auto& entry = c.tables[seed];
    if (entry == nullptr)
        entry = std::make_shared<const RandomValues> (seed);
    return entry;
}

int RandomValues::numCachedTables()
{
    Cache& c = cache();
    std::lock_guard<std::mutex> guard (c.lock);
    return (int) c.tables.size();
}

RandomValuesHolder::RandomValuesHolder (std::shared_ptr<const RandomValues> initial) : owned (std::move (initial))
{
    current.store (owned.get());
    seed.store (owned != nullptr ? owned->getSeed() : 0, std::memory_order_relaxed);
}

void RandomValuesHolder::set (std::shared_ptr<const RandomValues> table)
{
    if (table == nullptr || table == owned)
        return;
    retired.push_back (std::move (owned));
    owned = std::move (table);
    current.store (owned.get());
    seed.store (owned->getSeed(), std::memory_order_relaxed);
    collect();
}

namespace
{
// Marks an acquire in progress: the audio thread may be about to read any
// table, so nothing is released.
const RandomValues* busy() { return reinterpret_cast<const RandomValues*> (uintptr_t (1)); }
} // namespace

const RandomValues* RandomValuesHolder::acquire() noexcept
{
    inUse.store (busy());
    const RandomValues* table = current.load();
    inUse.store (table);
    return table;
}

void RandomValuesHolder::collect()
{
    // Retired tables are unreachable once the audio thread reads the
    // current one or none at all.
    const RandomValues* reading = inUse.load();
    if (reading == nullptr || reading == owned.get())
        retired.clear();
}
} // namespace brvl_lumaro::rozoz
