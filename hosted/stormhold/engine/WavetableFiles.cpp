/*
 * Turns audio files into frames of 2048 samples, matches names to slots, finds table files in
 * folders and writes frames back out as WAV images. Decoding tries the WAV parser here first and
 * falls back to a general audio reader; the samples are then resampled from the file's own frame
 * length to 2048. decodeFolderFile puts a cache in front of that path, shared by the whole process
 * and guarded by one mutex. The folders remembered by rememberChosenFolder are consulted again
 * when mayReadStoredPath judges a path.
 */
#include "hosted/stormhold/engine/WavetableFiles.h"

#include "engine/ChosenPaths.h"
#include "engine/Platform.h"
#include "engine/SampleArchive.h"
#include "hosted/stormhold/engine/Wavetable.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace brvl_stormhold::stormhold
{
namespace
{
// Assembling the value byte by byte works at odd addresses and on any host byte order. Each byte
// is widened to unsigned first, so shifting the top one by 24 cannot run into a sign bit.
std::uint32_t readLe32 (const std::uint8_t* p) noexcept
{
    return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24);
}

std::uint16_t readLe16 (const std::uint8_t* p) noexcept { return (std::uint16_t) (p[0] | (p[1] << 8)); }

// Compares exactly four bytes, so p needs four readable bytes and short ids carry their trailing
// space, as in "fmt ".
bool idIs (const std::uint8_t* p, const char* id) noexcept { return std::memcmp (p, id, 4) == 0; }

float finiteSample (double x) noexcept { return std::isfinite (x) ? (float) x : 0.0f; }

// The marker chunk and the header both WAV images share.
juce::MemoryBlock wavImage (int format, int bitsPerSample, size_t numSamples, const std::function<void (juce::MemoryOutputStream&)>& samples)
{
    const int bytesPerSample = bitsPerSample / 8;
    const auto dataBytes = (std::uint32_t) (numSamples * (size_t) bytesPerSample);
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.write ("RIFF", 4);
    // The RIFF size counts everything after its own field: 4 for "WAVE", 24 for the format chunk,
    // 48 for the marker chunk and 8 for the data header make 84, so the sound starts at byte 92.
    out.writeInt ((int) (84 + dataBytes));
    out.write ("WAVE", 4);
    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort ((short) format);
    out.writeShort (1);
    out.writeInt (44100);
    out.writeInt (44100 * bytesPerSample);
    out.writeShort ((short) bytesPerSample);
    out.writeShort ((short) bitsPerSample);
    out.write ("clm ", 4);
    out.writeInt (40);
    // The text takes 38 of the 40 bytes and the rest stay zero. parseWavetableWav reads the 2048
    // after "<!>" back as the frame length, so exported files keep their framing.
    char marker[40] = {};
    const char* text = "<!>2048 10000000 wavetable (stormhold)";
    std::memcpy (marker, text, std::strlen (text));
    out.write (marker, 40);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    // The callback must write exactly numSamples values of bytesPerSample bytes, because both
    // sizes in the header are already written.
    samples (out);
    // The stream may grow the block beyond what was written; flushing trims it to the real length
    // before it is returned.
    out.flush();
    return block;
}

// One decode result, valid as long as the file still has this size and modification time. Null
// frames record a file that could not be decoded, so it is not tried again until it changes.
struct CachedFile
{
    juce::int64 size = -1;
    juce::Time modified;
    std::shared_ptr<const std::vector<float>> frames;
    bool cut = false;
};

// The lock guards both members. samples is the running total of the floats held by all entries and
// must change together with files.
struct FolderCache
{
    std::mutex lock;
    std::map<juce::String, CachedFile> files;
    size_t samples = 0;
};

FolderCache& folderCache()
{
    static FolderCache cache;
    return cache;
}

// 33,554,432 floats, which is 128 MiB or 16,384 frames of 2048 samples.
constexpr size_t maxCachedSamples = (size_t) 32 << 20;
constexpr const char* chosenFoldersKey = "stormholdChosenFolders";

// Folder scans accept fewer types than hasWavetableAudioExtension: only WAV and FLAC, with the
// extension wholly in lower or wholly in upper case.
bool isTableFileName (const juce::String& name)
{
    return name.endsWith (".wav") || name.endsWith (".WAV") || name.endsWith (".flac") || name.endsWith (".FLAC");
}
} // namespace

