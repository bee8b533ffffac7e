// Patch data recognition, bounded reading of untrusted files and archives,
// entry loaders and the embedded-sample codec.

#include "engine/PatchFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The block copies the UTF-8 bytes, so the text may be a temporary. The count leaves out the
// terminating zero: bytesOf ("PK") is two bytes long.
juce::MemoryBlock bytesOf (const juce::String& text) { return { text.toRawUTF8(), text.getNumBytesAsUTF8() }; }

// Byte-exact literals (zero bytes and byte-order marks included).
template <size_t N>
juce::MemoryBlock lit (const char (&s)[N])
{
    // N includes the terminator that ends every literal, so N - 1 drops that byte and keeps the
    // zeros written inside: "RIFF\x24\0\0\0WAVEfmt " gives 16 bytes, where a juce::String would
    // stop after five.
    return { s, N - 1 };
}

// Builds an archive in memory. Entries keep the order of the list, so a test can name the first
// one as index 0; a higher level packs tighter, which the tests with blocks of zeros use to get a
// small archive from a large entry.
juce::MemoryBlock makeZip (const std::vector<std::pair<juce::String, juce::MemoryBlock>>& entries, int level = 5)
{
    juce::ZipFile::Builder builder;
    // The builder takes ownership of each stream and reads it in writeToStream below. The true
    // gives every stream its own copy of the bytes.
    for (auto& [name, data] : entries)
        builder.addEntry (new juce::MemoryInputStream (data, true), level, name, juce::Time::getCurrentTime());
    juce::MemoryBlock zip;
    juce::MemoryOutputStream out (zip, false);
    builder.writeToStream (out, nullptr);
    // The stream may grow the block beyond what it has written; flushing trims it to the real
    // length. It has to happen before the return, because a copy made there would otherwise carry
    // spare bytes behind the archive's end.
    out.flush();
    return zip;
}

// The root's name matters: LoadFromMemoryRoutesEachKind expects a document with the root "Patch"
// to be refused.
const char* const minimalPatch = "<?xml version=\"1.0\"?><BrimvalePatch version=\"1\"/>";

// The limits are one shared object reached by reference, so a value lowered in one test would
// reach the tests after it. This guard puts the old values back even when an ASSERT leaves the
// test early.
struct PatchFilesScopedLimits
{
    // Copied at construction, so the guard must be declared before the first limit is changed.
    PatchLimits saved = getPatchLimits();
    ~PatchFilesScopedLimits() { getPatchLimits() = saved; }
};
} // namespace

// The kinds as the cases pin them: 0 for a ZIP archive, 1 for XML text, 2 for binary state, 3 for
// anything else.
TEST (PatchData, Classification)
{
    auto kind = [] (const juce::MemoryBlock& b) { return classifyPatchData (b); };
    EXPECT_EQ (kind (makeZip ({ { "patch.xml", bytesOf (minimalPatch) } })), 0);
    // An archive without entries starts with its end record, so these four bytes are enough, while
    // the bare letters "PK" further down are not.
    EXPECT_EQ (kind (lit ("PK\x05\x06")), 0);
    // A byte-order mark, line breaks and blanks before the first "<" are passed over.
    EXPECT_EQ (kind (lit ("\xef\xbb\xbf\r\n\r\n  <BrimvalePatch/>")), 1);
    // The search for the first "<" is bounded: 4096 leading blanks still give XML and 5000 do not,
    // so long runs of blanks are not scanned to their end.
    EXPECT_EQ (kind (bytesOf (juce::String::repeatedString (" ", 4096) + "<x/>")), 1);
    EXPECT_EQ (kind (bytesOf (juce::String::repeatedString (" ", 5000) + "<x/>")), 3);
    // Classification goes by the leading mark; the four bytes after it are no sensible length, and
    // checking that is left to parseBinaryXmlSafely.
    EXPECT_EQ (kind (bytesOf ("VC2!xxxx")), 2);
    EXPECT_EQ (kind (bytesOf ("PK")), 3);
    EXPECT_EQ (kind ({}), 3);
    EXPECT_EQ (kind (bytesOf ("{\"json\":1}")), 3);
}

