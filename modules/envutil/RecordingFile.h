#pragma once

// Writing a recorder take to disk (message or worker thread, never audio).

#include <juce_audio_formats/juce_audio_formats.h>

namespace brimvale::envutil
{
// The file `name` inside `folder` with `extension` (".wav" or ".flac") added
// when missing; no path can leave the folder: separators, drive colons and
// other illegal characters are dropped, leading dots and spaces stripped (so
// ".." and hidden names are refused). Returns File() when nothing is left.
// The result may name an existing folder; writing to it then fails.
juce::File resolveRecordingFile (const juce::File& folder, const juce::String& name, const juce::String& extension);

// Writes a two-channel WAV or FLAC file beside the destination and renames it
// into place, so a failed save never damages the file being replaced. Returns
// an empty text on success, else the reason: "no file was chosen", "there was
// nothing to write", "the file could not be written" (also for a destination
// that is a folder or sits in a folder that takes no new file), "writing
// failed". `flacQuality` is the FLAC writer's compression option index (0
// fastest .. 8 smallest).
juce::String writeRecordingFile (const juce::AudioBuffer<float>& take, double sampleRate, bool flac, int bits,
                                 const juce::File& folder, const juce::String& name, int flacQuality = 0);
} // namespace brimvale::envutil
