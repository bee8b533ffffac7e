#pragma once

// Spectra for the harmonic frame builder (`harmonicSumFrame`): each function
// is made with its parameters and maps a harmonic number to an amplitude, or
// for the phase functions to a phase in radians. Widths below 1e-6 count as
// 1e-6, tables are copied in (an index past their end reads 0, an empty phase
// table gives phase 0), so no function divides by zero or reads outside what
// it holds.
//
// Threads: any; the functions keep no state between calls.

#include <functional>
#include <vector>

namespace brvl_stormhold::stormhold
{
using Spectrum = std::function<double (int)>;

Spectrum sawSpectrum();
Spectrum squareSpectrum();
Spectrum triangleSpectrum();
Spectrum cosinePhase();
// `reference` is the harmonic count the softness rolls off over.
Spectrum softPulseSpectrum (double width, double reference, float softness);
// Shapes 0 sine, 1 triangle, 2 saw, 3 square; `shape` 0..2 blends into the next.
Spectrum shapeMorphSpectrum (int shape, double mix, double exponent, float evenFade);
Spectrum harmonicClusterSpectrum (double spacing, double width, float floor, int count);
Spectrum vowelFormantSpectrum (double formant1, double formant2, double width, float flatness);
// Tables indexed by harmonic; harmonics above 128 give 0.
Spectrum spectrumMorph (std::vector<double> a, std::vector<double> b, double mix, double tilt);
Spectrum drawbarSpectrum (double amount, float damping, float bump);
Spectrum gaussianSpectrum (double centre, double width);
Spectrum randomPhase (std::vector<double> phases); // 1024 phases, read at h mod 1024
Spectrum tableSpectrum (std::vector<double> amplitudes);
Spectrum cyclicTablePhase (std::vector<double> phases);
} // namespace brvl_stormhold::stormhold
