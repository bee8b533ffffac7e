/*
 * Turns a module's state text into a readable State element and back. encodeStateElement cuts off
 * the prefix, tries the payload as JUCE's own base64, and lets encodeBinaryState or
 * encodeTextState pick the first format that fits. It then writes the element out, reads it back
 * through decodeStateElement and keeps it only if the payload returns, or for a zip, the same
 * entries. Samples found on the way go into the SampleArchive, which is committed on success and
 * withdrawn otherwise. decodeStateElement opens a TokenBudget before it expands anything, and the
 * decoding steps below it charge against that budget.
 */
#include "engine/ModuleState.h"
#include "engine/BlobExtraction.h"
#include "engine/NumberList.h"
#include "engine/PatchFiles.h"
#include "engine/StateText.h"
#include "engine/XmlAttributes.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <tuple>

namespace
{
// JUCE's single-line writer streams a null line break for an element that
// follows text inside its parent, and crashes. No state a plug-in writes mixes
// text and elements so; such a document is refused.
bool hasElementAfterText (const juce::XmlElement& element)
{
    // Starts afresh at each level, because only siblings matter: text followed by an element
    // inside one parent is found, an element followed by text is not.
    bool sawText = false;
    for (auto* child = element.getFirstChildElement(); child != nullptr; child = child->getNextElement())
    {
        if (child->isTextElement())
            sawText = true;
        else if (sawText || hasElementAfterText (*child))
            return true;
    }
    return false;
}

bool writesAsText (const juce::XmlElement& element, const juce::XmlElement::TextFormat& format)
{
    // Only a format without line breaks needs the walk through the tree; a multi-line layout
    // passes at once.
    return format.newLineChars != nullptr || ! hasElementAfterText (element);
}

// A character's position is its value: "." is 0, "A" is 1 and "+" is 63.
const char* const memoryBlockAlphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
// The "=" at position 64 stays out of the decode table, which is filled from the first 64
// characters.
const char* const standardAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";

bool isLowerLetter (juce::juce_wchar c) { return c >= 'a' && c <= 'z'; }

juce::XmlElement* firstChildElement (const juce::XmlElement& e)
{
    for (auto* c : e.getChildIterator())
        if (! c->isTextElement())
            return c;
    return nullptr;
}

juce::int64 readInt64 (const juce::String& text)
{
    const auto s = text.trim().toStdString();
    juce::int64 v = 0;
    const char* p = s.data();
    // std::from_chars does not accept a leading plus sign, so it is stepped over.
    if (! s.empty() && s[0] == '+')
        ++p;
    // Reading stops at the first character that does not fit. Text without a number, or with one
    // out of range, leaves v at 0.
    std::from_chars (p, s.data() + s.size(), v);
    return v;
}

juce::String doubleText (double d)
{
    char buffer[64];
    // Seventeen significant digits bring any finite double back unchanged, and to_chars ignores
    // the locale, so there is no decimal comma. 0.1 becomes 0.10000000000000001, which readDouble
    // turns into the same bits.
    const auto r = std::to_chars (buffer, buffer + sizeof (buffer) - 1, d, std::chars_format::general, 17);
    return juce::String (buffer, (size_t) (r.ptr - buffer));
}

double readDouble (const juce::String& text)
{
    const auto s = text.trim().toStdString();
    double v = 0.0;
    const char* p = s.data();
    if (! s.empty() && s[0] == '+')
        ++p;
    // The counterpart of doubleText, equally independent of the locale; unreadable text gives 0.
    std::from_chars (p, s.data() + s.size(), v);
    return v;
}

juce::String utf8Text (const void* data, size_t size) { return textFromUntrustedBytes (data, size); }

// Entry names of an inner archive are raw bytes from the state.
juce::String entryName (const juce::ZipFile::ZipEntry& e)
{
    const char* raw = e.filename.toRawUTF8();
    return textFromUntrustedBytes (raw, std::strlen (raw));
}

juce::MemoryBlock utf8Bytes (const juce::String& text, bool withNul)
{
    const char* raw = text.toRawUTF8();
    juce::MemoryBlock b (raw, std::strlen (raw));
    // Appends the terminator of the empty literal, that is, one zero byte.
    if (withNul)
        b.append ("", 1);
    return b;
}

//==============================================================================
// JUCE's ValueTree reader trusts the counts it reads (it reserves storage for
// them and loops over them), so a stream is walked here first, every count
// checked against the bytes that remain. Only the value kinds that the typed
// form can hold are accepted.
class ValueTreeStreamCheck
{
public:
    // Keeps pointers into the block without copying it, so the block must outlive the check.
    ValueTreeStreamCheck (const juce::MemoryBlock& b)
        : p (static_cast<const unsigned char*> (b.getData())), end (p + b.getSize())
    {
    }

    // The tree has to use up the whole block; bytes left over after it make the stream unsound.
    bool check() { return tree (0) && p == end; }

private:
    const unsigned char* p;
    const unsigned char* end;

    size_t remaining() const { return (size_t) (end - p); }

