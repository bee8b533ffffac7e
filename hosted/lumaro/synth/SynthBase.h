#pragma once

// The core of one Lumaro instance, independent of host and editor: the
// engine and its controls by name, the modulation connections, MIDI input
// and learn, the wavetable creators, tuning, seeds and custom warps, the
// preset's save info, the in-patch library and the interface's memories.
//
// Threads: the message thread edits (controls from the interface, the
// connections, presets, library); the audio thread renders, applies queued
// connection changes and handles MIDI; a host's saving thread reads and
// restores the whole state. Every change of state other than a control
// value is made under the state lock (a recursive mutex of Lumaro's own,
// never the audio callback lock), which the plug-in state also takes.
// Control changes that did not come from the message thread (MIDI learn,
// host automation) only mark the control; flushPendingChanges, on the
// message thread, tells the host and the interface.

#include "hosted/lumaro/engine/CircularQueue.h"
#include "hosted/lumaro/state/LineGenerator.h"
#include "hosted/lumaro/state/Tuning.h"
#include "hosted/lumaro/synth/LumaroEngine.h"
#include "hosted/lumaro/synth/LumaroLibrary.h"
#include "hosted/lumaro/synth/MidiManager.h"
#include "hosted/lumaro/wavetable/WavetableModel.h"

#include <concurrentqueue/concurrentqueue.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace brvl_lumaro
{
class FullInterface;
class SynthBase;

// The link between a synth and its open interface: the synth reaches the
// interface through it (a full refresh after a load, one control after a
// change from outside), and the interface's widgets find their synth by
// walking up to it. The editor is the link. Message thread only.
class SynthGuiInterface
{
public:
    virtual ~SynthGuiInterface() = default;
    // Every control value into the interface, then a reset of it.
    virtual void updateFullGui() = 0;
    // One control shown anew, without telling the synth again.
    virtual void updateGuiControl (const std::string& name, float value) = 0;
    virtual void markPresetModified() = 0;
    virtual void markPresetFresh() = 0;
    virtual SynthBase* getSynth() const = 0;
    // The interface, or null while none is built.
    virtual FullInterface* getFullInterface() const = 0;

    // Routing edits made in the interface (interface/frame/SynthGuiInterface.cpp).
    // Connects the pair through its active connection or a newly claimed one
    // (which starts with a linear remap and no power), then tells the
    // interface that the routing changed.
    void connectModulation (const std::string& source, const std::string& destination);
    void connectModulation (rozoz::ModulationConnection* connection);
    void disconnectModulation (const std::string& source, const std::string& destination);
    void disconnectModulation (rozoz::ModulationConnection* connection);
    void resetNewConnectionValues (const std::string& source, const std::string& destination);
    void tellModulationsChanged();
    // A connection's values changed elsewhere: its matrix row shows them and
    // is chosen, and the amount knobs read their amounts again.
    void refreshModulationRow (int index);
};

// 64-bit FNV-1a of the document's compact text.
uint64_t hashStateJson (const nlohmann::json& state);
// Compact text that never throws: invalid UTF-8 in strings is replaced.
std::string dumpCompact (const nlohmann::json& data);
// Writes text as UTF-8 with CRLF line ends through a hidden temporary file
// in the target's folder that replaces the target only when every byte was
// written; false leaves the target as it was.
bool writeTextFileSafely (const juce::File& target, const std::string& text);
bool writeBytesFileSafely (const juce::File& target, const void* data, size_t size);
// An asynchronous warning box on the message thread (nothing without a
// screen: tests and command-line renders).
void showWarningAlert (const juce::String& title, const juce::String& message);

class SynthBase : public MidiManager::Listener
{
public:
    static constexpr int kNumOscillators = LumaroEngine::kNumOscillators;
    static constexpr int kOscilloscopeFrames = 1024;
    static constexpr int kAudioMemorySize = 32768;
    static constexpr const char* kSynthVersion = "1.5.5";
    using SaveInfo = std::map<std::string, juce::String>;

    SynthBase();
    ~SynthBase() override;

    // Control changes (names from the control map; others are ignored, and
    // so are non-finite values).
    void valueChanged (const std::string& name, float value);
    void valueChangedInternal (const std::string& name, float value);
    void valueChangedExternal (const std::string& name, float value);
    void pitchWheelGuiChanged (float value);
    void modWheelGuiChanged (float value);

    // MidiManager::Listener (audio thread).
    void valueChangedThroughMidi (const std::string& name, float value) override;
    void pitchWheelMidiChanged (float value) override;
    void modWheelMidiChanged (float value) override;

    // Host-side services; the plug-in supplies them.
    virtual void beginChangeGesture (const std::string&) {}
    virtual void endChangeGesture (const std::string&) {}
    virtual void setValueNotifyHost (const std::string&, float) {}
    virtual const juce::CriticalSection& getCriticalSection() = 0;
    virtual void pauseProcessing (bool pause) = 0;
    virtual SynthGuiInterface* getGuiInterface() = 0;

    // Message thread: hands the host and the interface the control changes
    // marked since the last call and enters learned controllers.
    void flushPendingChanges();

    // Save info (reads never insert).
    juce::String getSaveInfo (const std::string& key) const;
    void setSaveInfo (const std::string& key, const juce::String& text);
    juce::String getPresetName() const { return getSaveInfo ("preset_name"); }
    void setPresetName (const juce::String& n) { setSaveInfo ("preset_name", n); }
    juce::String getAuthor() const { return getSaveInfo ("author"); }
    void setAuthor (const juce::String& a) { setSaveInfo ("author", a); }
    juce::String getComments() const { return getSaveInfo ("comments"); }
    void setComments (const juce::String& c) { setSaveInfo ("comments", c); }
    juce::String getStyle() const { return getSaveInfo ("style"); }
    void setStyle (const juce::String& s) { setSaveInfo ("style", s); }
    juce::String getMacroName (int index) const;
    void setMacroName (int index, const juce::String& name);

    // Engine access.
    LumaroEngine& getEngine() { return *engine; }
    const rozoz::ControlMap& getControls() const { return controls; }
    juce::MidiKeyboardState& getKeyboardState() { return keyboardState; }
    MidiManager& getMidiManager() { return *midiManager; }
    int getSampleRate() const { return engine->getSampleRate(); }
    WavetableCreator* getWavetableCreator (int i)
    {
        return i >= 0 && i < kNumOscillators ? creators[(size_t) i].get() : nullptr;
    }
    LineGenerator* getLfoSource (int i) { return engine->getLfoShape (i); }
    Tuning& getTuning() { return tuning; }
    int getRandomSeed (int i) const { return randomSeeds[(size_t) std::clamp (i, 0, 2)]; }
    LineGenerator* getCustomWarp (int i) { return customWarps[(size_t) std::clamp (i, 0, 2)].get(); }
    // An open interface draws and edits the curves it was last given; the
    // curves replaced since then stay alive until it has taken the new ones.
    void releaseWarpsHeldForInterface();
    // Replaced curves not yet freed.
    int numRetiredWarps() const { return (int) retiredWarps.size(); }
    LumaroLibrary& getLibrary() { return library; }
    std::recursive_mutex& getStateLock() const { return stateLock; }
    // Reaches this synth base while it exists (for messages posted to later).
    std::weak_ptr<SynthBase*> getWeakSelf() const { return selfReference; }

    void setRandomSeed (int oscillator, int seed);
    void setCustomWarp (int oscillator, const nlohmann::json& data);
    static nlohmann::json defaultCustomWarpJson();

    // Modulation connections (message thread, or the thread restoring a state).
    std::vector<std::unique_ptr<rozoz::ModulationConnection>>& getModulationBank()
    {
        return engine->getModulationBank();
    }
    rozoz::ModulationConnection* createConnection (const std::string& source, const std::string& destination);
    static bool isModulationSourceDefaultBipolar (const std::string& source);
    rozoz::modulation_change createModulationChange (rozoz::ModulationConnection* connection);
    bool isInvalidConnection (const rozoz::modulation_change& change) const;
    void connectModulation (rozoz::ModulationConnection* connection);
    bool connectModulation (const std::string& source, const std::string& destination);
    void disconnectModulation (rozoz::ModulationConnection* connection);
    void disconnectModulation (const std::string& source, const std::string& destination);
    void clearModulations();
    rozoz::ModulationConnection* getConnection (const std::string& source, const std::string& destination) const;
    int getConnectionIndex (const std::string& source, const std::string& destination) const;
    std::vector<rozoz::ModulationConnection*> getSourceConnections (const std::string& source) const;
    std::vector<rozoz::ModulationConnection*> getDestinationConnections (const std::string& destination) const;
    bool isSourceConnected (const std::string& source) const;
    int getNumModulations (const std::string& destination) const;
    int getNumActiveConnections() const { return activeConnections.size(); }
    bool isModSourceEnabled (const std::string& source) const { return engine->isSourceOwnerEnabled (source); }
    void forceShowModulation (const std::string& source, bool force);

    // Audio thread, in block order.
    void processModulationChanges();
    void processKeyboardEvents (juce::MidiBuffer& buffer, int numSamples);
    void processMidi (juce::MidiBuffer& buffer, int startSample, int endSample);
    void processAudio (juce::AudioBuffer<float>& buffer, int channels, int numSamples, int offset);
    void writeAudio (juce::AudioBuffer<float>& buffer, int channels, int numSamples, int offset);
    void updateMemoryOutput (int numSamples, const rozoz::poly_float* frames);

    // Interface memories (read on the message thread while the audio thread
    // writes; a picture mixing frames is acceptable).
    float getOscilloscopeSample (int frame, int lane) const;
    float getAudioMemorySample (int channel, int index) const;
    // The equalizer's own input as the engine's ring holds it (at the
    // oversampled rate), copied into atomics after each block; same indexing.
    float getEqualizerMemorySample (int channel, int index) const;
    float getMemoryResetPeriod() const { return memoryResetPeriod; }

    // State, tuning, presets.
    void resetEngine();
    void refreshOversampling();
    void notifyOversamplingChanged();
    bool loadTuningFile (const juce::File& file, juce::String& error);
    // The same for a file the user chose: a refusal's reason is shown in a
    // warning box "Error loading tuning".
    bool loadChosenTuningFile (const juce::File& file);
    // A scale held in the program, named `name` (no keyboard map); empty
    // lines give equal temperament.
    bool loadBuiltInTuning (const juce::String& name, const juce::StringArray& scalaLines);

    nlohmann::json saveToJson() const;
    // Applies a preset document on the calling thread (processing paused by
    // the caller): false for a newer version (nothing applied); a document
    // that cannot be read raises the JSON layer's error after the sound
    // before the load was put back, so a damaged preset never leaves half a
    // sound.
    bool jsonToState (const nlohmann::json& state);
    void initSaveInfo();

    void refreshStateHash();
    uint64_t getStateHash() const { return stateHash; }
    void syncCurrentLibraryEntry();
    bool loadStateJson (const nlohmann::json& state);
    bool loadFromFile (const juce::File& file, std::string& error);
    bool savePresetFile (const juce::File& file);
    void resetToInitPreset();
    bool loadLibraryEntry (int index, std::string& error);
    void storeCurrentStateInLibrary (const juce::String& path);
    bool loadPresetFileThroughLibrary (const juce::File& file, std::string& error);
    const juce::File& getActiveFile() const { return activeFile; }

    // What the interface's file commands do once a file was chosen: open a
    // preset through the library, export the library as it stands as a bank
    // (the export command wrote the current sound back when its dialog
    // opened) and import a bank, loading one of its presets. Failures show
    // the warning box and answer false.
    bool openPresetFile (const juce::File& file);

    // Plays note 16 of the current sound outside any host callback and fills
    // the first numSamples floats with its left channel, scaled so the peak
    // is 1 (a render quieter than 0.01 is raised at most a hundredfold):
    // all sounds off, about one second of pre-roll, the note, all sounds off
    // again. Holds the callback lock throughout, so the synth plays nothing
    // for the whole render. Message thread.
    void renderNoteForResynthesis (float* buffer, int numSamples);
    bool exportBankFile (const juce::File& chosen);
    bool importBankFile (const juce::File& file);

    // Anything but a control value changed (connections, tables, library,
    // save info, tuning); the plug-in state's cache keys on it.
    void markStateChanged() { stateChangeCounter.fetch_add (1); }
    uint64_t getStateChangeCounter() const { return stateChangeCounter.load(); }
    // The current control values in control-map order.
    void readControlValues (std::vector<float>& out) const;
    // Marks of what the interface edits in place, without telling the
    // counter above: the LFO shapes, the warp curves, the modulation
    // remaps, the wavetables, the sample and the in-patch library (its
    // change count, "keep in patch" and current preset). Any such edit
    // changes them.
    std::string readEditMarks() const;

protected:
    // The interface, when open, refreshed for a freshly loaded sound.
    void refreshGuiForNewSound();
    // Posts a value-changed message for the control, carrying `value`.
    // Any thread; never allocates or locks.
    void postGuiUpdate (int controlIndex, float value, bool notifyHost);

private:
    void applyState (nlohmann::json state);
    std::vector<rozoz::ModulationConnection*>
    activeConnectionsWhere (const std::function<bool (const rozoz::ModulationConnection&)>& matches) const;
    void loadControlValues (const nlohmann::json& settings);
    void loadModulations (const nlohmann::json& modulations);
    void loadSaveInfo (SaveInfo& info, const nlohmann::json& state) const;
    int controlIndex (const std::string& name) const;

    std::unique_ptr<LumaroEngine> engine;
    std::unique_ptr<MidiManager> midiManager;
    juce::MidiKeyboardState keyboardState;
    std::array<std::unique_ptr<WavetableCreator>, kNumOscillators> creators;
    std::shared_ptr<SynthBase*> selfReference;
    juce::File activeFile;

    std::array<std::array<std::atomic<float>, 2>, kOscilloscopeFrames> oscilloscopeMemory;
    std::array<rozoz::poly_float, kOscilloscopeFrames> oscilloscopeWriteMemory;
    std::unique_ptr<std::atomic<float>[]> audioMemory; // 2 x 2 x kAudioMemorySize, each sample twice
    std::atomic<int> audioMemoryWrite { 0 };
    std::unique_ptr<std::atomic<float>[]> equalizerMemory; // laid out as audioMemory
    std::atomic<int> equalizerMemoryWrite { 0 };
    int equalizerRingRead = 0; // audio thread only
    float lastPlayedNote = 0.0f;
    int lastPressedCount = 0;
    float memoryResetPeriod = 512.0f;
    float memoryInputOffset = 0.0f;
    int memoryIndex = 0;

    SaveInfo saveInfo;
    rozoz::ControlMap controls;
    std::vector<std::string> controlNames;
    std::vector<rozoz::Value*> controlValues;
    std::unique_ptr<std::atomic<uint8_t>[]> pendingChanges;
    // The value each pending message carries (the wheels' messages carry
    // the wheel's value, which their control does not hold).
    std::unique_ptr<std::atomic<float>[]> pendingValues;

    rozoz::CircularQueue<rozoz::ModulationConnection*> activeConnections { 65 };
    moodycamel::ConcurrentQueue<rozoz::modulation_change> modulationChanges;

    Tuning tuning;
    std::array<int, kNumOscillators> randomSeeds { 4, 4, 4 };
    std::array<std::unique_ptr<LineGenerator>, kNumOscillators> customWarps;
    // A replaced curve, the block count when it went, and whether an open
    // interface may still draw it.
    struct RetiredWarp
    {
        std::unique_ptr<LineGenerator> curve;
        uint64_t retiredAt = 0;
        bool heldByInterface = false;
    };
    std::vector<RetiredWarp> retiredWarps;
    void freeRetiredWarps();
    uint64_t blocksEnded() const { return midiManager != nullptr ? midiManager->blocksEnded() : 0; }
    LumaroLibrary library;
    uint64_t stateHash = 0;
    std::atomic<uint64_t> stateChangeCounter { 0 };
    mutable std::recursive_mutex stateLock;
};
} // namespace brvl_lumaro
