// The emulated Opaltone: its processor's instructions, timer and faults, the
// tone chips' tables and silence, the display controller, the run loop's
// time base, and the machine booted with our test firmware playing an A4
// and showing "HELLO"; crafted images that trap, halt, write into ROM or
// read a word across the top of memory run in bounded time and are counted.

#include "ConditionWait.h"
#include "OpaltoneTestFirmware.h"
#include "SignalTestSupport.h"
#include "hosted/opaltone/emulator/OpaltoneSynth.h"
#include "hosted/opaltone/processor/EngineHost.h"
#include "hosted/opaltone/voice/OpaltoneSysEx.h"

#include <gtest/gtest.h>

#include <samplerate.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cmath>
#include <functional>

using namespace brvl_opaltone;

namespace
{
// A core with a program in RAM at 0x0200, after the reset values of its registers.
struct Core
{
    HD6303R cpu;
    // The reset vector at 0xFFFE has to be in place before reset(), because reset() loads PC from
    // it: the bytes 0x02 and 0x00 give 0x0200. Reset also puts its own values into the processor's
    // register cells, so a test that wants other values there writes them after the Core is made.
    // The program's bytes then go in from 0x0200 upwards.
    explicit Core (std::initializer_list<std::uint8_t> program)
    {
        cpu.memory[0xfffe] = 0x02;
        cpu.memory[0xffff] = 0x00;
        cpu.reset();
        cpu.I = 0;
        // Reset leaves SP as it was, so it needs a value. A push writes at SP and then counts
        // down, so from 0x01FF the stack grows away from the program, which begins one byte
        // higher.
        cpu.SP = 0x01ff;
        std::uint16_t at = 0x0200;
        for (auto b : program)
            cpu.memory[at++] = b;
    }
};

// Renders in pieces of 32 samples and calls beginBlock() before each one, as a booted machine is
// taken over there and nowhere else in this helper. The last piece is shorter when `samples` is
// not a multiple of 32: 100 samples come as 32, 32, 32 and 4. A false beginBlock() fails the test,
// so the host must already have a machine to play.
std::vector<float> renderMachine (EngineHost& host, int samples)
{
    std::vector<float> out ((size_t) samples);
    for (int at = 0; at < samples; at += 32)
    {
        EXPECT_TRUE (host.beginBlock());
        host.render (out.data() + at, std::min (32, samples - at));
    }
    return out;
}

// Reads until the ring gives nothing more, so it also serves to throw away what was told before
// the part of a test that matters. The chunk is not terminated by a zero; the count from read()
// says how much of it to append.
std::string drain (DiagnosticRing& ring)
{
    std::string text;
    char chunk[256];
    for (int n; (n = ring.read (chunk, (int) sizeof (chunk))) > 0;)
        text.append (chunk, (size_t) n);
    return text;
}

// Loads the image, starts the host and blocks until the boot has ended, so the caller's next
// beginBlock() finds the machine ready. The ASSERT needs a function returning void, and when it
// fails it leaves this helper while the calling test goes on.
void bootTestImage (RomStore& store, EngineHost& host, const std::vector<std::uint8_t>& image)
{
    juce::String error;
    ASSERT_TRUE (store.loadFirmware (image.data(), image.size(), "/firmware/test.bin", error)) << error;
    host.start();
    host.waitForBoot();
}
} // namespace

TEST (OpaltoneCpu, InstructionsGiveTheirResultsAndFlags)
{
    // One instruction with the state before it and the state expected after it. `setUp` may be
    // null when the values of a fresh Core will do. An initializer_list does not own its bytes;
    // here they live as long as the `cases` array, because the braces of that array initialise the
    // lists directly.
    struct Case
    {
        const char* name;
        std::initializer_list<std::uint8_t> program;
        std::function<void (HD6303R&)> setUp;
        std::function<void (const HD6303R&)> check;
    };
    // Expected addresses follow from the Core: the instruction sits at 0x0200, so the next one is
    // at 0x0201, 0x0202 or 0x0203 by its length, and SP starts at 0x01FF. Where `op`, `op2` or
    // `addr` is checked, the row fixes what the processor records about its last operand, which
    // the trace line prints.
    const Case cases[] = {
        { "NEGA 0x80", { 0x40 }, [] (HD6303R& c) { c.setA (0x80); },
          [] (const HD6303R& c) { EXPECT_EQ (c.a(), 0x80); EXPECT_EQ (c.N, 1); EXPECT_EQ (c.V, 1); EXPECT_EQ (c.C, 1); } },
        { "NEGA 0", { 0x40 }, [] (HD6303R& c) { c.setA (0); },
          [] (const HD6303R& c) { EXPECT_EQ (c.a(), 0); EXPECT_EQ (c.Z, 1); EXPECT_EQ (c.V, 0); EXPECT_EQ (c.C, 0); } },
        { "DAA 0x9A", { 0x19 }, [] (HD6303R& c) { c.setA (0x9a); c.H = 0; c.C = 0; },
          [] (const HD6303R& c) { EXPECT_EQ (c.a(), 0x00); EXPECT_EQ (c.C, 1); EXPECT_EQ (c.Z, 1); } },
        { "MUL FF x FF", { 0x3d }, [] (HD6303R& c) { c.D = 0xffff; },
          [] (const HD6303R& c) { EXPECT_EQ (c.D, 0xfe01); EXPECT_EQ (c.C, 0); } },
        { "LSRD 0001", { 0x04 }, [] (HD6303R& c) { c.D = 0x0001; },
          [] (const HD6303R& c) { EXPECT_EQ (c.D, 0); EXPECT_EQ (c.C, 1); EXPECT_EQ (c.Z, 1); EXPECT_EQ (c.V, 1); EXPECT_EQ (c.N, 0); } },
        { "XGDX", { 0x18 }, [] (HD6303R& c) { c.D = 0x1234; c.IX = 0xabcd; },
          [] (const HD6303R& c) { EXPECT_EQ (c.D, 0xabcd); EXPECT_EQ (c.IX, 0x1234); EXPECT_EQ (c.op2, 0xabcd); } },
        { "ASRA 0x81", { 0x47 }, [] (HD6303R& c) { c.setA (0x81); },
          [] (const HD6303R& c) { EXPECT_EQ (c.a(), 0xc0); EXPECT_EQ (c.C, 1); EXPECT_EQ (c.N, 1); EXPECT_EQ (c.V, 0); } },
        { "ROLA 0x40", { 0x49 }, [] (HD6303R& c) { c.setA (0x40); c.C = 0; },
          [] (const HD6303R& c) { EXPECT_EQ (c.a(), 0x80); EXPECT_EQ (c.C, 0); EXPECT_EQ (c.N, 1); EXPECT_EQ (c.V, 1); } },
        { "RORA 0x01", { 0x46 }, [] (HD6303R& c) { c.setA (0x01); c.C = 1; },
          [] (const HD6303R& c) { EXPECT_EQ (c.a(), 0x80); EXPECT_EQ (c.C, 1); EXPECT_EQ (c.N, 1); EXPECT_EQ (c.V, 0); } },
        { "TSTA", { 0x4d }, [] (HD6303R& c) { c.setA (0x85); c.V = 1; c.C = 1; },
          [] (const HD6303R& c) { EXPECT_EQ (c.a(), 0x85); EXPECT_EQ (c.V, 0); EXPECT_EQ (c.C, 0); EXPECT_EQ (c.N, 1); } },
        { "ADDA 0x7F + 1", { 0x8b, 0x01 }, [] (HD6303R& c) { c.setA (0x7f); },
          [] (const HD6303R& c) { EXPECT_EQ (c.a(), 0x80); EXPECT_EQ (c.V, 1); EXPECT_EQ (c.C, 0); EXPECT_EQ (c.H, 1); } },
        { "SUBD 0000 - 0001", { 0x83, 0x00, 0x01 }, [] (HD6303R& c) { c.D = 0; },
          [] (const HD6303R& c) { EXPECT_EQ (c.D, 0xffff); EXPECT_EQ (c.C, 1); EXPECT_EQ (c.N, 1); } },
        { "LDD direct 0xFF", { 0xdc, 0xff }, [] (HD6303R& c) { c.memory[0xff] = 0x12; c.memory[0x100] = 0x34; },
          [] (const HD6303R& c) { EXPECT_EQ (c.D, 0x1234); EXPECT_EQ (c.addr, 0xff); } },
        { "LDX extended 0xFFFF", { 0xfe, 0xff, 0xff }, [] (HD6303R& c) { c.memory[0xffff] = 0xab; c.memory[0x0000] = 0xcd; },
          [] (const HD6303R& c) { EXPECT_EQ (c.IX, 0xabcd); } },
        { "LDAA indexed wraps", { 0xa6, 0x10 }, [] (HD6303R& c) { c.IX = 0xfff8; c.memory[0x0008] = 0x5a; },
          [] (const HD6303R& c) { EXPECT_EQ (c.a(), 0x5a); EXPECT_EQ (c.addr, 0x0008); } },
        { "BRA -2", { 0x20, 0xfe }, nullptr, [] (const HD6303R& c) { EXPECT_EQ (c.PC, 0x0200); } },
        { "JSR then RTS", { 0xbd, 0x03, 0x00 }, [] (HD6303R& c) { c.memory[0x300] = 0x39; },
          [] (const HD6303R& c) { EXPECT_EQ (c.PC, 0x0300); EXPECT_EQ (c.word ((std::uint16_t) (c.SP + 1)), 0x0203); } },
        { "SWI with I set", { 0x3f }, [] (HD6303R& c) { c.I = 1; c.memory[0xfffa] = 0x04; c.memory[0xfffb] = 0x00; },
          [] (const HD6303R& c) { EXPECT_EQ (c.PC, 0x0400); EXPECT_EQ (c.SP, 0x01ff - 7); } },
        { "TIM leaves C", { 0x7b, 0x01, 0x40 }, [] (HD6303R& c) { c.C = 1; c.memory[0x40] = 0x01; },
          [] (const HD6303R& c) { EXPECT_EQ (c.C, 1); EXPECT_EQ (c.Z, 0); EXPECT_EQ (c.memory[0x40], 0x01); } },
        { "AIM stores", { 0x71, 0x0f, 0x40 }, [] (HD6303R& c) { c.memory[0x40] = 0xf3; },
          [] (const HD6303R& c) { EXPECT_EQ (c.memory[0x40], 0x03); } },
        // Logic, bit test, arithmetic with carry, compares.
        { "ANDA", { 0x84, 0x0f }, [] (HD6303R& c) { c.setA (0xf3); c.V = 1; },
          [] (const HD6303R& c) { EXPECT_EQ (c.a(), 0x03); EXPECT_EQ (c.V, 0); EXPECT_EQ (c.N, 0); EXPECT_EQ (c.Z, 0); } },
        { "ORAA", { 0x8a, 0x80 }, [] (HD6303R& c) { c.setA (0x01); },
          [] (const HD6303R& c) { EXPECT_EQ (c.a(), 0x81); EXPECT_EQ (c.N, 1); } },
        { "EORA", { 0x88, 0xff }, [] (HD6303R& c) { c.setA (0xff); c.C = 1; },
          [] (const HD6303R& c) { EXPECT_EQ (c.a(), 0x00); EXPECT_EQ (c.Z, 1); EXPECT_EQ (c.C, 1); } },
        { "BITA keeps A and C", { 0x85, 0x80 }, [] (HD6303R& c) { c.setA (0x81); c.C = 1; c.V = 1; },
          [] (const HD6303R& c) { EXPECT_EQ (c.a(), 0x81); EXPECT_EQ (c.N, 1); EXPECT_EQ (c.V, 0); EXPECT_EQ (c.C, 1); } },
        { "ADCA adds the carry", { 0x89, 0x0f }, [] (HD6303R& c) { c.setA (0x00); c.C = 1; },
          [] (const HD6303R& c) { EXPECT_EQ (c.a(), 0x10); EXPECT_EQ (c.H, 1); EXPECT_EQ (c.C, 0); } },
        { "ADDB carries out", { 0xcb, 0x01 }, [] (HD6303R& c) { c.setB (0xff); },
          [] (const HD6303R& c) { EXPECT_EQ (c.b(), 0x00); EXPECT_EQ (c.C, 1); EXPECT_EQ (c.Z, 1); EXPECT_EQ (c.H, 1); EXPECT_EQ (c.V, 0); } },
        { "SBCA borrows", { 0x82, 0x00 }, [] (HD6303R& c) { c.setA (0x00); c.C = 1; c.H = 1; },
          [] (const HD6303R& c) { EXPECT_EQ (c.a(), 0xff); EXPECT_EQ (c.C, 1); EXPECT_EQ (c.N, 1); EXPECT_EQ (c.V, 0); EXPECT_EQ (c.H, 1); } },
        { "SUBA overflows", { 0x80, 0x01 }, [] (HD6303R& c) { c.setA (0x80); },
          [] (const HD6303R& c) { EXPECT_EQ (c.a(), 0x7f); EXPECT_EQ (c.V, 1); EXPECT_EQ (c.C, 0); EXPECT_EQ (c.N, 0); } },
        { "CMPA keeps A", { 0x81, 0x42 }, [] (HD6303R& c) { c.setA (0x42); c.C = 1; },
          [] (const HD6303R& c) { EXPECT_EQ (c.a(), 0x42); EXPECT_EQ (c.Z, 1); EXPECT_EQ (c.C, 0); } },
        { "SBA", { 0x10 }, [] (HD6303R& c) { c.setA (0x10); c.setB (0x20); },
          [] (const HD6303R& c) { EXPECT_EQ (c.a(), 0xf0); EXPECT_EQ (c.C, 1); EXPECT_EQ (c.N, 1); } },
        { "CBA", { 0x11 }, [] (HD6303R& c) { c.setA (0x20); c.setB (0x20); },
          [] (const HD6303R& c) { EXPECT_EQ (c.a(), 0x20); EXPECT_EQ (c.Z, 1); } },
        { "ABA", { 0x1b }, [] (HD6303R& c) { c.setA (0x08); c.setB (0x08); },
          [] (const HD6303R& c) { EXPECT_EQ (c.a(), 0x10); EXPECT_EQ (c.H, 1); } },
        { "CPX below", { 0x8c, 0x20, 0x00 }, [] (HD6303R& c) { c.IX = 0x1000; },
          [] (const HD6303R& c) { EXPECT_EQ (c.IX, 0x1000); EXPECT_EQ (c.C, 1); EXPECT_EQ (c.N, 1); EXPECT_EQ (c.Z, 0); EXPECT_EQ (c.op2, 0x2000); } },
        { "ADDD direct", { 0xd3, 0x40 }, [] (HD6303R& c) { c.D = 0xffff; c.H = 1; c.memory[0x40] = 0x00; c.memory[0x41] = 0x01; },
          [] (const HD6303R& c) {
              // 0xFFFF + 0x0001 is 0x10000: D keeps the low sixteen bits, 0, and the bit that
              // falls off becomes C. H was set beforehand and must survive, as the sixteen-bit add
              // has no half carry.
              EXPECT_EQ (c.D, 0x0000); EXPECT_EQ (c.C, 1); EXPECT_EQ (c.Z, 1); EXPECT_EQ (c.H, 1);
              // The word read from 0x40 is recorded in `op2`, while the byte-sized `op` stays 0.
              EXPECT_EQ (c.op2, 0x0001); EXPECT_EQ (c.op, 0);
          } },
        { "LDS immediate", { 0x8e, 0x80, 0x00 }, nullptr,
          [] (const HD6303R& c) { EXPECT_EQ (c.SP, 0x8000); EXPECT_EQ (c.N, 1); EXPECT_EQ (c.op2, 0x8000); } },
        // Stores: flags from what is stored, the old byte in op.
        { "STAA direct", { 0x97, 0x40 }, [] (HD6303R& c) { c.setA (0x80); c.V = 1; c.memory[0x40] = 0x5a; },
          [] (const HD6303R& c) { EXPECT_EQ (c.memory[0x40], 0x80); EXPECT_EQ (c.N, 1); EXPECT_EQ (c.V, 0); EXPECT_EQ (c.op, 0x5a); } },
        { "STD indexed", { 0xed, 0x02 }, [] (HD6303R& c) { c.IX = 0x40; c.D = 0x8001; },
          [] (const HD6303R& c) {
              // The address is IX + 2 = 0x42, and D goes out with its high byte first, so 0x80
              // lands at 0x42 and 0x01 at 0x43. N comes from bit 15 of the stored word.
              EXPECT_EQ (c.memory[0x42], 0x80); EXPECT_EQ (c.memory[0x43], 0x01); EXPECT_EQ (c.N, 1); EXPECT_EQ (c.addr, 0x42);
              EXPECT_EQ (c.op2, 0);
          } },
        { "STX extended", { 0xff, 0x00, 0x40 }, [] (HD6303R& c) { c.IX = 0; c.memory[0x40] = 0x12; c.memory[0x41] = 0x34; },
          [] (const HD6303R& c) { EXPECT_EQ (c.word (0x40), 0x0000); EXPECT_EQ (c.Z, 1); } },
        // The read-modify-write family, on accumulators and memory.
        { "CLR extended", { 0x7f, 0x00, 0x40 }, [] (HD6303R& c) { c.memory[0x40] = 0x55; c.N = c.C = c.V = 1; },
          [] (const HD6303R& c) { EXPECT_EQ (c.memory[0x40], 0); EXPECT_EQ (c.Z, 1); EXPECT_EQ (c.N, 0); EXPECT_EQ (c.C, 0); EXPECT_EQ (c.V, 0); } },
        { "COMA", { 0x43 }, [] (HD6303R& c) { c.setA (0x0f); c.V = 1; },
          [] (const HD6303R& c) { EXPECT_EQ (c.a(), 0xf0); EXPECT_EQ (c.C, 1); EXPECT_EQ (c.V, 0); EXPECT_EQ (c.N, 1); } },
        { "INCA 0x7F", { 0x4c }, [] (HD6303R& c) { c.setA (0x7f); },
          [] (const HD6303R& c) { EXPECT_EQ (c.a(), 0x80); EXPECT_EQ (c.V, 1); EXPECT_EQ (c.N, 1); } },
        { "INCB 0xFF keeps C", { 0x5c }, [] (HD6303R& c) { c.setB (0xff); c.C = 1; },
          [] (const HD6303R& c) { EXPECT_EQ (c.b(), 0x00); EXPECT_EQ (c.Z, 1); EXPECT_EQ (c.V, 0); EXPECT_EQ (c.C, 1); } },
        { "DECA 0x80", { 0x4a }, [] (HD6303R& c) { c.setA (0x80); },
          [] (const HD6303R& c) { EXPECT_EQ (c.a(), 0x7f); EXPECT_EQ (c.V, 1); EXPECT_EQ (c.N, 0); } },
        { "ASLA 0x81", { 0x48 }, [] (HD6303R& c) { c.setA (0x81); },
          [] (const HD6303R& c) { EXPECT_EQ (c.a(), 0x02); EXPECT_EQ (c.C, 1); EXPECT_EQ (c.N, 0); EXPECT_EQ (c.V, 1); } },
        { "LSRA 0x01", { 0x44 }, [] (HD6303R& c) { c.setA (0x01); },
          [] (const HD6303R& c) { EXPECT_EQ (c.a(), 0x00); EXPECT_EQ (c.C, 1); EXPECT_EQ (c.Z, 1); EXPECT_EQ (c.V, 1); EXPECT_EQ (c.N, 0); } },
        { "ASLD 0x8000", { 0x05 }, [] (HD6303R& c) { c.D = 0x8000; },
          [] (const HD6303R& c) { EXPECT_EQ (c.D, 0); EXPECT_EQ (c.C, 1); EXPECT_EQ (c.Z, 1); EXPECT_EQ (c.V, 1); } },
        { "NEG indexed", { 0x60, 0x00 }, [] (HD6303R& c) { c.IX = 0x40; c.memory[0x40] = 0x01; },
          [] (const HD6303R& c) { EXPECT_EQ (c.memory[0x40], 0xff); EXPECT_EQ (c.C, 1); EXPECT_EQ (c.N, 1); EXPECT_EQ (c.op, 0x01); } },
        { "TST extended", { 0x7d, 0x00, 0x40 }, [] (HD6303R& c) { c.memory[0x40] = 0x80; c.C = c.V = 1; },
          [] (const HD6303R& c) { EXPECT_EQ (c.memory[0x40], 0x80); EXPECT_EQ (c.N, 1); EXPECT_EQ (c.C, 0); EXPECT_EQ (c.V, 0); } },
        { "OIM indexed", { 0x62, 0x80, 0x00 }, [] (HD6303R& c) { c.IX = 0x40; c.memory[0x40] = 0x01; },
          [] (const HD6303R& c) { EXPECT_EQ (c.memory[0x40], 0x81); EXPECT_EQ (c.N, 1); EXPECT_EQ (c.op, 0x80); EXPECT_EQ (c.addr, 0x40); } },
        { "EIM direct", { 0x75, 0xff, 0x40 }, [] (HD6303R& c) { c.memory[0x40] = 0xff; },
          [] (const HD6303R& c) { EXPECT_EQ (c.memory[0x40], 0x00); EXPECT_EQ (c.Z, 1); } },
        // Transfers, index and stack arithmetic, flag instructions.
        { "TAB", { 0x16 }, [] (HD6303R& c) { c.setA (0x80); c.setB (0x00); c.V = 1; },
          [] (const HD6303R& c) { EXPECT_EQ (c.b(), 0x80); EXPECT_EQ (c.N, 1); EXPECT_EQ (c.V, 0); } },
        { "TBA", { 0x17 }, [] (HD6303R& c) { c.setA (0x55); c.setB (0x00); },
          [] (const HD6303R& c) { EXPECT_EQ (c.a(), 0x00); EXPECT_EQ (c.Z, 1); } },
        { "TAP", { 0x06 }, [] (HD6303R& c) { c.setA (0x3f); },
          [] (const HD6303R& c) {
              // The flags sit in the low six bits of the condition code byte, H at bit 5 down to C
              // at bit 0, so 0x3F sets the six of them. The next row packs them the other way with
              // the two top bits read as 1: H, Z and C give 0x25, and 0xC0 on top makes 0xE5.
              for (auto flag : { c.H, c.I, c.N, c.Z, c.V, c.C })
                  EXPECT_EQ (flag, 1);
          } },
        { "TPA", { 0x07 }, [] (HD6303R& c) { c.H = 1; c.I = 0; c.N = 0; c.Z = 1; c.V = 0; c.C = 1; },
          [] (const HD6303R& c) { EXPECT_EQ (c.a(), 0xe5); } },
        { "TSX", { 0x30 }, nullptr, [] (const HD6303R& c) { EXPECT_EQ (c.IX, 0x0200); } },
        { "TXS", { 0x35 }, [] (HD6303R& c) { c.IX = 0x0300; }, [] (const HD6303R& c) { EXPECT_EQ (c.SP, 0x02ff); } },
        { "INX to 0", { 0x08 }, [] (HD6303R& c) { c.IX = 0xffff; },
          [] (const HD6303R& c) { EXPECT_EQ (c.IX, 0); EXPECT_EQ (c.Z, 1); } },
        { "DEX", { 0x09 }, [] (HD6303R& c) { c.IX = 2; c.Z = 1; },
          [] (const HD6303R& c) { EXPECT_EQ (c.IX, 1); EXPECT_EQ (c.Z, 0); } },
        { "INS", { 0x31 }, nullptr, [] (const HD6303R& c) { EXPECT_EQ (c.SP, 0x0200); } },
        { "DES", { 0x34 }, nullptr, [] (const HD6303R& c) { EXPECT_EQ (c.SP, 0x01fe); } },
        { "ABX adds B unsigned", { 0x3a }, [] (HD6303R& c) { c.IX = 0x1000; c.setB (0xff); },
          [] (const HD6303R& c) { EXPECT_EQ (c.IX, 0x10ff); } },
        { "SEC", { 0x0d }, nullptr, [] (const HD6303R& c) { EXPECT_EQ (c.C, 1); } },
        { "CLV", { 0x0a }, [] (HD6303R& c) { c.V = 1; }, [] (const HD6303R& c) { EXPECT_EQ (c.V, 0); } },
        { "SEI", { 0x0f }, nullptr, [] (const HD6303R& c) { EXPECT_EQ (c.I, 1); } },
        // Stack and control transfer.
        { "PSHX low byte first", { 0x3c }, [] (HD6303R& c) { c.IX = 0x1234; },
          [] (const HD6303R& c) { EXPECT_EQ (c.memory[0x1ff], 0x34); EXPECT_EQ (c.memory[0x1fe], 0x12); EXPECT_EQ (c.SP, 0x01fd); } },
        { "PULX high byte first", { 0x38 }, [] (HD6303R& c) { c.SP = 0x01fd; c.memory[0x1fe] = 0x12; c.memory[0x1ff] = 0x34; },
          [] (const HD6303R& c) { EXPECT_EQ (c.IX, 0x1234); EXPECT_EQ (c.SP, 0x01ff); } },
        { "PULB", { 0x33 }, [] (HD6303R& c) { c.SP = 0x01fe; c.memory[0x1ff] = 0x77; },
          [] (const HD6303R& c) { EXPECT_EQ (c.b(), 0x77); EXPECT_EQ (c.SP, 0x01ff); } },
        { "RTS", { 0x39 }, [] (HD6303R& c) { c.SP = 0x01fd; c.memory[0x1fe] = 0x03; c.memory[0x1ff] = 0x10; },
          [] (const HD6303R& c) { EXPECT_EQ (c.PC, 0x0310); EXPECT_EQ (c.SP, 0x01ff); } },
        { "RTI pulls CCR, B, A, IX, PC", { 0x3b },
          [] (HD6303R& c) {
              // Seven bytes were stacked, so SP stands seven below 0x01FF and the first byte
              // pulled comes from SP + 1 = 0x01F9.
              c.SP = 0x01f8;
              // Listed from the lowest address up, the order in which RTI pulls them: condition
              // codes, B, A, then IX and PC with their high bytes first. This is the reverse of
              // the order in which an interrupt pushes them.
              const std::uint8_t stacked[] = { 0xc5, 0x22, 0x11, 0x33, 0x44, 0x05, 0x06 };
              for (int i = 0; i < 7; ++i)
                  c.memory[(size_t) (0x1f9 + i)] = stacked[i];
          },
          [] (const HD6303R& c) {
              EXPECT_EQ (c.packCcr(), 0xc5); EXPECT_EQ (c.b(), 0x22); EXPECT_EQ (c.a(), 0x11);
              EXPECT_EQ (c.IX, 0x3344); EXPECT_EQ (c.PC, 0x0506); EXPECT_EQ (c.SP, 0x01ff);
          } },
        { "BSR", { 0x8d, 0x10 }, nullptr,
          [] (const HD6303R& c) {
              // The offset counts from the address after the two-byte instruction: 0x0202 + 0x10 =
              // 0x0212. That same address, 0x0202, is what RTS would come back to, and it is
              // stacked with its high byte at 0x01FE.
              EXPECT_EQ (c.PC, 0x0212); EXPECT_EQ (c.SP, 0x01fd); EXPECT_EQ (c.word (0x01fe), 0x0202); EXPECT_EQ (c.op, 0x10);
          } },
        { "JMP indexed", { 0x6e, 0x10 }, [] (HD6303R& c) { c.IX = 0x0300; c.memory[0x310] = 0x7e; },
          [] (const HD6303R& c) { EXPECT_EQ (c.PC, 0x0310); EXPECT_EQ (c.SP, 0x01ff); EXPECT_EQ (c.op, 0x7e); } },
        { "JSR indexed", { 0xad, 0x00 }, [] (HD6303R& c) { c.IX = 0x0300; c.memory[0x300] = 0x39; },
          [] (const HD6303R& c) { EXPECT_EQ (c.PC, 0x0300); EXPECT_EQ (c.op, 0x39); EXPECT_EQ (c.word (0x01fe), 0x0202); } },
        { "WAI stacks like an interrupt", { 0x3e }, [] (HD6303R& c) { c.setA (0x11); c.setB (0x22); c.IX = 0x3344; c.C = 1; },
          [] (const HD6303R& c) {
              const std::uint8_t stacked[] = { 0xc1, 0x22, 0x11, 0x33, 0x44, 0x02, 0x01 };
              for (int i = 0; i < 7; ++i)
                  EXPECT_EQ (c.memory[(size_t) (0x1f9 + i)], stacked[i]) << i;
              EXPECT_EQ (c.SP, 0x01f8); EXPECT_TRUE (c.halted); EXPECT_EQ (c.I, 0); EXPECT_EQ (c.PC, 0x0201);
          } },
        { "SLP stacks nothing", { 0x1a }, nullptr,
          [] (const HD6303R& c) { EXPECT_TRUE (c.halted); EXPECT_EQ (c.SP, 0x01ff); EXPECT_EQ (c.PC, 0x0201); } },
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.name);
        // A new Core for each row, so that no flag, register or memory cell left by one
        // instruction can help or spoil the next.
        Core core (test.program);
        // Calling an empty std::function throws, hence the test for rows that gave nullptr.
        if (test.setUp)
            test.setUp (core.cpu);
        // A single step, whatever the row is called: "JSR then RTS" ends with PC at 0x0300 and the
        // return address 0x0203 on the stack, before the RTS there has run.
        core.cpu.step();
        test.check (core.cpu);
    }
}

