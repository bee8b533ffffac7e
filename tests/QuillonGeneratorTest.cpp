// The transwave generator that osc.transwave shares with Quillon: the
// oscillator's tables stay exactly what its saved seeds made.

#include "modules/osc/TranswaveModule.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
std::uint64_t hashTable (const TranswaveModule::Table& t, std::uint64_t h = 1469598103934665603ull)
{
    const auto mix = [&h] (std::uint32_t v) {
        for (int b = 0; b < 4; ++b)
        {
            h ^= (v >> (8 * b)) & 0xffu;
            h *= 1099511628211ull;
        }
    };
    mix ((std::uint32_t) t.frameCount);
    mix ((std::uint32_t) t.archetypeIndex);
    for (const auto& frame : t.frameData)
        for (int j = 0; j < 6; ++j)
            for (float v : frame.levels[(size_t) j])
            {
                std::uint32_t bits;
                std::memcpy (&bits, &v, sizeof bits);
                mix (bits);
            }
    return h;
}
} // namespace

// Patches of osc.transwave store only seeds: a table that changes by one bit
// changes every saved sound. The hashes cover the six levels of every frame
// and were taken before the generator was shared with Quillon.
TEST (QuillonGenerator, OscTranswaveTablesStayBitIdentical)
{
    const auto first = brimvale::transwave::generateTable (TranswaveModule::defaultSeed, 0, 0);
    std::uint64_t all = hashTable (*first);
    // Every archetype once, 16 frames each: sweeps, sparse picks, grit and
    // stretched partials all take part.
    for (int choice = 1; choice <= 12; ++choice)
        all = hashTable (*brimvale::transwave::generateTable (1000u + (std::uint32_t) choice, choice, 1), all);
    EXPECT_EQ (hashTable (*first), 15382643065205772948ull) << "the default table";
    EXPECT_EQ (all, 678849374172399266ull) << "the tables of every archetype";
}
