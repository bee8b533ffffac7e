#pragma once

// "Spectral Resynthesis": a sound (loaded, or recorded from Rec In) taken
// apart by a worker thread into a Bins or Partials model, edited by a list
// of region and note edits from the card, and played from the keys with
// speed, loop, freeze and pitch controls.
//
// Threads: message thread for loading, recording control, state and the
// card; the audio thread for beginBlock, the note calls, processVoice and
// setGlobalInput (no allocation, no waiting: the published Model is taken
// with one try of its lock per block); the worker (ResynthWorker) for
// analysis and model building.

#include "engine/OfflineReadiness.h"
#include "engine/SynthModule.h"
#include "modules/osc/OscVoiceHelpers.h"
#include "modules/spectral/ResynthRendering.h"
#include "modules/spectral/ResynthWorker.h"

#include <array>

namespace brimvale::spectral
{
class SpectralResynthModule : public PerVoiceStateModule<1>, public OfflineReadiness
{
public:
    enum Param
    {
        pVolume,
        pLoadSample,
        pRecord,
        pVoices,
        pGlide,
        pEngine,
        pFft,
        pHop,
        pWindow,
        pDecim,
        pThreshold,
        pMaxPeaks,
        pMinLen,
        pSpeed,
        pStart,
        pEnd,
        pLoop,
        pFreeze,
        pPosition,
        pRoot,
        pFine,
        pTranspose,
        pShift,
        pScatter,
        pTilt,
        pLowCut,
        pHighCut,
        pSines,
        pNoise,
        pPartials,
        pSpread,
        numParams
    };

    static constexpr int fmInput = 0, envInput = 1, recInput = 3;
    static constexpr double maxRecordSeconds = 120.0;
    static constexpr int minTakeSamples = 64;

    SpectralResynthModule();
    ~SpectralResynthModule() override;

    void prepare (double newSampleRate) override;
    void beginBlock() override;
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
    void noteOn (int voice, int note, bool retrigger) override;
    void setVelocity (int voice, float velocity) override;
    void noteOff (int voice) override;
    void resetVoice (int voice) override;
    int getGlobalInputIndex() const override { return recInput; }
    void setGlobalInput (const StereoFrame& frame) override;
    double getReleaseSeconds() const override { return 0.03; }
    bool hasEmbeddedSample() const override { return true; }
    void setEmbeddedSample (std::shared_ptr<juce::AudioBuffer<float>> sample, double rate) override;
    void setParameter (const juce::String& id, float value) override;
    void buttonPressed (const juce::String& paramId) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentWidth() const override { return 700; }
    int getExtraContentHeight() const override { return 470; }
    juce::String saveExtraState() const override;
    void restoreExtraState (const juce::String& text) override;
    double getMaxLoadSeconds() const override { return maxRecordSeconds; }

    //==========================================================================
    // Sound source (message thread).
    void startOrStopRecording();
    bool isRecording() const noexcept { return recording.load(); }
    int getRecordedSamples() const noexcept { return recordedSamples.load(); }
    double recordedSeconds() const noexcept;
    // The take so far becomes the sound (at least 64 frames; else dropped).
    void finishRecording();
    // Empties the edits, the selection and the picked note; the next model
    // sets Root and Fine from the new sound's pitch.
    void clearForNewSource();

    // Opens "Load Sound"; the chosen file is loaded when the dialog closes.
    void openLoadDialog();
    // Clears the edits, then reads `file` (at most 120 s, one channel or two)
    // and makes it the sound at the file's own rate, all before returning.
    // An unreadable file leaves the old sound; the card says nothing of it,
    // and the returned text says why (for callers and tests; empty when it
    // loaded).
    juce::String loadSoundFile (const juce::File& file);
    // Message thread: applies what the worker left for it (a detected root).
    // Posted by the worker; tests may call it directly.
    void deliverWorkerResults();
    bool hasWorkerResults() const;

    //==========================================================================
    // Edits (message thread).
    EditList getEdits() const { return worker.copyEditList(); }
    void setEdits (EditList edits) { worker.setEdits (std::move (edits)); }
    // Appends the edit. False, with nothing changed, only past the limits of
    // an edit list (maxEdits, maxRegionsPerEdit, maxRegionsInList,
    // maxOutlinePoints, maxOutlinePointsInList), far beyond real use.
    bool addEdit (EditStep edit);
    void undoLastEdit();
    int getEditGeneration() const noexcept { return worker.getEditVersion(); }

    // Models (message thread; the card's view of what plays).
    std::shared_ptr<const ResynthModel> getPendingModel() const { return worker.acquireModel(); }
    bool isAnalysing() const noexcept { return worker.isBusy(); }
    bool isWorkerIdle() const noexcept { return worker.isIdle() && ! worker.hasPendingJob(); }
    float getAnalysisProgress() const noexcept { return worker.getProgress(); }

    // OfflineReadiness: the worker has analysed the present sound with the
    // present knobs and published the Model of the present edits, which the
    // next block takes.
    juce::String waitUntilReadyForOfflineRender (Clock::time_point giveUpAt) override;

    // The voice's play position in seconds, negative while it is silent.
    float getPlayPosition (int voice) const noexcept;

    // Kept by the card so that they outlive it; saved with the edits.
    std::vector<Region> selectedRegions;
    std::vector<NotePoint> selectedNoteTrack;

    AnalysisSettings readAnalysisSettings() const;

private:
    struct RecTimer : juce::Timer
    {
        explicit RecTimer (SpectralResynthModule& m) : owner (m) {}
        void timerCallback() override;
        SpectralResynthModule& owner;
    };

    ResynthPlayParams readPlayParams() const noexcept;
    float voicePitchRatio (int voice, float fm, int samples) noexcept;
    void stopCapture();
    // A recorded or loaded sound: its Model sets Root and Fine from its pitch
    // (a sound from a patch or an undo step does not).
    void setNewSound (std::shared_ptr<juce::AudioBuffer<float>> sample, double rate);
    void storeSound (std::shared_ptr<juce::AudioBuffer<float>> sample, double rate, bool detectRoot);
    void postDelivery();

    ResynthWorker worker;
    ResynthRenderer renderer;
    std::array<ResynthVoice, maxVoices> voices;
    std::shared_ptr<const ResynthModel> currentModel; // audio thread's own reference
    StandardVoices standard;
    float velocity[maxVoices];
    uint32_t voiceSeed = 0x9e3779b9u;
    bool prepared = false;

    // Recording: the audio thread writes the buffers only between raising and
    // lowering `writerBusy` while `recording` is set, so a stop that lowered
    // `recording` and then sees `writerBusy` low knows the audio thread is done
    // with them.
    juce::CriticalSection recordLock;
    std::vector<float> recordLeft, recordRight;
    std::atomic<float*> recordL { nullptr }, recordR { nullptr };
    std::atomic<int> recordCapacity { 0 };
    std::atomic<bool> recording { false }, recordFull { false }, writerBusy { false };
    std::atomic<int> recordedSamples { 0 };
    RecTimer recTimer { *this };

    // Worker results waiting for the message thread.
    mutable juce::CriticalSection deliveryLock;
    bool rootPending = false;
    int pendingRoot = 60;
    float pendingFine = 0.0f;
    juce::WeakReference<SynthModule> self; // made on the message thread, copied by the worker

    std::atomic<bool> playing[maxVoices] = {};
};
} // namespace brimvale::spectral