TEST (PatchData, DetectFileFormat)
{
    struct Case
    {
        juce::MemoryBlock data;
        const char* expected;
    };
    // Takes int values so that bytes above 0x7f can be listed without a narrowing error; the cast
    // to char keeps the bit pattern, so 0xff is stored as 0xff.
    auto raw = [] (std::initializer_list<int> v) {
        juce::MemoryBlock b;
        for (int x : v)
        {
            const char c = (char) x;
            b.append (&c, 1);
        }
        return b;
    };
    // Container formats need their inner type as well: "RIFF" alone gives nothing, and "WAVE" at
    // offset 8 makes it "wav". For the two frame headers the layer bits decide: 0xfb & 6 is 2 and
    // gives "mp3", 0xf1 & 6 is 0 and gives nothing. The search past blanks is shorter than in
    // classifyPatchData, as 300 of them already hide the "<".
    const Case cases[] = {
        { bytesOf ("RIFF"), "" },
        { lit ("RIFF\x24\0\0\0WAVEfmt "), "wav" },
        { bytesOf ("RF64"), "wav" },
        { lit ("FORM\0\0\0\0AIFC"), "aiff" },
        { bytesOf ("fLaC"), "flac" },
        { bytesOf ("OggS"), "ogg" },
        { lit ("ID3\x04"), "mp3" },
        { raw ({ 0xff, 0xfb, 0x90, 0x00 }), "mp3" },
        { raw ({ 0xff, 0xf1, 0x50, 0x80 }), "" }, // ADTS: layer bits 0
        { bytesOf ("MThd"), "mid" },
        { lit ("CcnK\0\0\0\0FxBk"), "fxb" },
        { lit ("CcnK\0\0\0\0FxCk"), "fxp" },
        { raw ({ 0xf0, 0x43, 0x10, 0x4c }), "syx" },
        { lit ("PK\x03\x04"), "zip" },
        { bytesOf ("VC2!"), "state" },
        { bytesOf ("\r\n  {"), "json" },
        { lit ("\xef\xbb\xbf <a/>"), "xml" },
        { bytesOf ("abc"), "" },
        { bytesOf ("    "), "" },
        { bytesOf (juce::String::repeatedString (" ", 300) + "<a/>"), "" },
    };
    for (auto& c : cases)
        EXPECT_EQ (detectFileFormat (c.data.getData(), c.data.getSize()), juce::String (c.expected))
            << c.data.toString();
    // No data at all must give the empty answer without the null pointer being read.
    EXPECT_EQ (detectFileFormat (nullptr, 0), "");
}

TEST (SafeXml, RefusesDtdsDeepNestingAndGarbage)
{
    juce::String error;
    // An escaped "<" in an attribute is ordinary text and must not set off the checks for
    // forbidden markup.
    EXPECT_NE (parseXmlSafely ("<a b='&lt;'>x</a>", &error), nullptr);
    // Blanks before the declaration are accepted, and "&lt;?" inside an element does not count as
    // a processing instruction.
    EXPECT_NE (parseXmlSafely ("\r\n <?xml version=\"1.0\"?>\r\n<a>&lt;?</a>", &error), nullptr);

    const char* const refused[] = {
        "<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>",
        "<?xml version='1.0'?><!doctype a><a/>",
        "<a><!ENTITY x 'y'></a>",
        "just text",
        "",
        // JUCE's reader never returns from this one.
        "<?\?><B v=\"\"><s a=\"\"d<<?\?>\"",
        "<a>x<?pi?>y</a>",
    };
    for (auto* text : refused)
    {
        // Cleared for each text, so a message left by the one before cannot satisfy the check
        // below.
        error.clear();
        EXPECT_EQ (parseXmlSafely (text, &error), nullptr) << text;
        // Every refusal has to leave a message that ends in a full stop; an empty string fails
        // here too.
        EXPECT_TRUE (error.endsWithChar ('.')) << error;
    }

    // nested (2) is "<n><n></n></n>": well formed, so depth is the one reason to refuse it.
    auto nested = [] (int depth) {
        return juce::String::repeatedString ("<n>", depth) + juce::String::repeatedString ("</n>", depth);
    };
    EXPECT_NE (parseXmlSafely (nested (150)), nullptr);
    // JUCE's reader calls itself once per level, so a document this deep has to be turned away
    // before that reader sees it, or the stack could run out.
    EXPECT_EQ (parseXmlSafely (nested (100000), &error), nullptr);
    EXPECT_TRUE (error.contains ("deeply"));
}

