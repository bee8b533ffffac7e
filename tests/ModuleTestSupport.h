#pragma once

// Small helpers for tests that need module types of their own without adding
// them to the process-wide catalogue.

#include "engine/ModuleRegistry.h"

#include <memory>

namespace brimvale::test
{
inline ModuleInfo makeInfo (const juce::String& id, int numInputs = 0, int numOutputs = 1)
{
    ModuleInfo info;
    info.id = id;
    info.name = "Test " + id;
    for (int i = 0; i < numInputs; ++i)
        info.ports.push_back (PortInfo::audioIn ("in" + juce::String (i), "In " + juce::String (i)));
    for (int i = 0; i < numOutputs; ++i)
        info.ports.push_back (PortInfo::audioOut ("out" + juce::String (i), "Out " + juce::String (i)));
    return info;
}

// A private registry holding one type; modules made from it point into it, so
// it must outlive them.
template <typename ModuleClass>
struct SingleTypeRegistry
{
    explicit SingleTypeRegistry (ModuleInfo info)
    {
        addModuleType (registry, std::move (info), [] { return std::make_unique<ModuleClass>(); });
    }

    std::unique_ptr<ModuleClass> create()
    {
        auto module = createModule (registry, registry.front().info.id);
        return std::unique_ptr<ModuleClass> (static_cast<ModuleClass*> (module.release()));
    }

    ModuleRegistry registry;
};
} // namespace brimvale::test
