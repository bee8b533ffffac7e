#pragma once

#include "hosted/chordwick/ChordwickChords.h"
#include "hosted/chordwick/ChordwickParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

namespace brvl_chordwick
{
// A list of records in arrival order with a fixed capacity, so the audio
// thread never grows it.
template <typename Record, int capacity>
struct FixedQueue
{
    std::vector<Record> records = std::vector<Record> ((size_t) capacity);
    int size = 0;

    bool full() const noexcept { return size >= capacity; }
    void clear() noexcept { size = 0; }
    void push (const Record& r) noexcept
    {
        if (size < capacity)
            records[(size_t) size++] = r;
    }
    Record popOldest() noexcept
    {
        const Record r = records[0];
        removeAt (0);
        return r;
    }
    void removeAt (int i) noexcept
    {
        std::copy (records.begin() + i + 1, records.begin() + size, records.begin() + i);
        --size;
    }
    // Keeps the records for which keep() is true, in their order; calls
    // gone() on each record taken out.
    template <typename Keep, typename Gone>
    void filter (Keep keep, Gone gone)
    {
        int kept = 0;
        for (int i = 0; i < size; ++i)
        {
            if (keep (records[(size_t) i]))
                records[(size_t) kept++] = records[(size_t) i];
            else
                gone (records[(size_t) i]);
        }
        size = kept;
    }
};

// Chordwick: adds notes to each incoming note (manual intervals, scale
// harmonies or a chord per pitch class) and sends everything from its MIDI
// output. Its audio output is silent.
class ChordwickProcessor : public juce::AudioProcessor
{
public:
    ChordwickProcessor();
    ~ChordwickProcessor() override = default;

    const juce::String getName() const override { return "Chordwick"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool supportsMPE() const override { return false; }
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

    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return parameters; }

    // The custom chord text of a pitch class (0 C to 11 B). Setting one reads
    // its offsets here, so the audio thread only copies numbers. Message
    // thread.
    void setCustomChordText (int pitchClass, const juce::String& text);
    juce::String getCustomChordText (int pitchClass) const;

    // The notes to add to `note` in the current mode, from the current
    // parameters (audio thread, or a test).
    void buildChord (int note, ChordNotes& out);

    // The animation kind the current mode selects: 0 none, 1 ReVoice,
    // 2 Wander, 3 Drift, 4 Cloud, 5 Cluster.
    int animationKind() const noexcept;

    // Keys held on the editor's keyboard: bit b of word w is note 64 w + b.
    std::atomic<juce::uint64> editorKeyMask[2] {};

    // Random choices of the engine; a test seeds it to repeat a run.
    juce::Random random;

    // The step interval in samples of the current mode's animation.
    double animationInterval() const noexcept;

    // The cluster band of octaves a to b (either order): every qualifying
    // note of 12 min(a, b) .. 12 max(a, b) + 11 around `note` and `chord`,
    // ascending. Returns the count written to `out` (room for 128).
    int clusterCandidates (int a, int b, int note, const ChordNotes& chord, int* out) const noexcept;

    //==============================================================================
    // Output taps. Notes now sounding in the output, on any channel: bit b of
    // word w is note 64 w + b. Written by the audio thread only.
    std::atomic<juce::uint64> outputNoteMask[2] {};
    // velocity / 127 of each note's last note-on.
    std::atomic<double> outputVelocity[128] {};
    // The audition tone: a soft sine per sounding note on the audio output.
    std::atomic<bool> previewEnabled { false };

    // One recorded output event: seconds since the recording started and a
    // copy of the event, time-stamped with its sample position in its block.
    struct RecordedEvent
    {
        double seconds = 0.0;
        juce::MidiMessage message;
    };
    static constexpr int recordCapacity = 4096;
    // Room for the bytes of the system exclusive messages waiting in the
    // queue: sixteen of the largest a MIDI buffer carries (65,535 bytes),
    // far more than a recording meets between two reads. A message that
    // finds too little of it is left out like one that finds the queue full.
    static constexpr int recordSysExCapacity = 1 << 20;
    std::atomic<bool> recording { false };
    std::atomic<double> recordTime { 0.0 }, recordBpm { 120.0 };
    // Events that found the queue full since the recording started.
    std::atomic<int> droppedEvents { 0 };

    // Starts a take: a recording left running is stopped, its waiting events
    // are thrown away and the clock starts at 0. Message thread.
    void startRecording();
    // Stops the take and appends what is still waiting to `events`.
    void stopRecording (std::vector<RecordedEvent>& events);
    // Moves every waiting event of the current take to the end of `events`;
    // those a block of an earlier take wrote are dropped. Message thread.
    void readRecordedEvents (std::vector<RecordedEvent>& events);
    // Counts the takes: a block reads it once, so one that was already
    // running when a take started writes nothing into it.
    std::atomic<int> recordTake { 0 };

