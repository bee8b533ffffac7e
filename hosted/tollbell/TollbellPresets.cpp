/*
 * Writes the whole parameter state to a preset file and reads one back through applyStateXml. The
 * two complete functions sit between the file dialogs and those methods: they drop a cancelled
 * choice and turn the true or false result into status text.
 */
#include "hosted/tollbell/TollbellPresets.h"

#include "engine/FileBytes.h"
#include "engine/PatchFiles.h"

namespace brvl_tollbell
{
juce::File TollbellAudioProcessor::getPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("BrimVale")
        .getChildFile ("Tollbell Presets");
}

bool TollbellAudioProcessor::savePresetFile (const juce::File& file)
{
    const auto state = parameters.copyState();
    auto xml = state.createXml();
    if (xml == nullptr || file == juce::File())
        return false;
    // The attributes go on this XML copy only, not on the live state. Saving to "Bells.xml" stores
    // the presetName "Bells".
    xml->setAttribute ("presetName", file.getFileNameWithoutExtension());
    xml->setAttribute ("pluginVersion", "4.0");
    return xml->writeTo (file);
}

bool TollbellAudioProcessor::loadPresetFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || file.isDirectory())
        return false;
    juce::MemoryBlock bytes;
    // A non-empty result from the read means failure. No parameter is touched until applyStateXml
    // has accepted the root tag.
    if (readRegularFile (file, bytes, (juce::int64) maxStateBytes).isNotEmpty())
        return false;
    auto xml = parseXmlSafely (textFromUntrustedBytes (bytes.getData(), bytes.getSize()));
    return xml != nullptr && applyStateXml (*xml);
}

void completePresetSave (TollbellAudioProcessor& processor, const juce::File& chosen,
                         std::function<void (const juce::String&)> done,
                         const brimvale::plugins::OverwriteQuestion& ask)
{
    if (chosen == juce::File())
        return;
    // The callback owns `done` but only refers to the processor, because it may run after this
    // function has returned.
    brimvale::plugins::completePresetFileChoice (
        chosen, "xml",
        [&processor, done = std::move (done)] (const juce::File& file) {
            const bool saved = processor.savePresetFile (file);
            if (done)
                done (saved ? "Saved" : "Save failed");
        },
        ask);
}

juce::String completePresetLoad (TollbellAudioProcessor& processor, const juce::File& chosen)
{
    if (chosen == juce::File())
        return {};
    return processor.loadPresetFile (chosen) ? "Loaded" : "Load failed";
}
} // namespace brvl_tollbell
