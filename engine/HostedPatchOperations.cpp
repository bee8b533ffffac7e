/*
 * Edits the patch around hosted instruments: adds a card and wires it to the audio cards, breaks a
 * hosted card up into stage modules, or swaps one module for another. Each operation that replaces
 * a module creates the successor first, moves the cables over from a copy taken beforehand, and
 * removes the old module last, so a failed creation leaves the old module in place. Modules are
 * referred to by id, with -1 for none.
 */
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/HostedPlugins.h"

#include <climits>

namespace
{
using brimvale::plugins::PortRef;

// Adds in 64 bits and clamps, so a card near the edge of the int range does not wrap around:
// INT_MAX - 10 moved by 60 gives INT_MAX.
int offset (int value, juce::int64 by)
{
    return (int) juce::jlimit ((juce::int64) INT_MIN, (juce::int64) INT_MAX, (juce::int64) value + by);
}

std::vector<Cable> cablesTouching (const std::vector<Cable>& cables, int moduleId)
{
    // Returns copies, so the callers can add and remove cables while walking the result. A cable
    // from the module to itself is listed once.
    std::vector<Cable> touching;
    for (auto& c : cables)
        if (c.fromModule == moduleId || c.toModule == moduleId)
            touching.push_back (c);
    return touching;
}
} // namespace

int BrimvaleZuzaderAudioProcessor::findModuleOfType (const juce::String& typeId) const
{
    // With several modules of the type, the first in the list is taken.
    for (auto& m : modules)
        if (m != nullptr && m->info != nullptr && m->info->id == typeId)
            return m->id;
    return -1;
}

int BrimvaleZuzaderAudioProcessor::addModuleAndAutoWire (const juce::String& pluginId, juce::Point<int> position)
{
    auto* entry = brimvale::plugins::findPluginEntry (pluginId);
    if (entry == nullptr)
        return -1;
    return addAndAutoWire (entry->typeId, position);
}

int BrimvaleZuzaderAudioProcessor::addAndAutoWire (const juce::String& typeId, juce::Point<int> position)
{
    EditBatch batch (*this);
    // Taken before anything is added, so that the guard below can tell the companions from the
    // cards that were already there.
    const auto before = getModuleIds();
    const int id = addModule (typeId, position.x, position.y);
    if (id < 0)
        return -1;
    // The card stays where it was dropped; an Audio Out or In added for it
    // clears it and every other card.
    const juce::ScopeGuard placeCompanions { [this, before, id] {
        // Runs at each return below, before the batch ends. Counting the new card as already
        // present exempts it from being moved.
        auto kept = before;
        kept.push_back (id);
        placeCardsApart (getModuleIdsAddedSince (kept));
    } };

    auto* card = findModule (id);
    int out = findModuleOfType ("io.audioOut");
    if (out < 0)
    {
        // The companion goes 60 to the right of the extra content: dropped at x = 100 with a
        // content 300 wide, the output card is added at 460.
        const int width = card->module != nullptr ? card->module->getExtraContentWidth() : 0;
        out = addModule ("io.audioOut", offset (position.x, (juce::int64) width + 60), position.y);
    }
    if (out >= 0)
        addCable (id, "audioOut", out, "audioIn");

    // Only an effect with an audio input is fed. An existing input card is used in either variant
    // of the plugin, but a new one is made only in the effect variant.
    if (card->info->hasInput ("audioIn") && card->info->category == effects)
    {
        int in = findModuleOfType ("io.audioIn");
        if (in < 0 && isEffectVariant)
        {
            in = addModule ("io.audioIn", offset (position.x, -300), position.y);
            if (in < 0)
                return id;
        }
        if (in >= 0)
            addCable (in, "audioOut", id, "audioIn");
    }
    return id;
}

