#pragma once

// Translation of patches saved by earlier versions onto the current catalogue.

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

struct LegacyModInput
{
    const char* type;
    const char* socket;
    const char* targetParam;
    const char* depthParam; // nullptr: the link takes fixedDepth
    float depthScale;
    float depthDefault;
    float fixedDepth;
};

struct LegacyChoiceText
{
    const char* type;
    const char* param;
    const char* text;
    int index;
};

struct LegacyMigration
{
    juce::String type;
    std::vector<std::pair<juce::String, float>> extraValues;
    std::vector<std::pair<juce::String, juce::String>> renames;
};

// First row of the modulation-input table for this type and old socket, or null.
const LegacyModInput* findLegacyModInput (const juce::String& typeId, const juce::String& socketId);

// Index an old option text now means, or -1.
int findLegacyChoiceIndex (const juce::String& typeId, const juce::String& paramId, const juce::String& text);

// Current type, extra values and parameter renames for one "Module" element.
LegacyMigration migrateLegacyModule (const juce::String& type, const juce::XmlElement& moduleElement);
