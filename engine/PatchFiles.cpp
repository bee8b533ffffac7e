#include "engine/PatchFiles.h"
#include "engine/FileBytes.h"

#include "engine/SampleArchive.h"
#include "engine/XmlAttributes.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_set>

juce::int64 brimvale::machineMemoryBytes()
{
    const int megabytes = juce::SystemStats::getMemorySizeInMegabytes();
    return (megabytes > 0 ? (juce::int64) megabytes : (juce::int64) 16 << 10) << 20;
}

PatchLimits& getPatchLimits()
{
    static PatchLimits limits;
    return limits;
}

//==============================================================================
namespace
{
// Length of the well-formed UTF-8 sequence at b[i], or 0.
size_t utf8SequenceLength (const unsigned char* b, size_t i, size_t n)
{
    const auto c = b[i];
    if (c < 0x80)
        return 1;
    size_t len = 0;
    juce::uint32 lo = 0, hi = 0;
    if (c >= 0xc2 && c <= 0xdf)
        len = 2, lo = 0x80, hi = 0x7ff;
    else if (c >= 0xe0 && c <= 0xef)
        len = 3, lo = 0x800, hi = 0xffff;
    else if (c >= 0xf0 && c <= 0xf4)
        len = 4, lo = 0x10000, hi = 0x10ffff;
    else
        return 0;
    if (i + len > n)
        return 0;

    juce::uint32 v = c & (0x7f >> len);
    for (size_t k = 1; k < len; ++k)
    {
        if ((b[i + k] & 0xc0) != 0x80)
            return 0;
        v = (v << 6) | (b[i + k] & 0x3f);
    }
    if (v < lo || v > hi || (v >= 0xd800 && v <= 0xdfff))
        return 0;
    return len;
}
} // namespace

