#pragma once

// The card that carries one hosted sub-instrument: it owns the sub-instrument's
// processor (shared with the card's editor holder) and runs it in blocks of 32
// samples under the patch's per-sample engine. Inputs are collected for 32
// samples, the block runs, and its output plays during the next 32, so audio
// and MIDI come out one block late (reported as latency).
//
// Threads: construction, preparation, the side-bus switch, state and embedded
// samples on the message thread; block start, per-sample processing, MIDI in
// and out, all-notes-off and reset on the audio thread, which only ever tries
// the processor's callback lock (a busy lock gives a silent block).
// A card type registers only once its sub-instrument's processor factory
// exists (BRIMVALE_REGISTER_HOSTED_CARD, hosting/HostedRegistration.h).

#include "engine/HostedPlugins.h"
#include "engine/ModuleRegistry.h"
#include "hosting/BlockMidi.h"
#include "hosting/StoredPlayHead.h"

#include <array>
#include <atomic>

namespace brimvale::plugins
{
// The whole card's descriptor: id, name, description, category and colour from
// the info, not listed, no parameters; "audioIn", "sideIn", "midiIn" as the
// flags say, "audioOut" always, "midiOut" when the flag says.
ModuleInfo makeHostedModuleInfo (const HostedPluginInfo& info);

class HostedPluginModule : public SynthModule, public HostedCard
{
public:
    static constexpr int blockSize = 32;
    static constexpr int maxPendingNotes = 256;
    // The room of one block's MIDI (hosting/BlockMidi.h).
    static constexpr int midiBufferBytes = blockMidiRoomBytes;
    // How often the message thread looks for a side-bus switch to make.
    static constexpr int sideSwitchPollMs = 25;
    // Editor sizes from patches and editors stay inside these.
    static constexpr int minEditorWidth = 100, minEditorHeight = 40, maxEditorSize = 8192;
    static constexpr int minRestoredSize = 40; // either side of a size read from a patch

    // What the hosted processor sees (nothing marked in it until the first block).
    using PlayHead = StoredPlayHead;

    // `info` lives for the whole process (each sub-instrument keeps one).
    // Without a processor factory, or when the factory gives nothing, the card
    // has no processor and stays silent.
    explicit HostedPluginModule (const HostedPluginInfo& info);
    ~HostedPluginModule() override;

    // HostedCard
    juce::String getPluginId() const override { return pluginId; }
    std::shared_ptr<juce::AudioProcessor> getHostedProcessor() const override { return processor; }

    const HostedPluginInfo& getInfo() const noexcept { return *hostedInfo; }

    // SynthModule
    void prepare (double newSampleRate) override;
    void reset() override;
    void beginBlock() override;
    double getRequestedTempo() override;
    bool producesMidi() const override { return hostedInfo->midiOut; }
    bool isMidiGenerator() const override { return hostedInfo->midiOut; }
    int generateMidi (double sr, MidiNoteEvent* out, int capacity) override;
    void allNotesOff() override;
    bool acceptsMidi() const override { return hostedInfo->midiIn; }
    void handleMidi (const juce::MidiMessage& message) override;
    void handleLongMidi (const juce::uint8* data, int numBytes) override { addMidiIfRoom (data, numBytes, positionInBlock); }
    void process (const StereoFrame* in, StereoFrame* out) override;
    // Empty unless MIDI was left out, which the card's title then says.
    juce::String getSubtitle() const override;
    int getLatencySamples() const override;
    bool hasEmbeddedSample() const override;
    bool hasSampleToSave() const override { return hasEmbeddedSample(); }
    std::shared_ptr<juce::AudioBuffer<float>> getEmbeddedSample (double* rate) const override;
    void setEmbeddedSample (std::shared_ptr<juce::AudioBuffer<float>> sample, double rate) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentWidth() const override;
    int getExtraContentHeight() const override;
    // Builds the editor for a moment when none was ever shown, so the card is
    // measured at the size it will be drawn. The size so learnt is only
    // measured: the card's state keeps the size its editor last told when
    // shown (some editors fit themselves to the display they find).
    void learnExtraContentSize() override;
    juce::String getLinkedGroup() const override;
    // Final: the two forms read and write one state through one path.
    juce::String saveExtraState() const final;
    void restoreExtraState (const juce::String& text) final;
    StateParts saveExtraStateParts() const final;
    void restoreExtraStateParts (const juce::String& prefix, const juce::String& payload) final;

    // Stores the size clamped to minEditorWidth x minEditorHeight .. maxEditorSize.
    void setEditorSize (int width, int height);
    int getEditorWidth() const noexcept { return editorWidth.load(); }
    int getEditorHeight() const noexcept { return editorHeight.load(); }

