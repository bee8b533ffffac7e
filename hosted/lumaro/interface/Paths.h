#pragma once

// Lumaro's icon glyphs as vector paths in a unit box (x 0 left to 1 right,
// y 0 top to 1 bottom). Outlines are stroked into filled shapes; most
// icons add zero-length corner marks so their bounds span the whole box.

#include <juce_graphics/juce_graphics.h>

namespace brvl_lumaro
{
namespace Paths
{
// Zero-length marks at (0, 0) and (1, 1), so fitting the path into a
// rectangle keeps its place in the unit box.
void addUnitBoxCorners (juce::Path& path, float thickness = 0.2f);

juce::Path logo();
juce::Path prev();
juce::Path next();
juce::Path dragArrows();
juce::Path menu();
juce::Path menuSnapped (int width);
juce::Path exitX();
juce::Path keyboard();
juce::Path save();
juce::Path loop();
juce::Path bounce();
juce::Path stereo();
juce::Path randomPhase();
juce::Path pencil();
juce::Path halfSinCurve();
juce::Path paintBrush();
juce::Path lowPass (float strokeWidth = 0.1f);
juce::Path highPass();
// The high-pass shape stroked at another width (the equalizer's mode icon).
juce::Path highPassOfWidth (float strokeWidth);
juce::Path midBand();
juce::Path leftArrow();
juce::Path rightArrow();
juce::Path bandPeak();
juce::Path comb();
juce::Path notch();
juce::Path peak();
juce::Path wideBand();
} // namespace Paths
} // namespace brvl_lumaro