TEST (SafeXml, DepthCountsOnlyRealTags)
{
    auto depth = [] (const char* text) { return measureXmlDepth (text, std::strlen (text), 100); };
    // Depth 2 comes from a and c. The self-closing b adds nothing, and the tags inside the quoted
    // value, the comment and the CDATA section would each make it 3 if they were counted. The ">"
    // in the first attribute must not end the tag.
    EXPECT_EQ (depth ("<a><b/><c x='>' y=\"<d>\"><!-- <e> --><![CDATA[<f>]]></c></a>"), 2);
    EXPECT_EQ (depth ("<?xml version='1.0'?><a/>"), 0);
    // The result is the greatest depth reached, so tags that are never closed count in full.
    EXPECT_EQ (depth ("<a><a><a>"), 3);
    // An open quote runs to the end of the text; the scan has to stop at the given length and
    // still count the tag.
    EXPECT_EQ (depth ("<a x='unterminated"), 1);
}

TEST (SafeXml, BinaryStateLengthIsChecked)
{
    juce::XmlElement root ("BrimvalePatch");
    juce::MemoryBlock state;
    // The binary form is a four-byte mark, a four-byte length and then the text, and the steps
    // below rely on that layout.
    juce::AudioProcessor::copyXmlToBinary (root, state);
    EXPECT_NE (parseBinaryXmlSafely (state.getData(), state.getSize()), nullptr);

    auto forged = state;
    const juce::uint32 huge = 0x7fffffff;
    // Offset 4 is the length field. The claim of 0x7fffffff bytes is far beyond the block, so the
    // reader has to compare it with the size it was given before it touches the text.
    std::memcpy (static_cast<char*> (forged.getData()) + 4, &huge, 4);
    juce::String error;
    EXPECT_EQ (parseBinaryXmlSafely (forged.getData(), forged.getSize(), &error), nullptr);
    EXPECT_TRUE (error.contains ("cut short"));
    // Eight bytes hold the mark and the length and no text. The call also shows that the error
    // argument may be left out.
    EXPECT_EQ (parseBinaryXmlSafely (state.getData(), 8), nullptr);
}

// Text before an element with children of its own made JUCE's single-line
// writer read a null line ending; a state reader writes what it parsed again.
TEST (SafeXml, TextBesideElementsIsDroppedSoTheDocumentWritesAgain)
{
    // In Parameters and PARAM text stands beside elements, so "stray", "inner" and "tail" go. Name
    // holds nothing but text and keeps it.
    const auto xml = parseXmlSafely ("<Parameters>stray<PARAM id='a'><X/>inner<Y/></PARAM>tail<Name>kept</Name></Parameters>");
    ASSERT_NE (xml, nullptr);
    juce::MemoryBlock written;
    // Writing to binary and reading back takes the parsed tree through the single-line writer,
    // which is where leftover text would do harm.
    juce::AudioProcessor::copyXmlToBinary (*xml, written);
    const auto back = parseBinaryXmlSafely (written.getData(), written.getSize());
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<Parameters><PARAM id=\"a\"><X/><Y/></PARAM><Name>kept</Name></Parameters>");
    EXPECT_EQ (back->getChildByName ("Name")->getAllSubText(), "kept");
}