TEST (OpaltoneCpu, TheTwentySixUndefinedOpcodesTrapWithoutCostingTime)
{
    // Kept in ascending order, because the scan below collects its opcodes from 0 to 255 and the
    // two vectors are compared element by element. The 26 entries here and the 230 defined ones
    // counted in the table test make up the 256.
    const std::vector<int> undefined { 0x00, 0x02, 0x03, 0x12, 0x13, 0x14, 0x15, 0x1c, 0x1d, 0x1e, 0x1f, 0x41, 0x42,
                                       0x45, 0x4b, 0x4e, 0x51, 0x52, 0x55, 0x5b, 0x5e, 0x87, 0x8f, 0xc7, 0xcd, 0xcf };
    std::vector<int> found;
    for (int i = 0; i < 256; ++i)
        if (! HD6303R::opcodeTable()[(size_t) i].defined)
            found.push_back (i);
    EXPECT_EQ (found, undefined);

    for (int opcode : undefined)
    {
        SCOPED_TRACE (opcode);
        Core core ({ (std::uint8_t) opcode });
        DiagnosticRing errors;
        core.cpu.errors = &errors;
        core.cpu.I = 1; // masked or not, it traps
        // The trap vector at 0xFFEE, pointed at an address away from the program so that the jump
        // is seen.
        core.cpu.memory[0xffee] = 0x05;
        core.cpu.memory[0xffef] = 0x00;
        core.cpu.memory[0x09] = 0x12; // the free-running counter
        core.cpu.memory[0x0a] = 0x34;
        core.cpu.step();
        EXPECT_EQ (core.cpu.PC, 0x0500);
        EXPECT_EQ (core.cpu.illegalOpcodes, 1u);
        // An undefined opcode has no cycles of its own, and stacking seven bytes adds none. A loop
        // that waited for cycles to pass would therefore not end on a machine that keeps trapping,
        // which is why the run loop and the crafted images are tested for it separately.
        EXPECT_EQ (core.cpu.lastCycles, 0);
        EXPECT_EQ (core.cpu.cycleCount, 0u);
        EXPECT_EQ (core.cpu.word (0x09), 0x1234) << "the counter does not move";
        // The trap pushed seven bytes, so SP is 0x01F8 and the two stacked last in memory, at SP +
        // 6 and SP + 7, are PC. It holds 0x0201, the address after the opcode, and the message
        // below prints the same value.
        EXPECT_EQ (core.cpu.word ((std::uint16_t) (core.cpu.SP + 6)), 0x0201);
        // Told with the opcode and the address after it.
        char line[64] {};
        // The count returned by read() gives the string its length; reading at most 63 bytes into
        // the zeroed 64 keeps a terminator as well.
        EXPECT_EQ (juce::String (line, (size_t) errors.read (line, 63)),
                   juce::String::formatted ("Illegal opcode %02X PC=0201\n", opcode));
    }

    // A trap vector into an undefined opcode traps for ever: each opcode at
    // each address is told once, however often it runs. (The stack, which
    // every trap grows by seven bytes, stays clear of the code and vectors.)
    Core loop ({ 0x00 });
    DiagnosticRing errors;
    loop.cpu.errors = &errors;
    // A thousand traps push 7000 bytes, 0x1B58, so from 0x9000 the stack reaches down to about
    // 0x74A8. That is far above the opcode at 0x0200 and far below the vector at 0xFFEE, either of
    // which the pushes would otherwise overwrite in time.
    loop.cpu.SP = 0x9000;
    // The vector leads back to 0x0200, to the same undefined opcode.
    loop.cpu.memory[0xffee] = 0x02;
    loop.cpu.memory[0xffef] = 0x00;
    for (int i = 0; i < 1000; ++i)
        loop.cpu.step();
    // The counter takes in the repeats, while the ring below holds the one line for this opcode at
    // this address.
    EXPECT_EQ (loop.cpu.illegalOpcodes, 1000u);
    char text[256] {};
    EXPECT_EQ (juce::String (text, (size_t) errors.read (text, 255)), "Illegal opcode 00 PC=0201\n");
}

