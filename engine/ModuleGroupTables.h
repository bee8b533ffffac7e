#pragma once

// The module browser's named groups of each category section: fixed tables of
// type ids, built once. They live here so that anything that offers module
// types by the browser's sections (the browser, a song workspace's slot
// menus) reads the same tables.
//
// Threads: any (thread-safe statics, read-only afterwards).

#include "engine/ModuleRegistry.h"

#include <vector>

struct ModuleGroup
{
    juce::String name;
    juce::StringArray ids;
};

// The groups of one category in table order; empty outside 0..4.
const std::vector<ModuleGroup>& moduleGroupTable (int category);

// The id stands in any category's table, whatever the type's own category.
bool isInGroupTable (const ModuleInfo& info);
