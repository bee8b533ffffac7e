/*
 * Keeps the list of module types in the order of a fixed table, whatever order they are added in,
 * and builds modules from it by type id. Registration goes through add; findInfo and
 * createInstance scan the list from the front. createInstance runs the entry's factory and
 * attaches the entry's own descriptor, which gives the module its parameters before the caller
 * sees it.
 */
#include "hosted/wavelorn/model/ModuleFactory.h"

namespace brvl_wavelorn
{
namespace
{
// The registry lists the types in this order whatever order the static
// registrations of the separate units happen to run in.
const char* const typeOrder[] = { "util.adsr",        "fx.adelaysr",
                                  "osc.drift",        "filter.brimfilter",
                                  "util.arp",         "filter.belleq",
                                  "fx.chorus",        "filter.combfilter",
                                  "fx.delay",         "util.envfollow",
                                  "filter.formant",   "fx.granulation",
                                  "util.lfo",         "osc.noise",
                                  "osc.basic",        "fx.phaser",
                                  "fx.reverb",        "util.ringmod",
                                  "filter.svf",       "fx.stereowidth",
                                  "fx.tapewobble",    "fx.voxmire",
                                  "fx.waveshaper",    "osc.wavetable",
                                  "util.measuredenv", "fx.lornwavedistortion",
                                  "util.lornwaveenv", "util.lornwavelfo",
                                  "osc.lornwave" };

int orderOf (const juce::String& id)
{
    for (int i = 0; i < (int) std::size (typeOrder); ++i)
        if (id == typeOrder[i])
            return i;
    // An id outside the table ranks as 29, behind the 29 listed ones.
    return (int) std::size (typeOrder);
}
} // namespace

ModuleFactory& ModuleFactory::instance()
{
    // Built on the first call, so a static registration in another unit can use it whatever the
    // order of static initialisation.
    static ModuleFactory factory;
    return factory;
}

bool ModuleFactory::add (brimvale::ModuleInfo info, Factory factory)
{
    // Passing entries of equal rank keeps entries with the same id in the order they were added.
    const int rank = orderOf (info.id);
    auto it = entries.begin();
    while (it != entries.end() && orderOf (it->info->id) <= rank)
        ++it;
    entries.insert (it, Entry { std::make_unique<brimvale::ModuleInfo> (std::move (info)), std::move (factory) });
    return true;
}

const brimvale::ModuleInfo* ModuleFactory::findInfo (const juce::String& typeId) const
{
    for (auto& e : entries)
        if (e.info->id == typeId)
            return e.info.get();
    return nullptr;
}

std::unique_ptr<brimvale::SynthModule> ModuleFactory::createInstance (const juce::String& typeId) const
{
    for (auto& e : entries)
        if (e.info->id == typeId)
        {
            auto module = e.factory();
            // The module keeps a pointer to this descriptor, so the entry has to outlive it.
            module->attach (*e.info);
            return module;
        }
    juce::Logger::writeToLog ("ModuleFactory::createInstance: no module registered for typeId \"" + typeId + "\"");
    return nullptr;
}

} // namespace brvl_wavelorn