// Every defined entry of the opcode table, its size, cycles and memory
// flags against the rules of the instruction forms; mnemonics in lower case
// padded to four characters.
TEST (OpaltoneCpu, TheOpcodeTableFollowsTheRulesOfItsForms)
{
    const auto is = [] (const std::string& m, std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (m == n)
                return true;
        return false;
    };
    // These work on sixteen bits: an immediate operand is one byte longer and a memory operand
    // costs one cycle more than for their eight-bit relatives.
    const std::initializer_list<const char*> wide { "subd", "addd", "cpx", "ldd", "lds", "ldx" };
    const std::initializer_list<const char*> wideStores { "std", "sts", "stx" };
    const std::initializer_list<const char*> bitOps { "aim", "oim", "eim" };
    const std::initializer_list<const char*> readModifyWrite { "neg", "com", "lsr", "ror", "asr", "asl", "rol", "dec", "inc" };
    int defined = 0;
    for (int opcode = 0; opcode < 256; ++opcode)
    {
        const auto& e = HD6303R::opcodeTable()[(size_t) opcode];
        if (! e.defined)
            continue;
        ++defined;
        const std::string padded (e.mnemonic), mode (e.mode);
        SCOPED_TRACE (juce::String::formatted ("opcode %02X ", opcode).toStdString() + padded + " " + mode);
        ASSERT_EQ (padded.size(), 4u);
        // The names in the lists carry no padding, so the trailing spaces go before the
        // comparison: "cpx " becomes "cpx".
        std::string m = padded;
        while (! m.empty() && m.back() == ' ')
            m.pop_back();
        for (char c : m)
            EXPECT_FALSE (std::isupper ((unsigned char) c));
        const std::string group (e.group);
        // The table gives relative branches the same mode text as immediate operands, so they are
        // told apart by their group. Without this BRA would be held to the two cycles of an
        // immediate load where it takes three.
        const bool relative = mode == "im" && (group == "bra " || group == "bsr ");

        int size = 0, cycles = 0;
        if (mode == "id")
        {
            size = 1;
            // The inherent instructions that take longer than one cycle; a name that is not found
            // here keeps the 1 set below.
            const struct { const char* name; int cycles; } inherent[] = {
                { "xgdx", 2 }, { "daa", 2 }, { "pula", 3 }, { "pulb", 3 }, { "psha", 4 }, { "pshb", 4 }, { "pulx", 4 },
                { "slp", 4 },  { "pshx", 5 }, { "rts", 5 }, { "mul", 7 },  { "wai", 9 },  { "rti", 10 }, { "swi", 12 },
            };
            cycles = 1;
            for (const auto& i : inherent)
                if (m == i.name)
                    cycles = i.cycles;
        }
        else if (relative)
        {
            size = 2;
            cycles = m == "bsr" ? 5 : 3;
        }
        else if (mode == "im")
        {
            // One byte for the opcode and one or two for the operand, with a cycle for each byte:
            // LDAA # is 2 and 2, LDX # is 3 and 3.
            size = is (m, wide) ? 3 : 2;
            cycles = is (m, wide) ? 3 : 2;
        }
        else if (mode == "di")
        {
            // A direct address is one byte. AIM, OIM, EIM and TIM carry a mask byte before it,
            // which makes them three bytes long, as in 0x71, mask, address.
            size = is (m, bitOps) || m == "tim" ? 3 : 2;
            cycles = is (m, wide) || is (m, wideStores) ? 4 : 3;
            if (m == "jsr") cycles = 5;
            if (m == "tim") cycles = 4;
            if (is (m, bitOps)) cycles = 6;
        }
        else if (mode == "in" || mode == "ex")
        {
            const bool indexed = mode == "in";
            // Indexed forms carry a one-byte offset, plus the mask for the bit operations;
            // extended forms carry a two-byte address. The mask instructions have no extended
            // form, the map test expects "di" for them in row 7, so the extended size is a plain
            // 3.
            size = indexed ? (is (m, bitOps) || m == "tim" ? 3 : 2) : 3;
            // The general rule first, then the exceptions that replace it. For example NEG indexed
            // starts at 4 and becomes 6, AIM indexed starts at 4 and becomes 7, and STD extended
            // stays at 5.
            cycles = is (m, wide) || is (m, wideStores) ? 5 : 4;
            if (m == "jmp") cycles = 3;
            if (m == "tst") cycles = 4;
            if (m == "clr") cycles = 5;
            if (m == "jsr") cycles = indexed ? 5 : 6;
            if (is (m, readModifyWrite)) cycles = 6;
            if (indexed && m == "tim") cycles = 5;
            if (indexed && is (m, bitOps)) cycles = 7;
        }
        else
            ADD_FAILURE() << "no such mode";
        EXPECT_EQ (e.size, size);
        EXPECT_EQ (e.cycles, cycles);

        const bool memoryForm = mode == "di" || mode == "in" || mode == "ex";
        // Stores count as reads too, while AIM, OIM and EIM do not. The clearing sequences of the
        // timer and serial flags hang on this mark, as the test of stores and bit operations
        // further down shows through its effects.
        EXPECT_EQ (e.readsMemory, memoryForm && ! is (m, bitOps) ? 1 : 0);
        // Besides the memory forms that change their operand, JSR is marked, since it pushes its
        // return address, and so are the pushes. NEGA and NEGB carry the mark although they work
        // on an accumulator; the other accumulator forms, BSR, SWI and WAI do not. The list states
        // the table as it is, so changing a mark means changing it here as well.
        const bool writes = memoryForm ? (is (m, { "staa", "stab" }) || is (m, wideStores) || is (m, readModifyWrite)
                                          || m == "clr" || is (m, bitOps) || m == "jsr")
                                       : is (m, { "nega", "negb", "psha", "pshb", "pshx" });
        EXPECT_EQ (e.writesMemory, writes ? 1 : 0);
    }
    EXPECT_EQ (defined, 230);
}

// Every opcode by the processor's published map: its mnemonic, its mode
// text, and the instruction family its group names.
TEST (OpaltoneCpu, EachOpcodeHasTheMnemonicModeAndGroupOfTheMap)
{
    // The row is the high half of the opcode and the column the low half, with "-" for an
    // undefined one. So 0x86 is row 8, column 6, "ldaa", and 0x87 beside it is undefined, as there
    // is no immediate store.
    const char* const map[16] = {
        "- nop - - lsrd asld tap tpa inx dex clv sev clc sec cli sei",
        "sba cba - - - - tab tba xgdx daa slp aba - - - -",
        "bra brn bhi bls bcc bcs bne beq bvc bvs bpl bmi bge blt bgt ble",
        "tsx ins pula pulb des txs psha pshb pulx rts abx rti pshx mul wai swi",
        "nega - - coma lsra - rora asra asla rola deca - inca tsta - clra",
        "negb - - comb lsrb - rorb asrb aslb rolb decb - incb tstb - clrb",
        "neg aim oim com lsr eim ror asr asl rol dec tim inc tst jmp clr",
        "neg aim oim com lsr eim ror asr asl rol dec tim inc tst jmp clr",
        "suba cmpa sbca subd anda bita ldaa - eora adca oraa adda cpx bsr lds -",
        "suba cmpa sbca subd anda bita ldaa staa eora adca oraa adda cpx jsr lds sts",
        "suba cmpa sbca subd anda bita ldaa staa eora adca oraa adda cpx jsr lds sts",
        "suba cmpa sbca subd anda bita ldaa staa eora adca oraa adda cpx jsr lds sts",
        "subb cmpb sbcb addd andb bitb ldab - eorb adcb orab addb ldd - ldx -",
        "subb cmpb sbcb addd andb bitb ldab stab eorb adcb orab addb ldd std ldx stx",
        "subb cmpb sbcb addd andb bitb ldab stab eorb adcb orab addb ldd std ldx stx",
        "subb cmpb sbcb addd andb bitb ldab stab eorb adcb orab addb ldd std ldx stx",
    };
    // Group texts are padded to four characters like the mnemonics. A group gathers instructions
    // by what they do to their operand, so AIM is found under "and ", OIM under "or  ", EIM under
    // "eor " and TIM under "tst ", and CPX stands with the compares.
    const std::pair<const char*, const char*> groups[] = {
        { "adc ", "adca adcb" },
        { "add ", "aba abx adda addb addd" },
        { "and ", "anda andb aim" },
        { "asl ", "asla aslb asld asl" },
        { "asr ", "asra asrb asr" },
        { "bit ", "bita bitb" },
        { "bra ", "bra brn bhi bls bcc bcs bne beq bvc bvs bpl bmi bge blt bgt ble" },
        { "bsr ", "bsr" },
        { "clr ", "clv clc cli clra clrb clr" },
        { "cmp ", "cba cmpa cmpb cpx" },
        { "com ", "coma comb com" },
        { "daa ", "daa" },
        { "dec ", "dex des deca decb dec" },
        { "eor ", "eora eorb eim" },
        { "exg ", "xgdx" },
        { "inc ", "inx ins inca incb inc" },
        { "jmp ", "jmp" },
        { "jsr ", "jsr" },
        { "ld  ", "ldaa ldab ldd lds ldx" },
        { "lsr ", "lsra lsrb lsrd lsr" },
        { "mul ", "mul" },
        { "neg ", "nega negb neg" },
        { "nop ", "nop" },
        { "or  ", "oraa orab oim" },
        { "pull", "pula pulb pulx" },
        { "push", "psha pshb pshx" },
        { "rol ", "rola rolb rol" },
        { "ror ", "rora rorb ror" },
        { "rts ", "rts rti" },
        { "sbc ", "sbca sbcb" },
        { "set ", "sev sec sei" },
        { "st  ", "staa stab std sts stx" },
        { "sub ", "sba suba subb subd" },
        { "swi ", "swi" },
        { "tfr ", "tap tpa tab tba tsx txs" },
        { "tst ", "tsta tstb tst tim" },
        { "wait", "slp wai" },
    };
    // Compares whole words, so "asl" does not match "asla". A mnemonic that appears in no group
    // gives an empty string, which then fails against the table's group text.
    const auto groupOf = [&] (const juce::String& name) {
        for (const auto& [group, members] : groups)
            if (juce::StringArray::fromTokens (members, false).contains (name))
                return juce::String (group);
        return juce::String();
    };
    for (int hi = 0; hi < 16; ++hi)
    {
        const auto names = juce::StringArray::fromTokens (map[hi], false);
        ASSERT_EQ (names.size(), 16);
        for (int lo = 0; lo < 16; ++lo)
        {
            const int opcode = hi * 16 + lo;
            const auto& e = HD6303R::opcodeTable()[(size_t) opcode];
            SCOPED_TRACE (juce::String::formatted ("opcode %02X", opcode).toStdString());
            // The table must give an undefined opcode an empty mode, and the remaining checks do
            // not apply to it.
            if (names[lo] == "-")
            {
                EXPECT_FALSE (e.defined);
                EXPECT_STREQ (e.mode, "");
                continue;
            }
            EXPECT_TRUE (e.defined);
            EXPECT_EQ (juce::String (e.mnemonic), names[lo].paddedRight (' ', 4));
            // Columns 1, 2, 5 and 11 hold AIM, OIM, EIM and TIM in rows 6 and 7. This matters in
            // row 7, where those four take a direct address and the rest an extended one.
            const bool bitOp = lo == 1 || lo == 2 || lo == 5 || lo == 11;
            // Rows 8 to F repeat four modes in turn, so the low two bits of the row choose: 0xDC
            // is row 13, 13 & 3 = 1, "di", the direct LDD. Rows 0 to 5 are inherent apart from the
            // branches of row 2, which share the text "im" with the immediate forms.
            const char* mode = hi == 2 || opcode == 0x8d ? "im"
                               : hi < 6              ? "id"
                               : hi == 6             ? "in"
                               : hi == 7             ? (bitOp ? "di" : "ex")
                                                     : std::array { "im", "di", "in", "ex" }[(size_t) (hi & 3)];
            EXPECT_STREQ (e.mode, mode);
            EXPECT_EQ (juce::String (e.group), groupOf (names[lo]));
            EXPECT_EQ ((int) e.opcode, opcode);
        }
    }
}

// The sixteen branches against every combination of N, Z, V and C, each
// taken or not as its condition says; a branch not taken goes on past its
// offset.
TEST (OpaltoneCpu, BranchesFollowTheirConditions)
{
    // Indexed by the low half of the opcode from 0x20 up. The entries come in pairs, the odd one
    // the exact opposite of the even one before it, which is a quick check when a line here is
    // changed.
    const std::function<bool (int n, int z, int v, int c)> conditions[16] = {
        [] (int, int, int, int) { return true; },
        [] (int, int, int, int) { return false; },
        [] (int, int z, int, int c) { return c == 0 && z == 0; },
        [] (int, int z, int, int c) { return c == 1 || z == 1; },
        [] (int, int, int, int c) { return c == 0; },
        [] (int, int, int, int c) { return c == 1; },
        [] (int, int z, int, int) { return z == 0; },
        [] (int, int z, int, int) { return z == 1; },
        [] (int, int, int v, int) { return v == 0; },
        [] (int, int, int v, int) { return v == 1; },
        [] (int n, int, int, int) { return n == 0; },
        [] (int n, int, int, int) { return n == 1; },
        [] (int n, int, int v, int) { return n == v; },
        [] (int n, int, int v, int) { return n != v; },
        [] (int n, int z, int v, int) { return z == 0 && n == v; },
        [] (int n, int z, int v, int) { return z == 1 || n != v; },
    };
    for (int b = 0; b < 16; ++b)
        for (int flags = 0; flags < 16; ++flags)
        {
            // The loop counter is unpacked as N, Z, V, C from bit 3 down, so flags = 9 means N and
            // C set, Z and V clear.
            const int n = flags >> 3 & 1, z = flags >> 2 & 1, v = flags >> 1 & 1, c = flags & 1;
            SCOPED_TRACE (testing::Message() << "branch " << std::hex << 0x20 + b << " NZVC " << n << z << v << c);
            Core core ({ (std::uint8_t) (0x20 + b), 0xf0 }); // 16 back
            core.cpu.N = (std::uint8_t) n;
            core.cpu.Z = (std::uint8_t) z;
            core.cpu.V = (std::uint8_t) v;
            core.cpu.C = (std::uint8_t) c;
            core.cpu.step();
            // The offset 0xF0 is -16 and counts from the next instruction at 0x0202, which gives
            // 0x01F2 when the branch is taken.
            EXPECT_EQ (core.cpu.PC, conditions[b](n, z, v, c) ? 0x01f2 : 0x0202);
            // Taken or not, a branch costs the same three cycles.
            EXPECT_EQ (core.cpu.lastCycles, 3);
        }
}