    // The message-thread half of the side-bus switch: enables or disables the
    // processor's second input bus under its callback lock.
    void setSideInputEnabled (bool enabled);
    int getSideChannelsInUse() const noexcept { return sideChannelsInUse.load(); }
    // MIDI messages that never reached the processor (hosting/BlockMidi.h).
    int getMidiLeftOut() const noexcept { return midiLeftOut.load(); }
    const PlayHead& getPlayHeadForTests() const noexcept { return hostedPlayHead; }

private:
    struct NoteEvent
    {
        juce::int64 time = 0;
        int note = 0;
        float velocity = 0.0f;
        bool on = false;
    };

    // The audio thread only raises a flag; the message thread looks for it on
    // a timer, so asking for the switch costs the audio thread no lock.
    struct SideSwitch : juce::Timer
    {
        explicit SideSwitch (HostedPluginModule& m) : owner (m) {}
        void timerCallback() override
        {
            if (requested.exchange (false))
                owner.setSideInputEnabled (wanted.load());
        }
        HostedPluginModule& owner;
        std::atomic<bool> wanted { false }, requested { false };
    };

    void processHostedBlock();
    // Reads the leading size pairs into the editor size; the rest of the text.
    juce::String readEditorSizes (const juce::String& text);
    void restoreProcessorState (const juce::String& rest);
    void updatePlayHead();
    void clearBlockBuffer() noexcept;
    void addMidiIfRoom (const juce::uint8* data, int numBytes, int position) noexcept;
    void addAllNotesOff (int position) noexcept;
    static int clampWidth (int w) noexcept { return juce::jlimit ((int) minEditorWidth, (int) maxEditorSize, w); }
    static int clampHeight (int h) noexcept { return juce::jlimit ((int) minEditorHeight, (int) maxEditorSize, h); }

    const HostedPluginInfo* hostedInfo;
    const juce::String pluginId;
    std::shared_ptr<juce::AudioProcessor> processor;
    PlayHead hostedPlayHead;
    juce::AudioBuffer<float> blockBuffer;
    bool blockClear = true;
    juce::MidiBuffer processorMidi;
    std::array<float, blockSize> outputLeft {}, outputRight {};
    int positionInBlock = 0;
    int primaryInputChannels = 0;
    int outputChannels = 0;
    int sideChannelCapacity = 0;
    std::atomic<int> sideChannelsInUse { 0 };
    std::atomic<int> midiLeftOut { 0 };
    std::atomic<bool> sideChangePending { false };
    int audioInIndex = -1, sideInIndex = -1, audioOutIndex = -1;
    int outputPortCount = 1;
    int sampleIndexInHostBlock = 0;
    juce::int64 sampleCounter = 0;
    bool prepared = false;
    std::array<NoteEvent, maxPendingNotes> noteOut {};
    int noteOutHead = 0, noteOutCount = 0;
    juce::int64 midiOutClock = 0, lastClockSeenByBlock = -1;
    int lastSongTransportCount = 0;
    bool songTransportTaken = false;
    std::atomic<int> editorWidth, editorHeight;
    // The size an editor built only to be measured took; 0 once one is shown.
    std::atomic<int> learntWidth { 0 }, learntHeight { 0 };
    bool editorSizeFromEditor = false; // set once a shown editor told its size
    SideSwitch sideSwitch { *this };

    juce::CriticalSection stateCacheLock;
    mutable juce::MemoryBlock cachedStateBytes;
    mutable juce::String cachedStateText;
    // A restored state part that could not be decoded is kept and saved again
    // while the processor's state stays what it was, so a bad load does not
    // overwrite the stored state with defaults.
    juce::String unappliedStateText;
    juce::MemoryBlock stateWhenUnapplied;
};

namespace detail
{
bool registerHostedCard (bool& flag, ModuleInfo (*builder)(), const HostedPluginInfo& info, ModuleFactory factory);
}
} // namespace brimvale::plugins

// One line per card type, at the bottom of the card's file:
//   BRIMVALE_REGISTER_HOSTED_CARD (StarwellGuiModule, getStarwellInfo)
// `infoGetter` returns the sub-instrument's HostedPluginInfo (made once, with
// its processor factory set); the card class is built from it.
#define BRIMVALE_REGISTER_HOSTED_CARD(CardClass, infoGetter)                                                        \
    namespace                                                                                                       \
    {                                                                                                               \
    ModuleInfo buildCardInfo_##CardClass() { return brimvale::plugins::makeHostedModuleInfo (infoGetter()); }       \
    bool registered_##CardClass = false;                                                                            \
    const bool registration_##CardClass = brimvale::plugins::detail::registerHostedCard (                           \
        registered_##CardClass, buildCardInfo_##CardClass, infoGetter(),                                             \
        [] { return std::make_unique<CardClass> (infoGetter()); });                                                  \
    }
