/*
 * Connects the Kestrel processor to the host application under the id "kestrel". The registrations
 * at the bottom hand over functions that create the processor, import a preset file, and roll or
 * save a random preset. These receive a plain juce::AudioProcessor and cast it, returning false or
 * an empty string when it is another type. Random kinds pass through two numberings: the position
 * in the offered list and the position in the full menu.
 */
#include "hosted/kestrel/KestrelProcessor.h"
#include "hosted/kestrel/KestrelRandomPresets.h"
#include "hosted/kestrel/stage/KestrelStageModules.h"

#include "hosting/HostedPluginModule.h"
#include "hosting/HostedRegistration.h"
#include "hosting/RandomPresetRegistry.h"

namespace brvl_kestrel
{
// Built on first use, so the registrations below can call it during static initialisation without
// depending on the order of globals. The factory returns a raw pointer from new, so its caller
// takes ownership.
const brimvale::plugins::HostedPluginInfo& kestrelPluginInfo()
{
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        "kestrel", [] { return (juce::AudioProcessor*) new KestrelProcessor(); });
    return info;
}

// Anything without an xml extension goes to the VST2 reader. The extension test ignores case, and
// the error text is dropped because the result is only a bool.
bool loadKestrelPresetFile (juce::AudioProcessor& processor, const juce::File& file)
{
    auto* kestrel = dynamic_cast<KestrelProcessor*> (&processor);
    if (kestrel == nullptr) return false;
    juce::String error;
    return file.hasFileExtension ("xml") ? kestrel->loadXmlPresetFile (file, error) : kestrel->loadFxFile (file, error);
}

// The menu positions the random-preset module offers: the kinds that make a
// new sound (categories, any category, super random), not mutate or blend.
std::vector<int> kestrelRandomKindPositions()
{
    std::vector<int> positions;
    const auto& menu = getRandomMenu();
    for (size_t i = 0; i < menu.size(); ++i)
        if (menu[i].kind >= 0 && menu[i].kind <= 2)
            positions.push_back ((int) i);
    return positions;
}

// The lists are filled in the order of kestrelRandomKindPositions, which lets kestrelRollPreset
// turn a list index back into a menu position. The entry of kind 1, "Anything", becomes the
// default.
brimvale::plugins::randompreset::Lists kestrelRandomLists()
{
    brimvale::plugins::randompreset::Lists lists;
    const auto& menu = getRandomMenu();
    for (const int position : kestrelRandomKindPositions())
    {
        const auto& entry = menu[(size_t) position];
        lists.kinds.add (entry.label);
        lists.kindHeadings.add (entry.heading != nullptr ? entry.heading : "");
        if (entry.kind == 1)
            lists.defaultKind = lists.kinds.size() - 1;
    }
    return lists;
}

// kind is an index into the offered list, clamped to it, and the three unnamed arguments are
// ignored. The roll changes the processor itself and uses its stored randomVariation; the name is
// read back afterwards.
juce::String kestrelRollPreset (juce::AudioProcessor& processor, int kind, int, int, unsigned int)
{
    auto* kestrel = dynamic_cast<KestrelProcessor*> (&processor);
    const auto positions = kestrelRandomKindPositions();
    if (kestrel == nullptr || positions.empty())
        return {};
    const int at = juce::jlimit (0, (int) positions.size() - 1, kind);
    kestrel->randomizeProgram (positions[(size_t) at], kestrel->randomVariation);
    return kestrel->programName;
}

bool kestrelSavePreset (juce::AudioProcessor& processor, const juce::String& name, juce::MemoryBlock& out)
{
    auto* kestrel = dynamic_cast<KestrelProcessor*> (&processor);
    if (kestrel == nullptr)
        return false;
    // A given name stays on the processor after the save, and an empty one keeps the present name.
    if (name.isNotEmpty())
        kestrel->programName = name;
    return brimvale::plugins::randompreset::saveViaTemporaryFile (
        "xml", [kestrel] (const juce::File& file) { return kestrel->writePresetXml (file); }, out);
}

brimvale::plugins::randompreset::Generator makeKestrelGenerator()
{
    brimvale::plugins::randompreset::Generator g;
    g.id = "kestrel";
    g.displayName = "Kestrel";
    g.lists = kestrelRandomLists;
    g.roll = kestrelRollPreset;
    g.extension = "xml";
    g.save = kestrelSavePreset;
    return g;
}

// Adds no behaviour; it gives the card registration a type of its own to construct.
struct KestrelGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit KestrelGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};
} // namespace brvl_kestrel

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("kestrel", brvl_kestrel::kestrelPluginInfo().createProcessor)
BRIMVALE_REGISTER_HOSTED_IMPORTER ("kestrel", brvl_kestrel::loadKestrelPresetFile, brvl_kestrel::buildKestrelModules)

namespace
{
using brvl_kestrel::kestrelPluginInfo;
using brvl_kestrel::KestrelGuiModule;
// The call is made by initialising this constant, since a bare call cannot stand at namespace
// scope.
const bool kestrelGeneratorRegistered = brimvale::plugins::randompreset::registerGenerator (brvl_kestrel::makeKestrelGenerator());
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (KestrelGuiModule, kestrelPluginInfo)
