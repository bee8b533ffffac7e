#pragma once

// The offline render: what it plays (the render sources), its settings and the
// job that renders a copy of the patch on a thread of its own into a WAV or
// FLAC file.
//
// The job writes to a temporary file beside the target and moves it into
// place only when the whole render succeeded, so a cancelled or failed render
// (the editor closed mid-render, say) never leaves a truncated file under the
// chosen name.
//
// Threads: findRenderSources and the job's construction and destruction run
// on the message thread; the render runs on the job's thread with a processor
// of its own; the outcome comes back through the message queue.

#include "engine/BrimvaleZuzaderAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace brimvale::render
{
struct Settings
{
    bool flac = false;
    double sampleRate = 48000.0;
    bool tempoForAll = false;
    double bpm = 120.0;
};

// One thing a render plays.
struct Source
{
    int moduleId = 0;
    double bpm = 120.0;
    double lengthBeats = 0.0;
    bool songPlayer = false;
};

// A piano roll that can say whether it holds notes and how long it is.
struct NoteHolder
{
    virtual ~NoteHolder() = default;
    virtual bool holdsNotes() const = 0;
    virtual int getNumBars() const = 0;
};

// A card that plays a song of a known length.
struct SongPlayer
{
    virtual ~SongPlayer() = default;
    virtual double getSongLengthBeats() const = 0;
};

// In patch order: every piano roll with notes whose "midiOut" feeds a cable,
// then every song player with a length. Never fails; may be empty.
std::vector<Source> findRenderSources (BrimvaleZuzaderAudioProcessor& processor);

// Seconds the sources play, before the tails.
double playedSeconds (const std::vector<Source>& sources, const Settings& settings);

class Job : private juce::Thread
{
public:
    // `onFinished` gets the result on the message thread: "done", "cancelled"
    // or a plain error sentence.
    Job (BrimvaleZuzaderAudioProcessor& source, const Settings& settings, const juce::File& output,
         std::function<void (const juce::String&)> onFinished);

    // Stops the render (it ends as cancelled between blocks) and waits for the
    // thread, at most 10 seconds.
    ~Job() override;

    void start();
    bool isRunning() const { return isThreadRunning(); }
    double getProgress() const noexcept { return progress.load(); }
    juce::String getResult() const;
    const juce::File& getOutputFile() const noexcept { return output; }
    // The temporary file the render writes until it succeeds.
    juce::File getPartialFile() const { return partial; }

    static constexpr int blockSize = 512;
    // Tails: at most this long, ended early by half a second of silence.
    static constexpr double maxTailSeconds = 10.0;

private:
    void run() override;
    juce::String render();
    void finish (const juce::String& result);

    PatchSnapshot snapshot;
    double patchTempo = 120.0;
    bool effectVariant = false;
    Settings settings;
    std::vector<Source> sources;
    juce::File output, partial;
    std::function<void (const juce::String&)> onFinished;
    std::atomic<double> progress { 0.0 };
    juce::String result;
    mutable juce::CriticalSection resultLock;
    std::shared_ptr<std::atomic<bool>> alive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Job)
};
} // namespace brimvale::render
