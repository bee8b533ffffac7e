#pragma once

// Opaltone: the hosted six-operator FM synthesizer. It holds the current
// voice, its edited copy, the bank and slot it came from (banks 0..7 are the
// factory banks and 8 the starter bank while factory voices are loaded;
// without them every bank is the starter bank) and a 32-voice user bank
// with its name, which plays instead of the numbered bank while active; it
// plays the edited voice on its native FM engine through the chord unit and
// the effect rack, with the function settings (tuning, poly or mono,
// portamento, bend, controllers, receive channel, DC block, master volume)
// as host parameters beside the effect parameters. With a firmware image
// the user chose (and, optionally, factory voices) it boots an emulated
// machine that runs it, and plays that once it is ready; the native engine
// plays meanwhile and whenever no image is loaded. The paths of both files
// are kept in the state as the user gave them, never the files themselves;
// a restored state reads a file again only when the user chose it on this
// computer.
//
// Threads: everything but processBlock runs on the message thread. Voices
// reach the audio thread, and voices that MIDI (SysEx) gave the engine come
// back, through fixed slots that neither side waits on.

#include "engine/OfflineReadiness.h"
#include "hosted/opaltone/LatestValue.h"
#include "hosted/opaltone/fx/FxRack.h"
#include "hosted/opaltone/native/NativeFmEngine.h"
#include "hosted/opaltone/processor/EngineHost.h"
#include "hosted/opaltone/voice/OpaltoneSysEx.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

struct MtsClient;

namespace brvl_opaltone
{
constexpr int bankSize = oplt::bankVoices;
using Vced = oplt::Voice;
using oplt::makeSingleVoiceSysEx;

// The 155-byte voice with every value in its parameter's range (the name
// bytes stay 7-bit).
Vced clampVced (const Vced& voice) noexcept;
// The voice a fresh bank slot holds: algorithm 1, operator 1 alone as a sine.
Vced makeInitVoice();
// The ten-character name inside a voice, white space trimmed.
juce::String vcedName (const Vced& voice);

class OPLTAudioProcessor : public juce::AudioProcessor,
                           public juce::ChangeBroadcaster,
                           public ::brimvale::OfflineReadiness,
                           private juce::Timer
{
public:
    OPLTAudioProcessor();
    ~OPLTAudioProcessor() override;

    //==========================================================================
    const juce::String getName() const override { return "Opaltone"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    void reset() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    double getTailLengthSeconds() const override { return 8.0; }
    bool acceptsMidi() const override { return true; }
    // The MIDI the firmware sends while the machine plays.
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return bankSize; }
    int getCurrentProgram() override { return selectedSlot; }
    void setCurrentProgram (int index) override { selectProgram (index); }
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& dest) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==========================================================================
    // The firmware image the user chose: checked by the store (false with its
    // message, and nothing changed, when refused), then booted, and its path
    // remembered as chosen here (a state naming it reads it again). Unloading
    // plays the native engine; the voice stays as it is either way.
    bool loadRomFile (const void* data, size_t size, const juce::String& path, juce::String& error);
    bool loadRomFromFile (const juce::String& path, juce::String& error);
    void unloadRom();
    bool isRomLoaded() const { return store.hasFirmware(); }
    // Factory voices the user chose, for the numbered banks, the machine's
    // cartridge slot and its first bank (remembered as chosen, too).
    // `fileLength` as the store's loadFactoryVoices takes it.
    bool loadVoicesFile (const void* data, size_t size, const juce::String& path, juce::String& error,
                         juce::int64 fileLength = -1);
    void unloadVoices();

    // "Emulator (booting...)" until the image's machine has booted, then
    // "Emulator (firmware ROM)"; without an image "Native FM (no ROM)" and
    // its tuning suffix.
    juce::String getStatusText() const;
    // The paths as the state holds them (kept when their files are missing).
    const juce::String& getFirmwarePath() const noexcept { return romPath; }
    const juce::String& getVoicesPath() const noexcept { return voicesPath; }
    RomStore& getRomStore() noexcept { return store; }
    EngineHost& getEngineHost() noexcept { return host; }
    // The two lines of the display, 16 characters and a zero each: the
    // machine's while its image has booted; otherwise the native engine's two
    // display texts ("NATIVE FM ENGINE" and the name of the voice it was last
    // given), as the audio thread last wrote them (before the first block,
    // those of the voice the engine starts with).
    void getLcdText (char* line1, char* line2);

