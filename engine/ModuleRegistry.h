#pragma once

// The process-wide catalogue of module types. Filled by one registration per
// type during static initialisation and read-only once the first module or
// processor exists; lookups run on the message thread.

#include "engine/SynthModule.h"

#include <functional>
#include <memory>
#include <vector>

using ModuleFactory = std::function<std::unique_ptr<brimvale::SynthModule>()>;

struct ModuleTypeEntry
{
    ModuleInfo info;
    ModuleFactory factory;
};

using ModuleRegistry = std::vector<ModuleTypeEntry>;

// The registry. On the first call after static initialisation it is put in
// catalogue order (see getCatalogueOrder); it never changes after that.
ModuleRegistry& getModuleRegistry();

bool addModuleType (ModuleRegistry& registry, ModuleInfo&& info, ModuleFactory&& factory);
const ModuleTypeEntry* findModuleType (const ModuleRegistry& registry, const juce::String& typeId);
std::unique_ptr<brimvale::SynthModule> createModule (const ModuleRegistry& registry, const juce::String& typeId);

// Reads every registration flag; the processor calls it so that every
// registering unit stays referenced.
bool forceLinkModuleTypes();

// True when every registration reached the registry (none came after the
// catalogue was first handed out, none without a factory).
bool everyModuleTypeRegistered();

// Ids of the delivered catalogue in registry order.
const std::vector<const char*>& getCatalogueOrder();

// Checks one descriptor: a well-formed id with a known family prefix, named
// ports and parameters with lowerCamelCase ids, finite ranges with defaults
// inside them, stepped ranges on whole steps.
// Returns an empty string when sound, else what is wrong.
juce::String validateModuleInfo (const ModuleInfo& info);

// Thread-local: 0 outside module creation; inside it, the creating
// processor's nesting level + 1 (a processor built there takes that level).
int& factoryNestingLevel();

namespace brimvale::detail
{
bool registerModuleType (bool& flag, ModuleInfo (*builder)(), ModuleFactory factory);
}

// One registration line per type, at the bottom of its own file:
//   BRIMVALE_REGISTER_MODULE (OscBasicModule, makeOscBasicInfo)
#define BRIMVALE_REGISTER_MODULE(ModuleClass, builderFunction)                                                  \
    namespace                                                                                                   \
    {                                                                                                           \
    bool registered_##ModuleClass = false;                                                                      \
    const bool registration_##ModuleClass = brimvale::detail::registerModuleType (                              \
        registered_##ModuleClass, builderFunction, [] { return std::make_unique<ModuleClass>(); });             \
    }