void BrimvaleZuzaderAudioProcessor::wirePatchPorts (const brimvale::plugins::PatchPorts& ports, bool connectAudioInputs)
{
    // One output card and one input card serve all the listed ports. Each is looked up first and
    // added only when the patch has none.
    EditBatch batch (*this);

    // A missing card goes beside the first stage module it serves.
    auto addBeside = [this] (const juce::String& typeId, const PortRef& first, int dx) {
        if (auto* m = findModule (first.moduleId))
            return addModule (typeId, offset (m->x, dx), m->y);
        // The first port's module was not found, so there is no neighbour to place the card by and
        // a fixed spot is used.
        return addModule (typeId, 60, 60);
    };

    if (! ports.audioOuts.empty())
    {
        int out = findModuleOfType ("io.audioOut");
        if (out < 0)
            out = addBeside ("io.audioOut", ports.audioOuts.front(), 320);
        if (out >= 0)
            for (auto& e : ports.audioOuts)
                addCable (e.moduleId, e.portId, out, "audioIn");
    }

    if (connectAudioInputs && ! ports.audioIns.empty())
    {
        int in = findModuleOfType ("io.audioIn");
        if (in < 0)
        {
            // Leaves only the input side undone, as the outputs are wired above.
            if (! isEffectVariant)
                return;
            in = addBeside ("io.audioIn", ports.audioIns.front(), -320);
        }
        if (in >= 0)
            for (auto& e : ports.audioIns)
                addCable (in, "audioOut", e.moduleId, e.portId);
    }
}

juce::String BrimvaleZuzaderAudioProcessor::explodeToPatch (int moduleId)
{
    using namespace brimvale::plugins;
    // Every early exit returns an empty text, and so does a conversion that gives no name; an
    // empty result alone does not mean that the card is still there.
    EditBatch batch (*this);

    auto* instance = findModule (moduleId);
    if (instance == nullptr || instance->module == nullptr)
        return {};
    auto* card = dynamic_cast<HostedCard*> (instance->module.get());
    if (card == nullptr)
        return {};
    auto processor = card->getHostedProcessor();
    const auto pluginId = card->getPluginId();
    auto* entry = findPluginEntry (pluginId);
    if (processor == nullptr || entry == nullptr || ! entry->patchConverter)
        return {};
    // The converter works on a second processor loaded with the card's state, so the one in the
    // patch is only read from.
    auto scratch = createHostedProcessor (pluginId, 48000.0);
    if (scratch == nullptr)
        return {};

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    // setStateInformation takes its size as an int, so a larger state is not passed on, and an
    // empty one is skipped.
    if (state.getSize() > 0 && state.getSize() <= (size_t) INT_MAX)
        scratch->setStateInformation (state.getData(), (int) state.getSize());

    // The sample is carried over separately from the state, as a newly made buffer, so the scratch
    // processor does not share the card's.
    if (auto* exchange = findSampleExchange (pluginId); exchange != nullptr && exchange->get && exchange->set)
    {
        double rate = 44100.0;
        if (auto sample = exchange->get (*processor, rate))
            exchange->set (*scratch, std::make_shared<juce::AudioBuffer<float>> (*sample), rate);
    }

    // The card stays in the patch until its stages exist: a conversion that
    // makes nothing must not make the instrument vanish.
    const auto touching = cablesTouching (cables, moduleId);
    // Copied before the converter runs, since it is handed the whole patch and may alter cables
    // even when it adds no module.
    const auto savedCables = cables;
    const auto savedLinks = paramCables;
    const auto before = getModuleIds();

    const auto ports = entry->patchConverter (*this, *scratch, { instance->x, instance->y });

    // Success is judged by the modules that appeared, not by the ports the converter returned.
    const auto made = getModuleIdsAddedSince (before);
    if (made.empty())
    {
        cables = savedCables;
        paramCables = savedLinks;
        scratch->releaseResources();
        return {};
    }

    // Names the stage ports that take over a socket of the card. Any other socket gives null, and
    // its cable is not carried over.
    auto portsFor = [&ports] (const juce::String& socket, bool intoCard) -> const std::vector<PortRef>* {
        if (intoCard)
            return socket == "audioIn" ? &ports.audioIns
                   : socket == "sideIn" ? &ports.sideIns
                   : socket == "midiIn" ? &ports.midiIns
                                        : nullptr;
        return socket == "audioOut" ? &ports.audioOuts : socket == "midiOut" ? &ports.midiOuts : nullptr;
    };

    // One cable can become several: if the converter lists two ports under audioIns, a cable into
    // the card's audioIn is added once for each. A cable from the card to itself has no outside
    // end and is dropped.
    for (auto& c : touching)
    {
        if (c.fromModule == moduleId && c.toModule == moduleId)
            continue;
        if (c.toModule == moduleId)
        {
            if (auto* list = portsFor (c.toSocket, true))
                for (auto& e : *list)
                    addCable (c.fromModule, c.fromSocket, e.moduleId, e.portId);
        }
        else if (auto* list = portsFor (c.fromSocket, false))
        {
            for (auto& e : *list)
                addCable (e.moduleId, e.portId, c.toModule, c.toSocket);
        }
    }

    // The stages clear each other and the rest of the patch; the card they
    // replace is about to go.
    placeCardsApart (made, moduleId);

    // The patch takes the name the conversion gives, and keeps its own when
    // the conversion gives none.
    removeModule (moduleId);
    scratch->releaseResources();
    return ports.name;
}