// Stores count as reads of their address and the bit operations AIM, OIM
// and EIM do not, so a TRCSR read followed by a store to the data
// registers runs the serial interface's clearing sequences, and AIM on
// TCSR never arms the output compare's while TIM does.
TEST (OpaltoneCpu, StoresCountAsReadsAndTheBitOperationsDoNot)
{
    // LDAA TRCSR, STAA TDR: the transmit register is taken, TDRE clears.
    Core transmit ({ 0x96, 0x11, 0x97, 0x13 });
    // 0x20 is TDRE, the flag that says the transmit register is free.
    transmit.cpu.memory[0x11] = 0x20;
    transmit.cpu.step();
    // A value left over on purpose: the store to TDR has to start the byte's time again from 0,
    // and the store's own cycles are not counted towards it.
    transmit.cpu.sciTxCycles = 100;
    transmit.cpu.step();
    EXPECT_EQ (transmit.cpu.memory[0x11] & 0x20, 0);
    EXPECT_EQ (transmit.cpu.sciTxCycles, 0u);

    // LDAA TRCSR, then LDAA or STAA on RDR: RDRF and ORFE clear either way.
    for (const std::uint8_t access : { 0x96, 0x97 })
    {
        SCOPED_TRACE (access == 0x96 ? "LDAA RDR" : "STAA RDR");
        Core receive ({ 0x96, 0x11, access, 0x12 });
        // 0xC0 sets RDRF and ORFE together, so one pass shows that the sequence clears both. What
        // runs second may be a load or a store, since a store to RDR counts as a read of it.
        receive.cpu.memory[0x11] = 0xc0;
        receive.cpu.step();
        receive.cpu.step();
        EXPECT_EQ (receive.cpu.memory[0x11] & 0xc0, 0);
    }

    // AIM (all bits kept) or TIM on TCSR with OCF set, then STAA OCR high.
    for (const bool test : { false, true })
    {
        SCOPED_TRACE (test ? "TIM" : "AIM");
        // The mask 0xFF makes AIM write TCSR back as it was, so OCF is still set after the first
        // instruction in both passes. The store to 0x0B then clears it or not depending on whether
        // that first instruction counted as a read.
        Core compare ({ (std::uint8_t) (test ? 0x7b : 0x71), 0xff, 0x08, 0x97, 0x0b });
        compare.cpu.memory[0x08] = 0x40;
        compare.cpu.step();
        // The latch remembers that TCSR was read with OCF set; the write to the compare register
        // needs it to clear the flag.
        EXPECT_EQ (compare.cpu.ocfReadLatch, test);
        compare.cpu.step();
        EXPECT_EQ ((compare.cpu.memory[0x08] & 0x40) != 0, ! test);
    }
}

TEST (OpaltoneCpu, TimerCompareAndItsClearingSequence)
{
    // PSHA takes 4 cycles.
    Core a ({ 0x36 });
    // The counter starts at 0xFFFE and the compare register holds 0xFFFF from reset. Four cycles
    // take the sum to 0x10002, past the compare value, so OCF is set, and the stored counter keeps
    // the low sixteen bits, 0x0002.
    a.cpu.memory[0x09] = 0xff;
    a.cpu.memory[0x0a] = 0xfe;
    a.cpu.step();
    EXPECT_NE (a.cpu.memory[0x08] & 0x40, 0) << "FFFE + 4 against FFFF";
    EXPECT_EQ (a.cpu.word (0x09), 0x0002);

    Core b ({ 0x36 });
    b.cpu.memory[0x09] = 0xff;
    b.cpu.memory[0x0a] = 0xfe;
    // The same step with the compare value at 0x0001. The counter passes 1 after it wraps, yet the
    // unwrapped sum 0x10002 is what is compared, so there is no match in this step.
    b.cpu.memory[0x0b] = 0x00;
    b.cpu.memory[0x0c] = 0x01;
    b.cpu.step();
    EXPECT_EQ (b.cpu.memory[0x08] & 0x40, 0) << "the compare uses the sum before it wraps";

    // Read TCSR with OCF set, then write OCR: OCF clears. Writing TCSR cannot set it.
    Core c ({ 0x96, 0x08, 0x97, 0x0b, 0x86, 0xff, 0x97, 0x08 });
    // The program reads TCSR, writes the compare register's high byte, then loads 0xFF and stores
    // it into TCSR. The first two steps are the clearing sequence and the last two try to set the
    // flags by hand.
    c.cpu.memory[0x08] = 0x40;
    c.cpu.step();
    c.cpu.step();
    EXPECT_EQ (c.cpu.memory[0x08] & 0x40, 0);
    c.cpu.step();
    c.cpu.step();
    // Of the 0xFF written, the low five bits land. The top three are status flags that the
    // hardware sets, and they stay clear.
    EXPECT_EQ (c.cpu.memory[0x08], 0x1f);
}

// Both ways of halting end in the same state once IRQ1 arrives, though they get there differently:
// WAI stacks the registers when it halts and SLP leaves that to the interrupt. The SP check at the
// end would show a second stacking after WAI or a missing one after SLP.
TEST (OpaltoneCpu, HaltedCoreKeepsTimeAndWakesOnAnInterrupt)
{
    for (const bool sleep : { false, true })
    {
        SCOPED_TRACE (sleep ? "SLP" : "WAI");
        Core core ({ (std::uint8_t) (sleep ? 0x1a : 0x3e) });
        core.cpu.memory[0xfff8] = 0x06;
        core.cpu.memory[0xfff9] = 0x00;
        core.cpu.step();
        ASSERT_TRUE (core.cpu.halted);
        // The free-running counter is read before the idle steps, so the comparison shows that
        // time passes while no instruction runs. Serial bytes and timer interrupts rely on that to
        // reach a halted machine.
        const auto counter = core.cpu.word (0x09);
        for (int i = 0; i < 10; ++i)
            core.cpu.step();
        EXPECT_TRUE (core.cpu.halted);
        EXPECT_GT (core.cpu.word (0x09), counter) << "the timer runs on";
        // The line is active low: false asserts the interrupt.
        core.cpu.irq1Line = false;
        core.cpu.step();
        EXPECT_FALSE (core.cpu.halted);
        EXPECT_EQ (core.cpu.PC, 0x0600);
        EXPECT_EQ (core.cpu.SP, 0x01ff - 7) << "registers stacked once";
        EXPECT_EQ (core.cpu.I, 1);
    }
}

// Nothing is write-protected: stores land in the firmware area as anywhere.
TEST (OpaltoneCpu, StoresReachTheFirmwareAreaToo)
{
    // STAA 0xC000, STD 0xFFFF and PSHA, run one step at a time. A equals 0x99 and B equals 0x44,
    // so the two bytes of D can be told apart where they land on either side of the top of memory.
    Core core ({ 0xb7, 0xc0, 0x00, 0xfd, 0xff, 0xff, 0x36 });
    core.cpu.memory[0xc000] = 0x11;
    core.cpu.memory[0xffff] = 0x22;
    core.cpu.setA (0x99);
    core.cpu.setB (0x44);
    core.cpu.step(); // STAA 0xC000
    core.cpu.step(); // STD 0xFFFF: the second byte goes to 0x0000
    EXPECT_EQ (core.cpu.memory[0xc000], 0x99);
    EXPECT_EQ (core.cpu.memory[0xffff], 0x99);
    EXPECT_EQ (core.cpu.memory[0x0000], 0x44);
    // SP is moved just before the push. PSHA writes at SP and then counts down, so the byte is at
    // 0xC100 and SP ends at 0xC0FF.
    core.cpu.SP = 0xc100;
    core.cpu.step(); // PSHA onto a stack in the firmware area
    EXPECT_EQ (core.cpu.memory[0xc100], 0x99);
    EXPECT_EQ (core.cpu.SP, 0xc0ff);
}

TEST (OpaltoneToneChips, TablesAndSilenceWithoutAKey)
{
    const auto& logSine = ToneChips::logSineTable();
    // The values fall to 0 at the end of the table: they are attenuations, large where the sine is
    // small and nothing at its peak.
    EXPECT_EQ (logSine[0], 10597);
    EXPECT_EQ (logSine[511], 513);
    EXPECT_EQ (logSine[1022], 0);
    EXPECT_EQ (logSine[1023], 0);
    const auto& exp = ToneChips::expTable();
    // The entries checked fit a table that doubles every 1024 steps: 64 at the start, 127 just
    // short of the first doubling, and at 8192, eight doublings on, 64 * 256 = 16384. The last
    // entry is just under 64 * 65536.
    EXPECT_EQ (exp[0], 64u);
    EXPECT_EQ (exp[1023], 127u);
    EXPECT_EQ (exp[8192], 16384u);
    EXPECT_EQ (exp[16383], 4191232u);

    std::array<std::uint8_t, 256> regs {};
    // The chips work on the caller's register array. A test first stores the byte there and then
    // calls writeHook() with the register number, which lets the chips act on it; `regs` must
    // outlive `chips`.
    ToneChips chips (regs.data());
    std::array<float, 64> out {};
    int count = 0;
    // The clock counts slots, 96 to a sample, so this asks for exactly 64 samples. The last
    // argument is the room in `out`, and `count` comes back as the number written.
    chips.clock (96 * 64, out.data(), count, 64);
    EXPECT_EQ (count, 64);
    for (float s : out)
        EXPECT_EQ (s, 0.0f);
    // A key event for a voice that does not exist touches nothing.
    regs[0xf1] = 0xfd;
    chips.writeHook (0xf1);
    for (int v = 0; v < 16; ++v)
        EXPECT_TRUE (chips.envelope (0, v).gateOff);
}

TEST (OpaltoneToneChips, DetuneRegistersLeaveTheOperatorPitchesAlone)
{
    std::array<std::uint8_t, 256> regs {};
    ToneChips chips (regs.data());
    // Stores both bytes of voice 0's pitch and calls the hook for the low one. It runs again
    // before each reading of the frequencies, so that they follow a pitch write made with the
    // detune registers as they then stand.
    const auto pitchVoice0 = [&] {
        regs[0x00] = 0x80;
        regs[0x01] = 0x40;
        chips.writeHook (0x01);
    };
    const auto detunes = [&] (int value) {
        for (int r = 0x30; r <= 0x35; ++r)
        {
            regs[(size_t) r] = (std::uint8_t) value;
            chips.writeHook (r);
        }
    };
    detunes (0);
    // Six operator pitches, all following the voice pitch (bit 0 clear).
    for (int k = 0; k < 6; ++k)
    {
        // Each operator gets a pitch of its own, so a value mixed up between two operators would
        // be noticed.
        regs[(size_t) (0x20 + 2 * k)] = (std::uint8_t) (0x01 + k);
        regs[(size_t) (0x21 + 2 * k)] = (std::uint8_t) (0x10 * k);
        chips.writeHook (0x21 + 2 * k);
    }
    pitchVoice0();
    std::array<std::uint16_t, 6> before {};
    for (int k = 0; k < 6; ++k)
        before[(size_t) k] = chips.frequency (k, 0);

    // Detune 0 written again to every detune register, odd ones included,
    // changes nothing.
    detunes (0);
    pitchVoice0();
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ (chips.frequency (k, 0), before[(size_t) k]) << "operator " << k;

    // A detune on operators 1, 3 and 5 moves only those.
    for (int r : { 0x31, 0x33, 0x35 })
    {
        regs[(size_t) r] = 3;
        chips.writeHook (r);
    }
    pitchVoice0();
    for (int k = 0; k < 6; ++k)
    {
        // The detunes went into 0x31, 0x33 and 0x35, which belong to the odd operator indices. The
        // even ones must match their earlier frequency exactly, and a detune of 3 must raise the
        // odd ones.
        if (k % 2 == 0)
            EXPECT_EQ (chips.frequency (k, 0), before[(size_t) k]) << "operator " << k;
        else
            EXPECT_GT (chips.frequency (k, 0), before[(size_t) k]) << "operator " << k;
    }
}

namespace
{
// Voice 0 keyed with every operator at full level, the fastest rates and no
// rate scaling, through the chips' bypass of the output filter; every
// operator's amplitude modulation sensitivity register is `sensitivity`
// and the modulation register `depth`.
std::vector<float> keyedVoice (std::uint8_t sensitivity, std::uint8_t depth)
{
    // The order counts: the clean mode, levels, sensitivities and pitch are set before the key
    // event, so the voice starts with them in force and two calls with the same effective level
    // give identical samples. Comparing whole vectors in the test below depends on that.
    std::array<std::uint8_t, 256> regs {};
    ToneChips chips (regs.data());
    chips.setClean (true);
    for (int r = 0x60; r < 0xe0; ++r)
        regs[(size_t) r] = 0; // target levels and per-voice offsets: the loudest
    for (int k = 0; k < 6; ++k)
    {
        regs[(size_t) (0xe0 + k)] = sensitivity;
        chips.writeHook (0xe0 + k);
    }
    regs[0xf0] = depth;
    regs[0x00] = 0x80;
    regs[0x01] = 0x40;
    chips.writeHook (0x01);
    regs[0xf1] = 0x01; // key on, voice 0
    chips.writeHook (0xf1);
    std::vector<float> out (4096);
    int count = 0;
    chips.clock (96 * (int) out.size(), out.data(), count, (int) out.size());
    return out;
}

// Root mean square in double precision; the vector must not be empty, as the sum is divided by its
// size.
double rmsOf (const std::vector<float>& x)
{
    double sum = 0.0;
    for (float s : x)
        sum += (double) s * s;
    return std::sqrt (sum / (double) x.size());
}
} // namespace

TEST (OpaltoneToneChips, AmplitudeModulationIsAddedInSixteenBits)
{
    // The level is current + (depth << (sensitivity >> 3)) in 16 bits, taken
    // as it is up to 4095 and as 4095 (silence) above. A sensitivity below 8
    // adds nothing; its low three bits are the rate scaling, 0 in every row.
    const auto plain = keyedVoice (0x00, 0xff);
    // 0x48 >> 3 is 9, and 1 << 9 adds 512 to the attenuation. The three ASSERTs then make the two
    // references usable: both sound, and they differ clearly in level, so a row that matched the
    // wrong one would fail.
    const auto quieter = keyedVoice (0x48, 0x01); // 1 << 9: 512 more, in range
    ASSERT_GT (rmsOf (plain), 1.0e-3);
    ASSERT_GT (rmsOf (quieter), 0.1 * rmsOf (plain));
    ASSERT_LT (rmsOf (quieter), 0.5 * rmsOf (plain));
    struct Row
    {
        const char* what;
        std::uint8_t sensitivity, depth;
        const std::vector<float>* same; // nullptr: silent
    };
    // The arithmetic of the rows, with the shift taken from the upper five bits: 0x58 gives 11 and
    // 0x20 << 11 is 0x10000, which is 0 in sixteen bits; 0x48 gives 9 and 0x81 << 9 is 0x10200,
    // which leaves 0x0200 or 512. 0x60 gives 12, and 4096 is the first level beyond the range.
    const Row rows[] = {
        { "1 << 16 wraps to 0", 0x80, 0x01, &plain },
        { "0x20 << 11 wraps to 0", 0x58, 0x20, &plain },
        { "0xff << 31 wraps to 0", 0xf8, 0xff, &plain },
        { "0x81 << 9 wraps to 512", 0x48, 0x81, &quieter },
        { "1 << 12 is past 4095", 0x60, 0x01, nullptr },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto out = keyedVoice (row.sensitivity, row.depth);
        // Exact equality of the samples is meant here: a wrapped sum is the same level, not a
        // similar one.
        if (row.same != nullptr)
            EXPECT_EQ (out, *row.same);
        else
            EXPECT_EQ (rmsOf (out), 0.0);
    }
}

TEST (OpaltoneLcd, AddressesStayInsideTheDisplayMemory)
{
    LcdController lcd;
    // A new controller shows blanks: the 80 cells of display memory hold spaces.
    const auto fresh = lcd.snapshot();
    for (int i = 0; i < 80; ++i)
        EXPECT_EQ (fresh[(size_t) i], 0x20);
    EXPECT_EQ (fresh[87], 1);

    lcd.instruction (0x38);
    // The second line begins at address 0x40, and 64 - 24 = 40 is its place in the 80 cells.
    // Address 0 of the first line stays 0.
    lcd.instruction (0xc0);
    EXPECT_EQ (lcd.addressCounter, 40);
    lcd.instruction (0x80);
    EXPECT_EQ (lcd.addressCounter, 0);
    lcd.instruction (0xff); // 0x7F - 24 = 103, past the memory
    lcd.data ('X');
    EXPECT_LE (lcd.addressCounter, 79);
    lcd.instruction (0x06);
    // 103 is the highest address of the second line and lands on the last cell, 79. Writing there
    // with the counter going up leaves it at 79, so a further write cannot run past the memory.
    lcd.instruction (0x80 + 0x67); // 103 - 24 = 79
    lcd.data ('Y');
    EXPECT_EQ (lcd.addressCounter, 79);
    // Now the counter goes down: a write at address 0 takes it round to 79 instead of below zero.
    lcd.instruction (0x04);
    lcd.instruction (0x80);
    lcd.data ('Z');
    EXPECT_EQ (lcd.addressCounter, 79);
    // 0x7F selects the last byte of the character memory, and the two cursor moves to the right
    // and the data write try to push the counter past 63.
    lcd.instruction (0x7f); // CGRAM 63
    lcd.instruction (0x14);
    lcd.instruction (0x14);
    lcd.data (0x1f);
    EXPECT_LE (lcd.addressCounter, 63);
    // Clearing fills the display memory with spaces but leaves the character memory selected,
    // which the second check fixes.
    lcd.instruction (0x01);
    EXPECT_EQ (lcd.ddram[0], 0x20);
    EXPECT_FALSE (lcd.ddramSelected);
}

