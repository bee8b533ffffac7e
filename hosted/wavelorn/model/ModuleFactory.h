#pragma once

// Wavelorn's registry of module types: one process-wide instance, filled by
// one static registration per type before the entry point runs and only read
// afterwards. These types never enter the system's module registry, where
// most of their ids belong to the system's own modules.

#include "hosted/wavelorn/model/ModuleFramework.h"

namespace brvl_wavelorn
{

class ModuleFactory
{
public:
    using Factory = std::function<std::unique_ptr<brimvale::SynthModule>()>;

    static ModuleFactory& instance();

    bool add (brimvale::ModuleInfo info, Factory factory);

    // A new module with its parameters at their defaults, or null (with a log
    // line) for an id no entry has. The first entry with an id wins.
    std::unique_ptr<brimvale::SynthModule> createInstance (const juce::String& typeId) const;

    const brimvale::ModuleInfo* findInfo (const juce::String& typeId) const;
    int getNumTypes() const noexcept { return (int) entries.size(); }
    const brimvale::ModuleInfo& getInfo (int i) const { return *entries[(size_t) i].info; }

private:
    struct Entry
    {
        std::unique_ptr<brimvale::ModuleInfo> info; // stable address for the modules' `info`
        Factory factory;
    };
    std::vector<Entry> entries;
};

// Every registering unit leaves one of these flags; reading them all (as the
// engines do before they create modules) keeps every unit in the link.
bool linkAllModuleTypes() noexcept;

#define BRVL_WAVELORN_REGISTER_MODULE(flagName, ModuleClass, makeInfo)                                                 \
    namespace brvl_wavelorn::registrations                                                                             \
    {                                                                                                                  \
    extern const bool flagName;                                                                                        \
    const bool flagName = ::brvl_wavelorn::ModuleFactory::instance().add (                                             \
        makeInfo(), [] { return std::unique_ptr<::brvl_wavelorn::brimvale::SynthModule> (new ModuleClass()); });       \
    }

} // namespace brvl_wavelorn
