#pragma once

// Quillon's processor: four layered Sounds of two transwave oscillators each,
// eight wave slots, 24 voices, the arpeggiator and the output chain.
//
// Threads: the audio thread runs processBlock; construction, slot loading,
// Sound switching and the state run on the message thread. The audio thread
// never waits: slots and the stored Sounds reach it as immutable records
// handed over once per block.

#include "hosted/quillon/QuillonCommon.h"
#include "hosted/quillon/dsp/QuillonEffects.h"
#include "hosted/quillon/dsp/QuillonFilter.h"
#include "hosted/quillon/engine/QuillonTables.h"
#include "modules/osc/TableHandoff.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

namespace brvl_quillon
{
// What one slot plays: frames of equal length.
struct SlotContent
{
    WaveFrames frames;
    int cycle = 0;
    MipTablesPtr tables; // the frames' band-limited levels, when built
    int numFrames() const noexcept { return (int) frames.size(); }
};

// Where a slot's table came from: a file (or a state's audio), the seeded
// generator, or Transwavify.
constexpr int slotOriginLoaded = 0;
constexpr int slotOriginGenerated = 1;
constexpr int slotOriginTranswavify = 2;

// "Pad" .. "Arpeggio" for the roller's kinds 0..7, "Surprise Me" above.
juce::String presetKindName (int kind);

// The four Sounds as the audio thread plays them, with the Sound the
// parameters showed when they were handed over.
struct SoundSet
{
    std::array<SoundLayer, numSounds> sounds;
    int editSound = 0;
};

// Slot reading and the per-sample helpers the voices use.
float quantiseSample16 (float x) noexcept;
float reduceBitDepth (float x, float bits) noexcept;
// A mip level of 0 or more reads the slot's band-limited tables when it has
// them, else the plain frames.
float sampleSlot (const SlotContent& slot, float framePos, double phase, bool interpolate, float smoothing,
                  int mipLevel = -1) noexcept;
float envelopeStep (float level, int& stage, float attackSeconds, float sustain, float decayCoeff,
                    float releaseCoeff, float samplePeriod, int mode) noexcept;
float lfoShapeValue (double phase, int shape, float randomValue) noexcept;
double syncedRate (int division, double freeRate, double bpm) noexcept;
float velocityCurveValue (float v, int curve) noexcept;
float softClip (float x) noexcept; // x / sqrt (x^2 + 1)
// Which of ten band-limited copies (0 the fullest) a note reads: the one
// whose harmonics all fit below half the rate.
int bandLimitLevel (double noteHz, double sampleRate) noexcept;

// The frames a decoded sound gives at a cycle size (none when it is shorter
// than one cycle of 16 samples): every whole cycle of it.
WaveFrames framesFromSamples (const float* samples, int numSamples, int cycleSize);
// The frames one after another as a mono 16-bit 44.1 kHz WAV file, whose
// samples read back through framesFromSamples as these frames.
juce::MemoryBlock wavOfFrames (const WaveFrames& frames);

// A parameter the engine reads, through the parameter object itself (its own
// value stays right even when it is set without notifying the tree).
struct ParamRef
{
    juce::AudioParameterFloat* f = nullptr;
    juce::AudioParameterChoice* c = nullptr;
    juce::AudioParameterBool* b = nullptr;
    juce::AudioParameterInt* i = nullptr;

    static ParamRef of (juce::AudioProcessorValueTreeState& tree, const juce::String& id);
    bool exists() const noexcept { return f != nullptr || c != nullptr || b != nullptr || i != nullptr; }
    float read (float fallback) const noexcept
    {
        if (f != nullptr) return f->get();
        if (c != nullptr) return (float) c->getIndex();
        if (b != nullptr) return b->get() ? 1.0f : 0.0f;
        if (i != nullptr) return (float) i->get();
        return fallback;
    }
};

// One sample of a voice's controls without its sound, for the canvas modules
// that take a Sound apart: each oscillator's frequency (Hz), frame position
// (0..1), amplitude and cutoff offset (octaves above the filter frequency,
// velocity included), the resonance and the ring amount. A voice that is not
// sounding gives zeros (resonance 0.707) and valid false.
struct QuillonVoiceControls
{
    double frequency[2] = {};
    float framePosition[2] = {}, amplitude[2] = {}, cutoffOctaves[2] = {};
    float resonance = 0.707f, ring = 0.0f;
    bool valid = false;
};

class QuillonAudioProcessor : public juce::AudioProcessor, private juce::AudioProcessorValueTreeState::Listener
{
public:
    QuillonAudioProcessor();
    ~QuillonAudioProcessor() override;

