#pragma once

// Reading Lumaro's wavetable JSON: numbers checked before they are
// converted, and binary data as standard Base64 of little-endian samples.

#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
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

// A stored setting of any whole value the int range holds.
inline int readStoredInteger (const nlohmann::json& value, const char* what)
{
    return readInteger (value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), what);
}

// A number a document may hold for a value the model keeps in double
// precision; anything past 1e30 (or not a number) ends the load.
inline double readDouble (const nlohmann::json& value, const char* what)
{
    const double number = value.get<double>();
    if (! (std::abs (number) <= 1.0e30))
        throw std::runtime_error (std::string ("The wavetable's ") + what + " is not a usable number.");
    return number;
}

inline float readFloat (const nlohmann::json& value, const char* what) { return (float) readDouble (value, what); }

// Standard Base64 ("=" as fill). Decoding stops at the first character
// outside the alphabet, the fill included; the bytes decoded before it are
// kept and a last group of fewer than 8 bits is dropped.
inline std::vector<uint8_t> fromBase64 (const std::string& text)
{
    auto digit = [] (char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    };
    std::vector<uint8_t> bytes;
    bytes.reserve (text.size() / 4 * 3 + 3);
    uint32_t bits = 0;
    int count = 0;
    for (char c : text)
    {
        const int d = digit (c);
        if (d < 0)
            break;
        bits = (bits << 6) | (uint32_t) d;
        count += 6;
        if (count >= 8)
        {
            count -= 8;
            bytes.push_back ((uint8_t) ((bits >> count) & 0xffu));
        }
    }
    return bytes;
}

// A key the reader needs: when it is missing this is null, whose conversion
// raises the JSON library's type error ("type must be number, but is null").
inline const nlohmann::json& required (const nlohmann::json& data, const char* key)
{
    static const nlohmann::json absent;
    if (data.is_object())
        if (const auto it = data.find (key); it != data.end())
            return *it;
    return absent;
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