    //==============================================================================
    // Preset documents (".cwstate"). Message thread.
    std::unique_ptr<juce::XmlElement> createPresetXml() const;
    void applyPreset (const juce::XmlElement& document);
    // False when the file cannot be read or holds no document.
    bool loadPresetFile (const juce::File& file);

    static constexpr int pendingCapacity = 4096;
    static constexpr int outputReserveBytes = 65536;
    // Past this many bytes of output in one block new note-ons are dropped,
    // so a flood never grows the reserved buffer and note-offs always fit.
    static constexpr int noteOnRoomBytes = 49152;

private:
    struct PendingNoteOn
    {
        int channel = 1, sourceNote = 0, note = 0;
        juce::uint8 velocity = 0;
        int samplesLeft = 0;
    };
    // `note` is the pitch that sounded, transposition included, so a
    // note-off due after a transpose change still ends that pitch.
    struct PendingNoteOff
    {
        int channel = 1, note = 0, samplesLeft = 0;
    };
    // The added notes of an animated key and where its animation stands.
    struct AnimVoice
    {
        bool active = false;
        int velocity = 0;
        int note = 0;      // sounding note of the key: the root of Drift, Cloud and Cluster
        int buildNote = 0; // what its chord is built on again after a scale transpose change
        ChordNotes chord, sounding, wanderOffsets;
        int revoiceStep = 0, driftStep = 0;
        double samplesToNextStep = 0.0;
    };
    struct CloudNote
    {
        int voiceKey = 0, channelIndex = 0, note = 0, samplesLeft = 0;
    };
    static constexpr int maxCloudNotes = 96;

    // The animation settings of one mode (cluster ones only where it has them).
    struct AnimParams
    {
        juce::AudioParameterBool *sync = nullptr, *upTo = nullptr;
        juce::AudioParameterInt *rate = nullptr, *density = nullptr, *velMin = nullptr, *velMax = nullptr,
                                *spread = nullptr, *octave = nullptr;
        juce::AudioParameterFloat *rateFree = nullptr, *decay = nullptr;
    };
    struct ClusterParams
    {
        juce::AudioParameterInt *lowNotes = nullptr, *highNotes = nullptr, *lowStart = nullptr, *lowEnd = nullptr,
                                *highStart = nullptr, *highEnd = nullptr, *velMin = nullptr, *velMax = nullptr;
        juce::AudioParameterFloat* decay = nullptr;
    };

    // What the parameters say for the block being processed.
    struct BlockSettings
    {
        int mode = 0, kind = 0, filter = 0, window = 0, spread = 0, addLength = 0;
        bool mute = false, cloudMute = false;
        double bpm = 120.0;
    };

    static constexpr int keyCount = 16 * 128;
    static int keyOf (int channelIndex, int note) noexcept { return channelIndex * 128 + note; }

    void buildScaleChord (int note, ChordNotes& out);
    void refreshCustomOffsets() noexcept;

    void noteOn (int channel, int note, int velocity, int position);
    void noteOff (int channel, int note, int position);
    void resetKeys() noexcept;
    void allNotesOff (int position) noexcept;
    void stopAnimVoice (int key, int position) noexcept;
    void releaseList (int key, int channel, int position, int addLength) noexcept;
    void sendPendingOffsFor (int channel, int note, int position) noexcept;
    void queueNoteOff (int channel, int note, int samplesLeft, int position) noexcept;
    void injectEditorKeys() noexcept;
    void runPendingNoteOns() noexcept;
    void runPendingNoteOffs() noexcept;
    // Notes are kept untransposed; these send them at the transposition the
    // sounding notes carry, which a block takes on before its first event.
    bool sendOn (int channel, int note, int velocity, int position) noexcept;
    void sendOff (int channel, int note, int position) noexcept;
    int sounded (int note) const noexcept { return juce::jlimit (0, 127, note + lastGlobalTranspose); }
    // These send the pitch as given.
    bool sendOnAt (int channel, int pitch, int velocity, int position) noexcept;
    void sendOffAt (int channel, int pitch, int position) noexcept;

    const AnimParams& animParams() const noexcept;
    double hostTempo() const noexcept;
    double stepInterval (double base) noexcept;
    void runAnimations() noexcept;
    void tickCloudNotes (int samples) noexcept;
    void stepVoice (int key, AnimVoice& voice) noexcept;
    bool humanizedOn (int channel, int note, int velocity) noexcept;
    void stepCloud (int key, AnimVoice& voice) noexcept;
    void stepCluster (int key, AnimVoice& voice) noexcept;
    void playClusterNotes (int key, int channelIndex, const int* candidates, int n, int count, int low, int range,
                           int decay) noexcept;
    void endCloudNotesOf (int key, int position) noexcept;
    void moveForGlobalTranspose (int from, int to) noexcept;
    void rebuildForScaleTranspose() noexcept;

