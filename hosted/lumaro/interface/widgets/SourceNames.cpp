/*
 * Turns parameter and source ids into the text people read: a small table answers the ids it
 * lists, and the others are split at underscores and capitalised word by word.
 */
#include "hosted/lumaro/interface/widgets/SourceNames.h"

#include <cctype>
#include <map>

namespace brvl_lumaro
{
std::string getUiSourceDisplayName (const std::string& name)
{
    // Sources whose id runs two words together.
    static const std::map<std::string, std::string> joined = {
        { "aftertouch", "After Touch" }, { "mod_wheel", "Mod Wheel" }, { "pitch_wheel", "Pitch Wheel" },
    };
    if (const auto it = joined.find (name); it != joined.end())
        return it->second;

    std::string text = name;
    const std::string prefix = "control_";
    if (text.compare (0, prefix.size(), prefix) == 0)
        text.erase (0, prefix.size());
    std::string shown;
    bool wordStart = true;
    for (const char c : text)
    {
        if (c == '_')
        {
            // Runs of underscores give one space and leading ones give none, so "_lfo__1" reads
            // "Lfo 1".
            if (! shown.empty() && shown.back() != ' ')
                shown += ' ';
            wordStart = true;
            continue;
        }
        // The cast keeps toupper defined for bytes above 127, which a signed char would pass on as
        // negative numbers.
        shown += wordStart ? (char) std::toupper ((unsigned char) c) : c;
        wordStart = false;
    }
    if (! shown.empty() && shown.back() == ' ')
        shown.pop_back();
    return shown;
}

juce::String formatModulationSourceName (const juce::String& name)
{
    if (name == "aftertouch")
        return "After Touch";
    return juce::String (getUiSourceDisplayName (name.replace ("control_", "").toStdString())).trim();
}
} // namespace brvl_lumaro
