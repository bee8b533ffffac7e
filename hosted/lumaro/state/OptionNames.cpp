/*
 * Turns a stored choice value into its display text and holds the lists it is looked up in. A list
 * is wrapped together with its length by options() in the header, and nameFor then checks the
 * value against that length before indexing. Order is therefore part of the data: moving an entry
 * changes the text shown for values already stored. The lists are constant and the lookup changes
 * nothing.
 */
#include "hosted/lumaro/state/OptionNames.h"

#include <cmath>

namespace brvl_lumaro
{
// Returns the table's own pointer, or null when no entry fits, so callers must test the result.
// With offOnNames, 1.9 gives "On" and 2.0 gives null.
const char* OptionNames::nameFor (float value) const
{
    // All checks come before the cast, because converting NaN or an out-of-range float to int is
    // undefined. Negative values are refused here, as -0.5 would otherwise truncate to entry 0.
    if (empty() || ! std::isfinite (value) || value < 0.0f || value >= (float) count)
        return nullptr;
    return names[(int) value];
}
} // namespace brvl_lumaro

namespace brvl_lumaro::rozoz
{
const char* const offOnNames[2] = { "Off", "On" };
const char* const wavetableViewNames[3] = { "3D", "2D", "SP" };
// Entry i stands for 2 to the power i: value 3 shows "8x".
const char* const oversamplingNames[4] = { "1x", "2x", "4x", "8x" };
const char* const delayStyleNames[4] = { "Mono", "Stereo", "Ping Pong", "Mid Ping Pong" };
const char* const compressorBandNames[4] = { "Multiband", "Low Band", "High Band", "Single Band" };
const char* const presetStyleNames[9] = { "Bass", "Lead", "Keys", "Pad", "Percussion", "Sequence", "Experiment", "SFX", "Template" };
const char* const unisonStackNames[13] = { "Unison", "Center Drop 12", "Center Drop 24", "Octave", "Octave + 7", "2x Octave", "Power Chord", "2x Power Chord", "Major Chord", "Minor Chord", "Harmonics", "Odd Harmonics", "Sub Harmonics" };
const char* const analogFilterStyleNames[5] = { "12dB", "24dB", "Notch Blend", "Notch Spread", "B/P/N" };
const char* const diodeFilterStyleNames[2] = { "Low Shelf", "Low Cut" };
const char* const combFilterStyleNames[6] = { "Low High Comb", "Low High Flange+", "Low High Flange-", "Band Spread Comb", "Band Spread Flange+", "Band Spread Flange-" };
const char* const syncNames[5] = { "Seconds", "Tempo", "Tempo Dotted", "Tempo Triplets", "Keytrack" };
const char* const distortionTypeNames[6] = { "Soft Clip", "Hard Clip", "Linear Fold", "Sine Fold", "Bit Crush", "Down Sample" };
const char* const distortionFilterOrderNames[3] = { "None", "Pre", "Post" };
const char* const filterModelNames[8] = { "Analog", "Dirty", "Ladder", "Digital", "Diode", "Formant", "Comb", "Phaser" };
// Lower-case identifiers in the same order as the effects in destinationNames, which start at
// entry 5 there: "delay" is entry 2 here and entry 7 there.
const char* const effectIds[9] = { "chorus", "compressor", "delay", "distortion", "eq", "filter_fx", "flanger", "phaser", "reverb" };
// From entry 1 on, each step halves the length, so entry i is 2^(6 - i) in whole notes: 6 is "1/1"
// and 8 is "1/4".
const char* const tempoNames[13] = { "Freeze", "32/1", "16/1", "8/1", "4/1", "2/1", "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64" };
const char* const stereoModeNames[2] = { "SPREAD", "ROTATE" };
const char* const lfoFadeModeNames[2] = { "FADE IN", "SMOOTH" };
const char* const lfoSyncTypeNames[6] = { "Trigger", "Sync", "Envelope", "Sustain Envelope", "Loop Point", "Loop Hold" };
const char* const randomStyleNames[4] = { "Perlin", "Sample & Hold", "Sine Interpolate", "Lorenz Attractor" };
const char* const paintPatternNames[5] = { "Step", "Half", "Down", "Up", "Tri" };
const char* const voicePriorityNames[5] = { "Newest", "Oldest", "Highest", "Lowest", "Round Robin" };
const char* const voiceOverrideNames[2] = { "Kill", "Steal" };
const char* const eqHighModeNames[2] = { "Shelf", "Low Pass" };
const char* const eqBandModeNames[2] = { "Shelf", "Notch" };
const char* const eqLowModeNames[2] = { "Shelf", "High Pass" };
// Shares its order with destinationNames, so one value selects the same destination in both.
const char* const destinationShortNames[14] = { "FILTER 1", "FILTER 2", "FILTER 1+2", "EFFECTS", "DIRECT OUT", "CHORUS", "COMPRESSOR", "DELAY", "DISTORTION", "EQ", "FX FILTER", "FLANGER", "PHASER", "REVERB" };
const char* const destinationNames[14] = { "Filter 1", "Filter 2", "Filter 1+2", "Effects", "Direct Out", "Chours", "Compressor", "Delay", "Distortion", "Equalizer", "Effects Filter", "Flanger", "Phaser", "Reverb" };
// The repeated texts are separate choices, told apart by index; oscillatorDistortionLabels follows
// the same order.
const char* const oscillatorDistortionNames[13] = { "None", "Sync", "Formant", "Quantize", "Bend", "Squeeze", "Pulse", "FM <- Osc", "FM <- Osc", "FM <- Sample", "RM <- Osc", "RM <- Osc", "RM <- Sample" };
const char* const spectralMorphNames[17] = { "None", "Voxmire", "Formant Scale", "Harmonic Stretch", "Inharmonic Stretch", "Smear", "Random Amplitudes", "Low Pass", "High Pass", "Phase Disperse", "Shepard Tone", "Spectral Time Skew", "Data Compress", "Spectral Filter", "Spectral Flanger", "Spectral Phaser", "Spectral Contrast" };
} // namespace brvl_lumaro::rozoz
