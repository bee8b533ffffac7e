/*
 * Corrects the extension of a chosen preset file and decides whether it may be written at once.
 * The write callback runs directly, later from the answer to the question, or not at all.
 */
#include "hosting/PresetFileChoice.h"

namespace brimvale::plugins
{
juce::File withPresetExtension (const juce::File& chosen, const juce::String& extension, ExtensionRule rule)
{
    if (extension.isEmpty() || (rule == ExtensionRule::addWhenLacking && chosen.hasFileExtension (extension)))
        return chosen;
    return chosen.withFileExtension (extension);
}

OverwriteQuestion askBeforeReplacing()
{
    return [] (const juce::File& existing, std::function<void (bool)> answer) {
        juce::AlertWindow::showOkCancelBox (
            juce::MessageBoxIconType::WarningIcon, "Replace " + existing.getFileName() + "?",
            "The preset is saved as " + existing.getFileName() + ", which already exists in "
                + existing.getParentDirectory().getFullPathName() + ". Replace it?",
            "Replace", "Cancel", nullptr,
            juce::ModalCallbackFunction::create ([answer] (int result) { answer (result == 1); }));
    };
}

void completePresetFileChoice (const juce::File& chosen, const juce::String& extension,
                               std::function<void (const juce::File&)> write, const OverwriteQuestion& ask,
                               ExtensionRule rule)
{
    if (chosen == juce::File())
        return;
    const auto target = withPresetExtension (chosen, extension, rule);
    // "song" corrected to "song.fxp" needs the question only if "song.fxp" exists.
    if (target == chosen || ! target.exists())
    {
        write (target);
        return;
    }
    // With an empty `ask` nobody can confirm, so the existing file stays and nothing is written.
    if (! ask)
        return;
    // Both are captured by value because the answer can come after this function has returned.
    ask (target, [target, write] (bool replace) {
        if (replace)
            write (target);
    });
}
} // namespace brimvale::plugins