    bool string (bool mustHaveText)
    {
        if (p == end)
            return false;
        // The search is bounded by the bytes that remain, so a string without its terminator fails
        // instead of being read past the end.
        auto* nul = static_cast<const unsigned char*> (std::memchr (p, 0, remaining()));
        if (nul == nullptr || (mustHaveText && nul == p))
            return false;
        p = nul + 1;
        return true;
    }

    // The low seven bits of the first byte give the number of value bytes, its top bit the sign;
    // the value follows with its lowest byte first. The bytes 02 2C 01 read as 0x2C + 0x01 * 256 =
    // 300, and a single 00 reads as 0. A negative value comes back as -1 with a true result, so
    // the callers have to test for it.
    bool compressedInt (int& value)
    {
        if (p == end)
            return false;
        const auto sizeByte = *p++;
        const int n = sizeByte & 0x7f;
        if (n > 4 || remaining() < (size_t) n)
            return false;
        juce::uint32 v = 0;
        for (int i = 0; i < n; ++i)
            v |= (juce::uint32) p[i] << (8 * i);
        p += n;
        // Negative counts and sizes are never valid here.
        value = ((sizeByte & 0x80) != 0 || v > 0x7fffffffu) ? -1 : (int) v;
        return true;
    }

    // Walks a type name, a property count with its properties, then a child count with its
    // children, moving p past each part. The depth limit bounds the recursion, and with it the
    // stack that a deeply nested stream can use.
    bool tree (int depth)
    {
        if (depth > getPatchLimits().maxXmlDepth || ! string (true))
            return false;

        int numProps = 0;
        // A property takes more than three bytes (name, terminator, size, marker), so a count
        // above a third of what remains cannot be true: 30 bytes left allow at most 10. Children
        // are bounded below in the same way.
        if (! compressedInt (numProps) || numProps < 0 || (size_t) numProps > remaining() / 3)
            return false;
        for (int i = 0; i < numProps; ++i)
        {
            int numBytes = 0;
            if (! string (true) || ! compressedInt (numBytes) || numBytes <= 0 || (size_t) numBytes > remaining())
                return false;
            const auto marker = *p;
            // numBytes counts the marker as well, so the payload is one byte shorter.
            const size_t payload = (size_t) numBytes - 1;
            // The markers listed here must come with exactly the payload length shown. Marker 5
            // may have a payload of any length, and other markers are refused.
            const bool fixed = (marker == 1 && payload == 4) || (marker == 2 && payload == 0)
                               || (marker == 3 && payload == 0) || (marker == 4 && payload == 8)
                               || (marker == 6 && payload == 8);
            if (! fixed && marker != 5)
                return false;
            p += numBytes;
        }

        int numChildren = 0;
        if (! compressedInt (numChildren) || numChildren < 0 || (size_t) numChildren > remaining() / 3)
            return false;
        for (int i = 0; i < numChildren; ++i)
            if (! tree (depth + 1))
                return false;
        return true;
    }
};

bool readZipEntry (juce::ZipFile& zip, int index, juce::MemoryBlock& out)
{
    std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));
    return in != nullptr && readStreamBounded (*in, out, getPatchLimits().maxStateBytes);
}

bool rebuildArchive (const juce::XmlElement& state, const PatchEntryLoader& loader, juce::MemoryBlock& bytes)
{
    juce::ZipFile::Builder builder;
    // The entries get the current time, so a rebuilt archive differs in its bytes from the one it
    // came from. That is why encodeStateElement compares zips by their contents.
    const auto now = juce::Time::getCurrentTime();

    for (auto* entry : state.getChildWithTagNameIterator ("Entry"))
    {
        juce::MemoryBlock data;
        if (entry->hasAttribute ("file"))
        {
            FileToken token;
            if (! parseFileToken (entry->getStringAttribute ("file"), token))
                return false;
            data = fetchFileToken (token, loader); // charged by the fetch
            // An entry whose file yields no data is left out, and the rest of the archive is still
            // built.
            if (data.isEmpty())
                continue;
        }
        else if (entry->getStringAttribute ("format") == "xml")
        {
            auto* child = firstChildElement (*entry);
            if (child == nullptr)
                return false;
            // Decoding the tokens rewrites the XML, so it works on a copy and leaves the caller's
            // element as it was.
            juce::XmlElement copy (*child);
            boundXmlAttributes (copy);
            decodeXmlTokens (copy, loader);
            const auto layout = textFormatFromLayout (*entry);
            if (! writesAsText (copy, layout))
                return false;
            data = utf8Bytes (brimvale::xml::toXmlText (copy, layout), false);
        }
        else if (entry->getStringAttribute ("format") == "text")
        {
            data = utf8Bytes (entry->getAllSubText(), false);
        }
        else
        {
            // The stream trims data to the written length when it is destroyed at the end of this
            // branch, before the size is read below.
            juce::MemoryOutputStream out (data, false);
            if (! juce::Base64::convertFromBase64 (out, entry->getStringAttribute ("base64")))
                return false;
        }

        // The fetch has already charged for the file entries; the other three forms are charged
        // here, so the budget covers the archive as a whole.
        if (! entry->hasAttribute ("file") && ! TokenBudget::charge ((juce::int64) data.getSize()))
            return false;
        // The builder owns the stream and reads it only in writeToStream, after data has gone out
        // of scope, so the stream takes its own copy. The 6 is the compression level.
        builder.addEntry (new juce::MemoryInputStream (data, true), 6, entry->getStringAttribute ("name"), now);
    }

    bytes.reset();
    juce::MemoryOutputStream out (bytes, false);
    return builder.writeToStream (out, nullptr);
}
} // namespace