bool isWellFormedUtf8 (const char* data, size_t n)
{
    const auto* b = reinterpret_cast<const unsigned char*> (data);
    for (size_t i = 0; i < n;)
    {
        const auto len = b[i] == 0 ? 0 : utf8SequenceLength (b, i, n);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

juce::String textFromUntrustedBytes (const void* data, size_t n)
{
    const auto* b = static_cast<const unsigned char*> (data);
    if (b == nullptr || n == 0)
        return {};

    if (n >= 2 && ((b[0] == 0xfe && b[1] == 0xff) || (b[0] == 0xff && b[1] == 0xfe)))
    {
        // JUCE converts UTF-16 character by character, which always gives
        // well-formed UTF-8. It reads the text as 16-bit units, so bytes that
        // start at an odd address are copied to an aligned block first.
        const auto size = juce::jmin (n, (size_t) std::numeric_limits<int>::max());
        if (reinterpret_cast<std::uintptr_t> (data) % alignof (juce::uint16) == 0)
            return juce::String::createStringFromData (data, (int) size);
        const juce::MemoryBlock aligned (data, size);
        return juce::String::createStringFromData (aligned.getData(), (int) aligned.getSize());
    }
    return utf8TextFromUntrustedBytes (data, n);
}

juce::String utf8TextFromUntrustedBytes (const void* data, size_t n)
{
    const auto* b = static_cast<const unsigned char*> (data);
    if (b == nullptr || n == 0)
        return {};

    size_t i = (n >= 3 && b[0] == 0xef && b[1] == 0xbb && b[2] == 0xbf) ? 3 : 0;
    std::string clean;
    clean.reserve (n - i);
    // Runs of well-formed text are copied whole: a state of hundreds of
    // megabytes must not be taken one character at a time.
    size_t runStart = i;
    while (i < n && b[i] != 0)
    {
        // Eight bytes at a time while they are plain ASCII without a zero.
        while (i + 8 <= n)
        {
            juce::uint64 word;
            std::memcpy (&word, b + i, 8);
            const bool highBit = (word & 0x8080808080808080ull) != 0;
            const bool zeroByte = ((word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull) != 0;
            if (highBit || zeroByte)
                break;
            i += 8;
        }
        if (i >= n || b[i] == 0)
            break;
        if (b[i] < 0x80)
        {
            ++i;
            continue;
        }
        const auto len = utf8SequenceLength (b, i, n);
        if (len == 0)
        {
            clean.append (reinterpret_cast<const char*> (b + runStart), i - runStart);
            clean += "\xef\xbf\xbd";
            runStart = ++i;
            continue;
        }
        i += len;
    }
    clean.append (reinterpret_cast<const char*> (b + runStart), i - runStart);
    return juce::String::fromUTF8 (clean.data(), (int) clean.size());
}

namespace
{
// XML text as the scanners below read it: whether a tag starts at a place,
// and where the first one from a place ends (the end of the text if none).
struct XmlScan
{
    const char* s;
    size_t n;

    bool startsWith (size_t i, const char* tag) const noexcept
    {
        const auto len = std::strlen (tag);
        return i + len <= n && std::memcmp (s + i, tag, len) == 0;
    }

    size_t find (size_t from, const char* tag) const noexcept
    {
        const auto len = std::strlen (tag);
        for (size_t i = from; i + len <= n; ++i)
            if (std::memcmp (s + i, tag, len) == 0)
                return i + len;
        return n;
    }

    // Past the comment, CDATA section, processing instruction or declaration
    // that starts at i; i itself when an element's tag starts there.
    size_t skipMarkup (size_t i) const noexcept
    {
        if (startsWith (i, "<!--"))
            return find (i + 4, "-->");
        if (startsWith (i, "<![CDATA["))
            return find (i + 9, "]]>");
        if (startsWith (i, "<?"))
            return find (i + 2, "?>");
        if (startsWith (i, "<!"))
            return find (i + 2, ">");
        return i;
    }

    // The '>' that closes the opening tag at i (n when none), stepping over
    // quoted attribute values; onValueEnd gets the position of each value's
    // closing quote.
    template <typename OnValueEnd>
    size_t tagEnd (size_t i, OnValueEnd&& onValueEnd) const
    {
        size_t j = i + 1;
        char quote = 0;
        for (; j < n; ++j)
        {
            const char c = s[j];
            if (quote != 0)
            {
                if (c == quote)
                {
                    quote = 0;
                    onValueEnd (j);
                }
            }
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
                break;
        }
        return j;
    }
};
} // namespace

int measureXmlDepth (const char* s, size_t n, int limit)
{
    const XmlScan scan { s, n };

    int depth = 0, deepest = 0;
    size_t i = 0;
    while (i < n)
    {
        if (s[i] != '<')
        {
            const auto* next = static_cast<const char*> (std::memchr (s + i, '<', n - i));
            i = next != nullptr ? (size_t) (next - s) : n;
            continue;
        }

        if (const auto past = scan.skipMarkup (i); past != i)
            i = past;
        else if (scan.startsWith (i, "</"))
        {
            depth = juce::jmax (0, depth - 1);
            i = scan.find (i + 2, ">");
        }
        else
        {
            const size_t j = scan.tagEnd (i, [] (size_t) {});
            const bool selfClosing = j < n && j > i + 1 && s[j - 1] == '/';
            if (! selfClosing && ++depth > deepest)
            {
                deepest = depth;
                if (deepest > limit)
                    return -1;
            }
            i = j + 1;
        }
    }
    return deepest;
}

bool dropAttributesPast (const char* s, size_t n, int keep, std::string& shortened)
{
    const XmlScan scan { s, n };

    std::string out;
    size_t copiedUpTo = 0;
    bool cut = false;
    size_t i = 0;
    while (i < n)
    {
        if (s[i] != '<')
        {
            const auto* next = static_cast<const char*> (std::memchr (s + i, '<', n - i));
            i = next != nullptr ? (size_t) (next - s) : n;
            continue;
        }
        if (const auto past = scan.skipMarkup (i); past != i)
            i = past;
        else if (scan.startsWith (i, "</"))
            i = scan.find (i + 2, ">");
        else
        {
            // An opening tag: each attribute ends with its quoted value.
            size_t keptEnd = 0;
            int values = 0;
            const size_t j = scan.tagEnd (i, [&] (size_t end) {
                if (++values == keep)
                    keptEnd = end + 1;
            });
            if (values > keep && j < n)
            {
                // Everything from the end of the last value kept to the
                // tag's close ("/>" or ">") is left out.
                const size_t close = s[j - 1] == '/' ? j - 1 : j;
                if (! cut)
                    out.reserve (n);
                out.append (s + copiedUpTo, keptEnd - copiedUpTo);
                copiedUpTo = close;
                cut = true;
            }
            i = j + 1;
        }
    }
    if (! cut)
        return false;
    out.append (s + copiedUpTo, n - copiedUpTo);
    shortened = std::move (out);
    return true;
}

namespace
{
bool isSpaceChar (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A reference is one of the five standard entities or a terminated character
// reference; anything else is refused.
bool referenceIsWellFormed (const char* p)
{
    static const char* const named[] = { "amp;", "lt;", "gt;", "quot;", "apos;" };
    const char* q = p + 1;
    for (const auto* name : named)
        if (std::strncmp (q, name, std::strlen (name)) == 0)
            return true;
    if (*q != '#')
        return false;
    ++q;
    const bool hex = *q == 'x' || *q == 'X';
    if (hex)
        ++q;
    int digits = 0;
    while (hex ? std::isxdigit ((unsigned char) *q) != 0 : (*q >= '0' && *q <= '9'))
        ++q, ++digits;
    return digits > 0 && digits <= (hex ? 8 : 12) && *q == ';';
}

// Comments and CDATA count as such only in element content, as the reader
// sees them; inside a tag their openers are plain attribute text.
bool referencesAreWellFormed (const char* s)
{
    bool inTag = false;
    char quote = 0;
    for (const char* p = s;;)
    {
        // Straight to the next character that matters where the scan stands.
        p += std::strcspn (p, quote == '"' ? "&\"" : quote == '\'' ? "&'" : inTag ? "&\"'>" : "&<");
        if (*p == 0)
            return true;
        if (*p == '&')
        {
            if (! referenceIsWellFormed (p))
                return false;
            ++p;
            continue;
        }
        if (quote != 0)
        {
            quote = 0;
            ++p;
            continue;
        }
        if (inTag)
        {
            if (*p == '>')
                inTag = false;
            else
                quote = *p;
            ++p;
            continue;
        }
        const bool comment = std::strncmp (p, "<!--", 4) == 0;
        if (comment || std::strncmp (p, "<![CDATA[", 9) == 0)
        {
            const char* end = std::strstr (p, comment ? "-->" : "]]>");
            if (end == nullptr)
                return false;
            p = end + 3;
            continue;
        }
        inTag = true;
        ++p;
    }
}
// Text beside child elements means nothing in any of our formats, and JUCE's
// single-line writer (the one every saved plug-in state goes through) reads a
// null line ending when such text comes before an element that has children
// of its own. Parsed documents therefore keep text only in elements that hold
// nothing else.
void dropTextBesideElements (juce::XmlElement& element)
{
    bool hasElements = false;
    for (auto* child : element.getChildIterator())
        if (! child->isTextElement())
            hasElements = true;
    if (! hasElements)
        return;
    for (auto* child = element.getFirstChildElement(); child != nullptr;)
    {
        auto* next = child->getNextElement();
        if (child->isTextElement())
            element.removeChildElement (child, true);
        else
            dropTextBesideElements (*child);
        child = next;
    }
}
} // namespace

namespace
{
thread_local StateNoteScope* currentNoteScope = nullptr;
} // namespace

StateNoteScope::StateNoteScope() : previous (currentNoteScope) { currentNoteScope = this; }

StateNoteScope::~StateNoteScope() { currentNoteScope = previous; }

void StateNoteScope::note (const juce::String& clause)
{
    if (currentNoteScope != nullptr)
        currentNoteScope->notes.addIfNotAlreadyThere (clause);
}

namespace
{
void noteAttributesCut()
{
    const int limit = getPatchLimits().maxXmlAttributes;
    StateNoteScope::note ("has an element with more than " + juce::String (limit)
                          + " attributes; those after the first " + juce::String (limit) + " were left out.");
}

bool keepFirstAttributes (juce::XmlElement& e)
{
    bool cut = brimvale::xml::keepFirstAttributes (e, getPatchLimits().maxXmlAttributes) > 0;
    for (auto* child : e.getChildIterator())
        cut = keepFirstAttributes (*child) || cut;
    return cut;
}
} // namespace

bool boundXmlAttributes (juce::XmlElement& e)
{
    const bool cut = keepFirstAttributes (e);
    if (cut)
        noteAttributesCut();
    return cut;
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text, juce::String* error, bool boundAttributes)
{
    auto fail = [error] (const char* why) {
        if (error != nullptr)
            *error = why;
        return std::unique_ptr<juce::XmlElement>();
    };

    const auto utf8 = text.toRawUTF8();
    const auto length = std::strlen (utf8);

    // JUCE's reader expands entities from an internal DTD (and may read
    // files it names): no patch needs either. Every declaration opens with
    // "<!", so only those places are compared.
    auto opensWith = [] (const char* p, const char* word) {
        for (; *word != 0; ++p, ++word)
            if (*p == 0 || juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) (unsigned char) *p) != *word)
                return false;
        return true;
    };
    // Markup is found by its '<' (memchr runs far faster than strstr through
    // hundreds of megabytes of text).
    const char* const textEnd = utf8 + length;
    auto findMarkup = [textEnd] (const char* from, char second) -> const char* {
        for (auto* at = from; at < textEnd;)
        {
            at = static_cast<const char*> (std::memchr (at, '<', (size_t) (textEnd - at)));
            if (at == nullptr)
                return nullptr;
            if (at[1] == second)
                return at;
            ++at;
        }
        return nullptr;
    };
    for (const char* at = findMarkup (utf8, '!'); at != nullptr; at = findMarkup (at + 2, '!'))
        if (opensWith (at + 2, "DOCTYPE") || opensWith (at + 2, "ENTITY"))
            return fail ("The file declares a document type or entities, which patches never use.");

    // JUCE's reader loops for ever on a processing instruction inside an
    // element's content; patches only ever begin with the XML declaration.
    size_t start = 0;
    while (start < length && isSpaceChar (utf8[start]))
        ++start;
    if (std::strncmp (utf8 + start, "<?", 2) == 0)
    {
        const char* end = std::strstr (utf8 + start + 2, "?>");
        start = end != nullptr ? (size_t) (end - utf8) + 2 : length;
    }
    if (findMarkup (utf8 + start, '?') != nullptr)
        return fail ("The file holds processing instructions, which patches never use.");

    // Every '&' outside comments and CDATA must open one of the five standard
    // entities or a terminated character reference. JUCE's reader takes an
    // unknown name as literal text (and parses it again as markup when it
    // starts with '<'), where a reference cut off by the name's end makes it
    // step past the last byte; patches never hold anything else.
    if (! referencesAreWellFormed (utf8))
        return fail ("The file is not readable XML.");

    if (measureXmlDepth (utf8, length, getPatchLimits().maxXmlDepth) < 0)
        return fail ("The file nests its elements too deeply to be a patch.");

    // One attribute more than an element may carry is left for the readers
    // of each state, which cut the rest and say so with their card.
    std::string shortened;
    const bool cut = dropAttributesPast (utf8, length, getPatchLimits().maxXmlAttributes + 1, shortened);
    auto xml = cut ? juce::parseXML (juce::String::fromUTF8 (shortened.data(), (int) shortened.size()))
                   : juce::parseXML (text);
    if (xml == nullptr)
        return fail ("The file is not readable XML.");
    dropTextBesideElements (*xml);
    if (boundAttributes)
        boundXmlAttributes (*xml);
    return xml;
}

std::unique_ptr<juce::XmlElement> parseBinaryXmlSafely (const void* data, size_t size, juce::String* error,
                                                        bool boundAttributes)
{
    const auto* b = static_cast<const char*> (data);
    if (data == nullptr || size <= 8 || std::memcmp (b, "VC2!", 4) != 0)
    {
        if (error != nullptr)
            *error = "The data is not a saved plug-in state.";
        return {};
    }

    const auto stated = (size_t) juce::ByteOrder::littleEndianInt (b + 4);
    const auto available = size - 8;
    if (stated == 0 || stated > available + 1)
    {
        if (error != nullptr)
            *error = "The saved plug-in state is cut short.";
        return {};
    }

    auto length = juce::jmin (stated, available);
    // The stored text ends with one zero byte.
    while (length > 0 && b[8 + length - 1] == 0)
        --length;
    return parseXmlSafely (textFromUntrustedBytes (b + 8, length), error, boundAttributes);
}

juce::int64 readLeadingInteger (const juce::String& text)
{
    constexpr juce::int64 cap = (juce::int64) 1 << 62;
    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = p.getAndAdvance() == '-';
    juce::int64 v = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        v = v > cap / 10 ? cap : juce::jmin (cap, v * 10 + (*p - '0'));
    return negative ? -v : v;
}

bool readStreamBounded (juce::InputStream& in, juce::MemoryBlock& out, juce::int64 limit)
{
    out.reset();
    const auto total = in.getTotalLength();
    if (total > limit)
        return false;

    juce::MemoryOutputStream mo (out, false);
    if (total > 0)
        mo.preallocate ((size_t) total);

    juce::HeapBlock<char> chunk (65536);
    juce::int64 read = 0;
    for (;;)
    {
        const int n = in.read (chunk, 65536);
        if (n <= 0)
            break;
        read += n;
        if (read > limit)
            return false;
        mo.write (chunk, (size_t) n);
    }
    mo.flush();
    return true;
}

//==============================================================================
namespace
{
bool isSpaceByte (unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool startsWithBytes (const unsigned char* b, size_t n, const char* tag, size_t offset = 0)
{
    const auto len = std::strlen (tag);
    return n >= offset + len && std::memcmp (b + offset, tag, len) == 0;
}

bool isZipStart (const unsigned char* b, size_t n)
{
    return n >= 4 && b[0] == 'P' && b[1] == 'K' && ((b[2] == 3 && b[3] == 4) || (b[2] == 5 && b[3] == 6));
}

bool hasUtf8Mark (const unsigned char* b, size_t n) { return n >= 3 && b[0] == 0xef && b[1] == 0xbb && b[2] == 0xbf; }
} // namespace

int classifyPatchData (const juce::MemoryBlock& data)
{
    const auto* b = static_cast<const unsigned char*> (data.getData());
    const auto n = data.getSize();

    if (isZipStart (b, n))
        return (int) PatchDataKind::zip;
    if (n >= 4 && startsWithBytes (b, n, "VC2!"))
        return (int) PatchDataKind::binaryState;

    size_t i = hasUtf8Mark (b, n) ? 3 : 0;
    while (i < n && i < 4096 && isSpaceByte (b[i]))
        ++i;
    if (i < n && b[i] == '<')
        return (int) PatchDataKind::xmlText;
    return (int) PatchDataKind::other;
}

bool loadPatchFromMemory (const juce::MemoryBlock& data, const juce::String& folder, const PatchZipHandler& onZip,
                          const PatchXmlHandler& onXml, juce::String* failure)
{
    auto fail = [failure] (const juce::String& why) {
        if (failure != nullptr)
            *failure = why;
        return false;
    };

    if ((juce::int64) data.getSize() > getPatchLimits().maxFileBytes)
        return fail ("The file is too large to be a patch.");

    switch ((PatchDataKind) classifyPatchData (data))
    {
        case PatchDataKind::zip:
        {
            if (! onZip)
                return fail ("Archives cannot be read here.");
            juce::MemoryInputStream in (data, false);
            juce::ZipFile zip (in);
            if (zip.getNumEntries() == 0)
                return fail ("The archive is damaged or cut short.");
            return onZip (zip);
        }

        case PatchDataKind::binaryState:
        case PatchDataKind::xmlText:
        {
            const bool binary = classifyPatchData (data) == (int) PatchDataKind::binaryState;
            juce::String error;
            auto root = binary
                            ? parseBinaryXmlSafely (data.getData(), data.getSize(), &error, false)
                            : parseXmlSafely (textFromUntrustedBytes (data.getData(), data.getSize()), &error, false);
            if (root == nullptr)
                return fail (error);
            if (! root->hasTagName ("BrimvalePatch"))
                return fail ("The file holds no patch.");
            if (! onXml)
                return fail ("Patches cannot be read here.");
            onXml (*root, binary ? juce::String() : folder);
            return true;
        }

        case PatchDataKind::other: break;
    }
    return fail ("The file is not a patch.");
}

int findPatchXmlEntry (const juce::ZipFile& zip, juce::String& prefix)
{
    prefix.clear();
    const int numEntries = zip.getNumEntries();
    for (int i = 0; i < numEntries; ++i)
        if (auto* e = zip.getEntry (i); e != nullptr && ! e->isSymbolicLink && e->filename == "patch.xml")
            return i;

    for (int i = 0; i < numEntries; ++i)
    {
        auto* e = zip.getEntry (i);
        if (e == nullptr || e->isSymbolicLink)
            continue;
        const auto& name = e->filename;
        // The folder part only ever forms entry names looked up in this
        // archive, so any name serves.
        if (name.endsWithIgnoreCase ("/patch.xml") && ! name.startsWith ("__MACOSX"))
        {
            prefix = name.upToLastOccurrenceOf ("/", true, false);
            return i;
        }
    }
    return -1;
}

bool readZipEntryBounded (juce::ZipFile& zip, int index, juce::MemoryBlock& out, juce::int64& budget)
{
    out.reset();
    auto* entry = zip.getEntry (index);
    if (entry == nullptr || entry->isSymbolicLink)
        return false;

    const auto limit = juce::jmin (getPatchLimits().maxEntryBytes, budget);
    if (entry->uncompressedSize > limit)
        return false;

    std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));
    if (in == nullptr || ! readStreamBounded (*in, out, limit))
    {
        out.reset();
        return false;
    }
    budget -= (juce::int64) out.getSize();
    return true;
}

PatchEntryLoader makeArchiveLoader (juce::ZipFile& zip, const juce::String& prefix, juce::int64& budget)
{
    return [&zip, prefix, &budget] (const juce::String& path, juce::MemoryBlock& bytes) {
        if (path.isEmpty())
            return false;
        int index = zip.getIndexOfFileName (prefix + path);
        if (index < 0)
            index = zip.getIndexOfFileName (path);
        if (index < 0)
            return false;
        return readZipEntryBounded (zip, index, bytes, budget);
    };
}

juce::File findFileInFolder (const juce::File& folder, const juce::String& path)
{
    if (folder == juce::File() || path.isEmpty() || path.startsWithChar ('/') || path.startsWithChar ('\\')
        || (path.length() >= 2 && path[1] == ':'))
        return {};
    auto file = folder;
    for (const auto& part : juce::StringArray::fromTokens (path, "/\\", ""))
    {
        if (part == "..")
            return {};
        if (part.isEmpty() || part == ".")
            continue;
        // Joined as text: JUCE takes a part that starts with "~" as a path of its own.
        file = juce::File (file.getFullPathName() + juce::File::getSeparatorString() + part);
        if (file.isSymbolicLink())
            return {};
    }
    if (file == folder || ! file.isAChildOf (folder) || ! isRegularFile (file))
        return {};
    return file;
}

PatchEntryLoader makeFolderLoader (const juce::File& folder, juce::int64& budget)
{
    return [folder, &budget] (const juce::String& path, juce::MemoryBlock& bytes) {
        if (folder == juce::File() || ! folder.isDirectory())
            return false;
        const auto file = findFileInFolder (folder, path);
        if (file == juce::File())
            return false;

        if (readRegularFile (file, bytes, juce::jmin (getPatchLimits().maxEntryBytes, budget)).isNotEmpty()
            || (juce::int64) bytes.getSize() > budget)
        {
            bytes.reset();
            return false;
        }
        budget -= (juce::int64) bytes.getSize();
        return true;
    };
}

//==============================================================================
bool encodeEmbeddedSample (const juce::AudioBuffer<float>& source, double sampleRate, juce::MemoryBlock& out,
                           juce::String& formatName)
{
    out.reset();
    const int numChannels = source.getNumChannels(), numFrames = source.getNumSamples();
    if (numChannels <= 0 || numFrames <= 0)
        return false;
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0)
        sampleRate = 44100.0;

    // The samples are rounded to 16 bits here rather than by the writers
    // (which truncate): decoded audio then encodes to the very same values,
    // so a sample survives any number of saves and loads unchanged.
    constexpr int chunk = 16384;
    std::vector<std::vector<int>> ints ((size_t) numChannels, std::vector<int> ((size_t) chunk));
    std::vector<const int*> pointers ((size_t) numChannels + 1, nullptr);
    for (int c = 0; c < numChannels; ++c)
        pointers[(size_t) c] = ints[(size_t) c].data();

    auto tryFormat = [&] (juce::AudioFormat& format, const char* name) {
        out.reset();
        auto* stream = new juce::MemoryOutputStream (out, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (stream, sampleRate, (unsigned int) numChannels, 16, {}, 0));
        if (writer == nullptr)
        {
            delete stream;
            return false;
        }

        bool written = true;
        for (int start = 0; start < numFrames && written; start += chunk)
        {
            const int n = juce::jmin (chunk, numFrames - start);
            for (int c = 0; c < numChannels; ++c)
            {
                const float* src = source.getReadPointer (c, start);
                int* dest = ints[(size_t) c].data();
                for (int i = 0; i < n; ++i)
                {
                    const double x = std::isfinite (src[i]) ? (double) src[i] : 0.0;
                    const auto v = (int) juce::jlimit (-32768.0, 32767.0, std::round (x * 32768.0));
                    dest[i] = (int) ((juce::uint32) v << 16);
                }
            }
            written = writer->write (pointers.data(), n);
        }
        writer.reset();
        if (! written || out.isEmpty())
            return false;
        formatName = name;
        return true;
    };

    juce::FlacAudioFormat flac;
    if (tryFormat (flac, "flac"))
        return true;
    juce::WavAudioFormat wav;
    if (tryFormat (wav, "wav"))
        return true;
    out.reset();
    return false;
}

