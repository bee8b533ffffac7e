// Brings wavetable documents of older versions to the current form before
// they are read; the "version" key itself is kept.

#include "hosted/lumaro/wavetable/WavetableModel.h"

#include "hosted/lumaro/wavetable/WavetableData.h"

#include "hosted/lumaro/engine/SampleCodes.h"
#include "hosted/lumaro/state/ConfigStore.h"

#include <functional>
#include <stdexcept>

namespace brvl_lumaro
{
namespace
{
using json = nlohmann::json;
using namespace wavetable_data;

// The index is the number an old document stores as a component's type, so the order has to stay
// as it is: 2 becomes "Audio File Source". The range 0 to 8 checked in updateJson must match these
// nine entries.
constexpr const char* kOldTypeNames[] = { "Wave Source",  "Line Source", "Audio File Source",
                                          "Phase Shift",  "Wave Window", "Frequency Filter",
                                          "Slew Limiter", "Wave Folder", "Wave Warp" };
// A line generator holds at most 100 points; the upgrade adds two.
constexpr int kMaxOldLinePoints = 98;

// Visits the components in a copy of the groups and stores the copy at the end, so a visit that
// throws leaves the document's groups as they were. A missing or null list counts as empty, and an
// empty list is stored as null, so "groups" exists afterwards even where it was absent.
void forEachComponent (json& document, const std::function<void (json&)>& visit)
{
    json groups = json::array();
    if (document.contains ("groups") && ! document["groups"].is_null())
        groups = document["groups"];
    for (auto& group : groups)
    {
        json components = json::array();
        if (group.contains ("components") && ! group["components"].is_null())
            components = group["components"];
        for (auto& component : components)
            visit (component);
        group["components"] = components.empty() ? json() : components;
    }
    document["groups"] = groups.empty() ? json() : groups;
}

// Closes each keyframe's line with a point at x = 0 and one at x = 1 and stores the result under
// "line"; the old "points" and "powers" stay beside it. The stored count rises even when there are
// no keyframes.
void upgradeLineSource (json& component)
{
    const int n = readInteger (required (component, "num_points"), 1, kMaxOldLinePoints, "line point count");
    component["num_points"] = n + 2;
    if (! component.contains ("keyframes") || component["keyframes"].is_null())
        return;
    for (auto& keyframe : component["keyframes"])
    {
        const json& points = required (keyframe, "points");
        const json& powers = required (keyframe, "powers");
        // Points are x, y pairs with one power each, so n = 3 needs 6 numbers and 3 powers.
        // Surplus entries are ignored.
        if (points.size() < (size_t) (2 * n) || powers.size() < (size_t) n)
            throw std::runtime_error ("A line source keyframe is shorter than its point count.");
        json newPoints = json::array(), newPowers = json::array();
        const float x0 = readFloat (points[0], "line"), y0 = readFloat (points[1], "line");
        const float xl = readFloat (points[(size_t) (2 * n - 2)], "line"),
                    yl = readFloat (points[(size_t) (2 * n - 1)], "line");
        // The line continues from the last point to the first one a period later, at x0 + 1. w is
        // that gap and y the height where it crosses x = 1. With first point (0.25, 1) and last
        // (0.75, -1), w = 0.5 and y = -1 + 2 * 0.25 / 0.5 = 0. Points at 0 and 1 leave no gap to
        // divide by, so the mean is taken.
        const float w = x0 - xl + 1.0f;
        const float y = w < 0.001f ? (y0 + yl) / 2.0f : yl + (y0 - yl) * (1.0f - xl) / w;
        // Heights move from -1..1 to 0..1, here and for the old points in the loop: 0 becomes 0.5.
        const float wrap = y * 0.5f + 0.5f;
        newPoints.push_back (0.0);
        newPoints.push_back ((double) wrap);
        newPowers.push_back (0.0);
        for (int i = 0; i < n; ++i)
        {
            newPoints.push_back ((double) readFloat (points[(size_t) (2 * i)], "line"));
            newPoints.push_back ((double) (readFloat (points[(size_t) (2 * i + 1)], "line") * 0.5f + 0.5f));
            newPowers.push_back ((double) readFloat (powers[(size_t) i], "line"));
        }
        // Same height as the point at x = 0, so the cycle ends where it starts.
        newPoints.push_back (1.0);
        newPoints.push_back ((double) wrap);
        newPowers.push_back (0.0);
        keyframe["line"] = json { { "name", "Linear" },
                                  { "smooth", false },
                                  { "points", newPoints },
                                  { "powers", newPowers },
                                  { "num_points", n + 2 } };
    }
}
} // namespace

json WavetableCreator::updateJson (json data)
{
    if (! data.is_object())
        return data;
    // A missing or non-text version counts as 0.0.0, older than every limit below.
    const juce::String version = data.contains ("version") && data["version"].is_string()
                                     ? juce::String (data["version"].get<std::string>())
                                     : juce::String ("0.0.0");
    auto olderThan = [&version] (const char* v) { return LoadSave::compareVersions (version, v) < 0; };

    // Has to run first: the later steps pick components by type name and would not match a number.
    if (olderThan ("0.3.3"))
        forEachComponent (data, [] (json& component) {
            component["type"] = kOldTypeNames[readInteger (required (component, "type"), 0, 8, "component type")];
        });

    if (olderThan ("0.3.7"))
        forEachComponent (data, [] (json& component) {
            if (component.value ("type", json()) != "Audio File Source" || ! component.contains ("audio_file"))
                return;
            // The stored bytes go from four to two per sample, so a 16 byte recording of 4 samples
            // becomes 8 bytes.
            const auto floats = fromBytes<float> (fromBase64 (component["audio_file"].get<std::string>()));
            std::vector<int16_t> pcm (floats.size());
            floatToInt16 (pcm.data(), floats.data(), (int) floats.size());
            component["audio_file"] = toBase64 (pcm);
        });

    if (olderThan ("0.3.8"))
        data["remove_all_dc"] = false;

    // Applies from 0.3.7 up to but not including 0.3.9, for instance to 0.3.8. A 0.3.6 document
    // keeps its "wave_data" untouched, since reading float bytes as 16-bit samples would give
    // twice as many meaningless values.
    if (! olderThan ("0.3.7") && olderThan ("0.3.9"))
        forEachComponent (data, [] (json& component) {
            const json type = component.value ("type", json());
            if ((type != "Wave Source" && type != "Shepard Tone Source") || ! component.contains ("keyframes")
                || component["keyframes"].is_null())
                return;
            for (auto& keyframe : component["keyframes"])
            {
                if (! keyframe.contains ("wave_data"))
                    continue;
                const auto pcm = fromBytes<int16_t> (fromBase64 (keyframe["wave_data"].get<std::string>()));
                std::vector<float> floats (pcm.size());
                int16ToFloat (floats.data(), pcm.data(), (int) pcm.size());
                keyframe["wave_data"] = toBase64 (floats);
            }
        });

    if (olderThan ("0.4.7"))
        data["full_normalize"] = false;

    if (olderThan ("0.7.7"))
        forEachComponent (data, [] (json& component) {
            if (component.value ("type", json()) == "Line Source")
                upgradeLineSource (component);
        });
    return data;
}
} // namespace brvl_lumaro