// The time base in numbers, then its behaviour with a machine that makes no progress, then the
// queue's limit. The errors are drained between rates so that the exact text of the second setting
// can be compared.
TEST (OpaltoneRunLoop, CyclesPerBufferAndBoundedCalls)
{
    // Made, the engine has run no cycles and told nothing; its rate is 48 kHz
    // and its machine runs no cycle until a rate is set.
    MachineQueue queue;
    OpaltoneSynth synth (queue);
    EXPECT_EQ (synth.cyclesPerBuffer(), 0.0);
    EXPECT_EQ (synth.sampleRate(), 48000.0);
    // 48000 / 49096 = 0.97767639, the output rate over the chips' whole number of samples a
    // second.
    EXPECT_NEAR (synth.ratio(), 0.97767639, 1e-8);
    EXPECT_EQ (drain (synth.machine.errorRing), "");
    synth.setSampleRate (48000.0);
    // 1178312.5 cycles a second / 48000 * 128 frames = 3142.1667. At 44100 the same sum gives
    // 3420.0454.
    EXPECT_NEAR (synth.cyclesPerBuffer(), 3142.166667, 1e-6);
    EXPECT_NEAR (synth.ratio(), 0.97767639, 1e-8);
    drain (synth.machine.errorRing);
    synth.setSampleRate (44100.0);
    EXPECT_NEAR (synth.cyclesPerBuffer(), 3420.045351, 1e-6);
    EXPECT_EQ (drain (synth.machine.errorRing), "Sample Rate = 44100\ncpuCyclesPerBuf = 3420.045351\n");

    // An empty machine (memory all zero) runs undefined opcode 0x00 and traps
    // into it for ever: every call still ends, and always gives samples.
    synth.setSampleRate (48000.0);
    for (int i = 0; i < 20; ++i)
    {
        float* data = nullptr;
        // The trap costs no cycles, so the call cannot rely on the processor alone to use up its
        // budget. Even so it must give at least one sample, stay within its buffer and come back
        // with the budget spent.
        const long n = synth.runLoop (&data);
        EXPECT_GE (n, 1);
        EXPECT_LE (n, OpaltoneSynth::runBufferFrames);
        EXPECT_LE (synth.budget, 0.0);
    }
    EXPECT_GT (synth.machine.illegalOpcodes, 0u);

    // 1024 messages fit in the queue, the 1025th does not.
    MachineQueue q;
    for (int i = 0; i < MachineQueue::capacity; ++i)
        ASSERT_TRUE (q.send (machineMessage (160, i)));
    EXPECT_FALSE (q.send (machineMessage (160, 0)));
}

TEST (OpaltoneMachine, TestFirmwareBootsShowsHelloAndPlaysA4)
{
    RomStore store;
    EngineHost host (store);
    host.setSampleRate (48000.0);
    bootTestImage (store, host, opaltonetest::testFirmware());
    // An exact count of machine blocks. It changes with the firmware's start-up code or with the
    // cycle counts of the instructions it runs, so a difference here points at timing.
    EXPECT_EQ (host.lastBootBlocks(), 1446);

    EXPECT_TRUE (host.beginBlock());
    // Sixteen characters a line and the terminating zero.
    char line1[17], line2[17];
    host.getLcdText (line1, line2);
    EXPECT_EQ (juce::String (line1), "HELLO           ");
    // What the boot told on the error stream: the rate, the master tune as
    // it cleared the RAM and as it set it to 0.
    const auto told = host.takeErrors();
    EXPECT_TRUE (told.contains ("Sample Rate = 48000\ncpuCyclesPerBuf = 3142.166667\n")) << told;
    // Counts the occurrences by the length lost when they are removed: two lines of the text must
    // have gone.
    EXPECT_EQ (told.length() - told.replace ("Setting Master Tune 0x100\n", "").length(),
               2 * juce::String ("Setting Master Tune 0x100\n").length())
        << told;
    EXPECT_EQ (host.statusText(), "Emulator (firmware ROM)");

    const juce::uint8 noteOn[3] = { 0x90, 69, 100 };
    host.handleMidi (noteOn, 3);
    // Half a second at 48 kHz. The first 4800 samples, a tenth of a second, are left out of the
    // measurements so that the start of the note does not disturb the level and the zero
    // crossings.
    const auto out = renderMachine (host, 24000);
    const std::vector<float> tail (out.begin() + 4800, out.end());
    for (float s : out)
        ASSERT_TRUE (std::isfinite (s));
    EXPECT_GT (brimvale::test::rmsOf (tail, 0, tail.size()), 0.01);
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (tail, 48000.0), 440.0, 1.5);

    // The key up silences it.
    const juce::uint8 noteOff[3] = { 0x80, 69, 0 };
    host.handleMidi (noteOff, 3);
    const auto after = renderMachine (host, 24000);
    // The release gets the first quarter of a second; silence is asked of the second.
    EXPECT_LT (brimvale::test::rmsOf (after, 12000, 24000), 1e-4);

    // A note on another channel than the machine's reaches the firmware as
    // serial MIDI, and it plays that too.
    const juce::uint8 serialOn[3] = { 0x93, 81, 100 };
    host.handleMidi (serialOn, 3);
    const auto serial = renderMachine (host, 24000);
    const std::vector<float> serialTail (serial.begin() + 4800, serial.end());
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (serialTail, 48000.0), 880.0, 3.0);

    // A block the converter cannot make (a rate past 256 times the chips')
    // is told, and the engine's buffer keeps what it held: the last block
    // made comes again, without a gain of its own.
    host.takeErrors();
    // 2.0e7 over the chips' 49096 samples a second is a ratio of about 407.
    host.setSampleRate (2.0e7);
    // The three renderings above took 72000 samples, which is 562 and a half blocks of 128. So 64
    // samples of a block already made come first, and the repeated blocks start after them. A
    // change to the lengths rendered above moves this offset.
    const auto kept = renderMachine (host, 64 + 4 * OpaltoneSynth::blockFrames);
    const std::vector<float> first (kept.begin() + 64, kept.begin() + 64 + OpaltoneSynth::blockFrames);
    EXPECT_GT (brimvale::test::rmsOf (first, 0, first.size()), 0.01);
    for (int block = 1; block < 4; ++block)
        EXPECT_TRUE (std::equal (first.begin(), first.end(), kept.begin() + 64 + block * OpaltoneSynth::blockFrames))
            << "block " << block;
    EXPECT_TRUE (host.takeErrors().contains ("src_callback_read: short output (0 != 128)\n"));
}

TEST (OpaltoneMachine, AKeyNumberPastTheTopReachesTheMachineAsKey127)
{
    // 0xC5 carries 69 in its low seven bits: taken as key 127 (beyond the
    // keyboard, so dropped) it neither starts nor stops the A4.
    RomStore store;
    EngineHost host (store);
    host.setSampleRate (48000.0);
    bootTestImage (store, host, opaltonetest::testFirmware());
    // Renders 0.3 seconds and measures the last 0.2. Each call moves the machine on, so the order
    // of the checks below is part of the test.
    const auto level = [&] {
        const auto out = renderMachine (host, 14400);
        return brimvale::test::rmsOf (out, 4800, out.size());
    };
    const juce::uint8 highOn[3] = { 0x90, 0xc5, 100 }, on[3] = { 0x90, 69, 100 }, highOff[3] = { 0x80, 0xc5, 0 };
    host.handleMidi (highOn, 3);
    EXPECT_LT (level(), 1e-4) << "no key went down";
    host.handleMidi (on, 3);
    EXPECT_GT (level(), 0.01);
    // A key up for 0xC5 that was masked to seven bits would release key 69 and silence the A4.
    host.handleMidi (highOff, 3);
    const auto out = renderMachine (host, 24000);
    const std::vector<float> tail (out.begin() + 4800, out.end());
    EXPECT_GT (brimvale::test::rmsOf (tail, 0, tail.size()), 0.01) << "the A4 is still held";
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (tail, 48000.0), 440.0, 1.5);
}

TEST (OpaltoneMachine, CraftedImagesRunInBoundedTimeAndAreCounted)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> image;
        std::function<void (const Opaltone&)> check;
    };
    using opaltonetest::craftedFirmware;
    const Case cases[] = {
        { "trap vector into undefined opcodes", craftedFirmware ({ 0x00 }, { { 0xffee, 0xc000 } }),
          [] (const Opaltone& m) { EXPECT_GT (m.illegalOpcodes, 1000u); } },
        { "WAI with no interrupt", craftedFirmware ({ 0x0f, 0x3e }),
          [] (const Opaltone& m) { EXPECT_TRUE (m.halted); } },
        { "SLP with no interrupt", craftedFirmware ({ 0x0f, 0x1a }),
          [] (const Opaltone& m) { EXPECT_TRUE (m.halted); } },
        // The store lands: its first opcode becomes 0x55, an undefined
        // opcode it then runs into (and its traps' stack sweeps on).
        { "stores into its own code", craftedFirmware ({ 0x86, 0x55, 0xb7, 0xc0, 0x00, 0x20, 0xf9 }),
          [] (const Opaltone& m) { EXPECT_GT (m.illegalOpcodes, 1000u); } },
        { "operand word at 0xFFFF", craftedFirmware ({ 0xfe, 0xff, 0xff, 0xdc, 0xff, 0x20, 0xf9 }),
          [] (const Opaltone& m) { EXPECT_EQ (m.IX, (std::uint16_t) (m.memory[0xffff] << 8 | m.memory[0])); } },
        { "the stack in the firmware's RAM", craftedFirmware ({ 0x8e, 0x20, 0x00, 0x01, 0x20, 0xfd }),
          [] (const Opaltone& m) { EXPECT_GT (m.stackFaults, 1000u); } },
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.name);
        MachineQueue queue;
        OpaltoneSynth synth (queue);
        synth.setSampleRate (48000.0);
        // The image is copied in before reset(), which takes the start address from the vector at
        // the image's end. It has to fit between 0xC000 and the top of memory.
        std::copy (test.image.begin(), test.image.end(), synth.machine.memory.begin() + 0xc000);
        synth.machine.reset();
        for (int block = 0; block < 40; ++block)
        {
            synth.render();
            for (int i = 0; i < OpaltoneSynth::blockFrames; ++i)
                ASSERT_TRUE (std::isfinite (synth.output()[i]));
        }
        // The converter got its full number of samples for each of the 40 blocks, even from a
        // halted or trapping processor.
        EXPECT_EQ (synth.shortBlocks, 0u);
        test.check (synth.machine);
    }

    // The faults are told, each once however often it happens: an undefined
    // opcode at its address on the error stream, a stack pointer inside the
    // RAM on the standard output.
    const struct
    {
        std::vector<std::uint8_t> image;
        bool errorStream;
        // The whole of what the chosen ring holds after the run, so a line told twice fails as
        // well as one not told.
        const char* told;
    } told[] = {
        // Each trap sets its stack again, so its pushes land in the same RAM.
        { craftedFirmware ({ 0x8e, 0x1f, 0xff, 0x00 }, { { 0xffee, 0xc000 } }), true, "Illegal opcode 00 PC=C004\n" },
        { craftedFirmware ({ 0x8e, 0x20, 0x00, 0x01, 0x20, 0xfd }), false, "Stack smashed 0x2000\n" },
    };
    for (const auto& t : told)
    {
        MachineQueue queue;
        OpaltoneSynth synth (queue);
        synth.setSampleRate (48000.0);
        std::copy (t.image.begin(), t.image.end(), synth.machine.memory.begin() + 0xc000);
        synth.machine.reset();
        // Setting the sample rate has told its own lines on the error stream; they go before the
        // faults are looked for.
        drain (synth.machine.errorRing);
        for (int block = 0; block < 40; ++block)
            synth.render();
        EXPECT_EQ (drain (t.errorStream ? synth.machine.errorRing : synth.machine.diagnosticRing), t.told);
    }
}

// The status says the machine is ready as soon as its boot has ended, before
// any block has taken it over and however long none runs; for a second image
// too, while the first image's machine still plays.
TEST (OpaltoneMachine, TheStatusReadsReadyOnceTheBootHasEnded)
{
    RomStore store;
    EngineHost host (store);
    juce::String error;
    const auto first = opaltonetest::testFirmware();
    ASSERT_TRUE (store.loadFirmware (first.data(), first.size(), "/firmware/test.bin", error)) << error;
    host.start();
    EXPECT_EQ (host.statusText(), "Emulator (booting...)");
    host.waitForBoot();
    EXPECT_EQ (host.statusText(), "Emulator (firmware ROM)") << "no block has run";
    // After collect() the status can no longer lean on a boot thread being there, so it is read
    // again.
    host.collect();
    EXPECT_EQ (host.statusText(), "Emulator (firmware ROM)") << "the boot thread is joined, still no block";
    ASSERT_TRUE (host.beginBlock());
    EXPECT_EQ (host.statusText(), "Emulator (firmware ROM)");

    // The new text has the same length as the old, so the code and addresses of the image stay as
    // they are and just the display differs.
    auto second = first; // another display text
    for (size_t i = 0; i + 5 < second.size(); ++i)
        if (std::equal (second.begin() + (long) i, second.begin() + (long) i + 5, "HELLO"))
            std::copy_n ("WORLD", 5, second.begin() + (long) i);
    ASSERT_TRUE (store.loadFirmware (second.data(), second.size(), "/firmware/second.bin", error)) << error;
    host.start();
    // A first machine is ready and could play, yet the status speaks of the image being booted.
    EXPECT_EQ (host.statusText(), "Emulator (booting...)");
    host.waitForBoot();
    host.collect();
    EXPECT_EQ (host.statusText(), "Emulator (firmware ROM)") << "the second machine is ready, not yet playing";
}

TEST (OpaltoneMachine, ASecondImageBootsItsOwnMachineAndDestroyingDuringTheBootReturnsAtOnce)
{
    RomStore store;
    EngineHost host (store);
    bootTestImage (store, host, opaltonetest::testFirmware());
    // Kept for the last check of this test, which shows that block 10 comes well before the end of
    // a full boot.
    const int fullBootBlocks = host.lastBootBlocks();
    ASSERT_TRUE (host.beginBlock());
    // Used for comparison, before collect() is called, and not dereferenced.
    auto* first = host.liveMachine();

    // Another image (a different display text) boots a machine of its own;
    // the first plays until it is ready.
    auto second = opaltonetest::testFirmware();
    for (size_t i = 0; i + 5 < second.size(); ++i)
        if (std::equal (second.begin() + (long) i, second.begin() + (long) i + 5, "HELLO"))
            std::copy_n ("WORLD", 5, second.begin() + (long) i);
    juce::String error;
    ASSERT_TRUE (store.loadFirmware (second.data(), second.size(), "/firmware/second.bin", error));
    host.start();
    EXPECT_EQ (host.statusText(), "Emulator (booting...)");
    host.waitForBoot();
    ASSERT_TRUE (host.beginBlock());
    EXPECT_NE (host.liveMachine(), first);
    host.collect();
    char line1[17], line2[17];
    float scratch[128];
    // A block is rendered before the text is read, so the display is the second machine's after it
    // has been playing.
    host.render (scratch, 128);
    host.getLcdText (line1, line2);
    EXPECT_EQ (juce::String (line1).trim(), "WORLD");
    EXPECT_EQ (host.statusText(), "Emulator (firmware ROM)");

    // Unloading switches to the native side; the same image again plays at once.
    store.unloadFirmware();
    host.start();
    // False means that no emulated machine renders. In contrast to the first load there is no
    // waitForBoot() after the reload below: beginBlock() must succeed straight away, so the
    // machine booted for this image has been kept.
    EXPECT_FALSE (host.beginBlock());
    ASSERT_TRUE (store.loadFirmware (second.data(), second.size(), "/firmware/second.bin", error));
    host.start();
    EXPECT_TRUE (host.beginBlock());

    // A host destroyed while it boots stops the boot within a machine block.
    RomStore other;
    ASSERT_TRUE (other.loadFirmware (second.data(), second.size(), "/firmware/second.bin", error));
    // The boot is held at its tenth block until the destruction has begun:
    // it runs no further block.
    std::atomic<int> blocksRun { 0 };
    std::atomic<bool> held { false };
    {
        EngineHost doomed (other);
        // The steps depend on each other: the hook reports block 10 and waits, the test sees
        // `held` and leaves the scope, the destructor asks the boot to stop, and the hook then
        // returns. If an eleventh block ran after that, `blocksRun` would show it.
        doomed.afterBootBlockForTests = [&] (int blocks) {
            blocksRun = blocks;
            if (blocks == 10)
            {
                held = true;
                EXPECT_TRUE (brimvale::test::waitUntil ([&doomed] { return doomed.isBootBeingStopped(); }));
            }
        };
        doomed.start();
        ASSERT_TRUE (brimvale::test::waitUntil ([&held] { return held.load(); }));
    }
    EXPECT_EQ (blocksRun.load(), 10);
    // If a whole boot took ten blocks or fewer, stopping at the tenth would prove nothing.
    EXPECT_GT (fullBootBlocks, 10);
}

