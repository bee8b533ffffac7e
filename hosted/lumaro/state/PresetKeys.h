#pragma once

// The fixed keys the preset upgrade and the wavetable reader and writer
// build and look for.

#include <nlohmann/json.hpp>

#include <cstddef>

namespace brvl_lumaro
{
// JSON string values holding the key text.
nlohmann::json reverbHighShelfGainKey(); // replaces the old "reverb_damping" destination
nlohmann::json reverbDecayTimeKey();     // replaces the old "reverb_feedback" destination
nlohmann::json osc3TransposeKey();       // replaces the old "sub_transpose" destination
nlohmann::json osc3LevelKey();           // replaces the old "sub_level" destination
nlohmann::json fullNormalizeKey();       // the wavetable writer's normalisation flag

// How many entries of that key the value holds: 0 or 1, and 0 for anything
// that is not an object.
std::size_t hasOsc1DistortionType (const nlohmann::json& settings);
std::size_t hasSubTransposeQuantize (const nlohmann::json& settings);
std::size_t hasInterpolationStyle (const nlohmann::json& component);
} // namespace brvl_lumaro
