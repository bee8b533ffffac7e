/*
 * Describes the editor's panels through one string key per section. The table lists the panels in
 * order, the colour lookup reads the start of the same key, and the row lookup matches the key
 * against the section of each patch parameter. A key changed here must therefore change in the
 * parameter table too, or its panel finds no rows.
 */
#include "hosted/wavelorn/editor/WavelornSections.h"

#include "hosted/wavelorn/model/PatchParameterLookups.h"
#include "hosted/wavelorn/model/PatchParameterTable.h"

namespace brvl_wavelorn::wavelorn
{

const std::vector<SectionDef>& getEditorSections()
{
    // Initialised once, on the first call, so the returned reference stays valid for the life of
    // the program.
    static const std::vector<SectionDef> table {
        { "oscCommon", "Osc Mixer", 3, "Oscillator" },   { "oscA", "Oscillator 1", 3, "Oscillator" },
        { "oscB", "Oscillator 2", 3, "Oscillator" },     { "oscC", "Oscillator 3", 3, "Oscillator" },
        { "unison", "Unison", 3, "Oscillator" },         { "filterA", "Filter 1", 3, "Filter" },
        { "filterB", "Filter 2", 3, "Filter" },          { "filterCommon", "Filter Common", 3, "Filter" },
        { "input", "Input", 3, "Effects" },              { "distortion", "Distortion", 3, "Effects" },
        { "filterBank", "Filter Bank", 3, "Effects" },   { "vocoder", "Vocoder", 3, "Effects" },
        { "character", "Character", 3, "Effects" },      { "eq", "EQ", 3, "Effects" },
        { "phaser", "Phaser", 3, "Effects" },            { "chorus", "Chorus", 3, "Effects" },
        { "delay", "Delay", 3, "Effects" },              { "reverb", "Reverb", 3, "Effects" },
        { "granulator", "Granulator", 3, "Effects" },    { "amp", "Amp", 3, "" },
        { "envFilter", "Filter Envelope", 3, "Envelope" }, { "envAmp", "Amp Envelope", 3, "Envelope" },
        { "env3", "Env 3", 3, "Envelope" },              { "env4", "Env 4", 3, "Envelope" },
        { "lfoA", "LFO 1", 3, "LFO" },                   { "lfoB", "LFO 2", 3, "LFO" },
        { "lfoC", "LFO 3", 3, "LFO" },                   { "assignA", "Slot 1", 3, "Matrix" },
        { "assignB", "Slot 2", 3, "Matrix" },            { "assignC", "Slot 3", 3, "Matrix" },
        { "assignD", "Slot 4", 3, "Matrix" },            { "assignE", "Slot 5", 3, "Matrix" },
        { "assignF", "Slot 6", 3, "Matrix" },            { "arp", "Arpeggiator", 3, "" },
        { "common", "Common", 3, "" },
    };
    return table;
}

juce::Colour getSectionColour (const juce::String& k)
{
    // The tests go by prefix and not by group, so "filterBank" takes the filter colour although
    // its group is Effects. Keys that match nothing, such as "delay" or "arp", get the last
    // colour.
    if (k.startsWith ("osc") || k == "unison")
        return juce::Colour (0xff49e0b7);
    if (k.startsWith ("filter") || k.startsWith ("env"))
        return juce::Colour (0xff54efa0);
    if (k.startsWith ("lfo") || k.startsWith ("assign") || k == "modmatrix")
        return juce::Colour (0xff84f28a);
    return juce::Colour (0xffa5ef80);
}

std::vector<int> sectionParameterRows (const juce::String& key)
{
    // Two lists keep table order inside each kind. If rows 5, 6 and 7 match and only 7 is a
    // choice, the result is 7, 5, 6.
    std::vector<int> choices, others;
    const auto& defs = getPatchParameterDefs();
    for (int i = 0; i < (int) defs.size(); ++i)
    {
        const auto& row = defs[(size_t) i];
        // An unknown key matches no row and gives an empty result.
        if (key != row.section || isHiddenParameter (row.id))
            continue;
        (row.kind == PatchParameterKind::choice ? choices : others).push_back (i);
    }
    choices.insert (choices.end(), others.begin(), others.end());
    return choices;
}

} // namespace brvl_wavelorn::wavelorn
