#pragma once

// Tests run once per registered module type, so that the runner spreads them:
//   INSTANTIATE_TEST_SUITE_P (Name, Fixture, ::testing::ValuesIn (registeredTypeIds()), typeTestName);

#include "engine/ModuleRegistry.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace brimvale::test
{
inline std::vector<juce::String> registeredTypeIds()
{
    std::vector<juce::String> ids;
    for (const auto& entry : getModuleRegistry())
        ids.push_back (entry.info.id);
    return ids;
}

inline juce::String typeIdentifierOf (const juce::String& id)
{
    juce::String name;
    for (auto c : id)
        name << (juce::CharacterFunctions::isLetterOrDigit (c) ? juce::String::charToString (c) : juce::String ("_"));
    return name;
}

// The type's id with its punctuation as underscores; ids differing only in
// punctuation still get names of their own.
inline std::string typeTestName (const ::testing::TestParamInfo<juce::String>& info)
{
    // Every parameterised suite names all its cases when the program starts,
    // so the identifiers are counted once rather than per case.
    static const auto counts = []
    {
        std::map<std::string, int> seen;
        for (const auto& entry : getModuleRegistry())
            ++seen[typeIdentifierOf (entry.info.id).toStdString()];
        return seen;
    }();
    const auto name = typeIdentifierOf (info.param).toStdString();
    const auto found = counts.find (name);
    return found != counts.end() && found->second > 1 ? name + "_" + std::to_string (info.index) : name;
}
} // namespace brimvale::test
