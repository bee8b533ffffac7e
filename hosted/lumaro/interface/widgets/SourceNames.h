#pragma once

// The name a modulation source or control shows in menus and on its
// button: "aftertouch" reads "After Touch", "lfo_1" reads "Lfo 1".

#include <juce_core/juce_core.h>

#include <string>

namespace brvl_lumaro
{
std::string getUiSourceDisplayName (const std::string& name);
// A source or control name as the modulation matrix, the amount knobs and
// the source buttons show it: every "control_" left out, so
// "macro_control_1" reads "Macro 1".
juce::String formatModulationSourceName (const juce::String& name);
} // namespace brvl_lumaro
