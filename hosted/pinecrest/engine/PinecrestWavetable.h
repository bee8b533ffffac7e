#pragma once

// The wavetables of the native oscillators: stacks of 2048-sample frames with
// eleven band-limited mip levels each, immutable once built, shared by
// reference count between the slot store, the audio thread and the voices.
// A user slot's table lives in the state tree as a "WAVETABLE" child whose
// "data" holds the raw frames (little-endian floats in juce::MemoryBlock's
// base-64 form); the mip levels are always rebuilt, never stored.
//
// Threads: building and the state forms run on the message thread (a full
// table costs thousands of transforms and 25 MB); `read` is audio-thread safe.

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace brvl_pinecrest
{
class Wavetable : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Wavetable>;

    static constexpr int frameSize = 2048;
    static constexpr int numLevels = 11;
    static constexpr int levelSize = frameSize + 1; // one guard sample
    static constexpr int frameStride = numLevels * levelSize;
    static constexpr int maxFrames = 256;
    static constexpr int maxDataBytes = maxFrames * frameSize * 4;

    const juce::String& getName() const noexcept { return name; }
    int getNumFrames() const noexcept { return numFrames; }
    const std::vector<float>& getFrames() const noexcept { return frames; }
    const float* getLevel (int frame, int level) const noexcept
    {
        return mip.data() + (size_t) frame * frameStride + (size_t) level * levelSize;
    }

    // One sample at shaped phase u (0..1), phase increment f (cycles per
    // sample) and frame position (0..1), by the oscillator's reading law.
    float read (float u, float f, float position) const noexcept;
    // The mip level the law picks for an increment.
    static int levelFor (float increment) noexcept;

    juce::ValueTree toValueTree (int slot) const;
    // Null when "data" does not decode or holds no whole frame.
    static Ptr fromValueTree (const juce::ValueTree& child);

private:
    friend Ptr makeWavetable (const juce::String&, std::vector<float>);
    Wavetable (const juce::String& n, int count, std::vector<float> raw);

    juce::String name;
    int numFrames = 0;
    std::vector<float> frames;
    std::vector<float> mip;
};

// Null when `frames` holds less than one whole frame; keeps at most 256.
Wavetable::Ptr makeWavetable (const juce::String& name, std::vector<float> frames);

// The slot a "WAVETABLE" child claims: "slot" clamped to 0..3, else "osc"
// clamped to 0..1 times 2, else 0.
int wavetableSlotOf (const juce::ValueTree& child);

// juce::MemoryBlock's base-64 text as little-endian floats, refused (false)
// when the stated count is not a positive number or the text holds fewer
// characters than it states; at most Wavetable::maxDataBytes are decoded, so
// a short text cannot ask for gigabytes.
bool decodeWavetableData (const juce::String& text, std::vector<float>& floats);
} // namespace brvl_pinecrest