TEST (PatchData, LoadFromMemoryRoutesEachKind)
{
    int zips = 0, xmls = 0;
    // A value no call passes, so a handler that never ran can be told from one that was given an
    // empty folder.
    juce::String folderSeen ("unset");
    // The handler's result becomes the loader's result; counting first makes it true on each call.
    const PatchZipHandler onZip = [&zips] (juce::ZipFile&) { return ++zips > 0; };
    const PatchXmlHandler onXml = [&] (const juce::XmlElement&, const juce::String& folder) {
        ++xmls;
        folderSeen = folder;
    };

    juce::String failure;
    EXPECT_TRUE (loadPatchFromMemory (makeZip ({ { "patch.xml", bytesOf (minimalPatch) } }), "/f", onZip, onXml));
    EXPECT_TRUE (loadPatchFromMemory (bytesOf (minimalPatch), "/f", onZip, onXml));
    EXPECT_EQ (folderSeen, "/f");

    juce::XmlElement root ("BrimvalePatch");
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (root, state);
    // Binary state has no folder of its own, so the handler is given an empty one although "/f"
    // was passed in.
    EXPECT_TRUE (loadPatchFromMemory (state, "/f", onZip, onXml));
    EXPECT_EQ (folderSeen, "");
    EXPECT_EQ (zips, 1);
    // One call from the XML text and one from the binary state; the archive went to the other
    // handler.
    EXPECT_EQ (xmls, 2);

    struct Refused
    {
        juce::MemoryBlock data;
        const char* why;
    };
    juce::XmlElement other ("Patch");
    juce::MemoryBlock otherState;
    juce::AudioProcessor::copyXmlToBinary (other, otherState);
    auto zip = makeZip ({ { "patch.xml", bytesOf (minimalPatch) } });
    // Each refusal names its own reason. Taking 30 bytes off the archive removes its whole end
    // record, which is 22 bytes without a comment, and part of the directory in front of it.
    const Refused refused[] = {
        { bytesOf ("<Patch/>"), "holds no patch" },
        { otherState, "holds no patch" },
        { bytesOf ("<!DOCTYPE x><BrimvalePatch/>"), "document type" },
        { bytesOf ("hello"), "not a patch" },
        { juce::MemoryBlock (zip.getData(), zip.getSize() - 30), "damaged or cut short" },
    };
    for (auto& r : refused)
    {
        failure.clear();
        EXPECT_FALSE (loadPatchFromMemory (r.data, "/f", onZip, onXml, &failure)) << r.why;
        EXPECT_TRUE (failure.contains (r.why)) << failure;
    }
    // Still two, so none of the refused inputs reached the XML handler.
    EXPECT_EQ (xmls, 2);

    PatchFilesScopedLimits limits;
    // minimalPatch is 49 bytes long, so the same data that loaded above now breaks the size limit.
    getPatchLimits().maxFileBytes = 10;
    EXPECT_FALSE (loadPatchFromMemory (bytesOf (minimalPatch), "/f", onZip, onXml, &failure));
    EXPECT_TRUE (failure.contains ("too large"));
}

TEST (PatchArchive, FindsThePatchXml)
{
    // Gives the found entry's name, or "-" for a negative index. The stream does not copy the data
    // and the archive refers to the stream, so both have to live until the name has been read.
    auto find = [] (const juce::MemoryBlock& data, juce::String& prefix) {
        juce::MemoryInputStream in (data, false);
        juce::ZipFile zip (in);
        const int index = findPatchXmlEntry (zip, prefix);
        return index < 0 ? juce::String ("-") : zip.getEntry (index)->filename;
    };
    const auto xml = bytesOf (minimalPatch);
    juce::String prefix;

    // The copy under __MACOSX comes first in the archive and is still passed over; the prefix is
    // the folder of the entry that was taken.
    EXPECT_EQ (find (makeZip ({ { "__MACOSX/F/patch.xml", xml },
                                { "F/patch.xml", xml },
                                { "F/samples/3_util_sampler.flac", xml } }),
                     prefix),
               "F/patch.xml");
    EXPECT_EQ (prefix, "F/");
    // The entry at the root wins over one in a folder even though it comes second, and its prefix
    // is empty.
    EXPECT_EQ (find (makeZip ({ { "F/PATCH.XML", xml }, { "patch.xml", xml } }), prefix), "patch.xml");
    EXPECT_EQ (prefix, "");
    EXPECT_EQ (find (makeZip ({ { "__MACOSX/patch.xml", xml } }), prefix), "-");
    // Any folder name serves: the prefix only forms names looked up in the
    // archive itself.
    for (const auto* name : { "../patch.xml", "a/../../patch.xml", "C:/x/patch.xml", "/abs/patch.xml", "Kit: 808/patch.xml",
                              "~Drafts/Patch.xml" })
    {
        EXPECT_EQ (find (makeZip ({ { "__MACOSX/patch.xml", xml }, { name, xml } }), prefix), name);
        // The prefix runs up to and including the last slash, taken as it stands:
        // "a/../../patch.xml" gives "a/../../", with no step resolved.
        EXPECT_EQ (prefix, juce::String (name).upToLastOccurrenceOf ("/", true, false)) << name;
    }
}

