#include "engine/LegacyMigration.h"

namespace
{
const LegacyModInput legacyModInputs[] = {
    { "osc.chordwavetable", "posIn", "position", "posDepth", 0.01f, 100.0f, 0.0f },
    { "osc.chordwavetable", "morphIn", "morph", "morphDepth", 0.01f, 100.0f, 0.0f },
    { "osc.complex", "timbreIn", "timbre", "timbreMod", 0.01f, 0.0f, 0.0f },
    { "util.crossfade", "fadeIn", "fade", "modDepth", 0.01f, 0.0f, 0.0f },
    { "filter.formant", "vowelIn", "vowel", "vowelMod", 0.01f, 0.0f, 0.0f },
    { "osc.formant", "vowelIn", "vowel", "vowelMod", 0.01f, 0.0f, 0.0f },
    { "osc.wavetable", "posIn", "position", "posMod", 0.01f, 0.0f, 0.0f },
    { "osc.warp", "shapeIn", "shape", "shapeMod", 0.01f, 0.0f, 0.0f },
    { "osc.wind", "breathIn", "breath", "breathMod", 1.0f / 150.0f, 0.0f, 0.0f },
    { "osc.pd", "dcwIn", "dcw", "dcwMod", 0.01f, 0.0f, 0.0f },
    { "util.panning", "panMod", "pan", nullptr, 0.0f, 0.0f, 0.5f },
    { "fx.stereowidth", "widthMod", "width", nullptr, 0.0f, 0.0f, 0.5f },
};
} // namespace

const LegacyModInput* findLegacyModInput (const juce::String& typeId, const juce::String& socketId)
{
    for (auto& row : legacyModInputs)
        if (typeId == row.type && socketId == row.socket)
            return &row;
    return nullptr;
}
