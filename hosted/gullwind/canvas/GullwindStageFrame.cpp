/*
 * Builds the descriptors and choice lists that the stage modules share. Knobs and choices both
 * pass through stageParam, which sets their place on the card and whether they can be modulated.
 * Each list is made on the first call and kept for the life of the program, so the returned
 * references stay valid.
 */
#include "hosted/gullwind/canvas/GullwindStageFrame.h"

#include "engine/HostedPlugins.h"
#include "hosted/gullwind/engine/ArchetypeWaves.h"
#include "hosted/gullwind/engine/GullwindNames.h"
#include "hosted/gullwind/engine/WaveCatalogue.h"
#include "hosting/PatchPlacer.h"

namespace brvl_gullwind
{
ModuleInfo gullwindModuleInfo (const juce::String& part, const juce::String& partName, int category, int n)
{
    ModuleInfo info;
    info.id = "plugin.gullwind." + part;
    info.name = brimvale::plugins::pluginPartDisplayName ("gullwind", partName);
    info.category = category;
    info.sortOrder = 400 + n;
    // Without a plugin record the colour keeps its ModuleInfo default.
    if (const auto* record = brimvale::plugins::findHostedPluginRecord ("gullwind"))
        info.colour = record->colour;
    return info;
}

ParamInfo stageParam (ParamInfo p, int row, int span, bool modulatable)
{
    // The card row is stored in column, and the number of columns taken in rowSpan.
    p.column = row;
    p.rowSpan = span;
    p.modulatable = modulatable;
    return p;
}

ParamInfo stageKnob (const char* id, const char* name, float lo, float hi, float def, int row, const char* unit, float step)
{
    return stageParam (ParamInfo (id, name, lo, hi, def, 0, unit, false, step), row);
}

ParamInfo stageChoice (const char* id, const char* name, const juce::StringArray& options, int def, int row, int span)
{
    return stageParam (ParamInfo::makeChoice (id, name, options, def), row, span, false);
}

const juce::StringArray& getOffOnNames()
{
    static const juce::StringArray names { "Off", "On" };
    return names;
}

const juce::StringArray& getVoiceCountNames()
{
    // Entry 0 is "1", so a chosen index is one less than the voice count.
    static const juce::StringArray names = [] {
        juce::StringArray list;
        for (int i = 1; i <= 24; ++i)
            list.add (juce::String (i));
        return list;
    }();
    return names;
}

const juce::StringArray& getRollTypeNames()
{
    static const juce::StringArray names = [] {
        juce::StringArray list;
        for (int i = 0; i < gwnd::numArchetypes; ++i)
            list.add (gwnd::getArchetypeName (i));
        return list;
    }();
    return names;
}

const juce::StringArray& getWaveChoiceNames()
{
    static const juce::StringArray names = [] {
        juce::StringArray list;
        // The order gives each index its meaning: with 100 catalogue entries, "User 1" is index
        // 100. Another catalogue entry would shift all user waves.
        for (const auto& entry : gwnd::getWaveCatalogue())
            list.add (entry.name);
        for (int slot = 1; slot <= gwnd::numUserWaveSlots; ++slot)
            list.add ("User " + juce::String (slot));
        return list;
    }();
    return names;
}

juce::String noteName (int note) { return gwnd::noteName (note); }
} // namespace brvl_gullwind
