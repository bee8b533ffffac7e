#pragma once

#include "engine/SynthModule.h"

#include <array>
#include <atomic>

// Passes audio through and keeps a mono copy in a ring for the tuner display.
class TunerModule : public brimvale::SynthModule
{
public:
    static constexpr int ringSize = 8192;
    static constexpr int snapshotSize = 4096;

    void prepare (double newSampleRate) override;
    void reset() override;
    void process (const StereoFrame* in, StereoFrame* out) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentHeight() const override { return 118; }

    // The newest `count` samples, oldest first (message thread; lock-free, so
    // the copy may straddle a sample being written).
    void copyLatest (float* destination, int count) const noexcept;

private:
    std::array<std::atomic<float>, ringSize> ring {};
    std::atomic<int> writeIndex { 0 };
};

namespace brimvale::envutil
{
struct PitchReading
{
    double frequency = 0.0; // 0: no pitch
    double confidence = 0.0;
};

// Difference-function pitch detection over `count` samples (4096 on the
// card) for one steady note between minHz and maxHz. Message thread: it
// allocates its work arrays.
PitchReading detectPitch (const float* samples, int count, double sampleRate, double minHz, double maxHz);

struct NoteReading
{
    int note = 69;
    double referenceHz = 440.0;
};

// The nearest key to f: in equal temperament around `a4`, or, with a tuning
// master, the note whose master frequency is nearest in octaves.
NoteReading nearestNote (double frequency, double a4, bool viaMaster);

// "A4", "C#3", "C-1": the pitch class with sharps and the octave.
juce::String tunerNoteName (int note);
} // namespace brimvale::envutil

// The tuner card's view: every 66 ms it analyses the newest samples and shows
// the note, the cents off and the frequency with a needle.
class TunerDisplay : public juce::Component, private juce::Timer
{
public:
    explicit TunerDisplay (TunerModule& module);
    ~TunerDisplay() override;

    void paint (juce::Graphics&) override;
    const std::vector<float>& getSnapshot() const noexcept { return snapshot; }

    // One analysis of the ring; true when the display changed.
    bool analyseInput();

    double getFrequency() const noexcept { return frequency; }
    double getCents() const noexcept { return cents; }
    double getShownCents() const noexcept { return shownCents; }
    juce::String getNoteName() const { return noteName; }
    bool isViaMaster() const noexcept { return viaMaster; }

private:
    void timerCallback() override;

    juce::WeakReference<brimvale::SynthModule> module;
    std::vector<float> snapshot;
    double frequency = 0.0, cents = 0.0, shownCents = 0.0;
    juce::String noteName;
    bool viaMaster = false;
    int missCount = 0;
};
