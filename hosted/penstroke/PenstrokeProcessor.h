#pragma once

// Penstroke: an instrument without inputs. Partials drawn on a 30-second
// canvas are rendered by a thread of its own into one stereo image, which
// the audio thread plays from a movable playhead.
//
// Threads: the message thread edits the drawing (under drawLock) and the
// settings (atomics); the render thread turns the drawing into the image and
// publishes it into backBuffer under swapLock; processBlock only tries that
// lock, swaps two pointers and copies samples, so it never waits, allocates
// or frees. Every render pass can be stopped within 256 grains.

#include "engine/OfflineReadiness.h"
#include "engine/SongPlayer.h"
#include "hosted/penstroke/PenstrokeModel.h"
#include "hosted/penstroke/PenstrokeSynthesis.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>

namespace brvl_penstroke
{
class PenstrokeAudioProcessor;

class PenstrokeRenderThread : public juce::Thread
{
public:
    explicit PenstrokeRenderThread (PenstrokeAudioProcessor& p) : juce::Thread ("Penstroke render"), owner (p) {}
    void run() override;

private:
    PenstrokeAudioProcessor& owner;
};

// Writes exports one at a time off the message thread.
class PenstrokeExportThread : public juce::Thread
{
public:
    explicit PenstrokeExportThread (PenstrokeAudioProcessor& p) : juce::Thread ("Penstroke export"), owner (p) {}
    void run() override;

    juce::CriticalSection jobLock;
    juce::File file;
    std::function<void (bool)> onDone;

private:
    PenstrokeAudioProcessor& owner;
};

class PenstrokeAudioProcessor : public juce::AudioProcessor,
                                public brimvale::OfflineReadiness,
                                public brimvale::plugins::TransportFollower
{
public:
    static constexpr int exportRate = 44100;
    static constexpr int exportFrames = 1323000;

    PenstrokeAudioProcessor();
    ~PenstrokeAudioProcessor() override;

    const juce::String getName() const override { return "Penstroke"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Drawing (message thread).
    void addEvents (std::vector<DrawnEvent> events);
    void addPath (DrawnPath path);
    void requestIncrementalRender();
    void requestFullRender();
    void clearDrawing();
    std::vector<DrawnEvent> getEvents() const;
    std::vector<DrawnPath> getPaths() const;

    // Transport and settings.
    void setPlaying (bool on);
    void seekTo (double seconds);
    void setEngine (int index);
    void setHarmonics (int n);
    void setBlurSeconds (float seconds);
    int getHarmonics() const { return harmonics.load(); }
    float getBlurSeconds() const { return blurSecs.load(); }
    int getEngine() const { return engine.load(); }
    int getStateVersion() const { return stateVersion.load(); }
    bool isRendering() const { return rendering.load(); }
    double getPlayheadSeconds() const { return playheadSeconds.load(); }
    bool isPlaying() const { return playing.load(); }

    // Renders the whole drawing afresh at 44.1 kHz and writes a 24-bit stereo
    // FLAC file through a temporary file beside it, so a failed export leaves
    // an existing file as it was. Any thread but the audio thread.
    bool exportFlac (const juce::File& file);
    // The same on the export thread; `onDone` runs there with the result.
    // False (and nothing started) while an export is still running.
    bool startExport (const juce::File& file, std::function<void (bool)> onDone);
    bool isExporting() const { return exporting.load(); }

    // The export's image: 1323000 stereo frames at 44.1 kHz. Empty when
    // `shouldStop` ended the render.
    juce::AudioBuffer<float> renderExportImage (const std::function<bool()>& shouldStop = {}) const;

    // Render passes until no work is left (render thread).
    void renderPending();

    // Whether the published image holds every render request made so far
    // (also true while unprepared, when nothing renders). The audio thread
    // takes a published image at its next block.
    bool isImageCurrent() const;
    int getRenderRequests() const { return renderRequests.load(); }

    // OfflineReadiness: waits until the image is current.
    juce::String waitUntilReadyForOfflineRender (Clock::time_point giveUpAt) override;

    // TransportFollower: in an offline render the patch's transport plays
    // the drawing from its start; live it changes nothing.
    void setSongPlaying (bool shouldPlay) override;

    // Test hooks: count of images published, and whether a pass or request
    // is outstanding.
    int getImagesPublished() const { return imagesPublished.load(); }
    juce::CriticalSection& getSwapLockForTests() { return swapLock; }
    bool hasRenderWork() const
    {
        return rendering.load() || fullRenderRequested.load() || incrementalRenderRequested.load() || resetRequested.load();
    }

    // Test hook: while held, every pass waits at its first stop check (it
    // has begun and taken its requests) until released or closed;
    // isPassHeldForTests tells that a pass waits there now.
    void holdPassesForTests (bool hold);
    bool isPassHeldForTests() const { return passHeld.load(); }

    // Ends the render thread as closing does (any thread but the audio
    // thread and the render thread): true once it has ended. No pass runs
    // afterwards.
    bool stopRendering();

    // The render thread's work, published at each of its stop checks and at
    // the end of each pass: passes begun, grains offered to the image, and
    // (once stopRendering returned) the grains it went on with after the stop
    // request, at most grainsPerCheck.
    struct RenderWork
    {
        juce::int64 passes = 0, grains = 0, grainsAfterStopRequest = 0;
    };
    RenderWork getRenderWork() const;

private:
    friend class PenstrokeRenderThread;
    friend class PenstrokeExportThread;

    bool renderPass();
    void publishRange (int first, int last);
    bool passShouldStop();
    void wakeRenderThread();
    RenderSettings currentSettings (double rate) const;

    std::atomic<int> stateVersion { 0 };
    juce::CriticalSection drawLock;
    std::vector<DrawnEvent> events, pendingEvents;
    std::vector<DrawnPath> paths, pendingPaths;

    std::atomic<bool> fullRenderRequested { false }, incrementalRenderRequested { false }, resetRequested { false };
    std::atomic<bool> rendering { false };
    std::atomic<int> imagesPublished { 0 };
    // Requests made (counted after their flag is set) and the count of those
    // the published image holds; the render thread signals each catch-up.
    std::atomic<int> renderRequests { 0 }, requestsRendered { 0 };
    juce::WaitableEvent imageCaughtUp;

    // Render thread only.
    juce::AudioBuffer<float> accumulator, shapedImage;
    double lastRenderedRate = 0.0;
    PingTarget passTarget;
    juce::int64 grainsBeforePass = 0;

    std::atomic<juce::int64> passesBegun { 0 }, grainsRendered { 0 }, grainsAtStopRequest { -1 };
    std::atomic<bool> holdPasses { false }, passHeld { false };
    juce::WaitableEvent passReleased;

    juce::CriticalSection swapLock;
    std::unique_ptr<juce::AudioBuffer<float>> frontBuffer, backBuffer;
    std::atomic<bool> backReady { false };

    std::atomic<bool> playing { false };
    std::atomic<double> playheadSeconds { 0.0 };
    std::atomic<bool> seekPending { false };
    std::atomic<double> seekTargetSeconds { 0.0 };
    std::atomic<double> sampleRate { 0.0 };
    juce::int64 playPosition = 0;

    std::atomic<int> harmonics { 1 };
    std::atomic<float> blurSecs { 0.0f };
    std::atomic<bool> blurOn { false };
    std::atomic<int> engine { 1 };

    std::atomic<bool> exporting { false };
    PenstrokeRenderThread renderThread { *this };
    PenstrokeExportThread exportThread { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PenstrokeAudioProcessor)
};
} // namespace brvl_penstroke
