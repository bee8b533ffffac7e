#pragma once

// Small helpers the workspace's windows share. Message thread only.

#include "hosted/pomerill/editor/PomerillKit.h"
#include "hosted/pomerill/engine/PomerillProcessor.h"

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