bool isSoundValueTreeStream (const juce::MemoryBlock& bytes) { return ValueTreeStreamCheck (bytes).check(); }

//==============================================================================
size_t statePrefixLength (const char* s)
{
    // Pairs are plain ASCII, so byte offsets into the UTF-8 text are safe cut points.
    size_t end = 0;
    // Each round takes one pair: one to eight lower-case letters, "=", up to twelve digits, dots
    // or minus signs, then ";". "mix=0.5;gain=-3;rest" gives 8 + 8 = 16. The terminating zero
    // fails each of these tests, so the scan stops at the end of the text.
    for (;;)
    {
        const char* p = s + end;
        int i = 0;
        while (i < 8 && isLowerLetter ((juce::juce_wchar) p[i]))
            ++i;
        if (i == 0 || p[i] != '=')
            break;
        int j = i + 1, n = 0;
        while (n < 12 && ((p[j] >= '0' && p[j] <= '9') || p[j] == '.' || p[j] == '-'))
            ++j, ++n;
        if (p[j] != ';')
            break;
        // j is the offset of the ";" within this pair, so j + 1 moves past it. A pair that breaks
        // off earlier adds nothing and becomes part of the payload.
        end += (size_t) j + 1;
    }
    return end;
}

std::pair<juce::String, juce::String> splitStatePrefix (const juce::String& text)
{
    const char* const s = text.toRawUTF8();
    const size_t end = statePrefixLength (s);
    // Without a prefix the text itself is returned as the payload. Either way the two parts joined
    // give the input again, which encodeStateElement relies on.
    if (end == 0)
        return { {}, text };
    return { juce::String::fromUTF8 (s, (int) end), juce::String::fromUTF8 (s + end, (int) std::strlen (s + end)) };
}

juce::String encodeMemoryBlockBase64 (const void* data, size_t size, const juce::String& prefix)
{
    // The byte count, a dot, then six bits a character from the lowest bits up.
    const auto head = prefix + juce::String ((unsigned int) size) + ".";
    // Counted in bytes, because it is added to a raw address below.
    const auto headBytes = brimvale::utf8Length (head);
    // Rounds the bit count up to whole characters: 4 bytes are 32 bits, and (32 + 5) / 6 = 6.
    const size_t characters = (size * 8 + 5) / 6;
    juce::String text (head);
    text.preallocateBytes (headBytes + characters + 1);
    // Taken after preallocateBytes, which may move the text. The characters are then written
    // straight into the buffer, and the closing zero below ends the string.
    auto* d = text.getCharPointer().getAddress() + headBytes;
    const auto* b = static_cast<const unsigned char*> (data);
    size_t i = 0;
    for (; i + 3 <= size; i += 3)
    {
        // The first byte is the lowest, the reverse of standard base64. The bytes 1, 0, 0 give v =
        // 1 and the text "3.A...".
        const auto v = (std::uint32_t) b[i] | (std::uint32_t) b[i + 1] << 8 | (std::uint32_t) b[i + 2] << 16;
        *d++ = memoryBlockAlphabet[v & 63];
        *d++ = memoryBlockAlphabet[(v >> 6) & 63];
        *d++ = memoryBlockAlphabet[(v >> 12) & 63];
        *d++ = memoryBlockAlphabet[v >> 18];
    }
    if (i < size)
    {
        // The last one or two bytes: the bits past the end read as zeros.
        auto v = (std::uint32_t) b[i];
        if (i + 1 < size)
            v |= (std::uint32_t) b[i + 1] << 8;
        // One byte left over needs two characters and two bytes need three. With 4 bytes in total,
        // i is 3 and left is 6 - 4 = 2.
        for (size_t left = characters - (i / 3) * 4; left > 0; --left, v >>= 6)
            *d++ = memoryBlockAlphabet[v & 63];
    }
    *d = 0;
    return text;
}