TEST (PatchArchive, LoaderFindsEntriesByTheirExactNamesWithinBounds)
{
    const juce::MemoryBlock zeros (4 << 20, true);
    // Level 9 packs the 4 MiB of zeros into a very small entry, so the size stored in the archive
    // says little about what reading it will cost.
    const auto zip = makeZip ({ { "F/patch.xml", bytesOf (minimalPatch) },
                                { "F/samples/1_a.flac", bytesOf ("under prefix") },
                                { "samples/2_b.flac", bytesOf ("at the root") },
                                { "samples/3_bomb.wav", zeros },
                                { "F/sounds/kick.flac", bytesOf ("a folder of its own") },
                                { "F/secret.txt", bytesOf ("any entry") } },
                              9);
    juce::MemoryInputStream in (zip, false);
    juce::ZipFile archive (in);
    juce::int64 budget = (juce::int64) 1 << 30;
    // The loader keeps a reference to the budget, not a copy: the assignment further down changes
    // what later calls may spend. The archive and the budget must therefore outlive the loader.
    const auto loader = makeArchiveLoader (archive, "F/", budget);

    juce::MemoryBlock b;
    // The name is first tried behind the prefix, as "F/samples/1_a.flac".
    ASSERT_TRUE (loader ("samples/1_a.flac", b));
    EXPECT_EQ (b.toString(), "under prefix");
    // Nothing under "F/" has this name, so the loader falls back to the name as given, at the root
    // of the archive.
    ASSERT_TRUE (loader ("samples/2_b.flac", b));
    EXPECT_EQ (b.toString(), "at the root");
    // An entry is looked up by its name and never opened as a path: any name
    // the archive holds is served, and only those.
    ASSERT_TRUE (loader ("sounds/kick.flac", b));
    EXPECT_EQ (b.toString(), "a folder of its own");
    ASSERT_TRUE (loader ("secret.txt", b));
    EXPECT_EQ (b.toString(), "any entry");
    // Names are compared exactly: ".." is not resolved, letter case counts and an empty name finds
    // nothing.
    for (const char* absent : { "samples/../secret.txt", "SAMPLES/2_b.flac", "samples/missing.wav", "" })
        EXPECT_FALSE (loader (absent, b)) << absent;

    {
        // A small compressed entry that inflates beyond the entry limit.
        PatchFilesScopedLimits limits;
        // The limit is 1 MiB and the entry inflates to 4 MiB. It applies although the loader was
        // made before the limit changed.
        getPatchLimits().maxEntryBytes = 1 << 20;
        EXPECT_FALSE (loader ("samples/3_bomb.wav", b));
        // A refused read leaves no partial data behind.
        EXPECT_TRUE (b.isEmpty());
    }

    // The load budget is shared by every call.
    budget = 100;
    EXPECT_FALSE (loader ("samples/3_bomb.wav", b));
    EXPECT_TRUE (loader ("samples/1_a.flac", b));
    // "under prefix" is 12 bytes, so 88 are left. The refused entry before it was charged nothing,
    // or the small one would no longer have fitted.
    EXPECT_EQ (budget, 100 - 12);
}

TEST (PatchArchive, LyingEntrySizesAreBounded)
{
    const juce::MemoryBlock zeros (2 << 20, true);
    auto zip = makeZip ({ { "samples/x.wav", zeros } }, 9);
    // Make the central directory claim a tiny uncompressed size.
    auto* b = static_cast<unsigned char*> (zip.getData());
    // A directory record has 46 fixed bytes, so the bound keeps the four bytes at offset 24, the
    // uncompressed size, inside the block.
    for (size_t i = 0; i + 46 < zip.getSize(); ++i)
        if (juce::ByteOrder::littleEndianInt (b + i) == 0x02014b50)
        {
            const juce::uint32 tiny = 16;
            std::memcpy (b + i + 24, &tiny, 4);
        }
    juce::MemoryInputStream in (zip, false);
    juce::ZipFile archive (in);
    PatchFilesScopedLimits limits;
    // The entry claims 16 bytes and inflates to 2 MiB. A check of the claimed size alone would
    // pass it, so the reader has to count the bytes that really come out.
    getPatchLimits().maxEntryBytes = 1 << 20;
    juce::int64 budget = (juce::int64) 1 << 30;
    juce::MemoryBlock out;
    EXPECT_FALSE (readZipEntryBounded (archive, 0, out, budget));
}

