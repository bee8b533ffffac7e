#pragma once

// The worker thread of spectral resynthesis: analyses the sound whenever it or
// an analysis setting changes, rebuilds the playable Model whenever the edit
// list or the analysis changed, and publishes it for the audio thread. The
// audio thread takes the published Model once per block (never waiting on the
// worker) and never drops the last reference to one: replaced Models are kept
// on a retire list that only the worker empties.

#include "modules/spectral/ResynthAnalysis.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace brimvale::spectral
{
class ResynthWorker : private juce::Thread
{
public:
    // The settings the knobs ask for now (soundVersion is filled in here).
    // Called on the worker thread; it must only read.
    using SettingsSource = std::function<AnalysisSettings()>;
    // The root found in a sound set with detectRoot: MIDI note and cents.
    // Worker thread; called at most once per such sound, and only when the
    // first Model built for it (empty when the sound gave no analysis) has a
    // confident pitch.
    using RootListener = std::function<void (int note, float cents)>;

    explicit ResynthWorker (SettingsSource source, RootListener rootListener = {});
    ~ResynthWorker() override;

    void start();
    void stop();

    // Message thread.
    // A null sound empties the published Model once the worker sees it.
    void setSound (std::shared_ptr<const juce::AudioBuffer<float>> sound, double rate, bool detectRoot = false);
    void setEdits (EditList edits);
    EditList copyEditList() const;
    int getEditVersion() const noexcept { return editVersion.load(); }
    // Knob changes that may alter the settings: look again now.
    void settingsChanged() { notify(); }

    // Audio thread: the published Model (may be null). Tries the lock 19
    // times, then yields, so it never blocks on the worker for long.
    std::shared_ptr<const ResynthModel> acquireModel() const noexcept;
    // Audio thread: one try of the lock; false (and `into` untouched) when the
    // worker holds it, so the caller keeps playing the Model it has.
    bool tryAcquireModel (std::shared_ptr<const ResynthModel>& into) const noexcept;

    // Runs `job` on the worker thread at its next pass (before any analysis);
    // a job posted while another waits replaces it. Message thread.
    void post (std::function<void()> job);
    bool hasPendingJob() const;
    // For a job: true once the worker is being stopped.
    bool isStopping() const { return threadShouldExit(); }

    float getProgress() const noexcept { return progress.load(); }
    bool isBusy() const noexcept { return busy.load(); }
    bool isIdle() const noexcept { return idle.load(); }
    // Passes that found nothing left to do; once two more have ended, the
    // published Model holds everything set before. Any thread.
    int getIdlePasses() const noexcept { return idlePasses.load(); }
    bool isRunning() const { return isThreadRunning(); }
    // Wakes the worker for a pass now.
    void wake() { notify(); }
    float getRootHz() const noexcept { return rootHz.load(); }
    float getRootConfidence() const noexcept { return rootConfidence.load(); }

    static void rootNoteFor (float hz, int& note, float& cents) noexcept;

    // For tests: runs on the worker in the middle of every Model build. Set
    // it before start().
    std::function<void()> whileBuilding;

private:
    void run() override;
    AnalysisSettings currentSettings() const;
    void analyse (const AnalysisSettings& settings);
    void buildModel();
    void collectRetired();

    SettingsSource settingsSource;
    RootListener rootListener;

    mutable juce::SpinLock soundLock;
    std::shared_ptr<const juce::AudioBuffer<float>> sound;
    double soundRate = 44100.0;
    std::atomic<int> soundVersion { 0 };

    mutable juce::CriticalSection editLock;
    EditList edits;
    std::atomic<int> editVersion { 0 };

    mutable juce::SpinLock modelLock;
    std::shared_ptr<const ResynthModel> published;

    // Worker-only state.
    bool haveSettings = false;
    AnalysisSettings lastSettings;
    std::shared_ptr<const BinModel> binResult;
    std::shared_ptr<const PeakBase> peakResult;
    double resultRate = 44100.0;
    bool modelOutOfDate = false;
    int builtEditVersion = -1;
    uint32_t nextModelId = 1;
    std::vector<std::shared_ptr<const void>> retired;

    mutable juce::CriticalSection jobLock;
    std::function<void()> pendingJob;
    std::atomic<bool> jobRunning { false };

    std::atomic<float> progress { 0.0f };
    std::atomic<bool> busy { false }, idle { false };
    std::atomic<int> idlePasses { 0 };
    std::atomic<int> rootForSoundVersion { -1 };
    int resultSoundVersion = -1;
    std::atomic<float> rootHz { 0.0f }, rootConfidence { 0.0f };
};
} // namespace brimvale::spectral