bool decodeMemoryBlockBase64 (const juce::String& text, juce::MemoryBlock& bytes)
{
    // JUCE's form: the byte count in decimal, a dot, then six bits a
    // character, the lowest bits first. Only the text JUCE itself would write
    // for those bytes is taken (no leading zeros, no stray bits in the last
    // character), so the state saves back to the same text.
    // The size and its dot are read before the text is measured, so a long
    // text of another kind is turned away at once.
    const auto* s = reinterpret_cast<const unsigned char*> (text.toRawUTF8());
    size_t dot = 0;
    while (dot <= 12 && s[dot] >= '0' && s[dot] <= '9')
        ++dot;
    // "0." stands for an empty block and is taken, while "012." is refused. The limit of twelve
    // digits keeps the shift below within 64 bits.
    if (dot < 1 || dot > 12 || s[dot] != '.' || (dot > 1 && s[0] == '0'))
        return false;
    const auto length = brimvale::utf8Length (text);

    // The stated size must be exactly what the characters after the dot can
    // hold, or a short text could ask for gigabytes.
    const auto stated = readInt64 (text.substring (0, (int) dot));
    const auto numChars = (juce::int64) (length - dot - 1);
    // For "3.A..." the stated 3 bytes need (24 + 5) / 6 = 4 characters, which is what follows the
    // dot.
    if (stated > std::numeric_limits<int>::max() || ((stated << 3) + 5) / 6 != numChars)
        return false;

    static const auto values = [] {
        std::array<signed char, 256> table {};
        // Characters outside the alphabet keep -1, which ends the decoding.
        table.fill (-1);
        for (int i = 0; i < 64; ++i)
            table[(unsigned char) memoryBlockAlphabet[i]] = (signed char) i;
        return table;
    }();

    // Left uninitialised, since the block is handed over only once all the stated bytes have been
    // written.
    juce::MemoryBlock b ((size_t) stated, false);
    auto* out = static_cast<unsigned char*> (b.getData());
    size_t written = 0;
    std::uint32_t bits = 0;
    int held = 0;
    for (const auto* p = s + dot + 1; p < s + length; ++p)
    {
        const int v = values[*p];
        if (v < 0)
            return false;
        // New bits go in above those still held, and whole bytes leave from the bottom.
        bits |= (std::uint32_t) v << held;
        held += 6;
        if (held >= 8)
        {
            out[written++] = (unsigned char) (bits & 0xff);
            bits >>= 8;
            held -= 8;
        }
    }
    // Bits left over must be zero. "1.A." is the byte 1; "1.AD" would give the same byte with one
    // bit to spare, so it is refused.
    if (written != (size_t) stated || bits != 0)
        return false;
    // The caller's block changes only on success, so a failed attempt leaves it as it was.
    bytes = std::move (b);
    return true;
}

bool decodeStandardBase64 (const juce::String& text, juce::MemoryBlock& bytes)
{
    // Groups of four characters, "=" only to pad the last group, and no
    // stray bits in the last character: the text the encoder writes for the
    // bytes and no other, checked by its length instead of by encoding the
    // bytes again.
    static const auto values = [] {
        std::array<signed char, 256> table {};
        table.fill (-1);
        for (int i = 0; i < 64; ++i)
            table[(unsigned char) standardAlphabet[i]] = (signed char) i;
        return table;
    }();
    const auto* s = reinterpret_cast<const unsigned char*> (text.toRawUTF8());
    const auto length = brimvale::utf8Length (text);
    if (length % 4 != 0)
        return false;
    // At most two "=" count as padding. A third is met in the loop, has no value in the table and
    // refuses the text.
    size_t padding = 0;
    while (padding < 2 && padding < length && s[length - 1 - padding] == '=')
        ++padding;
    const auto numChars = length - padding;
    // Two characters in the last group hold one byte, three hold two. "TWE=" has numChars 3, so
    // stated is 0 + 3 - 1 = 2.
    const auto stated = numChars / 4 * 3 + (numChars % 4 == 0 ? 0 : numChars % 4 - 1);
    if (numChars % 4 == 1)
        return false;

    juce::MemoryBlock b (stated, false);
    auto* out = static_cast<unsigned char*> (b.getData());
    size_t written = 0;
    std::uint32_t bits = 0;
    int held = 0;
    for (size_t i = 0; i < numChars; ++i)
    {
        const int v = values[s[i]];
        if (v < 0)
            return false;
        // Here the highest bits come first: new bits enter at the bottom, and whole bytes are
        // taken from the top of what is held.
        bits = (bits << 6) | (std::uint32_t) v;
        held += 6;
        if (held >= 8)
        {
            held -= 8;
            out[written++] = (unsigned char) ((bits >> held) & 0xff);
            // Drops the bits just written, so that what remains at the end is the unused part of
            // the last character, which has to be zero.
            bits &= (1u << held) - 1u;
        }
    }
    if (written != stated || bits != 0)
        return false;
    bytes = std::move (b);
    return true;
}

bool decodeAnyBase64 (const juce::String& text, juce::MemoryBlock& bytes, Base64Kind& kind)
{
    // Short texts are turned away, since an ordinary word such as "gain" would pass as standard
    // base64. lengthUpTo stops counting at 64, so a long text is not measured here.
    if (text.getCharPointer().lengthUpTo (64) < 64)
        return false;
    // No text passes both decoders: the first needs a dot after the count, and the standard
    // alphabet has none. kind is set only when a decoder succeeds.
    if (decodeMemoryBlockBase64 (text, bytes))
    {
        kind = Base64Kind::memoryBlock;
        return true;
    }
    if (decodeStandardBase64 (text, bytes))
    {
        kind = Base64Kind::standard;
        return true;
    }
    return false;
}

