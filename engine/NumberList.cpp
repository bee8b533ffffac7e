/*
 * Turns long hex and Base64 runs in a state text into lists of decimal numbers, and such lists
 * back into hex or Base64. Both directions cut the text at '|' and ';' through mapSegments and
 * convert each piece on its own, leaving a piece they don't recognise as it was. A list starts
 * with a label naming its number type and, except for hex, its Base64 kind, from which
 * decodeNumberSegment rebuilds it. Decoding charges TokenBudget before it builds a list's output.
 * A text that is a file token as a whole skips the lists and is fetched through the loader.
 */
#include "engine/NumberList.h"
#include "engine/ModuleState.h"
#include "engine/StateText.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace
{
// Appending to a juce::String measures it each time, so long results are
// built in a stream.
template <typename Fn>
juce::String mapSegments (const juce::String& text, Fn&& fn)
{
    const char* const utf8 = text.toRawUTF8();
    juce::MemoryOutputStream result (std::strlen (utf8) + 16);
    for (const char* start = utf8;;)
    {
        const char* p = start + std::strcspn (start, "|;");
        // The whole text as one segment stays the text itself, not a copy.
        const auto segment = start == utf8 && *p == 0 ? text : juce::String::fromUTF8 (start, (int) (p - start));
        const auto replaced = fn (segment);
        result.write (replaced.toRawUTF8(), brimvale::utf8Length (replaced));
        if (*p == 0)
            break;
        // The separator is copied through and empty pieces also reach fn, so "a;;b" keeps both
        // semicolons.
        result.writeByte (*p);
        start = p + 1;
    }
    return brimvale::textOfUtf8 (result.getData(), result.getDataSize());
}

// A leading decimal integer as strtoll reads it (sign allowed, saturating).
juce::int64 readInteger (const char* s, const char* end)
{
    bool negative = false;
    if (s < end && (*s == '-' || *s == '+'))
        negative = *s++ == '-';
    juce::uint64 v = 0;
    bool saturated = false;
    for (; s < end && *s >= '0' && *s <= '9'; ++s)
    {
        // Beyond this value v * 10 leaves the int64 range, and v may wrap later, which the flag
        // makes harmless. At exactly this value one more digit still fits in uint64, and the check
        // after the loop catches a last digit of 8 or 9.
        if (v > (juce::uint64) 922337203685477580)
            saturated = true;
        v = v * 10 + (juce::uint64) (*s - '0');
    }
    if (saturated || v > (juce::uint64) 9223372036854775807)
        return negative ? std::numeric_limits<juce::int64>::min() : std::numeric_limits<juce::int64>::max();
    return negative ? -(juce::int64) v : (juce::int64) v;
}

float readFloat (const char* s, const char* end)
{
    // from_chars accepts a leading '-' but no '+'.
    if (s < end && *s == '+')
        ++s;
    float v = 0.0f;
    const auto r = std::from_chars (s, end, v);
    if (r.ec == std::errc::result_out_of_range)
    {
        // from_chars leaves the value alone; strtof gives the signed infinity or zero.
        double d = 0.0;
        std::from_chars (s, end, d);
        return (float) d;
    }
    return r.ec == std::errc() ? v : 0.0f;
}

// Calls fn (start, end) for each piece between single spaces.
template <typename Fn>
void forEachNumber (const std::string& list, Fn&& fn)
{
    // An empty list, or two spaces in a row, yields an empty piece, which both readers turn into
    // 0.
    const char* p = list.data();
    const char* end = p + list.size();
    for (;;)
    {
        const char* q = static_cast<const char*> (std::memchr (p, ' ', (size_t) (end - p)));
        if (q == nullptr)
        {
            fn (p, end);
            return;
        }
        fn (p, q);
        p = q + 1;
    }
}
} // namespace

namespace
{
// shortestFloatText into `buffer` (64 bytes); its length.
size_t writeShortestFloat (float x, char* buffer)
{
    // Tries 6, 7, 8, then 9 significant digits until the text reads back as the same float; 0.1f
    // already stops at 6 with "0.1". Nine digits identify any finite float, and that limit also
    // ends the loop for NaN, which never equals itself. The sign is compared apart because -0 ==
    // 0.
    for (int digits = 6;; ++digits)
    {
        const auto r = std::to_chars (buffer, buffer + 63, (double) x, std::chars_format::general, digits);
        float back = 0.0f;
        std::from_chars (buffer, r.ptr, back);
        if ((back == x && std::signbit (back) == std::signbit (x)) || digits == 9)
            return (size_t) (r.ptr - buffer);
    }
}

// Lists of thousands of numbers are written number by number into one
// stream, without a text for each.
void writeInteger (juce::OutputStream& out, int value)
{
    char buffer[16];
    const auto r = std::to_chars (buffer, buffer + sizeof (buffer), value);
    out.write (buffer, (size_t) (r.ptr - buffer));
}
} // namespace

