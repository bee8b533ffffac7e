#pragma once

// The sections of the Wavelorn editor: which panel shows which patch
// parameters, the accent colour of each, and how sections gather into the
// group panels. Static tables, built on first use.

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace brvl_wavelorn::wavelorn
{

struct SectionDef
{
    const char* key;  // the `section` of the patch parameters it shows
    const char* name; // panel title, or its entry in a group's choice box
    int columns;      // knobs per row, and the layout columns the panel spans
    const char* group; // the group panel that holds it; empty for a panel of its own
};

const std::vector<SectionDef>& getEditorSections();
juce::Colour getSectionColour (const juce::String& key);

// The patch parameter rows a section panel shows: table order without the
// hidden rows, the choice rows first.
std::vector<int> sectionParameterRows (const juce::String& key);

} // namespace brvl_wavelorn::wavelorn