bool isTextData (const juce::MemoryBlock& bytes, bool allowTrailingNul)
{
    const auto* b = static_cast<const unsigned char*> (bytes.getData());
    size_t n = bytes.getSize();
    if (n == 0)
        return false;
    // A single closing zero may be left out of the test, but a block that is nothing except that
    // zero is not text.
    if (allowTrailingNul && b[n - 1] == 0)
    {
        if (n == 1)
            return false;
        --n;
    }

    for (size_t i = 0; i < n;)
    {
        const auto c = b[i];
        if (c == 0)
            return false;
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        size_t len = 0;
        if (c < 0xc0)
            return false;
        else if (c < 0xe0)
            len = 2;
        else if (c < 0xf0)
            len = 3;
        else if (c <= 0xf4)
            len = 4;
        else
            return false;
        // A sequence cut short by the end of the data makes the block binary.
        if (i + len > n)
            return false;

        juce::uint32 v = 0;
        for (size_t k = 0; k < len; ++k)
        {
            if (b[i + k] == 0)
                return false;
            v = (v << 8) | b[i + k];
        }
        const bool ok = (len == 2 && v >= 0xc280 && v <= 0xdfbf)
                        || (len == 3 && ((v >= 0xe0a080 && v < 0xeda080) || (v > 0xedbfbf && v <= 0xefbfbf)))
                        || (len == 4 && v >= 0xf0908080 && v <= 0xf48fbfbf);
        if (! ok)
            return false;
        i += len;
    }
    return true;
}

void recordTextLayout (juce::XmlElement& element, const juce::String& text)
{
    // Notes whether the text opened with an XML declaration and whether it had line breaks.
    // textFormatFromLayout reads both notes, so that writing the XML again can give the same text.
    element.setAttribute ("header", text.trimStart().startsWith ("<?xml") ? "1" : "0");
    element.setAttribute ("lines", text.containsChar ('\n') ? "multi" : "single");
}

juce::XmlElement::TextFormat textFormatFromLayout (const juce::XmlElement& element)
{
    juce::XmlElement::TextFormat format;
    // Without a "lines" attribute the multi-line default stays; without a "header" attribute no
    // declaration is written.
    if (element.getStringAttribute ("lines") == "single")
        format = format.singleLine();
    if (! element.getBoolAttribute ("header"))
        format = format.withoutHeader();
    return format;
}

bool sameZipContents (const juce::String& first, const juce::String& second)
{
    juce::MemoryBlock a, b;
    // Both payloads have to be in the memory block form; anything else counts as different.
    if (! decodeMemoryBlockBase64 (first, a) || ! decodeMemoryBlockBase64 (second, b))
        return false;

    // The streams read a and b in place, so the blocks are declared first and outlive them.
    juce::MemoryInputStream ia (a, false), ib (b, false);
    juce::ZipFile za (ia), zb (ib);
    if (za.getNumEntries() != zb.getNumEntries())
        return false;

    for (int i = 0; i < za.getNumEntries(); ++i)
    {
        // Entries are matched by name, so their order and their times may differ, but the unpacked
        // bytes must be equal.
        const int j = zb.getIndexOfFileName (entryName (*za.getEntry (i)));
        juce::MemoryBlock ca, cb;
        if (j < 0 || ! readZipEntry (za, i, ca) || ! readZipEntry (zb, j, cb) || ca != cb)
            return false;
    }
    return true;
}

//==============================================================================
std::unique_ptr<juce::XmlElement> valueTreeToTypedXml (const juce::ValueTree& tree)
{
    const auto type = tree.getType().toString();
    // A name that XML cannot hold, here or further down, fails the whole tree: the result is null
    // and nothing is dropped quietly.
    if (! juce::XmlElement::isValidXmlName (type))
        return {};

    auto element = std::make_unique<juce::XmlElement> (type);
    // XML attributes are plain text, so the kind of each property is noted beside them, as in
    // "gain:d,on:b", for typedXmlToValueTree to restore.
    juce::StringArray types;
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        const auto nameText = name.toString();
        // "brim-types" is kept for the list of kinds; a property of that name would be overwritten
        // by it.
        if (! juce::XmlElement::isValidXmlName (nameText) || nameText == "brim-types")
            return {};

        const auto& v = tree[name];
        juce::String code, text;
        if (v.isBool())
            code = "b", text = (bool) v ? "1" : "0";
        else if (v.isInt())
            code = "i", text = juce::String ((int) v);
        else if (v.isInt64())
            code = "l", text = juce::String ((juce::int64) v);
        else if (v.isDouble())
            code = "d", text = doubleText ((double) v);
        else if (v.isString())
            code = "s", text = v.toString();
        else
            return {};

        element->setAttribute (nameText, text);
        types.add (nameText + ":" + code);
    }
    element->setAttribute ("brim-types", types.joinIntoString (","));

    for (const auto& child : tree)
    {
        auto c = valueTreeToTypedXml (child);
        if (c == nullptr)
            return {};
        element->addChildElement (c.release());
    }
    return element;
}

