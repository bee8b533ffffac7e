#pragma once

// "fx.externalplugin": one VST3 plug-in of the user's choosing inside a patch.
// The module gathers its per-sample input into blocks ("Block Size"), runs the
// plug-in once a block is full and plays that output during the next block,
// so it delays by exactly one block plus the plug-in's own latency.
//
// Threads: the audio thread runs process, reset, beginBlock, handleMidi and
// allNotesOff, and only ever tries pluginLock once per block. Everything that
// creates, loads, saves or restores a plug-in runs on the message thread:
// JUCE's VST3 hosting takes or waits for the message thread in instance
// creation and in its state calls. A save from any other thread has the
// message thread read the state and waits for that; a message thread that
// does not get to it (it may be waiting for a lock the saving thread holds)
// leaves the save with the state read after the plug-in's last reported
// change. A restore from another thread is carried out there.
//
// The gathered MIDI and input samples belong to the audio thread: installing
// a plug-in only asks for them to be emptied, and the audio thread does so
// before it next touches them.

#include "engine/SynthModule.h"
#include "hosting/BlockMidi.h"
#include "hosting/StoredPlayHead.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace brimvale::plugins
{
// The process-wide plug-in format manager, VST3 only.
juce::AudioPluginFormatManager& getPluginFormatManager();

class ExternalPluginModule;
// The card panel's status: the module's status text, then a line on the MIDI
// that never reached the plug-in, when some did not.
juce::String panelStatusLine (const ExternalPluginModule& module);

class ExternalPluginModule : public SynthModule, private juce::AudioProcessorListener
{
public:
    static constexpr int maxBlockLength = 2048;
    // The work buffer never changes shape once made, so the audio thread's
    // writes can never meet a reallocation. Plug-ins that still need more
    // once their buses are shaped are refused.
    static constexpr int maxChannels = 64;
    // The room of one block's MIDI (hosting/BlockMidi.h).
    static constexpr int midiReserve = blockMidiRoomBytes;

    class PluginWindow;

    ExternalPluginModule();
    ~ExternalPluginModule() override;

    // SynthModule
    void prepare (double newSampleRate) override;
    void reset() override;
    void beginBlock() override { samplesThisEngineBlock = 0; }
    juce::String getSubtitle() const override;
    void allNotesOff() override;
    bool acceptsMidi() const override { return true; }
    void handleMidi (const juce::MidiMessage& message) override;
    void handleLongMidi (const juce::uint8* data, int numBytes) override { emptyGatheredIfAsked(); if (! addMidiWithinRoom (midiBuffer, data, numBytes, writePosition, midiReserve)) ++midiLeftOut; }
    void process (const StereoFrame* in, StereoFrame* out) override;
    // A new "Block Size" set on the message thread posts its change from
    // there, so the audio thread finds it pending and posts nothing.
    void setParameter (const juce::String& id, float value) override;
    int getLatencySamples() const override { return pluginLatency.load() + blockLength; }
    bool takesUnwiredMidi (const ModuleInfo&) const override { return true; }
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentWidth() const override { return 300; }
    int getExtraContentHeight() const override { return 54; }
    juce::String saveExtraState() const override;
    void restoreExtraState (const juce::String& text) override;

    //==========================================================================
    // Loading (message thread). A path the user chose: the outermost ".vst3"
    // folder above it (or the path itself) is the bundle. The user's choice is
    // recorded in the settings file, so patches may load it again unasked.
    bool loadPluginFile (const juce::String& path, juce::String& error);
    bool loadPluginDescription (const juce::PluginDescription& description, juce::String& error);
    // False, changing nothing, for a plug-in that keeps more than maxChannels
    // channels once its buses are shaped.
    bool installPlugin (std::unique_ptr<juce::AudioPluginInstance> instance,
                        const juce::PluginDescription& description);
    void unloadPlugin();
    void showPluginWindow (bool open);
    void browseForPlugin();

    // A restored plug-in whose recorded file exists but was never chosen here:
    // `confirmMissingPlugin` loads it from there once the user agreed.
    bool hasPluginToConfirm() const { return plugin == nullptr && confirmFile != juce::File(); }
    juce::File getFileToConfirm() const { return confirmFile; }
    bool confirmMissingPlugin (juce::String& error);

    //==========================================================================
    juce::String getStatusText() const { return statusText; }
    int getChangeCount() const noexcept { return changeCount.load(); }
    // MIDI messages that never reached the plug-in: longer than a MidiBuffer
    // carries, or past the room of their block.
    int getMidiLeftOut() const noexcept { return midiLeftOut.load(); }
    std::shared_ptr<juce::AudioPluginInstance> getPlugin() const;
    const juce::PluginDescription& getPluginDescription() const noexcept { return pluginDescription; }
    bool isWindowOpen() const noexcept { return pluginWindow != nullptr; }
    PluginWindow* getPluginWindow() const noexcept { return pluginWindow.get(); }
    int getBlockLength() const noexcept { return blockLength; }
    // True while a saved state that could not be read is kept for the next save.
    bool isKeepingUnreadState() const noexcept { return keepsUnreadState; }

    // Re-reads the plug-in's state into the cache that saves from other threads
    // fall back on (message thread). The module's own poll calls the second,
    // which reads only after the plug-in reported a change.
    void refreshStateCache() const;
    void refreshStateCacheIfChanged() const;

    // How long a save from another thread waits for the message thread to
    // read the plug-in's state before it answers from the cache: only a
    // message thread that is itself held up ever takes this long.
    static constexpr int stateReadWaitMs = 1000;

private:
    class BlockLengthPoll;
    void runRaisedBlockLengthChange();
    int requestedBlockLength() const noexcept;
    void processPluginBlock() noexcept;
    void emptyGatheredIfAsked() noexcept
    {
        if (gatheredEmptyAsked.load (std::memory_order_acquire))
            emptyGathered();
    }
    void emptyGathered() noexcept;
    void readStateOnMessageThread() const;
    void fillPlayHead() noexcept;
    void applyBlockLengthChange();
    bool blockLengthDiffers() const noexcept;
    void postBlockLengthChange();
    void configurePlugin (juce::AudioPluginInstance& instance);
    bool resolveAndLoad (const juce::String& path, const juce::PluginDescription* wanted, juce::String& error);
    void applyRestore (const juce::PluginDescription& description, const juce::String& stateText);
    bool applyState (const juce::String& stateText);
    void setMissing (const juce::PluginDescription& description, const juce::String& stateText);
    juce::String describeLoaded() const;
    juce::String makeStateText (const juce::String& stateText) const;
    void bumpChangeCount() noexcept { ++changeCount; }

    // juce::AudioProcessorListener: any thread.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { markTouched(); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { markTouched(); }
    void markTouched() noexcept
    {
        pluginStateTouched = true;
        stateCacheStale = true;
    }

    std::shared_ptr<juce::AudioPluginInstance> plugin;
    juce::SpinLock pluginLock;
    juce::PluginDescription pluginDescription;
    juce::String statusText { "No plugin loaded" };
    juce::String pendingState;
    std::unique_ptr<PluginWindow> pluginWindow;
    std::atomic<int> changeCount { 0 };
    std::atomic<int> pluginLatency { 0 };
    std::atomic<int> midiLeftOut { 0 };
    StoredPlayHead ownPlayHead;
    juce::AudioBuffer<float> workBuffer;
    juce::MidiBuffer midiBuffer;
    float outputLeft[maxBlockLength] = {};
    float outputRight[maxBlockLength] = {};
    int blockLength = 32;
    std::atomic<bool> blockSizeChangePending { false };
    // Raised by a thread that may not post (the audio thread) when the block
    // length is to change; the message thread's poll runs the change.
    std::atomic<bool> blockLengthChangeRaised { false };
    // Set by the message thread once the plug-in runs at a new length; the
    // audio thread takes it up at its next block end.
    std::atomic<int> pendingBlockLength { 0 };
    std::atomic<int> pluginPreparedLength { 32 };
    std::atomic<bool> pluginLoaded { false };
    // Raised by an installation, taken by the audio thread, which then empties
    // the gathered MIDI and input samples itself.
    std::atomic<bool> gatheredEmptyAsked { false };
    std::shared_ptr<int> aliveToken;
    int writePosition = 0;
    int pluginInputChannels = 0;
    int pluginOutputChannels = 0;
    int pluginChannels = 1;
    int samplesThisEngineBlock = 0;
    juce::int64 totalSamples = 0;
    bool prepared = false;
    int blockSizeIndex = 0;

    juce::File confirmFile;
    bool keepsUnreadState = false;
    std::atomic<bool> pluginStateTouched { false };
    mutable std::atomic<bool> stateCacheStale { false };
    juce::CriticalSection mutable stateCacheLock;
    mutable juce::String cachedState;
    std::shared_ptr<juce::FileChooser> chooser;
};

// The plug-in's own editor (or JUCE's generic one) in a desktop window. It
// holds its own reference to the plug-in and deletes the editor before
// dropping it, so the editor never outlives the plug-in.
class ExternalPluginModule::PluginWindow : public juce::DocumentWindow
{
public:
    PluginWindow (std::shared_ptr<juce::AudioPluginInstance> pluginToShow, std::function<void()> onCloseRequest);
    ~PluginWindow() override;
    void closeButtonPressed() override;

    bool showsGenericEditor() const noexcept { return genericEditor; }

private:
    std::shared_ptr<juce::AudioPluginInstance> plugin;
    std::function<void()> onClose;
    bool genericEditor = false;
};
} // namespace brimvale::plugins
