#pragma once

// Runs the emulated Opaltone beside the native engine: boots a machine for
// the firmware image the store holds, on a thread of its own, and hands it
// to the audio thread at a block boundary once it is ready; then feeds it
// MIDI, the voice and the function settings, presses its panel buttons at a
// pace the firmware can follow, and renders it in blocks of 128 samples.
//
// A new image boots a new machine (the old one plays until the new one is
// ready); the same image loaded again plays at once. Each machine owns the
// image and voices it runs, so nothing it reads can change or go away under
// it; voices loaded or unloaded later reach the playing machine's cartridge
// slot at the next block, as a set of their own that the audio thread swaps
// in (the set it lets go is freed here). The boot stops within one machine
// block when the host is destroyed.
//
// Threads: start, collect and the status run on the message thread;
// setSampleRate from prepareToPlay; beginBlock, render, handleMidi, setVoice
// and setFunctionSettings on the audio thread, which neither allocates,
// frees nor waits: machines are made and freed on the message thread.

#include "hosted/opaltone/emulator/OpaltoneSynth.h"
#include "hosted/opaltone/voice/OpaltoneParameters.h"
#include "hosted/opaltone/voice/RomStore.h"

#include <atomic>
#include <functional>
#include <thread>

namespace brvl_opaltone
{
class EngineHost
{
public:
    explicit EngineHost (RomStore& store);
    ~EngineHost();

    // Message thread.
    void start();
    void collect();
    bool firmwarePresent() const { return present.load(); }
    // The machine for the image the store holds has booted (the audio
    // thread may not have taken it over yet); false without an image.
    bool isBooted() const;
    juce::String statusText() const;
    // The machine's display, 16 characters and a zero each.
    void getLcdText (char* line1, char* line2) const;
    // The segment bytes of its two LED digits as last rendered (0xFF, all
    // segments dark, before the first block).
    std::array<std::uint8_t, 2> ledDigits() const noexcept { return { leds[0].load(), leds[1].load() }; }
    // Machine blocks the last finished boot ran.
    int lastBootBlocks() const { return bootBlocks.load(); }
    // Waits for a running boot to end (tests and offline renders).
    void waitForBoot();
    // The machine's diagnostics (MIDI controller 99 writes its dump, 98 tells
    // its tone chips' clean mode): the text it wrote since the last call
    // (collect prints it on the standard output).
    juce::String takeDiagnostics();
    // The fault lines the machine told since the last call ("Illegal opcode
    // 00 PC=C001"; collect prints them on the error stream).
    juce::String takeErrors();

    // Tests: called on the boot thread after each machine block of a boot,
    // with the blocks run so far; set before start. A boot being stopped
    // (the host destroyed, or a newer image) says so here.
    std::function<void (int blocks)> afterBootBlockForTests;
    // Called on the audio thread with each whole message the firmware sent,
    // before it is dropped (tests watch the firmware through it).
    std::function<void (const std::uint8_t* message, int length)> firmwareSentForTests;
    bool isBootBeingStopped() const noexcept { return cancel.load(); }

    // prepareToPlay (no block running).
    void setSampleRate (double rate);

    // Audio thread.
    // Takes a booted machine over; true when the emulator plays this block.
    bool beginBlock() noexcept;
    // The machine's output; the messages its firmware sent meanwhile are dropped.
    void render (float* out, int count) noexcept;
    void handleMidi (const juce::uint8* data, int length) noexcept;
    void setVoice (const oplt::Voice& voice) noexcept;
    // Internal voice `slot` (held to 0..31) through the panel: button 37,
    // then the slot's voice-select button, queued behind the buttons waiting.
    void selectInternalVoice (int slot) noexcept;
    // One byte of the voice: kept for the next whole voice and, while the
    // emulator plays (`playing`), sent to the machine as one parameter-change
    // message (F0 43 10 group index value F7), no buttons pressed.
    void setVoiceParameter (int index, int value, bool playing) noexcept;
    // Panel button events waiting to be pressed or released (tests look
    // between blocks).
    int pendingButtonEvents() const noexcept { return buttonCount; }
    void setFunctionSettings (const FunctionSettings& settings) noexcept;
    // The voice the host was last given (a whole voice, then its edits).
    const oplt::Voice& voice() const noexcept { return hostVoice; }
    // True once after each start that found no image: the native display is
    // then written again, on this thread, from the host's voice.
    bool takeNativeDisplayRequest() noexcept { return nativeDisplayWanted.exchange (false); }

    struct Machine
    {
        MachineQueue queue;
        OpaltoneSynth synth { queue };
        RomStore::Snapshot firmware;
        int bootBlocks = 0;
    };
    // The machine the audio thread plays (tests look at it between blocks).
    Machine* liveMachine() const { return liveShared.load(); }

    // Delays of the panel-button queue, in machine blocks.
    static constexpr int buttonGap = 8, buttonHold = 20;

private:
    bool boot (Machine& m, double rate);
    bool runFor (Machine& m, double seconds, double rate);
    void tapButton (Machine& m, int code, double rate);
    void stopBoot();
    void pressButton (int code) noexcept;
    void processButtonQueue() noexcept;
    void sendFunctionSettings (bool force) noexcept;
    void copyDisplay (const Machine& m) noexcept;
    // The store's voices (or the fallback set) for the playing machine.
    RomStore::Snapshot publishVoices();
    void takeVoices() noexcept;

    RomStore& store;
    std::atomic<bool> present { false };
    std::atomic<bool> nativeDisplayWanted { false };
    std::atomic<double> hostRate { 48000.0 };

    // Boot: the machine being booted belongs to the boot thread until it is handed off.
    std::thread bootThread;
    std::atomic<bool> cancel { false }, bootDone { false };
    Machine* bootingMachine = nullptr;
    RomStore::Snapshot bootedImage;
    std::atomic<int> bootBlocks { 0 };

    std::atomic<Machine*> handoff { nullptr }, retired { nullptr }, liveShared { nullptr };
    // Voices on their way to the audio thread, and the set it let go.
    std::atomic<RomStore::Snapshot*> pendingVoices { nullptr }, retiredVoices { nullptr };
    Machine* live = nullptr;
    bool primed = false;

    struct ButtonEvent
    {
        int delay = 0;
        juce::uint8 code = 0;
        bool press = false;
    };
    std::array<ButtonEvent, 64> buttons {};
    int buttonCount = 0;

    oplt::Voice hostVoice {};
    FunctionSettings settings, sent;
    std::array<int, 14> sentValues {};
    int sentTune = 0;
    bool sentProtect = false;

    std::array<float, OpaltoneSynth::blockFrames> block {};
    int readPosition = OpaltoneSynth::blockFrames;

    // What the audio thread saw last, for the message thread.
    mutable juce::SpinLock displayLock;
    char display[2][17] {};
    std::atomic<std::uint8_t> leds[2] { { 0xff }, { 0xff } };
};
} // namespace brvl_opaltone
