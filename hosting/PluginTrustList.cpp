/*
 * Keeps the user's chosen plug-ins as a single XML string in the settings and looks them up by
 * identity. Each read parses the stored text afresh, and trustPlugin rewrites the whole list
 * inside one settings update. The folder functions work apart from that list: they match a
 * recorded file name against the standard VST3 folders or the override set in their place.
 */
#include "hosting/PluginTrustList.h"

#include "engine/AppSettings.h"
#include "engine/PatchFiles.h"

namespace brimvale::plugins
{
namespace
{
constexpr const char* trustedKey = "trustedVst3Plugins";

juce::Array<juce::File>& searchFolderOverride()
{
    static juce::Array<juce::File> folders;
    return folders;
}

juce::Array<juce::PluginDescription> parseTrusted (const juce::String& text)
{
    juce::Array<juce::PluginDescription> result;
    if (auto xml = parseXmlSafely (text))
        for (auto* e : xml->getChildWithTagNameIterator ("PLUGIN"))
        {
            juce::PluginDescription d;
            // Entries that do not load, or that name no file, are dropped, and the next
            // trustPlugin writes the list back without them.
            if (d.loadFromXml (*e) && d.fileOrIdentifier.isNotEmpty())
                result.add (d);
        }
    return result;
}
} // namespace

bool isSamePlugin (const juce::PluginDescription& a, const juce::PluginDescription& b)
{
    // The file path is left out of the comparison, so a plug-in that has moved still matches its
    // earlier entry.
    return a.uniqueId == b.uniqueId && a.deprecatedUid == b.deprecatedUid && a.name == b.name
           && a.manufacturerName == b.manufacturerName;
}

juce::Array<juce::PluginDescription> getTrustedPlugins()
{
    auto settings = openSettings();
    return parseTrusted (settings->getValue (trustedKey));
}

bool findTrustedPlugin (const juce::PluginDescription& wanted, juce::PluginDescription& found)
{
    for (const auto& d : getTrustedPlugins())
        if (isSamePlugin (d, wanted))
        {
            // The caller gets the stored description, whose path is the one recorded here and not
            // the path in `wanted`. On false, `found` is left as it was.
            found = d;
            return true;
        }
    return false;
}

void trustPlugin (const juce::PluginDescription& description)
{
    updateSettings ([&] (juce::PropertySet& values) {
        auto list = parseTrusted (values.getValue (trustedKey));
        // Runs backwards so that a removal does not shift entries still to be visited. Removing
        // each match before adding leaves one entry per plug-in.
        for (int i = list.size(); --i >= 0;)
            if (isSamePlugin (list.getReference (i), description))
                list.remove (i);
        list.add (description);

        juce::XmlElement root ("TrustedPlugins");
        for (const auto& d : list)
            root.addChildElement (d.createXml().release());
        values.setValue (trustedKey, root.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    });
}

juce::Array<juce::File> getVst3SearchFolders()
{
    if (! searchFolderOverride().isEmpty())
        return searchFolderOverride();
    juce::Array<juce::File> folders;
    const auto path = juce::VST3PluginFormat().getDefaultLocationsToSearch();
    for (int i = 0; i < path.getNumPaths(); ++i)
    {
        // JUCE expands "~" when it makes the File.
        const auto folder = path[i];
        if (folder != juce::File())
            folders.addIfNotAlreadyThere (folder);
    }
    return folders;
}

void setVst3SearchFolderOverride (const juce::Array<juce::File>& folders) { searchFolderOverride() = folders; }

juce::Array<juce::File> findInSearchFolders (const juce::String& recordedPath)
{
    juce::Array<juce::File> found;
    // Cutting at both separators reads "C:\VST3\Foo.vst3" and "/x/Foo.vst3" alike as "Foo.vst3"; a
    // path ending in a separator gives an empty name and no result.
    const auto name = recordedPath.fromLastOccurrenceOf ("\\", false, false).fromLastOccurrenceOf ("/", false, false);
    if (name.isEmpty() || name == "." || name == ".." || ! name.endsWithIgnoreCase (".vst3"))
        return found;
    for (const auto& folder : getVst3SearchFolders())
    {
        const auto child = folder.getChildFile (name);
        // getChildFile can resolve a name to somewhere else, so the parent is compared to keep
        // direct children only.
        if (child.getParentDirectory() == folder && child.exists())
            found.add (child);
    }
    return found;
}
} // namespace brimvale::plugins
