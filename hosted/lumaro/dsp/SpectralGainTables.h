#pragma once

// Gain tables of the "Spectral Filter" and "Spectral Contrast" morphs: a
// cumulative harmonic weight, the filter's normalisation over amount and
// phase, and the contrast's log gain over amount, octave and level. All
// are built during static initialisation, never on the audio thread.

namespace brvl_lumaro::rozoz::spectral_gains
{
constexpr int kWeights = 2049;
constexpr int kNormRows = 41, kNormColumns = 17;
constexpr int kContrastLayers = 13, kContrastOctaves = 10, kContrastLevels = 40;

// W interpolated at harmonic position 2^x, W[i] = sum of n^-1.2 up to i.
float weightUpTo (float x);
float totalWeight();
// The weight up to 2^below and the weight of the harmonics above 2^above.
struct WeightPair { float below, above; };
WeightPair harmonicWeights (float below, float above);
// The filter's normalisation divisor B at (amount a, phase b), bilinear.
float normalisationTable (float a, float b);
// (min (8^-b, a) + 1) / B.
float filterNormalisation (float a, float b);
// e to the interpolated log gain of a harmonic of number n and level 0..1.
float contrastGain (float amount, float harmonic, float level);
} // namespace brvl_lumaro::rozoz::spectral_gains
