#pragma once

#include "engine/SynthModule.h"

#include <atomic>
#include <mutex>
#include <vector>

// Passes audio through and, while recording, keeps up to two minutes of it.
//
// Threads: prepare sizes the take to two minutes at the running rate (never
// below what it holds); the audio thread writes frames straight into it and
// moves the length on. The buttons, the status display, the patch and Save run
// on the message thread: they flip the flags and read the length, and copy the
// take out only up to the length the audio thread has published. A restored
// take longer than the room waits until the audio thread is out of the take
// before it grows.
class RecordModule : public brimvale::SynthModule
{
public:
    enum Param { format, bitDepth, start, stop, save, clear };
    static constexpr double maxTakeSeconds = 120.0;

    RecordModule() = default;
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
    bool isRecording() const noexcept { return recording.load (std::memory_order_acquire); }
    int getRecordedLength() const noexcept { return recordedLength.load (std::memory_order_acquire); }
    int getCapacity() const noexcept { return capacity.load (std::memory_order_acquire); }
    // A copy of the take as it is now, safe from later takes, prepares and deletes.
    std::shared_ptr<const juce::AudioBuffer<float>> copyTake (double& rate) const;

private:
    void launchSaveDialog();
    // Room for `frames` in both arrays, the held samples kept, new room zero.
    void growTake (int frames);

    std::vector<float> takeLeft, takeRight;
    std::atomic<int> capacity { 0 }, recordedLength { 0 };
    std::atomic<bool> recording { false }, writing { false };
    std::atomic<double> takeRate { 0.0 }; // 0: the rate the module runs at
    // Resizing the take against copying it, off the audio thread only.
    mutable std::mutex takeLock;
};
