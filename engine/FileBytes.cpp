/*
 * Writes and reads whole files and streams, reporting failure as a short text, or for streams a
 * byte count. Local files are written through a temporary file that takes the target's place only
 * after every check has passed. Reading opens a file first and then examines the open file, so its
 * type and size belong to what is actually read.
 */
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
        // The temporary file is deleted when this object goes out of scope, so an early return
        // leaves no remains beside the target.
        const juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
        {
            // The inner block closes the stream before the size is checked and the file is moved;
            // Windows does not rename a file that is open this way.
            juce::FileOutputStream out (temp.getFile());
            if (! out.openedOk() || ! out.write (data, size))
                return "the file could not be written";
            // Buffered bytes may reach the disk only here, so the status is asked after the flush.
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

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

bool isRegularFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return false;
#if JUCE_WINDOWS
    return file.existsAsFile();
#else
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
#endif
}

juce::String readRegularFile (const juce::File& file, juce::MemoryBlock& bytes, juce::int64 maxBytes)
{
    // Emptied first, so a refused file leaves no old content in the caller's block.
    bytes.reset();
    if (file.getFullPathName().isEmpty() || ! file.exists())
        return "the file does not exist";
#if JUCE_WINDOWS
    if (! file.existsAsFile())
        return "it is not a regular file";
    if (file.getSize() > maxBytes)
        return "the file is too large";
    if (! file.loadFileAsData (bytes))
        return "the file could not be read";
    return {};
#else
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return "the file could not be read";
    // Closes the descriptor on every return below.
    struct Closer
    {
        int fd;
        ~Closer() { ::close (fd); }
    } closer { fd };

    struct stat info {};
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
        return "it is not a regular file";
    // The block gets the size measured here and the loop stops when it is full, so a file that
    // grows meanwhile cannot exceed maxBytes.
    if ((juce::int64) info.st_size > maxBytes)
        return "the file is too large";

    try
    {
        bytes.setSize ((size_t) info.st_size);
    }
    catch (const std::bad_alloc&)
    {
        return "the file is too large";
    }
    size_t done = 0;
    while (done < bytes.getSize())
    {
        const auto n = ::read (fd, static_cast<char*> (bytes.getData()) + done, bytes.getSize() - done);
        // A signal interrupted the call before any byte arrived; the read is simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += (size_t) n;
    }
    // A file that shrank while being read is taken as far as it went.
    bytes.setSize (done);
    return {};
#endif
}

size_t readStreamBytes (juce::InputStream& in, juce::MemoryBlock& bytes, size_t maxBytes)
{
    // What the block already holds stays in front; offsets below count from here.
    const size_t start = bytes.getSize();
    // A stream that knows its length is read into a block of that size.
    const auto left = in.getNumBytesRemaining();
    size_t room =
        left > 0 ? (size_t) juce::jmin ((juce::int64) maxBytes, left) : juce::jmin (maxBytes, (size_t) 1 << 16);
    size_t done = 0;
    bytes.setSize (start + room);
    while (done < maxBytes)
    {
        if (done == room)
        {
            // With no known length the room goes 64 KiB, 128 KiB, 256 KiB and so on, up to
            // maxBytes. A stream that announced 100 bytes also gets here once they are read,
            // because only a further read shows that it has ended.
            room = juce::jmin (maxBytes, juce::jmax (room * 2, (size_t) 1 << 16));
            bytes.setSize (start + room);
        }
        // At most 1 MiB is asked for at a time, so the size fits the int that read takes.
        const auto chunk = (int) juce::jmin (room - done, (size_t) 1 << 20);
        const auto n = in.read (static_cast<char*> (bytes.getData()) + start + done, chunk);
        if (n <= 0)
            break;
        done += (size_t) n;
    }
    // Cuts off the room that was not filled.
    bytes.setSize (start + done);
    return done;
}
