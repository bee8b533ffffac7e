#pragma once

// Fixed name tables of Lumaro's interface (skin keys, selector labels,
// the destination menu's groups). Readers use the counts given here.

namespace brvl_lumaro
{
struct DestinationGroup
{
    const char* prefix;
    const char* title;
    bool useLocalNames;
};

constexpr int kSkinColourBase = 0x42345678;

extern const char* const skinSectionNames[30];
extern const char* const spectralMorphLabels[17];
extern const char* const oscillatorDistortionLabels[13];
extern const char* const tuningNames[5];
extern const char* const frequencyDisplayNames[2];
extern const char* const frequencyFilterStyleNames[4];
extern const char* const fileBlendStyleNames[4];
extern const char* const filePhaseStyleNames[3];
extern const char* const phaseModifierStyleNames[5];
extern const char* const waveSourceInterpolationNames[5];
extern const char* const waveWindowShapeNames[5];
extern const char* const defaultSampleName[1];
extern const char* const noDestinationName[1];
extern const char* const skinValueNames[44];
extern const char* const skinColorNames[66];
extern const DestinationGroup modulationDestinationGroups[23];

// The label of oscillator distortion type `type` on oscillator `oscillator`
// (0-based): the entries that name another oscillator get its number.
const char* oscillatorDistortionSuffix (int type, int oscillator);
} // namespace brvl_lumaro
