/*
 * Wraps SSE registers in value types so that arithmetic, comparison and selection work on four
 * lanes at once. Comparing two poly_floats gives a poly_lane_mask, and select and maskLanes use
 * such a mask in place of a branch. Single lanes are read and written through memory, so inner
 * loops do better with whole registers. The scalar helpers at the end turn floats into ints and
 * deal with NaN and out-of-range values before the cast, which would be undefined for them.
 */
#pragma once

// Four-lane SIMD values: lanes 0/1 are left/right of the first voice of a
// pair, lanes 2/3 of the second. SSE2 only.

#include <emmintrin.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace brvl_lumaro::rozoz
{
struct poly_lane_mask;

struct alignas (16) poly_float
{
    __m128 value;

    poly_float() : value (_mm_setzero_ps()) {}
    poly_float (float v) : value (_mm_set1_ps (v)) {}
    poly_float (__m128 v) : value (v) {}
    poly_float (float a, float b, float c, float d) : value (_mm_setr_ps (a, b, c, d)) {}

    // Returns a copy, so a lane is written with set. The index wraps: lane 5 reads lane 1.
    float operator[] (int lane) const
    {
        alignas (16) float f[4];
        _mm_store_ps (f, value);
        return f[lane & 3];
    }
    void set (int lane, float v)
    {
        alignas (16) float f[4];
        _mm_store_ps (f, value);
        f[lane & 3] = v;
        value = _mm_load_ps (f);
    }

    poly_float& operator+= (poly_float o) { value = _mm_add_ps (value, o.value); return *this; }
    poly_float& operator-= (poly_float o) { value = _mm_sub_ps (value, o.value); return *this; }
    poly_float& operator*= (poly_float o) { value = _mm_mul_ps (value, o.value); return *this; }
    poly_float& operator/= (poly_float o) { value = _mm_div_ps (value, o.value); return *this; }

    friend poly_float operator+ (poly_float a, poly_float b) { return _mm_add_ps (a.value, b.value); }
    friend poly_float operator- (poly_float a, poly_float b) { return _mm_sub_ps (a.value, b.value); }
    friend poly_float operator* (poly_float a, poly_float b) { return _mm_mul_ps (a.value, b.value); }
    friend poly_float operator/ (poly_float a, poly_float b) { return _mm_div_ps (a.value, b.value); }
    // Subtracts from zero instead of flipping the sign bit, so a lane of +0 stays +0.
    poly_float operator-() const { return _mm_sub_ps (_mm_setzero_ps(), value); }

    // minps gives its second operand when either is NaN: min (NaN, b) is b, but min (a, NaN) is
    // NaN. max behaves the same way.
    static poly_float min (poly_float a, poly_float b) { return _mm_min_ps (a.value, b.value); }
    static poly_float max (poly_float a, poly_float b) { return _mm_max_ps (a.value, b.value); }
    // Clears the sign bit; a NaN lane stays NaN.
    static poly_float abs (poly_float a) { return _mm_and_ps (a.value, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff))); }
    static poly_float sqrt (poly_float a) { return _mm_sqrt_ps (a.value); }
    // Lanes (2, 3, 0, 1): the other voice of the pair.
    static poly_float swapVoices (poly_float a) { return _mm_shuffle_ps (a.value, a.value, _MM_SHUFFLE (1, 0, 3, 2)); }
    // Lanes (1, 0, 3, 2): the other channel of each voice.
    static poly_float swapStereo (poly_float a) { return _mm_shuffle_ps (a.value, a.value, _MM_SHUFFLE (2, 3, 0, 1)); }

    // NaN-free clamp: a NaN lane becomes lo.
    static poly_float clamp (poly_float x, float lo, float hi)
    {
        // maxps returns its second operand when either is NaN.
        return _mm_min_ps (_mm_set1_ps (hi), _mm_max_ps (x.value, _mm_set1_ps (lo)));
    }
    float sum() const { return (*this)[0] + (*this)[1] + (*this)[2] + (*this)[3]; }
    // A NaN lane is unequal even to itself, so one NaN in either value makes this false.
    bool allEqual (poly_float o) const { return _mm_movemask_ps (_mm_cmpeq_ps (value, o.value)) == 0xf; }
    bool anyNonFinite() const;
};

// A lane must be all ones or all zeros. select and maskLanes work bit by bit while bits() reads
// only the top bit of a lane, so they would disagree about a partly set one.
struct alignas (16) poly_lane_mask
{
    __m128i value;

    poly_lane_mask() : value (_mm_setzero_si128()) {}
    poly_lane_mask (__m128i v) : value (v) {}
    poly_lane_mask (bool a, bool b, bool c, bool d)
        : value (_mm_setr_epi32 (a ? -1 : 0, b ? -1 : 0, c ? -1 : 0, d ? -1 : 0)) {}

    static poly_lane_mask all() { return _mm_set1_epi32 (-1); }
    static poly_lane_mask none() { return _mm_setzero_si128(); }
    static poly_lane_mask equal (poly_float a, poly_float b) { return _mm_castps_si128 (_mm_cmpeq_ps (a.value, b.value)); }
    // For a NaN lane this is set and the other comparisons are clear, so ~lessThan is not the same
    // as greaterOrEqual.
    static poly_lane_mask notEqual (poly_float a, poly_float b) { return _mm_castps_si128 (_mm_cmpneq_ps (a.value, b.value)); }
    static poly_lane_mask lessThan (poly_float a, poly_float b) { return _mm_castps_si128 (_mm_cmplt_ps (a.value, b.value)); }
    static poly_lane_mask greaterThan (poly_float a, poly_float b) { return _mm_castps_si128 (_mm_cmpgt_ps (a.value, b.value)); }
    static poly_lane_mask greaterOrEqual (poly_float a, poly_float b) { return _mm_castps_si128 (_mm_cmpge_ps (a.value, b.value)); }

