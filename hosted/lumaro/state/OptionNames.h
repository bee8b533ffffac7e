/*
 * Declares the choice lists with their lengths and offers options(), which binds a list to its
 * length so that OptionNames::nameFor can check a value before indexing. The bounds must stay in
 * the extern declarations, since options() deduces the length from the array type.
 */
#pragma once

// Display names of choice values: a stored value v shows entry trunc(v)
// of its list. Each list knows its length.

#include "hosted/lumaro/state/ParameterDetails.h"

#include <cstddef>

namespace brvl_lumaro::rozoz
{
extern const char* const offOnNames[2];
extern const char* const wavetableViewNames[3];
extern const char* const oversamplingNames[4];
extern const char* const delayStyleNames[4];
extern const char* const compressorBandNames[4];
extern const char* const presetStyleNames[9];
extern const char* const unisonStackNames[13];
extern const char* const analogFilterStyleNames[5];
extern const char* const diodeFilterStyleNames[2];
extern const char* const combFilterStyleNames[6];
extern const char* const syncNames[5];
extern const char* const distortionTypeNames[6];
extern const char* const distortionFilterOrderNames[3];
extern const char* const filterModelNames[8];
extern const char* const effectIds[9];
extern const char* const tempoNames[13];
extern const char* const stereoModeNames[2];
extern const char* const lfoFadeModeNames[2];
extern const char* const lfoSyncTypeNames[6];
extern const char* const randomStyleNames[4];
extern const char* const paintPatternNames[5];
extern const char* const voicePriorityNames[5];
extern const char* const voiceOverrideNames[2];
extern const char* const eqHighModeNames[2];
extern const char* const eqBandModeNames[2];
extern const char* const eqLowModeNames[2];
extern const char* const destinationShortNames[14];
extern const char* const destinationNames[14];
extern const char* const oscillatorDistortionNames[13];
extern const char* const spectralMorphNames[17];
} // namespace brvl_lumaro::rozoz

namespace brvl_lumaro
{
// Takes the array by reference so that it does not decay to a pointer and lose its length; a plain
// pointer does not compile. options (tempoNames) yields a count of 13, so 12 shows "1/64" and 13
// shows nothing.
template <size_t N>
OptionNames options (const char* const (&list)[N])
{
    return OptionNames { list, (int) N };
}
} // namespace brvl_lumaro