TEST (OpaltoneRunLoop, MessagesAndTheMidiMapping)
{
    MachineQueue queue;
    OpaltoneSynth synth (queue);
    synth.setSampleRate (48000.0);
    auto& m = synth.machine;
    const auto runOnce = [&] {
        float* data = nullptr;
        synth.runLoop (&data);
    };

    // Pedals set their switch bits; a key message is latched with 128 - velocity.
    queue.send (machineMessage (42, 127));
    runOnce();
    EXPECT_EQ (m.memory[0x2802] & 0x01, 0x01);
    queue.send (machineMessage (42, 0));
    runOnce();
    EXPECT_EQ (m.memory[0x2802] & 0x01, 0x00);
    queue.send (machineMessage (160, 100));
    runOnce();
    EXPECT_TRUE (m.eventPending);
    EXPECT_EQ (m.eventType, 160);
    // 128 - 100 = 28, so a harder key press gives a smaller value.
    EXPECT_EQ (m.eventValue, 28);
    // There is no firmware here to acknowledge the event, so the latch is freed by hand.
    m.eventPending = false;

    MachineMessage out = 0;
    while (queue.receive (out))
    {
    }
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> midi;
        std::vector<MachineMessage> events;
        int serialBytes;
    };
    // Keys start at type 159 for note 36, so note 60 is 159 + 24 = 183. The 61 keys end at note
    // 96, which makes 35 and 97 the nearest notes outside: on the machine's own channel such a
    // note is dropped, on another it goes out as serial bytes.
    const Case cases[] = {
        { "note on, velocity 0 is a key up", { 0x90, 60, 0 }, { machineMessage (183, 0) }, 0 },
        { "note 35 is dropped", { 0x90, 35, 100 }, {}, 0 },
        { "note 97 on another channel goes out as MIDI", { 0x92, 97, 100 }, {}, 3 },
        { "modulation wheel", { 0xb0, 1, 64 }, { machineMessage (146, 64) }, 0 },
        { "pitch bend takes the high byte", { 0xe0, 0x11, 0x50 }, { machineMessage (145, 0x50) }, 0 },
        { "controller 7 reaches the firmware as MIDI", { 0xb0, 7, 100 }, {}, 3 },
        { "SysEx goes out as MIDI", { 0xf0, 0x43, 0x10, 0x08, 64, 1, 0xf7 }, {}, 7 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The bytes waiting add up over the rows because no block runs between them, so each row
        // is judged by the difference.
        const int before = m.midiInputWaiting();
        synth.handleMidi (c.midi.data(), (int) c.midi.size());
        std::vector<MachineMessage> got;
        while (queue.receive (out))
            got.push_back (out);
        EXPECT_EQ (got, c.events);
        EXPECT_EQ (m.midiInputWaiting() - before, c.serialBytes);
    }
    EXPECT_FALSE (m.chips.isClean());
    char nothing[16];
    EXPECT_EQ (m.diagnosticRing.read (nothing, 16), 0);

    // 98 on the machine's channel switches the chips' clean mode and says
    // so; 99 on any channel writes the dump; neither is MIDI. On another
    // channel 98 is MIDI.
    const struct
    {
        std::vector<std::uint8_t> midi;
        bool clean;
        const char* said;
        int serialBytes;
    } diagnostics[] = {
        { { 0xb0, 98, 127 }, true, "clean=1\n", 0 },
        { { 0xb0, 98, 0 }, false, "clean=0\n", 0 },
        { { 0xb0, 98, 1 }, true, "clean=1\n", 0 },
        { { 0xb3, 98, 0 }, true, "", 3 },
        { { 0xb0, 99, 5 }, true, "\nV= 0 0x", 0 },
        { { 0xbc, 99, 0 }, true, "\nV= 0 0x", 0 },
    };
    for (const auto& c : diagnostics)
    {
        SCOPED_TRACE (juce::String::toHexString (c.midi.data(), (int) c.midi.size()).toStdString());
        const int before = m.midiInputWaiting();
        synth.handleMidi (c.midi.data(), (int) c.midi.size());
        EXPECT_FALSE (queue.receive (out)) << "no event for the firmware";
        EXPECT_EQ (m.midiInputWaiting() - before, c.serialBytes);
        EXPECT_EQ (m.chips.isClean(), c.clean);
        char text[8192] {};
        const auto said = juce::String (text, (size_t) m.diagnosticRing.read (text, (int) sizeof (text) - 1));
        // Any text starts with an empty one, so a row that expects silence also needs the
        // comparison of emptiness.
        EXPECT_TRUE (said.startsWith (c.said) && (said.isEmpty() == juce::String (c.said).isEmpty())) << said;
    }

    // All notes off: a key-up for each of the 61 keys, down or not, a line
    // on the error stream, and the message itself for the firmware.
    drain (m.errorRing);
    const std::uint8_t down60[] = { 0x90, 60, 100 }, down72[] = { 0x90, 72, 100 }, allOff[] = { 0xb0, 123, 0 };
    synth.handleMidi (down60, 3);
    synth.handleMidi (down72, 3);
    const int waiting = m.midiInputWaiting();
    synth.handleMidi (allOff, 3);
    EXPECT_EQ (m.midiInputWaiting() - waiting, 3);
    std::vector<MachineMessage> got;
    while (queue.receive (out))
        got.push_back (out);
    // The two key-down events sent before are still in the queue and come first; the 61 key-ups
    // follow in order from type 159 to 219.
    ASSERT_EQ (got.size(), 2u + 61u);
    for (int k = 0; k < 61; ++k)
        EXPECT_EQ (got[(size_t) (2 + k)], machineMessage (159 + k, 0)) << k;
    EXPECT_EQ (drain (m.errorRing), "all notes off\n");

    // A MIDI input ring filled by nobody's reading overflows, says so and
    // reads as empty.
    std::vector<std::uint8_t> flood ((size_t) Opaltone::ringBytes - m.midiInputWaiting(), 0xf8);
    m.midiInput (flood.data(), (int) flood.size());
    EXPECT_EQ (m.midiInputWaiting(), 0);
    EXPECT_EQ (drain (m.errorRing), "MidiBuffer overflow\n");
}

TEST (OpaltoneMachine, ControllerNinetyEightOnTheReceiveChannelSwitchesTheCleanSound)
{
    // Three machines on our test image play the same A4. One is left alone,
    // one gets controller 98 on another channel (the firmware's MIDI), one on
    // its receive channel (the chips' clean mode: no quantisation, no filter).
    struct Rig
    {
        RomStore store;
        EngineHost host { store };
    };
    Rig rigs[3];
    const juce::uint8 noteOn[3] = { 0x90, 69, 100 }, cleanOn[3] = { 0xb0, 98, 127 }, cleanOff[3] = { 0xb0, 98, 0 },
                      otherChannel[3] = { 0xb3, 98, 127 };
    // The rigs go through the same calls with the same lengths, so their machines are in the same
    // state when the controllers are sent. The sample-for-sample comparison below depends on this.
    for (auto& r : rigs)
    {
        r.host.setSampleRate (48000.0);
        bootTestImage (r.store, r.host, opaltonetest::testFirmware());
        ASSERT_TRUE (r.host.beginBlock());
        r.host.handleMidi (noteOn, 3);
        renderMachine (r.host, 9600);
    }
    auto& plain = rigs[0].host;
    auto& asMidi = rigs[1].host;
    auto& clean = rigs[2].host;
    asMidi.handleMidi (otherChannel, 3);
    clean.handleMidi (cleanOn, 3);
    const auto reference = renderMachine (plain, 9600);
    const auto passedOn = renderMachine (asMidi, 9600);
    const auto cleaned = renderMachine (clean, 9600);
    EXPECT_FALSE (asMidi.liveMachine()->synth.machine.chips.isClean());
    EXPECT_EQ (asMidi.liveMachine()->synth.machine.midiInputWaiting(), 0) << "the firmware took the bytes";
    // Exact equality: the firmware spent some time reading the three bytes, and not one sample may
    // differ for it.
    EXPECT_EQ (passedOn, reference) << "as MIDI it changes nothing else";
    EXPECT_TRUE (clean.liveMachine()->synth.machine.chips.isClean());
    double difference = 0.0;
    // The mean absolute difference, since the two sounds have the same pitch and may be close in
    // level.
    for (size_t i = 0; i < reference.size(); ++i)
        difference += std::abs (cleaned[i] - reference[i]);
    EXPECT_GT (difference / (double) reference.size(), 1.0e-3) << "the clean output is another sound";
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (cleaned, 48000.0), 440.0, 1.5) << "of the same note";
    EXPECT_EQ (clean.takeDiagnostics(), "clean=1\n");

    // Off again, the filtered, quantised sound comes back.
    clean.handleMidi (cleanOff, 3);
    // Both machines run on for the same 9600 samples, so the filter can settle after the switch.
    // It starts from another state than in the untouched machine, hence a tolerance below in place
    // of equality.
    renderMachine (plain, 9600);
    renderMachine (clean, 9600);
    const auto laterReference = renderMachine (plain, 4800);
    const auto back = renderMachine (clean, 4800);
    EXPECT_FALSE (clean.liveMachine()->synth.machine.chips.isClean());
    for (size_t i = 0; i < back.size(); ++i)
        ASSERT_NEAR (back[i], laterReference[i], 1.0e-4) << i;
    EXPECT_EQ (clean.takeDiagnostics(), "clean=0\n");
}

TEST (OpaltoneMachine, FunctionSettingsReachTheMachinesRam)
{
    RomStore store;
    EngineHost host (store);
    bootTestImage (store, host, opaltonetest::testFirmware());
    ASSERT_TRUE (host.beginBlock());
    float scratch[128];
    host.render (scratch, 128); // primes: voice, buttons, every setting
    auto& memory = host.liveMachine()->synth.machine.memory;
    host.takeErrors();
    // The word is 256 plus the tune: -256 gives 0x000, 0 gives 0x100 and 255 gives 0x1FF. The host
    // limits 999 to 255 before it reaches the machine. The last row repeats the setting before it
    // and so must tell nothing.
    const struct
    {
        int tune, high, low;
        const char* told;
    } cases[] = { { -256, 0x00, 0x00, "Setting Master Tune 0x000\n" },
                  { 255, 0x01, 0xff, "Setting Master Tune 0x1FF\n" },
                  { 0, 0x01, 0x00, "Setting Master Tune 0x100\n" },
                  { 999, 0x01, 0xff, "Setting Master Tune 0x1FF\n" },
                  { 999, 0x01, 0xff, "" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tune);
        FunctionSettings s;
        s.masterTune = c.tune;
        host.setFunctionSettings (s);
        EXPECT_EQ (memory[0x2311], c.high);
        EXPECT_EQ (memory[0x2312], c.low);
        EXPECT_EQ (host.takeErrors(), c.told) << "told once per change";
    }
    // The LED digits' segment bytes follow the machine after each block.
    memory[0x280e] = 0x3f;
    memory[0x280f] = 0x06;
    host.render (scratch, 128);
    EXPECT_EQ (host.ledDigits(), (std::array<std::uint8_t, 2> { 0x3f, 0x06 }));
    // A host that has not been started.
    EXPECT_EQ (EngineHost (store).ledDigits(), (std::array<std::uint8_t, 2> { 0xff, 0xff })) << "dark at first";

    // The voice is written into internal voice 1 for the firmware to read.
    auto voice = oplt::starterBank();
    oplt::Voice v;
    oplt::unpackVoice (voice.data() + 5 * 128, v);
    host.setVoice (v);
    juce::uint8 packed[128];
    oplt::packVoice (v, packed);
    EXPECT_TRUE (std::equal (packed, packed + 128, memory.begin() + 0x1000));
}

TEST (OpaltoneMidiOut, TheStreamParserCutsWholeMessages)
{
    using Bytes = std::vector<std::uint8_t>;
    // take() says true on the byte that completes a message, and the bytes are copied out there
    // and then, before the next one is taken. The parser comes in by reference, so an unfinished
    // message carries over to the following call.
    const auto parse = [] (MidiStreamParser& parser, const Bytes& in) {
        std::vector<Bytes> out;
        for (auto b : in)
            if (parser.take (b))
                out.emplace_back (parser.message(), parser.message() + parser.size());
        return out;
    };
    const struct
    {
        const char* what;
        Bytes in;
        std::vector<Bytes> out;
    } cases[] = {
        { "a note on; data bytes after it have no status of their own",
          { 0x90, 60, 100, 62, 90, 64, 0 },
          { { 0x90, 60, 100 } } },
        { "program change and channel pressure take one data byte",
          { 0xc3, 5, 6, 0xd1, 7 },
          { { 0xc3, 5 }, { 0xd1, 7 } } },
        { "system exclusive",
          { 0xf0, 0x43, 0x10, 0x00, 0x7d, 0x0e, 0xf7 },
          { { 0xf0, 0x43, 0x10, 0x00, 0x7d, 0x0e, 0xf7 } } },
        { "real-time bytes are ignored, inside a message or between two",
          { 0xf8, 0x90, 0xf8, 60, 0xfe, 100, 0xff, 0xf0, 1, 0xf8, 2, 0xfa, 0xf7, 0xfc },
          { { 0x90, 60, 100 }, { 0xf0, 1, 2, 0xf7 } } },
        { "system common messages are ignored with their data",
          { 0xf2, 1, 2, 0xf1, 3, 0xf3, 4, 0xf6, 0xb0, 7, 100 },
          { { 0xb0, 7, 100 } } },
        { "status bytes inside system exclusive are ignored",
          { 0xf0, 1, 2, 0x80, 60, 0xf2, 0xf7 },
          { { 0xf0, 1, 2, 60, 0xf7 } } },
        { "a status byte is never a data byte: it drops the unfinished message",
          { 0x90, 60, 0x80, 61, 0, 0xe0, 0xf6, 1, 2 },
          { { 0x80, 61, 0 } } },
        { "data with no status, stray end bytes, undefined ones", { 5, 6, 0xf7, 0xf4, 0xf5, 7 }, {} },
    };
    for (const auto& c : cases)
    {
        MidiStreamParser parser;
        EXPECT_EQ (parse (parser, c.in), c.out) << c.what;
    }

    // A message split between two calls is kept for the second.
    MidiStreamParser split;
    EXPECT_TRUE (parse (split, { 0xf0, 0x43 }).empty());
    // The second call ends the system exclusive and starts a note off that lacks its last byte;
    // the third call brings that byte.
    EXPECT_EQ (parse (split, { 0x10, 0xf7, 0x80, 60 }), (std::vector<Bytes> { { 0xf0, 0x43, 0x10, 0xf7 } }));
    EXPECT_EQ (parse (split, { 0 }), (std::vector<Bytes> { { 0x80, 60, 0 } }));

    // The longest system exclusive is handed on at its size; the rest has no
    // status until the next message starts.
    MidiStreamParser longest;
    // 0xF0 and 4999 data bytes, then the end byte and a short note on. The message is given out
    // when it reaches maxMessage, the bytes after it are dropped as data without a status, and so
    // is the 0xF7, which leaves two messages.
    Bytes huge (5000, 0x11);
    huge[0] = 0xf0;
    huge.insert (huge.end(), { 0xf7, 0x90, 60, 1 });
    const auto cut = parse (longest, huge);
    ASSERT_EQ (cut.size(), 2u);
    EXPECT_EQ ((int) cut[0].size(), MidiStreamParser::maxMessage);
    EXPECT_EQ (cut[0].front(), 0xf0);
    EXPECT_EQ (cut[1], (Bytes { 0x90, 60, 1 }));
}

namespace
{
// Gives the lines that end in a newline. Empty ones are kept, and text after the last newline is
// left out, so a line cut short would be missing from the count.
std::vector<std::string> linesOf (const std::string& text)
{
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at; (at = text.find ('\n', from)) != std::string::npos; from = at + 1)
        lines.push_back (text.substr (from, at - from));
    return lines;
}
} // namespace

