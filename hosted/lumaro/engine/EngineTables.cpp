/*
 * Holds the engine's constants in function-local statics, so the first call builds each one, even
 * with several threads calling, and later calls return the same address. The tangent tables are
 * filled by one template and read by a scalar and a four-lane cubic lookup that must stay in step.
 * The formant vowels are bundles of pointers to Value objects that one static owns, and the style
 * orders point in turn at those vowels.
 */
#include "hosted/lumaro/engine/EngineTables.h"

#include <algorithm>
#include <cmath>

namespace brvl_lumaro::rozoz
{
namespace
{
// Entry i holds the point (i - 1) / 2047, so entry 1 is x = 0 and entry 2048 is x = 1. Entry 0 and
// the last three are guard points that let the four-point read run at both ends without a bounds
// test.
template <typename Shape>
TangentTable makeTangentTable (Shape shape)
{
    TangentTable table;
    for (int i = 0; i < TangentTable::kEntries; ++i)
    {
        const float x = (float) (i - 1) / 2047.0f;
        table.entries[i] = std::tan (shape (x));
    }
    return table;
}
} // namespace

float TangentTable::lookup (float x) const
{
    // NaN is replaced first because std::clamp would pass it through, its comparisons all being
    // false.
    const float p = scale * std::clamp (std::isnan (x) ? 0.0f : x, 0.0f, 1.0f);
    // Rounds to the nearest entry, not down, so f runs from -0.5 to 0.5: p = 10.6 gives k = 11 and
    // f = -0.4. The four weights add up to 1 for any f, and at f = 0 the read returns entries[k +
    // 1] alone.
    const int k = toIndex (std::nearbyint (p), 0, 2048);
    const float f = p - (float) k;
    const float f2 = f * f, f3 = f2 * f;
    const float w0 = -0.5f * f3 + f2 - 0.5f * f;
    const float w1 = 1.5f * f3 - 2.5f * f2 + 1.0f;
    const float w2 = -1.5f * f3 + 2.0f * f2 + 0.5f * f;
    const float w3 = 0.5f * f3 - 0.5f * f2;
    return w0 * entries[k] + w1 * entries[k + 1] + w2 * entries[k + 2] + w3 * entries[k + 3];
}

poly_float TangentTable::lookup (poly_float x) const
{
    // The scalar read on four lanes at once (the filters call it per sample).
    const poly_float p = poly_float::clamp (x, 0.0f, 1.0f) * scale;
    __m128i k = _mm_cvtps_epi32 (p.value); // nearest, ties to even
    const __m128i top = _mm_set1_epi32 (2048);
    // SSE2 has no packed 32-bit minimum or maximum, so the limits are made from compares and
    // masks. They keep the unchecked loads below inside the table.
    k = _mm_or_si128 (_mm_and_si128 (_mm_cmpgt_epi32 (k, top), top), _mm_andnot_si128 (_mm_cmpgt_epi32 (k, top), k));
    const __m128i bottom = _mm_setzero_si128();
    k = _mm_andnot_si128 (_mm_cmplt_epi32 (k, bottom), k);
    alignas (16) int32_t idx[4];
    _mm_store_si128 ((__m128i*) idx, k);
    const poly_float f = p - poly_float (_mm_cvtepi32_ps (k));
    // Each load takes one lane's four neighbours, and the transpose regroups them so that a row
    // holds the same neighbour for all lanes. With k at most 2048 the last float read is entry
    // 2051, the end of the table.
    matrix rows (poly_float (_mm_loadu_ps (entries + idx[0])), poly_float (_mm_loadu_ps (entries + idx[1])),
                 poly_float (_mm_loadu_ps (entries + idx[2])), poly_float (_mm_loadu_ps (entries + idx[3])));
    rows.transpose();
    const poly_float f2 = f * f, f3 = f2 * f;
    const poly_float w0 = -0.5f * f3 + f2 - 0.5f * f;
    const poly_float w1 = 1.5f * f3 - 2.5f * f2 + 1.0f;
    const poly_float w2 = -1.5f * f3 + 2.0f * f2 + 0.5f * f;
    const poly_float w3 = 0.5f * f3 - 0.5f * f2;
    return w0 * rows.row0 + w1 * rows.row1 + w2 * rows.row2 + w3 * rows.row3;
}

const TangentTable& svfTangentTable()
{
    // The cap keeps the argument short of the pole of tan at pi / 2; the largest entry is about
    // 318.
    static const TangentTable table = makeTangentTable ([] (float x) { return 3.1415927f * std::min (x, 0.499f); });
    return table;
}

const TangentTable& ladderTangentTable()
{
    // For t >= 0 the ratio stays below 1, so no cap is needed: at x = 1 the argument is only about
    // 0.76.
    static const TangentTable table = makeTangentTable ([] (float x) {
        const float t = 3.1415927f * x;
        return t / (t + 1.0f);
    });
    return table;
}

const cr::Value& constantZero()
{
    static const cr::Value v (0.0f);
    return v;
}
const cr::Value& constantOne()
{
    static const cr::Value v (1.0f);
    return v;
}
const cr::Value& constantTwo()
{
    static const cr::Value v (2.0f);
    return v;
}

const FormantVowel& formantVowel (Vowel vowel)
{
    struct Row
    {
        float gain, resonance, centre;
    };
    // Rows are indexed by the Vowel enum (A, E, I, O, U) and must keep its order.
    static const Row rows[5][4] = {
        { { -2, 0.66f, 75.75523f }, { -8, 0.75f, 84.54547f }, { -9, 1, 100.08501f }, { -10, 1, 101.64573f } },
        { { 0, 0.66f, 67.34996f }, { -14, 0.75f, 92.39951f }, { -4, 1, 99.75523f }, { -14, 1, 103.34996f } },
        { { 0, 0.8f, 61.782593f }, { -15, 0.75f, 94.04955f }, { -17, 1, 101.038216f }, { -20, 1, 103.61837f } },
        { { -2, 0.7f, 67.34996f }, { -6, 0.75f, 79.34996f }, { -14, 1, 99.75523f }, { -14, 1, 101.038216f } },
        { { 0, 0.7f, 65.038216f }, { -20, 0.75f, 74.36951f }, { -17, 1, 100.40861f }, { -14, 1, 101.64573f } },
    };
    struct Tables
    {
        // Each Value has its own allocation, so growing the vector moves only the owners and the
        // raw pointers already stored in the bands stay valid.
        std::vector<std::unique_ptr<cr::Value>> values;
        FormantVowel vowels[5];
        Tables()
        {
            for (int v = 0; v < 5; ++v)
                for (int b = 0; b < 4; ++b)
                {
                    auto make = [this] (float x) {
                        values.push_back (std::make_unique<cr::Value> (x));
                        return values.back().get();
                    };
                    vowels[v].bands[b] = { make (rows[v][b].gain), make (rows[v][b].resonance), make (rows[v][b].centre) };
                }
        }
    };
    static const Tables tables;
    return tables.vowels[std::clamp ((int) vowel, 0, 4)];
}

const FormantVowel* const* formantVowelOrder (int style)
{
    // Four pointers a style, listed in the order the caller receives them; a style outside 0 and 1
    // is clamped, so 7 reads the second row.
    static const FormantVowel* const orders[2][4] = {
        { &formantVowel (kVowelA), &formantVowel (kVowelI), &formantVowel (kVowelU), &formantVowel (kVowelO) },
        { &formantVowel (kVowelA), &formantVowel (kVowelO), &formantVowel (kVowelI), &formantVowel (kVowelE) },
    };
    return orders[std::clamp (style, 0, 1)];
}

const poly_lane_int* reverbAllpassDelays()
{
    // The setr form puts its first number in lane 0, so lane 0 of the first vector is 1001.
    static const poly_lane_int table[4] = { _mm_setr_epi32 (1001, 799, 933, 876), _mm_setr_epi32 (895, 807, 907, 853),
                                            _mm_setr_epi32 (957, 1019, 711, 567), _mm_setr_epi32 (833, 779, 663, 997) };
    return table;
}

const poly_float* reverbFeedbackDelays()
{
    static const poly_float table[4] = { poly_float (6753.2f, 9278.4f, 7704.5f, 11328.5f),
                                         poly_float (9701.12f, 5512.5f, 8480.45f, 5638.65f),
                                         poly_float (3120.73f, 3429.5f, 3626.37f, 7713.52f),
                                         poly_float (4521.54f, 6518.97f, 5265.56f, 5630.25f) };
    return table;
}
} // namespace brvl_lumaro::rozoz