TEST (PatchFolder, LoaderTakesAnyPathInsideTheFolderAndNoOther)
{
    juce::TemporaryFile dir ("patchfolder");
    const auto folder = dir.getFile();
    // The temporary file object just supplies an unused name; creating the subfolder makes the
    // folder itself too.
    ASSERT_TRUE (folder.getChildFile ("samples").createDirectory());
    ASSERT_TRUE (folder.getChildFile ("sounds/drums").createDirectory());
    folder.getChildFile ("samples/1_a.wav").replaceWithText ("inside");
    folder.getChildFile ("samples/7_lumaro_Init..wav").replaceWithText ("two dots in a name");
    folder.getChildFile ("sounds/kick.wav").replaceWithText ("a kick");
    folder.getChildFile ("sounds/drums/~snare.wav").replaceWithText ("a snare");
    // Made as text: juce::File reads a name that starts with "~" as a home folder.
    const auto within = [&folder] (const char* name) { return juce::File (folder.getFullPathName() + "/" + name); };
    ASSERT_TRUE (within ("~kick.wav").replaceWithText ("a kick named with a tilde"));
    ASSERT_TRUE (within ("~").createDirectory());
    ASSERT_TRUE (within ("~/x").replaceWithText ("in a folder named ~"));
    folder.getChildFile ("beside.wav").replaceWithText ("beside the patch");
    juce::TemporaryFile elsewhere ("elsewhere"), elsewhereFolder ("elsewherefolder");
    elsewhere.getFile().replaceWithText ("elsewhere");
    ASSERT_TRUE (elsewhereFolder.getFile().createDirectory());
    elsewhereFolder.getFile().getChildFile ("x.wav").replaceWithText ("through a linked folder");
    // Both links lie inside the folder and lead out of it, one as a file and one as a folder on
    // the way to a file.
    ASSERT_TRUE (elsewhere.getFile().createSymbolicLink (folder.getChildFile ("samples/2_link.wav"), true));
    ASSERT_TRUE (elsewhereFolder.getFile().createSymbolicLink (folder.getChildFile ("sounds/linked"), true));

    juce::int64 budget = 1 << 20;
    const auto loader = makeFolderLoader (folder, budget);
    struct Case
    {
        const char* path;
        const char* content; // null: not served
    };
    // Backslashes count as separators, and a "." step or a leading "~" is taken literally as part
    // of the path. Refused are any ".." step, even one that ends inside the folder, links,
    // absolute, drive and share paths, an empty step, a folder and an empty path.
    const Case cases[] = {
        { "samples/1_a.wav", "inside" },
        { "samples/7_lumaro_Init..wav", "two dots in a name" },
        { "sounds/kick.wav", "a kick" },
        { "sounds\\kick.wav", "a kick" },
        { "sounds/./drums/~snare.wav", "a snare" },
        { "beside.wav", "beside the patch" },
        { "samples/../beside.wav", nullptr },
        { "..", nullptr },
        { "samples/2_link.wav", nullptr },
        { "sounds/linked/x.wav", nullptr },
        { "/etc/passwd", nullptr },
        { "\\\\server\\share\\x.wav", nullptr },
        { "C:/samples/x.wav", nullptr },
        { "~kick.wav", "a kick named with a tilde" },
        { "~/x", "in a folder named ~" },
        { "samples//etc/passwd", nullptr },
        { "samples", nullptr },
        { "samples/missing.wav", nullptr },
        { "", nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        juce::MemoryBlock b;
        EXPECT_EQ (loader (c.path, b), c.content != nullptr);
        if (c.content != nullptr)
            EXPECT_EQ (b.toString(), c.content);
    }

    juce::int64 otherBudget = 1 << 20;
    juce::MemoryBlock b;
    // A loader for no folder serves nothing.
    EXPECT_FALSE (makeFolderLoader ({}, otherBudget) ("samples/1_a.wav", b));
    // Links are not followed when deleting, so the linked folder keeps its content until its own
    // call.
    folder.deleteRecursively();
    elsewhereFolder.getFile().deleteRecursively();
}

TEST (PatchFolder, SymbolicLinkedSamplesFolderIsRefused)
{
    juce::TemporaryFile dir ("patchfolder"), target ("realsamples");
    const auto folder = dir.getFile();
    folder.createDirectory();
    target.getFile().createDirectory();
    target.getFile().getChildFile ("1_a.wav").replaceWithText ("through a link");
    // Here the file itself is ordinary and the folder above it is the link, so checking the last
    // part of the path alone would let it through.
    ASSERT_TRUE (target.getFile().createSymbolicLink (folder.getChildFile ("samples"), true));

    juce::int64 budget = 1 << 20;
    juce::MemoryBlock b;
    EXPECT_FALSE (makeFolderLoader (folder, budget) ("samples/1_a.wav", b));
    folder.deleteRecursively();
    target.getFile().deleteRecursively();
}

//==============================================================================
namespace
{
// Each channel has its own pitch, with a phase step of 0.05 times its number counted from 1, so
// mixed-up channels show. The peak of 0.5 leaves room below full scale.
juce::AudioBuffer<float> testTone (int channels, int frames)
{
    juce::AudioBuffer<float> b (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            b.setSample (c, i, 0.5f * std::sin ((float) i * 0.05f * (float) (c + 1)));
    return b;
}
} // namespace

TEST (EmbeddedSample, FlacRoundTripIsBitExactAfterQuantisation)
{
    auto tone = testTone (2, 5000);
    juce::MemoryBlock first, second;
    // Starts with another format, so the check below proves that the encoder sets it.
    juce::String format ("wav");
    ASSERT_TRUE (encodeEmbeddedSample (tone, 48000.0, first, format));
    EXPECT_EQ (format, "flac");
    EXPECT_EQ (detectFileFormat (first.getData(), first.getSize()), "flac");

    double rate = 0.0;
    auto decoded = decodeEmbeddedSample (first.getData(), first.getSize(), rate);
    ASSERT_NE (decoded, nullptr);
    EXPECT_EQ (rate, 48000.0);
    ASSERT_EQ (decoded->getNumChannels(), 2);
    ASSERT_EQ (decoded->getNumSamples(), 5000);
    // One step of a 16-bit scale is allowed, because the first save rounds the samples.
    EXPECT_NEAR (decoded->getSample (1, 100), tone.getSample (1, 100), 1.0 / 32768.0);

    // Once quantised, the samples survive every further save unchanged.
    ASSERT_TRUE (encodeEmbeddedSample (*decoded, rate, second, format));
    auto again = decodeEmbeddedSample (second.getData(), second.getSize(), rate);
    ASSERT_NE (again, nullptr);
    // Compares bits, not values: 20000 bytes for each channel.
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (std::memcmp (again->getReadPointer (c), decoded->getReadPointer (c), 5000 * sizeof (float)), 0);
}

TEST (EmbeddedSample, ChannelsAndBadInput)
{
    juce::MemoryBlock bytes;
    juce::String format;
    ASSERT_TRUE (encodeEmbeddedSample (testTone (1, 300), 44100.0, bytes, format));
    double rate = 0.0;
    auto mono = decodeEmbeddedSample (bytes.getData(), bytes.getSize(), rate);
    ASSERT_NE (mono, nullptr);
    EXPECT_EQ (mono->getNumChannels(), 1);

    // A six-channel WAV comes back as its first two channels.
    juce::MemoryBlock six;
    {
        // The writer owns the stream and completes the WAV header when it is destroyed, so this
        // scope has to close before the bytes are decoded.
        juce::WavAudioFormat wav;
        auto* stream = new juce::MemoryOutputStream (six, false);
        std::unique_ptr<juce::AudioFormatWriter> w (wav.createWriterFor (stream, 44100.0, 6, 16, {}, 0));
        ASSERT_NE (w, nullptr);
        auto tone = testTone (6, 200);
        w->writeFromAudioSampleBuffer (tone, 0, 200);
    }
    auto two = decodeEmbeddedSample (six.getData(), six.getSize(), rate);
    ASSERT_NE (two, nullptr);
    EXPECT_EQ (two->getNumChannels(), 2);
    EXPECT_EQ (two->getNumSamples(), 200);

    // A header claiming far more audio than the bytes hold.
    auto forged = six;
    auto* b = static_cast<char*> (forged.getData());
    for (size_t i = 0; i + 8 < forged.getSize(); ++i)
        if (std::memcmp (b + i, "data", 4) == 0)
        {
            const juce::uint32 huge = 0xfffffff0u;
            std::memcpy (b + i + 4, &huge, 4);
            // Stops at the first match, so audio bytes that happen to spell the same word stay as
            // they are.
            break;
        }
    auto bounded = decodeEmbeddedSample (forged.getData(), forged.getSize(), rate);
    ASSERT_NE (bounded, nullptr);
    // Six channels of two bytes make 12 bytes a frame, so the block cannot hold more frames than a
    // twelfth of its size, whatever the header claims.
    EXPECT_LE (bounded->getNumSamples(), (int) forged.getSize() / 12);

    EXPECT_EQ (decodeEmbeddedSample ("garbage", 7, rate), nullptr);
    // Real FLAC data cut after 20 bytes must give null, not a short or silent buffer.
    EXPECT_EQ (decodeEmbeddedSample (bytes.getData(), 20, rate), nullptr);

    juce::AudioBuffer<float> empty (1, 0);
    EXPECT_FALSE (encodeEmbeddedSample (empty, 44100.0, bytes, format));

    auto withNan = testTone (1, 100);
    withNan.setSample (0, 5, std::numeric_limits<float>::quiet_NaN());
    ASSERT_TRUE (encodeEmbeddedSample (withNan, 44100.0, bytes, format));
    auto cleaned = decodeEmbeddedSample (bytes.getData(), bytes.getSize(), rate);
    ASSERT_NE (cleaned, nullptr);
    // A sample that is not a number is stored as exact silence, and the save still succeeds.
    EXPECT_EQ (cleaned->getSample (0, 5), 0.0f);
}

TEST (UntrustedText, BrokenUtf8BecomesReplacementCharacters)
{
    struct Case
    {
        juce::MemoryBlock bytes;
        const char* expected;
    };
    // Each byte that belongs to no valid sequence becomes one replacement character (ef bf bd):
    // two for the overlong pair, two for the cut one, three for the surrogate. A leading
    // byte-order mark is dropped and a zero byte ends the text.
    const Case cases[] = {
        { lit ("plain"), "plain" },
        { lit ("\xef\xbb\xbfwith mark"), "with mark" },
        { lit ("over\xc1\x9blong"), "over\xef\xbf\xbd\xef\xbf\xbdlong" },
        { lit ("cut \xe2\x82"), "cut \xef\xbf\xbd\xef\xbf\xbd" },
        { lit ("sur\xed\xa0\x80x"), "sur\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdx" },
        { lit ("\xc3\xa9t\xc3\xa9"), "\xc3\xa9t\xc3\xa9" },
        { lit ("stops\0here"), "stops" },
    };
    for (auto& c : cases)
    {
        const auto text = textFromUntrustedBytes (c.bytes.getData(), c.bytes.getSize());
        EXPECT_EQ (text, juce::String::fromUTF8 (c.expected));
        const char* raw = text.toRawUTF8();
        EXPECT_TRUE (isWellFormedUtf8 (raw, std::strlen (raw)));
        // Measuring and copying agree once the text is well formed.
        EXPECT_EQ (juce::CharPointer_UTF8::getBytesRequiredFor (text.getCharPointer()), std::strlen (raw));
    }

    // Little-endian UTF-16 behind its mark, ten bytes in all. The last zero is written out because
    // it is the upper half of ">"; lit drops only the terminator after it.
    const auto utf16 = lit ("\xff\xfe<\0a\0/\0>\0");
    EXPECT_EQ (textFromUntrustedBytes (utf16.getData(), utf16.getSize()), "<a/>");
    // The same text one byte into a block (an odd address) reads the same.
    juce::MemoryBlock shifted (1, true);
    shifted.append (utf16.getData(), utf16.getSize());
    EXPECT_EQ (textFromUntrustedBytes (static_cast<const char*> (shifted.getData()) + 1, utf16.getSize()), "<a/>");

    // A patch whose attribute holds an overlong sequence parses into sound text.
    const auto xml = lit ("<BrimvalePatch name=\"x\xc1\x9by\"/>");
    juce::String seen;
    // XML text does not need the archive handler, so an empty one will do here.
    ASSERT_TRUE (loadPatchFromMemory (xml, {}, {}, [&seen] (const juce::XmlElement& root, const juce::String&) {
        seen = root.getStringAttribute ("name");
    }));
    EXPECT_EQ (seen, juce::String::fromUTF8 ("x\xef\xbf\xbd\xef\xbf\xbdy"));
}
