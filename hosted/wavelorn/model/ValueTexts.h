#pragma once

// The texts of the patch parameters' values (envelope times in ms, cutoffs in
// Hz, semitones, pattern names ...) and the reading of a typed text back as a
// number. The modelled engine shapes some parameters differently; its texts
// take precedence while it is the engine in use. Pure functions apart from
// the flag that says which engine plays, safe from any thread.

#include "hosted/wavelorn/model/PatchParameterTable.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace brvl_wavelorn
{

// Whether the modelled engine rendered the latest block anywhere in the
// process. Each processor also keeps a flag of its own, which its host
// parameters' texts read, so two instances on different engines each show
// their own texts.
std::atomic<bool>& originalEngineActive() noexcept;

// The native text, after the modelled one while `original` is set; empty
// when no rule names the parameter.
juce::String getValueText (const juce::String& id, int value, bool original);
juce::String getValueText (const juce::String& id, int value); // by the process-wide flag
juce::String getOriginalValueText (const juce::String& id, int value);

struct ParameterTextDescriptor
{
    juce::String id;
    PatchParameterKind kind = PatchParameterKind::plain;
    int maxValue = 127;
};

// Always a text: the rules above, else a generic one by the row's kind.
juce::String getParameterText (const ParameterTextDescriptor& row, int value, bool original);
juce::String getParameterText (const ParameterTextDescriptor& row, int value);

// A typed number: "2.5k" is 2500, "1.2 s" is 1200 (ms), "300 ms" is 300;
// NaN when the text does not start like a number.
double parseValueText (const juce::String& text);

// The value in minValue .. maxValue whose text is `text`, else the one whose
// text reads as the number nearest to it, else the text's leading integer.
int valueFromText (const PatchParameterDef& row, const juce::String& text, bool original);

} // namespace brvl_wavelorn
