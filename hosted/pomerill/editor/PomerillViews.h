#pragma once

// Small helpers the workspace's windows share. Message thread only.

#include "hosted/pomerill/editor/PomerillKit.h"
#include "hosted/pomerill/engine/PomerillProcessor.h"

namespace brvl_pomerill::pomerillui::palette
{
// The workspace's fifteen colours under the names the windows' drawing is
// described by (the kit's own names for some of them differ).
const juce::Colour white { 0xffffffff }, black { 0xff000000 }, sage { 0xff628f88 }, slate { 0xff949da2 },
    rust { 0xff955e61 }, ink { 0xff10302c }, paper { 0xffe1f5f3 }, pine { 0xff3b5f55 }, moss { 0xff59867f },
    fern { 0xff406b61 }, deep { 0xff214847 }, lagoon { 0xff1a6358 }, accent { 0xff1fd5c9 }, mist { 0xff8ab2b2 },
    backdrop { 0xff136358 };
} // namespace brvl_pomerill::pomerillui::palette

namespace brvl_pomerill
{
// Pattern n, limited to 1..99.
inline Pattern& patternOf (PomerillProcessor& p, int n) { return p.song.patterns[(size_t) juce::jlimit (1, 99, n)]; }

inline void paintEmptyText (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& text)
{
    g.setColour (pomerillui::colours::lightTextColour.withAlpha (0.55f));
    g.setFont (juce::Font (13.0f));
    g.drawText (text, r, juce::Justification::centred, true);
}

// Half away from zero, as the grids snap.
inline double roundAway (double v) noexcept { return v < 0.0 ? -std::floor (-v + 0.5) : std::floor (v + 0.5); }
} // namespace brvl_pomerill
