#pragma once

// User samples: reading an audio file into a cleaned-up mono sample (trimmed,
// peak 0.98, re-encoded as 24-bit FLAC or WAV for saving), decoding stored
// bytes again, proposing the sample settings (root key from the name or the
// detected pitch, loop or one-shot, loop start, crossfade) and building the
// playable wave of a sample with its loop seam found by correlation.
//
// Threads: loading and proposing on the message thread, decoding where a
// state is restored, building on the wave builder thread. Never the audio
// thread. Everything read from outside is bounded: the frames a header may
// claim by the bytes present and by 60 s at the file's rate.

#include "hosted/gullwind/engine/Wave.h"
#include "hosted/gullwind/engine/WaveSynthesis.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

namespace brvl_gullwind::gwnd
{
constexpr double minSampleRate = 4000.0, maxSampleRate = 400000.0;
constexpr double maxSampleSeconds = 60.0;

// Immutable once made; shared by user slots, jobs and the builder.
struct SampleData
{
    std::vector<float> samples; // mono
    double sampleRate = 44100.0;
    juce::MemoryBlock fileData; // the samples as a mono 24-bit FLAC (or WAV) file
    juce::String contentId;
    juce::String name;
};
using SamplePtr = std::shared_ptr<const SampleData>;

struct SampleSettings
{
    int root = 60;          // the note at which the sample plays at its own pitch
    int loop = 1;           // 1 loops, 0 plays once
    float loopStart = 0.5f; // fraction of the length, used up to 0.98
    float xfade = 80.0f;    // ms at the loop seam

    // Non-finite values become the defaults, the rest their ranges.
    SampleSettings sanitised() const noexcept;
    // Root and loop equal, loop start within 0.000001, crossfade within 0.0001.
    bool matches (const SampleSettings& other) const noexcept;
};

// One of these messages in `error` when it fails; when it loads, `error` is
// left as it was unless the user should know of the load (a WAV file read up
// to where it was cut short), so a caller starts from an empty text.
SamplePtr loadSampleFile (const juce::File& file, double maxSeconds, juce::String& error);
// Stored file bytes back into a sample; null when they do not hold one.
SamplePtr sampleDataFromBytes (const juce::MemoryBlock& bytes, const juce::String& name);
// The mono mix of up to `length` frames (of at most 8 channels), read in blocks.
bool readMono (juce::AudioFormatReader& reader, juce::int64 length, std::vector<float>& out);
bool encodeSample (const std::vector<float>& samples, double sampleRate, juce::MemoryBlock& block);
juce::String sampleContentId (const juce::MemoryBlock& block);

SampleSettings suggestSampleSettings (const SampleData& sample);
// The last note name in the text ("C4" = 60, "F#2", "Eb-1"), or -1.
int noteFromName (const juce::String& name);
// The fundamental in Hz of a window 30 % into the sample, or 0.
double detectPitch (const SampleData& sample, double sampleRate);
// The file name without its audio extensions (repeatedly), "Sample" when nothing is left.
juce::String sampleNameFromFile (const juce::File& file);

// At most one zone; a wave without zones for a sample under 64 samples, and
// null only when `shouldStop` gave up.
WavePtr buildSampleWave (const SampleData& sample, const SampleSettings& settings, const StopCheck& shouldStop = {});
} // namespace brvl_gullwind::gwnd
