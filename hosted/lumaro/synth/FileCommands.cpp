// The synth's side of the interface's file commands, run on the message
// thread after a file was chosen.

#include "hosted/lumaro/state/FileKinds.h"
#include "hosted/lumaro/synth/BankFiles.h"
#include "hosted/lumaro/synth/SynthBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace brvl_lumaro
{
void showWarningAlert (const juce::String& title, const juce::String& message)
{
    juce::MessageManager::callAsync ([title, message] {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty()
            || juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            return;
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
    });
}

bool SynthBase::openPresetFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || file.isDirectory())
        return false;
    std::string error;
    const bool ok = loadPresetFileThroughLibrary (file, error);
    if (! ok && ! error.empty())
        showWarningAlert ("Error opening preset", "There was an error opening the preset. " + juce::String (error));
    return ok;
}

bool SynthBase::exportBankFile (const juce::File& chosen)
{
    // The current sound went into its entry when the export dialog opened.
    std::lock_guard<std::recursive_mutex> guard (stateLock);
    const juce::File file = chosen.withFileExtension (bankFileKind);
    std::string error;
    if (! exportBank (library, file, file.getFileNameWithoutExtension(), error))
    {
        showWarningAlert ("Error exporting bank", juce::String (error));
        return false;
    }
    return true;
}

bool SynthBase::importBankFile (const juce::File& file)
{
    std::lock_guard<std::recursive_mutex> guard (stateLock);
    const int presetsBefore = (int) library.entries (LumaroLibrary::kPresets).size();
    juce::String bankName;
    std::string error;
    const int count = importBank (library, file, bankName, error);
    if (count == 0)
    {
        showWarningAlert ("Error importing bank", juce::String (error));
        return false;
    }
    // A bank cut short by its bounds keeps what was read, and says why.
    if (! error.empty())
        showWarningAlert ("Error importing bank", juce::String (error));
    markStateChanged();
    // One preset of the bank plays: the first of its name, else the first new one.
    const auto& presets = library.entries (LumaroLibrary::kPresets);
    int chosen = -1;
    for (int i = 0; i < (int) presets.size() && chosen < 0; ++i)
        if (presets[(size_t) i].bank == bankName)
            chosen = i;
    if (chosen < 0 && presetsBefore < (int) presets.size())
        chosen = presetsBefore;
    if (chosen >= 0)
    {
        std::string loadError;
        if (! loadLibraryEntry (chosen, loadError) && ! loadError.empty())
            showWarningAlert ("Error opening preset",
                              "There was an error opening the preset. " + juce::String (loadError));
    }
    return true;
}
} // namespace brvl_lumaro
