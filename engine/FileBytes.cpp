#include "engine/FileBytes.h"

juce::String writeFileBytes (const juce::URL& target, const void* data, size_t size)
{
    if (target.isEmpty())
        return "no file was chosen";
    if (data == nullptr || size == 0)
        return "there was nothing to write";

    if (target.isLocalFile())
    {
        // Not File::replaceWithData: it replaces the target even when writing
        // the temporary file failed (a full disk would leave a cut-off file
        // and report success).
        const auto file = target.getLocalFile();
        if (file.isDirectory() || ! file.getParentDirectory().isDirectory())
            return "the file could not be written";
        const juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
        {
            juce::FileOutputStream out (temp.getFile());
            if (! out.openedOk() || ! out.write (data, size))
                return "the file could not be written";
            out.flush();
            if (! out.getStatus().wasOk())
                return "the file could not be written";
        }
        if (temp.getFile().getSize() != (juce::int64) size || ! temp.overwriteTargetFileWithTemporary())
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