std::shared_ptr<juce::AudioBuffer<float>> decodeEmbeddedSample (const void* data, size_t size, double& sampleRate)
{
    if (data == nullptr || size == 0)
        return {};
    // A WAV file whose chunk claims more than it holds is read up to that chunk.
    const auto whole = size;
    size = readableWaveBytes (data, size);

    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::FlacAudioFormat flac;
    reader.reset (flac.createReaderFor (
        withoutStatedFlacLength (std::make_unique<juce::MemoryInputStream> (data, size, false)).release(), true));
    if (reader == nullptr)
    {
        juce::WavAudioFormat wav;
        reader.reset (wav.createReaderFor (new juce::MemoryInputStream (data, size, false), true));
    }
    if (reader == nullptr)
        return {};

    // At most two channels are decoded, and only those count as values.
    const int channels = juce::jlimit (1, 2, (int) reader->numChannels);
    const auto frames = plausibleAudioFrames (*reader, size, channels);
    if (frames <= 0)
        return {};
    if (size < whole)
        noteWaveCutShort();

    if (TokenBudget::isActive() && ! TokenBudget::charge (frames * channels * 4))
        return {};
    std::shared_ptr<juce::AudioBuffer<float>> buffer;
    try
    {
        buffer = std::make_shared<juce::AudioBuffer<float>> (channels, (int) frames);
    }
    catch (const std::bad_alloc&)
    {
        return {}; // reported as not decoded; the module keeps what it had
    }
    buffer->clear();
    // The header's rate, taken before decoding: a FLAC stream may restate its
    // stream info on the way, and the reader then takes whatever it says.
    const double fileRate = reader->sampleRate;
    reader->read (buffer.get(), 0, (int) frames, 0, true, channels > 1);
    sampleRate = (std::isfinite (fileRate) && fileRate > 0.0) ? fileRate : 44100.0;
    return buffer;
}

