/*
 * Emulates an HD6303R processor one instruction at a time, with its timer and serial registers
 * held in the low cells of the same memory the program uses. Each step() fetches an opcode, runs
 * it through execute(), advances the timer by the cycles from the opcode table, and then settles
 * status flags and interrupts. execute() decodes the opcode bits itself; the table supplies
 * cycles, the defined flag and the memory-access flags that step() uses to track register reads
 * and writes. The owner calls reset() once the program is in memory, then step() repeatedly, and
 * moves serial bytes with sciReceive() and sciTakeTransmitted().
 */
#include "hosted/opaltone/emulator/HD6303R.h"

#include <cstdio>
#include <cstring>

namespace brvl_opaltone
{
namespace
{
// Immediate, direct, indexed, extended and inherent. The order is also the index into modeText in
// fill(), so the two must change together. Relative branches are listed as immediate.
enum Mode { im, di, in, ex, id };

struct Row
{
    int opcode;
    const char* group;
    const char* mnemonic;
    Mode mode;
    int cycles;
};

// Writes no terminator, so a text shorter than n relies on the destination being zeroed
// beforehand, as the table is.
void copyText (char* to, const char* from, size_t n)
{
    for (size_t i = 0; i < n && from[i] != 0; ++i)
        to[i] = from[i];
}

// Leaves size and the two memory flags alone; the last loop of buildOpcodeTable() derives them
// from the mode and mnemonic set here.
void fill (OpcodeEntry& e, const Row& r)
{
    static const char* const modeText[] = { "im", "di", "in", "ex", "id" };
    e.opcode = (std::uint8_t) r.opcode;
    copyText (e.group, r.group, 4);
    copyText (e.mnemonic, r.mnemonic, 4);
    copyText (e.mode, modeText[r.mode], 2);
    e.defined = true;
    e.cycles = r.cycles;
}

// Compares four characters, so three-letter names must carry their trailing space: "std " matches,
// "std" does not.
bool isOneOf (const char* mnemonic, std::initializer_list<const char*> names)
{
    for (const auto* n : names)
        if (std::strncmp (mnemonic, n, 4) == 0)
            return true;
    return false;
}

// Entries are laid down family by family, then one closing pass works out sizes and memory flags.
// An opcode that no family fills keeps defined == false and makes step() trap.
std::array<OpcodeEntry, 256> buildOpcodeTable()
{
    std::array<OpcodeEntry, 256> t {};
    // Inherent and relative forms, 0x00-0x5F.
    const Row fixed[] = {
        { 0x01, "nop ", "nop ", id, 1 }, { 0x04, "lsr ", "lsrd", id, 1 }, { 0x05, "asl ", "asld", id, 1 },
        { 0x06, "tfr ", "tap ", id, 1 }, { 0x07, "tfr ", "tpa ", id, 1 }, { 0x08, "inc ", "inx ", id, 1 },
        { 0x09, "dec ", "dex ", id, 1 }, { 0x0a, "clr ", "clv ", id, 1 }, { 0x0b, "set ", "sev ", id, 1 },
        { 0x0c, "clr ", "clc ", id, 1 }, { 0x0d, "set ", "sec ", id, 1 }, { 0x0e, "clr ", "cli ", id, 1 },
        { 0x0f, "set ", "sei ", id, 1 }, { 0x10, "sub ", "sba ", id, 1 }, { 0x11, "cmp ", "cba ", id, 1 },
        { 0x16, "tfr ", "tab ", id, 1 }, { 0x17, "tfr ", "tba ", id, 1 }, { 0x18, "exg ", "xgdx", id, 2 },
        { 0x19, "daa ", "daa ", id, 2 }, { 0x1a, "wait", "slp ", id, 4 }, { 0x1b, "add ", "aba ", id, 1 },
        { 0x30, "tfr ", "tsx ", id, 1 }, { 0x31, "inc ", "ins ", id, 1 }, { 0x32, "pull", "pula", id, 3 },
        { 0x33, "pull", "pulb", id, 3 }, { 0x34, "dec ", "des ", id, 1 }, { 0x35, "tfr ", "txs ", id, 1 },
        { 0x36, "push", "psha", id, 4 }, { 0x37, "push", "pshb", id, 4 }, { 0x38, "pull", "pulx", id, 4 },
        { 0x39, "rts ", "rts ", id, 5 }, { 0x3a, "add ", "abx ", id, 1 }, { 0x3b, "rts ", "rti ", id, 10 },
        { 0x3c, "push", "pshx", id, 5 }, { 0x3d, "mul ", "mul ", id, 7 }, { 0x3e, "wait", "wai ", id, 9 },
        { 0x3f, "swi ", "swi ", id, 12 }, { 0x8d, "bsr ", "bsr ", im, 5 },
    };
    for (const auto& r : fixed)
        fill (t[(size_t) r.opcode], r);
    const char* const branches[] = { "bra ", "brn ", "bhi ", "bls ", "bcc ", "bcs ", "bne ", "beq ",
                                     "bvc ", "bvs ", "bpl ", "bmi ", "bge ", "blt ", "bgt ", "ble " };
    // The order of the names matches the condition numbers in branchTaken(): 0x27 is entry 7, "beq
    // ", and condition 7 tests Z.
    for (int i = 0; i < 16; ++i)
        fill (t[(size_t) (0x20 + i)], { 0x20 + i, "bra ", branches[i], im, 3 });

    // Read-modify-write family: accumulators (0x40, 0x50), memory (0x60, 0x70).
    const char* const unaryNames[] = { "neg", nullptr, nullptr, "com", "lsr", nullptr, "ror", "asr",
                                       "asl", "rol", "dec", nullptr, "inc", "tst", nullptr, "clr" };
    for (int i = 0; i < 16; ++i)
    {
        // The gaps at 1, 2, 5, 11 and 14 are filled for memory further down by the bit operations
        // and JMP; in the accumulator rows 0x40 and 0x50 they stay undefined.
        if (unaryNames[i] == nullptr)
            continue;
        // These buffers live for one pass of the loop only, which is enough because fill() copies
        // the characters out of them.
        char group[5], na[5], nb[5], nm[5];
        std::snprintf (group, 5, "%s ", unaryNames[i]);
        std::snprintf (na, 5, "%sa", unaryNames[i]);
        std::snprintf (nb, 5, "%sb", unaryNames[i]);
        std::snprintf (nm, 5, "%s ", unaryNames[i]);
        fill (t[(size_t) (0x40 + i)], { 0x40 + i, group, na, id, 1 });
        fill (t[(size_t) (0x50 + i)], { 0x50 + i, group, nb, id, 1 });
        const int mem = i == 13 ? 4 : i == 15 ? 5 : 6;
        fill (t[(size_t) (0x60 + i)], { 0x60 + i, group, nm, in, mem });
        fill (t[(size_t) (0x70 + i)], { 0x70 + i, group, nm, ex, mem });
    }
    fill (t[0x6e], { 0x6e, "jmp ", "jmp ", in, 3 });
    fill (t[0x7e], { 0x7e, "jmp ", "jmp ", ex, 3 });
    const struct { int low; const char* group; const char* name; } bitOps[] = {
        { 1, "and ", "aim " }, { 2, "or  ", "oim " }, { 5, "eor ", "eim " }, { 11, "tst ", "tim " } };
    for (const auto& b : bitOps)
    {
        const bool test = b.low == 11;
        fill (t[(size_t) (0x60 + b.low)], { 0x60 + b.low, b.group, b.name, in, test ? 5 : 7 });
        fill (t[(size_t) (0x70 + b.low)], { 0x70 + b.low, b.group, b.name, di, test ? 4 : 6 });
        // Opcode, immediate byte and one address or offset byte. Set here because the closing pass
        // would otherwise give these modes 2.
        t[(size_t) (0x60 + b.low)].size = t[(size_t) (0x70 + b.low)].size = 3;
    }

    // Accumulator and 16-bit family, 0x80-0xFF.
    const char* const aNames[] = { "suba", "cmpa", "sbca", "subd", "anda", "bita", "ldaa", "staa",
                                   "eora", "adca", "oraa", "adda", "cpx ", "jsr ", "lds ", "sts " };
    const char* const bNames[] = { "subb", "cmpb", "sbcb", "addd", "andb", "bitb", "ldab", "stab",
                                   "eorb", "adcb", "orab", "addb", "ldd ", "std ", "ldx ", "stx " };
    const char* const aGroups[] = { "sub ", "cmp ", "sbc ", "sub ", "and ", "bit ", "ld  ", "st  ",
                                    "eor ", "adc ", "or  ", "add ", "cmp ", "jsr ", "ld  ", "st  " };
    const char* const bGroups[] = { "sub ", "cmp ", "sbc ", "add ", "and ", "bit ", "ld  ", "st  ",
                                    "eor ", "adc ", "or  ", "add ", "ld  ", "st  ", "ld  ", "st  " };
    for (int side = 0; side < 2; ++side)
        for (int m = 0; m < 4; ++m)
            for (int low = 0; low < 16; ++low)
            {
                // Bit 6 selects the accumulator side, bits 4 and 5 the addressing mode and the low
                // nibble the operation. For 0xd3, side 1, mode 1 and low 3 give ADDD direct, a
                // wide operation of 4 cycles.
                const int opc = 0x80 + side * 0x40 + m * 0x10 + low;
                const bool wide = low == 3 || low >= 12;
                const bool store = low == 7 || (side == 1 && low == 13) || low == 15;
                const bool jsr = side == 0 && low == 13;
                // The skipped stores 0x87, 0x8f, 0xc7, 0xcd and 0xcf remain undefined, while 0x8d
                // keeps the entry it got from the fixed list.
                if (m == 0 && (store || jsr))
                    continue; // no immediate store; 0x8D is BSR
                const Mode mode = m == 0 ? im : m == 1 ? di : m == 2 ? in : ex;
                int cycles = 0;
                if (jsr)
                    cycles = m == 3 ? 6 : 5;
                else if (m == 0)
                    cycles = wide ? 3 : 2;
                else if (m == 1)
                    cycles = wide ? 4 : 3;
                else
                    cycles = wide ? 5 : 4;
                fill (t[(size_t) opc], { opc, side == 0 ? aGroups[low] : bGroups[low], side == 0 ? aNames[low] : bNames[low], mode, cycles });
            }

    for (int i = 0; i < 256; ++i)
    {
        auto& e = t[(size_t) i];
        if (! e.defined)
            continue;
        // Recognises "di" by its first letter and "in" and "ex" by their second; "im" and "id"
        // match none of the three tests.
        const bool memoryMode = e.mode[0] == 'd' || e.mode[1] == 'n' || e.mode[1] == 'x';
        const bool bitOp = isOneOf (e.mnemonic, { "aim ", "oim ", "eim " });
        // This flag feeds the read latches in step(), so AIM, OIM and EIM on a status register do
        // not count there as having read it.
        e.readsMemory = memoryMode && ! bitOp;
        if (memoryMode)
            e.writesMemory = bitOp || isOneOf (e.mnemonic, { "staa", "stab", "std ", "sts ", "stx ", "neg ", "com ", "lsr ",
                                                             "ror ", "asr ", "asl ", "rol ", "dec ", "inc ", "clr ", "jsr " });
        else
            e.writesMemory = isOneOf (e.mnemonic, { "nega", "negb", "psha", "pshb", "pshx" });
        // A size of 0 means not set yet. Immediate operands are one byte except for the 16-bit
        // operations: LDAA immediate takes 2 bytes, LDX immediate 3.
        if (e.size == 0)
        {
            if (e.mode[0] == 'i' && e.mode[1] == 'd')
                e.size = 1;
            else if (e.mode[0] == 'e')
                e.size = 3;
            else if (e.mode[0] == 'i' && e.mode[1] == 'm' && i >= 0x80
                     && isOneOf (e.mnemonic, { "subd", "addd", "cpx ", "ldd ", "lds ", "ldx " }))
                e.size = 3;
            else
                e.size = 2;
        }
    }
    return t;
}
} // namespace

const std::array<OpcodeEntry, 256>& HD6303R::opcodeTable()
{
    static const auto table = buildOpcodeTable();
    return table;
}

// Builds the shared table during construction, so that the first step() does not have to.
HD6303R::HD6303R() { (void) opcodeTable(); }

// Loads the start values of the register cells, masks interrupts and takes PC from the vector at
// 0xfffe, so the program image must be in memory first. SP is not set; the program has to load it
// before it uses the stack.
void HD6303R::reset()
{
    static const std::uint8_t cells[][2] = { { 0x00, 0xfe }, { 0x01, 0x00 }, { 0x02, 0x00 }, { 0x03, 0x00 },
                                             { 0x08, 0x00 }, { 0x09, 0x00 }, { 0x0a, 0x00 }, { 0x0b, 0xff },
                                             { 0x0c, 0xff }, { 0x0d, 0x00 }, { 0x0e, 0x00 }, { 0x10, 0xc0 },
                                             { 0x11, 0x20 }, { 0x12, 0x00 }, { 0x13, 0x00 }, { 0x14, 0x14 } };
    for (const auto& c : cells)
        memory[c[0]] = c[1];
    I = 1;
    PC = word (0xfffe);
}

// Bits 6 and 7 read as ones, followed by H, I, N, Z, V, C. With just I, Z and C set the result is
// 0xc0 + 0x10 + 0x04 + 0x01 = 0xd5.
std::uint8_t HD6303R::packCcr() const
{
    return (std::uint8_t) (0xc0 | H << 5 | I << 4 | N << 3 | Z << 2 | V << 1 | C);
}

// Stacks seven bytes, low halves before high halves and the flags last; RTI in execute() pulls
// them in exactly the reverse order, so neither side can change alone.
void HD6303R::interrupt (std::uint16_t vector)
{
    push ((std::uint8_t) PC);
    push ((std::uint8_t) (PC >> 8));
    push ((std::uint8_t) IX);
    push ((std::uint8_t) (IX >> 8));
    push (a());
    push (b());
    push (packCcr());
    I = 1;
    PC = word (vector);
}

// A masked request is refused rather than remembered; on false the caller has to ask again.
bool HD6303R::requestInterrupt (std::uint16_t vector)
{
    if (I)
        return false;
    interrupt (vector);
    return true;
}

void HD6303R::reportIllegalOpcode()
{
    // Each opcode at each address is told once (the first 64 of them); a
    // trapping loop repeats the same few for ever.
    if (errors == nullptr || ! reported.first ((std::uint32_t) currentOpcode << 16 | PC))
        return;
    // The buffer is shared with trace(), so both must run on the thread that steps the machine.
    // The PC printed has already moved past the opcode byte.
    auto& t = diagnosticText;
    t.clear();
    t.text ("Illegal opcode ");
    t.hex (currentOpcode, 2);
    t.text (" PC=");
    t.hex (PC, 4);
    t.put ('\n');
    errors->write (t);
}

void HD6303R::trace()
{
    if (diagnostics == nullptr)
        return;
    auto& t = diagnosticText;
    // Before the first step there may be no current entry, so the table is asked directly.
    const auto* e = currentEntry != nullptr ? currentEntry : &opcodeTable()[currentOpcode];
    t.clear();
    t.hex (cycleCount, 16);
    t.text (" inst=");
    t.hex (currentOpcode, 2);
    t.put (' ');
    t.text (e->mnemonic, 4);
    t.put (' ');
    t.text (e->mode, 2);
    t.text (" OP=");
    t.hex (op, 2);
    t.text (" OP2=");
    t.hex (op2, 4);
    t.text (" ADDR=");
    t.hex (addr, 4);
    t.text (" A=");
    t.hex (a(), 2);
    t.text (" B=");
    t.hex (b(), 2);
    t.text (" CCR=");
    for (auto flag : { H, I, N, Z, V, C })
        t.dec (flag);
    t.text (" SP=");
    t.hex (SP, 4);
    t.text (" IX=");
    t.hex (IX, 4);
    t.text (" PC=");
    t.hex (PC, 4);
    t.put (' ');
    diagnostics->write (t);
}

// Hands out the byte in 0x13 if the transmitter is enabled (0x02) and the register is not marked
// empty (0x20). Marking it empty makes sure each written byte leaves once.
bool HD6303R::sciTakeTransmitted (std::uint8_t& byte)
{
    auto& trcsr = memory[0x11];
    if ((trcsr & 0x02) == 0 || (trcsr & 0x20) != 0)
        return false;
    trcsr |= 0x20;
    // The program must read the status at 0x11 again before its next write to 0x13 counts as a new
    // byte.
    trcsrReadLatch = false;
    byte = memory[0x13];
    return true;
}

// Bytes that arrive while the receiver is disabled (0x08 clear) are lost. Otherwise the new byte
// replaces the old one, and if that was still unread the overrun bit is added: two bytes in a row
// take a status of 0x08 to 0x88 and then 0xc8.
void HD6303R::sciReceive (std::uint8_t byte)
{
    auto& trcsr = memory[0x11];
    if ((trcsr & 0x08) == 0)
        return;
    memory[0x12] = byte;
    if (trcsr & 0x80)
        trcsr |= 0x40;
    trcsr |= 0x80;
    // A status read made before this byte came must not let the next data read clear its flag.
    trcsrReadLatch = false;
}

void HD6303R::advanceTimer (int cycles)
{
    cycleCount += (std::uint64_t) cycles;
    sciTxCycles += (std::uint32_t) cycles;
    sciRxCycles += (std::uint32_t) cycles;
    const std::uint32_t old = word (0x09);
    // Kept in 32 bits so that a wrap still passes a compare value near the top: 0xfffe plus 3 is
    // 0x10001, which reaches 0xffff, while the cells store 0x0001.
    const std::uint32_t now = old + (std::uint32_t) cycles;
    memory[0x09] = (std::uint8_t) (now >> 8);
    memory[0x0a] = (std::uint8_t) now;
    const std::uint32_t ocr = word (0x0b);
    // Tests for crossing, not equality, since an instruction can jump over the value: 98 plus 4
    // cycles matches 100. A counter already on the value does not match a second time.
    if (old < ocr && now >= ocr)
    {
        memory[0x08] |= 0x40;
        // Each match needs its own status read and compare write before step() clears the flag.
        ocfReadLatch = ocrWriteLatch = false;
    }
}

// Which interrupt would be taken now, in the chip's order of priority.
bool HD6303R::takePendingInterrupt()
{
    if (I)
        return false;
    std::uint16_t vector = 0;
    // Priority runs from the external line, which is active low, to the timer compare and then the
    // serial port. A source needs its flag and its enables together: 0x48 is compare flag plus
    // enable, 0x26 is transmit empty, its interrupt enable and transmitter on, and 0x98 is the
    // same trio for receive.
    const auto trcsr = memory[0x11];
    if (! irq1Line)
        vector = 0xfff8;
    else if ((memory[0x08] & 0x48) == 0x48)
        vector = 0xfff4;
    else if ((trcsr & 0x26) == 0x26 || (trcsr & 0x98) == 0x98)
        vector = 0xfff0;
    else
        return false;
    if (halted)
    {
        // After WAI the registers are already on the stack.
        halted = false;
        ++wakeUps;
        // WAI stacked the registers when it halted, so only the mask and the jump remain; a second
        // frame would leave seven bytes behind after RTI. SLP stacked nothing and goes on to
        // interrupt().
        if (! haltedBySleep)
        {
            I = 1;
            PC = word (vector);
            return true;
        }
    }
    interrupt (vector);
    return true;
}

void HD6303R::step()
{
    executed = false;
    if (halted)
    {
        // Time runs on while the core waits, so the timer can wake it.
        lastCycles = currentEntry != nullptr && currentEntry->cycles > 0 ? currentEntry->cycles : 1;
        // The current entry is still the WAI or SLP that halted the core, so each waiting step
        // adds 9 or 4 cycles.
        advanceTimer (lastCycles);
        takePendingInterrupt();
        return;
    }
    currentOpcode = fetch();
    currentEntry = &opcodeTable()[currentOpcode];
    // Cleared because addr is compared with register addresses after execution; a stale one would
    // make an instruction without a memory operand look like a register access.
    op = 0;
    op2 = 0;
    addr = 0;
    if (! currentEntry->defined)
    {
        // No cycles and no timer step: the run loop charges every step at
        // least one cycle, so an image that traps for ever still lets time on.
        ++illegalOpcodes;
        reportIllegalOpcode();
        trap();
        lastCycles = 0;
        return;
    }
    // The top three bits of both status cells belong to the hardware. They are put back after
    // execution, so a program storing 0x08 over 0x40 ends up with 0x48.
    const auto tcsr = memory[0x08], trcsr = memory[0x11];
    execute (currentOpcode);
    executed = true;
    memory[0x08] = (std::uint8_t) ((memory[0x08] & 0x1f) | (tcsr & 0xe0));
    memory[0x11] = (std::uint8_t) ((memory[0x11] & 0x1f) | (trcsr & 0xe0));
    lastCycles = currentEntry->cycles;
    // Entering an interrupt sets I, which closes the timer and serial checks below for this step.
    // A core that has just halted is left to takePendingInterrupt(), which knows whether the
    // registers are stacked.
    if (! irq1Line && ! I && ! halted)
        interrupt (0xfff8);
    advanceTimer (lastCycles);
    const bool ocf = (memory[0x08] & 0x40) != 0;
    // Clearing the compare flag takes two accesses in order: a read of 0x08 with the flag up, then
    // a write to either compare byte.
    if (addr == 0x08 && currentEntry->readsMemory && ocf)
        ocfReadLatch = true;
    else if ((addr == 0x0b || addr == 0x0c) && ocfReadLatch && currentEntry->writesMemory)
        ocrWriteLatch = true;
    if (ocfReadLatch && ocrWriteLatch)
        memory[0x08] &= (std::uint8_t) ~0x40;
    if (halted)
        return; // WAI or SLP: the next steps wait for an interrupt
    if ((memory[0x08] & 0x48) == 0x48 && ! I)
        interrupt (0xfff4);
    auto& sc = memory[0x11];
    // These latch checks come before the latch is set below, so the status read has to belong to
    // an earlier instruction. The write marks the transmit register full and restarts its cycle
    // count.
    if (addr == 0x13 && trcsrReadLatch && currentEntry->writesMemory)
    {
        sc &= (std::uint8_t) ~0x20;
        sciTxCycles = 0;
    }
    if (addr == 0x12 && trcsrReadLatch && currentEntry->readsMemory)
    {
        // Reading the data drops the received and overrun bits together.
        sc &= (std::uint8_t) ~0xc0;
        sciRxCycles = 0;
    }
    if (addr == 0x11 && currentEntry->readsMemory)
        trcsrReadLatch = true;
    // Tested after the clearing above, so a byte the program has just collected does not raise its
    // interrupt again.
    if (((sc & 0x26) == 0x26 || (sc & 0x98) == 0x98) && ! I)
        interrupt (0xfff0);
}

// c holds the carry out of every bit: bit 3 becomes H and bit 7 becomes C. V is set when both
// operands share a sign that the result lacks. 0x7f + 0x01 gives 0x80 with H = 1, C = 0 and V = 1.
std::uint8_t HD6303R::add8 (std::uint8_t x, std::uint8_t m, int carry)
{
    const auto r = (std::uint8_t) (x + m + carry);
    const int c = (x & m) | (m & ~r) | (~r & x);
    H = (c >> 3) & 1;
    C = (c >> 7) & 1;
    V = (((x & m & ~r) | (~x & ~m & r)) >> 7) & 1;
    setNZ8 (r);
    return r;
}

// C is the borrow: 0x10 - 0x20 gives 0xf0 with C = 1 and V = 0. H is left alone. The compare
// instructions call this for the flags and drop the result.
std::uint8_t HD6303R::sub8 (std::uint8_t x, std::uint8_t m, int borrow)
{
    const auto r = (std::uint8_t) (x - m - borrow);
    C = (((~x & m) | (m & r) | (r & ~x)) >> 7) & 1;
    V = (((x & ~m & ~r) | (~x & m & r)) >> 7) & 1;
    setNZ8 (r);
    return r;
}

std::uint16_t HD6303R::add16 (std::uint16_t x, std::uint16_t m)
{
    const auto r = (std::uint16_t) (x + m);
    C = ((((x & m) | (m & ~r) | (~r & x))) >> 15) & 1;
    V = (((x & m & ~r) | (~x & ~m & r)) >> 15) & 1;
    setNZ16 (r);
    return r;
}

// The same rules as sub8() applied at bit 15: 0x8000 - 1 gives 0x7fff with V = 1 and C = 0. CPX
// uses just the flags.
std::uint16_t HD6303R::sub16 (std::uint16_t x, std::uint16_t m)
{
    const auto r = (std::uint16_t) (x - m);
    C = (((~x & m) | (m & r) | (r & ~x)) >> 15) & 1;
    V = (((x & ~m & ~r) | (~x & m & r)) >> 15) & 1;
    setNZ16 (r);
    return r;
}

// The kind is the low nibble of opcodes 0x40 to 0x7f. Rotates must use the old C before replacing
// it, and V is worked out after N and C: ROL of 0x81 with C = 0 gives 0x02, C = 1, V = 1. INC and
// DEC leave C untouched, so a loop counter does not disturb a multi-byte sum.
std::uint8_t HD6303R::unary (int kind, std::uint8_t x)
{
    std::uint8_t r = x;
    switch (kind)
    {
        case 0x0: r = (std::uint8_t) (0 - x); setNZ8 (r); V = r == 0x80; C = r != 0; break;
        case 0x3: r = (std::uint8_t) ~x; setNZ8 (r); V = 0; C = 1; break;
        case 0x4: C = x & 1; r = (std::uint8_t) (x >> 1); N = 0; Z = r == 0; V = C; break;
        case 0x6: r = (std::uint8_t) (x >> 1 | C << 7); C = x & 1; setNZ8 (r); V = N ^ C; break;
        case 0x7: r = (std::uint8_t) (x >> 1 | (x & 0x80)); C = x & 1; setNZ8 (r); V = N ^ C; break;
        case 0x8: C = x >> 7; r = (std::uint8_t) (x << 1); setNZ8 (r); V = N ^ C; break;
        case 0x9: r = (std::uint8_t) (x << 1 | C); C = x >> 7; setNZ8 (r); V = N ^ C; break;
        case 0xa: r = (std::uint8_t) (x - 1); setNZ8 (r); V = r == 0x7f; break;
        case 0xc: r = (std::uint8_t) (x + 1); setNZ8 (r); V = r == 0x80; break;
        case 0xd: setNZ8 (x); V = 0; C = 0; break;
        case 0xf: r = 0; N = 0; Z = 1; V = 0; C = 0; break;
        default: break;
    }
    return r;
}

// Conditions 2 to 5 read a comparison as unsigned, 12 to 15 as signed. After comparing 0x80 with
// 0x01, C = 0, Z = 0, N = 0 and V = 1, so both BHI (128 > 1) and BLT (-128 < 1) are taken.
bool HD6303R::branchTaken (int c) const
{
    switch (c)
    {
        case 0x0: return true;
        case 0x1: return false;
        case 0x2: return ! C && ! Z;
        case 0x3: return C || Z;
        case 0x4: return ! C;
        case 0x5: return C;
        case 0x6: return ! Z;
        case 0x7: return Z;
        case 0x8: return ! V;
        case 0x9: return V;
        case 0xa: return ! N;
        case 0xb: return N;
        case 0xc: return N == V;
        case 0xd: return N != V;
        case 0xe: return ! Z && N == V;
        default: return Z || N != V;
    }
}

// Expects the opcode byte to be fetched already and defined in the table; step() traps the others
// first. Operand bytes are fetched in program order, which leaves PC at the next instruction
// before any jump or push.
void HD6303R::execute (std::uint8_t opc)
{
    const int hi = opc >> 4, low = opc & 0x0f;
    if (opc >= 0x80 && opc != 0x8d)
    {
        const int m = hi & 3;
        const bool sideB = opc >= 0xc0;
        const bool wide = low == 3 || low >= 12;
        if (m == 0)
        {
            if (wide)
                op2 = fetchWord();
            else
                op = fetch();
        }
        else
        {
            // A direct address is one byte, so it reaches 0x00 to 0xff, where the register cells
            // lie. The index offset is unsigned and the sum wraps at 16 bits.
            addr = m == 1 ? fetch() : m == 2 ? (std::uint16_t) (IX + fetch()) : fetchWord();
            if (low == 3 || (! sideB && low == 12))
                op2 = word (addr); // SUBD, ADDD, CPX
            else
                op = memory[addr];
        }
        const std::uint8_t x = sideB ? b() : a();
        const auto set = [&] (std::uint8_t v) { sideB ? setB (v) : setA (v); };
        const std::uint16_t w = m == 0 ? op2 : word (addr);
        switch (low)
        {
            case 0x0: set (sub8 (x, op, 0)); break;
            case 0x1: sub8 (x, op, 0); break;
            case 0x2: set (sub8 (x, op, C)); break;
            case 0x3: D = sideB ? add16 (D, op2) : sub16 (D, op2); break;
            case 0x4: set ((std::uint8_t) (x & op)); setNZ8 ((std::uint8_t) (x & op)); V = 0; break;
            case 0x5: setNZ8 ((std::uint8_t) (x & op)); V = 0; break;
            case 0x6: set (op); setNZ8 (op); V = 0; break;
            case 0x7: write (addr, x); setNZ8 (x); V = 0; break;
            case 0x8: set ((std::uint8_t) (x ^ op)); setNZ8 ((std::uint8_t) (x ^ op)); V = 0; break;
            case 0x9: set (add8 (x, op, C)); break;
            case 0xa: set ((std::uint8_t) (x | op)); setNZ8 ((std::uint8_t) (x | op)); V = 0; break;
            case 0xb: set (add8 (x, op, 0)); break;
            case 0xc:
                if (sideB) { D = w; setNZ16 (D); V = 0; }
                else sub16 (IX, op2);
                break;
            // Side B is STD, high byte first. Side A is JSR, which stacks the address after its
            // operand, low half first, as RTS expects.
            case 0xd:
                if (sideB) { write (addr, a()); write ((std::uint16_t) (addr + 1), b()); setNZ16 (D); V = 0; }
                else { push ((std::uint8_t) PC); push ((std::uint8_t) (PC >> 8)); PC = addr; }
                break;
            case 0xe:
                if (sideB) IX = w; else SP = w;
                setNZ16 (w);
                V = 0;
                break;
            default:
            {
                const std::uint16_t r = sideB ? IX : SP;
                write (addr, (std::uint8_t) (r >> 8));
                write ((std::uint16_t) (addr + 1), (std::uint8_t) r);
                setNZ16 (r);
                V = 0;
                break;
            }
        }
        return;
    }
    if (hi == 6 || hi == 7)
    {
        if (low == 1 || low == 2 || low == 5 || low == 11)
        {
            // The immediate byte comes before the address byte, and the 0x70 row takes a one-byte
            // direct address here, unlike its other members.
            op = fetch();
            addr = hi == 6 ? (std::uint16_t) (IX + fetch()) : fetch();
            std::uint8_t r = memory[addr];
            r = low == 1 ? (std::uint8_t) (r & op) : low == 2 ? (std::uint8_t) (r | op) : low == 5 ? (std::uint8_t) (r ^ op) : (std::uint8_t) (r & op);
            if (low != 11)
                write (addr, r);
            setNZ8 (r);
            V = 0;
            return;
        }
        addr = hi == 6 ? (std::uint16_t) (IX + fetch()) : fetchWord();
        op = memory[addr];
        if (low == 0xe)
        {
            // JMP goes to the address itself, not to the byte stored there.
            PC = addr;
            return;
        }
        const auto r = unary (low, op);
        if (low != 0xd)
            write (addr, r);
        return;
    }
    if (hi == 4 || hi == 5)
    {
        const auto r = unary (low, hi == 4 ? a() : b());
        if (low != 0xd)
            hi == 4 ? setA (r) : setB (r);
        return;
    }
    if (hi == 2)
    {
        op = fetch();
        // The displacement is signed and counts from the instruction after the branch: 0xfe is -2
        // and jumps back to the branch itself.
        if (branchTaken (low))
            PC = (std::uint16_t) (PC + (std::int8_t) op);
        return;
    }
    switch (opc)
    {
        case 0x01: break;
        case 0x04: C = D & 1; D = (std::uint16_t) (D >> 1); N = 0; Z = D == 0; V = C; break;
        case 0x05: C = D >> 15; D = (std::uint16_t) (D << 1); setNZ16 (D); V = N ^ C; break;
        case 0x06: { const auto c = a(); H = (c >> 5) & 1; I = (c >> 4) & 1; N = (c >> 3) & 1; Z = (c >> 2) & 1; V = (c >> 1) & 1; C = c & 1; break; }
        case 0x07: setA (packCcr()); break;
        case 0x08: ++IX; Z = IX == 0; break;
        case 0x09: --IX; Z = IX == 0; break;
        case 0x0a: V = 0; break;
        case 0x0b: V = 1; break;
        case 0x0c: C = 0; break;
        case 0x0d: C = 1; break;
        case 0x0e: I = 0; break;
        case 0x0f: I = 1; break;
        case 0x10: setA (sub8 (a(), b(), 0)); break;
        case 0x11: sub8 (a(), b(), 0); break;
        case 0x16: setB (a()); setNZ8 (a()); V = 0; break;
        case 0x17: setA (b()); setNZ8 (b()); V = 0; break;
        case 0x18: op2 = IX; IX = D; D = op2; break;
        case 0x19:
        {
            // Corrects a binary sum of two decimal bytes. 0x19 + 0x28 leaves 0x41 with H set, and
            // adding 0x06 gives 0x47. A value of 0x9a gets 0x66, which leaves 0x00 and sets C.
            const int x = a();
            int correction = (H || (x & 0x0f) > 9) ? 0x06 : 0x00;
            if (C || (x >> 4) > 9 || ((x >> 4) >= 9 && (x & 0x0f) > 9))
                correction |= 0x60;
            const int sum = x + correction;
            // C can be set here but not cleared, so a carry from the addition before survives.
            C = (std::uint8_t) (C | (sum > 0xff));
            setA ((std::uint8_t) sum);
            setNZ8 (a());
            break;
        }
        case 0x1a: halted = true; haltedBySleep = true; break;
        case 0x1b: setA (add8 (a(), b(), 0)); break;
        // SP points one below the last byte pushed, so IX gets the address of that byte; TXS takes
        // the one off again.
        case 0x30: IX = (std::uint16_t) (SP + 1); break;
        case 0x31: ++SP; break;
        case 0x32: setA (pull()); break;
        case 0x33: setB (pull()); break;
        case 0x34: --SP; break;
        case 0x35: SP = (std::uint16_t) (IX - 1); break;
        case 0x36: push (a()); break;
        case 0x37: push (b()); break;
        // The high byte is pulled in its own statement because C++ does not fix the order in which
        // the two sides of | are evaluated.
        case 0x38: { const auto h = pull(); IX = (std::uint16_t) (h << 8 | pull()); break; }
        case 0x39: { const auto h = pull(); PC = (std::uint16_t) (h << 8 | pull()); break; }
        case 0x3a: IX = (std::uint16_t) (IX + b()); break;
        case 0x3b:
        {
            const auto c = pull();
            H = (c >> 5) & 1; I = (c >> 4) & 1; N = (c >> 3) & 1; Z = (c >> 2) & 1; V = (c >> 1) & 1; C = c & 1;
            setB (pull());
            setA (pull());
            const auto xh = pull();
            IX = (std::uint16_t) (xh << 8 | pull());
            const auto ph = pull();
            PC = (std::uint16_t) (ph << 8 | pull());
            break;
        }
        case 0x3c: push ((std::uint8_t) IX); push ((std::uint8_t) (IX >> 8)); break;
        // D is assigned first, so b() here is already the low half of the product. 0x10 * 0x08 =
        // 0x0080 sets C, and adding that carry to A rounds the high byte.
        case 0x3d: D = (std::uint16_t) (a() * b()); C = (b() >> 7) & 1; break;
        case 0x3e:
            halted = true;
            haltedBySleep = false;
            push ((std::uint8_t) PC); push ((std::uint8_t) (PC >> 8));
            push ((std::uint8_t) IX); push ((std::uint8_t) (IX >> 8));
            push (a()); push (b()); push (packCcr());
            break;
        case 0x3f: interrupt (0xfffa); break;
        case 0x8d:
            op = fetch();
            push ((std::uint8_t) PC);
            push ((std::uint8_t) (PC >> 8));
            PC = (std::uint16_t) (PC + (std::int8_t) op);
            break;
        default: break;
    }
}
} // namespace brvl_opaltone