//==============================================================================
bool parseWavetableWav (const void* data, size_t size, std::vector<float>& samples, int& frameLength,
                        size_t* chunksVisited, bool* samplesLeftOut)
{
    samples.clear();
    if (chunksVisited != nullptr)
        *chunksVisited = 0;
    if (samplesLeftOut != nullptr)
        *samplesLeftOut = false;
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    if (bytes == nullptr || size < 44 || ! idIs (bytes, "RIFF") || ! idIs (bytes + 8, "WAVE"))
        return false;

    int channels = 1, bits = 16, format = 0;
    int length = frameLength;
    const std::uint8_t* sound = nullptr;
    std::uint64_t soundBytes = 0;

    const std::uint64_t total = size;
    std::uint64_t pos = 12;
    while (pos + 8 <= total)
    {
        const std::uint8_t* header = bytes + pos;
        if (chunksVisited != nullptr)
            ++*chunksVisited;
        // Sizes from the file are held in 64 bits, so adding a chunk size near 4 GiB to a position
        // cannot wrap around.
        const std::uint64_t chunkSize = readLe32 (header + 4);
        const std::uint64_t body = pos + 8;
        // A chunk may claim more than the file holds. Reads go by this clamped size, while the
        // step to the next chunk uses the claimed one.
        const std::uint64_t inside = std::min (chunkSize, total - body); // what the file really holds of it

        if (idIs (header, "fmt "))
        {
            if (inside >= 2)
                format = readLe16 (bytes + body);
            if (inside >= 4)
                channels = readLe16 (bytes + body + 2);
            if (inside >= 16)
                bits = readLe16 (bytes + body + 14);
            // 0xFFFE marks the extensible format, whose real format code is the first two bytes of
            // the sub-format at offset 24.
            if (format == 0xFFFE && chunkSize > 25 && inside >= 26)
                format = readLe16 (bytes + body + 24);
        }
        else if (idIs (header, "clm "))
        {
            const auto n = (size_t) std::min<std::uint64_t> (inside, 64);
            const std::string text (reinterpret_cast<const char*> (bytes + body), n);
            const auto at = text.find ("<!>");
            if (text.size() > 2 && at != std::string::npos)
            {
                // Every digit counts; past 65536 the value is only known to be too large.
                long value = 0;
                size_t i = at + 3;
                int digits = 0;
                while (i < text.size() && text[i] >= '0' && text[i] <= '9')
                {
                    // The cap keeps a long run of digits from overflowing. "70000" passes 7000,
                    // becomes 65537 and is then refused by the range test, leaving the earlier
                    // length in place.
                    value = std::min (value * 10 + (text[i] - '0'), 65537L);
                    ++i;
                    ++digits;
                }
                if (digits > 0 && value >= 64 && value <= 65536)
                    length = (int) value;
            }
        }
        else if (idIs (header, "data") && sound == nullptr)
        {
            sound = bytes + body;
            soundBytes = inside;
        }

        // Chunks are padded to an even length, so one of 5 bytes is followed by the next after 6.
        // A chunk reaching past the end stops the walk but keeps what was read from it.
        const std::uint64_t next = body + chunkSize + (chunkSize & 1u);
        if (next <= pos || next > total)
            break;
        pos = next;
    }

    if (sound == nullptr || channels <= 0 || bits < 8)
        return false;
    const std::uint64_t block = (std::uint64_t) channels * (std::uint64_t) (bits / 8);
    if (block == 0)
        return false;
    // Whole sample groups only: 10 bytes of 16-bit stereo hold two groups of 4, and the last 2
    // bytes are dropped.
    const std::uint64_t held = soundBytes / block;
    const auto count = (size_t) std::min<std::uint64_t> (held, (std::uint64_t) maxDecodedSamples);
    if (count == 0)
        return false;
    if (samplesLeftOut != nullptr)
        *samplesLeftOut = held > count;

    samples.resize (count);
    for (size_t i = 0; i < count; ++i)
    {
        const std::uint8_t* p = sound + i * block;
        float v = 0.0f;
        if (format == 3 && bits == 32)
        {
            float f;
            // Copied rather than cast, because the sound may start at an address not aligned for a
            // float.
            std::memcpy (&f, p, 4);
            v = finiteSample (f);
        }
        else if (format == 3 && bits == 64)
        {
            double d;
            std::memcpy (&d, p, 8);
            v = finiteSample (d);
        }
        else if (bits == 16)
            v = (float) (std::int16_t) readLe16 (p) / 32768.0f;
        else if (bits == 24)
        {
            std::int32_t x = (std::int32_t) ((std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16));
            // Extends the sign from 24 to 32 bits: 0xFFFFFF is 16777215, and subtracting 16777216
            // gives -1.
            if ((x & 0x800000) != 0)
                x -= 0x1000000;
            v = (float) ((double) x / 8388608.0);
        }
        else if (bits == 32)
            v = (float) ((double) (std::int32_t) readLe32 (p) / 2147483648.0);
        else if (bits == 8)
            v = ((float) p[0] - 128.0f) / 128.0f;
        samples[i] = v;
    }
    frameLength = length;
    return true;
}

