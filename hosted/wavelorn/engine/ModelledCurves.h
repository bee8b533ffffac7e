#pragma once

// The modelled voice render's measured curves: piecewise linear through
// their breakpoints (some in the logarithm of the values), held flat beyond
// the ends. Pure functions, safe on any thread; the render calls them per
// voice and sample, so none of them allocates.

namespace brvl_wavelorn::modelled
{

// Envelopes: the filter envelope's attack (ms) and the decay and release
// time table (ms), both of the 0..127 value.
float filterEnvAttackMs (float x) noexcept;
float decayTimeMs (float x) noexcept;

// Pitch: LFO 3's depth (semitones) of its amount x 127, and the filter
// envelope's reach into oscillator 2 (semitones) of |amount| x 64.
float lfo3DepthSemitones (float x) noexcept;
float filterEnvPitchDepth (float z) noexcept;

// The FM depth of the amount x 127.
float fmDepth (float x) noexcept;

// Mixer: the oscillator balance curves, the ring modulator's depth, the
// noise level, the punch of the intensity, all of a 0..127 value; the LFO 1
// gain's rest level and swing of |amount|.
float balanceCurve1 (float x) noexcept;
float balanceCurve2 (float x) noexcept;
float ringDepth (float x) noexcept;
float noiseLevel (float x) noexcept;
float punchCurve (float x) noexcept;
float lfoGainRest (float e) noexcept;
float lfoGainSwing (float e) noexcept;

// The noise colour c (0..127): below 64 a low-pass, from 64 a high-pass,
// each with its cutoff (Hz) and make-up gain (dB).
float noiseLowPassHz (float c) noexcept;
float noiseLowPassDb (float c) noexcept;
float noiseHighPassHz (float c) noexcept;
float noiseHighPassDb (float c) noexcept;

// Filter 1's ladder: the stage cutoff's factor c5 of the cutoff, and the
// first stage's drive: its scale by cutoff, and its rise with resonance above
// 96 (to `driveOnset` at 112 and `driveTop` at 127), both by cutoff.
float ladderStageFactor (float cutoff) noexcept;
float driveCutoffScale (float cutoff) noexcept;
float driveOnset (float cutoff) noexcept;
float driveTop (float cutoff) noexcept;

// The bit reducer's step of b = drive x 127, before its 0.7071.
float bitReducerStep (float b) noexcept;

} // namespace brvl_wavelorn::modelled
