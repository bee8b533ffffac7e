#include "hosting/HostedPluginModule.h"

namespace brimvale::plugins
{
ModuleInfo makeHostedModuleInfo (const HostedPluginInfo& info)
{
    ModuleInfo m;
    m.id = info.typeId;
    m.name = info.name;
    m.description = info.description;
    m.category = info.category;
    m.colour = info.colour;
    m.listed = false;
    if (info.audioIn)
        m.ports.push_back (PortInfo::audioIn ("audioIn", "Audio In"));
    if (info.sideIn)
        m.ports.push_back (PortInfo::audioIn ("sideIn", info.sideInLabel));
    if (info.midiIn)
        m.ports.push_back (PortInfo::midiIn ("midiIn", "Midi In"));
    m.ports.push_back (PortInfo::audioOut ("audioOut", "Audio Out"));
    if (info.midiOut)
        m.ports.push_back (PortInfo::midiOut ("midiOut", "Midi Out"));
    return m;
}

HostedPluginModule::HostedPluginModule (const HostedPluginInfo& info)
    : hostedInfo (&info), pluginId (info.id), editorWidth (info.width), editorHeight (info.height)
{
    if (info.createProcessor)
        processor.reset (info.createProcessor());
}

HostedPluginModule::~HostedPluginModule() = default;

double HostedPluginModule::getRequestedTempo()
{
    if (auto* requester = dynamic_cast<TempoRequester*> (processor.get()))
        return requester->takeRequestedTempo();
    return 0.0;
}

juce::String HostedPluginModule::getLinkedGroup() const
{
    if (auto* group = dynamic_cast<LinkedGroupPlugin*> (processor.get()))
        return group->getLinkedGroup();
    return {};
}

bool HostedPluginModule::hasEmbeddedSample() const
{
    double rate = 44100.0;
    return getEmbeddedSample (&rate) != nullptr;
}

std::shared_ptr<juce::AudioBuffer<float>> HostedPluginModule::getEmbeddedSample (double* rate) const
{
    auto* exchange = findSampleExchange (pluginId);
    if (exchange == nullptr || ! exchange->get || processor == nullptr)
        return {};
    double r = rate != nullptr ? *rate : 44100.0;
    auto sample = exchange->get (*processor, r);
    if (rate != nullptr)
        *rate = r;
    // The exchange hands out the sub-instrument's own buffer, which it never
    // edits in place; the patch only reads it.
    return std::const_pointer_cast<juce::AudioBuffer<float>> (sample);
}

void HostedPluginModule::setEmbeddedSample (std::shared_ptr<juce::AudioBuffer<float>> sample, double rate)
{
    auto* exchange = findSampleExchange (pluginId);
    if (exchange == nullptr || ! exchange->set || processor == nullptr || sample == nullptr)
        return;
    exchange->set (*processor, std::move (sample), rate);
}

int HostedPluginModule::getExtraContentHeight() const
{
    return processor != nullptr && processor->hasEditor() ? editorHeight.load() : 0;
}

void HostedPluginModule::setEditorSize (int width, int height)
{
    editorWidth.store (juce::jmax (100, width));
    editorHeight.store (juce::jmax (40, height));
}

juce::String HostedPluginModule::saveExtraState() const
{
    juce::MemoryBlock state;
    if (processor != nullptr)
        processor->getStateInformation (state);

    const auto prefix = "w=" + juce::String (editorWidth.load()) + ";h=" + juce::String (editorHeight.load()) + ";";

    const juce::ScopedLock sl (stateCacheLock);
    if (state == cachedStateBytes && cachedStateText.startsWith (prefix))
        return cachedStateText;
    cachedStateBytes = state;
    cachedStateText = prefix + state.toBase64Encoding();
    return cachedStateText;
}

void HostedPluginModule::restoreExtraState (const juce::String& text)
{
    auto rest = text;
    while (rest.startsWith ("w=") || rest.startsWith ("h="))
    {
        const auto item = rest.upToFirstOccurrenceOf (";", false, false);
        const int value = juce::jmax (40, item.substring (2).initialSectionContainingOnly ("0123456789").getIntValue());
        if (item.startsWith ("w="))
            editorWidth.store (value);
        else
            editorHeight.store (value);
        rest = rest.containsChar (';') ? rest.fromFirstOccurrenceOf (";", false, false) : juce::String();
    }

    if (rest.isEmpty() || processor == nullptr)
        return;
    juce::MemoryBlock state;
    if (state.fromBase64Encoding (rest) && state.getSize() > 0 && state.getSize() <= (size_t) std::numeric_limits<int>::max())
        processor->setStateInformation (state.getData(), (int) state.getSize());
}

namespace detail
{
bool registerHostedCard (bool& flag, ModuleInfo (*builder)(), const HostedPluginInfo& info, ModuleFactory factory)
{
    // A card without a processor factory would only ever be silent: it does
    // not enter the catalogue, which then lists it as missing.
    if (! info.createProcessor)
    {
        flag = false;
        return false;
    }
    return brimvale::detail::registerModuleType (flag, builder, std::move (factory));
}
} // namespace detail
} // namespace brimvale::plugins
