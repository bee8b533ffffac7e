#include "engine/FileBytes.h"

juce::String writeFileBytes (const juce::URL& target, const void* data, size_t size)
{
    if (target.isEmpty())
        return "no file was chosen";
    if (data == nullptr || size == 0)
        return "there was nothing to write";

    if (target.isLocalFile())
    {
        const auto file = target.getLocalFile();
        if (file.isDirectory() || ! file.replaceWithData (data, size))
            return "the file could not be written";
        return {};
    }

    auto stream = target.createOutputStream();
    if (stream == nullptr)
        return "the file could not be opened for writing";
    if (! stream->write (data, size))
        return "writing failed";
    stream->flush();
    return {};
}
