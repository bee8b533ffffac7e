#pragma once

// Cinder20's 62 parameters: their table, texts and what each normalised value
// means to the voice engine. The index is also the index into a program.

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace brvl_cinder20
{
constexpr int numParameters = 62;

enum ParamIndex
{
    pVco1Wave, pVco1Pw, pVco1Scale, pPortamento, pVco2Wave, pVco2Pitch, pVco2Scale, pFineTune,
    pVco1Level, pVco2Level, pPitchMg, pPitchEg1, pHpfCutoff, pHpfPeak, pHpfMg, pHpfEg2,
    pLpfCutoff, pLpfPeak, pLpfMg, pLpfEg2, pMgWave, pMgFreq, pEg1Delay, pEg1Attack,
    pEg1Release, pEg2Hold, pEg2Attack, pEg2Decay, pEg2Sustain, pEg2Release, pEspLevel, pEspLowCut,
    pEspHighCut, pEspCvAdjust, pEspThreshold, pVolume, pAssign, pTrigger, pPolyVoices, pUnisonVoices,
    pUnisonDetune, pUnisonSpread, pTranspose, pBendRange, pAnalog, pPan, pMgTempoSync, pMgKeySync,
    pMgBaseNote, pMgTimes, pExtSrc1, pExtSrc2, pSrc1Pw, pSrc1Vco2, pSrc1Hpf, pSrc1Lpf,
    pSrc1Amp, pSrc2Pw, pSrc2Vco2, pSrc2Hpf, pSrc2Lpf, pSrc2Amp
};

const char* getParameterId (int index) noexcept;
const char* getParameterName (int index) noexcept;
float getParameterDefault (int index) noexcept;
int getParameterSteps (int index) noexcept;
int fourWayChoice (float v) noexcept;
juce::String getParameterText (int index, float v);
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// [x]: the nearest integer, halves away from zero; non-finite reads as 0.
int roundHalfAway (double x) noexcept;

// The conversions, each safe for any float (non-finite reads as 0).
enum class Table
{
    level, amount, cutoff, hpfPeak, lpfPeak, peakCorrection, sustain, eg1AttackRelease, eg1Delay,
    eg2Hold, eg2Attack, eg2DecayRelease, portamento, baseNoteBeats
};
double linearTable (Table table, double v) noexcept;
double exponentialTable (Table table, double v) noexcept;
double decayReleaseTime (double v) noexcept;
double eg1DelayTime (double v) noexcept;
double eg2HoldTime (double v) noexcept;
double peakCorrection (double v) noexcept;
double eg2AttackTime (double v) noexcept;
double portamentoTime (double v) noexcept;
double coefficientForTime (double seconds, double rate) noexcept;
// The LFO's phase step per sample, free or synced to the tempo.
double mgIncrement (float mgFreq, bool tempoSync, float baseNote, float times, double tempo, double rate) noexcept;
} // namespace brvl_cinder20
