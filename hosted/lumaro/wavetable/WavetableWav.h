#pragma once

// A wavetable as a WAV file of 256 frames of 2048 samples (16-bit mono at
// 88.2 kHz, frame after frame) with a "clm " chunk whose text says the
// frame size and how an import should fade between frames, and the way
// back. Message thread (or any thread but the audio thread).

#include <juce_core/juce_core.h>

#include <memory>

namespace brvl_lumaro
{
class WavetableCreator;

namespace wavetableWav
{
constexpr int kFrames = 256;
constexpr int kFrameSize = 2048;
constexpr int kSampleRate = 88200;
// What the export writes into its "clm " chunk.
const char* clmText();

// Writes the creator's 256 export frames (the largest peak at full scale)
// through a temporary file that replaces `file` only when complete. An
// empty text on success, else why not.
juce::String write (WavetableCreator& creator, const juce::File& file);
// The bytes write() puts in a file.
juce::MemoryBlock toBytes (WavetableCreator& creator);

// The text of the first "clm " chunk of a RIFF WAVE image, empty without
// one (the scan never passes the RIFF length or the end of the bytes).
juce::String readClmText (const void* data, size_t size);
// The import's fade style for a "clm " text (3 when it says nothing), and
// the author it names between square brackets.
int fadeStyleFor (const juce::String& clm);
juce::String authorFor (const juce::String& clm);

// Builds the creator's table from the audio in `stream` (read whole, at
// most 2 GiB; a larger one is refused and `error` says so); the table is
// named `name` and takes the chunk's author. False (the table kept) when the
// audio is no usable sound.
bool import (WavetableCreator& creator, const juce::String& name, std::unique_ptr<juce::InputStream> stream,
             int loadStyle, std::string* error = nullptr);
} // namespace wavetableWav
} // namespace brvl_lumaro
