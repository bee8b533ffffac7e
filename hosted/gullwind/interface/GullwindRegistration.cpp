// Gullwind joins the system at start-up: its processor factory under
// "gullwind", its card "plugin.gullwind" and its random-preset generator.

#include "hosted/gullwind/interface/GullwindRegistration.h"

#include "hosted/gullwind/engine/GullwindNames.h"
#include "hosted/gullwind/engine/GullwindProcessor.h"
#include "hosted/gullwind/engine/RandomPrograms.h"
#include "hosting/HostedRegistration.h"

#include <array>

namespace brvl_gullwind
{
namespace
{
// The random-preset menu lists the categories in an order of its own.
constexpr std::array<int, 13> gullwindKindCategories { 8, 12, 5, 4, 10, 3, 0, 2, 1, 6, 7, 9, 11 };
// One past the last index of the table above, so kinds 0 to 12 index the table, 13 means any
// category and higher kinds fall through to Super Random.
constexpr int anyCategoryKind = 13;
} // namespace

juce::AudioProcessor* createGullwindProcessor() { return new GullwindAudioProcessor(); }

const brimvale::plugins::HostedPluginInfo& getGullwindPluginInfo()
{
    // Built on the first call and kept until exit, so the returned reference stays valid and
    // callers during static initialisation do not depend on the order of other globals.
    static const auto info = brimvale::plugins::makeHostedPluginInfo ("gullwind", createGullwindProcessor);
    return info;
}

struct GullwindGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit GullwindGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};

std::unique_ptr<brimvale::plugins::HostedPluginModule> createGullwindCard()
{
    return std::make_unique<GullwindGuiModule> (getGullwindPluginInfo());
}

// Kind 0 gives category 8 and kind 3 gives 4. A negative kind is raised to 0 and also gives 8, so
// the table is never read out of bounds.
int gullwindKindCategory (int kind) noexcept
{
    if (kind < anyCategoryKind)
        return gullwindKindCategories[(size_t) std::max (kind, 0)];
    return kind == anyCategoryKind ? -1 : (int) gwnd::superRandomCategory;
}

brimvale::plugins::randompreset::Lists makeGullwindPresetLists()
{
    brimvale::plugins::randompreset::Lists lists;
    const auto& categories = gwnd::getProgramCategories();
    // A name's position in this list is the kind that gullwindKindCategory later receives. Both
    // therefore walk the same table, and the two extra entries must stay last, in this order, to
    // land on 13 and 14.
    for (int category : gullwindKindCategories)
        lists.kinds.add (categories[category]);
    lists.kinds.add ("Surprise Me (any category)");
    lists.kinds.add ("Super Random");
    lists.defaultKind = anyCategoryKind;
    return lists;
}

// Rolls in place on the given processor and returns the new program name, or an empty string for
// another processor type. Setting the low bit makes neighbouring seeds share a roll: 6 and 7 both
// roll as 7.
juce::String rollGullwindPreset (juce::AudioProcessor& processor, int kind, int, int, unsigned int seed)
{
    auto* gullwind = dynamic_cast<GullwindAudioProcessor*> (&processor);
    if (gullwind == nullptr)
        return {};
    // An odd seed is never 0, so the roll is always the one the seed names.
    gullwind->randomiseProgram (gullwindKindCategory (kind), seed | 1u);
    return gullwind->getProgramNameText();
}

bool saveGullwindPreset (juce::AudioProcessor& processor, const juce::String& name, juce::MemoryBlock& data)
{
    auto* gullwind = dynamic_cast<GullwindAudioProcessor*> (&processor);
    if (gullwind == nullptr)
        return false;
    // The name is set on the live processor before its state is taken, and it stays set after the
    // save. An empty name keeps the current one.
    if (name.isNotEmpty())
        gullwind->setProgramNameText (name);
    gullwind->getStateInformation (data);
    return data.getSize() > 0;
}

brimvale::plugins::randompreset::Generator makeGullwindGenerator()
{
    brimvale::plugins::randompreset::Generator g;
    g.id = "gullwind";
    g.displayName = "Gullwind";
    g.lists = makeGullwindPresetLists;
    g.roll = rollGullwindPreset;
    g.extension = "gullwind";
    g.save = saveGullwindPreset;
    return g;
}
} // namespace brvl_gullwind

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("gullwind", brvl_gullwind::createGullwindProcessor)

namespace
{
using brvl_gullwind::getGullwindPluginInfo;
using brvl_gullwind::GullwindGuiModule;
// The variable exists for its initialiser, which registers the generator during static
// initialisation.
const bool gullwindGeneratorRegistered =
    brimvale::plugins::randompreset::registerGenerator (brvl_gullwind::makeGullwindGenerator());
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (GullwindGuiModule, getGullwindPluginInfo)
