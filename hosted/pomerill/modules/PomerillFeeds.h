#pragma once

// The three module types that exist only inside the song workspace's inner
// patch: a slot's note feed, a track's audio feed and a track's meter stage.
// The workspace fills the feeds on the audio thread before the inner patch
// runs its block; nothing here allocates.

#include "engine/RunAhead.h"
#include "engine/SynthModule.h"

#include <limits>

namespace brvl_pomerill
{
struct NoteEvent
{
    int offset = 0;
    int note = -1;
    float velocity = 0.85f;
    bool on = false;
};

// Its only output is the MIDI it hands out: its audio frames stay silent, so
// the patch may run them a stretch at a time.
class PomerillNoteFeed : public brimvale::SynthModule, public brimvale::RunsAhead
{
public:
    static constexpr int capacity = 512;

    void beginBlock() override { sampleInBlock = 0; }
    bool producesMidi() const override { return true; }
    bool isMidiGenerator() const override { return true; }
    int generateMidi (double sampleRate, MidiNoteEvent* out, int outCapacity) override;
    // The queue is sorted by offset: nothing comes before its next event.
    int quietSamplesAhead() const noexcept override
    {
        if (nextEvent >= eventCount)
            return std::numeric_limits<int>::max();
        return juce::jmax (0, events[nextEvent].offset - sampleInBlock);
    }
    void skipQuietSamples (int samples) noexcept override { sampleInBlock += samples; }
    void processRun (const StereoFrame*, int, StereoFrame* out, int outStride, int numSamples) override;

    void clearQueue() noexcept { eventCount = nextEvent = 0; }
    bool push (const NoteEvent& e) noexcept;
    // By offset; at equal offsets note-offs first, else in the order pushed.
    void sortQueue() noexcept;

    NoteEvent events[capacity];
    int eventCount = 0;
    int nextEvent = 0;
    int sampleInBlock = 0;

private:
    NoteEvent scratch[capacity];
};

class PomerillAudioFeed : public brimvale::SynthModule
{
public:
    void beginBlock() override { readPos = 0; }
    void process (const StereoFrame* in, StereoFrame* out) override;

    const float* leftSamples = nullptr;
    const float* rightSamples = nullptr;
    int available = 0;
    int readPos = 0;
};

class PomerillMeter : public brimvale::SynthModule, public brimvale::RunsAhead
{
public:
    void prepare (double rate) override;
    void beginBlock() override;
    void process (const StereoFrame* in, StereoFrame* out) override;
    // The samples of as many process calls; a gain that has settled on its
    // target (the next step leaves it as it is) is taken as it stands.
    void processRun (const StereoFrame* in, int inStride, StereoFrame* out, int outStride, int numSamples) override;

    // Read by the mixer view without a lock: one float each, written once a block.
    std::atomic<float> shownPeakLeft { 0.0f }, shownPeakRight { 0.0f };
    float peakLeft = 0.0f, peakRight = 0.0f;
    float peakDecay = 0.9999f;
    float gainLeft = 1.0f, gainRight = 1.0f;
    float gainSmoothing = 0.002f;

private:
    void targetGains (float& left, float& right) const noexcept;
};
} // namespace brvl_pomerill