    bool lane (int i) const { return (bits() >> (i & 3)) & 1; }
    // Lane 0 goes to bit 0: laneMaskLeft() gives 5 and laneMaskSecondVoice() gives 12.
    int bits() const { return _mm_movemask_ps (_mm_castsi128_ps (value)); }
    bool any() const { return bits() != 0; }

    friend poly_lane_mask operator| (poly_lane_mask a, poly_lane_mask b) { return _mm_or_si128 (a.value, b.value); }
    friend poly_lane_mask operator& (poly_lane_mask a, poly_lane_mask b) { return _mm_and_si128 (a.value, b.value); }
    poly_lane_mask operator~() const { return _mm_xor_si128 (value, _mm_set1_epi32 (-1)); }
    poly_lane_mask& operator|= (poly_lane_mask o) { value = _mm_or_si128 (value, o.value); return *this; }
};

struct alignas (16) poly_lane_int
{
    __m128i value;
    poly_lane_int() : value (_mm_setzero_si128()) {}
    poly_lane_int (__m128i v) : value (v) {}
    explicit poly_lane_int (int v) : value (_mm_set1_epi32 (v)) {}
    int operator[] (int lane) const
    {
        alignas (16) int32_t f[4];
        _mm_store_si128 ((__m128i*) f, value);
        return f[lane & 3];
    }
};

// Where the mask is set take a, else b.
inline poly_float select (poly_lane_mask m, poly_float a, poly_float b)
{
    // Both choices are computed beforehand and merged bitwise. With the left mask, a = 1 and b = 2
    // give (1, 2, 1, 2).
    const __m128 mm = _mm_castsi128_ps (m.value);
    return _mm_or_ps (_mm_and_ps (mm, a.value), _mm_andnot_ps (mm, b.value));
}
inline poly_lane_int select (poly_lane_mask m, poly_lane_int a, poly_lane_int b)
{
    return _mm_or_si128 (_mm_and_si128 (m.value, a.value), _mm_andnot_si128 (m.value, b.value));
}
// Lanes outside the mask become +0, even where v held NaN or infinity.
inline poly_float maskLanes (poly_float v, poly_lane_mask m) { return _mm_and_ps (v.value, _mm_castsi128_ps (m.value)); }

inline bool poly_float::anyNonFinite() const
{
    // A lane is finite when x - x == 0 (inf - inf and NaN give NaN).
    const __m128 d = _mm_sub_ps (value, value);
    return _mm_movemask_ps (_mm_cmpeq_ps (d, d)) != 0xf;
}

// The one conversion from a float to a table index: NaN and anything below
// lo give lo, anything above hi gives hi, the rest truncates toward zero.
inline int toIndex (float v, int lo, int hi)
{
    // Written as a negated >= because NaN fails every ordered comparison; testing v < lo would let
    // NaN through to the cast.
    if (! (v >= (float) lo))
        return lo;
    if (v >= (float) hi)
        return hi;
    // v now lies between lo and hi, so the cast is defined. With the range 0 to 7, 2.9 gives 2,
    // while 7.0 has already returned.
    return (int) v;
}
// Rounded (halves away from zero) form of toIndex.
inline int toRoundedIndex (float v, int lo, int hi)
{
    // Plus infinity gives hi; minus infinity and NaN give lo.
    if (! std::isfinite (v))
        return std::isnan (v) || v < 0 ? lo : hi;
    // The half pushes away from zero and toIndex then truncates: 2.5 becomes 3.0 and gives 3, -2.5
    // becomes -3.0 and gives -3.
    return toIndex (v < 0.0f ? v - 0.5f : v + 0.5f, lo, hi);
}
// Finite integer of a float for arithmetic (not a table index): NaN gives 0.
inline int toClampedInt (float v, int lo = -(1 << 30), int hi = 1 << 30)
{
    // Tested first because toIndex would turn NaN into lo, by default -(1 << 30). The 0 comes back
    // even when it lies outside lo to hi.
    if (std::isnan (v))
        return 0;
    return toIndex (v, lo, hi);
}

// Lane constants.
inline poly_lane_mask laneMaskAll() { return poly_lane_mask::all(); }
inline poly_lane_mask laneMaskLeft() { return poly_lane_mask (true, false, true, false); }
inline poly_lane_mask laneMaskRight() { return poly_lane_mask (false, true, false, true); }
inline poly_lane_mask laneMaskFirstVoice() { return poly_lane_mask (true, true, false, false); }
inline poly_lane_mask laneMaskSecondVoice() { return poly_lane_mask (false, false, true, true); }
inline poly_float leftOnes() { return poly_float (1.0f, 0.0f, 1.0f, 0.0f); }
inline poly_float rightOnes() { return poly_float (0.0f, 1.0f, 0.0f, 1.0f); }
// Multiplying by this negates the right lanes: m + s * stereoSplit() has m + s on the left and m -
// s on the right.
inline poly_float stereoSplit() { return poly_float (1.0f, -1.0f, 1.0f, -1.0f); }

// Four poly_float rows, transposed in place.
struct matrix
{
    poly_float row0, row1, row2, row3;
    matrix (poly_float a, poly_float b, poly_float c, poly_float d) : row0 (a), row1 (b), row2 (c), row3 (d) {}
    void transpose() { _MM_TRANSPOSE4_PS (row0.value, row1.value, row2.value, row3.value); }
    // Adds lane by lane. After transpose, lane 0 is the sum of the four lanes of the first row
    // passed in, lane 1 that of the second, and so on.
    poly_float sumRows() const { return row0 + row1 + row2 + row3; }
};
} // namespace brvl_lumaro::rozoz
