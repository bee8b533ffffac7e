#pragma once

// Reading Lumaro's wavetable JSON: numbers checked before they are
// converted, and binary data as standard Base64 of little-endian samples.

#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace brvl_lumaro::wavetable_data
{
// A number in lo..hi (an integer or a float, truncated); anything else
// ends the load. Converting an out-of-range float would be undefined.
inline int readInteger (const nlohmann::json& value, int lo, int hi, const char* what)
{
    const double number = value.get<double>();
    if (! (number >= (double) lo && number < (double) hi + 1.0))
        throw std::runtime_error (std::string ("The wavetable's ") + what + " is out of range.");
    return (int) number;
}

inline float readFloat (const nlohmann::json& value, const char* what)
{
    const double number = value.get<double>();
    if (! (std::abs (number) <= 1.0e30))
        throw std::runtime_error (std::string ("The wavetable's ") + what + " is not a usable number.");
    return (float) number;
}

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
