// Choplet's registrations: the processor, the hosted card, its sample
// exchange and importer, and the player card.

#include "hosted/choplet/ChopletPlayer.h"

#include "engine/ModuleRegistry.h"
#include "hosted/choplet/ChopletEditor.h"
#include "hosting/HostedRegistration.h"
#include "hosting/ModuleBoundView.h"
#include "hosting/PatchPlacer.h"

namespace brvl_choplet
{
const brimvale::plugins::HostedPluginInfo& getChopletPluginInfo()
{
    // Made once, at the first call, so the registrations at the end can use it whatever the order
    // in which static objects are set up.
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        "choplet", [] { return (juce::AudioProcessor*) new ChopletAudioProcessor(); });
    return info;
}

namespace
{
// Adds nothing to its base but a type of its own, which the hosted card's registration names.
struct ChopletGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit ChopletGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};

// The waveform of the player's sound as the card's view.
using ChopletView = brimvale::plugins::ModuleBoundView<WaveformDisplay>;

} // namespace

ModuleInfo makeChopletPlayerInfo()
{
    auto info = brimvale::plugins::kit::makeSampleCardInfo (
        "choplet", "player", "Slice Player",
        "Choplet whole: Load a loop, it slices it at the hits, one slice per key from C1 up (B0 runs the "
        "random stream). Edit the slices in the waveform - drag them, right-click to delete, click to add "
        "or play (Click). Region, Strength and End Mode take effect with Re-Analyze. The sample and its "
        "slices are saved with the patch.");
    const juce::StringArray offOn { "Off", "On" };
    // The ids are the link to the rest: the eleven values use those the editor attaches to the
    // processor's tree, and buttonPressed() compares the three button ids as text. The choices
    // have to keep the editor's order too, since the index is what counts: interactionMode 0 adds
    // slices and 1 plays them.
    info.params = {
        ParamInfo::makeButton ("load", "Load Sample", 0, 2),
        ParamInfo::makeButton ("analyze", "Re-Analyze", 0, 2),
        ParamInfo::makeButton ("export", "Export FLAC", 0, 1),
        ParamInfo ("volume", "Volume", 0.0f, 1.0f, 0.8f, 1, ""),
        ParamInfo ("playbackSpeed", "Speed", 0.25f, 4.0f, 1.0f, 1, "x", true),
        ParamInfo ("fadeoutMs", "Fadeout", 0.0f, 200.0f, 5.0f, 1, "ms"),
        brimvale::plugins::kit::fixedParam (ParamInfo::makeChoice ("reverseMode", "Reverse", offOn, 0, 1, 1)),
        brimvale::plugins::kit::fixedParam (ParamInfo::makeChoice ("loopMode", "Loop", offOn, 0, 1, 1)),
        brimvale::plugins::kit::fixedParam (ParamInfo::makeChoice ("monoMode", "Mono", offOn, 0, 2, 1)),
        brimvale::plugins::kit::fixedParam (ParamInfo ("sliceStrength", "Strength", 0.01f, 1.0f, 0.3f, 2, "", true)),
        brimvale::plugins::kit::fixedParam (ParamInfo ("regionStart", "Region In", 0.0f, 1.0f, 0.0f, 2, "")),
        brimvale::plugins::kit::fixedParam (ParamInfo ("regionEnd", "Region Out", 0.0f, 1.0f, 1.0f, 2, "")),
        brimvale::plugins::kit::fixedParam (ParamInfo::makeChoice (
            "sliceEndMode", "End Mode", { "Full Length", "Trim -40 dB", "Smart Trim" }, 2, 3, 2)),
        brimvale::plugins::kit::fixedParam (
            ParamInfo::makeChoice ("interactionMode", "Click", { "Adds Slices", "Plays Slices" }, 0, 3, 2)),
    };
    // Buttons are not to be driven by modulation: two of them open a dialog and the third cuts the
    // slices anew.
    for (auto& p : info.params)
        if (p.type == ParamInfo::button)
            p.modulatable = false;
    return info;
}

//==============================================================================
ChopletPlayerModule::ChopletPlayerModule() : SampleCardModule ("choplet") {}

ChopletAudioProcessor* ChopletPlayerModule::getChoplet() const noexcept
{
    // Gives null both without a processor and with one of another type, so callers test the result
    // before they use it.
    return dynamic_cast<ChopletAudioProcessor*> (processor.get());
}

juce::AudioProcessorValueTreeState* ChopletPlayerModule::parameterTree() const
{
    auto* choplet = getChoplet();
    return choplet != nullptr ? &choplet->parameters : nullptr;
}

void ChopletPlayerModule::pushKnobValues() { sendKnobValues(); }

