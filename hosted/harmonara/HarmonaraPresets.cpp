/*
 * Moves a complete sound between the processor and XML, and from there to and from preset files.
 * The store holds no sound data of its own: it works on the processor's parameters, harmonic sets
 * and name. Loading first returns to the Init sound and then lays the file's values over it, so a
 * parameter the preset leaves out ends at its default. The two free functions finish the work of
 * the file dialogs.
 */
#include "hosted/harmonara/HarmonaraPresets.h"

#include "engine/FileBytes.h"
#include "engine/PatchFiles.h"
#include "hosted/harmonara/HarmonaraProcessor.h"
#include "hosting/ParameterTreeGuard.h"

namespace brvl_harmonara
{
void PresetStore::initialise()
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            ranged->setValueNotifyingHost (ranged->getDefaultValue());
    processor.resetSource (0);
    processor.resetSource (1);
    processor.setSoundName ("Init");
}

// Values are written in plain units, not the host's 0 to 1, so a default cutoff appears as about
// 4000 rather than as a slider position.
std::unique_ptr<juce::XmlElement> PresetStore::createXml (const juce::String& name) const
{
    auto root = std::make_unique<juce::XmlElement> (presetRootTag);
    root->setAttribute ("name", name);
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            auto* child = root->createNewChildElement ("PARAM");
            child->setAttribute ("id", ranged->paramID);
            const auto& range = ranged->getNormalisableRange();
            const float plain = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, ranged->getValue())));
            // A choice is stored as its index, rounded so that the text is a whole number.
            if (dynamic_cast<juce::AudioParameterChoice*> (ranged) != nullptr)
                child->setAttribute ("value", juce::roundToInt (plain));
            else
                child->setAttribute ("value", (double) plain);
        }
    const auto harmonics = processor.harmonicsToTree();
    for (const auto& source : harmonics)
    {
        auto* child = root->createNewChildElement ("HARMONICS");
        child->setAttribute ("source", source.getProperty ("index").toString());
        child->setAttribute ("levels", source.getProperty ("levels").toString());
        child->setAttribute ("groups", source.getProperty ("groups").toString());
    }
    return root;
}

// The root tag is checked before anything is touched. After that, entries with an unknown id are
// skipped one by one and do not fail the load.
bool PresetStore::loadFromXml (const juce::XmlElement& element)
{
    if (! element.hasTagName (presetRootTag))
        return false;
    initialise();
    juce::ValueTree harmonics ("Harmonics");
    for (auto* child : element.getChildIterator())
    {
        if (child->hasTagName ("PARAM"))
        {
            auto* parameter = processor.getValueTreeState().getParameter (child->getStringAttribute ("id"));
            if (parameter == nullptr)
                continue;
            // JUCE reads "nan" and "inf" as numbers; such a parameter keeps
            // the default it was just given.
            const auto text = child->getStringAttribute ("value", "0");
            if (! brimvale::plugins::isFiniteParameterText (text))
                continue;
            const auto& range = parameter->getNormalisableRange();
            // The value is pulled into the parameter's range before it is normalised: a cutoff of
            // 50000 becomes 18000 and reaches the host as 1.0.
            parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue ((float) text.getDoubleValue())));
        }
        else if (child->hasTagName ("HARMONICS"))
        {
            juce::ValueTree source ("Source");
            source.setProperty ("index", (int) readLeadingInteger (child->getStringAttribute ("source", "0")), nullptr);
            source.setProperty ("levels", child->getStringAttribute ("levels"), nullptr);
            source.setProperty ("groups", child->getStringAttribute ("groups"), nullptr);
            harmonics.appendChild (source, nullptr);
        }
    }
    // The sets are gathered during the loop and handed over in one call.
    processor.harmonicsFromTree (harmonics.getNumChildren() > 0 ? harmonics : juce::ValueTree());
    processor.setSoundName (element.getStringAttribute ("name", "Preset"));
    // Raised only once parameters, harmonics and name have all been passed on.
    processor.parametersChanged.store (true);
    return true;
}

// A file that cannot be read or parsed is turned away before loadFromXml, so the current sound
// stays as it was.
bool PresetStore::loadFromFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return false;
    juce::MemoryBlock bytes;
    if (readRegularFile (file, bytes, (juce::int64) maxStateBytes).isNotEmpty())
        return false;
    auto xml = parseXmlSafely (textFromUntrustedBytes (bytes.getData(), bytes.getSize()));
    if (xml == nullptr || ! loadFromXml (*xml))
        return false;
    // loadFromXml has just set "Preset" for a missing name, or an empty text for an empty one; in
    // both cases the file's name takes over, so this has to come after it.
    if (xml->getStringAttribute ("name").isEmpty())
        processor.setSoundName (file.getFileNameWithoutExtension());
    return true;
}

juce::String PresetStore::saveToFile (const juce::File& file, const juce::String& name) const
{
    const auto text = createXml (name.isNotEmpty() ? name : file.getFileNameWithoutExtension())->toString();
    const auto utf8 = text.toUTF8();
    // sizeInBytes counts the closing zero byte, which is left out of the file. utf8 points into
    // text, so text has to live until the write is done.
    return writeFileBytes (juce::URL (file), utf8.getAddress(), utf8.sizeInBytes() - 1);
}

void completePresetSave (HarmonaraProcessor& processor, const juce::File& chosen,
                         std::function<void (const juce::String&)> done,
                         const brimvale::plugins::OverwriteQuestion& ask)
{
    // An empty File stands for no choice: nothing is written and done is not called.
    if (chosen == juce::File())
        return;
    // The lambda only refers to the processor, which therefore has to outlive the call. It names
    // the sound after the file it is handed, which can differ from chosen once the extension has
    // been changed.
    brimvale::plugins::completePresetFileChoice (
        chosen, presetExtension,
        [&processor, done = std::move (done)] (const juce::File& file) {
            const auto name = file.getFileNameWithoutExtension();
            const auto failure = processor.presetStore.saveToFile (file, name);
            if (failure.isEmpty())
                processor.setSoundName (name);
            if (done)
                done (failure.isEmpty() ? juce::String()
                                        : "The preset could not be saved to " + file.getFullPathName() + ".");
        },
        ask);
}

bool completePresetLoad (HarmonaraProcessor& processor, const juce::File& chosen)
{
    // The comparison comes first, so an empty choice does not reach the store.
    return chosen != juce::File() && processor.presetStore.loadFromFile (chosen);
}
} // namespace brvl_harmonara