juce::String shortestFloatText (float x)
{
    char buffer[64];
    return juce::String::fromUTF8 (buffer, (int) writeShortestFloat (x, buffer));
}

// The count must be even because two digits make a byte. Upper case is refused since decoding
// writes lower-case digits and could not give the same text back.
bool isLowerHexText (const juce::String& text)
{
    // Hex digits are single bytes, so the byte count is the character count.
    const char* const s = text.toRawUTF8();
    const size_t n = std::strspn (s, "0123456789abcdef");
    return n >= 64 && n % 2 == 0 && s[n] == 0;
}

juce::String encodeNumberLists (const juce::String& text, const juce::String& option)
{
    if (brimvale::isShorterThan (text, 64) || text.startsWith ("brim-file:"))
        return text;
    return mapSegments (text, [&option] (const juce::String& s) { return encodeNumberSegment (s, option); });
}

juce::String encodeNumberSegment (const juce::String& segment, const juce::String& option)
{
    if (brimvale::isShorterThan (segment, 64))
        return segment;

    // Hex has to be tested before Base64: its digits are also Base64 characters, so 64 of them
    // could pass as 48 Base64 bytes instead of 32 hex ones.
    if (isLowerHexText (segment))
    {
        juce::MemoryBlock bytes;
        bytes.loadFromHexString (segment);
        juce::MemoryOutputStream result;
        result << "brim-hex:";
        const auto* b = static_cast<const unsigned char*> (bytes.getData());
        for (size_t i = 0; i < bytes.getSize(); ++i)
        {
            if (i > 0)
                result.writeByte (' ');
            writeInteger (result, (int) b[i]);
        }
        return brimvale::textOfUtf8 (result.getData(), result.getDataSize());
    }

    juce::MemoryBlock bytes;
    Base64Kind kind = Base64Kind::none;
    if (! decodeAnyBase64 (segment, bytes, kind) || bytes.isEmpty())
        return segment;

    const auto* b = static_cast<const unsigned char*> (bytes.getData());
    const size_t n = bytes.getSize();
    juce::String type = option;
    if (type.isEmpty())
    {
        // Without an option the bytes choose the type. Floats need a multiple of four bytes and no
        // value whose exponent bits are all set (infinity or NaN): 00 00 80 3f reads as 0x3f800000
        // and passes as 1. Otherwise 6 bytes become three i16 values and 5 bytes become u8.
        bool finiteFloats = n % 4 == 0;
        for (size_t i = 0; finiteFloats && i + 4 <= n; i += 4)
            finiteFloats = ((juce::ByteOrder::littleEndianInt (b + i) >> 23) & 0xff) != 0xff;
        type = finiteFloats ? "f32" : (n % 2 == 0 ? "i16" : "u8");
    }

    // The Base64 kind goes into the label because the same bytes are spelled differently in each
    // kind, and decoding must return to the one found here.
    juce::MemoryOutputStream out;
    out << "brim-" << type << ":" << getBase64KindName (kind) << ":";
    bool first = true;
    auto separate = [&out, &first] {
        if (! first)
            out.writeByte (' ');
        first = false;
    };

    if (type == "f32")
    {
        char buffer[64];
        for (size_t i = 0; i + 4 <= n; i += 4)
        {
            const auto bits = juce::ByteOrder::littleEndianInt (b + i);
            float f;
            std::memcpy (&f, &bits, 4);
            separate();
            out.write (buffer, writeShortestFloat (f, buffer));
        }
    }
    else if (type == "i16")
    {
        for (size_t i = 0; i + 2 <= n; i += 2)
        {
            separate();
            // The cast to int16 restores the sign: bytes fe ff are written as -2, not 65534.
            writeInteger (out, (int) (juce::int16) juce::ByteOrder::littleEndianShort (b + i));
        }
    }
    else
    {
        for (size_t i = 0; i < n; ++i)
        {
            separate();
            writeInteger (out, (int) b[i]);
        }
    }
    return brimvale::textOfUtf8 (out.getData(), out.getDataSize());
}

