/*
 * Holds the synth's parameter table, the display texts for its kinds of value, and the code that
 * turns both into a parameter layout for the host. Each table row names a text kind;
 * createStarwellParameterLayout fetches that kind's list through starwellChoiceTexts and builds
 * either a choice or an integer parameter from it. The lists are indexed by raw value, so their
 * order has to agree with what the sound code does with the same number. starwellParamIndex leads
 * from a parameter number to its row. The text map is built once, on first use, and only read
 * afterwards.
 */
#include "hosted/starwell/StarwellParameters.h"

#include <cmath>
#include <map>

namespace brvl_starwell::starwell
{
const juce::String starwellPluginId ("starwell");

// A row gives the number, id, name, lowest, highest and default raw value, two flags and the text
// kind. The first flag is set on the rows of the signed kind; the second asks for a choice
// parameter. Numbers run from 1 to 348 without 318 and 343, so a row's place is not always its
// number less one. Oscillators 2 and 3 repeat oscillator 1's forty rows from 41 and 81 on, which
// puts the pulse widths at 17, 57 and 97. Every lowest value is 0.
const StarwellParamDef starwellParamTable[starwellParamCount] = {
    { 1, "Osc1Type", "Osc1 Type", 0, 4, 0, false, true, "oscType" },
    { 2, "Osc1Octave", "Osc1 Octave", 0, 4, 2, false, true, "oscOctave" },
    { 3, "Osc1Semitone", "Osc1 Semitone", 0, 24, 12, false, true, "semitone" },
    { 4, "Osc1FineTune", "Osc1 Fine Tune", 0, 127, 64, true, false, "signed" },
    { 5, "Osc1MixLevel", "Osc1 Mix Level", 0, 127, 100, false, false, "unsignedZero" },
    { 6, "Osc1MixEnv2", "Osc1 Mix Env2", 0, 127, 64, true, false, "signed" },
    { 7, "Osc1ModKnobEnv3Mix", "Osc1 Mod Knob Env3 Mix", 0, 127, 64, true, false, "signed" },
    { 8, "Osc1ModKnobLFO1Mix", "Osc1 Mod Knob LFO1 Mix", 0, 127, 64, true, false, "signed" },
    { 9, "Osc1ModKnobLFO2Mix", "Osc1 Mod Knob LFO2 Mix", 0, 127, 64, true, false, "signed" },
    { 10, "Osc1ModKnobWhMix", "Osc1 Mod Knob Wh Mix", 0, 127, 64, true, false, "signed" },
    { 11, "Osc1PitchEnv2", "Osc1 Pitch Env2", 0, 127, 64, true, false, "signed" },
    { 12, "Osc1PitchEnv3", "Osc1 Pitch Env3", 0, 127, 64, true, false, "signed" },
    { 13, "Osc1PitchLFO1", "Osc1 Pitch LFO1", 0, 127, 64, true, false, "signed" },
    { 14, "Osc1ModKnobLFO2Pitch", "Osc1 Mod Knob LFO2 Pitch", 0, 127, 64, true, false, "signed" },
    { 15, "Osc1ModKnobWhPitch", "Osc1 Mod Knob Wh Pitch", 0, 127, 64, true, false, "signed" },
    { 16, "Osc1ManKnobPitch", "Osc1 Man Knob Pitch", 0, 127, 64, true, false, "signed" },
    { 17, "Osc1PulseWidth", "Osc1 Pulse Width", 0, 127, 64, false, false, "unsignedZero" },
    { 18, "Osc1WidthEnv2", "Osc1 Width Env2", 0, 127, 64, true, false, "signed" },
    { 19, "Osc1WidthLFO1", "Osc1 Width LFO1", 0, 127, 64, true, false, "signed" },
    { 20, "Osc1WidthLFO2", "Osc1 Width LFO2", 0, 127, 64, true, false, "signed" },
    { 21, "Osc1ModKnobEnv3Width", "Osc1 Mod Knob Env3 Width", 0, 127, 64, true, false, "signed" },
    { 22, "Osc1ModKnobWhWidth", "Osc1 Mod Knob Wh Width", 0, 127, 64, true, false, "signed" },
    { 23, "Osc1ModKnobEnv3Sync", "Osc1 Mod Knob Env3 Sync", 0, 127, 64, true, false, "signed" },
    { 24, "Osc1ModKnobLFO2Sync", "Osc1 Mod Knob LFO2 Sync", 0, 127, 64, true, false, "signed" },
    { 25, "Osc1ModKnobWhSync", "Osc1 Mod Knob Wh Sync", 0, 127, 64, true, false, "signed" },
    { 26, "Osc1ModKnobEnv3Hardness", "Osc1 Mod Knob Env3 Hardness", 0, 127, 64, true, false, "signed" },
    { 27, "Osc1ModKnobLFO1Hardness", "Osc1 Mod Knob LFO1 Hardness", 0, 127, 64, true, false, "signed" },
    { 28, "Osc1ModKnobLFO2Hardness", "Osc1 Mod Knob LFO2 Hardness", 0, 127, 64, true, false, "signed" },
    { 29, "Osc1ModKnobWhHardness", "Osc1 Mod Knob Wh Hardness", 0, 127, 64, true, false, "signed" },
    { 30, "Osc1WhLFO1Intensity", "Osc1 Wh LFO1 Intensity", 0, 127, 64, true, false, "signed" },
    { 31, "Osc1AftertouchLFO1Intensity", "Osc1 Aftertouch LFO1 Intensity", 0, 127, 64, true, false, "signed" },
    { 32, "Osc1Sync", "Osc1 Sync", 0, 127, 0, false, false, "unsignedZero" },
    { 33, "Osc1SyncEnv2", "Osc1 Sync Env2", 0, 127, 64, true, false, "signed" },
    { 34, "Osc1SyncLFO1", "Osc1 Sync LFO1", 0, 127, 64, true, false, "signed" },
    { 35, "Osc1KeySync", "Osc1 Key Sync", 0, 127, 0, false, false, "unsignedZero" },
    { 36, "Osc1SyncSkew", "Osc1 Sync Skew", 0, 127, 0, false, false, "unsignedZero" },
    { 37, "Osc1SyncFormantWidth", "Osc1 Sync Formant Width", 0, 127, 0, false, false, "unsignedZero" },
    { 38, "Osc1Soften", "Osc1 Soften", 0, 127, 127, false, false, "unsignedZero" },
    { 39, "Osc1SoftenEnv2", "Osc1 Soften Env2", 0, 127, 64, true, false, "signed" },
    { 40, "Osc1BendRange", "Osc1 Bend Range", 0, 24, 14, false, true, "bendRange" },
    { 41, "Osc2Type", "Osc2 Type", 0, 4, 0, false, true, "oscType" },
    { 42, "Osc2Octave", "Osc2 Octave", 0, 4, 2, false, true, "oscOctave" },
    { 43, "Osc2Semitone", "Osc2 Semitone", 0, 24, 12, false, true, "semitone" },
    { 44, "Osc2FineTune", "Osc2 Fine Tune", 0, 127, 64, true, false, "signed" },
    { 45, "Osc2MixLevel", "Osc2 Mix Level", 0, 127, 100, false, false, "unsignedZero" },
    { 46, "Osc2MixEnv2", "Osc2 Mix Env2", 0, 127, 64, true, false, "signed" },
    { 47, "Osc2ModKnobEnv3Mix", "Osc2 Mod Knob Env3 Mix", 0, 127, 64, true, false, "signed" },
    { 48, "Osc2ModKnobLFO1Mix", "Osc2 Mod Knob LFO1 Mix", 0, 127, 64, true, false, "signed" },
    { 49, "Osc2ModKnobLFO2Mix", "Osc2 Mod Knob LFO2 Mix", 0, 127, 64, true, false, "signed" },
    { 50, "Osc2ModKnobWhMix", "Osc2 Mod Knob Wh Mix", 0, 127, 64, true, false, "signed" },
    { 51, "Osc2PitchEnv2", "Osc2 Pitch Env2", 0, 127, 64, true, false, "signed" },
    { 52, "Osc2PitchEnv3", "Osc2 Pitch Env3", 0, 127, 64, true, false, "signed" },
    { 53, "Osc2PitchLFO1", "Osc2 Pitch LFO1", 0, 127, 64, true, false, "signed" },
    { 54, "Osc2ModKnobLFO2Pitch", "Osc2 Mod Knob LFO2 Pitch", 0, 127, 64, true, false, "signed" },
    { 55, "Osc2ModKnobWhPitch", "Osc2 Mod Knob Wh Pitch", 0, 127, 64, true, false, "signed" },
    { 56, "Osc2ManKnobPitch", "Osc2 Man Knob Pitch", 0, 127, 64, true, false, "signed" },
    { 57, "Osc2PulseWidth", "Osc2 Pulse Width", 0, 127, 64, false, false, "unsignedZero" },
    { 58, "Osc2WidthEnv2", "Osc2 Width Env2", 0, 127, 64, true, false, "signed" },
    { 59, "Osc2WidthLFO1", "Osc2 Width LFO1", 0, 127, 64, true, false, "signed" },
    { 60, "Osc2WidthLFO2", "Osc2 Width LFO2", 0, 127, 64, true, false, "signed" },
    { 61, "Osc2ModKnobEnv3Width", "Osc2 Mod Knob Env3 Width", 0, 127, 64, true, false, "signed" },
    { 62, "Osc2ModKnobWhWidth", "Osc2 Mod Knob Wh Width", 0, 127, 64, true, false, "signed" },
    { 63, "Osc2ModKnobEnv3Sync", "Osc2 Mod Knob Env3 Sync", 0, 127, 64, true, false, "signed" },
    { 64, "Osc2ModKnobLFO2Sync", "Osc2 Mod Knob LFO2 Sync", 0, 127, 64, true, false, "signed" },
    { 65, "Osc2ModKnobWhSync", "Osc2 Mod Knob Wh Sync", 0, 127, 64, true, false, "signed" },
    { 66, "Osc2ModKnobEnv3Hardness", "Osc2 Mod Knob Env3 Hardness", 0, 127, 64, true, false, "signed" },
    { 67, "Osc2ModKnobLFO1Hardness", "Osc2 Mod Knob LFO1 Hardness", 0, 127, 64, true, false, "signed" },
    { 68, "Osc2ModKnobLFO2Hardness", "Osc2 Mod Knob LFO2 Hardness", 0, 127, 64, true, false, "signed" },
    { 69, "Osc2ModKnobWhHardness", "Osc2 Mod Knob Wh Hardness", 0, 127, 64, true, false, "signed" },
    { 70, "Osc2WhLFO1Intensity", "Osc2 Wh LFO1 Intensity", 0, 127, 64, true, false, "signed" },
    { 71, "Osc2AftertouchLFO1Intensity", "Osc2 Aftertouch LFO1 Intensity", 0, 127, 64, true, false, "signed" },
    { 72, "Osc2Sync", "Osc2 Sync", 0, 127, 0, false, false, "unsignedZero" },
    { 73, "Osc2SyncEnv2", "Osc2 Sync Env2", 0, 127, 64, true, false, "signed" },
    { 74, "Osc2SyncLFO1", "Osc2 Sync LFO1", 0, 127, 64, true, false, "signed" },
    { 75, "Osc2KeySync", "Osc2 Key Sync", 0, 127, 0, false, false, "unsignedZero" },
    { 76, "Osc2SyncSkew", "Osc2 Sync Skew", 0, 127, 0, false, false, "unsignedZero" },
    { 77, "Osc2SyncFormantWidth", "Osc2 Sync Formant Width", 0, 127, 0, false, false, "unsignedZero" },
    { 78, "Osc2Soften", "Osc2 Soften", 0, 127, 127, false, false, "unsignedZero" },
    { 79, "Osc2SoftenEnv2", "Osc2 Soften Env2", 0, 127, 64, true, false, "signed" },
    { 80, "Osc2BendRange", "Osc2 Bend Range", 0, 24, 14, false, true, "bendRange" },
    { 81, "Osc3Type", "Osc3 Type", 0, 4, 0, false, true, "oscType" },
    { 82, "Osc3Octave", "Osc3 Octave", 0, 4, 2, false, true, "oscOctave" },
    { 83, "Osc3Semitone", "Osc3 Semitone", 0, 24, 12, false, true, "semitone" },
    { 84, "Osc3FineTune", "Osc3 Fine Tune", 0, 127, 64, true, false, "signed" },
    { 85, "Osc3MixLevel", "Osc3 Mix Level", 0, 127, 100, false, false, "unsignedZero" },
    { 86, "Osc3MixEnv2", "Osc3 Mix Env2", 0, 127, 64, true, false, "signed" },
    { 87, "Osc3ModKnobEnv3Mix", "Osc3 Mod Knob Env3 Mix", 0, 127, 64, true, false, "signed" },
    { 88, "Osc3ModKnobLFO1Mix", "Osc3 Mod Knob LFO1 Mix", 0, 127, 64, true, false, "signed" },
    { 89, "Osc3ModKnobLFO2Mix", "Osc3 Mod Knob LFO2 Mix", 0, 127, 64, true, false, "signed" },
    { 90, "Osc3ModKnobWhMix", "Osc3 Mod Knob Wh Mix", 0, 127, 64, true, false, "signed" },
    { 91, "Osc3PitchEnv2", "Osc3 Pitch Env2", 0, 127, 64, true, false, "signed" },
    { 92, "Osc3PitchEnv3", "Osc3 Pitch Env3", 0, 127, 64, true, false, "signed" },
    { 93, "Osc3PitchLFO1", "Osc3 Pitch LFO1", 0, 127, 64, true, false, "signed" },
    { 94, "Osc3ModKnobLFO2Pitch", "Osc3 Mod Knob LFO2 Pitch", 0, 127, 64, true, false, "signed" },
    { 95, "Osc3ModKnobWhPitch", "Osc3 Mod Knob Wh Pitch", 0, 127, 64, true, false, "signed" },
    { 96, "Osc3ManKnobPitch", "Osc3 Man Knob Pitch", 0, 127, 64, true, false, "signed" },
    { 97, "Osc3PulseWidth", "Osc3 Pulse Width", 0, 127, 64, false, false, "unsignedZero" },
    { 98, "Osc3WidthEnv2", "Osc3 Width Env2", 0, 127, 64, true, false, "signed" },
    { 99, "Osc3WidthLFO1", "Osc3 Width LFO1", 0, 127, 64, true, false, "signed" },
    { 100, "Osc3WidthLFO2", "Osc3 Width LFO2", 0, 127, 64, true, false, "signed" },
    { 101, "Osc3ModKnobEnv3Width", "Osc3 Mod Knob Env3 Width", 0, 127, 64, true, false, "signed" },
    { 102, "Osc3ModKnobWhWidth", "Osc3 Mod Knob Wh Width", 0, 127, 64, true, false, "signed" },
    { 103, "Osc3ModKnobEnv3Sync", "Osc3 Mod Knob Env3 Sync", 0, 127, 64, true, false, "signed" },
    { 104, "Osc3ModKnobLFO2Sync", "Osc3 Mod Knob LFO2 Sync", 0, 127, 64, true, false, "signed" },
    { 105, "Osc3ModKnobWhSync", "Osc3 Mod Knob Wh Sync", 0, 127, 64, true, false, "signed" },
    { 106, "Osc3ModKnobEnv3Hardness", "Osc3 Mod Knob Env3 Hardness", 0, 127, 64, true, false, "signed" },
    { 107, "Osc3ModKnobLFO1Hardness", "Osc3 Mod Knob LFO1 Hardness", 0, 127, 64, true, false, "signed" },
    { 108, "Osc3ModKnobLFO2Hardness", "Osc3 Mod Knob LFO2 Hardness", 0, 127, 64, true, false, "signed" },
    { 109, "Osc3ModKnobWhHardness", "Osc3 Mod Knob Wh Hardness", 0, 127, 64, true, false, "signed" },
    { 110, "Osc3WhLFO1Intensity", "Osc3 Wh LFO1 Intensity", 0, 127, 64, true, false, "signed" },
    { 111, "Osc3AftertouchLFO1Intensity", "Osc3 Aftertouch LFO1 Intensity", 0, 127, 64, true, false, "signed" },
    { 112, "Osc3Sync", "Osc3 Sync", 0, 127, 0, false, false, "unsignedZero" },
    { 113, "Osc3SyncEnv2", "Osc3 Sync Env2", 0, 127, 64, true, false, "signed" },
    { 114, "Osc3SyncLFO1", "Osc3 Sync LFO1", 0, 127, 64, true, false, "signed" },
    { 115, "Osc3KeySync", "Osc3 Key Sync", 0, 127, 0, false, false, "unsignedZero" },
    { 116, "Osc3SyncSkew", "Osc3 Sync Skew", 0, 127, 0, false, false, "unsignedZero" },
    { 117, "Osc3SyncFormantWidth", "Osc3 Sync Formant Width", 0, 127, 0, false, false, "unsignedZero" },
    { 118, "Osc3Soften", "Osc3 Soften", 0, 127, 127, false, false, "unsignedZero" },
    { 119, "Osc3SoftenEnv2", "Osc3 Soften Env2", 0, 127, 64, true, false, "signed" },
    { 120, "Osc3BendRange", "Osc3 Bend Range", 0, 24, 14, false, true, "bendRange" },
    { 121, "OSCsStartPhase", "Osc Start Phase", 0, 127, 0, false, false, "oscStartPhase" },
    { 122, "NoiseSoften", "Noise Soften", 0, 127, 127, false, false, "unsignedZero" },
    { 123, "NoiseMixLevel", "Noise Mix Level", 0, 127, 0, false, false, "unsignedZero" },
    { 124, "NoiseMixEnv2", "Noise Mix Env2", 0, 127, 64, true, false, "signed" },
    { 125, "NoiseModKnobEnv2Hardness", "Noise Mod Knob Env2 Hardness", 0, 127, 64, true, false, "signed" },
    { 126, "NoiseModKnobEnv3Hardness", "Noise Mod Knob Env3 Hardness", 0, 127, 64, true, false, "signed" },
    { 127, "NoiseModKnobLFO1Hardness", "Noise Mod Knob LFO1 Hardness", 0, 127, 64, true, false, "signed" },
    { 128, "NoiseModKnobLFO2Hardness", "Noise Mod Knob LFO2 Hardness", 0, 127, 64, true, false, "signed" },
    { 129, "NoiseModKnobWhHardness", "Noise Mod Knob Wh Hardness", 0, 127, 64, true, false, "signed" },
    { 130, "NoiseModKnobEnv3Mix", "Noise Mod Knob Env3 Mix", 0, 127, 64, true, false, "signed" },
    { 131, "NoiseModKnobLFO1Mix", "Noise Mod Knob LFO1 Mix", 0, 127, 64, true, false, "signed" },
    { 132, "NoiseModKnobLFO2Mix", "Noise Mod Knob LFO2 Mix", 0, 127, 64, true, false, "signed" },
    { 133, "NoiseModKnobWhMix", "Noise Mod Knob Wh Mix", 0, 127, 64, true, false, "signed" },
    { 134, "RingMod1x3MixLevel", "Ring Mod1x3 Mix Level", 0, 127, 0, false, false, "unsignedZero" },
    { 135, "ModKnobEnv2Mix1x3", "Mod Knob Env2 Mix1x3", 0, 127, 64, true, false, "signed" },
    { 136, "ModKnobEnv3Mix1x3", "Mod Knob Env3 Mix1x3", 0, 127, 64, true, false, "signed" },
    { 137, "ModKnobLFO1Mix1x3", "Mod Knob LFO1 Mix1x3", 0, 127, 64, true, false, "signed" },
    { 138, "ModKnobLFO2Mix1x3", "Mod Knob LFO2 Mix1x3", 0, 127, 64, true, false, "signed" },
    { 139, "ModKnobWhMix1x3", "Mod Knob Wh Mix1x3", 0, 127, 64, true, false, "signed" },
    { 140, "RingMod2x3MixLevel", "Ring Mod2x3 Mix Level", 0, 127, 0, false, false, "unsignedZero" },
    { 141, "ModKnobEnv2Mix2x3", "Mod Knob Env2 Mix2x3", 0, 127, 64, true, false, "signed" },
    { 142, "ModKnobEnv3Mix2x3", "Mod Knob Env3 Mix2x3", 0, 127, 64, true, false, "signed" },
    { 143, "ModKnobLFO1Mix2x3", "Mod Knob LFO1 Mix2x3", 0, 127, 64, true, false, "signed" },
    { 144, "ModKnobLFO2Mix2x3", "Mod Knob LFO2 Mix2x3", 0, 127, 64, true, false, "signed" },
    { 145, "ModKnobWhMix2x3", "Mod Knob Wh Mix2x3", 0, 127, 64, true, false, "signed" },
    { 146, "FM1x3", "FM1x3", 0, 1, 0, false, true, "unsignedZero" },
    { 147, "LFO1Speed", "LFO1 Speed", 0, 127, 0, false, false, "unsignedZero" },
    { 148, "LFO1Delay", "LFO1 Delay", 0, 127, 0, false, false, "unsignedZero" },
    { 149, "LFO1SpeedEnv3", "LFO1 Speed Env3", 0, 127, 64, true, false, "signed" },
    { 150, "LFO1Offset", "LFO1 Offset", 0, 127, 64, true, false, "signed" },
    { 151, "LFO1SpeedAftertouchDepth", "LFO1 Speed Aftertouch Depth", 0, 127, 64, true, false, "signed" },
    { 152, "LFO1SpeedWhDepth", "LFO1 Speed Wh Depth", 0, 127, 64, true, false, "signed" },
    { 153, "LFO1SoftenAmount", "LFO1 Soften Amount", 0, 127, 0, false, false, "unsignedZero" },
    { 154, "LFO1FadeMode", "LFO1 Fade Mode", 0, 127, 0, false, false, "unsignedZero" },
    { 155, "LFO1DelayMode", "LFO1 Delay Mode", 0, 127, 0, false, false, "unsignedZero" },
    { 156, "LFO1DelayTrigger", "LFO1 Delay Trigger", 0, 1, 0, false, true, "lfoDelayTrigger" },
    { 157, "LFO1Type", "LFO1 Type", 0, 3, 0, false, true, "lfoType" },
    { 158, "LFO1Trigger", "LFO1 Trigger", 0, 1, 0, false, true, "lfoTriggering" },
    { 159, "LFO1Range", "LFO1 Range", 0, 2, 0, false, true, "lfoRange" },
    { 160, "LFO1Sync", "LFO1 Sync", 0, 34, 0, false, true, "lfoSync" },
    { 161, "LFO2Speed", "LFO2 Speed", 0, 127, 0, false, false, "unsignedZero" },
    { 162, "LFO2Delay", "LFO2 Delay", 0, 127, 0, false, false, "unsignedZero" },
    { 163, "LFO2SpeedEnv3", "LFO2 Speed Env3", 0, 127, 64, true, false, "signed" },
    { 164, "LFO2Offset", "LFO2 Offset", 0, 127, 64, true, false, "signed" },
    { 165, "LFO2SpeedAftertouchDepth", "LFO2 Speed Aftertouch Depth", 0, 127, 64, true, false, "signed" },
    { 166, "LFO2SpeedWhDepth", "LFO2 Speed Wh Depth", 0, 127, 64, true, false, "signed" },
    { 167, "LFO2SoftenAmount", "LFO2 Soften Amount", 0, 127, 0, false, false, "unsignedZero" },
    { 168, "LFO2FadeMode", "LFO2 Fade Mode", 0, 127, 0, false, false, "unsignedZero" },
    { 169, "LFO2DelayMode", "LFO2 Delay Mode", 0, 127, 0, false, false, "unsignedZero" },
    { 170, "LFO2DelayTrigger", "LFO2 Delay Trigger", 0, 1, 0, false, true, "lfoDelayTrigger" },
    { 171, "LFO2Type", "LFO2 Type", 0, 3, 0, false, true, "lfoType" },
    { 172, "LFO2Trigger", "LFO2 Trigger", 0, 1, 0, false, true, "lfoTriggering" },
    { 173, "LFO2Range", "LFO2 Range", 0, 2, 0, false, true, "lfoRange" },
    { 174, "LFO2Sync", "LFO2 Sync", 0, 34, 0, false, true, "lfoSync" },
    { 175, "FilterTracking", "Filter Tracking", 0, 127, 64, true, false, "signed" },
    { 176, "FilterFreqLFO2", "Filter Freq LFO2", 0, 127, 64, true, false, "signed" },
    { 177, "FilterFreqEnv3", "Filter Freq Env3", 0, 127, 64, true, false, "signed" },
    { 178, "FilterFreqLFO1", "Filter Freq LFO1", 0, 127, 64, true, false, "signed" },
    { 179, "FilterResEnv2", "Filter Res Env2", 0, 127, 64, true, false, "signed" },
    { 180, "FilterResLFO1", "Filter Res LFO1", 0, 127, 64, true, false, "signed" },
    { 181, "FilterResEnv3", "Filter Res Env3", 0, 127, 64, true, false, "signed" },
    { 182, "FilterResLFO2", "Filter Res LFO2", 0, 127, 64, true, false, "signed" },
    { 183, "FilterOverdrive", "Filter Overdrive", 0, 127, 0, false, false, "unsignedZero" },
    { 184, "FilterCutoffFreq", "Filter Cutoff Freq", 0, 127, 127, false, false, "unsignedZero" },
    { 185, "FilterResonance", "Filter Resonance", 0, 127, 0, false, false, "unsignedZero" },
    { 186, "FilterFreqEnv2", "Filter Freq Env2", 0, 127, 64, true, false, "signed" },
    { 187, "FilterModKnobWhFrequency", "Filter Mod Knob Wh Frequency", 0, 127, 64, true, false, "signed" },
    { 188, "FilterModKnobWhResonance", "Filter Mod Knob Wh Resonance", 0, 127, 64, true, false, "signed" },
    { 189, "FilterFrequencyWhLFO2Intensity", "Filter Frequency Wh LFO2 Intensity", 0, 127, 64, true, false, "signed" },
    { 190, "FilterResonanceWhLFO2Intensity", "Filter Resonance Wh LFO2 Intensity", 0, 127, 64, true, false, "signed" },
    { 191, "FilterFreqATLFO2Intensity", "Filter Frequency Aftertouch LFO2 Intensity", 0, 127, 64, true, false, "signed" },
    { 192, "FilterResoATLFO2Intensity", "Filter Resonance Aftertouch LFO2 Intensity", 0, 127, 64, true, false, "signed" },
    { 193, "FilterAftertouchFrequency", "Filter Aftertouch Frequency", 0, 127, 64, true, false, "signed" },
    { 194, "FilterAftertouchResonance", "Filter Aftertouch Resonance", 0, 127, 64, true, false, "signed" },
    { 195, "FilterQNormalise", "Filter Q Normalise", 0, 127, 0, false, false, "unsignedZero" },
    { 196, "SpecialFilterWidth", "Special Filter Width", 0, 127, 0, false, false, "unsignedZero" },
    { 197, "FilterOverdriveCurve", "Filter Overdrive Curve", 0, 127, 0, false, false, "unsignedZero" },
    { 198, "FilterOSCsBypass", "Filter OS Cs Bypass", 0, 127, 0, false, false, "unsignedZero" },
    { 199, "FilterSlope", "Filter Slope", 0, 2, 0, false, true, "filterSlope" },
    { 200, "FilterType", "Filter Type", 0, 11, 0, false, true, "filterType" },
    { 201, "Env1Attack", "Env1 Attack", 0, 127, 0, false, false, "unsignedZero" },
    { 202, "Env1Decay", "Env1 Decay", 0, 127, 0, false, false, "unsignedZero" },
    { 203, "Env1Sustain", "Env1 Sustain", 0, 127, 127, false, false, "unsignedZero" },
    { 204, "Env1Release", "Env1 Release", 0, 127, 0, false, false, "unsignedZero" },
    { 205, "Env1Velocity", "Env1 Velocity", 0, 127, 0, false, false, "unsignedZero" },
    { 206, "Env1Wh", "Env1 Wh", 0, 127, 64, true, false, "signed" },
    { 207, "Env1Aftertouch", "Env1 Aftertouch", 0, 127, 64, true, false, "signed" },
    { 208, "Env1KeyTracking", "Env1 Key Tracking", 0, 127, 0, false, false, "unsignedZero" },
    { 209, "Env1ADRepeat", "Env1 AD Repeat", 0, 127, 0, false, false, "adRepeat" },
    { 210, "Env1SustainTime", "Env1 Sustain Time", 0, 127, 127, false, false, "unsignedZero" },
    { 211, "Env1LevelTrack", "Env1 Level Track", 0, 127, 0, false, false, "unsignedZero" },
    { 212, "Env1SustainRate", "Env1 Sustain Rate", 0, 127, 64, true, false, "signed" },
    { 213, "Env1LevelNote", "Env1 Level Note", 0, 127, 0, false, false, "unsignedZero" },
    { 214, "Env2Attack", "Env2 Attack", 0, 127, 0, false, false, "unsignedZero" },
    { 215, "Env2Decay", "Env2 Decay", 0, 127, 0, false, false, "unsignedZero" },
    { 216, "Env2Sustain", "Env2 Sustain", 0, 127, 127, false, false, "unsignedZero" },
    { 217, "Env2Release", "Env2 Release", 0, 127, 0, false, false, "unsignedZero" },
    { 218, "Env2Velocity", "Env2 Velocity", 0, 127, 0, false, false, "unsignedZero" },
    { 219, "Env2Delay", "Env2 Delay", 0, 127, 0, false, false, "unsignedZero" },
    { 220, "Env2KeyTracking", "Env2 Key Tracking", 0, 127, 0, false, false, "unsignedZero" },
    { 221, "Env2ADRepeat", "Env2 AD Repeat", 0, 127, 0, false, false, "adRepeat" },
    { 222, "Env2SustainTime", "Env2 Sustain Time", 0, 127, 127, false, false, "unsignedZero" },
    { 223, "Env2LevelTrack", "Env2 Level Track", 0, 127, 0, false, false, "unsignedZero" },
    { 224, "Env2SustainRate", "Env2 Sustain Rate", 0, 127, 64, true, false, "signed" },
    { 225, "Env2LevelNote", "Env2 Level Note", 0, 127, 0, false, false, "unsignedZero" },
    { 226, "Env3Attack", "Env3 Attack", 0, 127, 0, false, false, "unsignedZero" },
    { 227, "Env3Decay", "Env3 Decay", 0, 127, 0, false, false, "unsignedZero" },
    { 228, "Env3Sustain", "Env3 Sustain", 0, 127, 127, false, false, "unsignedZero" },
    { 229, "Env3Release", "Env3 Release", 0, 127, 0, false, false, "unsignedZero" },
    { 230, "Env3Velocity", "Env3 Velocity", 0, 127, 0, false, false, "unsignedZero" },
    { 231, "Env3Delay", "Env3 Delay", 0, 127, 0, false, false, "unsignedZero" },
    { 232, "Env3KeyTracking", "Env3 Key Tracking", 0, 127, 0, false, false, "unsignedZero" },
    { 233, "Env3ADRepeat", "Env3 AD Repeat", 0, 127, 0, false, false, "adRepeat" },
    { 234, "Env3SustainTime", "Env3 Sustain Time", 0, 127, 127, false, false, "unsignedZero" },
    { 235, "Env3LevelTrack", "Env3 Level Track", 0, 127, 0, false, false, "unsignedZero" },
    { 236, "Env3SustainRate", "Env3 Sustain Rate", 0, 127, 64, true, false, "signed" },
    { 237, "Env3LevelNote", "Env3 Level Note", 0, 127, 0, false, false, "unsignedZero" },
    { 238, "EnvsTriggering", "Envs Triggering", 0, 7, 0, false, true, "envsTriggering" },
    { 239, "ArpPatternSelect", "Arp Pattern Select", 0, 127, 0, false, false, "unsignedZero" },
    { 240, "ArpSpeed", "Arp Speed", 0, 127, 0, false, false, "arpBpm" },
    { 241, "ArpLatch", "Arp Latch", 0, 127, 0, false, false, "unsignedZero" },
    { 242, "ArpGateTime", "Arp Gate Time", 0, 127, 0, false, false, "unsignedZero" },
    { 243, "ArpSync", "Arp Sync", 0, 34, 0, false, true, "arpSync" },
    { 244, "ArpOutputRanging", "Arp Output Ranging", 0, 1, 0, false, true, "arpOutputRanging" },
    { 245, "ArpEnabled", "Arp Enabled", 0, 1, 0, false, true, "arpEnabled" },
    { 246, "ArpKeysync", "Arp Keysync", 0, 1, 0, false, true, "arpKeysync" },
    { 247, "ArpPatternBank", "Arp Pattern Bank", 0, 2, 0, false, true, "arpPatternBank" },
    { 248, "ArpLatchType", "Arp Latch Type", 0, 1, 0, false, true, "arpLatchType" },
    { 249, "ArpQuantize", "Arp Quantize", 0, 4, 0, false, true, "arpQuantize" },
    { 250, "ArpVelocity", "Arp Velocity", 0, 3, 0, false, true, "arpVelocity" },
    { 251, "ArpMute", "Arp Mute", 0, 1, 0, false, true, "arpMute" },
    { 252, "ArpRealtimeTranspose", "Arp Realtime Transpose", 0, 1, 0, false, true, "arpRealtimeTranspose" },
    { 253, "ArpEditGate", "Arp Edit Gate", 0, 3, 0, false, true, "arpEditGate" },
    { 254, "ArpOutput", "Arp Output", 0, 2, 0, false, true, "arpOutput" },
    { 255, "ArpFillInNoteOrdering", "Arp Fill In Note Ordering", 0, 5, 0, false, true, "arpFillInNoteOrdering" },
    { 256, "ArpOctaveRange", "Arp Octave Range", 0, 3, 0, false, true, "arpOctaveRange" },
    { 257, "ArpPartEditViaKlot", "Arp Part Edit Via Klot", 0, 4, 0, false, true, "arpPartEditViaKbd" },
    { 258, "ArpConstantPitch", "Arp Constant Pitch", 0, 1, 0, false, true, "arpConstantPitch" },
    { 259, "Pan", "Pan", 0, 127, 64, true, false, "signed" },
    { 260, "PanType", "Pan Type", 0, 3, 0, false, true, "panType" },
    { 261, "PanEffects", "Pan Effects", 0, 1, 0, false, true, "panEffects" },
    { 262, "MasterVolumeLevel", "Master Volume Level", 0, 127, 68, false, false, "unsignedZero" },
    { 263, "PartProgramVolume", "Part Program Volume", 0, 127, 127, false, false, "unsignedZero" },
    { 264, "PanningSpeed", "Panning Speed", 0, 127, 0, false, false, "unsignedZero" },
    { 265, "PanningDepth", "Panning Depth", 0, 127, 0, false, false, "unsignedZero" },
    { 266, "UnisonDetune", "Unison Detune", 0, 127, 0, false, false, "unsignedZero" },
    { 267, "UnisonVoices", "Unison Voices", 0, 8, 0, false, true, "unisonVoices" },
    { 268, "PortamentoType", "Portamento Type", 0, 1, 0, false, true, "portamentoType" },
    { 269, "PortamentoGlide", "Portamento Glide", 0, 1, 0, false, true, "portamentoGlide" },
    { 270, "OscTriggerMode", "Osc Trigger Mode", 0, 1, 0, false, true, "oscTriggerMode" },
    { 271, "PolyMode", "Poly Mode", 0, 1, 0, false, true, "polyMode" },
    { 272, "PortamentoTime", "Portamento Time", 0, 127, 0, false, false, "unsignedZero" },
    { 273, "DistortionLevel", "Distortion Level", 0, 127, 0, false, false, "unsignedZero" },
    { 274, "VCODrift", "VCO Drift", 0, 127, 0, false, false, "unsignedZero" },
    { 275, "DrumMapDetune", "Drum Map Detune", 0, 127, 0, false, false, "unsignedZero" },
    { 276, "GlideType", "Glide Type", 0, 9, 0, false, true, "glideType" },
    { 277, "EffectsConfigMorphAmount", "Effects Config Morph Amount", 0, 127, 0, false, false, "unsignedZero" },
    { 278, "EffectsDryLevel", "Effects Dry Level", 0, 127, 127, false, false, "unsignedZero" },
    { 279, "EffectsBypass", "Effects Bypass", 0, 127, 0, false, false, "unsignedZero" },
    { 280, "ChorusSpeed", "Chorus Speed", 0, 127, 0, false, false, "unsignedZero" },
    { 281, "ChorusModDepth", "Chorus Mod Depth", 0, 127, 0, false, false, "unsignedZero" },
    { 282, "ChorusFeedback", "Chorus Feedback", 0, 127, 0, false, false, "unsignedZero" },
    { 283, "ChorusSendLevel", "Chorus Send Level", 0, 127, 0, false, false, "unsignedZero" },
    { 284, "ChorusModWheelDepth", "Chorus Mod Wheel Depth", 0, 127, 0, false, false, "unsignedZero" },
    { 285, "ChorusDelay", "Chorus Delay", 0, 127, 0, false, false, "unsignedZero" },
    { 286, "ChorusLFOWave", "Chorus LFO Wave", 0, 127, 0, false, false, "unsignedZero" },
    { 287, "ChorusSpeed2", "Chorus Speed2", 0, 127, 0, false, false, "unsignedZero" },
    { 288, "ChorusInertia", "Chorus Inertia", 0, 127, 0, false, false, "unsignedZero" },
    { 289, "ChorusStereoWidth", "Chorus Stereo Width", 0, 127, 0, false, false, "unsignedZero" },
    { 290, "ChorusWheelMode", "Chorus Wheel Mode", 0, 127, 0, false, false, "unsignedZero" },
    { 291, "ExtraChorusTypes", "Extra Chorus Types", 0, 127, 0, false, false, "unsignedZero" },
    { 292, "ChorusType", "Chorus Type", 0, 2, 0, false, true, "chorusType" },
    { 293, "DistortionModWheelDepth", "Distortion Mod Wheel Depth", 0, 127, 64, true, false, "signed" },
    { 294, "DistortionOutputLevel", "Distortion Output Level", 0, 127, 0, false, false, "unsignedZero" },
    { 295, "DistortionGainCompensation", "Distortion Gain Compensation", 0, 127, 64, true, false, "signed" },
    { 296, "DistortionCurve", "Distortion Curve", 0, 127, 64, true, false, "signed" },
    { 297, "EQBass", "EQ Bass", 0, 127, 0, false, false, "unsignedZero" },
    { 298, "EQTreble", "EQ Treble", 0, 127, 0, false, false, "unsignedZero" },
    { 299, "CombFilterFrequency", "Comb Filter Frequency", 0, 127, 0, false, false, "unsignedZero" },
    { 300, "CombFilterBoost", "Comb Filter Boost", 0, 127, 0, false, false, "unsignedZero" },
    { 301, "CombFilterFrequencyWh", "Comb Filter Frequency Wh", 0, 127, 64, true, false, "signed" },
    { 302, "CombFilterSpeed", "Comb Filter Speed", 0, 127, 0, false, false, "unsignedZero" },
    { 303, "CombFilterDepth", "Comb Filter Depth", 0, 127, 0, false, false, "unsignedZero" },
    { 304, "CombFilterSpread", "Comb Filter Spread", 0, 127, 0, false, false, "unsignedZero" },
    { 305, "CombFilterBoostWh", "Comb Filter Boost Wh", 0, 127, 64, true, false, "signed" },
    { 306, "ReverbModWheelDepth", "Reverb Mod Wheel Depth", 0, 127, 0, false, false, "unsignedZero" },
    { 307, "ReverbSendLevel", "Reverb Send Level", 0, 127, 0, false, false, "unsignedZero" },
    { 308, "ReverbDecay", "Reverb Decay", 0, 127, 0, false, false, "unsignedZero" },
    { 309, "ReverbHFDamp", "Reverb HF Damp", 0, 127, 0, false, false, "unsignedZero" },
    { 310, "ReverbEarlyRefLevel", "Reverb Early Ref Level", 0, 7, 0, false, false, "unsignedZero" },
    { 311, "DelaySendLevel", "Delay Send Level", 0, 127, 0, false, false, "unsignedZero" },
    { 312, "DelayTime", "Delay Time", 0, 127, 0, false, false, "unsignedZero" },
    { 313, "DelayFeedback", "Delay Feedback", 0, 127, 0, false, false, "unsignedZero" },
    { 314, "DelayHFDamp", "Delay HF Damp", 0, 127, 0, false, false, "unsignedZero" },
    { 315, "DelayModWheelDepth", "Delay Mod Wheel Depth", 0, 127, 0, false, false, "unsignedZero" },
    { 316, "DelayWidth", "Delay Width", 0, 127, 0, false, false, "unsignedZero" },
    { 317, "DelaySync", "Delay Sync", 0, 34, 0, false, true, "delaySync" },
    { 319, "DelayRatio", "Delay Ratio", 0, 12, 0, false, true, "delayRatio" },
    { 320, "VocoderBalance", "Vocoder Balance", 0, 127, 0, false, false, "unsignedZero" },
    { 321, "VocSibilanceType", "Voc Sibilance Type", 0, 1, 0, false, true, "vocSibilanceType" },
    { 322, "VocoderInputAudioInput", "Vocoder Input Audio Input", 0, 1, 0, false, true, "vocoderInputAudioInput" },
    { 323, "VocoderSibilanceLevel", "Vocoder Sibilance Level", 0, 15, 0, false, true, "vocSibilanceLevel" },
    { 324, "VocoderWidth", "Vocoder Width", 0, 15, 0, false, true, "vocoderWidth" },
    { 325, "VocoderInputPart", "Vocoder Modulator Source", 0, 7, 0, false, true, "vocoderModSource" },
    { 326, "VocoderInsertPart", "Vocoder Insert Part", 0, 7, 0, false, true, "vocoderInsertPart" },
    { 327, "ConstantGate", "Constant Gate", 0, 1, 0, false, true, "constantGate" },
    { 328, "DrumOneShot", "Drum One Shot", 0, 1, 0, false, true, "drumOneShot" },
    { 329, "ProgramCategory", "Program Category", 0, 127, 0, false, false, "unsignedZero" },
    { 330, "KbdTranspose", "Kbd Transpose", 0, 127, 0, false, false, "unsignedZero" },
    { 331, "ArpTransAreaHi", "Arp Trans Area Hi", 0, 127, 0, false, false, "unsignedZero" },
    { 332, "ArpTransAreaLo", "Arp Trans Area Lo", 0, 127, 0, false, false, "unsignedZero" },
    { 333, "ArpTransAreaTune", "Arp Trans Area Tune", 0, 127, 0, false, false, "unsignedZero" },
    { 334, "Osc1DigitalWave", "Osc1 Digital Wave", 0, 127, 0, false, false, "unsignedZero" },
    { 335, "Osc2DigitalWave", "Osc2 Digital Wave", 0, 127, 0, false, false, "unsignedZero" },
    { 336, "Osc3DigitalWave", "Osc3 Digital Wave", 0, 127, 0, false, false, "unsignedZero" },
    { 337, "VocoderDigitalMod", "Vocoder Digital Mod", 0, 127, 0, false, false, "unsignedZero" },
    { 338, "SourceSelect", "Source Select", 0, 127, 0, false, false, "unsignedZero" },
    { 339, "OscModSelect", "Osc Mod Select", 0, 127, 0, false, false, "unsignedZero" },
    { 340, "FilterModSelect", "Filter Mod Select", 0, 127, 0, false, false, "unsignedZero" },
    { 341, "MiscSelect", "Misc Select", 0, 127, 0, false, false, "unsignedZero" },
    { 342, "FxDigitalRouting", "Fx Digital Routing", 0, 127, 0, false, false, "unsignedZero" },
    { 344, "Polyphony", "Polyphony", 0, 3, 0, false, true, "partPolyphony" },
    { 345, "ReverbType", "Reverb Type", 0, 15, 0, false, true, "reverbType" },
    { 346, "FxOrder", "Fx Order", 0, 18, 0, false, true, "effectsConfig" },
    { 347, "FM2x3", "FM2x3", 0, 1, 0, false, true, "unsignedZero" },
    { 348, "FMNoise", "FM Noise", 0, 1, 0, false, true, "unsignedZero" },
};

namespace
{
// Both ends are included, so the list has to - from + 1 entries and a number's index is the number
// less from: with -64 to 63, index 64 reads 0 and index 74 reads +10 if plusSign is set. If to is
// below from, the list is empty.
juce::StringArray numberTexts (int from, int to, bool plusSign)
{
    juce::StringArray texts;
    // Zero and negative numbers go without a plus; juce::String writes the minus itself.
    for (int i = from; i <= to; ++i)
        texts.add ((plusSign && i > 0 ? "+" : "") + juce::String (i));
    return texts;
}

// Entries have to be plain ASCII, because a juce::String built from a const char* asserts in debug
// builds on other characters. A text with, say, a degree sign would need juce::CharPointer_UTF8.
juce::StringArray texts (std::initializer_list<const char*> list)
{
    juce::StringArray result;
    for (auto* t : list)
        result.add (t);
    return result;
}

// Keys are the table's kind strings, not parameter ids or names: the row with id Polyphony uses
// partPolyphony, and FxOrder uses effectsConfig. Within a list the position is the raw value, so
// inserting, dropping or reordering entries changes what a stored value stands for. The texts of
// an integer row also have to differ from each other, because text entry takes the first match.
std::map<juce::String, juce::StringArray> buildStarwellChoiceTexts()
{
    std::map<juce::String, juce::StringArray> m;
    // These 128 texts cover the full range of 0 to 127. Rows with a shorter range use the same
    // list from its start: Reverb Early Ref Level stops at 7, and the three FM switches become
    // choices that read 0 and 1.
    m["unsignedZero"] = numberTexts (0, 127, false);
    // Raw 64 is the middle and reads 0, raw 0 reads -64 and raw 127 reads +63, so there is one
    // step more below the middle than above it. The rows of this kind all default to 64, a
    // displayed 0.
    m["signed"] = numberTexts (-64, 63, true);
    // The chained assignment gives each key its own copy, and it works because std::map keeps
    // references valid while new keys go in. Sixteen texts fit the two rows that end at 15.
    m["vocSibilanceLevel"] = m["vocoderWidth"] = numberTexts (0, 15, false);

    auto repeat = numberTexts (1, 126, false);
    // The numbers 1 to 126 leave the two end places free. Inserting Off at 0 shifts each number
    // onto its own raw value, so raw 5 reads 5, and Inf lands at 127. That makes 128 entries, as
    // the full-range rows need.
    repeat.insert (0, "Off");
    repeat.add ("Inf");
    m["adRepeat"] = repeat;

    juce::StringArray bpm, phase;
    for (int v = 0; v < 128; ++v)
    {
        // The tempo runs from 64 to 191 BPM in steps of one, so raw 56 reads 120 BPM. The unit is
        // part of the text, so typed text has to include it to match an entry.
        bpm.add (juce::String (v + 64) + " BPM");
        // Halves go to the even neighbour: 22.5 shows 22, 67.5 shows 68.
        phase.add (juce::String ((int) std::nearbyint ((double) v * 360.0 / 128.0)) + " deg");
    }
    m["arpBpm"] = bpm;
    // A step is 360 / 128 = 2.8125 degrees, so neighbouring values can't round to the same text:
    // raw 64 reads 180 deg, and the last, raw 127, reads 357 deg. At raw 0 the oscillator's noteOn
    // sets no start phase from this parameter and leaves the matter to key sync, so 0 deg is not a
    // forced restart.
    m["oscStartPhase"] = phase;

    // Twenty-five texts for raw 0 to 24, with 12 in the middle reading 0. readSettings subtracts
    // the same 12, so the bend range's default of 14 shows as +2 and bends by two semitones.
    m["semitone"] = m["bendRange"] = numberTexts (-12, 12, true);
    // Raw 2 reads 0. The oscillator takes off the same 2 and multiplies by 12, so +1 raises the
    // pitch by twelve semitones.
    m["oscOctave"] = numberTexts (-2, 2, true);
    // The order is tied to renderVoice: raw 2 and 3 pass the left and right side of Ext In
    // through, while 0, 1 and 4 go to the oscillator's tick. Moving Double Saw next to Saw would
    // break both.
    m["oscType"] = texts ({ "Square", "Saw", "Audio In 1", "Audio In 2", "Double Saw" });
    m["oscTriggerMode"] = texts ({ "Percussive", "Ensemble" });
    m["polyMode"] = texts ({ "Mode 1", "Mode 2" });
    m["partPolyphony"] = texts ({ "Off", "Mono", "Poly", "Prog" });
    // From 2 on the text equals the raw value; only 0 and 1 carry words. The oscillator and noise
    // modules hand this raw value to their voice layouts at note-on.
    m["unisonVoices"] = texts ({ "Off", "On", "2", "3", "4", "5", "6", "7", "8" });
    // Raw 1, Glissando, is what readSettings turns into quantise: the glide still runs underneath,
    // but the pitch heard is rounded to whole semitones.
    m["portamentoType"] = texts ({ "Portamento", "Glissando" });
    // Raw 1 picks the exponential branch of renderVoice's glide. Raw 0 keeps the constant step,
    // where the time grows with the distance.
    m["portamentoGlide"] = texts ({ "Linear", "Exponential" });
    // noteOn relies on these positions: 0 and 1 have no fixed interval, and 2 to 9 pick
    // offsets[type - 2]. Down means that the glide starts below the note: raw 6, 7 Semi Down,
    // starts note 60 at 53. This list and that array have to stay in step.
    m["glideType"] = texts ({ "Normal", "Auto", "2 Semi Down", "2 Semi Up", "5 Semi Down", "5 Semi Up", "7 Semi Down",
                              "7 Semi Up", "12 Semi Down", "12 Semi Up" });
    // This list and the next three serve both LFOs, whose rows lie fourteen numbers apart: LFO1
    // Type is 157 and LFO2 Type is 171.
    m["lfoType"] = texts ({ "Square", "Saw", "Triangle", "S/H" });
    m["lfoRange"] = texts ({ "Slow", "Normal", "Fast" });
    m["lfoTriggering"] = texts ({ "Freewheel", "Keysync" });
    m["lfoDelayTrigger"] = texts ({ "Multi", "Single" });
    // Sorted by length, taking four beats to the bar. A triplet is two thirds of its plain note
    // and a dotted note one and a half times, so 8th T (1/3 beat) comes before the dotted 16th
    // (3/8) and the 8th (1/2). Raw 10 reads 4th and raw 16 reads 1 Bar. Both LFO sync rows, Arp
    // Sync and Delay Sync end at 34 and need all 35 entries; with one missing they would fall back
    // to integer parameters.
    m["lfoSync"] = m["arpSync"] = m["delaySync"] =
        texts ({ "Off", "32nd T", "32nd", "16th T", "16th", "8th T", "16th .", "8th", "4th T", "8th .", "4th", "2nd T",
                 "4th .", "2nd", "1 Bar T", "2nd .", "1 Bar", "2 Bar T", "1 Bar .", "2 Bars", "4 Bar T", "3 Bars",
                 "5 Bar T", "4 Bars", "3 Bar .", "7 Bar T", "5 Bars", "8 Bar T", "6 Bars", "7 Bars", "5 Bar .",
                 "8 Bars", "6 Bar .", "7 Bar .", "8 Bar ." });
    // The steps are even: 12 dB plus 6 for each raw step.
    m["filterSlope"] = texts ({ "12dB", "18dB", "24dB" });
    // Seven single types, 0 to 6, come before the five pairs joined by a plus sign, 7 to 11. The
    // default 0 is LPF.
    m["filterType"] = texts ({ "LPF", "BPF", "HPF", "Res LPF", "Res BPF", "Res HPF", "Notch", "LPF+LPF", "BPF+BPF",
                               "HPF+HPF", "LPF+BPF", "BPF+HPF" });
    // The list counts in binary with M as 0 and S as 1, the leftmost letter being the highest bit:
    // raw 5 is 101 and reads S/M/S. The last letter therefore changes at every step and the first
    // only at raw 4.
    m["envsTriggering"] = texts ({ "M/M/M", "M/M/S", "M/S/M", "M/S/S", "S/M/M", "S/M/S", "S/S/M", "S/S/S" });
    // Five switches on which raw 1 means on.
    m["constantGate"] = m["drumOneShot"] = m["arpEnabled"] = m["arpMute"] = m["arpConstantPitch"] =
        texts ({ "Off", "On" });
    // The order is turned round here, so raw 0 reads On. The three rows default to 0 and thus
    // start out On. Merging these kinds with the Off/On list above would flip the meaning of
    // stored values.
    m["arpKeysync"] = m["arpOutputRanging"] = m["arpRealtimeTranspose"] = texts ({ "On", "Off" });
    m["arpPatternBank"] = texts ({ "Mono", "Poly", "User(U)" });
    m["arpLatchType"] = texts ({ "Constant", "Pattern" });
    m["arpQuantize"] = texts ({ "Off", "Mode 1", "Mode 2", "Mode 3", "Mode 4" });
    m["arpVelocity"] = texts ({ "Played", "Full", "Half", "Programmed" });
    m["arpEditGate"] = texts ({ "Norm", "Tie", "Rest", "Glide" });
    m["arpOutput"] = texts ({ "Program Only", "Program & MIDI", "MIDI Only" });
    // Two settings share one value: half the raw value, rounded down, picks Up, Down or Played,
    // and an odd value puts On before the slash. Raw 3 gives 3 / 2 = 1 for Down with remainder 1
    // for On, so it reads On/Down.
    m["arpFillInNoteOrdering"] = texts ({ "Off/Up", "On/Up", "Off/Down", "On/Down", "Off/Played", "On/Played" });
    // The text is one more than the raw value: raw 0 reads 1 and raw 3 reads 4. Code that uses the
    // number has to allow for that shift.
    m["arpOctaveRange"] = texts ({ "1", "2", "3", "4" });
    // This key has to equal the row's kind column; the row's id is spelled differently and plays
    // no part in the lookup.
    m["arpPartEditViaKbd"] = texts ({ "Off", "On", "Note Only", "Vel Only", "Gate Only" });
    m["panType"] = texts ({ "Autopan", "Tremolo", "L-R", "R-L" });
    m["panEffects"] = texts ({ "No", "Yes" });
    m["chorusType"] = texts ({ "Quad Chorus", "Chorus/Flanger", "Phaser" });
    // After 1:1 the ratios come in mirrored pairs, odd values with the second side reduced and
    // even ones with the first: raw 5 reads 1:0.5 and raw 6 reads 0.5:1. The last pair, 11 and 12,
    // has one side Off.
    m["delayRatio"] = texts ({ "1:1", "1:0.75", "0.75:1", "1:0.66", "0.66:1", "1:0.5", "0.5:1", "1:0.33", "0.33:1",
                               "1:0.25", "0.25:1", "1:Off", "Off:1" });
    // The row runs from 0 to 15, so all sixteen entries are needed; with one fewer it would turn
    // from a choice into an integer parameter.
    m["reverbType"] = texts ({ "Gated Reverse", "Gated Rising", "Gated Gentle", "Gated Falling", "Dry Chamber",
                               "Echo Chamber", "Small Room", "Big Room", "Medium 1", "Medium 2", "Medium Plate 1",
                               "Medium Plate 2", "Large 1", "Large 2", "Large Plate 1", "Large Plate 2" });
    // The nineteen orders come in groups: all three joined by plus signs at 0, the six plain
    // chains at 1 to 6, one effect beside a chain of two at 7 to 12, one effect leading into a
    // pair at 13 to 15, and a pair leading into one at 16 to 18. A new order belongs at the end,
    // as these positions are the stored values.
    m["effectsConfig"] = texts ({ "D+R+C", "D>R>C", "D>C>R", "R>D>C", "R>C>D", "C>D>R", "C>R>D", "D+[R>C]", "D+[C>R]",
                                  "R+[D>C]", "R+[C>D]", "C+[D>R]", "C+[R>D]", "D>[R+C]", "R>[D+C]", "C>[D+R]",
                                  "[R+C]>D", "[D+C]>R", "[D+R]>C" });
    m["vocSibilanceType"] = texts ({ "Hpass", "Noise" });
    m["vocoderInputAudioInput"] = texts ({ "Audio In 1", "Audio In 3" });
    // Single oscillators are 1 to 3 and their three pairs 4 to 6; the default 0 reads Audio In.
    m["vocoderModSource"] = texts ({ "Audio In", "Osc 1", "Osc 2", "Osc 3", "Osc 1+2", "Osc 1+3", "Osc 2+3", "Noise" });
    juce::StringArray parts;
    // The text counts parts from 1 but the value counts from 0, so raw 0 reads Part 1 and raw 7
    // reads Part 8.
    for (int i = 1; i <= 8; ++i)
        parts.add ("Part " + juce::String (i));
    m["vocoderInsertPart"] = parts;
    return m;
}
} // namespace

// The first call builds the map, and C++ makes that initialisation thread-safe; it allocates many
// strings, so it doesn't belong on the audio thread. Both statics last until the program ends, so
// the returned reference stays valid until then. An unknown kind gives the empty list rather than
// an error, and the layout then makes an integer parameter that shows plain numbers.
const juce::StringArray& starwellChoiceTexts (const juce::String& kind)
{
    static const auto map = buildStarwellChoiceTexts();
    static const juce::StringArray none;
    // The map is const, so operator[] is not available here; find also keeps a mistyped kind from
    // adding an entry.
    const auto it = map.find (kind);
    return it != map.end() ? it->second : none;
}

// Scans the rows, because the gaps in the numbering keep a number from serving as an index: 317 is
// at 316, 319 at 317 and 344 at 341. The absent 318 and 343, like 0 or anything above 348, give
// -1, so a caller has to test for a negative result before it indexes the table. A late number
// passes over more than 300 rows, so code that needs an index often does better to keep it.
int starwellParamIndex (int number) noexcept
{
    for (int i = 0; i < starwellParamCount; ++i)
        if (starwellParamTable[i].number == number)
            return i;
    return -1;
}

// Adds one parameter for each table row, in table order, and then the two DC parameters, which
// have no row. A row's place in the layout therefore equals the result of starwellParamIndex,
// while DCBlock and DCSpeed can only be reached by their ids. Inserting a row moves the place of
// every parameter after it, but not its id.
juce::AudioProcessorValueTreeState::ParameterLayout createStarwellParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& row : starwellParamTable)
    {
        // The id ties saved state to a parameter, while the name is for display, so changing an id
        // in the table cuts the link to sessions saved before. The 1 is JUCE's version hint, which
        // Audio Unit builds use to keep the parameter order stable between releases.
        const juce::ParameterID id (row.id, 1);
        const auto& rowTexts = starwellChoiceTexts (row.kind);
        const int count = row.max - row.min + 1;
        // A choice needs three things: the row asks for it, the texts cover its whole range, and
        // the range spans fewer than 64 steps. Osc1 Type has five texts for 0 to 4 and passes. The
        // widest rows that ask are the sync ones, with a span of 34, so every flagged row becomes
        // a choice. The size test also keeps the loop below from reading past a list that is too
        // short.
        if (row.choice && rowTexts.size() >= count && row.max - row.min < 64)
        {
            juce::StringArray choices;
            // Takes only the texts in the row's range: an FM switch uses the first two of the 128
            // in unsignedZero. As each row starts at 0, raw value and text index are the same.
            for (int i = row.min; i <= row.max; ++i)
                choices.add (rowTexts[i]);
            // A choice parameter holds a position, so the default is counted from the lowest
            // value: the bend range's 14 selects position 14, which reads +2. The clamp turns a
            // default outside the range into the nearest position that exists.
            layout.add (std::make_unique<juce::AudioParameterChoice> (
                id, row.name, choices, juce::jlimit (0, count - 1, row.defaultValue - row.min)));
            // Without this the row would be added a second time, as an integer parameter with the
            // same id.
            continue;
        }
        // Copied out so that the lambdas hold a plain int and not a reference to the row.
        const int min = row.min;
        // Capturing by value gives the lambda its own copy of the list, although rowTexts is a
        // reference here. Raw 74 of a signed row shows as +10. A value without a text shows as its
        // number, which also covers a kind whose list is empty. The second argument, a length
        // limit, is ignored.
        auto toText = [rowTexts, min] (int value, int) {
            const int index = value - min;
            return index >= 0 && index < rowTexts.size() ? rowTexts[index] : juce::String (value);
        };
        // The reverse of toText: +10 on a signed row is found at index 74, and 120 BPM at index
        // 56. Once the ends are trimmed, the match has to be exact, including case. Other text is
        // read as the raw value itself, and getIntValue gives 0 if it doesn't start with a number.
        auto fromText = [rowTexts, min] (const juce::String& text) {
            const auto trimmed = text.trim();
            const int index = rowTexts.indexOf (trimmed);
            return index >= 0 ? index + min : trimmed.getIntValue();
        };
        // The rows that aren't flagged as choices end up here, most of them running from 0 to 127.
        // The default is passed in raw units, without the shift that a choice needs.
        layout.add (std::make_unique<juce::AudioParameterInt> (id, row.name, row.min, row.max, row.defaultValue,
                                                               juce::AudioParameterIntAttributes()
                                                                   .withStringFromValueFunction (toText)
                                                                   .withValueFromStringFunction (fromText)));
    }
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID ("DCBlock", 1), "DC Block", true));
    // The interval of 0 makes the range continuous and the skew of 1 keeps it linear, so the
    // middle of the control is 3 Hz. The text is rounded to one decimal but the value is not: 2.34
    // shows as 2.3 Hz and stays 2.34. As no parser is given, JUCE reads the number at the start of
    // typed text.
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID ("DCSpeed", 1), "DC Cancel Speed", juce::NormalisableRange<float> (1.0f, 5.0f, 0.0f, 1.0f),
        1.0f,
        juce::AudioParameterFloatAttributes().withLabel ("Hz").withStringFromValueFunction (
            [] (float v, int) { return juce::String (v, 1) + " Hz"; })));
    return layout;
}
} // namespace brvl_starwell::starwell
