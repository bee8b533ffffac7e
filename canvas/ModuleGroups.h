#pragma once

// Category sections and named groups of the module types, for the module
// browser and its search. Pure functions over the registry and the hosted
// plug-in entries; the group tables are fixed and built once.
//
// Threads: any (the tables are thread-safe statics, read-only afterwards).

#include "engine/HostedPlugins.h"
#include "engine/ModuleGroupTables.h"
#include "engine/ModuleRegistry.h"

#include <vector>

// "Input / Output", "Sound Generation", "Filters", "Effects", "Utilities";
// empty for any other number.
juce::String moduleCategoryName (int category);

// The id starts with "plugin." or the type has an owner.
bool isPluginModule (const ModuleInfo& info);

juce::String moduleGroupName (const ModuleInfo& info);

// Type id of the hosted plug-in a plug-in module belongs to, or empty.
juce::String pluginModuleKey (const ModuleInfo& info, const std::vector<brimvale::plugins::HostedPluginEntry>& plugins);
juce::String pluginModuleKey (const ModuleInfo& info);

juce::StringArray groupNamesOfCategory (int category);
