#pragma once

// Short knob labels of Lumaro's canvas modules, the seed text parser and
// the seed dialog's confirmation.

#include "hosted/lumaro/state/ParameterDetails.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <string>

namespace brvl_lumaro
{
// A label of a few characters for a control-name suffix ("cutoff", "dry_wet").
juce::String shortControlLabel (const std::string& suffix, const ValueDetails& details);
int shortLabelCount();

// "0x1A2B", "1a2b", "6699" or "Random seed: 0x4"; the result has 31 bits.
std::optional<unsigned> parseSeedText (const juce::String& text);

// The random-seed button of the canvas cards.
class SeedDice : public juce::Component
{
public:
    std::function<void (unsigned)> onSeed;

    // Calls the callback when one is set.
    void applySeed (unsigned seed)
    {
        if (onSeed)
            onSeed (seed);
    }
};

// The seed dialog's result: only the confirming button (1) on a dice that
// still exists applies a parsable text.
void applySeedDialogResult (int result, juce::Component::SafePointer<SeedDice> dice, const juce::String& text);
} // namespace brvl_lumaro
