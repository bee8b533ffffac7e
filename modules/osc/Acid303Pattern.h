#pragma once

// The acid module's step pattern: up to four bars of sixteen steps, its text
// form in a patch ("A3P1 " and 64 groups of five characters) and the random
// line generator behind the panel's RANDOM button. Plain values; the
// generator is deterministic for a given random state.

#include "modules/osc/OscVoiceHelpers.h"

#include <array>
#include <cstdint>
#include <optional>

namespace brimvale
{
struct Acid303Step
{
    enum Kind : std::uint8_t
    {
        noteStep = 0,
        tieStep = 1,
        restStep = 2
    };

    std::int8_t note = 0;   // 0 = C .. 12 = the C above
    std::int8_t octave = 0; // -1, 0, +1
    bool accent = false;
    bool slide = false;
    std::uint8_t kind = noteStep;

    bool operator== (const Acid303Step& o) const noexcept
    {
        return note == o.note && octave == o.octave && accent == o.accent && slide == o.slide && kind == o.kind;
    }
    bool operator!= (const Acid303Step& o) const noexcept { return ! operator== (o); }
};

struct Acid303Pattern
{
    static constexpr int numSteps = 64;
    std::array<Acid303Step, numSteps> steps {};

    bool operator== (const Acid303Pattern& o) const noexcept { return steps == o.steps; }
    bool operator!= (const Acid303Pattern& o) const noexcept { return ! operator== (o); }
};

static_assert (sizeof (Acid303Pattern) == 320, "a pattern is 64 steps of five bytes");

Acid303Pattern makeDefaultAcid303Pattern();

juce::String formatAcid303PatternText (const Acid303Pattern& pattern);
std::optional<Acid303Pattern> parseAcid303PatternText (const juce::String& text);

// Style names as the panel shows them; a value outside 0..6 names the nearest end.
juce::String getAcid303StyleName (int style);

// The key names of the note lane, 0..12.
const juce::StringArray& getAcid303KeyNames();

// A new line of `bars` bars (the long-line styles 4..6 always make four).
// Every decision takes the next value of `random`, in a fixed order.
Acid303Pattern generateAcid303Pattern (Lcg48& random, int bars, int style);
} // namespace brimvale