    const juce::String getName() const override { return quillonProcessorName; }
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 2.0; }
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
    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void*, int) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }

    juce::AudioProcessorValueTreeState& getTree() noexcept { return tree; }

    // The state archive: a zip of "state.xml" and the audio of the slots that
    // were not generated. The host state also holds the folders and the
    // preset name, which a preset file leaves out. Reading an archive that
    // does not read leaves everything as it was and returns false. Repeated
    // writes without a change return the same bytes without deflating again.
    void writeStateArchive (juce::MemoryBlock& dest, bool includeFolders);
    bool readStateArchive (juce::InputStream& stream, bool includeFolders);
    static void parseCurveList (const juce::String& text, float* points);

    // Preset files hold the archive without the folders. A file that does
    // not read leaves everything as it was; `error` says why.
    bool loadPresetFile (const juce::File& file, juce::String* error = nullptr);
    bool savePresetFile (const juce::File& file, juce::String* error = nullptr);
    static constexpr juce::int64 maxPresetBytes = (juce::int64) 8 << 30;
    static juce::File getDefaultSampleFolder();
    static juce::File getDefaultPresetFolder();
    juce::File getPresetFolder() const;
    juce::String getPresetName() const { return presetName; }
    void setPresetName (const juce::String& name) { presetName = name; }

    // Made tables (message thread). Each reports through `status` and leaves
    // the slot as it was on failure ("Bad slot", "Could not read " + name, ...).
    // A seed of 0 asks for a fresh one; frames below 1 and an archetype above
    // 11 are drawn from the seed; a negative archetype takes "genArchetype".
    bool generateTranswave (int slot, std::uint64_t seed, int frames, int cycleSize, juce::String& status,
                            int archetype);
    bool transwavify (int slot, const juce::File& file, int frames, int cycleSize, bool forceSlice,
                      juce::String& status);
    bool transwavifyBytes (int slot, const juce::MemoryBlock& bytes, const juce::String& path, int frames,
                           int cycleSize, bool forceSlice, juce::String& status);
    bool installSlotFrames (int slot, WaveFrames frames, int cycleSize, const juce::String& name, int origin,
                            std::uint64_t seed, int generatedFrames, bool sliced, const juce::String& status);
    // Writes the slot as a WAV file (its own bytes when they are one).
    bool exportSlot (int slot, const juce::File& file, juce::String& status);
    // A generated slot gets a fresh seed, a transwavified one the other mode.
    bool rerollSlot (int slot, juce::String& status);
    // A whole preset from a kind (0..7; any other value is drawn) and a seed.
    bool rollRandomPreset (int kind, std::uint64_t seed, juce::String& name);

    struct SlotMaking
    {
        int origin = slotOriginLoaded;
        std::uint64_t seed = 0;
        int genFrames = 32, genArchetype = -1;
        bool genSlice = false;
        juce::String genStatus;
    };
    SlotMaking getSlotMaking (int slot) const;
    void clearSlot (int slot);

    // Slots (message thread). A file that no basic format reads, or that is
    // shorter than one cycle, leaves the slot as it was; `error` says why.
    bool loadSlotFromMemory (const juce::MemoryBlock& bytes, const juce::String& fileName, int cycleSize, int slot,
                             juce::String* error = nullptr);
    bool loadSlotFromFile (const juce::File& file, int cycleSize, int slot, juce::String* error = nullptr);
    // Installs frames directly (each frame as long as the first; shorter
    // ones are padded with 0). Stores them as a 16-bit WAV for the state.
    bool setSlotFrames (int slot, const WaveFrames& frames, const juce::String& name);
    bool isSlotLoaded (int slot) const;
    int getSlotNumFrames (int slot) const;
    int getSlotCycle (int slot) const;
    juce::String getSlotName (int slot) const;
    // A copy of a loaded slot's frames and cycle; false for an empty slot.
    bool copySlotFrames (int slot, WaveFrames& frames, int& cycle) const;
    // The slot's immutable content as published (null for an empty slot or
    // one out of range): one lock, no copy, for a display's whole paint.
    std::shared_ptr<const SlotContent> getSlotContent (int slot) const;
    // One plain sample of a slot for the display (no interpolation, no
    // smoothing); 0 for an empty slot.
    float sampleSlotLocked (int slot, float framePos, double phase) const;
    // The slot's band-limited tables as the voices read them (none when the
    // slot is empty or too long to build them for).
    MipTablesPtr getSlotTables (int slot) const;
    // The band-limited tables of frames that are not a slot's, through the
    // shared cache.
    MipTablesPtr obtainSlotTables (const WaveFrames& frames, int cycle) const { return obtainMipTables (frames, cycle); }
    bool isBandLimited() const noexcept;
    bool isSoundOn (int sound) const noexcept;
    // The cycle sizes new files are cut at (16..65536) and the editor's
    // width (595..2380; the height follows at 0.549 of it).
    int getCycleSize (bool b) const noexcept;
    void setCycleSize (bool b, int size);
    int getGuiWidth() const noexcept;
    int getGuiHeight() const noexcept;
    void setGuiWidth (int width);

    // Sounds (message thread).
    int getEditSound() const noexcept { return editSound.load(); }
    int getActiveSlot() const noexcept { return activeSlot.load(); }
    void setEditSound (int sound);
    void storeEditedSound (int sound);
    void applySound (int sound);
    void copyEditedSoundToAll();
    SoundLayer getSound (int sound) const;
    void setParameterValue (const juce::String& id, float value);

    // Curves.
    void setCurvePoint (int index, float value, bool curveB);
    float curveValueAt (float position, bool curveB) const noexcept;
    // One point of the live curve (the edited Sound's); 0 out of range.
    float getCurvePoint (int index, bool curveB) const noexcept;

    // Notes, as MIDI would play them (audio thread, or before playing).
    void noteOn (int note, float velocity);
    void noteOff (int note);
    float applyVelocityCurve (float v) const noexcept;

    // One voice driven directly, as the canvas modules drive them (audio
    // thread); an index outside 0..23 is ignored. startVoice starts the voice
    // fresh on a Sound (the velocity through the curve), releaseVoice lets it
    // go as a note-off would, killVoice silences it at once.
    void startVoice (int voice, int sound, int note, float velocity);
    void releaseVoice (int voice);
    void killVoice (int voice);
    bool isVoiceActive (int voice) const noexcept;
    // The canvas modules' block: what processBlock prepares before its
    // voices (hand-overs, layer parameters, LFOs, pitch factor, per-Sound
    // coefficients, shared scans for numSamples samples), then one
    // computeVoiceControls per voice and sample, which steps the voice.
    void prepareVoiceBlock (int numSamples);
    QuillonVoiceControls computeVoiceControls (int voice);
    // The controllers, bends and notes of a block of n samples, as
    // processBlock would take them (audio thread).
    void handleMidiBlock (const juce::MidiBuffer& midi, int numSamples);
    // One block: the MIDI as processBlock takes it, then the voices of the
    // Sounds in soundMask (bit s for Sound s) added into the six buses (dry,
    // insert, reverb; left then right), without the global noise and the
    // effects; false, rendering nothing, while no slot holds a table or
    // before prepareToPlay (audio thread). Voices of the other Sounds are
    // silenced: they would hold their notes unheard, and play them again
    // once their Sound is rendered.
    bool renderSounds (int soundMask, const juce::MidiBuffer& midi, int numSamples, float* const* buses);

    // Display values, written once per block by the audio thread and read
    // without a lock (each a single atomic; they may come from different
    // blocks). The frame position on the curve (0..1) of the first sounding
    // voice of the slot's Sound, kept while none sounds; a voice's scan
    // position (0..1) of an oscillator; a Sound's shared scan phase. Out of
    // range asks give 0 (and -1 for the Sound).
    int getVoiceSound (int voice) const noexcept;
    float getDisplayedFramePosition (int slot) const noexcept;
    float getVoiceScanPosition (int voice, int oscillator) const noexcept;
    float getSharedScanPhase (int sound, int oscillator) const noexcept;

    // The arpeggiator's pattern (for tests and the display).
    std::vector<int> getArpPattern() const { return { arpPattern.begin(), arpPattern.begin() + arpPatternLength }; }
    void rebuildArpPattern();

    static constexpr int maxSlotCycle = 65536;

