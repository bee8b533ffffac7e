#pragma once

// Keeps values that are not finite numbers out of a processor's parameters
// and out of its audio arithmetic. JUCE reads a typed "nan" or "inf" as a
// number that passes every range clamp, and a NaN that reaches a delay index
// or a filter stays there for good.
//
// Threads: the text conversions run wherever JUCE converts text (the
// message thread); readFinite is for the audio thread.

#include "hosting/ParameterTreeGuard.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>

namespace brimvale::plugins
{
// A parameter's text-to-value conversion: the leading number of the text (a
// unit after it is fine) when it is a finite decimal, else what `current`
// gives (the value the parameter holds), so "nan" or letters typed into a
// value box change nothing.
inline std::function<float (const juce::String&)> finiteTextOrCurrent (std::function<float()> current)
{
    return [current = std::move (current)] (const juce::String& text) {
        const auto number = text.trim().initialSectionContainingOnly ("0123456789+-.eE");
        if (isFiniteDecimalText (number))
        {
            const float v = number.getFloatValue();
            if (std::isfinite (v))
                return v;
        }
        return current != nullptr ? current() : 0.0f;
    };
}

// A parameter's text-to-value conversion as JUCE's float parameter has it
// (String::getFloatValue: the leading number, "440 Hz" is 440, and 0 for a
// text without one, "" or "abc"), except that a text that reads as not a
// number ("nan") gives what `current` gives (the value the parameter holds):
// a NaN passes every range clamp into the raw value. An infinity ("inf",
// "1e39") is a number past the range, which the range clamps to its end.
inline std::function<float (const juce::String&)> leadingNumberOrCurrent (std::function<float()> current)
{
    return [current = std::move (current)] (const juce::String& text) {
        const float v = text.getFloatValue();
        if (! std::isnan (v))
            return v;
        return current != nullptr ? current() : 0.0f;
    };
}

// A float parameter whose typed text reads as leadingNumberOrCurrent reads
// it, the value kept being the parameter's own. `attributes` may carry a
// value-to-text function; its text-to-value function is replaced.
inline std::unique_ptr<juce::AudioParameterFloat>
makeLeadingNumberFloat (const juce::ParameterID& id, const juce::String& name, juce::NormalisableRange<float> range,
                        float defaultValue, juce::AudioParameterFloatAttributes attributes = {})
{
    auto self = std::make_shared<juce::AudioParameterFloat*> (nullptr);
    auto parameter = std::make_unique<juce::AudioParameterFloat> (
        id, name, range, defaultValue,
        attributes.withValueFromStringFunction (leadingNumberOrCurrent ([self] {
            return *self != nullptr ? (*self)->get() : 0.0f;
        })));
    *self = parameter.get();
    return parameter;
}

// The raw value of a parameter, or `fallback` (its default) when it is
// missing or not a finite number.
inline float readFinite (const std::atomic<float>* raw, float fallback) noexcept
{
    if (raw == nullptr)
        return fallback;
    const float v = raw->load (std::memory_order_relaxed);
    return std::isfinite (v) ? v : fallback;
}
} // namespace brimvale::plugins
