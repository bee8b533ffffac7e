/*
 * Accepts a dragged file by matching its name against the registered formats' extensions, without
 * opening it, then hands a dropped one on. The format list is filled once at construction, and
 * both the wildcard and the drag test are built from it.
 */
#include "hosted/lumaro/interface/widgets/AudioFileDropSource.h"

namespace brvl_lumaro
{
AudioFileDropSource::AudioFileDropSource() { formatManager.registerBasicFormats(); }

juce::String AudioFileDropSource::getWildcard() const
{
    juce::StringArray patterns;
    for (auto* format : formatManager)
        for (juce::String extension : format->getFileExtensions())
        {
            extension = extension.trim();
            if (extension.isEmpty())
                continue;
            // Extensions may come with or without their dot: ".wav" and "wav" both become "*.wav",
            // so the duplicate removal below can match them.
            patterns.add (extension.startsWithChar ('.') ? "*" + extension : "*." + extension);
        }
    patterns.removeDuplicates (true);
    return patterns.joinIntoString (";");
}

bool AudioFileDropSource::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (files.size() != 1)
        return false;
    juce::StringArray patterns;
    patterns.addTokens (getWildcard(), ";", "\"");
    const juce::String name = juce::File (files[0]).getFileName();
    for (const auto& pattern : patterns)
        if (name.matchesWildcard (pattern, true))
            return true;
    return false;
}

void AudioFileDropSource::filesDropped (const juce::StringArray& files, int, int)
{
    if (files.isEmpty())
        return;
    // The widget's own handler runs before the listeners, so they find the file already handled by
    // it.
    const juce::File file (files[0]);
    audioFileLoaded (file);
    for (auto* listener : listeners)
        listener->audioFileLoaded (file);
}
} // namespace brvl_lumaro
