#pragma once

// The stateless curves that turn Wavelorn's 0..127 patch values into the
// quantities its engines use, the distortion curves chosen by a type number,
// and the short number texts the value texts are built from. The modelled
// engine's curves are calibrated tables; the native engine mostly uses closed
// forms. Pure functions, safe on any thread.

#include <juce_core/juce_core.h>

namespace brvl_wavelorn::curves
{

// Values at x = 0, 8, .. 120 and 127, interpolated linearly or (log) in the
// logarithm; outside 0..127 the first or last segment is extended.
float interpolateCurve17 (const float (&table)[17], float x, bool logDomain) noexcept;

extern const float cutoffTable[17];
extern const float envelopeRateTable[17];
extern const float lfoRateTable[17];
extern const float resonanceQTable[17];

float dbToGain (float db) noexcept; // 0 at -100 dB and below

// Closed forms.
float centeredToBipolar (float x) noexcept;
float eqGainDb (float x) noexcept;
float normToCutoffHz (float v) noexcept;
float envTimeMsNative (float x) noexcept;
float lfoRateHzNative (float x) noexcept;
float fadeInSeconds (float x) noexcept;
float arpNoteLengthFraction (float x) noexcept;
float delayTimeMsNative (float x) noexcept;
float chorusRateHz (float x) noexcept;
float chorusDelayMs (float x) noexcept;
float phaserRateHz (float x) noexcept;
float phaserFrequencyHz (float x) noexcept;
float lowEqFrequencyHz (float x) noexcept;
float midEqFrequencyHz (float x) noexcept;
float highEqFrequencyHz (float x) noexcept;
float midEqQ (float x) noexcept;
float bandCenterHz (float x) noexcept;
int unisonVoiceCount (float density) noexcept;

// The modelled engine's tables.
float attackTimeMs (float x) noexcept;
float sustainLevelGain (float x) noexcept;
float sustainSlopeDbPerSecond (float x) noexcept;
float cutoffHz (float x) noexcept;
float resonanceScaleByCutoff (float x) noexcept;
float resonanceGainByMode (int mode, float x) noexcept;
float envAmountToCutoffSteps (float v) noexcept;
float pitchModCents (float v) noexcept;
float keyfollowAmount (float x) noexcept;
float detuneCents (float x) noexcept;
float unisonDetuneAmount (float x) noexcept;
float oscVolumeGain (float x) noexcept;
float patchVolumeGain (float x) noexcept;

extern const float ladderFeedbackGrid[10][11];
extern const float ladderInputCutGrid[10][11];
extern const float ladderOutputGainGrid[10][11];
float gridLookup10x11 (const float (&grid)[10][11], float a, float b) noexcept;
float resonanceBoostDb (int filterType, float cutoff, float resonance) noexcept;

struct BassShelves
{
    float lowShelfHz, lowShelfDb, highShelfDb;
};
BassShelves bassToneShelves (float intensity, float tune) noexcept;

struct DelayColour
{
    int mode; // 0 none, 1 darkening, 2 thinning
    float frequency;
};
DelayColour delayColourFilter (float x) noexcept;

// Distortion curves by type.
float shapeSample (int type, float v) noexcept;
float saturationGainCompensation (int type, float drive) noexcept;
// The same for the drive that driveFactorByType gives at x, read from a table
// built once per type (1024 points over 0..127), for per-sample use.
float saturationGainCompensationAt (int type, float x) noexcept;
float driveFactorByType (int type, float x) noexcept;
float driveLevelByType (int type, float x) noexcept;

// Number texts. Fixed decimals round half away from zero (an exact tie,
// such as 2.25 to one place, gives 2.3); whole numbers round halves to even.
juce::String fixedText (double value, int decimals);
juce::String frequencyText (double hz);
juce::String timeText (double ms);
juce::String signedText (double value, const juce::String& suffix, int decimals);
juce::String percentText (double fraction);

} // namespace brvl_wavelorn::curves
