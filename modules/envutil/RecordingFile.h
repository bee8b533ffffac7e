#pragma once

// Writing a recorder take to disk (message or worker thread, never audio).

#include <juce_audio_formats/juce_audio_formats.h>

namespace brimvale::envutil
{
// Writes a two-channel WAV or FLAC file to `target`, exactly the file
// chosen: its name is neither changed nor given an extension. The file is
// written beside the destination and renamed into place, so a failed save
// never damages the file being replaced. Returns an empty text on success,
// else the reason: "no file was chosen", "there was nothing to write", "the
// file could not be written" (also for a destination that is a folder or sits
// in a folder that takes no new file), "writing failed". `flacQuality` is the
// FLAC writer's compression option index (0 fastest .. 8 smallest).
juce::String writeRecordingFile (const juce::AudioBuffer<float>& take, double sampleRate, bool flac, int bits,
                                 const juce::File& target, int flacQuality = 0);

// The same for the file `name` in `folder` (no file for an empty folder or name).
juce::String writeRecordingFile (const juce::AudioBuffer<float>& take, double sampleRate, bool flac, int bits,
                                 const juce::File& folder, const juce::String& name, int flacQuality = 0);
} // namespace brimvale::envutil
