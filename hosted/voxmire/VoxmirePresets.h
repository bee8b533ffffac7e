#pragma once

// Voxmire's four colour palettes, its ".xmpreset" files and the two curve
// tools of its editor. The file and curve operations take the processor and
// a juce::File, so they run (and are tested) without a window.
//
// Threads: message thread. The curve tools write single points (relaxed
// atomics) while the audio thread may read them.

#include "hosted/voxmire/VoxmireProcessor.h"

#include <juce_core/juce_core.h>

namespace brvl_voxmire
{
struct VoxmirePalette
{
    juce::uint32 background, panel, displayBackground, accent, highlight, control, track, peak, barTop, text,
        labelText, grid, badgeFill, badgeText;
};

// 1 Green Black, 3 Brown White, 4 Blue White; anything else Green White.
const VoxmirePalette& paletteFor (int paletteIndex) noexcept;
const juce::StringArray& paletteNames();

// The preset text: the state tree with "paletteIndex" set and both curves,
// written by JUCE's XML writer on its default format.
juce::String presetText (VoxmireAudioProcessor& processor, int paletteIndex);

// Writes the preset to `file` exactly as named (the caller has given it its
// extension). Empty on success, else a sentence for the user.
juce::String savePresetFile (VoxmireAudioProcessor& processor, const juce::File& file, int paletteIndex);

// Reads a preset into the processor: curves (a missing point takes its
// default), parameters (a missing one its default) and properties, the
// file's "paletteIndex" as it stands among them. Nothing changes unless the
// whole file reads. Returns the file's palette index (2 when missing, else
// held to 1..4), or 0 when nothing was loaded.
int loadPresetFile (VoxmireAudioProcessor& processor, const juce::File& file, juce::String* error = nullptr);

// Each of the first n bands (n = the band count): a width of 0, 0.5 or
// anything in [0, 1), a volume of 0, 1 or anything in [0, 1.2).
void randomizeCurves (VoxmireAudioProcessor& processor, juce::Random& random);
// Both curves: each inner band of the first n becomes the mean of its two
// neighbours (kernel 1/2, 0, 1/2); nothing below 3 bands.
void smoothCurves (VoxmireAudioProcessor& processor);
} // namespace brvl_voxmire