void ChopletPlayerModule::buttonPressed (const juce::String& paramId)
{
    auto* c = getChoplet();
    if (c == nullptr)
        return;
    if (paramId == "analyze")
    {
        // The card's values go first, so that detection works with the Strength and region shown
        // on the card and not with the ones sent before.
        pushKnobValues();
        c->detectSlices();
        return;
    }
    if (paramId == "load")
    {
        // The dialog answers later, so the callback captures nothing and gets the card handed in;
        // the cast down holds because the card is the one that asked.
        chooseAudioFiles ("Load a sample to slice", false,
                          [] (SampleCardModule& card, const juce::Array<juce::File>& files) {
                              auto& module = static_cast<ChopletPlayerModule&> (card);
                              module.pushKnobValues();
                              // The version moves on only when the load succeeded; after a failed
                              // one it stays as it was.
                              if (module.getChoplet()->loadFile (files.getFirst()))
                                  ++module.sampleVersion;
                          });
    }
    else if (paramId == "export")
    {
        // The card can be deleted while the folder dialog is open. The weak reference then gives
        // null, the cast passes that on, and the callback returns.
        juce::WeakReference<SynthModule> self (this);
        fileChooser =
            std::make_unique<juce::FileChooser> ("Export the slices into a folder", juce::File(), juce::String(), true);
        fileChooser->launchAsync (juce::FileBrowserComponent::openMode
                                      | juce::FileBrowserComponent::canSelectDirectories,
                                  [self] (const juce::FileChooser& chooser) {
                                      auto* module = dynamic_cast<ChopletPlayerModule*> (self.get());
                                      const auto folder = chooser.getResult();
                                      // The processor is looked up again here, since the check
                                      // made at the press may no longer hold when the answer
                                      // comes. An empty path means the dialog was cancelled.
                                      if (module == nullptr || module->getChoplet() == nullptr
                                          || folder.getFullPathName().isEmpty() || ! folder.isDirectory())
                                          return;
                                      module->getChoplet()->exportSlices (folder);
                                  });
    }
}

std::unique_ptr<juce::Component> ChopletPlayerModule::createExtraContentComponent()
{
    // The view holds a reference to the processor, so without one there is no view to make and the
    // card goes without.
    if (auto* c = getChoplet())
        return std::make_unique<ChopletView> (*this, *c);
    return nullptr;
}

//==============================================================================
brimvale::plugins::PatchPorts explodeChoplet (BrimvaleZuzaderAudioProcessor& patch, juce::AudioProcessor& hosted,
                                              juce::Point<int> origin)
{
    // A named object that lives until the return, so it spans the new card, its parameters and the
    // handing over of the sample.
    BrimvaleZuzaderAudioProcessor::EditBatch batch (patch);
    brimvale::plugins::PatchPlacer placer (patch, origin);
    const int id = placer.add ("plugin.choplet.player", 0, 0);
    placer.copyParamsFromPlugin (id, hosted);
    if (auto* module = dynamic_cast<ChopletPlayerModule*> (placer.getModule (id)))
    {
        brimvale::plugins::adoptPluginState (*module, hosted);
        auto* source = dynamic_cast<ChopletAudioProcessor*> (&hosted);
        // Without a loop in the hosted plugin, the card keeps just the parameters and state copied
        // above.
        if (source != nullptr && source->hasSample())
            if (auto* target = module->getChoplet())
            {
                // The slices travel as text, so edits made by hand arrive as they are instead of
                // being detected afresh.
                const auto text = source->slicesToString();
                // The same read-only buffer: neither processor writes it.
                target->setSample (source->getSample(), source->getSourceSampleRate(), source->getSamplePath());
                // Slices are positions in a sample, so they are set after the buffer they refer
                // to.
                target->slicesFromString (text);
                ++module->sampleVersion;
            }
    }
    return brimvale::plugins::kit::singleCardPorts ("Choplet", id);
}

// The id "choplet" is the same here, in the plugin info, in the exchange and importer below and in
// the player module's constructor; a change to one has to be made in all of them.
BRIMVALE_REGISTER_HOSTED_PROCESSOR ("choplet", getChopletPluginInfo().createProcessor)
BRIMVALE_REGISTER_HOSTED_CARD (ChopletGuiModule, getChopletPluginInfo)
BRIMVALE_REGISTER_SAMPLE_EXCHANGE ("choplet",
                                   (brimvale::plugins::SampleExchange { getChopletSample, setChopletSample }))
BRIMVALE_REGISTER_HOSTED_IMPORTER ("choplet", loadChopletFile, explodeChoplet)
BRIMVALE_REGISTER_MODULE (ChopletPlayerModule, makeChopletPlayerInfo)

} // namespace brvl_choplet