juce::ValueTree typedXmlToValueTree (const juce::XmlElement& element)
{
    juce::ValueTree tree (element.getTagName());

    std::map<juce::String, juce::String> codes;
    for (auto& piece : juce::StringArray::fromTokens (element.getStringAttribute ("brim-types"), ",", ""))
    {
        // The last colon separates the code, because an XML name may contain colons itself:
        // "a:b:i" is the property "a:b" with code "i".
        const int colon = piece.lastIndexOfChar (':');
        if (colon < 0)
            codes[piece] = piece;
        else
            codes[piece.substring (0, colon)] = piece.substring (colon + 1);
    }

    static const juce::Identifier typesName ("brim-types");
    brimvale::xml::forEachAttribute (element, [&] (const juce::Identifier& name, const juce::String& value) {
        if (name == typesName)
            return;
        const auto it = codes.find (name.toString());
        const auto code = it != codes.end() ? it->second : juce::String();

        // A property with an unknown code, or with none, stays a string.
        juce::var v;
        if (code == "b")
            v = value == "1";
        else if (code == "i")
            v = (int) readInt64 (value);
        else if (code == "l")
            v = readInt64 (value);
        else if (code == "d")
            v = readDouble (value);
        else
            v = value;
        tree.setProperty (name, v, nullptr);
    });

    for (auto* child : element.getChildIterator())
        if (! child->isTextElement())
            tree.appendChild (typedXmlToValueTree (*child), nullptr);
    return tree;
}

//==============================================================================
bool encodeBinaryState (juce::XmlElement& element, const juce::MemoryBlock& bytes, StateSampleContext& context)
{
    const auto* b = static_cast<const unsigned char*> (bytes.getData());
    const size_t n = bytes.getSize();

    // The two forms with a signature are tested first, then text, and last the value tree stream,
    // which has no signature to go by. On false the element may already hold attributes or
    // entries, so the caller has to drop it.
    if (n > 3 && std::memcmp (b, "VC2!", 4) == 0)
    {
        // A block that has the signature but does not parse is given up here and not tried as
        // another format.
        auto xml = parseBinaryXmlSafely (b, n);
        if (xml == nullptr)
            return false;
        encodeXmlBlobs (*xml, context, {});
        element.setAttribute ("format", "xml");
        element.addChildElement (xml.release());
        return true;
    }

    // The signature of a zip's first local file header. An archive without entries does not start
    // with it.
    if (n > 3 && b[0] == 'P' && b[1] == 'K' && b[2] == 3 && b[3] == 4)
    {
        juce::MemoryInputStream in (bytes, false);
        juce::ZipFile zip (in);
        if (zip.getNumEntries() == 0)
            return false;

        element.setAttribute ("format", "zip");
        for (int i = 0; i < zip.getNumEntries(); ++i)
        {
            juce::MemoryBlock data;
            if (! readZipEntry (zip, i, data))
                return false;

            const auto name = entryName (*zip.getEntry (i));
            auto* entry = element.createNewChildElement ("Entry");
            entry->setAttribute ("name", name);

            const auto audio = sniffAudioFormat (data);
            if (audio.isNotEmpty())
            {
                // "Drums\kick.wav" becomes "kick". A dot at the very start is no extension, so
                // ".wav" keeps its name.
                auto label = name.fromLastOccurrenceOf ("\\", false, false);
                const int dot = label.lastIndexOfChar ('.');
                if (dot > 0)
                    label = label.substring (0, dot);
                const auto path = context.addSample (data, label, audio);
                entry->setAttribute ("file",
                                     makeFileToken ("file", Base64Kind::none, (juce::int64) data.getSize(), path));
            }
            else if (isTextData (data, false))
            {
                // An entry has no "nul" attribute to restore a closing zero, so data ending in one
                // goes to the base64 branch instead.
                const auto text = utf8Text (data.getData(), data.getSize());
                std::unique_ptr<juce::XmlElement> xml;
                // Text that begins with "<" but does not parse is stored as plain text below.
                if (text.trim().startsWithChar ('<'))
                    xml = parseXmlSafely (text);
                if (xml != nullptr)
                {
                    encodeXmlBlobs (*xml, context, {});
                    entry->setAttribute ("format", "xml");
                    recordTextLayout (*entry, text);
                    entry->addChildElement (xml.release());
                }
                else
                {
                    entry->setAttribute ("format", "text");
                    entry->addTextElement (text);
                }
            }
            else
            {
                entry->setAttribute ("base64", juce::Base64::toBase64 (data.getData(), data.getSize()));
            }
        }
        return true;
    }

    if (isTextData (bytes, true))
    {
        // The closing zero is cut off before the text is read and noted as "nul", so that
        // decodePayload can put it back.
        const bool nul = b[n - 1] == 0;
        const auto text = utf8Text (b, nul ? n - 1 : n);
        const auto trimmed = text.trim();
        // Only the first character decides here; whether the JSON reads back correctly is settled
        // by the comparison in encodeStateElement.
        if (trimmed.startsWithChar ('{') || trimmed.startsWithChar ('['))
        {
            element.setAttribute ("format", "json");
            if (nul)
                element.setAttribute ("nul", "1");
            element.addTextElement (encodeJsonBlobs (text, context));
            return true;
        }
        if (trimmed.startsWithChar ('<'))
        {
            // If the text does not parse, control goes on to the value tree check.
            if (auto xml = parseXmlSafely (text))
            {
                encodeXmlBlobs (*xml, context, {});
                element.setAttribute ("format", "xmltext");
                if (nul)
                    element.setAttribute ("nul", "1");
                recordTextLayout (element, text);
                element.addChildElement (xml.release());
                return true;
            }
        }
    }

    // The check has to pass before readFromStream is called, since that reader takes the counts in
    // the stream at their word.
    if (ValueTreeStreamCheck (bytes).check())
    {
        juce::MemoryInputStream in (bytes, false);
        const auto tree = juce::ValueTree::readFromStream (in);
        if (tree.isValid())
        {
            if (auto xml = valueTreeToTypedXml (tree))
            {
                element.setAttribute ("format", "valuetree");
                element.addChildElement (xml.release());
                return true;
            }
        }
    }
    return false;
}

