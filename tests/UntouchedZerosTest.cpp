// Zero blocks that take their pages when written: what they read, copy and
// clear is exactly what a plain zeroed array would give, and the pages they
// hold are only the written ones.

#include "engine/UntouchedZeros.h"

#include "ResidentMemory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using brimvale::UntouchedZeros;
using brimvale::test::residentBytes;

namespace
{
bool allZeroBytes (const void* p, size_t bytes)
{
    const auto* b = static_cast<const unsigned char*> (p);
    for (size_t i = 0; i < bytes; ++i)
        if (b[i] != 0)
            return false;
    return true;
}

// A few values a ring holds, at places that straddle pages: a negative zero
// and a NaN are not zero bytes and must survive a copy.
std::vector<std::pair<size_t, float>> scattered (size_t count)
{
    std::vector<std::pair<size_t, float>> v { { 0, 1.0f },
                                              { 1023, -0.0f },
                                              { 1024, std::numeric_limits<float>::quiet_NaN() },
                                              { count / 2, -3.5f },
                                              { count - 1, 1.0e-38f } };
    return v;
}

constexpr size_t kBig = (size_t) 16 << 20; // floats: 64 MB
constexpr long long kSlack = 8 << 20;
} // namespace

TEST (UntouchedZeros, CopyAndClearGiveWhatAPlainZeroedArrayGivesAtEveryLength)
{
    // Below and above the length at which blocks are mapped, and lengths
    // that end inside a page.
    for (size_t count : { (size_t) 1, (size_t) 1000, (size_t) 16384 + 3, (size_t) 1 << 20, (size_t) 3 << 20 })
    {
        SCOPED_TRACE (count);
        UntouchedZeros<float> block (count);
        ASSERT_EQ (block.size(), count);
        EXPECT_TRUE (allZeroBytes (block.get(), count * sizeof (float)));

        std::vector<float> plain (count, 0.0f);
        for (auto [index, value] : scattered (count))
            if (index < count)
                block[index] = plain[index] = value;

        const auto copy = UntouchedZeros<float>::copyOf (block);
        ASSERT_EQ (copy.size(), count);
        EXPECT_EQ (std::memcmp (copy.get(), plain.data(), count * sizeof (float)), 0);

        block.zero();
        EXPECT_TRUE (allZeroBytes (block.get(), count * sizeof (float)));
        EXPECT_EQ (std::memcmp (copy.get(), plain.data(), count * sizeof (float)), 0) << "the copy is its own";
    }

    UntouchedZeros<float> empty;
    EXPECT_EQ (empty.size(), 0u);
    empty.zero();
    EXPECT_EQ (UntouchedZeros<float>::copyOf (empty).size(), 0u);
}

TEST (UntouchedZeros, ABlockHoldsOnlyThePagesWrittenIntoItOrItsCopy)
{
    if (residentBytes() == 0)
        GTEST_SKIP() << "the system cannot tell what this process holds here";

    const auto mappedBefore = brimvale::mappedZerosInUse();
    const auto before = residentBytes();
    UntouchedZeros<float> block (kBig);
    EXPECT_LT (residentBytes() - before, kSlack) << "made, nothing written";
    EXPECT_EQ (brimvale::mappedZerosInUse() - mappedBefore, kBig * sizeof (float)) << "counted whole";

    for (auto [index, value] : scattered (kBig))
        block[index] = value;
    // Reads of the untouched pages give zeros and take nothing.
    float sum = 0.0f;
    for (size_t i = 4096; i < kBig / 2; i += 4096)
        sum += block[i];
    EXPECT_EQ (sum, 0.0f);
    EXPECT_LT (residentBytes() - before, kSlack) << "five values written";

    {
        const auto copy = UntouchedZeros<float>::copyOf (block);
        EXPECT_EQ (std::memcmp (copy.get(), block.get(), kBig * sizeof (float)), 0);
        EXPECT_LT (residentBytes() - before, kSlack) << "a copy of five values";
    }

    block.zero();
    EXPECT_LT (residentBytes() - before, kSlack) << "cleared";

    // The measure sees pages when they are written: half the block.
    std::memset (block.get(), 1, kBig * sizeof (float) / 2);
    EXPECT_GT (residentBytes() - before, (long long) (kBig * sizeof (float) / 2) - kSlack);

    block = UntouchedZeros<float>();
    EXPECT_EQ (brimvale::mappedZerosInUse(), mappedBefore) << "given back";
}

TEST (UntouchedZeros, AVectorOfThemGrowsShrinksAndRegrowsAsAPlainVectorDoes)
{
    brimvale::UntouchedZerosVector<float> v;
    std::vector<float> plain;
    auto same = [&] (const char* step) {
        ASSERT_EQ (v.size(), plain.size()) << step;
        EXPECT_EQ (std::memcmp (v.data(), plain.data(), v.size() * sizeof (float)), 0) << step;
    };
    auto fillFrom = [&] (float start) {
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = plain[i] = start + (float) i;
    };

    v.resize (5000, 0.0f), plain.resize (5000, 0.0f);
    same ("sized with zeros");
    fillFrom (1.0f);
    // What was written past the new end must not come back when it regrows.
    v.resize (100), plain.resize (100);
    v.resize (5000), plain.resize (5000);
    same ("shrunk and regrown");
    fillFrom (-7.0f);
    v.resize (10, 0.0f), plain.resize (10, 0.0f);
    v.resize (300000, 0.0f), plain.resize (300000, 0.0f); // moves to a mapped block
    same ("grown past its block");
    v.assign (4000, 2.5f), plain.assign (4000, 2.5f);
    same ("assigned a value");
    v.push_back (-0.0f), plain.push_back (-0.0f);
    same ("a negative zero pushed");
    brimvale::assignZeros (v, 4001), plain.assign (4001, 0.0f);
    same ("zeros at the same length");
    fillFrom (3.0f);
    brimvale::assignZeros (v, 70000), plain.assign (70000, 0.0f);
    same ("zeros at a new length");
    fillFrom (4.0f);
    v.clear(), plain.clear();
    v.resize (70000), plain.resize (70000);
    same ("cleared and regrown");

    if (residentBytes() == 0)
        return;
    const auto before = residentBytes();
    brimvale::UntouchedZerosVector<float> big;
    big.resize (kBig, 0.0f);
    brimvale::assignZeros (big, kBig);
    brimvale::zeroWritten (big);
    EXPECT_LT (residentBytes() - before, kSlack) << "64 MB of zeros, sized and cleared";
}
