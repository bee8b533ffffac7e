#pragma once

// Tugwave: one loaded track, a region of which is stretched in time and
// shifted in pitch offline, in one complete pass on a background job, and
// then either played from memory or written to a file. Nothing is stretched
// while playing: the audio thread only copies the installed render.
//
// The track is a shared, read-only buffer that a load replaces and never
// refills, so a job, the patch and the undo steps may keep reading the one
// they hold. A job snapshots the track and its facts under `trackLock`, runs
// without locks, and installs its result by a move under `renderLock`, which
// the audio thread only tries. A job whose selection or track changed while
// it ran drops its result. The destructor raises `closing`, which every long
// loop of a job looks at, so closing a card does not wait out a render.
//
// Threads: processBlock on the audio thread; loading, selection, transport,
// state and the sample exchange on the message thread; jobs on threads of
// their own (launchJob).

#include "engine/OfflineReadiness.h"
#include "engine/SongPlayer.h"
#include "modules/spectral/SampleFileLoading.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace brvl_tugwave
{
using Track = juce::AudioBuffer<float>;

// Linear fades in place, shortened in proportion when both do not fit.
void applyFades (juce::AudioBuffer<float>& buffer, double sampleRate, float fadeInSeconds, float fadeOutSeconds);

// 2 ^ ((pitch + fine / 100) / 12).
double pitchScaleFor (float pitchSemitones, float fineCents);

// The length a render of `length` samples at `fileRate` takes at
// `hostRate`: unchanged unless the rates differ by more than 0.5 Hz.
juce::int64 resampledLength (juce::int64 length, double fileRate, double hostRate);

// The part of a file name from its last "." on, lower-cased; empty without one.
juce::String extensionOf (const juce::String& fileName);

// The bits an export to a file with extension `ext` is written with.
int exportBitsFor (const juce::String& ext, int bitDepth);

// The three encoders. Each takes the stream over (deleting it when no writer
// takes it) and reports whether the whole buffer was written. `keepGoing`,
// when given, is asked between chunks; a false answer ends the write as a
// failure.
bool writeToWav (const juce::AudioBuffer<float>& buffer, double sampleRate, int bits,
                 std::unique_ptr<juce::OutputStream>& stream, const std::function<bool()>& keepGoing = {});
bool writeToAiff (const juce::AudioBuffer<float>& buffer, double sampleRate, int bits,
                  std::unique_ptr<juce::OutputStream>& stream, const std::function<bool()>& keepGoing = {});
bool writeToFlac (const juce::AudioBuffer<float>& buffer, double sampleRate, int bits,
                  std::unique_ptr<juce::OutputStream>& stream, const std::function<bool()>& keepGoing = {});

// Writes `source` to `destination`. Empty on success, else the reason. A local
// destination is replaced whole through a temporary file beside it, so a
// failure leaves what was there.
juce::String copyFileToUrl (const juce::URL& destination, const juce::File& source);

class TugwaveAudioProcessor : public juce::AudioProcessor,
                              public brimvale::OfflineReadiness,
                              public brimvale::plugins::TransportFollower
{
public:
    // Keeps the processor's destructor waiting while the job that holds it may
    // still touch the processor.
    struct BackgroundJob
    {
        explicit BackgroundJob (TugwaveAudioProcessor& p) : owner (p) { ++owner.activeJobs; }
        ~BackgroundJob() { --owner.activeJobs; }
        BackgroundJob (const BackgroundJob&) = delete;
        BackgroundJob& operator= (const BackgroundJob&) = delete;
        TugwaveAudioProcessor& owner;
    };

    // A render has no length limit but the computer's memory: one whose
    // output would take more floats than that (or more frames than a buffer
    // holds) is refused, and wasRenderBeyondMemory says so until the next.
    static juce::int64 maxRenderFloats();
    bool wasRenderBeyondMemory() const noexcept { return renderBeyondMemory.load(); }

    TugwaveAudioProcessor();
    ~TugwaveAudioProcessor() override;

    const juce::String getName() const override { return "Tugwave"; }
    void prepareToPlay (double sampleRate, int) override;
    void releaseResources() override {}
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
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

    // ---- The track (message thread; replaced whole, never refilled)
    std::shared_ptr<const Track> getTrack() const { return track; }
    int getTrackLength() const { return track != nullptr ? track->getNumSamples() : 0; }
    int getTrackVersion() const { return trackVersion.load(); }
    double getFileSampleRate() const { return fileSampleRate; }
    int getBitDepth() const { return bitDepth; }
    const juce::String& getTrackName() const { return trackName; }
    const juce::String& getTrackExtension() const { return trackExtension; }

    // Installs a decoded track with its facts, selects all of it and clears
    // the render.
    void setTrack (std::shared_ptr<const Track> newTrack, double rate, int bits, const juce::String& name,
                   const juce::String& extension);

    // What a track may be: every channel of its file, of any length the
    // computer's memory holds.
    static brimvale::SampleDecodeLimits trackLimits();

    // Loads a local audio file (regular files only). On failure nothing
    // changes; the returned text says why (empty on success).
    juce::String loadAudioFile (const juce::URL& url);
    juce::String getExportExtension() const;
    bool canWriteSourceFormat() const;

    // ---- Selection and transport (message thread)
    void setSelection (int start, int end);
    void startPlayback();
    bool pausePlayback();
    void stopPlayback();
    void clearRender();
    bool hasRender();
    int getRenderLength();
    // The render's length for one who holds renderLock already.
    int getRenderLengthLocked() const { return renderedAudio.getNumSamples(); }

    // ---- Jobs
    void setProgressCallback (std::function<void (float)> f);
    void setStatusCallback (std::function<void (const juce::String&)> f);

    // Renders the selection for playback and installs it unless the selection
    // or the track changed meanwhile. Returns whether it installed.
    bool prerenderSelection();

    // Renders the selection at the track's rate and writes it to `destination`
    // in the format its extension names. Returns whether the file was written
    // (false as well when there was nothing to render).
    bool processAndExport (const juce::URL& destination);

    // Runs `body` on a thread of its own holding a BackgroundJob token.
    // Returns false when the thread could not start (the body does not run).
    bool launchJob (std::function<void (TugwaveAudioProcessor&)> body);

    int getActiveJobs() const { return activeJobs.load(); }

    // OfflineReadiness: a selection without a render is rendered here, on
    // the calling thread, as the editor's Play would on a job.
    juce::String waitUntilReadyForOfflineRender (Clock::time_point giveUpAt) override;

    // TransportFollower: the patch's Play plays the render from its start
    // (nothing without one: the audio thread cannot render); its Stop stops.
    void setSongPlaying (bool shouldPlay) override;

    // The stretch at the heart of every job: `length` samples from `start` of
    // every channel of `input`. Empty when refused (too long) or stopped.
    juce::AudioBuffer<float> stretchBuffer (const juce::AudioBuffer<float>& input, int start, int length,
                                            double rate, float semitones, float timeRatio);

    juce::AudioParameterFloat* pitchShift = nullptr;
    juce::AudioParameterFloat* fineTune = nullptr;
    juce::AudioParameterFloat* timeStretch = nullptr;
    juce::AudioParameterFloat* fadeIn = nullptr;
    juce::AudioParameterFloat* fadeOut = nullptr;

    std::atomic<int> selectionStart { 0 }, selectionEnd { 0 }, selectionVersion { 0 };
    juce::SpinLock renderLock;
    std::atomic<bool> playing { false };
    std::atomic<bool> looping { false };
    int playPosition = 0; // under renderLock
    // The patch transport's last command for the audio thread (0 none,
    // 1 play, 2 stop), taken under renderLock.
    std::atomic<int> transportCommand { 0 };

private:
    struct Snapshot
    {
        std::shared_ptr<const Track> track;
        double rate = 44100.0;
        int bits = 24;
    };
    Snapshot snapshotTrack();
    bool keepGoing() const { return ! closing.load(); }
    void reportProgress (float value);
    void reportStatus (const juce::String& text);

    std::mutex callbackLock;
    std::function<void (float)> onProgress;
    std::function<void (const juce::String&)> onStatus;
    std::atomic<int> activeJobs { 0 };
    std::atomic<bool> closing { false };
    std::atomic<bool> renderBeyondMemory { false };

    std::mutex trackLock; // guards `track` and its facts against a job's snapshot
    std::shared_ptr<const Track> track;
    double fileSampleRate = 44100.0;
    int bitDepth = 24;
    juce::String trackName, trackExtension;
    std::atomic<int> trackVersion { 0 };
    std::atomic<double> hostSampleRate { 44100.0 };

    juce::AudioBuffer<float> renderedAudio; // under renderLock

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TugwaveAudioProcessor)
};

// The sample exchange: the track travels with the patch.
std::shared_ptr<const juce::AudioBuffer<float>> getTugwaveSample (juce::AudioProcessor& processor, double& rate);
void setTugwaveSample (juce::AudioProcessor& processor, std::shared_ptr<juce::AudioBuffer<float>> buffer, double rate);
} // namespace brvl_tugwave
