#pragma once

// The processor every deliverable creates: it owns the patch, compiles it into
// immutable process graphs and plays them on the audio thread.
//
// Threads: patch edits, undo, patch files and the compile run on the message
// thread (or on the thread that owns a private processor, such as the offline
// renderer's). processBlock runs on the audio thread and never allocates,
// locks beyond one try of a spin flag, logs or frees memory. Host state calls
// (get/setStateInformation) may arrive on any thread; they are serialised
// against edits by `patchLock`.

#include "engine/PatchModel.h"
#include "engine/ModuleRegistry.h"
#include "engine/NestedInstances.h"
#include "engine/OutputStage.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace brimvale::plugins
{
struct PatchPorts;
}

namespace brimvale
{
class RunsAhead;
}

// Fetches the bytes of an entry that a patch names in a "file" attribute.
using PatchEntryLoader = std::function<bool (const juce::String& path, juce::MemoryBlock& bytes)>;

struct PatchSnapshot
{
    struct Sample
    {
        std::shared_ptr<juce::AudioBuffer<float>> buffer;
        double sampleRate = 44100.0;
    };

    std::unique_ptr<juce::XmlElement> xml;
    std::map<int, Sample> samples;
    juce::String patchName;
    juce::String signature;

    PatchSnapshot() = default;
    PatchSnapshot (PatchSnapshot&&) = default;
    PatchSnapshot& operator= (PatchSnapshot&&) = default;
};

