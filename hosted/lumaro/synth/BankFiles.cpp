/*
 * Packs a library into a ZIP archive and reads such an archive back into one. Export walks the
 * lists kind by kind, gives each entry a unique path and a content block, and writes the finished
 * archive in one go at the end. Import first adds up the sizes the archive's directory states,
 * then unpacks member by member, working out kind, bank and folder from the path before handing
 * the entry to addEntry. Neither takes a lock, so the caller must hold whatever guards the
 * library. Import can return a positive count together with an error, when it stopped midway.
 */
#include "hosted/lumaro/synth/BankFiles.h"
#include "engine/FileBytes.h"

#include "hosted/lumaro/synth/SynthBase.h"

#include <set>

namespace brvl_lumaro
{
namespace
{
// Folder parts that would climb out of the bank when unpacked are dropped.
juce::StringArray safeParts (const juce::String& path)
{
    juce::StringArray parts = juce::StringArray::fromTokens (path.replaceCharacter ('\\', '/'), "/", "");
    juce::StringArray kept;
    for (const auto& p : parts)
        if (p.trim().isNotEmpty() && p != "." && p != "..")
            kept.add (p);
    return kept;
}
// An entry's folder as stored, unless a part of it would climb out of the
// bank when unpacked: then those parts are dropped.
juce::String memberFolder (const juce::String& folder)
{
    // Backslashes count as separators only for this test; a folder without dot parts goes back
    // exactly as stored. "Bass/../Lead" comes out as "Bass/Lead".
    const juce::StringArray parts = juce::StringArray::fromTokens (folder.replaceCharacter ('\\', '/'), "/", "");
    if (! parts.contains (".") && ! parts.contains (".."))
        return folder;
    return safeParts (folder).joinIntoString ("/");
}
// A member the import reads: a file whose extension names a library kind.
bool isReadMember (const juce::ZipFile::ZipEntry& member)
{
    if (member.filename.endsWithChar ('/'))
        return false;
    const juce::String fileName =
        juce::StringArray::fromTokens (member.filename.replaceCharacter ('\\', '/'), "/", "").strings.getLast();
    // A name without a dot is taken whole as its extension, just as importBank does. The two must
    // agree, or the size check would count other members than the import reads.
    const int dot = fileName.lastIndexOfChar ('.');
    LumaroLibrary::Kind kind;
    return libraryEntryTypeFromExtension (dot >= 0 ? fileName.substring (dot + 1) : fileName, kind);
}
} // namespace

juce::String legalFileName (const juce::String& text)
{
    juce::String name = text.removeCharacters ("\"#@,;:<>*^|?\\/");
    if (name.length() <= 128)
        return name;
    // The tail is the dot plus at most ten characters. A name of 200 characters ending in ".wav"
    // keeps its first 124 and the 4 of the tail, 128 in all; a longer tail is cut like any other
    // text.
    const int dot = name.lastIndexOfChar ('.');
    if (dot >= 0 && name.length() - dot <= 11)
    {
        const juce::String tail = name.substring (dot);
        return name.substring (0, 128 - tail.length()) + tail;
    }
    return name.substring (0, 128);
}

bool exportBank (const LumaroLibrary& library, const juce::File& destination, const juce::String& bankName,
                 std::string& error)
{
    const juce::String bank = legalFileName (bankName.isEmpty() ? juce::String ("Lumaro Bank") : bankName);
    juce::ZipFile::Builder builder;
    // Paths already given out. Entries are written without their own bank name, so two of the same
    // name from different banks meet in one folder.
    std::set<juce::String> used;
    int members = 0;
    for (int kind = 0; kind < LumaroLibrary::kNumKinds; ++kind)
        for (const auto& entry : library.entries ((LumaroLibrary::Kind) kind))
        {
            juce::String folder = bank + "/" + LumaroLibrary::kindFolder (kind) + "/";
            const juce::String sub = memberFolder (entry.folder);
            if (sub.isNotEmpty())
                folder += sub + "/";
            const juce::String name = legalFileName (entry.name.isEmpty() ? juce::String ("Untitled") : entry.name);
            const juce::String extension =
                entry.extension.isNotEmpty() ? entry.extension : juce::String (LumaroLibrary::defaultExtension (kind));
            juce::String path = folder + name + "." + extension;
            // The first entry keeps the plain name and later ones are numbered from 2: "Pad.wav",
            // "Pad 2.wav", "Pad 3.wav".
            for (int n = 2; used.count (path) != 0; ++n)
                path = folder + name + " " + juce::String (n) + "." + extension;
            used.insert (path);
            juce::MemoryBlock content = entry.audio;
            // Empty audio marks an entry whose content is its JSON data, which is then written as
            // text.
            if (content.getSize() == 0)
            {
                const std::string text = dumpCompact (entry.data);
                content.append (text.data(), text.size());
            }
            // The stream takes over the block and the builder owns the stream, so each content
            // stays in memory until writeToStream has run.
            builder.addEntry (new juce::MemoryInputStream (std::move (content)), 9, path, juce::Time::getCurrentTime());
            ++members;
        }
    if (members == 0)
    {
        error = "The library is empty.";
        return false;
    }
    // The archive is built in memory, then replaces the target only when
    // every byte of it was written.
    juce::MemoryOutputStream archive;
    if (! builder.writeToStream (archive, nullptr)
        || ! writeBytesFileSafely (destination, archive.getData(), archive.getDataSize()))
    {
        error = "The bank could not be written.";
        return false;
    }
    return true;
}

int importBank (LumaroLibrary& library, const juce::File& bankFile, juce::String& bankName, std::string& error)
{
    if (! isRegularFile (bankFile))
    {
        error = "The bank could not be opened.";
        return 0;
    }
    juce::FileInputStream in (bankFile);
    if (! in.openedOk())
    {
        error = "The bank could not be opened.";
        return 0;
    }
    juce::ZipFile zip (bankFile);
    // Set before any member is read: it is the bank of entries whose path names none, and the
    // caller looks for presets under it.
    bankName = bankFile.getFileNameWithoutExtension();
    const juce::String tooLarge = "The bank holds more than 4 GB, far beyond any library; it was not read.";
    const juce::String memberTooLarge =
        "A file in the bank is larger than 2 GB, far beyond any recording; the bank was not read.";
    // The archive's directory tells what reading it would take before
    // anything is read, so a bank past the bounds leaves the library as it was.
    {
        // Only members the import would read add to the sum, whereas the member limit below counts
        // every entry of the archive. Sizes exactly at a limit still pass.
        juce::int64 claimed = 0;
        for (int i = 0; i < zip.getNumEntries(); ++i)
            if (const juce::ZipFile::ZipEntry* member = zip.getEntry (i); member != nullptr && isReadMember (*member))
            {
                if (member->uncompressedSize > LumaroLibrary::kMaxFileBytes)
                {
                    error = memberTooLarge.toStdString();
                    return 0;
                }
                claimed += member->uncompressedSize;
            }
        if (zip.getNumEntries() > kMaxBankMembers || claimed > kMaxBankBytes)
        {
            error = (zip.getNumEntries() > kMaxBankMembers
                         ? juce::String ("The bank holds more than 100,000 files, far beyond any library; it was not read.")
                         : tooLarge)
                        .toStdString();
            return 0;
        }
    }
    int count = 0;
    juce::int64 total = 0;
    // Must match the names kindFolder gives on export; the comparison is case-sensitive.
    static const juce::StringArray kindFolders { "Presets", "Wavetables", "LFOs", "Samples" };
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const juce::ZipFile::ZipEntry* member = zip.getEntry (i);
        if (member == nullptr || member->filename.endsWithChar ('/'))
            continue;
        juce::StringArray parts;
        for (const auto& p : juce::StringArray::fromTokens (member->filename.replaceCharacter ('\\', '/'), "/", ""))
            if (p.trim().isNotEmpty())
                parts.add (p);
        if (parts.isEmpty())
            continue;
        const juce::String fileName = parts[parts.size() - 1];
        parts.remove (parts.size() - 1);
        const int dot = fileName.lastIndexOfChar ('.');
        const juce::String extension = dot >= 0 ? fileName.substring (dot + 1) : fileName;
        LumaroLibrary::Kind kind;
        if (! libraryEntryTypeFromExtension (extension, kind))
            continue;
        // The leftmost kind folder splits the path: the part before it is the bank, the parts
        // after it are the entry's folder. "My Bank/Samples/Drums/Kick.wav" gives kindAt 1, bank
        // "My Bank", folder "Drums" and name "Kick".
        int kindAt = -1;
        for (int f = 0; f < parts.size() && kindAt < 0; ++f)
            if (kindFolders.contains (parts[f]))
                kindAt = f;
        // The extension decides the kind, and audio extensions answer kSamples. Only the folder
        // can tell that a recording was stored as a wavetable, so this step brings it back to its
        // own list.
        if (kindAt >= 0 && parts[kindAt] == "Wavetables" && kind == LumaroLibrary::kSamples)
            kind = LumaroLibrary::kWavetables;

        LumaroLibrary::Entry entry;
        entry.name = dot >= 0 ? fileName.substring (0, dot) : fileName;
        entry.extension = extension.toLowerCase();
        // With the kind folder at the top of the archive, or with none at all, the archive's file
        // name stands in as the bank.
        entry.bank = kindAt >= 1 ? parts[kindAt - 1] : bankName;
        if (kindAt >= 0)
        {
            juce::StringArray sub;
            for (int f = kindAt + 1; f < parts.size(); ++f)
                if (parts[f] != "." && parts[f] != "..")
                    sub.add (parts[f]);
            entry.folder = sub.joinIntoString ("/");
        }
        std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (i));
        if (stream == nullptr)
            continue;
        // A member that inflates past what the directory said is read no
        // further than the bounds; the import stops there, keeping what it read.
        juce::MemoryBlock bytes;
        // Asks for one byte more than the limit, so a member that is too large shows by its size
        // while one of exactly the limit is accepted.
        stream->readIntoMemoryBlock (bytes, (ssize_t) LumaroLibrary::kMaxFileBytes + 1);
        if ((juce::int64) bytes.getSize() > LumaroLibrary::kMaxFileBytes
            || total + (juce::int64) bytes.getSize() > kMaxBankBytes)
        {
            // Reuses the two messages of the directory check, reworded because earlier members are
            // already in the library. The replaced phrases must stay word for word as they stand
            // in those messages.
            error = ((juce::int64) bytes.getSize() > LumaroLibrary::kMaxFileBytes ? memberTooLarge : tooLarge)
                        .replace ("the bank was not read", "the rest of the bank was not read")
                        .replace ("it was not read", "the rest of it was not read")
                        .toStdString();
            return count;
        }
        total += (juce::int64) bytes.getSize();
        if (isAudioFileExtension (extension))
        {
            // An entry with empty audio would later be taken for a JSON entry by exportBank and
            // estimateStoredSize, so an empty recording is skipped.
            if (bytes.getSize() == 0)
                continue;
            entry.audio = std::move (bytes);
        }
        else
        {
            bool ok = false;
            entry.data = tryParseJson (std::string ((const char*) bytes.getData(), bytes.getSize()), ok);
            if (! ok)
                continue;
        }
        library.addEntry (kind, std::move (entry));
        // Counts members taken in, including one that replaced an entry of the same name, bank and
        // folder, so the lists may grow by less.
        ++count;
    }
    if (count == 0)
        error = "There was nothing Lumaro can read in the bank.";
    return count;
}
} // namespace brvl_lumaro