bool encodeTextState (juce::XmlElement& element, const juce::String& text, StateSampleContext& context)
{
    const auto trimmed = text.trim();
    if (trimmed.startsWithChar ('{') || trimmed.startsWithChar ('['))
    {
        element.setAttribute ("format", "json");
        element.addTextElement (encodeJsonBlobs (text, context));
        return true;
    }

    if (trimmed.startsWithChar ('<'))
    {
        auto xml = parseXmlSafely (text);
        if (xml == nullptr)
            return false;
        encodeXmlBlobs (*xml, context, {});
        element.setAttribute ("format", "xmltext");
        recordTextLayout (element, text);
        element.addChildElement (xml.release());
        return true;
    }

    const auto encoded = encodeNumberLists (text, context.moduleType == "util.drawlfo" ? "i16" : "");
    // If no list was shortened, an element would gain nothing over the text, so the state counts
    // as not encoded.
    if (brimvale::sameText (encoded, text))
        return false;
    element.setAttribute ("format", "text");
    element.addTextElement (encoded);
    return true;
}

std::unique_ptr<juce::XmlElement> encodeStateElement (int moduleId, const juce::String& moduleType,
                                                      const juce::String& stateText, SampleArchive& archive)
{
    const auto [prefix, payload] = splitStatePrefix (stateText);
    return encodeStateElement (moduleId, moduleType, prefix, payload, archive);
}

std::unique_ptr<juce::XmlElement> encodeStateElement (int moduleId, const juce::String& moduleType,
                                                      const juce::String& givenPrefix, const juce::String& givenPayload,
                                                      SampleArchive& archive)
{
    // The element splits the text where splitStatePrefix does; parts cut
    // elsewhere are joined and cut there.
    juce::String prefix = givenPrefix, payload = givenPayload;
    // The prefix must consist of whole pairs and the payload must not start with one. "mix=0" and
    // ".5;abc" fail the first test and are cut again as "mix=0.5;" and "abc".
    if (statePrefixLength (prefix.toRawUTF8()) != brimvale::utf8Length (prefix)
        || statePrefixLength (payload.toRawUTF8()) != 0)
        std::tie (prefix, payload) = splitStatePrefix (givenPrefix + givenPayload);

    auto element = std::make_unique<juce::XmlElement> ("State");
    if (prefix.isNotEmpty())
        element->setAttribute ("prefix", prefix);

    StateSampleContext context (archive, moduleId, moduleType);
    bool encoded = false;
    juce::MemoryBlock bytes;
    // The encoding attribute set here tells decodeStateElement whether to turn the decoded bytes
    // into base64 again.
    if (decodeMemoryBlockBase64 (payload, bytes))
    {
        element->setAttribute ("encoding", "base64");
        encoded = encodeBinaryState (*element, bytes, context);
    }
    else
    {
        element->setAttribute ("encoding", "none");
        encoded = encodeTextState (*element, payload, context);
    }

    // The trial goes through written and parsed XML, not through the element in memory, so a
    // change made by the writer or the parser is caught as well.
    if (encoded)
    {
        // The element is kept only when what a reader would get back is the
        // text itself.
        auto parsed =
            parseXmlSafely (brimvale::xml::toXmlText (*element, juce::XmlElement::TextFormat().withoutHeader()));
        // File tokens are resolved from the archive being filled, as the samples of this state
        // have just been added there.
        const PatchEntryLoader loader = [&archive] (const juce::String& path, juce::MemoryBlock& b) {
            return archive.findSample (path, b);
        };
        juce::String decodedPrefix, decoded;
        // The prefix has to match exactly, and so does the payload, except that a rebuilt zip may
        // differ in its bytes as long as its entries agree.
        const bool passed =
            parsed != nullptr && decodeStateElement (*parsed, loader, moduleType, decodedPrefix, decoded)
            && decodedPrefix == prefix
            && (brimvale::sameText (decoded, payload)
                || (element->getStringAttribute ("format") == "zip" && sameZipContents (decoded, payload)));
        if (passed)
        {
            archive.commit();
            return element;
        }
    }

    // Reached when no format fitted and when the trial failed. The samples added for this state
    // are taken back, and the result is null.
    archive.withdraw();
    return {};
}

