#pragma once

// Up to eight files played side by side from one position in seconds. The
// track table is shared with the audio thread under a spin lock the audio
// thread only tries once per block; replaced buffers stay referenced on the
// message side so the audio thread never drops the last reference.

#include "engine/SynthModule.h"

#include <atomic>
#include <vector>

namespace brimvale::physical
{

class MultiSampleModule : public SynthModule
{
public:
    enum Param { pPlaying, pLoop, pTrack, pLevel, pRestart };
    static constexpr int numTracks = 8;

    struct Track
    {
        std::shared_ptr<juce::AudioBuffer<float>> buffer;
        double rate = 48000.0;
        juce::String name;
    };

    ~MultiSampleModule() override;

    void prepare (double newSampleRate) override { engineRate = juce::jmax (newSampleRate, 1000.0); sampleRate = newSampleRate; }
    void beginBlock() override;
    void process (const StereoFrame* in, StereoFrame* out) override;
    bool hasSampleToSave() const override { return true; }
    std::shared_ptr<juce::AudioBuffer<float>> getEmbeddedSample (double* rate) const override;
    void setEmbeddedSample (std::shared_ptr<juce::AudioBuffer<float>> sample, double rate) override;
    void buttonPressed (const juce::String& paramId) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentHeight() const override { return 222; }
    juce::String saveExtraState() const override;
    void restoreExtraState (const juce::String& text) override;
    double getMaxLoadSeconds() const override { return 600.0; }

    // Message thread.
    void setTrack (int index, Track track);
    Track getTrack (int index) const;
    void chooseFileForTrack (int index);
    double getLongestSeconds() const;
    double getPublishedPosition() const noexcept { return publishedPosition.load (std::memory_order_relaxed); }

private:
    struct TrackLock
    {
        std::atomic<int> flag { 0 };
        bool tryEnter() noexcept { int expected = 0; return flag.compare_exchange_strong (expected, 1, std::memory_order_acquire); }
        void enter() noexcept;
        void exit() noexcept { flag.store (0, std::memory_order_release); }
    };
    struct ScopedTrackLock
    {
        explicit ScopedTrackLock (TrackLock& l) : lock (l) { lock.enter(); }
        ~ScopedTrackLock() { lock.exit(); }
        TrackLock& lock;
    };

    void applyPending();

    mutable TrackLock trackLock;
    Track tracks[numTracks];
    std::atomic<int> trackVersion { 0 };
    std::vector<std::shared_ptr<juce::AudioBuffer<float>>> retired;

    // Audio side.
    std::shared_ptr<juce::AudioBuffer<float>> audioBuffers[numTracks];
    double audioRates[numTracks] = {};
    int copiedVersion = -1;
    double engineRate = 48000.0;
    double position = 0.0, longest = 0.0;
    std::atomic<bool> restartRequest { false };
    std::atomic<double> publishedPosition { 0.0 };

    // The packed buffer handed out for saving and undo: built once per track
    // version, so every snapshot of one state shares it.
    mutable std::shared_ptr<juce::AudioBuffer<float>> packed;
    mutable int packedVersion = -1;

    bool loadingTrack = false; // the loader's result lands in the base slot

    std::shared_ptr<juce::AudioBuffer<float>> pendingBuffer;
    juce::String pendingText;
};

} // namespace brimvale::physical
