// The workspace on the canvas: the whole card "plugin.pomerillgui", the
// mixer card of a split workspace, and the split into four cards that work
// as one.

#include "hosted/pomerill/modules/PomerillRegistration.h"
#include "hosted/pomerill/engine/PomerillProcessor.h"
#include "hosting/HostedRegistration.h"

namespace brvl_pomerill
{
const brimvale::plugins::HostedPluginInfo& getPomerillPluginInfo()
{
    // Built once, on the first call, so the returned reference stays valid for the rest of the
    // run.
    static const auto info = brimvale::plugins::makeHostedPluginInfo ("pomerillgui", [] { return new PomerillProcessor(); });
    return info;
}

const brimvale::plugins::HostedPluginInfo& getPomerillMixerInfo()
{
    static const auto info = [] {
        // Starts as a copy of the whole card's record, so both cards create the same kind of
        // processor and differ only in the fields set below. The type id must match the one
        // buildModulesFromHostedInstance passes to addModule.
        auto i = getPomerillPluginInfo();
        i.typeId = "plugin.pomerillgui.mixer";
        i.name = "Pomerill DAW - Mixer";
        i.description = "The mixer of Pomerill DAW's patch version, with its Audio Out. The channel rack, piano roll and "
                        "playlist are cards of their own; the four work as one and are deleted together.";
        // MIDI enters a split workspace through the rack card, so the mixer card has no MIDI
        // socket.
        i.midiIn = false;
        i.width = 900;
        i.height = 440;
        return i;
    }();
    return info;
}

// Adds nothing to the base class: it gives this card a type of its own to register with its
// record, as PomerillMixerModule does for the other.
struct PomerillGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit PomerillGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};

struct PomerillMixerModule : brimvale::plugins::HostedPluginModule
{
    explicit PomerillMixerModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};

// Creates the mixer card first, because it owns the workspace that the other three look for, then
// hands all of them one id. The hosted processor is only read from. If no workspace comes up, the
// result has a name but no ports.
brimvale::plugins::PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& patch,
                                                              juce::AudioProcessor& hosted, juce::Point<int> origin)
{
    brimvale::plugins::PatchPorts ports;
    ports.name = "Pomerill DAW";
    // The cards form a two by two grid with the mixer at the lower right. With the origin at (100,
    // 50), the rack is at (100, 50), the roll at (800, 50), the playlist at (100, 600) and the
    // mixer at (800, 600).
    const int mixer = patch.addModule ("plugin.pomerillgui.mixer", origin.x + 700, origin.y + 550);
    auto* instance = patch.findModule (mixer);
    auto* card = instance != nullptr ? dynamic_cast<brimvale::plugins::HostedPluginModule*> (instance->module.get()) : nullptr;
    auto* workspace = card != nullptr ? dynamic_cast<PomerillProcessor*> (card->getHostedProcessor().get()) : nullptr;
    if (workspace == nullptr)
        return ports;

    // The state is copied before setSplit, so that loading it can't replace the new id.
    juce::MemoryBlock state;
    hosted.getStateInformation (state);
    workspace->setStateInformation (state.getData(), (int) state.getSize());
    // A fresh id for each split keeps two split workspaces in one patch apart, since the holders
    // match on nothing else.
    const auto id = juce::Uuid().toString();
    workspace->setSplit (id, 4);
    card->setEditorSize (900, 440);

    const std::pair<const char*, juce::Point<int>> parts[] = { { "pomerill.part.rack", { 0, 0 } },
                                                               { "pomerill.part.roll", { 700, 0 } },
                                                               { "pomerill.part.playlist", { 0, 550 } } };
    for (auto& [type, offset] : parts)
    {
        // A part that isn't registered is left out; the mixer and the remaining parts still work
        // together.
        if (findModuleType (getModuleRegistry(), type) == nullptr)
            continue;
        const int part = patch.addModule (type, origin.x + offset.x, origin.y + offset.y);
        auto* p = patch.findModule (part);
        if (p == nullptr || p->module == nullptr)
            continue;
        // The id takes the same way in as saved extra state, and the part's holder later compares
        // it with the workspace's id.
        p->module->restoreExtraState (id);
        if (juce::String (type) == "pomerill.part.rack")
            ports.midiIns.push_back ({ part, "midiIn" });
    }
    // Sound leaves through the mixer card alone, as the part cards process no audio.
    ports.audioOuts.push_back ({ mixer, "audioOut" });
    return ports;
}
} // namespace brvl_pomerill

namespace
{
using brvl_pomerill::getPomerillMixerInfo;
using brvl_pomerill::getPomerillPluginInfo;
using brvl_pomerill::PomerillGuiModule;
using brvl_pomerill::PomerillMixerModule;
} // namespace

// The importer and the processor factory share the key "pomerillgui", while the two cards are
// registered through their info functions.
BRIMVALE_REGISTER_HOSTED_IMPORTER ("pomerillgui", {}, brvl_pomerill::buildModulesFromHostedInstance)
BRIMVALE_REGISTER_HOSTED_PROCESSOR ("pomerillgui", brvl_pomerill::getPomerillPluginInfo().createProcessor)
BRIMVALE_REGISTER_HOSTED_CARD (PomerillGuiModule, getPomerillPluginInfo)
BRIMVALE_REGISTER_HOSTED_CARD (PomerillMixerModule, getPomerillMixerInfo)