//==============================================================================
namespace
{
// `bytesOfText`: the bytes of a payload that decodes to a text are made too
// (a state read as text needs only the text, and a long one would be copied).
bool decodePayload (const juce::XmlElement& element, const PatchEntryLoader& loader, const juce::String& moduleType,
                    juce::MemoryBlock& bytes, juce::String& text, bool bytesOfText)
{
    // Cleared first because some formats fill just one of the two; the other must not keep old
    // content.
    bytes.reset();
    text.clear();
    const auto format = element.getStringAttribute ("format");
    const bool nul = element.getBoolAttribute ("nul");

    if (format == "xml" || format == "xmltext")
    {
        auto* child = firstChildElement (element);
        if (child == nullptr)
            return false;
        juce::XmlElement copy (*child);
        boundXmlAttributes (copy);
        decodeXmlTokens (copy, loader);
        // Binary XML fills bytes only, and text stays empty.
        if (format == "xml")
            return brimvale::xml::copyXmlToBinary (copy, bytes);
        const auto layout = textFormatFromLayout (element);
        if (! writesAsText (copy, layout))
            return false;
        text = brimvale::xml::toXmlText (copy, layout);
        if (bytesOfText)
            bytes = utf8Bytes (text, nul);
        return true;
    }

    if (format == "json" || format == "text")
    {
        const auto content = element.getAllSubText();
        // Both formats expand the tokens in the element's text. Only JSON needs the module type
        // for that.
        text = format == "json" ? decodeJsonTokens (content, loader, moduleType) : decodeStateText (content, loader);
        if (bytesOfText)
            bytes = utf8Bytes (text, nul);
        return true;
    }

    if (format == "valuetree")
    {
        auto* child = firstChildElement (element);
        if (child == nullptr)
            return false;
        juce::XmlElement copy (*child);
        boundXmlAttributes (copy);
        juce::MemoryOutputStream out (bytes, false);
        // No tokens are decoded here, matching encodeBinaryState, which puts none into a value
        // tree.
        typedXmlToValueTree (copy).writeToStream (out);
        return true;
    }

    if (format == "zip")
        return rebuildArchive (element, loader, bytes);

    // An unknown or absent format is a failure.
    return false;
}
} // namespace

bool decodeStatePayload (const juce::XmlElement& element, const PatchEntryLoader& loader, juce::MemoryBlock& bytes,
                         juce::String& text)
{
    // Asks for bytes in every case; text is filled as well when the format decodes to a text.
    return decodePayload (element, loader, {}, bytes, text, true);
}

bool decodeStateElement (const juce::XmlElement& element, const PatchEntryLoader& loader, juce::String& text,
                         bool* tooLarge, bool* tooManyFiles)
{
    juce::String prefix, payload;
    if (! decodeStateElement (element, loader, {}, prefix, payload, tooLarge, tooManyFiles))
        return false;
    text = prefix.isEmpty() ? payload : prefix + payload;
    return true;
}

bool decodeStateElement (const juce::XmlElement& element, const PatchEntryLoader& loader,
                         const juce::String& moduleType, juce::String& prefix, juce::String& payload, bool* tooLarge,
                         bool* tooManyFiles)
{
    // Has to exist before decodePayload runs, because the pieces expanded there are charged to it
    // and wasExceeded is asked while it is alive.
    TokenBudget budget (getPatchLimits().maxStateBytes);
    const DecodedAudioScope decodedAudio;
    juce::MemoryBlock bytes;
    juce::String decoded;
    auto refuse = [tooLarge] (bool large) {
        // Written on failure only, so a caller has to give the flag a value beforehand.
        // tooManyFiles is likewise only ever set to true.
        if (tooLarge != nullptr)
            *tooLarge = large;
        return false;
    };
    // A state naming more files than any real one is refused before one is fetched.
    const auto tokens = countFileTokens (element);
    if (tokens.total > getPatchLimits().maxStateFileTokens || tokens.largestList > getPatchLimits().maxListFileTokens)
    {
        if (tooManyFiles != nullptr)
            *tooManyFiles = true;
        // Too many files is reported through its own flag and does not count as too large.
        return refuse (false);
    }
    const bool base64 = element.getStringAttribute ("encoding") == "base64";
    // The bytes of a text are needed only if they are to become base64 again; otherwise the copy
    // is spared.
    if (! decodePayload (element, loader, moduleType, bytes, decoded, base64) || TokenBudget::wasExceeded())
        return refuse (TokenBudget::wasExceeded());

    // Measures the finished payload, where the budget counted its pieces: the raw bytes before
    // base64, or the UTF-8 length of the text.
    if ((juce::int64) (base64 ? bytes.getSize() : brimvale::utf8Length (decoded)) > getPatchLimits().maxStateBytes)
        return refuse (true);

    // The outputs are assigned after the last check, so a refused state leaves the caller's
    // strings untouched.
    prefix = element.getStringAttribute ("prefix");
    // decodeMemoryBlockBase64 accepts just the text that this encoder writes, so equal bytes give
    // back the very payload that was read.
    payload = base64 ? encodeMemoryBlockBase64 (bytes.getData(), bytes.getSize()) : decoded;
    return true;
}
