#pragma once

#include "engine/SynthModule.h"

#include <atomic>
#include <mutex>
#include <vector>

struct RecorderDrainThread;

// Passes audio through and, while recording, keeps up to two minutes of it.
//
// Threads: the audio thread only pushes frames into a lock-free FIFO sized in
// prepare; a shared background thread (and the message thread, when it needs
// the take now) moves them into the take under a lock the audio thread never
// touches. The take is allocated when recording starts, not in prepare.
class RecordModule : public brimvale::SynthModule, private juce::TimeSliceClient
{
public:
    enum Param { format, bitDepth, start, stop, save, clear };
    static constexpr double maxTakeSeconds = 120.0;

    RecordModule();
    ~RecordModule() override;

    void prepare (double newSampleRate) override;
    void process (const StereoFrame* in, StereoFrame* out) override;
    bool hasEmbeddedSample() const override { return true; }
    bool hasSampleToSave() const override;
    std::shared_ptr<juce::AudioBuffer<float>> getEmbeddedSample (double* rate) const override;
    void setEmbeddedSample (std::shared_ptr<juce::AudioBuffer<float>> sample, double rate) override;
    void buttonPressed (const juce::String& paramId) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentHeight() const override { return 22; }

    // Message thread.
    void startRecording();
    void stopRecording();
    void deleteTake();
    bool isRecording() const noexcept { return armedGeneration.load (std::memory_order_acquire) != 0; }
    int getRecordedLength() const noexcept { return recordedLength.load (std::memory_order_relaxed); }
    int getDroppedFrames() const noexcept { return droppedFrames.load (std::memory_order_relaxed); }
    // Moves what the audio thread has pushed so far into the take.
    void collectPending();
    // A copy of the take as it is now, safe from later takes, prepares and deletes.
    std::shared_ptr<const juce::AudioBuffer<float>> copyTake (double& rate) const;

private:
    struct Frame
    {
        float left, right;
        int generation;
    };

    struct Take
    {
        int generation = 0;
        double rate = 0.0;
        std::vector<float> left, right;
    };

    int useTimeSlice() override;
    void collectPendingLocked() const;
    void launchSaveDialog();

    // Audio thread side.
    std::vector<Frame> fifoFrames;
    mutable juce::AbstractFifo fifo { 1 };
    std::atomic<int> armedGeneration { 0 }, takeCapacity { 0 };
    int audioGeneration = 0, audioCount = 0;

    // Consumer side, guarded by takeLock (never taken on the audio thread).
    mutable std::mutex takeLock;
    mutable std::unique_ptr<Take> take;
    mutable std::atomic<int> recordedLength { 0 };
    std::atomic<int> droppedFrames { 0 };
    int nextGeneration = 0;

    juce::SharedResourcePointer<RecorderDrainThread> drainThread;
};
