/*
 * Keeps lists of chosen paths in the settings, one text per key with a path on each line, oldest
 * first. Paths pass through chosenForm both when stored and when looked up, so the two sides
 * compare in the same form.
 */
#include "engine/ChosenPaths.h"

#include "engine/AppSettings.h"
#include "engine/PatchFiles.h"

#include <climits>
#include <cstdlib>

namespace brimvale
{
namespace
{
juce::String chosenForm (const juce::String& path)
{
    // A relative or empty path gives an empty text, which the callers take as "never chosen".
    return juce::File::isAbsolutePath (path) ? juce::File (path).getFullPathName() : juce::String();
}

juce::StringArray chosenPaths (const juce::PropertySet& values, const juce::String& key)
{
    juce::StringArray list;
    list.addLines (values.getValue (key));
    list.removeEmptyStrings();
    return list;
}
} // namespace

juce::File resolvedPath (const juce::File& path)
{
   #if JUCE_WINDOWS
    return path;
   #else
    char resolved[PATH_MAX];
    // realpath fails for a path that does not exist, which then stays as written.
    if (::realpath (path.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return path;
    return juce::File (juce::String::fromUTF8 (resolved));
   #endif
}

void rememberChosenPath (const juce::String& key, const juce::String& path)
{
    const auto form = chosenForm (path);
    if (form.isEmpty())
        return;
    updateSettings ([&] (juce::PropertySet& values) {
        auto list = chosenPaths (values, key);
        // Removing before adding moves a path chosen again to the newest end: a, b, c with a
        // chosen again becomes b, c, a. Trimming from the front then drops the oldest.
        list.removeString (form);
        list.add (form);
        while (list.size() > chosenPathsKept)
            list.remove (0);
        values.setValue (key, list.joinIntoString ("\n"));
    });
}

void noteNotChosenHere (const juce::String& what, const juce::String& path)
{
    StateNoteScope::note ("names " + what + " that was not chosen on this computer (" + path
                          + "); it was not read: choose it again to load it.");
}

bool wasChosenHere (const juce::String& key, const juce::String& path)
{
    const auto form = chosenForm (path);
    return form.isNotEmpty() && chosenPaths (*openSettings(), key).contains (form);
}

bool liesInFolder (const juce::File& path, const juce::File& folder)
{
    // Written inside it first: a path that is not is never looked at.
    if (path != folder && ! path.isAChildOf (folder))
        return false;
    // Both sides are resolved, since the folder may itself be reached through a link. A link
    // /lib/s.wav to /other/s.wav is written inside /lib but resolves outside it, so the answer is
    // false.
    const auto target = resolvedPath (path), own = resolvedPath (folder);
    return target == own || target.isAChildOf (own);
}

bool liesInAFolderChosenHere (const juce::String& key, const juce::String& path)
{
    const auto form = chosenForm (path);
    if (form.isEmpty())
        return false;
    for (const auto& chosen : chosenPaths (*openSettings(), key))
        if (liesInFolder (juce::File (form), juce::File (chosen)))
            return true;
    return false;
}
} // namespace brimvale
