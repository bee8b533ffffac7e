#pragma once

// 16-bit PCM inside Lumaro's JSON, and the code of an effect order (a
// permutation of the nine effects as one factorial-base number).

#include <cstdint>

namespace brvl_lumaro
{
void int16ToFloat (float* destination, const int16_t* source, int count);
// Clamped to ±32767 and truncated; NaN gives -32767.
void floatToInt16 (int16_t* destination, const float* source, int count);
} // namespace brvl_lumaro

namespace brvl_lumaro::rozoz
{
constexpr int kNumEffects = 9;
constexpr int kMaxOrderCode = 362879; // 9! - 1

float encodeOrderToFloat (const int* order);
// Any stored code gives a permutation of 0..count-1: NaN and negative
// codes read as 0, codes of count! or more wrap.
void decodeFloatToOrder (int* order, float code, int count);
} // namespace brvl_lumaro::rozoz