bool decodeWavetableAudio (const void* data, size_t size, std::vector<float>& samples, int& frameLength,
                           bool* samplesLeftOut)
{
    // Set before parsing, because the parser keeps the incoming value when a file has no marker.
    frameLength = 2048;
    if (parseWavetableWav (data, size, samples, frameLength, nullptr, samplesLeftOut))
        return true;

    samples.clear();
    auto reader = createSoundFileReader (data, size);
    // Unlike the WAV parser, which cuts a long file at maxDecodedSamples, this route refuses one
    // outright.
    if (reader == nullptr || reader->lengthInSamples < 1 || reader->lengthInSamples > maxDecodedSamples)
        return false;
    const auto frames = plausibleAudioFrames (*reader, size);
    if (frames < 1)
        return false;

    // The buffer is sized by the plausible frame count, not by the length the reader reports. With
    // one channel and only the left flag set, just the first channel is read.
    juce::AudioBuffer<float> buffer (1, (int) frames);
    buffer.clear();
    reader->read (&buffer, 0, (int) frames, 0, true, false);
    samples.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + frames);
    for (auto& s : samples)
        s = finiteSample (s);
    frameLength = 2048;
    return ! samples.empty();
}

// L is the source frame length. Samples after the last whole frame are dropped, and input shorter
// than one frame gives an empty result.
std::vector<float> resampleFramesTo2048 (const std::vector<float>& s, int L)
{
    std::vector<float> out;
    if (L <= 0)
        return out;
    if (L == frameLength)
    {
        const size_t whole = s.size() / (size_t) frameLength * (size_t) frameLength;
        out.assign (s.begin(), s.begin() + (std::ptrdiff_t) whole);
        return out;
    }
    const size_t F = s.size() / (size_t) L;
    out.resize (F * (size_t) frameLength);
    for (size_t f = 0; f < F; ++f)
    {
        const float* src = s.data() + f * (size_t) L;
        for (int j = 0; j < frameLength; ++j)
        {
            const double pos = (double) j * L / frameLength;
            const int i = (int) pos;
            // A frame is treated as a closed loop, so its last sample blends into its first: with
            // L = 1024, j = 2047 falls at 1023.5, halfway between src[1023] and src[0].
            const float a = src[i], b = src[(i + 1) % L];
            out[f * (size_t) frameLength + (size_t) j] = (float) (a + (b - a) * (pos - i));
        }
    }
    return out;
}

std::vector<float> decodeWavetableFrames (const void* data, size_t size)
{
    std::vector<float> samples;
    int length = 2048;
    if (! decodeWavetableAudio (data, size, samples, length))
        return {};
    // A file shorter than its frame length becomes one short frame: 600 samples are stretched to
    // 2048 instead of yielding nothing. decodeFolderFile has no such step and returns null for
    // that file.
    if ((int) samples.size() < length)
        length = (int) samples.size();
    if (length < 16)
        return {};
    // Only what 256 frames need is resampled.
    const size_t wanted = (size_t) maxTableFrames * (size_t) length;
    if (samples.size() > wanted)
        samples.resize (wanted);
    return resampleFramesTo2048 (samples, length);
}

