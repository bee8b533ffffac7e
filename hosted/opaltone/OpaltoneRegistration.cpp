/*
 * Connects Opaltone to the host at start-up, when the processor factory, the preset-file importer,
 * the random-preset generator and the card are registered. A preset file passes through a
 * size-limited read into memory and then into the processor as its user bank. The generator's two
 * halves meet in the processor: a roll makes a built-in voice current, and a save writes out
 * whatever voice the processor holds at that moment as single-voice SysEx.
 */
#include "hosted/opaltone/OpaltoneRegistration.h"

#include "engine/Lcg48.h"
#include "engine/OpaltoneVoices.h"
#include "hosted/opaltone/OpaltoneProcessor.h"
#include "hosted/opaltone/modules/OpaltoneSplit.h"
#include "hosted/opaltone/voice/OpaltoneFiles.h"
#include "hosting/HostedRegistration.h"

namespace brvl_opaltone
{
namespace
{
using brimvale::plugins::randompreset::Lists;

// The kind is a position in the list built by makeOpaltoneGenerator(), where 0 matches every
// voice, so kind 3 picks among voices of category 2. The same seed picks the same voice while the
// built-in list is unchanged. An empty text is returned when nothing could be rolled.
juce::String rollOpaltone (juce::AudioProcessor& processor, int kind, int, int, unsigned int seed)
{
    auto* opaltone = dynamic_cast<OPLTAudioProcessor*> (&processor);
    if (opaltone == nullptr)
        return {};
    // A rolled voice plays on the native engine, whatever the kind finds.
    if (opaltone->isRomLoaded())
        opaltone->unloadRom();
    std::vector<const brimvale::BuiltinOpaltoneVoice*> candidates;
    for (const auto& entry : brimvale::getBuiltinOpaltoneVoices())
        if (kind <= 0 || entry.category == kind - 1)
            candidates.push_back (&entry);
    // The draw below needs at least one candidate; a kind past the last category ends here with no
    // voice set.
    if (candidates.empty())
        return {};
    brimvale::Lcg48 random (seed);
    const auto& chosen = *candidates[(size_t) random.nextInt ((int) candidates.size())];
    opaltone->setCurrentVoice (chosen.voice.image);
    return chosen.voice.name.trim();
}

bool saveOpaltone (juce::AudioProcessor& processor, const juce::String&, juce::MemoryBlock& out)
{
    auto* opaltone = dynamic_cast<OPLTAudioProcessor*> (&processor);
    if (opaltone == nullptr)
        return false;
    out = makeSingleVoiceSysEx (opaltone->getEditedVced());
    return true;
}
} // namespace

juce::String bankNameOfPresetFile (const juce::File& file)
{
    const auto name = file.getFileName();
    const int dot = name.lastIndexOfChar ('.');
    // "Bank.v2.syx" gives "Bank.v2"; ".syx" has its dot at index 0 and stays whole, so the name
    // does not become empty.
    return dot >= 1 ? name.substring (0, dot) : name;
}

juce::String importOpaltoneSysExFile (OPLTAudioProcessor& opaltone, const juce::File& file)
{
    juce::MemoryBlock bytes;
    switch (readOpaltoneFile (file, brimvale::maxOpaltoneSysExBytes, bytes))
    {
        case FileRead::notReadable: return "That file could not be read.";
        case FileRead::empty: return "That file is empty.";
        case FileRead::tooLarge: return "That file is too large for an Opaltone SysEx file.";
        case FileRead::ok: break;
    }
    if (opaltone.importBankSysEx (bytes.getData(), bytes.getSize(), bankNameOfPresetFile (file)))
        return {};
    return "No whole Opaltone bank dump was found in that file.";
}

bool loadOpaltonePresetFile (juce::AudioProcessor& processor, const juce::File& file)
{
    auto* opaltone = dynamic_cast<OPLTAudioProcessor*> (&processor);
    return opaltone != nullptr && importOpaltoneSysExFile (*opaltone, file).isEmpty();
}

brimvale::plugins::randompreset::Generator makeOpaltoneGenerator()
{
    brimvale::plugins::randompreset::Generator g;
    g.id = "opaltone";
    g.displayName = "Opaltone";
    g.lists = [] {
        // The catch-all has to stay first and the categories in their own order, because
        // rollOpaltone() subtracts one from the kind to get the category.
        Lists lists;
        lists.kinds.add ("Anything");
        lists.kinds.addArray (brimvale::getOpaltoneVoiceCategories());
        return lists;
    };
    g.roll = rollOpaltone;
    g.extension = "syx";
    g.save = saveOpaltone;
    return g;
}

const brimvale::plugins::HostedPluginInfo& getOpaltoneInfo()
{
    // Built on the first call, so the registrations below can use it during static initialisation,
    // whichever of them runs first.
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        "opaltone", [] { return (juce::AudioProcessor*) new OPLTAudioProcessor(); });
    return info;
}

struct OpaltoneGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit OpaltoneGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};
} // namespace brvl_opaltone

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("opaltone", brvl_opaltone::getOpaltoneInfo().createProcessor)
BRIMVALE_REGISTER_HOSTED_IMPORTER ("opaltone", brvl_opaltone::loadOpaltonePresetFile,
                                   brvl_opaltone::buildModulesFromHostedInstance)

namespace
{
using brvl_opaltone::getOpaltoneInfo;
using brvl_opaltone::OpaltoneGuiModule;
const bool opaltoneGeneratorRegistered =
    brimvale::plugins::randompreset::registerGenerator (brvl_opaltone::makeOpaltoneGenerator());
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (OpaltoneGuiModule, getOpaltoneInfo)
