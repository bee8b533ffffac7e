#include "engine/StateText.h"

#include <cstring>

namespace brimvale
{
juce::StringArray splitStateText (const char* start, char separator, int maxTokens, bool skipEmpty)
{
    // Bytes, not characters: no byte of a multi-byte UTF-8 sequence is ASCII,
    // so a separator is found where it stands, and the walk stays quick.
    juce::StringArray tokens;
    if (start == nullptr || *start == 0 || maxTokens <= 0)
        return tokens;
    for (const char* p = start;;)
    {
        if (skipEmpty)
            while (*p == separator)
                ++p;
        const char* end = p;
        while (*end != 0 && *end != separator)
            ++end;
        if (! skipEmpty || end != p)
        {
            tokens.add (juce::String::fromUTF8 (p, (int) (end - p)));
            if (tokens.size() >= maxTokens)
                break;
        }
        if (*end == 0)
            break;
        p = end + 1;
    }
    return tokens;
}

juce::StringArray splitStateText (const juce::String& text, char separator, int maxTokens, bool skipEmpty,
                                  int skipChars)
{
    auto start = text.getCharPointer();
    for (int i = 0; i < skipChars && ! start.isEmpty(); ++i)
        ++start;
    return splitStateText (start.getAddress(), separator, maxTokens, skipEmpty);
}
juce::juce_wchar lastCharacter (const juce::String& text)
{
    const char* const start = text.toRawUTF8();
    const char* p = start + std::strlen (start);
    if (p == start)
        return 0;
    // Back over the continuation bytes of a multi-byte character.
    do
        --p;
    while (p > start && (static_cast<unsigned char> (*p) & 0xc0) == 0x80);
    return juce::CharPointer_UTF8 (p).getAndAdvance();
}
juce::String textOfUtf8 (const void* data, size_t size)
{
    juce::String text;
    if (size == 0)
        return text;
    text.preallocateBytes (size);
    auto* d = text.getCharPointer().getAddress();
    std::memcpy (d, data, size);
    d[size] = 0;
    return text;
}

} // namespace brimvale
