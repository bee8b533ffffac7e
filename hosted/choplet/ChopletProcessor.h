#pragma once

// Choplet: one loaded loop cut into slices at its hits, slice i played by
// MIDI note 36 + i on a voice of its own (slices from 72 on share voice 108),
// and note 35 playing a stream of random slices while it is held.
//
// The loop is a shared, read-only buffer: a new one replaces the pointer
// (under the callback lock), so patches and undo steps that hold the old one
// keep reading it. Detection and every slice edit work on a copy of the list
// on the message thread and swap it in under the callback lock, so the lock
// is held only for the swap and the audio thread never sees a half-edited
// list.
//
// Threads: processBlock on the audio thread under the callback lock; loading,
// state, detection, edits, export and the audition calls on the message
// thread (the audition calls take the callback lock). The table of playing
// slices is published as atomics for the displays.

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace brvl_choplet
{
struct Slice
{
    int startSample = 0;
    bool enabled = true;
    bool operator== (const Slice& o) const noexcept { return startSample == o.startSample && enabled == o.enabled; }
};

using SliceList = std::vector<Slice>;

class ChopletAudioProcessor : public juce::AudioProcessor
{
public:
    static constexpr int numVoices = 128;
    static constexpr int randomNote = 35;
    static constexpr int firstSliceNote = 36;
    static constexpr int sharedVoice = 108;
    static constexpr double maxLoadSeconds = 600.0;
    // A saved list holds at most this many items; the rest of its text is
    // ignored (one slice per comma would otherwise be unbounded).
    static constexpr int maxSliceTextItems = 65536;

    ChopletAudioProcessor();
    ~ChopletAudioProcessor() override;

    const juce::String getName() const override { return "Choplet"; }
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

    juce::AudioProcessorValueTreeState parameters;

    //==============================================================================
    // The loop. loadFile reads a regular file (at most ten minutes, every
    // channel; a recording cut short gives what it holds); one no format
    // reads changes nothing, and one whose samples would not fit the
    // computer's memory changes nothing and says so. True when taken.
    bool loadFile (const juce::File& file);
    // Installs `buffer` (held, never written). An empty pointer is ignored.
    // `keepSlicesOfSameLength`: when the loop it replaces has the same
    // length, the current slice list stays (a patch brings its loop back
    // after the state has already placed the user's slices on it).
    void setSample (std::shared_ptr<const juce::AudioBuffer<float>> buffer, double rate, const juce::String& path,
                    bool keepSlicesOfSameLength = false);
    std::shared_ptr<const juce::AudioBuffer<float>> getSample() const { return sample; }
    bool hasSample() const noexcept { return sample != nullptr; }
    int getNumFrames() const noexcept { return sample != nullptr ? sample->getNumSamples() : 0; }
    double getSourceSampleRate() const noexcept { return sourceSampleRate; }
    const juce::String& getSamplePath() const noexcept { return samplePath; }
    bool wasLastLoadTruncated() const noexcept { return lastLoadTruncated; }
    // Shows a message (title, text); by default an asynchronous box when
    // there is a screen to show it on.
    std::function<void (const juce::String&, const juce::String&)> showMessage;

    //==============================================================================
    // Slices (message thread).
    void detectSlices();
    void applySliceEndMode();
    int findQuietestEnd (int start, int end) const;
    void addSlice (int frame);
    void moveSlice (int index, int frame);
    void removeSlice (int index);
    int getRegionStartSample() const noexcept;
    int getRegionEndSample() const noexcept;
    juce::String slicesToString() const;
    void slicesFromString (const juce::String& text);
    const SliceList& getSlices() const noexcept { return slices; }
    // The end of slice `index`: the next slice's start, or the region end.
    int sliceEnd (int index) const noexcept;

    // The pure forms the members above run on a loop of their own.
    static float detectionThreshold (float strength) noexcept;
    static SliceList detectOnsets (const juce::AudioBuffer<float>& audio, int regionStart, int regionEnd, float strength);
    static void applyEndMode (SliceList& list, const juce::AudioBuffer<float>& audio, int mode);
    static int quietestEnd (const juce::AudioBuffer<float>& audio, int start, int end);
    // The text form read against a loop of `numFrames`; false (and `out`
    // untouched) when no item was taken.
    static bool parseSliceText (const juce::String& text, int numFrames, SliceList& out);
    static juce::String sliceText (const SliceList& list);

    //==============================================================================
    // Voices. The audition calls come from the message thread and reach the
    // voices under the callback lock.
    void playSlice (int slice, float gain);
    void stopSlice (int slice);
    bool isSlicePlaying (int slice) const noexcept;
    // Sets the stream running and draws its first slice; with no enabled
    // slice it does not start.
    void startRandomStream();
    void stopRandomStream();
    bool isRandomStreamActive() const noexcept { return randomStreamActive.load(); }
    int sliceForNote (int note) const noexcept;
    static int voiceForSlice (int slice) noexcept { return juce::jmin (slice + firstSliceNote, sharedVoice); }
    // The slice the voice plays, or -1 (as last published).
    int voiceSlice (int voice) const noexcept;
    // Fade length in frames of a fade-out in ms at a processing rate.
    static int fadeFrames (float fadeMs, double rate) noexcept;

    //==============================================================================
    // Writes every enabled slice as a FLAC file into `folder`. True only when
    // every enabled slice that has a length was written; `written` counts the
    // files. False, writing nothing, without a loop or slices.
    bool exportSlices (const juce::File& folder, int* written = nullptr);
    static juce::String exportFileName (int index);
    static int exportFadeFrames (float fadeMs, int length) noexcept;
    // The slice from `start` to `end` as it sounds at `speed`, reversed,
    // faded out (before the conversion to 48 kHz).
    static juce::AudioBuffer<float> renderSlice (const juce::AudioBuffer<float>& audio, int start, int end, float speed,
                                                 bool reverse, float fadeMs);
    // `frames` at `rate` converted to 48 kHz by linear interpolation.
    static juce::AudioBuffer<float> to48k (const juce::AudioBuffer<float>& frames, double rate);

    float rawValue (const char* id) const noexcept;

private:
    struct Voice
    {
        bool active = false;
        int slice = -1;
        double position = 0.0;
        int startSample = 0, endSample = 0;
        float gain = 1.0f;
        bool reverse = false;
    };

    void clearVoices() noexcept;
    void startVoice (int slice, float gain) noexcept;
    void endVoice (int voice) noexcept;
    // Draws an enabled slice onto voice 35; false (stream off) when none is.
    bool drawRandomSlice() noexcept;
    void publishVoices() noexcept;
    void swapSlices (SliceList& list);
    void showTruncatedMessage();

    std::shared_ptr<const juce::AudioBuffer<float>> sample;
    const juce::AudioBuffer<float>* liveSample = nullptr; // the audio thread's view, set under the lock
    double sourceSampleRate = 44100.0;
    juce::String samplePath;
    bool lastLoadTruncated = false;
    SliceList slices;

    std::array<Voice, numVoices> voices {};
    std::array<std::atomic<int>, numVoices> shownSlice {};
    std::mt19937 randomGenerator;
    std::atomic<bool> randomStreamActive { false };
    int randomVoiceIndex = -1;

    juce::String pendingSlicesText;
    int pendingSliceSampleLength = -1;

    std::atomic<float>*regionStart, *regionEnd, *sliceStrength, *volume, *sliceEndMode, *fadeoutMs, *reverseMode, *loopMode,
        *monoMode, *playbackSpeed, *interactionMode;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChopletAudioProcessor)
};

std::shared_ptr<const juce::AudioBuffer<float>> getChopletSample (juce::AudioProcessor& processor, double& rate);
void setChopletSample (juce::AudioProcessor& processor, std::shared_ptr<juce::AudioBuffer<float>> buffer, double rate);
bool loadChopletFile (juce::AudioProcessor& processor, const juce::File& file);
} // namespace brvl_choplet
