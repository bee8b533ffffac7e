/*
 * Computes randomly changed parameter values and decides which parameters are left out of
 * mutation. mutate returns the new value and stores nothing; it picks its method by parameter
 * type, then by interval and scale. isMutationExcluded is a separate question that mutate does not
 * ask, so a caller has to put it first.
 */
#include "engine/ModuleInfo.h"

#include <cmath>

namespace
{
// Bell-shaped, mean 0, range -1.4 .. 1.4.
float centredRandom (juce::Random& random)
{
    float sum = 0.0f;
    for (int i = 0; i < 4; ++i)
        sum += random.nextFloat();
    return (sum - 2.0f) * 0.7f;
}

bool isOneOf (const juce::String& s, std::initializer_list<const char*> list)
{
    for (auto* item : list)
        if (s == item)
            return true;
    return false;
}
} // namespace

float ParamInfo::mutate (float value, float amount, juce::Random& random) const
{
    if (type == stepped || type == choice)
    {
        if (options.size() <= 1)
            return value;
        const float r = random.nextFloat();
        // At amount 1 a quarter of the calls draw a new option index, which may be the old one
        // again.
        if (amount * 0.25f > r)
            return (float) random.nextInt (options.size());
        return value;
    }
    if (type == button)
        return value;

    if (interval == 1.0f)
    {
        // With a range of 0 to 10, amount 0.5 and a draw of 0.9 the step is 0.9, rounded to 1;
        // smaller draws often round to no change.
        const float d = std::round (centredRandom (random) * amount * (max - min) * 0.2f);
        return juce::jlimit (min, max, value + d);
    }

    const bool logCase = logarithmic && min > 0.0f;
    float x;
    if (logCase)
        x = std::log (juce::jmax (value, min) / min) / std::log (max / min);
    else
        x = (value - min) / juce::jmax (max - min, 1.0e-9f);
    if (! std::isfinite (x))
        x = 0.0f;
    // The shift is made on a 0..1 position, at most 0.35 at amount 1. For 20 to 20000 on the log
    // scale, 200 sits at 1/3, and a shift of 0.1 gives about 399.
    const float y = juce::jlimit (0.0f, 1.0f, x + centredRandom (random) * amount * 0.25f);
    if (logCase)
        return min * std::pow (max / min, y);
    return min + (max - min) * y;
}

bool ModuleInfo::isMutationExcluded (const ParamInfo& p) const
{
    if (p.type == ParamInfo::button || p.rebuildsGraph || p.noMutation)
        return true;
    if (isOneOf (p.id, { "voices", "delay", "delayL", "delayR" }))
        return true;

    if (id == "io.midilearn")
        return isOneOf (p.id, { "source", "value", "active" });
    if (isOneOf (id, { "util.stepseq", "util.euclid", "util.arp" }))
        return isOneOf (p.id, { "chance", "ratchet", "hits" });
    if (id == "osc.basic")
        return p.id == "fmRatio";
    if (id == "filter.resonance")
        return p.id == "reactance";
    if (id == "osc.spectralresynth")
        return isOneOf (
            p.id, { "reassign", "fft", "hop", "window", "decim", "threshold", "maxPeaks", "minLen", "root", "fine" });
    if (id == "osc.acid303")
        return isOneOf (p.id,
                        { "play", "voiceMode", "bars", "tempo", "sync", "running", "transpose", "swing", "hookStyle" });
    return false;
}
