#pragma once

// Tailwright: forges an impulse response from a sound (a take recorded from
// Rec In, or a loaded file) and convolves Audio In with it.
//
// Threads: process runs on the audio thread and takes no lock (reset only
// tries the convolution lock). The forge thread ("Tailwright forge") reads
// files, takes recordings, forges the raw response and shapes the final one.
// The card and the patch engine call the rest on the message thread.

#include "engine/OfflineReadiness.h"
#include "engine/SynthModule.h"
#include "modules/fx/FramedConvolution.h"

#include <atomic>
#include <memory>

namespace brimvale
{
class TailwrightModule : public SynthModule, public OfflineReadiness, private juce::Thread
{
public:
    enum Param
    {
        pCharacter,
        pLength,
        pDecay,
        pMix,
        pOutput,
        pFft,
        pStretch,
        pPredelay,
        pTilt,
        pWidth,
        pLowCut,
        pHighCut,
        pRangeStart,
        pRangeEnd,
        pLinear,
        pReverse,
        pMatch
    };

    struct Source
    {
        std::shared_ptr<juce::MemoryBlock> fileData;
        std::shared_ptr<juce::AudioBuffer<float>> audio;
        double sampleRate = 44100.0;
        juce::int64 numSamples = 0;
        int numChannels = 1;
        int serial = 0;
    };

    struct SourceInfo
    {
        juce::String name;
        double seconds = 0.0;
        float minOverview[400] = {};
        float maxOverview[400] = {};
    };

    struct IRView
    {
        double seconds = 0.0;
        float spectrum[160] = {};
        float envelope[160] = {};
    };

    static constexpr double maxTakeSeconds = 180.0;
    static constexpr int blockSize = FramedConvolution::blockSize;

    TailwrightModule();
    ~TailwrightModule() override;

    void prepare (double newSampleRate) override;
    void reset() override;
    void process (const StereoFrame* in, StereoFrame* out) override;
    // The wet and dry paths are one block late while a response plays; the
    // description says so, and no latency is reported.

    bool hasSampleToSave() const override;
    std::shared_ptr<juce::AudioBuffer<float>> getEmbeddedSample (double* rate) const override;
    void setEmbeddedSample (std::shared_ptr<juce::AudioBuffer<float>> sample, double rate) override;

    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentWidth() const override { return 330; }
    int getExtraContentHeight() const override { return 172; }

    //==========================================================================
    void toggleRecording();
    void clearAll();
    void chooseSourceFile();
    // A chosen file: its size is checked here, its bytes are read by the forge thread.
    void queueSourceFile (const juce::File& file);
    void setPendingFile (std::shared_ptr<juce::MemoryBlock> data, const juce::String& name);
    double recordedSeconds() const noexcept;

    std::shared_ptr<const Source> getSource() const;
    std::shared_ptr<const SourceInfo> getSourceInfo() const;
    std::shared_ptr<const IRView> getView() const;
    juce::String getStatusText() const;
    // Start and end of the selection, in seconds of the source.
    std::pair<double, double> getSelectedRange() const;

    bool isRecording() const noexcept { return recording.load(); }
    bool isReadingFile() const noexcept { return readingFile.load(); }
    bool isForging() const noexcept { return forging.load(); }
    // Passes the forge thread has finished (each reads what is queued, takes
    // a finished recording, forges and shapes): once two more have ended, it
    // has seen everything done before.
    int getWorkerPasses() const noexcept { return workerPasses.load(); }
    bool isIrLoaded() const noexcept { return irLoaded.load(); }

    // OfflineReadiness: a file still being read is read, and the response
    // forged and shaped from the present source and knobs. A take being
    // recorded is left alone (only the patch's own blocks finish it).
    juce::String waitUntilReadyForOfflineRender (Clock::time_point giveUpAt) override;
    int getSourceSerial() const noexcept { return sourceSerial.load(); }
    int getRawGeneration() const noexcept { return rawGeneration.load(); }

    // Forging pieces, usable on their own (any thread).
    static std::vector<float> irFromLogSpectrum (const std::vector<float>& logSpectrum, int order, int lifter, bool linear);
    static std::unique_ptr<juce::AudioFormatReader> createSourceReader (const juce::MemoryBlock& data);

private:
    struct ForgeKey
    {
        int sourceSerial = -1;
        juce::int64 rangeStart = 0, rangeEnd = 0;
        int fftOrder = 0;
        float character = 0.0f;
        bool linear = false;
        double sampleRate = 0.0;
    };

    struct ShapeKey
    {
        int rawGeneration = -1;
        float lengthMs = 0, decay = 0, stretch = 0, predelayMs = 0, lowCut = 0, highCut = 0, tiltDb = 0, width = 0;
        bool reverse = false;
    };

    void run() override;
    void readPendingFile (std::shared_ptr<juce::MemoryBlock> data, const juce::String& name);
    void takeRecording();
    void publishSource (std::shared_ptr<Source> newSource, std::shared_ptr<SourceInfo> info);
    void storeRawIr (std::shared_ptr<juce::AudioBuffer<float>> buffer, double rate, bool linear);
    void forge();
    void shape();
    bool analyseRange (const Source& src, juce::int64 s, juce::int64 e, int order, int channels, double rate);
    void setStatus (const juce::String& text);
    float knob (int index) const noexcept { return knobs[(size_t) index]; }
    void queued (bool wasQueued, const juce::String& error);

    mutable juce::SpinLock stateLock;
    std::shared_ptr<const Source> source;
    std::shared_ptr<const SourceInfo> sourceInfo;
    std::shared_ptr<juce::AudioBuffer<float>> rawIr;
    double rawIrRate = 0.0;
    bool rawIrLinear = false;
    std::shared_ptr<const IRView> view;
    juce::String statusText;
    std::atomic<int> sourceSerial { 0 }, rawGeneration { 0 };

    PendingSoundFile pendingFile;

    juce::CriticalSection recordLock;
    juce::AudioBuffer<float> recordBuffer;
    std::atomic<bool> recording { false }, recordFinishPending { false };
    std::atomic<int> recordedSamples { 0 };
    std::atomic<double> recordRate { 44100.0 };

    FramedConvolution convolution;
    std::atomic<bool> prepared { false }, irLoaded { false };
    std::atomic<float> gainMatchFactor { 1.0f };

    // Glides in double precision: in single precision they stall short of
    // their target and leave the dry path at -90 dB under the wet one.
    double wetFade = 0.0, fadeCoeff = 0.001, gainMatchSmoothed = 1.0, smoothCoeff = 0.001;
    double mixSmoothed = 1.0, outputSmoothed = 1.0;

    ForgeKey lastForge;
    ShapeKey lastShape;
    std::vector<float> logSpectra[2];
    juce::String spectrumKey;

    std::atomic<bool> forging { false }, readingFile { false }, reshapeRequested { false };
    std::atomic<int> workerPasses { 0 };
    std::atomic<double> currentRate { 44100.0 };
};

// "m:ss.s" for the panel's times.
juce::String formatMinutesSeconds (double seconds);
} // namespace brimvale
