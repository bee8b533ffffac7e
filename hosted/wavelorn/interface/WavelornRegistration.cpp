// Wavelorn on the canvas: its card, its processor factory and the loader of
// its preset and bank files, registered from here at start-up.

#include "hosted/wavelorn/canvas/WavelornStageModules.h"
#include "hosted/wavelorn/interface/WavelornProcessor.h"
#include "hosted/wavelorn/model/PatchGenerator.h"
#include "hosting/HostedRegistration.h"
#include "hosting/RandomPresetRegistry.h"

namespace brvl_wavelorn::wavelorn
{
namespace
{
// Succeeds when the import listed at least one entry: a count of 0 gives false, as does a
// processor of another type. After a count of 0 the reason is left in the processor's
// importMessage.
bool loadWavelornPresetFile (juce::AudioProcessor& processor, const juce::File& file)
{
    auto* wavelorn = dynamic_cast<WavelornProcessor*> (&processor);
    return wavelorn != nullptr && wavelorn->importPresetOrBank (file) > 0;
}
} // namespace

// Sets the engine, has the note layers load a patch generated from the seed, and returns the name
// for it. A processor of another type is left untouched and gets an empty name. The unnamed int is
// ignored.
juce::String rollWavelornPreset (juce::AudioProcessor& processor, int kind, int, int engineIndex, unsigned int seed)
{
    auto* wavelorn = dynamic_cast<WavelornProcessor*> (&processor);
    if (wavelorn == nullptr)
        return {};
    // Only index 1 selects the original engine; 0, 2 or -1 all give the native one.
    if (auto* engine = wavelorn->parameters.getParameter ("EngineMode"))
        engine->setValueNotifyingHost (engineIndex == 1 ? 1.0f : 0.0f);
    // The lambda and the name below draw from one generator, which copies of the lambda share
    // through the pointer. The seed is widened unsigned, so 0xFFFFFFFF becomes 4294967295 and not
    // -1.
    auto random = std::make_shared<juce::Random> ((juce::int64) (juce::uint64) seed);
    // Read before the load and captured by value, so the generator gets the lock as it stood when
    // the roll began.
    const bool locked = wavelorn->noteLayers.isNoteLockOn();
    const bool super = kind >= superRandomKind;
    // A negative kind such as -1 becomes 0 before the capture, so the patch and its name are made
    // for the same kind.
    kind = std::max (kind, 0);
    wavelorn->noteLayers.loadPatch (
        [wavelorn, random, kind, super, locked] {
            if (super)
                randomizeAllParameters (wavelorn->parameters, *random, locked);
            else
                generatePatchOfKind (wavelorn->parameters, kind, *random, locked);
        },
        {});
    return super ? makeRandomPatchName (*random) : makeKindPatchName (kind, *random);
}

::brimvale::plugins::randompreset::Generator makeWavelornGenerator()
{
    ::brimvale::plugins::randompreset::Generator g;
    g.id = "wavelorn";
    g.displayName = "Wavelorn";
    g.lists = [] {
        ::brimvale::plugins::randompreset::Lists lists;
        lists.kinds = getPatchKindNames();
        lists.defaultKind = anythingKind;
        // The order matters: rollWavelornPreset takes index 1 as the original engine.
        lists.engines = { "Native", "Original" };
        lists.defaultEngine = 0;
        return lists;
    };
    g.roll = rollWavelornPreset;
    g.extension = "json";
    g.save = [] (juce::AudioProcessor& processor, const juce::String& name, juce::MemoryBlock& out) {
        auto* wavelorn = dynamic_cast<WavelornProcessor*> (&processor);
        if (wavelorn == nullptr)
            return false;
        const auto presetName = name.isEmpty() ? juce::String ("Random") : name;
        return ::brimvale::plugins::randompreset::saveViaTemporaryFile (
            "json",
            [wavelorn, presetName] (const juce::File& file) {
                // Both must hold: the write reported success and the file is really there.
                return wavelorn->createPresetJson (file, presetName) && file.existsAsFile();
            },
            out);
    };
    return g;
}

const ::brimvale::plugins::HostedPluginInfo& getWavelornInfo()
{
    // Built on the first call, so registrations that run during static initialisation get a
    // finished object. The cast makes the lambda return the base class pointer.
    static const auto info = ::brimvale::plugins::makeHostedPluginInfo (
        "wavelorn", [] { return (juce::AudioProcessor*) new WavelornProcessor(); });
    return info;
}

// The constant is there for its initialiser, which registers the generator at start-up.
const bool generatorRegistered = ::brimvale::plugins::randompreset::registerGenerator (makeWavelornGenerator());

struct WavelornGuiModule : ::brimvale::plugins::HostedPluginModule
{
    explicit WavelornGuiModule (const ::brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};
} // namespace brvl_wavelorn::wavelorn

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("wavelorn", brvl_wavelorn::wavelorn::getWavelornInfo().createProcessor)
BRIMVALE_REGISTER_HOSTED_IMPORTER ("wavelorn", brvl_wavelorn::wavelorn::loadWavelornPresetFile,
                                   brvl_wavelorn::wavelorn::explodeWavelornToPatch)

namespace
{
using brvl_wavelorn::wavelorn::getWavelornInfo;
using brvl_wavelorn::wavelorn::WavelornGuiModule;
} // namespace

// This stands at global scope, so the two names rely on the using declarations above.
BRIMVALE_REGISTER_HOSTED_CARD (WavelornGuiModule, getWavelornInfo)
