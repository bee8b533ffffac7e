/*
 * Holds one JSON configuration in memory for the whole process, with typed getters that fall back
 * to defaults, and compares version strings. Access to the data goes through one mutex, and
 * readers work on a copy taken under it.
 */
#include "hosted/lumaro/state/ConfigStore.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace brvl_lumaro
{
namespace
{
struct Store
{
    std::mutex lock;
    nlohmann::json data;
};
Store& store()
{
    static Store s;
    return s;
}

// The type test comes before get, which would throw on a mismatch: a "window_size" stored as text
// gives the fallback 1.0.
template <typename T>
T readKey (const char* key, T fallback, bool (nlohmann::json::*isType)() const noexcept)
{
    const nlohmann::json data = LoadSave::getConfigJson();
    if (data.is_object() && data.contains (key) && (data[key].*isType)())
        return data[key].get<T>();
    return fallback;
}
} // namespace

nlohmann::json LoadSave::getConfigJson()
{
    std::lock_guard<std::mutex> guard (store().lock);
    return store().data;
}

void LoadSave::setConfigJson (const nlohmann::json& data)
{
    // Copied before locking and swapped under the lock. The old data is freed after the guard is
    // released, as copy was declared first.
    nlohmann::json copy = data;
    std::lock_guard<std::mutex> guard (store().lock);
    std::swap (store().data, copy);
}

void LoadSave::setConfigValue (const std::string& key, const nlohmann::json& value)
{
    std::lock_guard<std::mutex> guard (store().lock);
    // Indexing an array or a number by key would throw, so other content is replaced by an empty
    // object.
    if (! store().data.is_object())
        store().data = nlohmann::json::object();
    store().data[key] = value;
}

float LoadSave::getWindowSize()
{
    const float v = (float) readKey<double> ("window_size", 1.0, &nlohmann::json::is_number);
    // std::max would return a NaN given as its first argument, hence the separate test.
    return std::isnan (v) ? 0.25f : std::max (v, 0.25f);
}

bool LoadSave::getAnimateWidgets() { return readKey<bool> ("animate_widgets", true, &nlohmann::json::is_boolean); }
bool LoadSave::getHzFrequency() { return readKey<bool> ("hz_frequency", false, &nlohmann::json::is_boolean); }
std::string LoadSave::getAuthor() { return readKey<std::string> ("author", std::string(), &nlohmann::json::is_string); }

// "1.10" is newer than "1.9", and "1.0" equals "1".
int LoadSave::compareVersions (const juce::String& a, const juce::String& b)
{
    // Part by part from the left: a part holding anything but digits counts
    // as 0, a missing one too. Digit runs compare by value at any length.
    auto number = [] (const juce::String& part) {
        // Without leading zeros "007" is "7", and "0" is empty like a missing part.
        const juce::String digits = part.containsOnly ("0123456789") ? part.trimCharactersAtStart ("0") : juce::String();
        return digits;
    };
    juce::String x = a.trim(), y = b.trim();
    while (x.isNotEmpty() || y.isNotEmpty())
    {
        const int dotX = x.indexOfChar ('.'), dotY = y.indexOfChar ('.');
        const juce::String p = number (dotX < 0 ? x : x.substring (0, dotX));
        const juce::String q = number (dotY < 0 ? y : y.substring (0, dotY));
        // Without leading zeros, the longer run is the larger number; at equal length, text order
        // is numeric order.
        if (p.length() != q.length())
            return p.length() < q.length() ? -1 : 1;
        if (const int order = p.compare (q); order != 0)
            return order < 0 ? -1 : 1;
        x = dotX < 0 ? juce::String() : x.substring (dotX + 1).trim();
        y = dotY < 0 ? juce::String() : y.substring (dotY + 1).trim();
    }
    return 0;
}
} // namespace brvl_lumaro
