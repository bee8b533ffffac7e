#pragma once

// The Opaltone machine around its processor: memory map, the tone chips, the
// display controller, the LED digits, the switch inputs, the keyboard and
// panel sub-processor's event handshake, and MIDI in and out through the
// serial interface. It runs whatever image it is given; it touches the
// firmware's RAM only for the master tune word and reads the receive
// channel from it.
//
// The machine owns the voice banks it selects cartridges from (an immutable
// snapshot handed to it before it runs), so no machine ever reads another
// instance's files. Faults are counted for the status line, and told as
// lines on the machine's error ring, never printed from the thread that runs it.
//
// Threads: one at a time (the boot thread, then the audio thread); the
// message queue is its only link to other code.

#include "hosted/opaltone/emulator/HD6303R.h"
#include "hosted/opaltone/emulator/LcdController.h"
#include "hosted/opaltone/emulator/ToneChips.h"

#include <array>
#include <cstddef>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace brvl_opaltone
{
// A message to the machine: the low byte its type, the high byte its argument.
using MachineMessage = std::uint16_t;
constexpr MachineMessage machineMessage (int type, int argument)
{
    return (MachineMessage) ((type & 0xff) | (argument & 0xff) << 8);
}

// Holds 1024 messages; one writer and one reader at a time, neither waits.
class MachineQueue
{
public:
    static constexpr int capacity = 1024;
    bool send (MachineMessage m) noexcept;
    bool receive (MachineMessage& m) noexcept;

private:
    std::array<MachineMessage, capacity + 1> slots {};
    std::atomic<std::uint32_t> readIndex { 0 }, writeIndex { 0 };
};

class Opaltone : public HD6303R
{
public:
    static constexpr int ringBytes = 8192;
    static constexpr std::uint32_t byteCycles = 377;

    explicit Opaltone (MachineQueue& queue);

    void step();
    void latchEvent (std::uint8_t type, std::uint8_t value);
    // Stores the master tune word (an offset outside -256..255 leaves it)
    // and tells it: "Setting Master Tune 0x100".
    void setMasterTune (int offset);
    void tellMasterTune();
    // A line for the error ring, whole.
    void tell (const char* line);
    void selectRomBank (int bank);
    void midiInput (const std::uint8_t* bytes, int count);
    bool midiOutput (std::uint8_t& byte);
    // The state of the tone chips and of the firmware's key and voice tables
    // as text, into the diagnostic ring (whole, or not at all when it is full).
    void diagnosticDump();
    int receiveChannel() const { return memory[0x2573] & 0x0f; }
    // Bytes waiting for the serial receiver.
    int midiInputWaiting() const { return (midiIn.write - midiIn.read + ringBytes) % ringBytes; }

    // 4096-byte banks the cartridge slot takes its image from.
    std::shared_ptr<const std::vector<std::uint8_t>> voiceSet;

    ToneChips chips;
    LcdController lcd;
    MachineQueue& queue;
    bool firstByteDelivered = false, eventPending = false;
    std::uint8_t eventType = 0, eventValue = 0;
    int dacVolume = 7;
    std::uint32_t stackFaults = 0, midiOverflows = 0;
    // The dump's and the trace line's text (for the standard output), and
    // the fault lines (for the error stream), read by the message thread.
    DiagnosticRing diagnosticRing, errorRing;

private:
    void writeHook (std::uint16_t at);
    void tellStackFault();
    FirstTimes<64> stackReported;
    struct Ring
    {
        std::array<std::uint8_t, ringBytes> bytes {};
        int read = 0, write = 0;
        bool empty() const { return read == write; }
    };
    bool push (Ring& ring, std::uint8_t byte);
    Ring midiIn, midiOut;
};
} // namespace brvl_opaltone
