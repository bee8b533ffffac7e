#pragma once

// The upright voicings of the piano model and the descriptor builder shared
// by the piano types.

#include "engine/ModuleInfo.h"
#include "modules/physical/PianoModel.h"

#include <array>

namespace brimvale::physical
{
using PianoVoicingTable = std::array<double, pianoVoicingSize>;

const PianoVoicingTable& getFeltVoicing();
const PianoVoicingTable& getMidVoicing();
const PianoVoicingTable& getHardVoicing();
const PianoVoicingTable& getGrandClearVoicing();
const PianoVoicingTable& getGrandFeltVoicing();

// The shared piano descriptor: id, name, the type's own text (the shared text
// is appended), sort order, listed flag, "after" default and "partials"
// default index.
ModuleInfo makePianoInfo (const juce::String& id, const juce::String& name, const juce::String& ownText,
                          int sortOrder, bool listed, float afterDefault, int partialsDefault);
} // namespace brimvale::physical