juce::String detectFileFormat (const void* data, size_t n)
{
    if (data == nullptr || n < 4)
        return {};

    const auto* b = static_cast<const unsigned char*> (data);
    auto is = [b, n] (const char* tag, size_t offset = 0) { return startsWithBytes (b, n, tag, offset); };

    if ((is ("RIFF") && n >= 12 && is ("WAVE", 8)) || is ("RF64") || is ("BW64"))
        return "wav";
    if (is ("FORM") && n >= 12 && (is ("AIFF", 8) || is ("AIFC", 8)))
        return "aiff";
    if (is ("fLaC"))
        return "flac";
    if (is ("OggS"))
        return "ogg";
    if (is ("ID3") || (b[0] == 0xff && (b[1] & 0xe0) == 0xe0 && (b[1] & 0x06) != 0))
        return "mp3";
    if (is ("MThd"))
        return "mid";
    if (is ("CcnK") && n >= 12)
        return (is ("FBCh", 8) || is ("FxBk", 8)) ? "fxb" : "fxp";
    if (b[0] == 0xf0)
        return "syx";
    if (isZipStart (b, n))
        return "zip";
    if (is ("VC2!"))
        return "state";

    size_t i = hasUtf8Mark (b, n) ? 3 : 0;
    while (i < n && i < 256 && (b[i] == ' ' || b[i] == '\t' || b[i] == '\r' || b[i] == '\n'))
        ++i;
    if (i < n && b[i] == '<')
        return "xml";
    if (i < n && b[i] == '{')
        return "json";
    return {};
}