//==============================================================================
juce::String normaliseWavetableName (const juce::String& text)
{
    std::string s;
    for (const char* p = text.toRawUTF8(); *p != 0; ++p)
    {
        char c = *p;
        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '.')
            s.push_back (c);
    }
    // Cut at the rightmost audio extension (".aif" covers ".aiff"), so a
    // FLAC, AIFF or Ogg file of a table names its slot as a WAV file does.
    if (s.size() >= 4)
    {
        size_t cut = std::string::npos;
        for (const char* extension : { ".wav", ".flac", ".aif", ".ogg" })
            if (const auto at = s.rfind (extension); at != std::string::npos && (cut == std::string::npos || at > cut))
                cut = at;
        if (cut != std::string::npos)
            s.erase (cut);
    }
    size_t digits = 0;
    while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9')
        ++digits;
    // A leading number goes only together with one dash or space after it, so a name made of
    // digits alone survives.
    if (digits > 0 && digits < s.size() && (s[digits] == '-' || s[digits] == ' '))
        s.erase (0, digits + 1);
    // Runs last, since cutting the extension can expose a space, as in "woody .wav".
    while (! s.empty() && s.back() == ' ')
        s.pop_back();
    return juce::String (s);
}

// File names are tried over all slots before any short name, so a file name match wins wherever it
// stands. "PWM" is no slot's file name and is found in the second pass as slot 41.
int findWavetableIndex (const juce::String& text)
{
    const auto name = normaliseWavetableName (text);
    const auto& names = wavetableNames();
    for (int i = 0; i < numWavetableSlots; ++i)
        if (name == names[(size_t) i].fileName)
            return i;
    for (int i = 0; i < numWavetableSlots; ++i)
        if (name == normaliseWavetableName (names[(size_t) i].shortName))
            return i;
    return -1;
}

bool hasWavetableAudioExtension (const juce::String& name)
{
    for (const char* extension : { ".wav", ".flac", ".aif", ".aiff", ".ogg" })
        if (name.endsWithIgnoreCase (extension))
            return true;
    return false;
}

juce::MemoryBlock encodeFramesAsWav16 (const std::vector<float>& frames, float& peak)
{
    float largest = 0.0f;
    for (float x : frames)
        if (std::isfinite (x))
            largest = std::max (largest, std::abs (x));
    // Never below 1, so quiet frames are not amplified. With a largest value of 2, a sample of 1
    // is stored as 16384, and multiplying by the returned peak restores the level.
    peak = std::max (largest, 1.0f);
    const float divisor = peak;
    return wavImage (1, 16, frames.size(), [&] (juce::MemoryOutputStream& out) {
        for (float x : frames)
        {
            const double scaled = std::isfinite (x) ? std::round ((double) x / divisor * 32767.0) : 0.0;
            out.writeShort ((short) std::clamp (scaled, -32767.0, 32767.0));
        }
    });
}

// Format 3 is IEEE float, so values beyond 1 are stored unscaled and no peak has to be returned.
juce::MemoryBlock encodeFramesAsWav32 (const std::vector<float>& samples)
{
    return wavImage (3, 32, samples.size(), [&] (juce::MemoryOutputStream& out) {
        for (float x : samples)
            out.writeFloat (std::isfinite (x) ? x : 0.0f);
    });
}

//==============================================================================
juce::File getDefaultWavetableFolder()
{
    return brimvale::platform::getUserAppDataFolder().getChildFile ("Stormhold").getChildFile ("Wavetables");
}

juce::File getExportTemplateFile()
{
    return brimvale::platform::getUserAppDataFolder().getChildFile ("Stormhold").getChildFile ("Export Template.nmsv");
}

// Candidates only, whether or not they exist. mayReadStoredPath uses the same list, so a folder
// added here also becomes one that stored paths may lie in.
juce::Array<juce::File> getStartupWavetableFolders (const juce::File& documents)
{
    if (documents == juce::File())
        return {};
    return { documents.getChildFile ("Stormhold").getChildFile ("Wavetables"), documents.getChildFile ("Stormhold"),
             documents.getChildFile ("Brim Stormhold").getChildFile ("Wavetables"), documents.getChildFile ("Brim Stormhold") };
}

bool isScannableWavetableFolder (const juce::File& folder) { return folder != juce::File() && folder.isDirectory(); }

