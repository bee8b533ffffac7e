/*
 * Moves audio between the patch and a card's private processor, and builds the descriptions and
 * port lists such cards use. Audio passes both ways through the sample exchange, looked up by the
 * sub-instrument's id, and the card holds no copy of its own. File picking is asynchronous: its
 * callback finds the card again before handing over the files.
 */
#include "hosting/KitSampleCard.h"

namespace brimvale::plugins::kit
{
SampleCardModule::SampleCardModule (const juce::String& id) : InstanceModule (id), pluginId (id) {}

bool SampleCardModule::hasEmbeddedSample() const
{
    double rate = 44100.0;
    return getEmbeddedSample (&rate) != nullptr;
}

std::shared_ptr<juce::AudioBuffer<float>> SampleCardModule::getEmbeddedSample (double* rate) const
{
    return processor != nullptr ? getExchangedSample (pluginId, *processor, rate) : nullptr;
}

void SampleCardModule::setEmbeddedSample (std::shared_ptr<juce::AudioBuffer<float>> sample, double rate)
{
    // A null sample is ignored, so this call cannot empty the processor. beforeSampleReplaced runs
    // even when the exchange then refuses the audio; sampleVersion rises only once it was taken.
    if (processor == nullptr || sample == nullptr)
        return;
    beforeSampleReplaced();
    if (setExchangedSample (pluginId, *processor, std::move (sample), rate))
        ++sampleVersion;
}

void SampleCardModule::chooseAudioFiles (const juce::String& title, bool several, FilesChosen chosen,
                                         const juce::String& patterns)
{
    auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    if (several)
        flags |= juce::FileBrowserComponent::canSelectMultipleItems;
    // Kept in a member because launchAsync returns before the user picks, and destroying the
    // chooser would end the dialog.
    fileChooser = std::make_unique<juce::FileChooser> (title, juce::File(), patterns, true);
    // The card may be deleted while the dialog is open, so the callback holds a weak reference and
    // not `this`.
    juce::WeakReference<SynthModule> self (this);
    fileChooser->launchAsync (flags, [self, chosen = std::move (chosen)] (const juce::FileChooser& chooser) {
        auto* card = dynamic_cast<SampleCardModule*> (self.get());
        if (card == nullptr || card->getProcessor() == nullptr)
            return;
        juce::Array<juce::File> files;
        for (const auto& file : chooser.getResults())
            if (file.getFullPathName().isNotEmpty() && file.existsAsFile())
                files.add (file);
        if (! files.isEmpty())
            chosen (*card, files);
    });
}

ModuleInfo makeSampleCardInfo (const juce::String& pluginId, const juce::String& cardName, const juce::String& title,
                               const juce::String& description)
{
    const auto record = makeHostedPluginInfo (pluginId);
    ModuleInfo info;
    info.id = "plugin." + pluginId + "." + cardName;
    info.name = record.name + " - " + title;
    info.description = description;
    info.category = soundGeneration;
    info.sortOrder = 400;
    info.colour = record.colour;
    info.ports = { PortInfo::midiIn ("midiIn", "Midi In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    return info;
}

ParamInfo fixedParam (ParamInfo p)
{
    p.modulatable = false;
    return p;
}

PatchPorts singleCardPorts (const juce::String& name, int moduleId)
{
    // The port ids must match the ones makeSampleCardInfo declares.
    PatchPorts ports;
    ports.name = name;
    ports.audioOuts.push_back ({ moduleId, "audioOut" });
    ports.midiIns.push_back ({ moduleId, "midiIn" });
    return ports;
}
} // namespace brimvale::plugins::kit
