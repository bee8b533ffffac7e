/*
 * Checks a file's kind and size before opening it, then reads it into a local block that reaches
 * the caller's block only on success. Whole reads refuse a file over the cap, while prefix reads
 * take any length. Chosen paths are stored and looked up under one settings key.
 */
#include "hosted/opaltone/voice/OpaltoneFiles.h"

#include "engine/ChosenPaths.h"
#include "engine/Platform.h"

namespace brvl_opaltone
{
FileRead readOpaltoneFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& out)
{
    if (! brimvale::platform::isRegularFile (file))
        return FileRead::notReadable;
    const auto size = file.getSize();
    if (size <= 0)
        return FileRead::empty;
    if ((juce::uint64) size > (juce::uint64) maxBytes)
        return FileRead::tooLarge;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return FileRead::notReadable;
    juce::MemoryBlock bytes;
    // One byte past the cap tells a file that grew after the size was read.
    const auto read = in.readIntoMemoryBlock (bytes, (ssize_t) maxBytes + 1);
    // With a cap of 100, up to 101 bytes are asked for, so a read of 101 is refused and exactly
    // 100 passes.
    if (read > maxBytes)
        return FileRead::tooLarge;
    if (read == 0)
        return FileRead::empty;
    out = std::move (bytes);
    return FileRead::ok;
}

FileRead readOpaltoneFilePrefix (const juce::File& file, size_t prefixBytes, juce::MemoryBlock& out,
                                 juce::int64* wholeLength)
{
    if (! brimvale::platform::isRegularFile (file))
        return FileRead::notReadable;
    if (file.getSize() <= 0)
        return FileRead::empty;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return FileRead::notReadable;
    juce::MemoryBlock bytes;
    if (in.readIntoMemoryBlock (bytes, (ssize_t) prefixBytes) == 0)
        return FileRead::empty;
    out = std::move (bytes);
    // Written only on success; a failed read leaves both outputs as they were.
    if (wholeLength != nullptr)
        *wholeLength = in.getTotalLength();
    return FileRead::ok;
}

namespace
{
constexpr const char* chosenFilesKey = "opaltoneChosenFiles";
} // namespace

void rememberChosenFile (const juce::String& path) { brimvale::rememberChosenPath (chosenFilesKey, path); }

bool wasChosenHere (const juce::String& path) { return brimvale::wasChosenHere (chosenFilesKey, path); }
} // namespace brvl_opaltone