    // OfflineReadiness: a firmware image's machine that is booting is booted
    // (the boot is a bounded run of machine blocks), so the render plays the
    // emulator from its first block.
    juce::String waitUntilReadyForOfflineRender (Clock::time_point) override
    {
        host.waitForBoot();
        return {};
    }

    // Makes the voice (clamped) the current voice and its edited copy, and
    // hands it to the engine.
    void setCurrentVoice (const Vced& voice);
    const Vced& getCurrentVoice() const noexcept { return currentVoice; }

    // The current voice with the live edits applied.
    Vced getEditedVced() const;
    // A live edit of one byte of the voice, clamped to that parameter's range.
    void setVoiceParameter (int byteIndex, int value);

    // The first 32-voice bulk dump in the bytes (any device number, the
    // checksum not looked at) becomes the user bank, named bankName (an
    // empty name keeps the one it had), and its voice 0 the current voice.
    // False, with nothing changed, when the bytes hold no whole dump.
    bool importBankSysEx (const void* data, size_t size, const juce::String& bankName);

    // Voice `voice` (held to 0..31) of bank `bankNumber` (held to 0..8, see
    // above); the user bank stops being the one that plays.
    void selectBankVoice (int bankNumber, int voice);
    // Voice `voice` (held to 0..31) of the user bank, which becomes the one
    // that plays; nothing without a user bank.
    void selectUserVoice (int voice);
    // A slot of whichever bank plays now (nothing outside 0..31).
    void selectProgram (int index);
    int getSelectedBankVoice() const noexcept { return selectedSlot; }
    int getBankIndex() const noexcept { return bankIndex; }
    bool hasUserBank() const noexcept { return userBankHeld; }
    bool isUserBankActive() const noexcept { return userBankActive; }
    // The user bank (all INIT voices until one was imported) and its name.
    const std::array<Vced, bankSize>& getBank() const noexcept { return bank; }
    const juce::String& getBankName() const noexcept { return bankName; }
    // The 32 voices of the bank that plays now: the user bank while active,
    // else the numbered bank.
    std::array<Vced, bankSize> playingBank() const;

    // The bank that plays, with the edited voice in the selected slot, as a
    // 4104-byte bulk dump; the edited voice as a 163-byte single-voice dump.
    juce::MemoryBlock exportBankSysEx() const;
    juce::MemoryBlock exportVoiceSysEx() const { return makeSingleVoiceSysEx (getEditedVced()); }

    // True when the native engine's tuning differs anywhere from equal
    // temperament at A4 = 440 Hz (by more than 1e-4 relative).
    bool isMicrotuned() const;

    // The tuning master's answers for the native engine through this
    // processor's own client while a master is connected (also while a
    // firmware image boots, when the native engine plays): a note's frequency
    // (0 when there is none, which leaves the engine's own table) and whether
    // the note is not to sound. Audio thread safe.
    double noteFrequencyHook (int note) const noexcept;
    bool noteFilterHook (int note) const noexcept;
    // The rule behind both, for a client; the note is asked about by its low byte.
    static double tuningFrequencyFor (const MtsClient* client, int note) noexcept;
    static bool tuningFiltersFor (const MtsClient* client, int note) noexcept;

    // Voice parameter edits the audio thread has sent to the engines, one per
    // parameter moved (a whole voice counts none).
    int getVoiceEditsSent() const noexcept { return voiceEditsSent.load(); }
    // Whole voices the audio thread has handed to the engines: each change of
    // voice once, in order, up to 63 of them before one block.
    int getWholeVoicesTaken() const noexcept { return wholeVoicesTaken.load(); }

    // Counts every change of voice, edit or bank; each also sends a change message.
    int getStateVersion() const noexcept { return stateVersion.load(); }

    // The keys clicked on the editor's keyboard, which play; it also takes in
    // the notes each block brings, so the keyboard shows them held.
    juce::MidiKeyboardState keyboardState;
    // The notes on in the processor's MIDI after the editor's keys and the
    // chord unit's notes joined in; written on the audio thread, watched by
    // the editor's keyboard.
    juce::MidiKeyboardState soundingNotes;

    // The voice, effect and function parameters.
    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }

    // Takes a voice that SysEx over MIDI gave the engine as the current
    // voice (the timer does it too, and saving the state first does it).
    // Message thread only; elsewhere it does nothing.
    void adoptVoiceFromMidi();

