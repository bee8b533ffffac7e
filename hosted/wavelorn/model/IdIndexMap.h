#pragma once

// Id-to-index lookups keyed by the 64-bit FNV-1a hash of an id's bytes. A
// lookup hashes the bytes it is given and compares the stored id, so it works
// from a plain C string without building a temporary string and never
// allocates: safe on the audio thread once the map is built.

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace brvl_wavelorn
{

constexpr std::uint64_t fnv1aOffsetBasis = 14695981039346656037ull;
constexpr std::uint64_t fnv1aPrime = 1099511628211ull;

inline std::uint64_t fnv1a (const char* text) noexcept
{
    std::uint64_t h = fnv1aOffsetBasis;
    for (auto* p = reinterpret_cast<const unsigned char*> (text); *p != 0; ++p)
        h = (h ^ *p) * fnv1aPrime;
    return h;
}

class IdIndexMap
{
public:
    // Build time (message thread, or a one-time static): a later entry with
    // the same id replaces the earlier one.
    void add (const char* id, int index)
    {
        const auto h = fnv1a (id);
        for (auto& e : entries)
            if (e.hash == h && e.id == id)
            {
                e.index = index;
                return;
            }
        entries.push_back ({ h, index, std::string (id) });
        std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b) { return a.hash < b.hash; });
    }

    void add (const juce::String& id, int index) { add (id.toRawUTF8(), index); }

    void clear() { entries.clear(); }

    int find (const char* id) const noexcept
    {
        if (id == nullptr)
            return -1;
        const auto h = fnv1a (id);
        auto it = std::lower_bound (entries.begin(), entries.end(), h,
                                    [] (const Entry& e, std::uint64_t key) { return e.hash < key; });
        for (; it != entries.end() && it->hash == h; ++it)
            if (std::strcmp (it->id.c_str(), id) == 0)
                return it->index;
        return -1;
    }

    int find (const juce::String& id) const noexcept { return find (id.toRawUTF8()); }

    size_t size() const noexcept { return entries.size(); }

    bool hashesDistinct() const noexcept
    {
        for (size_t i = 1; i < entries.size(); ++i)
            if (entries[i].hash == entries[i - 1].hash)
                return false;
        return true;
    }

private:
    struct Entry
    {
        std::uint64_t hash;
        int index;
        std::string id;
    };
    std::vector<Entry> entries;
};

} // namespace brvl_wavelorn