int BrimvaleZuzaderAudioProcessor::replaceWithPluginCard (int moduleId)
{
    using namespace brimvale::plugins;
    EditBatch batch (*this);

    auto* instance = findModule (moduleId);
    if (instance == nullptr || instance->module == nullptr)
        return -1;
    // Works only on a module that holds a plugin for its presets; what it is playing becomes a
    // card of its own with the same state.
    auto* holder = dynamic_cast<randompreset::PluginPresetHolder*> (instance->module.get());
    if (holder == nullptr)
        return -1;
    auto* held = holder->getPluginProcessor();
    auto* entry = findPluginEntry (holder->getPlayingPluginId());
    if (held == nullptr || entry == nullptr)
        return -1;

    // The state is copied out here because the holder is removed during the replacement.
    juce::MemoryBlock state;
    held->getStateInformation (state);
    return replaceModuleWith (moduleId, entry->typeId, state);
}

int BrimvaleZuzaderAudioProcessor::replaceModuleWith (int moduleId, const juce::String& typeId,
                                                      const juce::MemoryBlock& state)
{
    EditBatch batch (*this);
    auto* old = findModule (moduleId);
    if (old == nullptr)
        return -1;

    // The replacement comes first; the old module goes only once it exists.
    const auto touching = cablesTouching (cables, moduleId);
    // The new module takes the old one's position, and a failure here returns with the old module
    // and its cables still in place.
    const int newId = addModule (typeId, old->x, old->y);
    if (newId < 0)
        return -1;

    // The state is applied only when the new module is a hosted card with a processor; otherwise
    // the module stays as addModule made it.
    if (auto* fresh = findModule (newId); fresh != nullptr && fresh->module != nullptr)
        if (auto* card = dynamic_cast<brimvale::plugins::HostedCard*> (fresh->module.get()))
            if (auto processor = card->getHostedProcessor();
                processor != nullptr && state.getSize() > 0 && state.getSize() <= (size_t) INT_MAX)
                processor->setStateInformation (state.getData(), (int) state.getSize());

    // Every cable comes back with the new module in the old one's place, at
    // either end (a loop on the old module becomes a loop on the new one).
    for (auto c : touching)
    {
        // The two ends are tested separately, not as alternatives: replacing 4 by 9 turns 4 to 7
        // into 9 to 7, and 4 to 4 into 9 to 9.
        if (c.fromModule == moduleId)
            c.fromModule = newId;
        if (c.toModule == moduleId)
            c.toModule = newId;
        addCable (c.fromModule, c.fromSocket, c.toModule, c.toSocket);
    }

    // Comes last, as the old module's id and position are needed above.
    removeModule (moduleId);
    return newId;
}