juce::String decodeStateText (const juce::String& text, const PatchEntryLoader& loader)
{
    FileToken token;
    if (parseFileToken (text, token))
    {
        // Tried before fetching, so a token it answers needs no bytes fetched or encoded here.
        if (juce::String silence; fetchSilentTokenText (token, loader, silence))
            return silence;
        const auto bytes = fetchFileToken (token, loader);
        return encodeBase64 (bytes.getData(), bytes.getSize(), token.kind);
    }

    // Without the marker there can be no list, so the text is returned without being cut up and
    // rebuilt.
    if (std::strstr (text.toRawUTF8(), "brim-") == nullptr)
        return text;
    juce::String decoded;
    if (SilenceScope::findDecodedList (text, decoded))
        return decoded;
    decoded = mapSegments (text, [] (const juce::String& s) { return decodeNumberSegment (s); });
    // Kept only when every list in it decoded: a list cut by the budget is
    // no text to hand to another state.
    if (! TokenBudget::wasExceeded())
        SilenceScope::keepDecodedList (text, decoded);
    return decoded;
}

juce::String decodeNumberSegment (const juce::String& segment)
{
    if (! segment.startsWith ("brim-") || segment.startsWith ("brim-file:"))
        return segment;

    // Drops the five characters of "brim-"; the type then runs to the next colon, or to the end if
    // there is none.
    const auto afterPrefix = segment.substring (5);
    const int typeEnd = afterPrefix.indexOfChar (':');
    const auto type = typeEnd < 0 ? afterPrefix : afterPrefix.substring (0, typeEnd);
    const auto afterType = typeEnd < 0 ? juce::String() : afterPrefix.substring (typeEnd + 1);

    if (type == "hex")
    {
        const auto list = afterType.toStdString();
        // Charged before the output is built. Each number takes at least one character plus a
        // space and gives two digits, so the hex is at most one character longer than the list. A
        // refused charge gives an empty text, which decodeStateText tells from a real result
        // through wasExceeded().
        if (! TokenBudget::charge ((juce::int64) list.size()))
            return {};
        std::string hex;
        hex.reserve (list.size());
        static const char digits[] = "0123456789abcdef";
        forEachNumber (list, [&hex] (const char* s, const char* e) {
            // Keeps the low eight bits, so 255 gives "ff", -1 also "ff" and 300 gives "2c".
            const auto v = (unsigned int) (readInteger (s, e) & 0xff);
            hex.push_back (digits[v >> 4]);
            hex.push_back (digits[v & 15]);
        });
        return juce::String (hex);
    }

    // An unknown type leaves the segment as it stands, label included.
    if (type != "f32" && type != "i16" && type != "u8")
        return segment;

    const int kindEnd = afterType.indexOfChar (':');
    const auto kind = getBase64KindFromName (kindEnd < 0 ? afterType : afterType.substring (0, kindEnd));
    const auto list = (kindEnd < 0 ? juce::String() : afterType.substring (kindEnd + 1)).toStdString();

    // The bytes are at most four per two characters of list.
    if (! TokenBudget::charge ((juce::int64) list.size() * 2 + 4))
        return {};

    juce::MemoryBlock bytes;
    juce::MemoryOutputStream out (bytes, false);
    if (type == "f32")
        forEachNumber (list, [&out] (const char* s, const char* e) {
            const float f = readFloat (s, e);
            juce::uint32 bits;
            std::memcpy (&bits, &f, 4);
            out.writeInt ((int) bits);
        });
    else if (type == "i16")
        forEachNumber (list, [&out] (const char* s, const char* e) {
            // Keeps the low 16 bits and writes them low byte first, as encoding read them: -2
            // becomes fe ff again, and 65534 would give the same bytes.
            out.writeShort ((short) (juce::uint16) (juce::uint64) readInteger (s, e));
        });
    else
        forEachNumber (list, [&out] (const char* s, const char* e) {
            out.writeByte ((char) (juce::uint8) (juce::uint64) readInteger (s, e));
        });
    // The stream grows its target block ahead of what is written; flushing trims the block, so
    // that getSize() below counts only the written bytes.
    out.flush();
    return encodeBase64 (bytes.getData(), bytes.getSize(), kind);
}
