#pragma once

// Bank files of our own for Wavelorn's import tests: the chunk of a VST2
// bank, where every parameter is a column of values (or of texts), one per
// program, and the bank file around it.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>
#include <algorithm>
#include <iterator>

namespace WavelornBankFixtures
{
using Bytes = std::vector<std::uint8_t>;

inline void append32be (Bytes& b, std::uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        b.push_back ((std::uint8_t) (v >> s));
}

inline void append32le (Bytes& b, std::uint32_t v)
{
    for (int s = 0; s <= 24; s += 8)
        b.push_back ((std::uint8_t) (v >> s));
}

// The chunk of a VST2 bank: `names` programs, `entries` columns of numbers,
// except the columns in `texts`, which hold one text per program (entry 44
// names oscillator 3's own waveform file).
inline Bytes bankChunk (const juce::StringArray& names, std::uint32_t entries = 246,
                        const std::map<std::uint32_t, juce::StringArray>& texts = {})
{
    Bytes c { '/', 'C', '/', 0, 0, 0, 0, 0, 'F', 's', 'C', 'a' };
    append32le (c, 1);
    append32le (c, (std::uint32_t) names.size());
    for (const auto& name : names)
    {
        c.push_back ((std::uint8_t) name.length());
        c.insert (c.end(), name.toRawUTF8(), name.toRawUTF8() + name.length());
    }
    append32le (c, entries);
    for (std::uint32_t e = 0; e < entries; ++e)
    {
        if (const auto text = texts.find (e); text != texts.end())
        {
            append32le (c, 2);
            append32le (c, (std::uint32_t) names.size());
            for (int p = 0; p < names.size(); ++p)
            {
                const auto t = text->second[p];
                const auto bytes = (std::uint8_t) std::strlen (t.toRawUTF8());
                c.push_back (bytes);
                c.insert (c.end(), t.toRawUTF8(), t.toRawUTF8() + bytes);
            }
            continue;
        }
        append32le (c, 0);
        append32le (c, (std::uint32_t) names.size());
        for (int p = 0; p < names.size(); ++p)
        {
            float v = (float) ((e * 7 + (std::uint32_t) p * 3) % 100) / 100.0f;
            std::uint32_t bits;
            std::memcpy (&bits, &v, 4);
            append32le (c, bits);
        }
    }
    return c;
}

inline Bytes fxb (const Bytes& chunk, std::int64_t statedSize = -1)
{
    Bytes f (160, 0);
    std::memcpy (f.data(), "CcnK", 4);
    std::memcpy (f.data() + 8, "FBCh", 4);
    std::memcpy (f.data() + 16, "VIPR", 4);
    const auto size = statedSize >= 0 ? (std::uint32_t) statedSize : (std::uint32_t) chunk.size();
    for (int i = 0; i < 4; ++i)
        f[(size_t) (156 + i)] = (std::uint8_t) (size >> (24 - 8 * i));
    std::copy (chunk.begin(), chunk.end(), std::back_inserter (f));
    return f;
}

inline juce::File write (const juce::File& folder, const juce::String& name, const Bytes& bytes)
{
    auto file = folder.getChildFile (name);
    file.getParentDirectory().createDirectory();
    file.replaceWithData (bytes.data(), bytes.size());
    return file;
}

inline juce::File write (const juce::File& folder, const juce::String& name, const juce::String& text)
{
    auto file = folder.getChildFile (name);
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
    return file;
}
} // namespace WavelornBankFixtures
