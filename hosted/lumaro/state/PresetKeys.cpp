/*
 * Supplies the fixed key strings as JSON values and counts chosen keys in loaded JSON, with each
 * presence query passing through one helper.
 */
#include "hosted/lumaro/state/PresetKeys.h"

namespace brvl_lumaro
{
namespace
{
// The object test comes first, so arrays, strings and null settle at 0. A key stored with a null
// value still counts as 1.
std::size_t countKey (const nlohmann::json& value, const char* key) { return value.is_object() ? value.count (key) : 0; }
} // namespace

nlohmann::json reverbHighShelfGainKey() { return "reverb_high_shelf_gain"; }
nlohmann::json reverbDecayTimeKey() { return "reverb_decay_time"; }
nlohmann::json osc3TransposeKey() { return "osc_3_transpose"; }
nlohmann::json osc3LevelKey() { return "osc_3_level"; }
nlohmann::json fullNormalizeKey() { return "full_normalize"; }

std::size_t hasOsc1DistortionType (const nlohmann::json& settings) { return countKey (settings, "osc_1_distortion_type"); }
std::size_t hasSubTransposeQuantize (const nlohmann::json& settings) { return countKey (settings, "sub_transpose_quantize"); }
std::size_t hasInterpolationStyle (const nlohmann::json& component) { return countKey (component, "interpolation_style"); }
} // namespace brvl_lumaro
