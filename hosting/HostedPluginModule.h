#pragma once

// The card that carries one hosted sub-instrument: it owns the sub-instrument's
// processor (shared with the card's editor holder) and answers the module
// operations that depend on the sub-instrument's record and processor.
//
// Threads: construction, state and embedded samples on the message thread.
// A card type registers only once its sub-instrument's processor factory
// exists (BRIMVALE_REGISTER_HOSTED_CARD).

#include "engine/HostedPlugins.h"
#include "engine/ModuleRegistry.h"

#include <atomic>

namespace brimvale::plugins
{
// The whole card's descriptor: id, name, description, category and colour from
// the info, not listed, no parameters; "audioIn", "sideIn", "midiIn" as the
// flags say, "audioOut" always, "midiOut" when the flag says.
ModuleInfo makeHostedModuleInfo (const HostedPluginInfo& info);

class HostedPluginModule : public SynthModule, public HostedCard
{
public:
    // `info` lives for the whole process (each sub-instrument keeps one).
    // Without a processor factory, or when the factory gives nothing, the card
    // has no processor and stays silent.
    explicit HostedPluginModule (const HostedPluginInfo& info);
    ~HostedPluginModule() override;

    // HostedCard
    juce::String getPluginId() const override { return pluginId; }
    std::shared_ptr<juce::AudioProcessor> getHostedProcessor() const override { return processor; }

    const HostedPluginInfo& getInfo() const noexcept { return *hostedInfo; }

    // SynthModule
    double getRequestedTempo() override;
    bool producesMidi() const override { return hostedInfo->midiOut; }
    bool isMidiGenerator() const override { return hostedInfo->midiOut; }
    bool acceptsMidi() const override { return hostedInfo->midiIn; }
    bool hasEmbeddedSample() const override;
    bool hasSampleToSave() const override { return hasEmbeddedSample(); }
    std::shared_ptr<juce::AudioBuffer<float>> getEmbeddedSample (double* rate) const override;
    void setEmbeddedSample (std::shared_ptr<juce::AudioBuffer<float>> sample, double rate) override;
    int getExtraContentWidth() const override { return editorWidth.load() + 20; }
    int getExtraContentHeight() const override;
    juce::String getLinkedGroup() const override;
    juce::String saveExtraState() const override;
    void restoreExtraState (const juce::String& text) override;

    // Stores at least 100 x 40.
    void setEditorSize (int width, int height);
    int getEditorWidth() const noexcept { return editorWidth.load(); }
    int getEditorHeight() const noexcept { return editorHeight.load(); }

private:
    const HostedPluginInfo* hostedInfo;
    const juce::String pluginId;
    std::shared_ptr<juce::AudioProcessor> processor;
    std::atomic<int> editorWidth, editorHeight;

    juce::CriticalSection stateCacheLock;
    mutable juce::MemoryBlock cachedStateBytes;
    mutable juce::String cachedStateText;
};

namespace detail
{
bool registerHostedCard (bool& flag, ModuleInfo (*builder)(), const HostedPluginInfo& info, ModuleFactory factory);
}
} // namespace brimvale::plugins

// One line per card type, at the bottom of the card's file:
//   BRIMVALE_REGISTER_HOSTED_CARD (StarwellGuiModule, getStarwellInfo)
// `infoGetter` returns the sub-instrument's HostedPluginInfo (made once, with
// its processor factory set); the card class is built from it.
#define BRIMVALE_REGISTER_HOSTED_CARD(CardClass, infoGetter)                                                        \
    namespace                                                                                                       \
    {                                                                                                               \
    ModuleInfo buildCardInfo_##CardClass() { return brimvale::plugins::makeHostedModuleInfo (infoGetter()); }       \
    bool registered_##CardClass = false;                                                                            \
    const bool registration_##CardClass = brimvale::plugins::detail::registerHostedCard (                           \
        registered_##CardClass, buildCardInfo_##CardClass, infoGetter(),                                             \
        [] { return std::make_unique<CardClass> (infoGetter()); });                                                  \
    }
