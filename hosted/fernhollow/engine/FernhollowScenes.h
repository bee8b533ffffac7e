#pragma once

// The built-in scenes: named settings of the parameters for the day, some
// with a smaller set of night values that "Time of Day" morphs towards.
// Built once on first use (thread-safe) and never changed.

#include <juce_core/juce_core.h>

#include <vector>

namespace brvl_fernhollow
{
struct SceneSetting
{
    const char* id;
    float value; // plain: a choice's index, an int's value, a bool as 0 or 1
};

struct FactoryScene
{
    juce::String name;
    std::vector<SceneSetting> daySettings;
    std::vector<SceneSetting> nightSettings;
};

// The scenes sorted by name (code-point order).
const std::vector<FactoryScene>& factoryScenes();
} // namespace brvl_fernhollow