WavetableFolderListing listWavetableFolderFiles (const juce::File& folder, int maxEntries)
{
    WavetableFolderListing listing;
    if (! folder.isDirectory())
        return listing;
    // Each folder once, by where it really lies: a linked folder is walked
    // where it leads, and a link back to a folder already walked (a loop)
    // adds nothing.
    std::set<juce::String> walked { brimvale::resolvedPath (folder).getFullPathName() };
    // Counts folders and files of other types too, which bounds the work and not just the result.
    // Exactly maxEntries entries do not set stoppedEarly; the next one does.
    int entries = 0;
    // Depth first in listing order: a folder's entries come right after it,
    // before its next sibling.
    std::vector<juce::RangedDirectoryIterator> open;
    open.emplace_back (folder, false, "*", juce::File::findFilesAndDirectories, juce::File::FollowSymlinks::no);
    while (! open.empty())
    {
        auto& level = open.back();
        if (level == juce::RangedDirectoryIterator())
        {
            open.pop_back();
            continue;
        }
        // The entry is copied and the iterator advanced before anything is pushed, because growing
        // the vector below can move its elements and leave level dangling.
        const auto entry = *level;
        ++level;
        if (++entries > maxEntries)
        {
            listing.stoppedEarly = true;
            break;
        }
        const auto file = entry.getFile();
        if (file.isDirectory())
        {
            if (walked.insert (brimvale::resolvedPath (file).getFullPathName()).second)
                open.emplace_back (file, false, "*", juce::File::findFilesAndDirectories, juce::File::FollowSymlinks::no);
            continue;
        }
        if (isTableFileName (file.getFileName()))
            listing.files.add (file);
    }
    return listing;
}

void rememberChosenFolder (const juce::File& folder)
{
    brimvale::rememberChosenPath (chosenFoldersKey, folder.getFullPathName());
}

// Accepts a path inside the default folder, a startup folder or a folder remembered under
// chosenFoldersKey; an empty path is refused before any of them is asked.
bool mayReadStoredPath (const juce::File& path, const juce::File& documents)
{
    if (path == juce::File())
        return false;
    if (brimvale::liesInFolder (path, getDefaultWavetableFolder()))
        return true;
    for (const auto& candidate : getStartupWavetableFolders (documents))
        if (brimvale::liesInFolder (path, candidate))
            return true;
    return brimvale::liesInAFolderChosenHere (chosenFoldersKey, path.getFullPathName());
}

// The lock is held for the lookup and again for storing, not while the file is read and decoded.
// Two threads may therefore decode the same file, and the later one replaces the entry. The shared
// pointer keeps the frames alive for the caller even after the cache is cleared.
std::shared_ptr<const std::vector<float>> decodeFolderFile (const juce::File& file, bool* samplesLeftOut)
{
    if (samplesLeftOut != nullptr)
        *samplesLeftOut = false;
    const auto size = file.getSize();
    const auto modified = file.getLastModificationTime();
    const auto path = file.getFullPathName();
    auto& cache = folderCache();
    {
        const std::lock_guard<std::mutex> guard (cache.lock);
        if (auto it = cache.files.find (path); it != cache.files.end() && it->second.size == size && it->second.modified == modified)
        {
            if (samplesLeftOut != nullptr)
                *samplesLeftOut = it->second.cut;
            return it->second.frames;
        }
    }

    std::shared_ptr<const std::vector<float>> frames;
    bool cut = false;
    juce::MemoryBlock bytes;
    // The size is tested again after loading, because the file can grow between the two steps.
    if (size > 0 && size <= maxTableFileBytes && brimvale::platform::isRegularFile (file) && file.loadFileAsData (bytes) && (juce::int64) bytes.getSize() <= maxTableFileBytes)
    {
        std::vector<float> samples;
        int length = 2048;
        if (decodeWavetableAudio (bytes.getData(), bytes.getSize(), samples, length, &cut))
        {
            auto resampled = resampleFramesTo2048 (samples, length);
            if (! resampled.empty())
                frames = std::make_shared<const std::vector<float>> (std::move (resampled));
        }
    }

    const std::lock_guard<std::mutex> guard (cache.lock);
    auto& entry = cache.files[path];
    // The old entry's count is taken off before the new one is added, or a changed file would be
    // counted twice.
    if (entry.frames != nullptr)
        cache.samples -= std::min (cache.samples, entry.frames->size());
    const size_t added = frames != nullptr ? frames->size() : 0;
    // Going over the limit empties the whole cache: 33,000,000 held plus 1,000,000 new leaves just
    // the new 1,000,000. A file above the limit by itself is still stored.
    if (cache.samples + added > maxCachedSamples)
    {
        cache.files.clear();
        cache.samples = 0;
    }
    // Looked up again because clearing the map destroys what entry refers to.
    auto& kept = cache.files[path];
    kept.size = size;
    kept.modified = modified;
    kept.frames = frames;
    kept.cut = cut;
    cache.samples += added;
    if (samplesLeftOut != nullptr)
        *samplesLeftOut = cut;
    return frames;
}
} // namespace brvl_stormhold::stormhold