TEST (OpaltoneDiagnostics, TheDumpShowsTheChipsAndTheFirmwareTables)
{
    MachineQueue queue;
    // No instruction runs in this test: the cells are filled by hand and the dump reads them.
    // Cells not written here show their starting values, 0xFF in the chip registers checked and 0
    // in the firmware's tables.
    Opaltone m (queue);
    auto& mem = m.memory;
    mem[0x3000] = 0x12;
    // The dump shows 0x1235 >> 2 = 0x048D as the pitch and bit 0 as R.
    mem[0x3001] = 0x35; // voice 0 pitch 0x1235
    mem[0x2140] = 0xab;
    mem[0x2141] = 0xcd;
    for (int k = 0; k < 6; ++k)
        mem[(size_t) (0x3080 + 16 * k)] = (std::uint8_t) (k + 1);
    // Operators are counted down from 6, so the register at index 1 belongs to operator 5 and
    // index 0 to operator 6.
    mem[0x3031] = 0x0a; // operator 5's detune
    mem[0x3022] = 0x40;
    mem[0x3023] = 0x01;
    // The scaling is the low three bits and the sensitivity what lies above: 0x2B is 5 * 8 + 3.
    mem[0x30e1] = 0x2b; // sensitivity 5, scaling 3
    for (int i = 0; i < 4; ++i)
    {
        mem[(size_t) (0x3044 + i)] = (std::uint8_t) (0x10 + i);
        mem[(size_t) (0x3064 + i)] = (std::uint8_t) (0x20 + i);
    }
    mem[0x30f0] = 0x1f;
    // 0x0B is voice 2 in the upper bits with both the off bit (2) and the on bit (1) set.
    mem[0x30f1] = 0x0b;
    mem[0x30f2] = 0x01;
    mem[0x30f3] = 0x02;
    mem[0x0081] = 0x3c;
    mem[0x009d] = 0x21;
    mem[0x009e] = 0x43;
    mem[0x2311] = 0x01;
    mem[0x2804] = 0x10;
    // 0xFF holds the algorithm 31 in its upper five bits and the feedback 7 in the lower three.
    mem[0x2805] = 0xff;
    mem[0x20b0] = 0xbe;
    mem[0x20b1] = 0xef;
    mem[0x2168] = 0x85;
    m.diagnosticDump();
    const auto lines = linesOf (drain (m.diagnosticRing));
    // An empty line, 16 voices, two groups of 6 operators and 8 single lines, 37 in total.
    ASSERT_EQ (lines.size(), 1u + 16 + 6 + 6 + 8);
    const std::pair<size_t, const char*> expected[] = {
        { 0, "" },
        { 1, "V= 0 0x1235 VOICE_PITCH=0x048D R=1 EG=ABCD EGS_OP_LEVELS= 01 02 03 04 05 06" },
        { 16, "V=15 0xFFFF VOICE_PITCH=0x3FFF R=1 EG=0000 EGS_OP_LEVELS= FF FF FF FF FF FF" },
        { 17, "OP=6 OP_DETUNE=FF OP_PITCH=0xFFFF SENS=1F SCALING=07 " },
        { 18, "OP=5 OP_DETUNE=0A OP_PITCH=0x4001 SENS=05 SCALING=03 " },
        { 24, "OP=5 EGS_OP_EG_RATES= 10 11 12 13 EGS_OP_EG_LEVELS= 20 21 22 23 " },
        { 29, "AMP_MOD=0x1F (31)" },
        { 30, "VOICE_EVENTS=02 OFF=2 ON=1" },
        { 31, "PITCH_MOD=0x0102" },
        { 32, "M_NOTE_KEY=0x3C PITCH=0x2143" },
        { 33, "MASTER_TUNE=0x0100" },
        { 34, "ALGORITHM Mode=0x10 Alg=31 Fbk=7" },
        { 35, "M_VOICE_STATUS: BEEF 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 " },
        { 36, "M_KEY_EVENT:    1 05 0 00 0 00 0 00 0 00 0 00 0 00 0 00 0 00 0 00 0 00 0 00 0 00 0 00 0 00 0 00 " },
    };
    for (const auto& [line, text] : expected)
        EXPECT_EQ (lines[line], text) << line;

    // A ring that cannot take a whole dump keeps what it has, counted, never cut.
    int written = 0;
    // Dumps are added until one is refused. The limit of 100 ends the loop if the ring should
    // never report a drop.
    while (m.diagnosticRing.dropped() == 0 && written < 100)
    {
        m.diagnosticDump();
        ++written;
    }
    EXPECT_GT (written, 1);
    EXPECT_EQ (m.diagnosticRing.dropped(), 1u);
    const auto kept = drain (m.diagnosticRing);
    // The last dump was the one refused, so the others are there with all their lines. A dump goes
    // in whole or not at all.
    EXPECT_EQ (linesOf (kept).size(), (size_t) (written - 1) * lines.size());
}

TEST (OpaltoneDiagnostics, TheTraceLineShowsTheStepJustRun)
{
    Core core ({ 0x86, 0x5a }); // LDAA #$5A
    DiagnosticRing ring;
    // Without a ring the call has to return without touching anything.
    core.cpu.trace();           // no ring: nothing happens
    core.cpu.diagnostics = &ring;
    core.cpu.IX = 0x1234;
    core.cpu.step();
    core.cpu.trace();
    // The first field is the cycle count in hexadecimal, 2 for the immediate load. PC is already
    // past the instruction at 0x0202, while `inst` and OP are those of the step that ran.
    EXPECT_EQ (drain (ring), "0000000000000002 inst=86 ldaa im OP=5A OP2=0000 ADDR=0000 A=5A B=00 CCR=000000 SP=01FF "
                             "IX=1234 PC=0202 ");
}

namespace
{
// The converter's output before the gain stage: a second machine's run loop
// fed through a converter of our own, made the way the engine makes its.
struct UngainedOutput
{
    MachineQueue queue;
    OpaltoneSynth synth { queue };
    SRC_STATE* converter = nullptr;
    std::array<float, OpaltoneSynth::blockFrames> block {};

    UngainedOutput()
    {
        int error = 0;
        // The lambda captures nothing, as the library takes a plain function pointer; the object
        // comes back through the `self` argument. One channel, so frames and samples are the same
        // number. A failure leaves a null pointer, which the test checks before it renders.
        converter = src_callback_new (
            [] (void* self, float** data) { return static_cast<UngainedOutput*> (self)->synth.runLoop (data); },
            SRC_SINC_FASTEST, 1, &error, this);
    }
    ~UngainedOutput() { src_delete (converter); }
    // Asks for the same frames at the same ratio as the engine does for itself, which keeps the
    // two outputs in step sample by sample.
    void render() { ASSERT_EQ (src_callback_read (converter, synth.ratio(), OpaltoneSynth::blockFrames, block.data()), OpaltoneSynth::blockFrames); }
};
} // namespace

TEST (OpaltoneSynthOutput, TheGainFollowsTheDacVolumeAndExpressionThroughItsSmoothing)
{
    // Two machines on our test image play the same A4: one through the
    // engine's own gain stage, one without it.
    MachineQueue queue;
    OpaltoneSynth synth (queue);
    UngainedOutput plain;
    ASSERT_NE (plain.converter, nullptr);
    const auto image = opaltonetest::testFirmware();
    for (auto* s : { &synth, &plain.synth })
    {
        s->setSampleRate (48000.0);
        std::copy (image.begin(), image.end(), s->machine.memory.begin() + 0xc000);
        s->machine.reset();
    }
    // Both render the same number of blocks each time. If one ran a block more, the samples
    // compared in expectBlock would belong to different moments of the note.
    const auto both = [&] (int blocks) {
        for (int b = 0; b < blocks; ++b)
        {
            synth.render();
            plain.render();
        }
    };
    // The firmware took 1446 blocks to boot in the test above, so after 1500 it is ready for the
    // note.
    both (1500);
    const std::uint8_t noteOn[3] = { 0x90, 69, 100 };
    synth.handleMidi (noteOn, 3);
    plain.synth.handleMidi (noteOn, 3);
    both (200);

    constexpr double factor = 0.68179283; // 2^0.75 - 1
    const double c = 1.0 - std::exp (-2.0 * M_PI * 10.6 / 48000.0);
    // `gainAt` gives the expected gain for each sample of the block just rendered. The tolerance
    // grows with the sample because both sides are floats, and the level check guards against a
    // silent block, which would agree with any gain.
    const auto expectBlock = [&] (const std::function<double (int)>& gainAt, const char* what) {
        double level = 0.0;
        for (int i = 0; i < OpaltoneSynth::blockFrames; ++i)
        {
            const double x = plain.block[(size_t) i];
            level = std::max (level, std::abs (x));
            ASSERT_NEAR (synth.output()[i], x * gainAt (i) * factor, 1.0e-6 + 2.0e-5 * std::abs (x)) << what << " at " << i;
        }
        ASSERT_GT (level, 0.01) << what << ": the note sounds";
    };
    // At rest (DAC volume 7, no expression) the gain has settled at 1.
    both (1);
    expectBlock ([] (int) { return 1.0; }, "at rest");

    // A new DAC volume glides there as a one-pole at 10.6 Hz, sample by sample.
    synth.machine.dacVolume = 3;
    both (1);
    const double target = 0.54070979;
    // Sample i has seen i + 1 steps, each leaving 1 - c of the distance to the target. c is about
    // 0.00139, so after the block's 128 samples some 84 percent of the distance from 1 to 0.5407
    // remains and the gain is near 0.925.
    expectBlock ([&] (int i) { return target + (1.0 - target) * std::pow (1.0 - c, i + 1); }, "gliding");

    // Settled, the gain is the table's entry plus the expression (controller
    // 11 on the receive channel, value / 127), never above 1.
    const struct
    {
        int dacVolume, expression;
        double gain;
    } cases[] = {
        { 7, 0, 1.0 },          { 0, 127, 1.0 },       { 0, 0, 0.0 },
        { 1, 0, 0.14822547 },   { 2, 0, 0.041753653 }, { 3, 0, 0.54070979 },
        { 4, 0, 0.020876827 },  { 5, 0, 0.29018790 },  { 6, 0, 0.079331942 },
        { 5, 64, 0.29018790 + 64.0 / 127.0 },          { 7, 127, 1.0 },
        { 3, 100, 1.0 },        { 2, 32, 0.041753653 + 32.0 / 127.0 },
    };
    for (const auto& t : cases)
    {
        SCOPED_TRACE (::testing::Message() << "DAC volume " << t.dacVolume << ", expression " << t.expression);
        synth.machine.dacVolume = t.dacVolume;
        const std::uint8_t expression[3] = { 0xb0, 11, (std::uint8_t) t.expression };
        synth.handleMidi (expression, 3);
        EXPECT_EQ (synth.machine.midiInputWaiting(), 0) << "controller 11 does not reach the firmware";
        // 120 blocks are 15360 samples, about a third of a second, after which what is left of the
        // glide is far below the tolerance.
        both (120);
        expectBlock ([&] (int) { return t.gain; }, "settled");
    }
}

// Controller 32 on the machine's channel fills the cartridge image at 0x4000
// with bank (value & 7) of the machine's voices and marks the cartridge
// present (0x2802 bit 5 cleared, bit 6 kept); it is no MIDI for the firmware.
TEST (OpaltoneMachine, ControllerThirtyTwoPutsABankIntoTheCartridgeSlot)
{
    MachineQueue queue;
    OpaltoneSynth synth (queue);
    auto& m = synth.machine;
    auto voices = std::make_shared<std::vector<std::uint8_t>> ((size_t) 8 * 4096);
    // The upper digit is the bank number and the lower one runs from 0 to 6, so the banks differ
    // in every byte and a copy shifted by one byte is noticed too.
    for (size_t i = 0; i < voices->size(); ++i)
        (*voices)[i] = (std::uint8_t) (i / 4096 * 16 + (i % 7));
    m.voiceSet = voices;
    // 0x62 has bits 6, 5 and 1 set. Clearing bit 5 gives the 0x42 expected below, with the other
    // bits untouched.
    m.memory[0x2802] = 0x62;
    const struct
    {
        // 9 & 7 is 1 and 127 & 7 is 7. The last row selects bank 0, which the check after the loop
        // then expects to find still in place.
        int value, bank;
    } cases[] = { { 3, 3 }, { 9, 1 }, { 127, 7 }, { 0, 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        const int waiting = m.midiInputWaiting();
        const std::uint8_t select[] = { 0xb0, 32, (std::uint8_t) c.value };
        synth.handleMidi (select, 3);
        EXPECT_EQ (m.midiInputWaiting(), waiting) << "not passed on as MIDI";
        EXPECT_TRUE (std::equal (m.memory.begin() + 0x4000, m.memory.begin() + 0x5000,
                                 voices->begin() + (std::ptrdiff_t) c.bank * 4096));
        EXPECT_EQ (m.memory[0x2802], 0x42) << "present, still write-protected";
    }
    // On another channel it is MIDI, and the cartridge stays.
    const std::uint8_t elsewhere[] = { 0xb5, 32, 2 };
    const int waiting = m.midiInputWaiting();
    synth.handleMidi (elsewhere, 3);
    EXPECT_EQ (m.midiInputWaiting() - waiting, 3);
    EXPECT_EQ (m.memory[0x4000], (*voices)[0]);
}

namespace
{
// A machine whose processor runs a program in RAM at 0x0200 with
// interrupts masked, so IRQ1 stays a line to look at.
struct MachineRig
{
    MachineQueue queue;
    Opaltone m { queue };
    // Writes the program over the last one and steps until PC has passed its end, so the program
    // must run straight through without a jump. Registers other than PC and I, the memory and the
    // timers carry over from one call to the next.
    void run (std::initializer_list<std::uint8_t> program)
    {
        std::uint16_t at = 0x0200;
        for (auto b : program)
            m.memory[at++] = b;
        m.PC = 0x0200;
        m.I = 1;
        while (m.PC < at)
            m.step();
    }
    // Goes through real instructions, so the machine's reaction to a store takes place, which a
    // write to m.memory would not bring about. It leaves the value in A and takes six cycles, 2
    // for the load and 4 for the store.
    void store (std::uint16_t address, std::uint8_t value)
    {
        run ({ 0x86, value, 0xb7, (std::uint8_t) (address >> 8), (std::uint8_t) address }); // LDAA #, STAA ext
    }
    // NOP takes one cycle, so this passes exactly `count` cycles.
    void nops (int count)
    {
        for (int i = 0; i < count; ++i)
            run ({ 0x01 });
    }
};
} // namespace

TEST (OpaltoneMachine, TheAlgorithmWriteFollowsItsModeByte)
{
    const struct
    {
        // The value holds the algorithm in its upper five bits and the feedback in the lower
        // three: 0x2D is 5 and 5, 0xFA is 31 and 2. The voice is the low digit of the mode, unless
        // bit 4 asks for the sixteen of them.
        std::uint8_t mode, value;
        int voiceFrom, voiceTo, algorithm, feedback;
        bool keySync;
    } cases[] = {
        { 0x04, 0xff, 0, 0, 0, 0, false },   // bit 2: nothing
        { 0x83, 0xff, 0, 0, 0, 0, false },   // bit 7: nothing
        { 0x03, 0x2d, 3, 3, 5, 5, false },   // voice 3 only
        { 0x10, 0xfa, 0, 15, 31, 2, false }, // every voice
        { 0x23, 0x09, 3, 3, 1, 1, true },    // voice 3, key sync on
        { 0x63, 0x09, 3, 3, 1, 1, false },   // bit 6 before bit 5: key sync off
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << (int) c.mode);
        MachineRig box;
        auto& chips = box.m.chips;
        // Key sync is off in a new machine, so for this row it is switched on first; otherwise its
        // clearing could not be seen.
        if (c.mode == 0x63)
        {
            box.store (0x2804, 0x20);
            box.store (0x2805, 0x00);
            ASSERT_TRUE (chips.keySyncOn());
        }
        // The mode goes first, because the write to 0x2805 is the one that acts and it reads the
        // mode from its cell.
        box.store (0x2804, c.mode);
        box.store (0x2805, c.value);
        for (int v = 0; v < ToneChips::voices; ++v)
        {
            const bool changed = c.voiceFrom <= v && v <= c.voiceTo && (c.algorithm != 0 || c.feedback != 0);
            EXPECT_EQ (chips.algorithmOf (v), changed ? c.algorithm : 0) << "voice " << v;
            EXPECT_EQ (chips.feedbackOf (v), changed ? c.feedback : 0) << "voice " << v;
        }
        EXPECT_EQ (chips.keySyncOn(), c.keySync);
    }
    // The DAC volume is the low three bits of its cell.
    MachineRig box;
    EXPECT_EQ (box.m.dacVolume, 7);
    box.store (0x280a, 0x0d);
    EXPECT_EQ (box.m.dacVolume, 5);
}

