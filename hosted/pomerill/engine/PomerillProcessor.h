#pragma once

// The song workspace's processor. It makes no sound itself: a private inner
// patch holds one synth per slot (each fed by a note feed), the mixer's track
// chains, the audio feeds of the clips and one audio output. Each block plays
// the published song into the feeds, moves the automated parameters and runs
// the inner patch.
//
// Threads: every song, slot and mixer edit, the state and the region render
// run on the message thread. processBlock runs on the audio thread and only
// tries `lock`; a busy lock gives one silent block. The message thread holds
// `lock` only to swap what the audio thread reads (the published song, the
// automation targets, the feed plan) and while inner modules are removed or
// the inner patch is restored, so a block never meets a freed module.

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/HostedPlugins.h"
#include "engine/SongPlayer.h"
#include "hosted/pomerill/engine/PomerillSong.h"
#include "hosted/pomerill/modules/PomerillFeeds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace brvl_pomerill
{
class PomerillProcessor : public juce::AudioProcessor,
                          public brimvale::plugins::SongPlayer,
                          public brimvale::TempoRequester,
                          public brimvale::plugins::LinkedGroupPlugin,
                          public brimvale::plugins::StateRestoreNotes
{
public:
    static constexpr int numSlots = 100;  // 1..99 used
    static constexpr int numTracks = 100; // 0 is the Master
    static constexpr int numInserts = 10;
    static constexpr int numSends = 9;
    static constexpr int maxActiveNotes = 512;
    static constexpr int partMidiCapacity = 64;
    static constexpr int recordRingSize = 512;
    static constexpr double minTempo = 20.0, maxTempo = 999.0;
    // Positions and lengths a state may hold.
    static constexpr double maxBeats = 1.0e6;
    // What a state may hold; the rest is left out and the load report says so.
    static constexpr int maxClips = 65536;
    static constexpr int maxPatternNotes = 65536;
    static constexpr int maxAutoClips = 4096;
    static constexpr int maxCurvePoints = 4096;

    struct Slot
    {
        int synth = -1;
        int feed = -1;
        juce::String type, name;
    };

    struct Send
    {
        int target = -1;
        float level = 1.0f;
        int module = -1;
    };

    struct Track
    {
        int in = -1, sc = -1, vol = -1, meter = -1, afeed = -1;
        std::array<int, numInserts> fx;
        std::array<Send, numSends> sends;
        Track();
        bool exists() const noexcept { return in >= 0; }
    };

    struct AutoTarget
    {
        int moduleId = -1; // the inner module this entry points into
        brimvale::SynthModule* module = nullptr;
        int param = -1;
        float min = 0.0f, max = 1.0f;
        bool log = false;
        juce::AudioProcessorParameter* hostedParam = nullptr;
    };

    struct Touched
    {
        int module = -1, param = -1, pluginParam = -1;
        juce::String label;
    };

    struct Choice
    {
        juce::String id, name;
        bool hosted = false;
    };

    struct RecordedNote
    {
        double start = 0.0, length = 0.0;
        int note = 0;
        float velocity = 0.0f;
    };

    struct ActiveNote
    {
        int slot = 0, note = 0;
        double end = 0.0;
    };

    PomerillProcessor();
    ~PomerillProcessor() override;

    //==========================================================================
    // juce::AudioProcessor
    const juce::String getName() const override { return "Pomerill DAW"; }
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    void prepareToPlay (double rate, int block) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 4.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& out) override;
    void setStateInformation (const void* data, int size) override;

    // SongPlayer, TempoRequester, LinkedGroupPlugin
    double getSongLengthBeats() override;
    void setSongPlaying (bool on) override { transportCommand.exchange (on ? 4 : 3); }
    double takeRequestedTempo() override { return requestedTempo.exchange (0.0); }
    juce::String getLinkedGroup() const override;
    // What the last state read left out, a sentence each (message thread).
    juce::StringArray getLastStateNotes() const override { return lastStateNotes; }

    //==========================================================================
    // Transport (any thread): the next block acts on the word.
    void playPattern (int pattern);
    void playSong() { transportCommand.exchange (2); }
    void stop() { transportCommand.exchange (3); }

    //==========================================================================
    // Song (message thread).
    void publishSong();
    std::shared_ptr<const Song> getPublishedSong() const;
    void setSampleInsert (int n, int track);
    void setSampleBpm (int n, double bpm);
    void setSampleSynced (int n, bool on);
    bool restretchSamples();
    void addAutomationClip (int track, double start);

    // Audio clips (message thread).
    int importSample (std::unique_ptr<juce::InputStream> stream, const juce::String& name);
    int addSample (std::shared_ptr<juce::AudioBuffer<float>> audio, double rate, const juce::String& name);
    void removeSample (int n);
    static double estimateBpm (const juce::AudioBuffer<float>& audio, double rate);
    static juce::String encodeFlacText (const juce::AudioBuffer<float>& audio, double rate);

    // Synth slots and the inner patch (message thread).
    bool loadSynth (int slot, const juce::String& typeId);
    void clearSlot (int slot);
    void removeInnerModule (int id);
    // Removes every cable leaving the module, scanning from the end.
    void disconnectOutputs (int id);
    brimvale::SynthModule* findInnerModule (int id) const;
    int addInnerModule (const juce::String& typeId, int x, int y);
    static juce::String firstMidiIn (const ModuleInfo& info);
    static juce::String firstAudioOut (const ModuleInfo& info);
    static juce::String firstAudioIn (const ModuleInfo& info);
    static juce::String secondAudioIn (const ModuleInfo& info);

    // Mixer (message thread).
    void ensureTrack (int t);
    void rewireTrack (int t);
    void rewireAllTracks();
    juce::String getTrackName (int t) const;
    void setTrackVolume (int t, float v);
    float getTrackVolume (int t) const;
    void setTrackPan (int t, float p);
    float getTrackPan (int t) const;
    void setTrackInverted (int t, bool on);
    bool isTrackInverted (int t) const;
    float getTrackPeak (int t) const;
    int getInsertLatency (int t) const;
    void setSendLevel (int t, int s, float v);
    bool setSendTarget (int t, int s, int target);
    bool sendReaches (int from, int to) const;
    bool setInsert (int t, int i, const juce::String& typeId);
    void clearInsert (int t, int i);
    bool isTrackUsed (int t) const;
    void releaseTrack (int t);
    void detectTouchedParameter();

    // Slot type lists (message thread).
    static std::vector<Choice> listSynthChoices();
    static std::vector<Choice> listInsertChoices();

    // Split and part MIDI.
    void setSplit (const juce::String& id, int part);
    // Audio thread: queued for the next block of the workspace that carries
    // `id`; dropped when the queue is busy or full, or the message longer
    // than three bytes.
    static void pushPartMidi (const juce::String& id, const juce::MidiMessage& message);
    // The same for a workspace a part card found in its own patch; dropped
    // when that workspace is no longer alive.
    static void pushPartMidiTo (const PomerillProcessor* target, const juce::MidiMessage& message);

    // Recording (message thread).
    void mergeRecordedNotes();

    // The loop region (or the whole song) rendered offline on a private copy,
    // played twice and the second pass kept. Empty when there is nothing to
    // render or it would be too long.
    juce::AudioBuffer<float> renderRegion (double& sampleRateOut);

    //==========================================================================
    Song song; // the editable copy
    std::array<Slot, numSlots> slots;
    std::array<Track, numTracks> tracks;
    int masterOut = -1;
    Touched lastTouched;
    std::unique_ptr<BrimvaleZuzaderAudioProcessor> inner;
    juce::CriticalSection lock;

    std::atomic<int> keysSlot { 1 }, selectedPattern { 1 };
    int editPattern = 1, mixerTrack = 1, selectedTrack = 1, selectedSample = 0;
    std::atomic<int> changeCount { 0 };
    std::atomic<bool> recordEnabled { false };
    juce::String splitId;
    int splitPart = 1;
    double sampleRate = 48000.0;
    int blockSize = 512;
    std::atomic<double> hostTempo { 120.0 }, requestedTempo { 0.0 };
    std::atomic<int> transportCommand { 0 }, playMode { 0 };
    std::atomic<double> songPos { 0.0 };
    // Blocks played silent because the message thread held `lock`.
    std::atomic<int> skippedBlocks { 0 };
    // Set before playing (message thread): every block walks every note of
    // each sounding clip and every automation clip, as a reference the
    // indexed schedule is checked and measured against.
    bool scanEverything = false;

    std::array<std::atomic<PomerillNoteFeed*>, numSlots> feeds;

    // What the last publication handed the audio thread (message thread).
    const std::vector<AutoTarget>& getAutoTargets() const noexcept { return latest->targets; }
    const std::vector<int>& getFeedTracks() const noexcept { return latest->feedTracks; }
    int getRetiredSnapshotCount() const noexcept { return (int) retired.size(); }

private:
    // A queued part message: its length and its first bytes (all of a note
    // or controller message).
    struct PartMessage
    {
        juce::uint8 bytes[3] {};
        int size = 0;
    };

    // Under `lock` on the message thread: swaps in a table built outside it.
    void resolveAutoTargets();
    // Each automation clip of a hosted parameter to the index its id has now
    // (a clip from a file without ids: the id its index had when the file
    // was written), with the id noted for the next save.
    void settleHostedAutomation();
    std::vector<AutoTarget> buildAutoTargets() const;
    void assignAudioFeeds();
    void wireSlot (int slot);
    void pruneUnusedTracks();
    void registerInstance (bool add);
    void forgetMissingModules();
    void rescaleSampleClips (int n, double oldLength);

    // Audio thread.
    void pushNoteEvent (int slot, int offset, int note, float velocity, bool on) noexcept;
    void allNotesOff (int offset) noexcept;
    void scheduleRange (const Song& s, double from, double to, double beatsPerSample, int first, int count) noexcept;
    void schedulePattern (const Pattern& p, const PatternIndex* index, double clipStart, double clipEnd, double offset,
                          double from, double to, double beatsPerSample, int first) noexcept;
    void playNote (const Note& n, int slot, double L, double clipStart, double clipEnd, double offset, double from,
                   double to, double beatsPerSample, int first) noexcept;
    void renderAudioClips (const Song& s, double blockStart, double loopEnd, double beatsPerSample, int numSamples,
                           double loopStart) noexcept;
    void applyAutomation (const Song& s, double pos) noexcept;
    void handleLiveMessage (const juce::MidiMessage& msg, int sample, bool armed, double loopLength,
                            double beatsPerSample) noexcept;
    // Empties the part-MIDI queue into `taken`; the count taken.
    int takePartMidi (PartMessage (&taken)[partMidiCapacity]) noexcept;
    // Under the live-list flag.
    void queuePartMessage (const juce::MidiMessage& message) noexcept;

    // Everything a block reads of a publication: the song snapshot, the
    // automation targets and the feed plan. Made whole on the message thread
    // and handed over through `pending` without a lock, so a drag that
    // publishes on every event never silences a block; the audio thread
    // takes it at a block start and returns the plan it leaves through
    // `returned`, and the message thread frees it. Under `lock` (no block
    // running) the message thread may change `live` and `pending` in place.
    struct Plan
    {
        std::shared_ptr<const Song> song;
        std::vector<AutoTarget> targets;
        std::array<int, numTracks> feedIndex;
        std::vector<int> feedTracks;
        std::vector<PomerillAudioFeed*> feedModules; // by feed, beside feedTracks
        std::shared_ptr<juce::AudioBuffer<float>> feedBuffers;

        // The song's patterns by start, shared with the plans before while a
        // pattern's starts stay the same; and room for the notes one clip
        // plays in a block (the audio thread's, as large as the largest index).
        std::array<std::shared_ptr<const PatternIndex>, Song::numPatterns> patternIndex;
        std::vector<int> picked;

        // Every start and end of the automation clips, ascending: between two
        // of them the same clips sound. The audio thread keeps those of the
        // span it is in (`active`, in clip order) and renews them only when a
        // block starts outside it.
        // The same for the pattern clips: the song's clips whose pattern can
        // sound, in song order, that hold the span [clipsFrom, clipsTo)
        // between two of their edges.
        std::vector<double> clipEdges;
        std::vector<int> clipsSounding; // room for every clip
        int numClipsSounding = 0;
        double clipsFrom = 1.0, clipsTo = 0.0;

        // The song's length in beats, and its audio clips in song order.
        double songLength = 4.0;
        std::vector<int> audioClips;

        std::vector<double> autoEdges;
        std::vector<char> autoCurveSorted; // by clip
        std::vector<int> active;           // room for every clip
        int numActive = 0;
        double activeFrom = 1.0, activeTo = 0.0;

        Plan() { feedIndex.fill (-1); }
    };
    void planSchedule (Plan& plan, const Plan* before) const;
    static constexpr int returnRingSize = 64;

    void planAudioFeeds (Plan& plan);
    void installPlan (std::unique_ptr<Plan> plan);
    void reclaimPlans();
    void adoptPendingPlan() noexcept;

    std::shared_ptr<const Song> published; // message thread's view of the latest snapshot
    mutable juce::SpinLock publishedLock;
    std::vector<std::shared_ptr<const Song>> retired;
    std::map<std::pair<int, int>, float> touchSnapshot;
    juce::StringArray lastStateNotes;

    Plan* live = nullptr;   // the audio thread's
    Plan* latest = nullptr; // the last one published (live or pending), message thread
    std::atomic<Plan*> pending { nullptr };
    std::atomic<Plan*> returned[returnRingSize] {};
    int returnWrite = 0, returnRead = 0;
    std::shared_ptr<juce::AudioBuffer<float>> feedBuffers; // the last plan's

    bool fromStart = false;
    ActiveNote activeNotes[maxActiveNotes];
    int numActiveNotes = 0;
    bool held[numSlots][128] = {};
    int liveSlot = 1;
    double startMark[128];
    float startVelocity[128] = {};
    RecordedNote ring[recordRingSize];
    std::atomic<int> ringWrite { 0 }, ringRead { 0 };

    PartMessage partQueue[partMidiCapacity];
    int partCount = 0;

    // Hosted parameters the audio thread has set since the message thread
    // last told their listeners, by automation clip.
    static constexpr int maxToldTargets = 4096;
    std::array<std::atomic<bool>, maxToldTargets> hostedMoved {};
    void tellMovedHostedParameters();

    struct LatencyWatch;
    std::unique_ptr<LatencyWatch> latencyWatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PomerillProcessor)
};
} // namespace brvl_pomerill
