#pragma once

// The edit list of spectral resynthesis as people and patches see it: the
// one-line label of each edit on the card, and the text the list (with the
// card's current selection) is saved as. Message thread.
//
// State text: one line of XML, root "SpectralResynth" version 2; an "E" per
// edit with "op" (its name), "a" and "b" when not 0, an "R" per region (t0, t1,
// f0, f1 and an optional "shape" of "time,frequency" pairs) and an "N" per
// note point (t, f). Older texts hold "B" regions with a "keep" flag. The
// card's selection is not part of it.

#include "modules/spectral/ResynthModel.h"

#include <juce_core/juce_core.h>

namespace brimvale::spectral
{
// "delete", "keep", "gain", ... as stored.
juce::String editOpName (EditKind kind);
bool editOpFromName (const juce::String& name, EditKind& kind);

// "+" for values above 0, then the value in general notation (6 digits).
juce::String formatSigned (float value);

// "Gain +3 dB (2 regions)", "note A4: Unison 3 x 12 ct", ...
juce::String describeEdit (const EditStep& edit);

// Recomputes t0..f1 from an outline of three points or more; a shorter
// outline is dropped and the rectangle stays.
void updateRegionBounds (Region& region);

struct ResynthEditState
{
    EditList edits;
};

// Empty for no edits.
juce::String writeEditState (const ResynthEditState& state);
// Anything that is not such a text gives an empty state; edits with an
// unknown op are skipped, numbers that are not finite read as 0.
ResynthEditState readEditState (const juce::String& text);

Region readRegionXml (const juce::XmlElement& element);
} // namespace brimvale::spectral