    void runTaps (juce::AudioBuffer<float>& audio) noexcept;

    juce::AudioProcessorValueTreeState parameters;

    juce::AudioParameterInt *mode = nullptr, *humanizetime = nullptr, *humanizevel = nullptr,
                            *globaltranspose = nullptr, *scaletranspose = nullptr;
    juce::AudioParameterFloat* addlength = nullptr;
    juce::AudioParameterBool* enabled[manualRows] {};
    juce::AudioParameterInt *semi[manualRows] {}, *oct[manualRows] {};
    juce::AudioParameterInt *root = nullptr, *scale = nullptr, *count = nullptr, *harmonicmode = nullptr,
                            *harmonicmode2 = nullptr, *discard = nullptr, *invmode = nullptr, *invpicker = nullptr;
    juce::AudioParameterBool *discardInput = nullptr, *randomskip = nullptr, *lockbass = nullptr,
                             *scaletransposeroot = nullptr, *cloudmuteinput = nullptr;
    juce::AudioParameterInt *animmode = nullptr, *manimmode = nullptr, *pnanimmode = nullptr;
    juce::AudioParameterInt* pnchord[pitchClasses] {};
    juce::AudioParameterInt *wanderprob = nullptr, *wandermax = nullptr;
    AnimParams anim[3]; // by mode: 0 Manual, 1 Scale, 2 Per Note
    ClusterParams cluster[2]; // Scale, Per Note

    // Custom chord texts: the strings belong to the message thread; their
    // offsets reach the audio thread through `offsetsLock`, which the audio
    // thread only tries.
    juce::CriticalSection textLock;
    juce::String customChordTexts[pitchClasses];
    juce::SpinLock offsetsLock;
    CustomOffsets sharedOffsets[pitchClasses];
    std::atomic<juce::uint32> offsetsGeneration { 1 };
    juce::uint32 seenOffsetsGeneration = 0;
    CustomOffsets audioOffsets[pitchClasses];

    // The engine.
    std::vector<int> inputVelocity = std::vector<int> (keyCount, -1);
    std::vector<int> substituteNote = std::vector<int> (keyCount, -1);
    std::vector<bool> swallowed = std::vector<bool> (keyCount, false);
    // The key's own note-on went out (mute settings may change while it is
    // held; its note-off follows what was sent, not the current setting).
    std::vector<bool> inputSent = std::vector<bool> (keyCount, false);
    std::vector<ChordNotes> generatedNotes = std::vector<ChordNotes> (keyCount);
    // What the key's chord was built on (the sounding note of the nearest
    // branch, the key's own number otherwise).
    std::vector<int> chordRoot = std::vector<int> (keyCount, 0);
    std::vector<AnimVoice> animVoices = std::vector<AnimVoice> (keyCount);
    int activeVoices = 0;
    FixedQueue<PendingNoteOn, pendingCapacity> pendingNoteOns;
    FixedQueue<PendingNoteOff, pendingCapacity> pendingNoteOffs;
    FixedQueue<CloudNote, maxCloudNotes> cloudNotes;
    ChordNotes lastChord, chordScratch, inversionScratch;
    int inversionCycle = 0;
    BlockSettings now;
    double sampleRate = 44100.0;
    int blockSize = 512;
    int lastAnimKind = 0;
    int lastGlobalTranspose = 0, lastScaleTranspose = 0;

    juce::uint64 previousEditorKeyMask[2] {};
    juce::MidiBuffer workBuffer, outputBuffer;

    // Audition state, per note.
    bool previewWasOn = false;
    double previewPhase[128] {}, previewLevel[128] {};
    bool previewGate[128] {};

    // A waiting event: a channel message's bytes here, a system exclusive
    // message's in the byte queue, in the order of the events.
    struct RecordSlot
    {
        double seconds = 0.0;
        int position = 0; // within the block that sent it
        juce::uint8 bytes[3] {};
        int size = 0;
        int take = 0; // the take whose block wrote it
    };
    // Audio thread: false when the queue has no room for the event.
    bool recordEvent (const juce::uint8* data, int size, int position, double seconds, int take) noexcept;

    juce::AbstractFifo recordFifo { recordCapacity }, recordSysExFifo { recordSysExCapacity };
    int audioTake = 0;           // the take the audio thread's clock runs for
    double audioRecordTime = 0.0; // that clock
    std::vector<RecordSlot> recordEvents = std::vector<RecordSlot> ((size_t) recordCapacity);
    std::vector<juce::uint8> recordSysExBytes = std::vector<juce::uint8> ((size_t) recordSysExCapacity);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordwickProcessor)
};
} // namespace brvl_chordwick