namespace
{
// Whether JUCE's tree may decode the binary value of a "base64:" attribute:
// its byte count (plain decimal digits before the dot) must be no more than
// the characters after the dot can hold, for JUCE's decoder sizes its block
// by the count alone.
bool binaryValueFits (const juce::String& value)
{
    const int dot = value.indexOfChar ('.');
    if (dot < 1 || dot > 10 || ! value.substring (0, dot).containsOnly ("0123456789"))
        return false;
    const auto stated = value.substring (0, dot).getLargeIntValue();
    const auto chars = (juce::int64) value.length() - dot - 1;
    return stated <= std::numeric_limits<int>::max() && stated <= (chars * 6 + 7) / 8;
}
} // namespace

void settleAttributesForValueTree (juce::XmlElement& e)
{
    // Names are pooled identifiers: one name, one address.
    std::unordered_set<const void*> seen;
    bool binaryDropped = false;
    brimvale::xml::editAttributes (e, [&seen, &binaryDropped] (const juce::Identifier& name, juce::String& value) {
        if (name.toString().startsWith ("base64:") && (name.toString().length() == 7 || ! binaryValueFits (value)))
        {
            binaryDropped = true;
            return false;
        }
        return seen.insert (name.getCharPointer().getAddress()).second;
    });
    if (binaryDropped)
        StateNoteScope::note ("has a binary value whose stated size its text cannot hold; it was left out.");
    // A tree looks each property up from the first, so the count is bounded
    // here as well, whatever parsed the document.
    if (brimvale::xml::keepFirstAttributes (e, getPatchLimits().maxXmlAttributes) > 0)
        noteAttributesCut();
    for (auto* child : e.getChildIterator())
        settleAttributesForValueTree (*child);
}