private:
    void timerCallback() override
    {
        adoptVoiceFromMidi();
        followHostEdits();
        host.collect();
    }
    // One row per voice parameter: its voice index, the parameter and its raw value.
    struct BoundVoiceParameter
    {
        int index = 0;
        juce::RangedAudioParameter* parameter = nullptr;
        std::atomic<float>* value = nullptr;
    };
    void bindVoiceParameters();
    // A row's value as the voice byte it stands for (in the byte's range).
    static int boundValue (const BoundVoiceParameter& row) noexcept;
    // The 145 parameters to the voice's values (only those that differ move).
    void setVoiceParameters (const Vced& voice);
    void followHostEdits();
    // The edited voice to the parameters and then, whole, to the engines.
    void loadVoice();
    // Audio thread: every voice parameter that moved since it was last sent
    // goes to the native engine directly and to the machine as one
    // parameter-change message.
    void sendVoiceEdits (bool emulator) noexcept;
    void handVoiceToEngine();
    void takeBankVoice (const Vced& voice);
    void reloadBankVoice();
    void firmwareLoaded (const juce::String& path);
    void stateChanged();
    // The three stored forms (see getStateInformation); the tree is false
    // when it cannot be used, and then nothing has changed.
    bool restoreTree (const juce::ValueTree& state);
    void restoreElementState (const juce::XmlElement& xml);
    void restoreFixedLayout (const juce::uint8* data, size_t size);
    void restorePaths (const juce::String& newRomPath, const juce::String& newVoicesPath);
    oplt::Bank packedUserBank() const;
    void copyReceivedMidi (const juce::MidiBuffer& midi, int receiveChannel) noexcept;
    void mergeEditorKeys (int blockLength) noexcept;
    void renderMono (float* mono, int count) noexcept;
    // Writes the native engine's display texts: "NATIVE FM ENGINE" and the
    // ten name characters of the host's voice (anything but 32..126 a blank),
    // and hands a copy to the message thread.
    void updateNativeLcd() noexcept;

    juce::AudioProcessorValueTreeState parameters;
    std::vector<float> defaultValues; // raw values of a new instance, in parameter order
    FxRack rack;
    FunctionValues functionValues {};

    // The edited voice's bytes 0..144 are the voice parameters; editedVoice
    // holds the name and, as last taken from them, the rest.
    Vced currentVoice {}, editedVoice {}, seenEdits {};
    std::array<BoundVoiceParameter, oplt::voiceParameterCount> voiceRows {};
    // Audio thread: the value each row was last sent to the engines.
    std::array<juce::uint8, oplt::voiceParameterCount> lastSent {};
    // Set while the parameters take a whole voice: no edits are sent meanwhile.
    std::atomic<bool> voiceLoading { false };
    std::atomic<int> voiceEditsSent { 0 };
    // The user bank as imported or restored, byte for byte (saved and
    // exported so), and its voices as they play.
    oplt::Bank userBankBytes {};
    std::array<Vced, bankSize> bank {};
    juce::String bankName;
    int selectedSlot = 0, bankIndex = 0;
    bool userBankHeld = false, userBankActive = false;
    // The current voice is the selected slot's, unedited and not replaced
    // since: a change of factory voices then reloads it from the bank.
    bool voiceIsBankSlot = false;
    std::atomic<int> stateVersion { 0 };
    std::atomic<bool> microtuned { false };
    // Created with the processor and registered with the master while it lives.
    std::unique_ptr<MtsClient, void (*) (MtsClient*)> tuningClient;
    std::array<float, 128> equalTemperament {};

    // Whole voices for the engines, each in order (64 slots: a voice sent
    // while 63 wait is dropped; the voice parameters still carry its values),
    // and the voice MIDI gave the engine.
    OrderedValues<Vced, 64> toEngine;
    LatestValue<Vced> fromEngine;
    std::atomic<int> wholeVoicesTaken { 0 };
    // reset may come from any thread; the audio thread carries it out.
    std::atomic<bool> resetPending { false };

    NativeFmEngine engine;
    RomStore store;
    EngineHost host { store };
    // The native engine's display texts belong to the audio thread, which
    // writes them; the message thread reads the copy handed over here.
    struct LcdText
    {
        char lines[2][17] {};
    };
    LatestValue<LcdText> nativeLcd;
    LcdText shownNativeLcd;
    juce::String romPath, voicesPath;
    std::vector<float> mono, monoRight;
    juce::MidiBuffer received, passed, chordEvents, keyEvents;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> masterGain { 1.0f };
};
} // namespace brvl_opaltone
