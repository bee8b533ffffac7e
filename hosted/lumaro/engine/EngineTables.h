#pragma once

// Fixed tables and shared constants of the engine, each built once on
// first use (so they exist whatever the order of static start-up).

#include "hosted/lumaro/engine/Value.h"

namespace brvl_lumaro::rozoz
{
// tan over a normalised frequency, 2052 entries plus the read scale 2048.
struct TangentTable
{
    static constexpr int kEntries = 2052;
    float entries[kEntries];
    float scale = 2048.0f;

    // Catmull-Rom read at x = frequency / sample rate; NaN reads x = 0.
    float lookup (float x) const;
    poly_float lookup (poly_float x) const;
};
const TangentTable& svfTangentTable();    // tan (pi · min (x, 0.499))
const TangentTable& ladderTangentTable(); // tan (t / (t + 1)), t = pi · x

// Constant values to plug into inputs; never changed.
const cr::Value& constantZero();
const cr::Value& constantOne();
const cr::Value& constantTwo();

struct FormantBand
{
    const cr::Value* gain;
    const cr::Value* resonance;
    const cr::Value* centre;
};
struct FormantVowel
{
    FormantBand bands[4];
};
enum Vowel { kVowelA, kVowelE, kVowelI, kVowelO, kVowelU };
const FormantVowel& formantVowel (Vowel v);
// The four corner vowels of each formant style.
const FormantVowel* const* formantVowelOrder (int style);

// Reverb delay lengths and the render kernels' lane constants.
const poly_lane_int* reverbAllpassDelays(); // 4 vectors
const poly_float* reverbFeedbackDelays();   // 4 vectors
inline poly_lane_int mask21Bits() { return poly_lane_int (2097151); }
inline poly_float twoToThe29() { return poly_float (536870912.0f); }
inline poly_lane_int int48Lanes() { return poly_lane_int (48); }
} // namespace brvl_lumaro::rozoz
