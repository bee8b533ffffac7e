#pragma once

// The volume curve drawn over a lane's own sample, and the sample itself with
// its loaders and its stored text.
//
// Threads: curves are plain values, copied anywhere. A SampleData never
// changes once built; it is shared read-only through a shared pointer
// between the message thread and the voices. The loaders and the encoder run
// on the message thread only (they read files and allocate).

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <vector>

namespace brvl_bayrhythm
{
struct Curve
{
    static constexpr int maxPoints = 16;

    int count = 2;
    float x[maxPoints] = { 0.0f, 1.0f };
    float y[maxPoints] = { 1.0f, 1.0f };

    // Gain at x (0..1, the fraction of the played length).
    float evaluate (float position) const noexcept;
    // 2..16 points, all inside 0..1, x ascending from 0 to 1.
    void normalise() noexcept;
    juce::String toText() const;
    // Nothing when fewer than two points can be read. Only the first 1024
    // characters are read.
    static std::optional<Curve> fromText (const juce::String& text);
    // 0 "Flat", 1 "Fade", 2 "Punch", 3 "Gate", 4 "Swell" (clamped).
    static Curve makePreset (int preset) noexcept;

    // The flat curve of two points at full gain.
    bool isDefault() const noexcept;
    bool operator== (const Curve& other) const noexcept;
};

struct SampleData
{
    std::vector<float> left;
    std::vector<float> right; // empty for mono
    double sampleRate = 44100.0;

    int frames() const noexcept { return (int) left.size(); }

    // At most two channels, 2 frames or more at 1 kHz..400 kHz; values made
    // finite and kept within -4..4. Trimming keeps the sound from its first
    // to its last frame above -70 dB plus 5 ms.
    static std::shared_ptr<const SampleData> fromAudio (const juce::AudioBuffer<float>& buffer, double rate,
                                                        bool trim);
    static juce::AudioBuffer<float> toAudioBuffer (const SampleData& sample);
};

using SamplePtr = std::shared_ptr<const SampleData>;

// At most the first 10 s of an audio file the user chose, trimmed.
SamplePtr loadSampleFile (const juce::File& file);
// The stored form: a 16-bit FLAC (else WAV) file in standard Base64.
juce::String encodeSampleText (const SampleData& sample);
SamplePtr decodeSampleText (const juce::String& text);
} // namespace brvl_bayrhythm
