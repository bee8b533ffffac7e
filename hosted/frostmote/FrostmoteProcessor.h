#pragma once

// Frostmote: one loaded sound played through a short-time Fourier phase
// vocoder, stretched in time without changing its pitch, or frozen on one
// position and resynthesised from the frame there (straight magnitudes, or
// their cepstrally smoothed envelope), the frozen position gliding to a new
// target and wandering slightly. Held keys transpose the result by
// resampling it, the newest key winning; middle C plays it as it is.
//
// Every buffer is made for the largest frame (65536) when the processor is
// built, and the block buffer for the largest key ratio when it is prepared,
// so changing the frame size, the hop or the key only switches sizes and
// clears: nothing is allocated while it plays. The sound is a shared,
// read-only buffer swapped in under the callback lock; patches and undo
// steps hold the same buffer.
//
// Threads: processBlock on the audio thread; loading, state and the sample
// exchange on the message thread; setPlayheadPosition from either (a move
// from the message thread is handed over at the next block).

#include "engine/UntouchedZeros.h"
#include "engine/RealFft.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace brvl_frostmote
{
class FrostmoteAudioProcessor : public juce::AudioProcessor
{
public:
    static constexpr int maxFrameSize = 65536;
    static constexpr int maxBins = maxFrameSize / 2 + 1;
    static constexpr int numFrameSizes = 8; // 512 .. 65536

    FrostmoteAudioProcessor();
    ~FrostmoteAudioProcessor() override;

    const juce::String getName() const override { return "Frostmote"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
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

    // Reads a regular file; one that no format reads changes nothing.
    // Returns whether a sound was taken. A sound has no length limit but the
    // computer's memory: a file past it changes nothing either, and
    // getMemoryRefusal says so (empty after any other load).
    bool loadAudioFile (const juce::File& file);
    const juce::String& getMemoryRefusal() const noexcept { return memoryRefusal; }
    // Takes over `buffer` (held, never written); an empty one is ignored.
    void setSample (std::shared_ptr<const juce::AudioBuffer<float>> buffer, double rate);
    std::shared_ptr<const juce::AudioBuffer<float>> getSample() const;
    double getSourceSampleRate() const noexcept { return sourceSampleRate.load(); }
    bool isAudioLoaded() const noexcept { return audioLoaded.load(); }

    // Position 0..1 (not finite counts as 0). From the message thread with
    // fromParameter false the Playhead parameter follows, with notification.
    void setPlayheadPosition (float position, bool fromParameter);

    std::atomic<bool> isPlaying { false };
    std::atomic<bool> isDraggingPlayhead { false };
    std::atomic<float> displayPosition { 0.0f };

    int getFrameSize() const noexcept { return frameSizeShown.load(); }
    double getHostSampleRate() const noexcept { return hostRateShown.load(); }
    // The magnitudes of channel 0's latest frame (frame size / 2 + 1 values,
    // none before the first frame). Message thread.
    void copySpectrum (std::vector<float>& out) const;

    // Parameters (owned by the base class).
    juce::AudioParameterFloat *playhead, *timeStretch, *grainSize, *hopSize, *glide, *character, *hfBoost,
        *microMovement, *crossfadeLength;
    juce::AudioParameterChoice *fftSize, *freezeType, *windowType;
    juce::AudioParameterBool *freezeMode, *stereoMode, *phaseLock;

    // Engine views (audio-thread values; read them between blocks).
    int getHopLength() const noexcept { return hopLength; }
    double getReadPosition() const noexcept { return readPosition; }
    double getFreezeTarget() const noexcept { return freezeTarget; }
    double getSmoothedPosition() const noexcept { return smoothedPosition; }
    int getGlideSteps() const noexcept { return ramp.stepsToTarget; }
    float getPitchRatio() const noexcept { return pitchRatio; }
    bool getIsPitched() const noexcept { return isPitched; }
    int getLastRenderedLength() const noexcept { return lastRenderedLength; }
    int getProcessChannels() const noexcept { return processChannels; }
    // The advance per output sample in normal play at the current rates.
    float normalAdvance() const noexcept;

    static int hopLengthFor (int frameSize, float hopDivisor) noexcept;
    static int lifterLength (int frameSize, float character) noexcept;
    // The smoothed log envelope of `logMagnitudes` (frameSize / 2 + 1 values)
    // into `envelope`; `work` holds at least frameSize + 2 floats.
    static void cepstralEnvelope (const float* logMagnitudes, float* envelope, float* work, brimvale::RealFft& fft,
                                  int frameSize, float character) noexcept;

private:
    struct Ramp
    {
        double current = 0.0, target = 0.0, step = 0.0;
        int countdown = 0, stepsToTarget = 0;
        void setTarget (double t) noexcept;
        double next() noexcept;
    };

    void configureFft (int choice) noexcept;
    void updateWindow (int choice) noexcept;
    void clearRings() noexcept;
    void clearPhases() noexcept;
    void applySeek (float position) noexcept;
    void renderBlock (juce::AudioBuffer<float>& out, int start, int numSamples) noexcept;
    void processFrame() noexcept;
    void takeOverPlayhead() noexcept;
    int nextJitterValue() noexcept;
    void setPitchFromNote (int note) noexcept;

    // Sound: the message thread's reference and the audio thread's view.
    std::shared_ptr<const juce::AudioBuffer<float>> source;
    // Guards `source` for the message thread's readers (the displays poll
    // it), so they never take the callback lock the audio thread tries.
    mutable std::mutex sourceLock;
    const juce::AudioBuffer<float>* liveSource = nullptr;
    std::atomic<double> sourceSampleRate { 44100.0 };
    std::atomic<bool> audioLoaded { false };
    juce::String memoryRefusal; // message thread
    double hostSampleRate = 44100.0;
    std::atomic<double> hostRateShown { 44100.0 };

    std::array<std::unique_ptr<brimvale::RealFft>, numFrameSizes> ffts;
    brimvale::RealFft* fft = nullptr;
    int frameSize = 4096, hopLength = 512, processChannels = 1;
    std::atomic<int> frameSizeShown { 4096 };
    // Sized for the largest frame; a smaller frame's buffers take only the
    // pages it writes.
    std::array<brimvale::UntouchedZerosVector<float>, 2> fftBuffer, outputRing, previousPhase, synthesisPhase;
    brimvale::UntouchedZerosVector<float> window, magnitudes, phases, envelope, unlocked, logMagnitudes, cepstrumWork;
    brimvale::UntouchedZerosVector<int> peaks;
    std::unique_ptr<std::atomic<float>[]> spectrum;
    std::atomic<int> spectrumSize { 0 };
    brimvale::UntouchedZerosVector<double> binAdvance; // k * 2 pi H / N, reduced to [0, 2 pi), per bin

    int ringWritePosition = 0, hopCountdown = 0;
    double readPosition = 0.0;
    float lastPlayheadValue = 0.0f;
    std::atomic<float> pendingSeek { -1.0f };
    bool freezeActive = false;
    double freezeTarget = 0.0, smoothedPosition = 0.0;
    Ramp ramp;
    float jitter = 0.0f;
    int jitterCounter = 0;
    std::uint32_t jitterState = 0x2545f491u;
    float timeStretchInForce = 1.0f;

    std::array<int, 128> heldNotes {};
    int numHeld = 0;
    int currentNote = 60;
    float pitchRatio = 1.0f;
    bool isPitched = false;
    std::array<juce::LagrangeInterpolator, 2> outputInterpolator;
    // The interpolators' own read position, followed here, so each block
    // renders exactly the input they take: a whole number of samples per
    // block, rounded up, would raise the pitch by up to a block's rounding.
    double resamplePosition = 1.0;
    juce::AudioBuffer<float> workBuffer;
    int preparedBlock = 0;
    int lastRenderedLength = 0;

    int cachedFftChoice = -1, cachedWindowChoice = -1;
    float cachedHopDivisor = -1.0f, cachedGlide = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrostmoteAudioProcessor)
};

std::shared_ptr<const juce::AudioBuffer<float>> getFrostmoteSample (juce::AudioProcessor& processor, double& rate);
void setFrostmoteSample (juce::AudioProcessor& processor, std::shared_ptr<juce::AudioBuffer<float>> buffer, double rate);
bool loadFrostmoteFile (juce::AudioProcessor& processor, const juce::File& file);
} // namespace brvl_frostmote