class BrimvaleZuzaderAudioProcessor : public juce::AudioProcessor,
                                      public juce::ChangeBroadcaster,
                                      public brimvale::TempoRequester
{
public:
    // `effectVariant`: the effect plug-in's switch (default patch is a
    // pass-through, effects get an audio-input card).
    explicit BrimvaleZuzaderAudioProcessor (bool effectVariant = false);
    ~BrimvaleZuzaderAudioProcessor() override;

    //==========================================================================
    // Compiled graph.
    struct InputEdge
    {
        int sourceNode = 0, sourcePort = 0, targetPort = 0;
        bool feedback = false;
        int channelMode = 0;
        brimvale::SynthModule* trimSource = nullptr;
        bool sourcePerVoice = false;
        // Where the source frame lives (instance buffers never move once made):
        // the global frame, or voice 0's frame with `stride` frames per voice.
        const StereoFrame* frame = nullptr;
        int stride = 0;
        // The source's output trim, refreshed by the audio thread once per block.
        mutable float trim = 1.0f;
        int addMode = 0; // the channel mode, or 4 for a trimmed audio edge
        bool firstOnPort = false; // no earlier edge of its node reaches targetPort
        // An edge from a sub-block node into a global sample-by-sample node:
        // during a run the sum over the voices is worked out for the whole
        // run ahead (ProcessGraph::runSums from this offset, one frame a
        // sample), -1 otherwise.
        int runSumOffset = -1;
    };

    struct ModLink
    {
        int sourceNode = 0, sourcePort = 0, paramIndex = 0;
        float span = 0.0f;
        bool feedback = false, absolute = false;
        float depth = 0.0f, min = 0.0f, max = 1.0f;
        brimvale::SynthModule* absoluteSource = nullptr;
        float scale = 1.0f, offset = 0.0f;
        bool sourcePerVoice = false;
        const StereoFrame* frame = nullptr;
        int stride = 0;
    };

    struct NodeMidiInfo
    {
        std::vector<int> sources;
        bool hasSources = false;
        bool cabledOnly = false;
        bool globalNoteTaker = false;
        bool acceptsMidi = false;
        bool inherited = false;
    };

    struct MidiRoute
    {
        int moduleId = 0;
        bool drivesVoices = false;
        std::vector<int> transformers;
        std::vector<int> receivers;
    };

    struct Generator
    {
        int moduleId = 0;
        brimvale::SynthModule* module = nullptr;
    };

    struct ProcessGraph
    {
        std::vector<std::shared_ptr<ModuleInstance>> nodes;
        std::vector<NodeMidiInfo> midiInfo;
        std::vector<MidiRoute> midiRoutes;
        std::vector<int> inputTransformers;
        std::vector<int> midiReceivers;
        std::vector<int> unwiredReceivers;
        std::vector<unsigned char> feedbackSources;
        std::vector<int> feedbackNodes; // the positions of feedbackSources
        std::vector<unsigned char> audioInputs;
        std::vector<unsigned char> audioOutputs;
        std::vector<Generator> generators;
        std::vector<brimvale::SynthModule*> releaseHolders;
        std::vector<std::vector<InputEdge>> inputs;
        std::vector<std::vector<ModLink>> modLinks;
        juce::uint64 generation = 0;

        // Values the compile computed for each node; the audio thread applies
        // them to the shared instances when it takes this graph, so a running
        // block never sees them change under it.
        std::vector<unsigned char> perVoice;
        std::vector<std::array<bool, maxConnectedInputs>> inputConnected;
        std::vector<int> hostParameterSlots; // -1 for nodes that take none
        std::vector<int> globalInputIndex;   // each node's getGlobalInputIndex
        std::vector<brimvale::SynthModule*> perVoiceModules;
        // Written only by the audio thread while it runs this graph.
        mutable std::vector<int> latencyScratch;
        // Every voice's inputs of one per-voice node, maxVoices rows of the
        // widest node's inputs; written only by the audio thread.
        mutable std::vector<StereoFrame> voiceInputs;

        // Per-voice nodes that run ahead in sub-blocks (see runSubBlock): in
        // patch order, each reading only nodes of this list, without
        // modulation links or feedback. The other nodes run sample by sample.
        static constexpr int subBlockLength = 32;
        std::vector<int> subBlockNodes, perSampleNodes;
        std::vector<size_t> subBlockOffset;    // by position: its region of subBlockOutputs
        std::vector<int> copiedBackNodes;      // sub-block nodes that per-sample nodes read
        // By position: a sub-block node's region of subBlockInputs. In a
        // region of its own, its fed ports are rewritten each run and the
        // others stay silent; the shared one (at 0) is cleared first.
        std::vector<size_t> subBlockInputOffset;
        std::vector<unsigned char> ownInputRegion;
        // Edges whose voice sums a run works out ahead: (node, edge index).
        std::vector<std::pair<int, int>> summedEdges;
        // Written only by the audio thread: subBlockLength frames of every
        // voice's outputs for each sub-block node, of every voice's inputs
        // for each sub-block node with edges, and of each summed edge.
        mutable std::vector<StereoFrame> subBlockOutputs, subBlockInputs, runSums;
        // Written only by the audio thread: by position and voice, 1 where a
        // sub-block node's rows of that voice are silent over the whole
        // region (a voice not routed to it, cleared once and not run since).
        mutable std::vector<unsigned char> subBlockRowsSilent;

        // Global nodes run ahead a stretch at a time (see runAhead), in patch
        // order: modules with a run entry and the audio inputs they read,
        // without modulation links or feedback, fed only by nodes of this
        // list or by voice sums a run works out ahead. Those that hang on
        // voice sums run ahead only beside the sub-blocks; the others
        // (aheadAloneNodes) also in runs of their own.
        static constexpr int aheadRunLength = 64;
        std::vector<int> aheadNodes, aheadAloneNodes;
        std::vector<int> perSampleBesideAhead; // perSampleNodes without aheadNodes
        std::vector<int> nodesBesideAheadAlone; // every node but aheadAloneNodes
        // The ahead nodes whose outputs those run sample by sample beside
        // them read (by an edge or a link), copied back sample by sample; the
        // others only take the last sample of each run.
        std::vector<int> aheadReadBySample, aheadAloneReadBySample;
        std::vector<brimvale::RunsAhead*> runEntries; // by position; null for an audio input
        std::vector<size_t> aheadOffset;              // by position: its region of aheadOutputs
        // Written only by the audio thread: aheadRunLength frames of each
        // ahead node's outputs, and of the widest node's inputs.
        mutable std::vector<StereoFrame> aheadOutputs, aheadInputs;

        const MidiRoute* findRoute (int moduleId) const noexcept;

        // How long a released voice stays: the longest release of the
        // per-voice modules as their knobs stand now (a knob turn does not
        // recompile), at least 0.02 s, plus 0.05 s.
        double releaseWindowSeconds() const noexcept;
    };

    //==========================================================================
    // juce::AudioProcessor
    const juce::String getName() const override { return "Brimvale Duzozud"; }
    double getTailLengthSeconds() const override { return 21.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool supportsMPE() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;
    // The editor library installs its editor here; without one a generic
    // editor is shown. A plain function pointer: it is constant-initialised,
    // so an installation from another unit's static initialiser can never be
    // wiped by this unit's own initialisation running later.
    using EditorFactory = juce::AudioProcessorEditor* (*) (BrimvaleZuzaderAudioProcessor&);
    static EditorFactory editorFactory;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // brimvale::TempoRequester
    double takeRequestedTempo() override { return requestedTempo.exchange (0.0); }

    //==========================================================================
    // Interface MIDI (message thread): delivered at the start of a later block.
    void queueUiMidi (const juce::MidiMessage& message);

    //==========================================================================
    // Patch model (message thread).
    ModuleInstance* findModule (int id) const;
    std::vector<int> getModuleIds() const;
    void setModulePosition (int id, int x, int y);
    bool canAddModuleType (const juce::String& typeId) const;

    // Why canAddModuleType refuses a type, as one plain sentence; empty when
    // the type may be added (nesting depth, nested instances in the process).
    juce::String getModuleTypeRefusal (const juce::String& typeId) const;

    // Edit operations; each recompiles unless said otherwise.
    int addModule (const juce::String& typeId, int x, int y);
    void removeModule (int id);
    int duplicateModule (int id);
    bool addCable (int fromModule, const juce::String& fromSocket, int toModule, const juce::String& toSocket);
    void removeCable (int index);
    bool addParamCable (int fromModule, const juce::String& fromSocket, int toModule, const juce::String& param,
                        float depth);
    void removeParamCable (int index);
    void setParamCableDepth (int index, float depth);
    void setParamCableBipolar (int index, bool bipolar);
    bool isUnipolarOutput (int moduleId, const juce::String& socket) const;
    void clearPatch(); // leaves the recompile to the caller
    void initialisePatch();
    // Moves the given cards just far enough that none covers another card,
    // keeping their order and rows: row by row from the top (a row is the
    // cards of one y), each from the left, a card that overlaps one goes the
    // shorter way past it, right (40 px clear of it) on its own, or down
    // (30 px below it) with its whole row and every row under it. The cards
    // not given stay where they are; ignoredId's card counts as none (one
    // about to go).
    void placeCardsApart (const std::vector<int>& ids, int ignoredId = -1);
    // The ids of the modules not in `before`, in patch order.
    std::vector<int> getModuleIdsAddedSince (const std::vector<int>& before) const;
    juce::String buildGeneratedPatch (const std::function<juce::String (BrimvaleZuzaderAudioProcessor&)>& build);

    // Sets a parameter from the card, a generator or a host, as the module's
    // setParameter stores it (a value that is no finite number is ignored).
    void setModuleParameter (int moduleId, const juce::String& paramId, float value);

    //==========================================================================
    // Hosted cards (message thread). Every operation is one edit batch; a
    // failure leaves the patch as it was.
    // Id of the first module in patch order with that type, or -1.
    int findModuleOfType (const juce::String& typeId) const;
    // Adds a sub-instrument's card and wires it to the audio output (created
    // when missing) and, for an effect, from the audio input. New id or -1.
    int addModuleAndAutoWire (const juce::String& pluginId, juce::Point<int> position);
    void wirePatchPorts (const brimvale::plugins::PatchPorts& ports, bool connectAudioInputs);
    // Splits a hosted card into its stage modules; the name the conversion
    // gives the patch, empty when it gives none or when nothing changed.
    juce::String explodeToPatch (int moduleId);
    // Turns a random-preset card into the full card of what it plays. New id or -1.
    int replaceWithPluginCard (int moduleId);

    // Batches of edits publish one graph when the outermost batch ends.
    struct EditBatch
    {
        explicit EditBatch (BrimvaleZuzaderAudioProcessor& p);
        ~EditBatch();
        BrimvaleZuzaderAudioProcessor& processor;
    };

    //==========================================================================
    // Compile (editing thread).
    void rebuildProcessGraph();
    void releaseRetiredGraphs();
    std::shared_ptr<ProcessGraph> getCurrentGraph() const;

    //==========================================================================
    // Patch XML, files and undo.
    std::unique_ptr<juce::XmlElement> writePatchXml (bool forPluginState, juce::ZipFile::Builder* archive);
    // Reads into a staging patch and swaps it in only when complete; returns
    // false (patch unchanged) when the document is not a patch.
    bool readPatchXml (const juce::XmlElement& root, const PatchEntryLoader& loader);
    bool savePatchFile (const juce::File& file);
    bool writePatchZip (juce::OutputStream& out);
    bool loadPatchFile (const juce::File& file);
    bool loadPatchFromStream (juce::InputStream& in, const juce::String& name);
    bool loadPatchFromZip (juce::ZipFile& zip);
    // Plain sentences about what the last read skipped or could not restore.
    juce::StringArray getLastLoadReport() const { return lastLoadReport; }
    // Plain sentences about what the last write could not store.
    juce::StringArray getLastSaveReport() const { return lastSaveReport; }

    PatchSnapshot capturePatchSnapshot();
    juce::String getPatchSignature() const;
    // The hash a state text gives (juce::String::hashCode64 of prefix +
    // payload). The signature runs four times a second while the editor is
    // open: a long payload (a card's kept state, a silence many cards share)
    // is hashed once while it stays in use, not at every run.
    juce::int64 stateSignatureHash (const brimvale::SynthModule::StateParts& state) const;
    void recordUndoStep (bool force);
    void recordUndoStepIfChanged() { recordUndoStep (false); }
    bool undo();
    bool redo();
    void applySnapshot (const PatchSnapshot& snapshot);

    //==========================================================================
    // Patch.
    std::vector<std::shared_ptr<ModuleInstance>> modules;
    std::vector<Cable> cables;
    std::vector<ParamCable> paramCables;
    juce::String patchName { "Init" };
    int nextModuleId = 1;
    int nestingLevel = 0;
    // Shared by every processor of this patch tree (this one and all nested
    // below it): how many nested instances the tree holds.
    std::shared_ptr<brimvale::NestedInstancePool> nestedPool;
    const bool isEffectVariant;
    std::map<int, std::map<juce::String, float>> revertValues;
    bool keepTrimsAfterGenerate = false;

    // Undo history.
    std::vector<PatchSnapshot> undoStack, redoStack;
    PatchSnapshot currentSnapshot;
    bool hasCurrentSnapshot = false;
    bool capturingSnapshot = false;
    static constexpr int maxUndoSteps = 32;

    // Tempo and transport.
    std::atomic<double> patchTempo { 120.0 };
    std::atomic<double> requestedTempo { 0.0 };
    std::atomic<double> currentTempo { 120.0 };
    std::atomic<bool> hostTempoValid { false };
    std::atomic<bool> transportRunning { false };
    std::atomic<int> transportChangeCount { 0 };
    void setTransportRunning (bool running);

    // MIDI input.
    juce::MidiKeyboardState keyboardState;
    // Message thread: shows on the keyboard state the host and device notes
    // the audio thread has seen since the last call (a timer calls it when the
    // processor lives on the message thread). They are not played again.
    void showIncomingNotes();
    std::atomic<bool> mpeEnabled { false };
    MidiControllerState controllers;

    // Host parameters.
    std::array<juce::AudioParameterFloat*, numDawModParams> dawModParams {};
    float dawModValues[numDawModParams] = {};

    // Records the modules of this processor share without cables (never
    // process-wide: plug-in instances and the offline renderer stay apart).
    brimvale::ProcessorLinks moduleLinks;

    // Latency.
    std::atomic<int> patchLatency { 0 };

    std::atomic<bool> resetRequested { false };

    // Generated notes left out by every transformer of the patch together
    // (audio thread adds; the editor repaints the cards when it moves).
    std::atomic<juce::int64> generatedNotesLeftOut { 0 };

    // Editor view state kept across editor windows (message thread).
    bool mpeViewEnabled = false;
    bool sidebarVisible = true;
    bool keysVisible = true;
    int keyboardHeight = 0;      // 0 or below: automatic
    float keyboardZoom = 0.0f;   // 0 or below: not yet read from the settings
    int pinchZoomEnabled = -1;   // 1 on, 0 off, -1 not yet read from the settings
    bool regionSelect = false;
    bool moveOnly = false;
    juce::StringArray browserSections;
    bool fitViewPending = false;
    bool withMutation = false;

    // Randomisation strength of the card's Random and the patch Mutator (0.01 .. 1).
    float mutationAmount = 0.25f;

    // Guards the patch against host threads (state calls) racing the editor.
    juce::CriticalSection patchLock;

    double getCurrentSampleRate() const noexcept { return currentSampleRate; }
    bool isPrepared() const noexcept { return prepared; }

    //==========================================================================
    // Voices (audio thread).
    struct VoiceRecord
    {
        int note = -1;
        int source = -1;
        bool active = false;
        bool gated = false;
        double releaseCountdown = 0.0;
        juce::uint64 stamp = 0;
    };

    const VoiceRecord& getVoice (int v) const noexcept { return voices[(size_t) v]; }
    int getNumActiveVoices() const noexcept { return numActiveVoices; }

private:
    // Long payloads hashed by the last signatures; each holds its text, so
    // the text's address names it while it is here.
    struct PayloadHash
    {
        juce::String text;
        juce::uint64 hash = 0, power = 1; // hash, and 101 ^ characters
        bool used = false;
    };
    mutable std::vector<PayloadHash> payloadHashes;

    // The loads above without their guard against running out of memory.
    bool loadPatchFileOrThrow (const juce::File& file);
    bool loadPatchFromStreamOrThrow (juce::InputStream& in, const juce::String& name);

    class Watch;
    struct KeyboardForwarder;
    struct RetiredObject
    {
        juce::uint64 generation = 0;
        std::shared_ptr<void> object;
    };

    // Compile helpers.
    void publishGraph (std::shared_ptr<ProcessGraph> graph);
    void retireInstance (std::shared_ptr<ModuleInstance> instance);
    void reportLatencyIfChanged();
    void refreshMicrotuningMaster();
    int computeLatency (const ProcessGraph& graph, std::vector<int>& scratch, bool& anySoftClip) const;
    void handleKeyboardNote (const juce::MidiMessage& message);

    // Block processing helpers (audio thread).
    void takeGraphHandover (ProcessGraph& graph);
    void resetEverything (ProcessGraph& graph);
    void processSamples (ProcessGraph& graph, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                         int numSamples, float softClipAmount);
    void refreshMicrotuningMasterFlag();
    bool shouldFilterNote (int note) const;
    void runNode (ProcessGraph& graph, int position, int sampleIndex, float& outL, float& outR);
    void applyModLinks (ProcessGraph& graph, int position, int voice);
    void runVoicesTogether (ProcessGraph& graph, int position);
    void runSubBlock (ProcessGraph& graph, int numSamples);
    bool canRunSubBlock (const ProcessGraph& graph) const noexcept;
    struct VoiceSpan
    {
        int first = 0, count = 0;
        bool whole = false; // every voice from first to first + count - 1 is active
    };
    VoiceSpan activeVoiceSpan() const noexcept;
    void copyBackSubBlock (ProcessGraph& graph, const std::vector<int>& positions, int sample, const VoiceSpan& span);
    void sumEdgesOfRun (ProcessGraph& graph, int numSamples);
    // `generatorsQuiet`: the run lies where no generator hands out a note.
    bool canRunAhead (const ProcessGraph& graph, const std::vector<int>& positions,
                      bool generatorsQuiet = false) const noexcept;
    void runAhead (ProcessGraph& graph, const std::vector<int>& positions, int firstSample, int numSamples);
    void copyBackAhead (ProcessGraph& graph, const std::vector<int>& positions, int sample);
    int releaseRunLength (int limit, double period) noexcept;
    // The sample of the run runNode is working on, -1 outside a run.
    int runSample = -1;

    // Voices and note dispatch (audio thread).
    // One event of the block's MIDI as its bytes: a message a
    // juce::MidiMessage holds in place is handled as one; a longer one
    // (system exclusive) goes to the receivers as bytes, since building a
    // MidiMessage of it would allocate.
    void handleMidiEvent (ProcessGraph& graph, const juce::uint8* data, int numBytes);
    void handleControllers (ProcessGraph& graph, const juce::MidiMessage& message);
    void voiceNoteOn (ProcessGraph& graph, int note, int source, float velocity);
    void voiceNoteOff (ProcessGraph& graph, int source, int note);
    void freeVoice (ProcessGraph& graph, int v);
    void releaseVoice (ProcessGraph& graph, int v, double window);
    void updateActiveVoiceList();
    void resetVoices();
    void releaseAllVoices (ProcessGraph& graph);
    void runReleaseCountdown (ProcessGraph& graph, double period);
    // False when the event was left out: the budget of events its played
    // note may fan out into was spent.
    bool routeGeneratedEvent (ProcessGraph& graph, int source, const MidiNoteEvent& event, int depth, int& budget);
    void transformAndRoute (ProcessGraph& graph, int position, const MidiNoteEvent& event, int depth, int& budget);
    void updateMpeVoices (int channel);
    void sendToInputTransformers (ProcessGraph& graph, const MidiNoteEvent& event);

    // Hosted card helpers.
    int addAndAutoWire (const juce::String& typeId, juce::Point<int> position);
    int replaceModuleWith (int moduleId, const juce::String& typeId, const juce::MemoryBlock& state);

    // Patch reading helpers.
    std::shared_ptr<ModuleInstance> createInstance (const juce::String& typeId, int id, int x, int y);
    void attachPianoRollHooks (ModuleInstance& instance);

    //==========================================================================
    std::array<VoiceRecord, maxVoices> voices;
    int activeVoices[maxVoices] = {};
    int numActiveVoices = 0;
    int numGatedVoices = 0;
    juce::uint64 stampCounter = 0;
    bool sustainedNotes[128] = {};
    bool blockMpe = false;
    static constexpr int maxGeneratedEventsPerInput = brimvale::SynthModule::maxGeneratedEventsPerInput;

    // Host notes on their way to the keyboard state, audio thread to message
    // thread, without a lock.
    struct IncomingNote
    {
        juce::uint8 channel = 1, note = 0;
        float velocity = 0.0f; // 0: note-off; negative: every note of the channel off
    };
    juce::AbstractFifo incomingNoteFifo { 512 };
    std::array<IncomingNote, 512> incomingNotes {};
    void passIncomingNotesToKeyboard (const juce::MidiBuffer& hostMidi) noexcept;
    bool showingIncomingNotes = false;

    mutable juce::SpinLock uiMidiLock;
    juce::MidiBuffer uiMidi;

    mutable juce::SpinLock graphLock;
    std::shared_ptr<ProcessGraph> currentGraph;
    juce::uint64 generationCounter = 0;
    std::atomic<juce::uint64> ackGeneration { 0 };
    juce::uint64 lastSeenGeneration = 0;
    std::vector<RetiredObject> retiredObjects;
    std::map<int, bool> previousVoiceModes;
    int editBatchDepth = 0;
    bool compilePending = false;
    // A reset that edits ask for, stored once the outermost batch has
    // published, so the audio thread never spends it on the graph it replaces.
    bool resetAfterPublish = false;
    std::atomic<bool> audioInBlock { false };
    std::atomic<bool> processingActive { false };

    juce::AudioBuffer<float> inputScratch;
    double currentSampleRate = 44100.0;
    bool prepared = false;
    std::vector<int> compileLatencies;
    std::unique_ptr<juce::MidiKeyboardState::Listener> keyboardForwarder;
    StereoOutputStage outputStage;
    std::array<MidiNoteEvent, 160> generatedEvents;

    juce::StringArray lastLoadReport;
    juce::StringArray lastSaveReport;

    std::unique_ptr<Watch> latencyWatch;
    std::unique_ptr<Watch> incomingNoteWatch;

    friend struct ProcessorTestAccess;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrimvaleZuzaderAudioProcessor)
};

juce::AudioProcessor* createBrimvaleProcessor (bool effectVariant);
