#include "hosted/lumaro/state/ConfigStore.h"

#include "hosted/lumaro/state/NumberText.h"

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
    nlohmann::json copy = data;
    std::lock_guard<std::mutex> guard (store().lock);
    std::swap (store().data, copy);
}

void LoadSave::setConfigValue (const std::string& key, const nlohmann::json& value)
{
    std::lock_guard<std::mutex> guard (store().lock);
    if (! store().data.is_object())
        store().data = nlohmann::json::object();
    store().data[key] = value;
}

float LoadSave::getWindowSize()
{
    const float v = (float) readKey<double> ("window_size", 1.0, &nlohmann::json::is_number);
    return std::isnan (v) ? 0.25f : std::max (v, 0.25f);
}

bool LoadSave::getAnimateWidgets() { return readKey<bool> ("animate_widgets", true, &nlohmann::json::is_boolean); }
bool LoadSave::getHzFrequency() { return readKey<bool> ("hz_frequency", false, &nlohmann::json::is_boolean); }
std::string LoadSave::getAuthor() { return readKey<std::string> ("author", std::string(), &nlohmann::json::is_string); }

int LoadSave::compareVersions (const juce::String& a, const juce::String& b)
{
    juce::StringArray partsA = juce::StringArray::fromTokens (a, ".", "");
    juce::StringArray partsB = juce::StringArray::fromTokens (b, ".", "");
    const int count = std::max ({ partsA.size(), partsB.size(), 3 });
    for (int i = 0; i < count; ++i)
    {
        const int x = integerValue (partsA[i]), y = integerValue (partsB[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}
} // namespace brvl_lumaro
