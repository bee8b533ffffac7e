#pragma once

// An instruction-level model of the 8-bit processor of the Opaltone machine:
// the register file, a flat 64 KB memory, the free-running counter with its
// output compare, the flags of the serial interface and the interrupt entry.
// It knows nothing of the synthesizer; the machine derives from it.
//
// Whatever image runs on it, a step ends in bounded time and touches nothing
// outside the 65536 bytes: every address is 16 bits wide, an undefined opcode
// traps without costing time (the run loop charges every step at least one
// cycle), and a halted core (WAI, SLP) is woken by the interrupts that wake
// the chip while its timer keeps counting. Every byte, the firmware area
// too, is plain memory. Faults are counted; the trace line and the fault
// lines go to diagnostic rings that the message thread prints, never
// straight to a stream.
//
// Threads: one at a time (the boot thread, then the audio thread).

#include "hosted/opaltone/emulator/DiagnosticRing.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace brvl_opaltone
{
struct OpcodeEntry
{
    std::uint8_t opcode = 0;
    char group[5] {};
    char mnemonic[5] {};
    char mode[3] {};   // "im", "di", "in", "ex", "id"; empty for an undefined opcode
    bool defined = false;
    std::uint8_t readsMemory = 0;
    std::uint8_t writesMemory = 0;
    int size = 0;
    int cycles = 0;
};

class HD6303R
{
public:
    static constexpr std::uint16_t romStart = 0xc000;

    HD6303R();
    virtual ~HD6303R() = default;
    HD6303R (const HD6303R&) = delete;
    HD6303R& operator= (const HD6303R&) = delete;

    void reset();
    // One instruction, or one halted period of the halting instruction's length.
    void step();
    void interrupt (std::uint16_t vector);
    bool requestInterrupt (std::uint16_t vector);
    void trap() { interrupt (0xffee); }
    bool sciTakeTransmitted (std::uint8_t& byte);
    void sciReceive (std::uint8_t byte);
    std::uint8_t packCcr() const;
    // One line (without its end) on the state after the last step: cycle
    // count, opcode, mnemonic and mode, operands, effective address,
    // registers and flags; written to `diagnostics` when there is one.
    // Nothing calls it in normal running: it is there to follow a firmware.
    virtual void trace();

    std::uint8_t a() const { return (std::uint8_t) (D >> 8); }
    std::uint8_t b() const { return (std::uint8_t) D; }
    void setA (std::uint8_t v) { D = (std::uint16_t) (v << 8 | (D & 0xff)); }
    void setB (std::uint8_t v) { D = (std::uint16_t) ((D & 0xff00) | v); }
    std::uint16_t word (std::uint16_t at) const { return (std::uint16_t) (memory[at] << 8 | memory[(std::uint16_t) (at + 1)]); }
    // Every store of an instruction goes here: all 64 KB are plain memory,
    // the firmware area too.
    void write (std::uint16_t at, std::uint8_t v) { memory[at] = v; }

    static const std::array<OpcodeEntry, 256>& opcodeTable();

    std::uint16_t D = 0;
    std::uint8_t H = 0, I = 0, N = 0, Z = 0, V = 0, C = 0;
    std::uint16_t IX = 0, SP = 0, PC = 0;
    std::array<std::uint8_t, 65536> memory {};
    bool halted = false;
    bool haltedBySleep = false;
    std::uint64_t cycleCount = 0;
    bool ocfReadLatch = false, ocrWriteLatch = false, trcsrReadLatch = false;
    std::uint32_t sciTxCycles = 0, sciRxCycles = 0;
    bool irq1Line = true; // true = released
    const OpcodeEntry* currentEntry = nullptr;
    std::uint8_t currentOpcode = 0;
    std::uint8_t op = 0;
    std::uint16_t op2 = 0;
    std::uint16_t addr = 0;
    // True when the last step ran an instruction's handler (not a trap or a halted period).
    bool executed = false;
    // Cycles the last step took (always at least 1).
    int lastCycles = 1;

    // Where trace (and the machine's dump) write, and where faults are told
    // ("Illegal opcode 00 PC=C001", once per opcode and address); none by default.
    DiagnosticRing* diagnostics = nullptr;
    DiagnosticRing* errors = nullptr;
    DiagnosticText diagnosticText;

    // Faults of the running image, for the status line.
    std::uint32_t illegalOpcodes = 0, wakeUps = 0;

private:
    FirstTimes<64> reported;

public:

private:
    void reportIllegalOpcode();
    void execute (std::uint8_t opcode);
    void advanceTimer (int cycles);
    bool takePendingInterrupt();
    void push (std::uint8_t v) { write (SP, v); --SP; }
    std::uint8_t pull() { ++SP; return memory[SP]; }
    std::uint8_t fetch() { return memory[PC++]; }
    std::uint16_t fetchWord() { const auto hi = fetch(); return (std::uint16_t) (hi << 8 | fetch()); }
    void setNZ8 (std::uint8_t r) { N = r >> 7; Z = r == 0; }
    void setNZ16 (std::uint16_t r) { N = r >> 15; Z = r == 0; }
    std::uint8_t add8 (std::uint8_t x, std::uint8_t m, int carry);
    std::uint8_t sub8 (std::uint8_t x, std::uint8_t m, int borrow);
    std::uint16_t add16 (std::uint16_t x, std::uint16_t m);
    std::uint16_t sub16 (std::uint16_t x, std::uint16_t m);
    std::uint8_t unary (int kind, std::uint8_t x);
    bool branchTaken (int condition) const;
};
} // namespace brvl_opaltone