private:
    struct Voice
    {
        QuillonVoiceState state; // note, velocity, envelopes, scans, oscillator phases, glide
        std::uint64_t stamp = 0;
        float pitchLevel = 0.0f;
        bool pitchDone = true;
        bool wrapped[2] = {};
        float slewed[2] = {};
        float shownFrame[2] = {}; // the positions on the curves of the last sample
        float jump = 0.0f;
        double noisePhase = 0.0;
        float steppedNoise = 0.0f, smoothNoise = 0.0f;
        double lfo[2] = {};
        QuillonFilter filters[2];
    };
    struct VoiceCoefficients
    {
        float decay = 0, release = 0, decay2 = 0, release2 = 0, filterDec = 0, filterRel = 0, pitchDec = 0,
              twDec = 0, twRel = 0;
        // Tuning of each oscillator without the note: detune, spread,
        // octave, tune, fine and O; pans; curve slews.
        double tuning[2] = { 1.0, 1.0 };
        float panCos[2] = {}, panSin[2] = {}, slew[2] = { 1.0f, 1.0f };
        // Per-sample steps that hold for the block: the two LFOs' and the
        // noise's phase steps, the noise smoothing, the two scans' steps.
        double lfoStep[2] = {}, noiseStep = 0.0;
        float noiseSmoothing = 0.0f, scanStep[2] = {};
        int scanMode[2] = {};
    };
    // One sample of a voice's controls: the oscillators' frequencies and
    // frame positions and what the levels and filters need.
    struct VoiceStep
    {
        double fA = 0.0, fB = 0.0;
        float F[2] = {};
        float l2 = 0.0f, tw = 0.0f, quilN = 0.0f;
        int nDest = 0;
    };
    struct VoiceLevels
    {
        float amp1 = 0, amp2 = 0, lv1 = 0, lv2 = 0, mix1 = 0, mix2 = 0, ring = 0;
        float baseCutoff = 0, q = 0.707f, octaves[2] = {};
    };
    struct Params;

    void parameterChanged (const juce::String& id, float value) override;
    void handleMidiAndArp (const juce::MidiBuffer& midi, int numSamples);
    void takeOverHandedInputs() noexcept;
    void prepareBlockControls (int n);
    void stepSharedScans() noexcept;
    void refreshSoundLayers();
    bool renderVoices (int n, float* dryL, float* dryR, float* insL, float* insR, float* revL, float* revR,
                       int soundMask = 0xf, bool withGlobalNoise = true);
    bool stepVoiceControls (Voice& v, double g, const VoiceCoefficients& c, const SoundLayer& s, VoiceStep& step);
    VoiceLevels voiceLevels (const Voice& v, const VoiceStep& step, const SoundLayer& s) const noexcept;
    void renderVoiceSample (Voice& v, double g, const VoiceCoefficients& c, const SoundLayer& s, float out[4]);
    float modSourceValue (int source, const Voice& v, float l2) const noexcept;
    void applyEvoStartMode (Voice& v, const SoundLayer& s);
    void startFresh (Voice& v, int sound, int note, float velocity, double glideFrom, float glide, float velOffset,
                     bool carry, float carried);
    void silenceAllVoices() noexcept;
    void silenceVoicesOutside (int soundMask) noexcept;
    float nextRandom() noexcept;
    void publishSounds();
    void publishDisplayValues() noexcept;
    void publishSlot (int slot, std::shared_ptr<SlotContent> content, const juce::MemoryBlock& bytes,
                      const juce::String& fileName);
    static float param (const ParamRef& ref, float fallback) noexcept { return ref.read (fallback); }
    std::unique_ptr<juce::XmlElement> writeSoundsXml();
    void readSoundsXml (const juce::XmlElement* sounds);
    void holdParametersAsTheTreeDoes();
    void takeLiveCurvesFromParameters();
    bool readLegacyState (const void* data, int sizeInBytes);
    struct SlotEntry
    {
        juce::String path;
        int slot;
    };
    void writeSlotAttributes (juce::XmlElement& root, std::vector<SlotEntry>& entries) const;
    juce::MemoryBlock exportableSlotBytes (int slot) const;

    juce::AudioProcessorValueTreeState tree;
    std::unique_ptr<Params> p;

    // Message-thread records; the audio thread plays its copy of the last set
    // handed over.
    std::array<SoundLayer, numSounds> records;
    std::atomic<int> editSound { 0 };
    std::atomic<bool> switching { false }, loading { false };
    bool soundsInitialised = false;
    brimvale::TableHandoff<SoundSet> soundHandoff;
    std::array<SoundLayer, numSounds> playing;
    const SoundSet* playingSet = nullptr;

    struct SlotInfo
    {
        juce::String name, fileName;
        juce::MemoryBlock audioData;
        int cycle = 0, numFrames = 0;
        int origin = slotOriginLoaded, genFrames = 32, genArchetype = -1;
        std::uint64_t seed = 0;
        bool genSlice = false, archetypeOpen = false, framesOpen = false;
        juce::String genStatus;
        std::uint64_t generation = 0; // changes with every new content
    };
    std::uint64_t slotGenerations = 0;
    struct StateCache
    {
        juce::String text;
        std::array<std::uint64_t, numWaveSlots> generations {};
        juce::MemoryBlock bytes;
    };
    StateCache hostStateCache, presetCache;
    // The slot the display shows: while a voice sounds, the audio thread sets
    // it each block from the oscillator mix.
    std::atomic<int> activeSlot { 0 };
    juce::String sampleFolder, presetFolder, presetName;
    std::array<SlotInfo, numWaveSlots> slotInfo;
    std::array<brimvale::TableHandoff<SlotContent>, numWaveSlots> slots;
    std::atomic<int> stopVoicesRequest { 0 };
    int stopVoicesSeen = 0;

    std::array<std::atomic<float>, numCurvePoints> liveCurveA, liveCurveB;
    std::array<Voice, numQuillonVoices> voices;
    std::uint64_t noteCounter = 0;

    std::atomic<float> bend { 0.0f }, modWheel { 0.0f }, pressure { 0.0f }, foot { 0.0f }, sustainPedal { 0.0f },
        sostenuto { 0.0f }, sys1 { 0.0f }, sys2 { 0.0f };
    double lastNoteHz = 0.0;

    // Arpeggiator.
    std::array<bool, 128> held {};
    std::array<int, 128 * 5 * 2> arpPattern {};
    int arpPatternLength = 0, arpStep = 0, arpNote = -1;
    double arpToNext = 0.0, arpGateLeft = 0.0;
    float arpVelocity = 0.8f;
    juce::Random arpRandom;

    double sampleRate = 44100.0;
    double pitchLfoPhase = 0.0, pitchLfoValue = 0.0, filterLfoPhase = 0.0, filterLfoValue = 0.0,
           globalLfoPhase = 0.0, globalLfoValue = 0.0, globalPitch = 1.0;
    std::array<std::array<double, 2>, numSounds> sharedScan {};
    std::array<std::array<int, 2>, numSounds> sharedDirection {};
    QuillonFilter noiseFilter;
    QuillonInsertFx insert;
    QuillonReverb reverb;
    int loadedVariation = -1;
    float limiterGain = 1.0f;
    juce::LinearSmoothedValue<float> outputGain;
    juce::AudioBuffer<float> busBuffer;

    std::array<std::atomic<int>, numQuillonVoices> displaySound;
    std::array<std::atomic<float>, numWaveSlots> displayFrame;
    std::array<std::atomic<float>, numQuillonVoices * 2> displayScan;
    std::array<std::atomic<float>, numSounds * 2> displayShared;
    bool bandLimitedBlock = false, gritForcesVintageBlock = true;
    std::array<VoiceCoefficients, numSounds> blockCoeffs {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillonAudioProcessor)
};
} // namespace brvl_quillon
