#pragma once

// The last step of a Save Preset dialog: the chosen file gets the preset
// format's extension, and when that correction names another file that
// already exists (one the dialog's own overwrite question never covered),
// the user is asked again before anything is written. Message thread.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace brimvale::plugins
{
// How the chosen name gets the format's extension.
enum class ExtensionRule
{
    addWhenLacking, // an extension equal but for case is kept
    replaceAlways, // File::withFileExtension: "song.FXP" becomes "song.fxp"
};

// The chosen file with `extension` (no dot): by addWhenLacking kept when it
// has it in any case, otherwise a different extension replaced or a missing
// one added; by replaceAlways given exactly `extension`.
juce::File withPresetExtension (const juce::File& chosen, const juce::String& extension,
                                ExtensionRule rule = ExtensionRule::addWhenLacking);

// Asks "replace <file>?" and answers true to go ahead.
using OverwriteQuestion = std::function<void (const juce::File& existing, std::function<void (bool replace)> answer)>;

// An alert box with "Replace" and "Cancel".
OverwriteQuestion askBeforeReplacing();

// Calls `write` with the corrected file, at once when nothing unconfirmed
// would be replaced, else only once `ask` answered yes. Nothing when
// `chosen` is no file.
void completePresetFileChoice (const juce::File& chosen, const juce::String& extension,
                               std::function<void (const juce::File&)> write,
                               const OverwriteQuestion& ask = askBeforeReplacing(),
                               ExtensionRule rule = ExtensionRule::addWhenLacking);
} // namespace brimvale::plugins