TEST (OpaltoneMachine, AnEventReachesTheFirmwareByTheHandshake)
{
    MachineRig box;
    auto& m = box.m;
    // Type and value are latched here and given to the firmware one after the other through the
    // port at 0x02, with bits of 0x03 as the handshake.
    m.latchEvent (152, 87);
    box.nops (2);
    EXPECT_EQ (m.memory[0x02], 0x00) << "waits while Port 2 bit 0 is clear";
    EXPECT_TRUE (m.irq1Line);

    m.memory[0x03] = 0x03;
    box.nops (1);
    EXPECT_EQ (m.memory[0x02], 152) << "the type first";
    EXPECT_EQ (m.memory[0x03], 0x01) << "bit 1 cleared";
    EXPECT_FALSE (m.irq1Line) << "IRQ1 asserted";

    // The firmware's part is played by hand: it sets its Port 2 bits and acknowledges by a store
    // to 0x280C, where the value written does not matter. The first acknowledge brings the value,
    // the second ends the event.
    m.memory[0x03] = 0x02;
    box.store (0x280c, 0);
    EXPECT_EQ (m.memory[0x02], 87) << "then the value";
    EXPECT_EQ (m.memory[0x03], 0x00);
    EXPECT_TRUE (m.eventPending);
    EXPECT_FALSE (m.irq1Line) << "IRQ1 stays asserted";

    box.store (0x280c, 0);
    EXPECT_FALSE (m.eventPending) << "the second acknowledge frees the latch";
    EXPECT_TRUE (m.irq1Line);

    // An acknowledge with nothing pending only releases the line.
    m.irq1Line = false;
    m.memory[0x02] = 0x55;
    box.store (0x280c, 0);
    EXPECT_TRUE (m.irq1Line);
    EXPECT_EQ (m.memory[0x02], 0x55);
    EXPECT_FALSE (m.eventPending);
}

TEST (OpaltoneMachine, SerialBytesMoveAtOneByteTime)
{
    // Receive: one byte per 377 cycles after each read of the data register.
    MachineRig box;
    auto& m = box.m;
    m.memory[0x11] = 0x28; // RE, TDRE
    const std::uint8_t bytes[] = { 0x90, 60, 100 };
    m.midiInput (bytes, 3);
    box.nops (376);
    EXPECT_EQ (m.memory[0x11] & 0x80, 0) << "not before 377 cycles";
    box.nops (1);
    EXPECT_EQ (m.memory[0x11] & 0x80, 0x80);
    EXPECT_EQ (m.memory[0x12], 0x90);
    box.nops (400);
    EXPECT_EQ (m.midiInputWaiting(), 2) << "nothing more while the byte is unread";
    // The pair of reads clears the flags, and the second read also starts the time of the next
    // byte, so the following 376 cycles are counted from the end of this program.
    box.run ({ 0x96, 0x11, 0x96, 0x12 }); // LDAA TRCSR, LDAA RDR: 6 cycles
    EXPECT_EQ (m.memory[0x11] & 0xc0, 0);
    EXPECT_EQ (m.a(), 0x90);
    box.nops (376);
    EXPECT_EQ (m.memory[0x11] & 0x80, 0);
    box.nops (1);
    EXPECT_EQ (m.memory[0x12], 60);

    // With the receiver off, a byte a step is dropped once the counter is up.
    m.memory[0x11] = 0x20;
    box.nops (1);
    EXPECT_EQ (m.midiInputWaiting(), 0);
    EXPECT_EQ (m.memory[0x12], 60);

    // Transmit: TDR written after a TRCSR read goes out 377 cycles later;
    // written without that read it stays where it is.
    MachineRig tx;
    tx.m.memory[0x11] = 0x22; // TDRE, TE
    std::uint8_t out = 0;
    // The store helper does not read TRCSR, so this write lacks the first half of the sequence
    // that hands a byte to the transmitter.
    tx.store (0x13, 0x42);
    EXPECT_EQ (tx.m.memory[0x11] & 0x20, 0x20) << "no TRCSR read: TDRE stays set";
    tx.nops (400);
    EXPECT_FALSE (tx.m.midiOutput (out));
    tx.run ({ 0x96, 0x11, 0x86, 0xf8, 0x97, 0x13 }); // LDAA TRCSR, LDAA #F8, STAA TDR
    EXPECT_EQ (tx.m.memory[0x11] & 0x20, 0);
    EXPECT_EQ (tx.m.sciTxCycles, 0u);
    tx.nops (376);
    EXPECT_FALSE (tx.m.midiOutput (out));
    tx.nops (1);
    EXPECT_EQ (tx.m.memory[0x11] & 0x20, 0x20);
    ASSERT_TRUE (tx.m.midiOutput (out));
    EXPECT_EQ (out, 0xf8);
    // The byte comes out once.
    EXPECT_FALSE (tx.m.midiOutput (out));
}

TEST (OpaltoneMachine, MasterTuneWordAndItsLine)
{
    MachineRig box;
    auto& m = box.m;
    const struct
    {
        int offset, high, low;
        // The last two rows lie just outside the range -256 to 255. They leave the word alone and
        // tell it as it stands, which here is the 0x1FF of the row before, so the order of the
        // rows matters.
        const char* told;
    } cases[] = { { -256, 0x00, 0x00, "Setting Master Tune 0x000\n" },
                  { 255, 0x01, 0xff, "Setting Master Tune 0x1FF\n" },
                  { 256, 0x01, 0xff, "Setting Master Tune 0x1FF\n" },
                  { -257, 0x01, 0xff, "Setting Master Tune 0x1FF\n" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.offset);
        m.setMasterTune (c.offset);
        EXPECT_EQ (m.memory[0x2311], c.high);
        EXPECT_EQ (m.memory[0x2312], c.low);
        EXPECT_EQ (drain (m.errorRing), c.told);
    }
    // Whatever the firmware left in the word is told as it stands.
    m.memory[0x2311] = 0x23;
    m.memory[0x2312] = 0x05;
    // 300 is out of range, so the high byte 0x23 survives and shows that the whole word is printed
    // and not just nine bits of it.
    m.setMasterTune (300);
    EXPECT_EQ (drain (m.errorRing), "Setting Master Tune 0x2305\n");
}

TEST (OpaltoneCpu, InterruptsStackTheRegistersAndTakeOneVectorAStep)
{
    // The entry stacks PC, IX, A, B and the condition codes, low bytes first.
    Core core ({ 0x01 });
    auto& c = core.cpu;
    c.IX = 0x5678;
    c.D = 0x9abc;
    c.N = 1;
    c.C = 1;
    c.memory[0xfff8] = 0x07;
    c.memory[0xfff9] = 0x00;
    c.memory[0xfff4] = 0x08;
    c.memory[0xfff5] = 0x00;
    c.memory[0x08] = 0x48; // output compare pending and enabled as well
    // Two interrupts are pending at once from here, and the step may take just one. The output
    // compare has its vector set to another address, so PC tells which was chosen.
    c.irq1Line = false;
    c.step();
    EXPECT_EQ (c.PC, 0x0700) << "IRQ1 first";
    EXPECT_EQ (c.I, 1);
    EXPECT_EQ (c.SP, 0x01ff - 7) << "one entry a step";
    const std::uint8_t stacked[] = { 0x01, 0x02, 0x78, 0x56, 0x9a, 0xbc, 0xc9 };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (c.memory[(size_t) (0x01ff - i)], stacked[i]) << i;

    // Then output compare, then the serial interface, each only with I clear.
    const struct
    {
        const char* name;
        // Bits used: in TCSR 0x40 is the compare flag and 0x08 its enable. In TRCSR 0x80 is a
        // received byte, 0x10 its interrupt enable and 0x08 the receiver; 0x20 is an empty
        // transmitter, 0x04 its interrupt enable and 0x02 the transmitter. A PC of 0x0201 means
        // that no interrupt was taken.
        std::uint8_t tcsr, trcsr, i;
        std::uint16_t pc;
    } cases[] = {
        { "output compare", 0x48, 0x20, 0, 0x0800 },
        { "compare flag without its enable", 0x40, 0x20, 0, 0x0201 },
        { "received byte", 0x00, 0x98, 0, 0x0900 },
        { "transmitter empty", 0x00, 0x26, 0, 0x0900 },
        { "receiver enabled, byte without its interrupt enable", 0x00, 0x88, 0, 0x0201 },
        { "masked", 0x48, 0x98, 1, 0x0201 },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        Core next ({ 0x01 });
        next.cpu.memory[0xfff4] = 0x08;
        next.cpu.memory[0xfff5] = 0x00;
        next.cpu.memory[0xfff0] = 0x09;
        next.cpu.memory[0xfff1] = 0x00;
        next.cpu.memory[0x08] = k.tcsr;
        next.cpu.memory[0x11] = k.trcsr;
        next.cpu.I = k.i;
        next.cpu.step();
        EXPECT_EQ (next.cpu.PC, k.pc);
    }
}

TEST (OpaltoneCpu, ResetAndTheSerialFlags)
{
    Core core ({ 0x86, 0x00, 0x97, 0x11 }); // LDAA #0, STAA TRCSR
    auto& c = core.cpu;
    // Pairs of address and value after reset, which the Core ran in its constructor.
    const std::uint8_t resetCells[][2] = { { 0x00, 0xfe }, { 0x08, 0x00 }, { 0x0b, 0xff }, { 0x0c, 0xff },
                                           { 0x10, 0xc0 }, { 0x11, 0x20 }, { 0x14, 0x14 } };
    for (const auto& cell : resetCells)
        EXPECT_EQ (c.memory[cell[0]], cell[1]) << (int) cell[0];
    c.step();
    c.step();
    EXPECT_EQ (c.memory[0x11], 0x20) << "writing TRCSR leaves TDRE";

    // A byte that comes while the last is unread overwrites it and sets ORFE;
    // with the receiver off it is dropped.
    c.memory[0x11] = 0x08;
    c.sciReceive (0x11);
    EXPECT_EQ (c.memory[0x11], 0x88);
    c.sciReceive (0x22);
    EXPECT_EQ (c.memory[0x12], 0x22);
    EXPECT_EQ (c.memory[0x11], 0xc8);
    c.memory[0x11] = 0x00;
    c.sciReceive (0x33);
    EXPECT_EQ (c.memory[0x12], 0x22);
    EXPECT_EQ (c.memory[0x11], 0x00);

    // Reset puts the cells back, sets I and takes the vector; it leaves the
    // registers and the halted state as they were.
    c.memory[0xfffe] = 0xc0;
    c.memory[0xffff] = 0x10;
    c.SP = 0x1234;
    c.IX = 0x4321;
    c.D = 0xbeef;
    c.I = 0;
    // Set to show that a reset alone does not wake a halted processor.
    c.halted = true;
    c.reset();
    EXPECT_EQ (c.PC, 0xc010);
    EXPECT_EQ (c.I, 1);
    EXPECT_EQ (c.SP, 0x1234);
    EXPECT_EQ (c.IX, 0x4321);
    EXPECT_EQ (c.D, 0xbeef);
    EXPECT_TRUE (c.halted);
    EXPECT_EQ (c.memory[0x11], 0x20);
}

// Factory voices loaded or unloaded while the machine plays are the banks
// its cartridge slot takes from the next block on.
TEST (OpaltoneMachine, VoicesLoadedAfterTheBootReachTheCartridgeSlot)
{
    RomStore store;
    EngineHost host (store);
    bootTestImage (store, host, opaltonetest::testFirmware());
    float scratch[128];
    ASSERT_TRUE (host.beginBlock());
    host.render (scratch, 128);
    // Selects a bank as a player would and copies the slot. beginBlock() comes first, since that
    // is where voices changed by start() reach the machine. The controller goes out on the
    // machine's own receive channel; on another it would be plain MIDI.
    const auto cartridge = [&] (int bank) {
        EXPECT_TRUE (host.beginBlock());
        auto& m = host.liveMachine()->synth.machine;
        const juce::uint8 select[] = { (juce::uint8) (0xb0 | m.receiveChannel()), 32, (juce::uint8) bank };
        host.handleMidi (select, 3);
        return std::vector<juce::uint8> (m.memory.begin() + 0x4000, m.memory.begin() + 0x5000);
    };
    // Generic, because the fallback set and the loaded voices need not be the same container type.
    const auto bankOf = [] (const auto& set, int bank) {
        return std::vector<juce::uint8> (set.begin() + bank * 4096, set.begin() + (bank + 1) * 4096);
    };
    const auto& fallback = oplt::fallbackVoiceSet();
    EXPECT_EQ (cartridge (3), bankOf (fallback, 3)) << "the starter banks without factory voices";

    std::vector<juce::uint8> voices ((size_t) RomStore::factoryVoiceBytes);
    // The same kind of pattern as in the cartridge test: the bank number in the upper digit, so
    // bank 5 begins with 0x50 and cannot be taken for another.
    for (size_t i = 0; i < voices.size(); ++i)
        voices[i] = (juce::uint8) (i / 4096 * 16 + i % 7);
    juce::String error;
    ASSERT_TRUE (store.loadFactoryVoices (voices.data(), voices.size(), "/voices/factory.bin", error)) << error;
    host.start();
    EXPECT_EQ (cartridge (5), bankOf (voices, 5));

    store.unloadFactoryVoices();
    host.start();
    EXPECT_EQ (cartridge (5), bankOf (fallback, 5));
}

// The run loop's time base: each call runs the cycles of one host buffer
// less what the last one ran over, clocks the chips 4 slots a cycle (one
// sample per 24 cycles) up to 256 samples, and hands the firmware one
// message at a time, the next only once the last is acknowledged.
TEST (OpaltoneRunLoop, EachCallRunsItsBudgetAndOneMessageAtATime)
{
    MachineQueue queue;
    OpaltoneSynth synth (queue);
    auto& m = synth.machine;
    std::fill (m.memory.begin(), m.memory.end(), (std::uint8_t) 0x01); // NOP, one cycle, everywhere
    // Interrupts masked, so the processor goes on through NOPs and each cycle counted is one step.
    m.I = 1;
    synth.setSampleRate (48000.0);
    float* data = nullptr;

    // As though the last call had run three cycles over.
    synth.budget = -3.0;
    const auto before = m.cycleCount;
    const long produced = synth.runLoop (&data);
    // 3142.17 - 3 = 3139.17, and the processor runs whole instructions until that is used up,
    // which is 3140 cycles of NOP. The 0.83 too many stays in `budget` as a negative number for
    // the next call. 3140 / 24 is 130.8 samples, hence 130 or 131.
    EXPECT_EQ (m.cycleCount - before, 3140u) << "3142.17 less 3, in whole cycles";
    EXPECT_NEAR (synth.budget, 3142.1666667 - 3.0 - 3140.0, 1e-6);
    EXPECT_GE (produced, 130);
    EXPECT_LE (produced, 131);

    // Below 24548 Hz a call has more cycles than 256 samples need.
    synth.setSampleRate (8000.0);
    const auto slow = m.cycleCount;
    // At 8000 Hz a call has 18853 cycles, enough for 785 samples, but the buffer takes 256. The
    // cycles must be run all the same, or the firmware would slow down at low rates; the 1 taken
    // off below allows for the overrun carried in.
    EXPECT_EQ (synth.runLoop (&data), 256);
    EXPECT_GE ((double) (m.cycleCount - slow), 1178312.5 / 8000.0 * 128.0 - 1.0) << "the processor runs on";

    // Three messages: the first is latched, the others wait behind it.
    synth.setSampleRate (48000.0);
    for (int type : { 144, 145, 146 })
        ASSERT_TRUE (queue.send (machineMessage (type, 64)));
    synth.runLoop (&data);
    EXPECT_TRUE (m.eventPending);
    EXPECT_EQ (m.eventType, 144);
    MachineMessage next = 0;
    ASSERT_TRUE (queue.receive (next));
    // The first message is in the latch and nothing acknowledges it, so the second is still at the
    // head of the queue.
    EXPECT_EQ (next, machineMessage (145, 64));
}
