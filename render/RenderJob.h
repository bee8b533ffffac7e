#pragma once

// The offline render: a private copy of a patch, made from a processor's
// saved state, played faster than real time on a thread of its own into a
// stereo 24-bit WAV or FLAC file. The live processor keeps playing untouched.
//
// Threads: construct, destroy and read the results on the message thread (or
// the thread that owns the job); `progress` may be read from any thread. The
// private processor is built, loaded and played only on the job's thread, so
// it has no message-thread timers of its own.
//
// Files: the job writes a temporary file in the system's temporary folder,
// checks it and moves it (or, across file systems, copies it) to the target
// only when everything succeeded. A failed or stopped render leaves what it
// wrote in the temporary file, which stays on disk when the job is deleted:
// its owner removes it (the editor's Stop and the end of every render do); a
// target that could not be replaced is left as it was.

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/OfflineReadiness.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace brimvale::render
{
// The options of one render.
struct Settings
{
    bool flac = false;           // false: WAV
    double sampleRate = 48000.0; // 44100, 48000, 88200 or 96000
    bool tempoForAll = false;    // every Piano Roll plays at `bpm`
    double bpm = 120.0;
};

// One timed source of a patch: a Piano Roll with notes that is patched to
// something, or a hosted song player.
struct Source
{
    int moduleId = 0;
    double tempo = 120.0; // BPM at which it plays
    double beats = 0.0;   // one pass, in quarter notes
};

bool isSupportedRenderRate (double sampleRate);

// Piano Rolls first, then songs, each in patch order (message thread; reads only).
std::vector<Source> findRenderSources (const BrimvaleZuzaderAudioProcessor& processor);

// The played length in seconds: the longest source; 0 without sources.
double lengthSeconds (const std::vector<Source>& sources, const Settings& settings);

// The tempo the played length is worked out at when every roll shares one.
double sharedRollTempo (const Settings& settings);

// Notes to play into the patch for a fixed length, for renders that are not
// driven by the patch's own sources.
struct FixedNotes
{
    juce::MidiMessageSequence events; // time stamps in seconds
    double seconds = 0.0;
};

extern const char* const noSourceText;

// Asks every module of the patch, the processors of its hosted cards and
// stage modules, and the patches inside nested cards, to finish the
// background work the patch needs (OfflineReadiness), one after another,
// until `giveUpAt` at the latest. Returns a sentence for each that was not
// ready by then; empty when everything is. The thread that plays the offline
// render calls it before the first block it keeps.
juce::StringArray waitUntilReadyForOfflineRender (BrimvaleZuzaderAudioProcessor& processor,
                                                  OfflineReadiness::Clock::time_point giveUpAt);

class Job : public juce::Thread
{
public:
    static constexpr int blockSize = 512;
    static constexpr double tailLimitSeconds = 8.0;

    // Plays the patch's timed sources once, then its tails until half a
    // second of silence (at most 8 s). Copies the live patch now.
    Job (BrimvaleZuzaderAudioProcessor& live, const Settings& settings, const juce::File& target);

    // Plays `notes` into a patch given by its saved state, for exactly the
    // notes' length, without a tail.
    Job (const juce::MemoryBlock& patchState, const Settings& settings, const juce::File& target, FixedNotes notes);

    // The same two, playing the loaded patch itself, which the job takes
    // over, instead of a copy built from its saved state: for a caller that
    // has no more use for the patch, so that its states are not saved and
    // read again. Only the job's thread touches it from here on.
    Job (std::unique_ptr<BrimvaleZuzaderAudioProcessor> loaded, const Settings& settings, const juce::File& target);
    Job (std::unique_ptr<BrimvaleZuzaderAudioProcessor> loaded, const Settings& settings, const juce::File& target,
         FixedNotes notes);

    // Asks the thread to stop, waits until it has, then frees the copy. The
    // temporary file is left as far as it got.
    ~Job() override;

    void run() override;

    // Job thread: returns an error text, empty on success. The rendered file
    // waits in the temporary folder for `moveIntoPlace`.
    juce::String render();

    // Message thread, once the thread has ended without an error: moves (or,
    // across file systems, copies) the temporary file to the target. Sets and
    // returns the error text, empty on success.
    juce::String moveIntoPlace();

    // A number no other job of this process carries; callbacks can tell a late
    // report of an old job from the current one by it.
    juce::uint32 getSerial() const noexcept { return serial; }

    // Whether `run` has returned.
    bool hasEnded() const noexcept { return ended.load(); }

    const Settings settings;
    const juce::File target;
    const juce::File tempFile; // in the temporary folder; the job's owner removes it

    double lengthSeconds = 0.0;           // the played part
    std::atomic<float> progress { 0.0f }; // 0..1, written by the job thread
    juce::String error;                   // read after the thread has ended
    double renderedSeconds = 0.0;         // the written file's length

    // Set before the thread starts; posted to the message thread when `run`
    // ends, unless the job has been destroyed by then.
    std::function<void()> onFinished;

    // What loading the patch itself reported (the copy made from the live
    // processor takes its last load report). The copy may report these again
    // (a hosted card keeping a state it could not apply, say); anything else
    // in the copy's load report fails the render. Set before the thread starts.
    juce::StringArray acceptedLoadProblems;

    // What was still not ready when the render gave up waiting for it
    // (waitUntilReadyForOfflineRender); the render went on without it. Read
    // after the thread has ended.
    juce::StringArray notReady;

private:
    void readSources (BrimvaleZuzaderAudioProcessor& live);
    void prepareCopy();
    juce::String checkWrittenFile (juce::int64 frames) const;

    const juce::uint32 serial;
    juce::MemoryBlock patchState;
    const bool fromSources;
    FixedNotes fixedNotes;
    bool effectVariant = false;
    std::unique_ptr<BrimvaleZuzaderAudioProcessor> processor;
    std::atomic<bool> ended { false };
    std::shared_ptr<std::atomic<bool>> alive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Job)
};

// The file a render of a patch of this name is offered as: the name made
// legal for a file ("Render" for an empty or "Init" patch) with ".wav" or
// ".flac", in the user's music folder (the bare name where the system names
// none).
juce::File defaultRenderFile (const juce::String& patchName, bool flac);

// For a command-line program: SIGINT, SIGTERM and SIGHUP first remove the
// temporary file of every job still writing one, then end the process as the
// signal asks. Call once, from main. Does nothing on Windows.
void removeTemporaryFilesOnInterrupt();

// Moves `from` over `to` in one step, so `to` is either the old file or the
// new one; false when that is not possible (the old file is then untouched).
bool replaceFile (const juce::File& from, const juce::File& to);
} // namespace brimvale::render
