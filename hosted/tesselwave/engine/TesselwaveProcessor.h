#pragma once

// Tesselwave's processor: 16 voices of two transwave oscillators reading the
// wavetables of slots A and B along drawn evolution curves, the bus filter,
// chorus and reverb, and the state (a zip archive with the slots' audio
// files embedded, as the host's state and as ".tessel" preset files).
//
// Threads: processBlock runs on the audio thread and never waits: each slot's
// table reaches it as an immutable object handed over at the start of a
// block, and a load asks it to silence the voices through a counter it reads
// there. Construction, loading, the accessors and the state run on the
// message thread (or the host's state thread); the slots' bookkeeping is
// guarded by their locks, which the audio thread never takes.

#include "hosted/quillon/dsp/LowPass24.h"
#include "hosted/quillon/dsp/StereoChorusDelay.h"
#include "hosted/tesselwave/engine/TesselwaveParameters.h"
#include "hosted/tesselwave/engine/TesselwaveWaves.h"
#include "modules/osc/TableHandoff.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>

namespace brvl_tesselwave
{
constexpr int numVoices = 16;

struct TesselwaveVoice
{
    std::atomic<bool> active { false };
    int note = 60;
    float velocity = 0.0f;
    double phaseA = 0.0, phaseB = 0.0;
    double scanPos = 0.0;
    int scanDirection = 1;
    bool scanStopped = false;
    float jumpOffset = 0.0f;
    float velocityFrameOffset = 0.0f;
    VoiceEnvelope ampEnvA, filterEnv, twEnv, ampEnvB;
    float pitchEnvLevel = 0.0f;
    bool pitchEnvDone = true;
    brvl_quillon::LowPass24 voiceFilter;
    double glideFrom = 440.0, glideTo = 440.0;
    float glideProgress = 1.0f;
};

// What one block computes once from the parameters for every sample.
struct BlockCoefficients
{
    float decay = 0, release = 0, decay2 = 0, release2 = 0, filterDec = 0, filterRel = 0, pitchEnvDec = 0,
          twDec = 0, twRel = 0;
    double detuneRatio = 1.0, spreadDown = 1.0, spreadUp = 1.0, octaveRatioA = 1.0, octaveRatioB = 1.0;
};

// The stored bookkeeping of one slot, beside the table it plays.
struct SlotInfo
{
    bool loaded = false;
    int numFrames = 0;
    int cycleSize = 0;
    juce::String displayName, path, fileName;
    std::shared_ptr<const juce::MemoryBlock> wavData;
    int origin = 0;
    juce::int64 genSeed = 0;
    int genFrames = 0;
    int genArch = -1;
    bool genUnpitched = false;
    juce::String genStatus;
};

class TranswaveAudioProcessor : public juce::AudioProcessor,
                                private juce::AudioProcessorValueTreeState::Listener
{
public:
    TranswaveAudioProcessor();
    ~TranswaveAudioProcessor() override;

    const juce::String getName() const override { return "Tesselwave Transwave Engine"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 2.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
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

    juce::AudioProcessorValueTreeState& getParameters() noexcept { return parameters; }

    //==========================================================================
    // Curves and settings.
    float getEvoPoint (int index, bool curveB) const noexcept;
    void setEvoPoint (int index, float value, bool curveB);
    void syncEvoPointsFromParameters();
    void setCycleSizeSetting (int slot, int size);
    int getCycleSizeSetting (int slot) const;
    void setGuiWidth (int width);
    int getGuiWidth() const;
    int getGuiHeight() const;
    float evoCurveValue (float pos, bool curveB) const noexcept;
    float evoCurveValueAtPlayhead (bool curveB) const noexcept;
    int getActiveSlot() const noexcept { return activeSlot.load(); }
    float getPlayheadPos() const noexcept { return playheadPos.load(); }

    //==========================================================================
    // Wavetable slots (0 A, 1 B). Loads decode before anything is swapped; a
    // failure leaves the slot, its table and the voices as they were.
    bool loadWavetableFromMemory (const juce::MemoryBlock& data, const juce::String& fileName, int requestedCycleSize,
                                  int slot);
    // Only a regular file within the size limit is read, once.
    bool loadWavetableFromFile (const juce::File& file, int requestedCycleSize, int slot);
    // A table the editor's generator made; false for no frames, a cycle below
    // 16 or frames of unequal length.
    bool installGeneratedWavetable (int slot, const std::vector<std::vector<float>>& frames, int cycleSize,
                                    const juce::String& name, int origin, juce::int64 seed, int frameCount,
                                    bool unpitched, const juce::String& status);
    float readSlotSample (int slot, float framePos, double phase) const;
    juce::String getSlotDisplayName (int slot) const;
    int getSlotCycleSize (int slot) const;
    int getSlotNumFrames (int slot) const;
    bool isSlotLoaded (int slot) const;
    bool copyFrame (int slot, int frame, std::vector<float>& out) const;
    SlotInfo getSlotInfo (int slot) const;
    // The table a slot plays, for displays (message thread).
    WavetablePtr getSlotTable (int slot) const;
    void setSlotGeneratorArchetype (int slot, int archetype);

    //==========================================================================
    // Tables made rather than loaded (the editor's slot menu). A slot other
    // than 0 or 1 gives "Bad slot"; every failure leaves both slots as they
    // were and says why in `status`.
    // A seeded table (seed 0: a fresh one) of the archetype genArchetypeSetting
    // names (0 or anything outside 1..12: drawn from the seed).
    bool generateTranswave (int slot, std::uint64_t seed, int frames, int cycleSize, juce::String& status);
    // A table from any sound file, by its harmonics or by slices.
    bool transwavify (int slot, const juce::File& file, int frames, int cycleSize, bool forceSlice,
                      juce::String& status);
    bool transwavifyBytes (int slot, const juce::MemoryBlock& bytes, const juce::String& path, int frames,
                           int cycleSize, bool forceSlice, juce::String& status);
    // The slot's table as a WAV file any reader opens.
    bool exportSlot (int slot, const juce::File& file, juce::String& status);
    // A generated slot from a fresh seed (the archetype setting as it is now),
    // a transwavified one analysed again the other way.
    bool rerollSlot (int slot, juce::String& status);
    juce::String getSlotStatus (int slot) const;
    // 1 generated, 2 transwavified; 0 for a file, an empty slot or a bad index.
    int getSlotOrigin (int slot) const;

    //==========================================================================
    // Preset files and the editor's remembered settings.
    bool savePresetFile (const juce::File& file);
    bool loadPresetFile (const juce::File& file);
    static juce::File getDefaultPresetFolder();
    juce::File getPresetFolder() const;
    // The file a stored folder text names, read as a path is: one that does
    // not begin at the root or the home folder lies in the working folder.
    static juce::File folderNamedBy (const juce::String& text);

    juce::String getSampleFolder() const;
    void setSampleFolder (const juce::String&);
    juce::String getPresetFolderSetting() const;
    void setPresetFolderSetting (const juce::String&);
    juce::String getPresetName() const;
    void setPresetName (const juce::String&);
    std::atomic<int> genFramesSetting { 32 };
    std::atomic<int> genArchetypeSetting { 0 };
    std::atomic<bool> genSliceSetting { false };

    //==========================================================================
    // The names the editor and the stage modules know these by.
    int getSlotFrameCount (int slot) const { return getSlotNumFrames (slot); }
    bool slotHasWavetable (int slot) const { return isSlotLoaded (slot); }
    // A file the user chose or dropped: remembered as chosen on this computer
    // (an older state's path is read only when it names one), then loaded.
    void importWavetable (const juce::File& file, int cycleSize, int slot);
    bool loadPresetFromFile (const juce::File& file) { return loadPresetFile (file); }
    bool savePresetToFile (const juce::File& file) { return savePresetFile (file); }
    int getCycleSize (int slot) const { return getCycleSizeSetting (slot); }
    void setCycleSize (int slot, int size) { setCycleSizeSetting (slot, size); }
    float getEvoPhase() const noexcept { return getPlayheadPos(); }
    static float sampleSlot (const WavetableFrames* table, float framePos, double phase, bool interpolate, float smooth) noexcept
    {
        return readWavetable (table, framePos, phase, interpolate, smooth);
    }

    // The first random draw the processor will make (for checking the generator).
    float peekNextRandom() const noexcept
    {
        auto copy = random;
        return copy.next();
    }

    // Audio thread, between blocks (tests and benches look through these).
    const TesselwaveVoice& getVoice (int index) const noexcept { return voices[(size_t) index]; }

    // What the last state or preset read took in (its caller's thread): bytes of
    // archive entries taken in, within the state text's bound plus the
    // tables' budget, and files opened by path.
    static constexpr juce::int64 maxStateXmlBytes = (juce::int64) 8 << 20;
    struct RestoreWork
    {
        juce::int64 archiveBytes = 0;
        int filesOpened = 0;
    };
    RestoreWork getLastRestoreWork() const noexcept { return lastRestoreWork; }

protected:
    // Audio thread: called before sample `index` of a block is made, after
    // the block's own reads; nothing happens here. A test turns a knob
    // through it between two samples of one block.
    virtual void sampleStarting (int index) noexcept { juce::ignoreUnused (index); }

private:
    struct Slot
    {
        mutable juce::CriticalSection lock;
        SlotInfo info;
        WavetablePtr table;
        brimvale::TableHandoff<WavetableFrames> handoff;
    };

    struct Values; // one block's parameter values

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    bool installTable (int slot, WavetablePtr table, const juce::String& fileName, const juce::String& path,
                       std::shared_ptr<const juce::MemoryBlock> data);
    void requestSilence() noexcept { silenceRequests.fetch_add (1); }

    void noteOn (int note, int velocity, const Values& v);
    void noteOff (int note);
    void renderVoice (TesselwaveVoice& voice, int index, double pitchLfoRatio, const Values& v, float& left,
                      float& right) noexcept;

    // State.
    std::unique_ptr<juce::XmlElement> createStateXml (int slotIndex, const juce::String& fileNameA, int cycleA,
                                                      const juce::String& fileNameB, int cycleB);
    juce::MemoryBlock writeArchive (bool forPreset);
    bool restoreFromArchive (juce::ZipFile& zip, bool forPreset);
    bool restoreLegacy (const juce::XmlElement& root, bool withEditorFields);
    void applyParameterChild (const juce::XmlElement& root);
    void loadLegacyPath (const juce::String& pathText, int cycle, int slot);

    RestoreWork lastRestoreWork;

    juce::AudioProcessorValueTreeState parameters;
    std::array<std::atomic<float>, numCurvePoints> evoPointsA, evoPointsB;
    std::atomic<int> activeSlot { 0 };
    std::atomic<float> playheadPos { 0.0f };
    std::array<Slot, 2> slots;
    std::array<TesselwaveVoice, numVoices> voices;
    double sampleRate = 44100.0;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGain;
    brvl_quillon::LowPass24 busFilter;
    brvl_quillon::StereoChorusDelay chorus;
    juce::Reverb reverb;
    double pitchLfoPhase = 0.0, filterLfoPhase = 0.0;
    float filterLfoValue = 0.0f, pitchLfoValue = 0.0f;
    double lastNoteHz = 0.0;
    std::array<double, numVoices> evoLfoPhase {}, posLfoPhase {};
    BlockCoefficients coefficients;
    TesselwaveRandom random;
    std::atomic<int> silenceRequests { 0 };
    int silenceApplied = 0;
    std::array<const WavetableFrames*, 2> playing { nullptr, nullptr };

    std::vector<std::atomic<float>*> values; // raw values by parameter index

    mutable juce::CriticalSection settingsLock;
    juce::String sampleFolder, presetFolder, presetName;

    // The last archive written and what it was written from: an unchanged
    // sound is not compressed again (the undo history asks several times a
    // second).
    juce::CriticalSection archiveLock;
    juce::String cachedXmlText;
    std::shared_ptr<const juce::MemoryBlock> cachedDataA, cachedDataB;
    juce::MemoryBlock cachedArchive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TranswaveAudioProcessor)
};

juce::AudioProcessor* createTesselwaveProcessor();

// The generator's archetype menu: "Auto", then the twelve archetypes; entry i
// is genArchetypeSetting i.
const juce::StringArray& archetypeNames();
} // namespace brvl_tesselwave
