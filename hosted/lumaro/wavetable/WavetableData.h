#pragma once

// Binary data inside Lumaro's wavetable JSON: standard Base64 of
// little-endian samples.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace brvl_lumaro::wavetable_data
{
inline std::vector<uint8_t> fromBase64 (const std::string& text)
{
    juce::MemoryOutputStream out;
    if (! juce::Base64::convertFromBase64 (out, juce::String (text)))
        throw std::runtime_error ("Stored data is not valid Base64.");
    auto* bytes = static_cast<const uint8_t*> (out.getData());
    return { bytes, bytes + out.getDataSize() };
}

// Copies keep the reads aligned whatever the decoded buffer is; a
// remainder shorter than one value is dropped.
template <typename T>
std::vector<T> fromBytes (const std::vector<uint8_t>& bytes)
{
    std::vector<T> values (bytes.size() / sizeof (T));
    if (! values.empty())
        std::memcpy (values.data(), bytes.data(), values.size() * sizeof (T));
    return values;
}

inline std::string toBase64 (const void* data, size_t size)
{
    return juce::Base64::toBase64 (data, size).toStdString();
}

template <typename T>
std::string toBase64 (const std::vector<T>& values)
{
    return toBase64 (values.data(), values.size() * sizeof (T));
}
} // namespace brvl_lumaro::wavetable_data
