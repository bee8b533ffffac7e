#pragma once

// The convolver: a stereo input convolved with an impulse response loaded
// from a file or restored with the patch, shaped by pre-delay, low and high
// cut and width, and mixed with the dry signal.
//
// Threads: process and reset run on the audio thread and only try the
// convolution lock. The module's own worker thread ("Convolver IR") decodes
// chosen files and prepares the response for the engine. The card and the
// patch engine call the loading operations on the message thread, where a
// chosen file's bytes are read.

#include "engine/OfflineReadiness.h"
#include "engine/SynthModule.h"
#include "modules/fx/FramedConvolution.h"

#include <atomic>
#include <memory>

namespace brimvale
{
class ConvolverModule : public SynthModule, public OfflineReadiness, private juce::Thread
{
public:
    // What the card draws of the prepared response; never changed once published.
    struct View
    {
        juce::String name;
        double seconds = 0.0;
        int channels = 1;
        float peaks[160] = {};
    };

    static constexpr juce::int64 maxFileBytes = maxSoundFileBytes;
    static constexpr double maxRate = maxSoundFileRate;
    // Longest response kept, in seconds at the file's own rate.
    static constexpr double maxSeconds = 20.0;
    static constexpr int blockSize = FramedConvolution::blockSize;

    ConvolverModule();
    ~ConvolverModule() override;

    void prepare (double newSampleRate) override;
    void reset() override;
    void process (const StereoFrame* in, StereoFrame* out) override;
    int getLatencySamples() const override { return blockSize; }

    bool hasSampleToSave() const override;
    std::shared_ptr<juce::AudioBuffer<float>> getEmbeddedSample (double* rate) const override;
    void setEmbeddedSample (std::shared_ptr<juce::AudioBuffer<float>> sample, double rate) override;

    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentWidth() const override { return 300; }
    int getExtraContentHeight() const override { return 96; }

    //==========================================================================
    // Loading (message thread unless said otherwise).
    void openImpulseResponseChooser();
    // A chosen file: its size is checked and its bytes read here, then queued.
    void handleChosenFile (const juce::File& file);
    // Raw file bytes waiting to be decoded by the worker.
    void queueFileData (std::shared_ptr<juce::MemoryBlock> data, const juce::String& name);
    // Any thread: installs a decoded response (not yet prepared).
    void setImpulseResponse (std::shared_ptr<juce::AudioBuffer<float>> buffer, double rate, const juce::String& name);
    void clearImpulseResponse();

    std::shared_ptr<const View> getView() const;
    juce::String getErrorText() const;
    bool isLoading() const noexcept { return loading.load(); }
    bool isReady() const noexcept { return irReady.load(); }
    int getIrVersion() const noexcept { return irVersion.load(); }
    // Passes the worker has finished (each decodes what is queued and
    // prepares the present response): once two more have ended, the worker
    // has seen everything done before.
    int getWorkerPasses() const noexcept { return workerPasses.load(); }

    // OfflineReadiness: a file still being read is decoded, and the present
    // response prepared for the engine.
    juce::String waitUntilReadyForOfflineRender (Clock::time_point giveUpAt) override;

    // Bounds a response from outside (a file or a patch) to what the module
    // keeps: at most two channels and the longest allowed length. Null when it
    // is unusable (fewer than 2 samples, a rate outside the accepted range).
    static std::shared_ptr<juce::AudioBuffer<float>> boundResponse (std::shared_ptr<juce::AudioBuffer<float>> buffer,
                                                                    double rate);

    // Decodes a response file's bytes (any thread): at most two channels and
    // the longest allowed length. Null with `error` set when the file cannot
    // be used; null with `error` empty when `shouldStop` cut it short.
    static std::shared_ptr<juce::AudioBuffer<float>> decodeResponse (const juce::MemoryBlock& data, double& rate,
                                                                     juce::String& error,
                                                                     const std::function<bool()>& shouldStop = {});

private:
    void run() override;
    void decodePending();
    void queued (bool wasQueued, const juce::String& error);
    void prepareImpulseResponse();

    mutable juce::SpinLock irLock;
    std::shared_ptr<juce::AudioBuffer<float>> irBuffer;
    double irSampleRate = 0.0;
    juce::String irName;
    std::shared_ptr<const View> view;
    juce::String errorText;
    std::atomic<int> irVersion { 0 };

    PendingSoundFile pending;
    std::atomic<bool> loading { false };
    std::atomic<int> workerPasses { 0 };

    int preparedVersion = -1;
    float preparedLength = -1.0f, preparedReverse = -1.0f, preparedNormalize = -1.0f;
    std::atomic<bool> forceReprepare { false };

    // The queue the convolvers share for building their engines; the last
    // convolver to go takes it (and its thread) with it, so no build runs on
    // while the program ends.
    std::shared_ptr<juce::dsp::ConvolutionMessageQueue> queue;
    FramedConvolution convolution;
    std::atomic<bool> irReady { false };

    // Glides in double precision: in single precision they stall short of
    // their target and leave the dry path at -90 dB under the wet one.
    double activeGain = 0.0, activeCoeff = 0.001, smoothCoeff = 0.001;
    double smoothedMix = 1.0, smoothedGain = 1.0;
    std::vector<float> preDelayLines[2];
    int preDelayWrite = 0;
    float lowCutState[2][2] = {}, highCutState[2][2] = {};
};

// The card strip's caption for a prepared response: name, length, channels.
juce::String convolverCaptionFor (const ConvolverModule::View& view);
} // namespace brimvale
