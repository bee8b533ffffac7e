#!/usr/bin/env python3
"""Writes the Opaltone test firmware: a tiny program of our own for the
machine's 8-bit processor, assembled here by a small two-pass assembler.

What it does once reset:
  - sets the display to two lines and writes "HELLO" at the start of line 1;
  - sets every voice to algorithm 32 and makes operator 1 of voice 0 a plain
    sine at full level (fast rates, full levels while held, silent
    after the key is let go), every other operator silent;
  - takes key events from the keyboard sub-processor (IRQ1 handshake: the
    type, then the value, each acknowledged by a write to 0x280C) and turns
    a key down into voice 0's pitch registers and a key-on, a key up of the
    sounding key into a key-off;
  - polls the serial receiver for MIDI note-on and note-off messages (any
    channel, running status) and plays them the same way.

The echo firmware (--echo-header) is another program of the same kind: it
switches the serial receiver and transmitter on and sends every byte it
receives straight back out, once each, so a test can make the machine's MIDI output
carry exactly the bytes it chooses (running status and system exclusive
included).

The pitch table holds, for keys 36..96, the 14-bit voice pitch whose phase
step (the chip's exponential table) comes nearest to 440 Hz equal
temperament at the chip's 49096 Hz.

The image is 16384 bytes: the code at 0xC000, the vectors at the top, and
the unused space filled from a seeded generator (SEED below), so the image
is the same on every run and never reads as a blank one.

Usage: make_test_firmware.py [--header PATH] [--bin PATH] [--echo-header PATH]
  --header      writes the C++ byte table (default tests/OpaltoneTestFirmware.inc)
  --bin         writes the raw 16384-byte image as well
  --echo-header writes the echo firmware's byte table
                (default tests/OpaltoneEchoFirmware.inc)
"""
import argparse
import math
import os

SEED = 0x5EED6303
ORIGIN = 0xC000
SIZE = 16384
CHIP_RATE = 49096.0

# (mnemonic, mode) -> opcode. Modes: imm, imm16, dir, idx, ext, inh, rel.
OPCODES = {
    ("ldaa", "imm"): 0x86, ("ldaa", "dir"): 0x96, ("ldaa", "idx"): 0xA6, ("ldaa", "ext"): 0xB6,
    ("ldab", "imm"): 0xC6, ("ldab", "dir"): 0xD6, ("ldab", "idx"): 0xE6, ("ldab", "ext"): 0xF6,
    ("staa", "dir"): 0x97, ("staa", "idx"): 0xA7, ("staa", "ext"): 0xB7,
    ("stab", "dir"): 0xD7, ("stab", "idx"): 0xE7, ("stab", "ext"): 0xF7,
    ("lds", "imm16"): 0x8E, ("ldx", "imm16"): 0xCE, ("cpx", "imm16"): 0x8C, ("addd", "imm16"): 0xC3,
    ("cmpa", "imm"): 0x81, ("cmpa", "ext"): 0xB1, ("suba", "imm"): 0x80, ("bita", "imm"): 0x85,
    ("anda", "imm"): 0x84,
    ("clra", "inh"): 0x4F, ("tsta", "inh"): 0x4D, ("tstb", "inh"): 0x5D, ("tab", "inh"): 0x16,
    ("tba", "inh"): 0x17, ("asld", "inh"): 0x05, ("xgdx", "inh"): 0x18, ("inx", "inh"): 0x08,
    ("sei", "inh"): 0x0F, ("cli", "inh"): 0x0E, ("rts", "inh"): 0x39, ("rti", "inh"): 0x3B,
    ("bra", "rel"): 0x20, ("bne", "rel"): 0x26, ("beq", "rel"): 0x27, ("bcs", "rel"): 0x25,
    ("bhi", "rel"): 0x22, ("bpl", "rel"): 0x2A,
    ("jsr", "ext"): 0xBD, ("jmp", "ext"): 0x7E,
}

CURKEY, STATE, NOTE = 0x2000, 0x2001, 0x2002


def program():
    """The source as (label or None, mnemonic, mode, operand) rows."""
    p = []

    def op(m, mode="inh", arg=None, label=None):
        p.append((label, m, mode, arg))

    op("sei", label="reset")
    op("lds", "imm16", 0x27FF)
    op("ldaa", "imm", 0x0A)      # serial receiver and transmitter on
    op("staa", "dir", 0x11)
    op("ldaa", "imm", 4)         # display: instructions
    op("staa", "ext", 0x2801)
    for instruction in (0x38, 0x0C, 0x06, 0x01, 0x80):
        op("ldaa", "imm", instruction)
        op("staa", "ext", 0x2800)
    op("ldaa", "imm", 5)         # display: data
    op("staa", "ext", 0x2801)
    op("ldx", "imm16", "hello")
    op("ldaa", "idx", 0, label="hloop")
    op("beq", "rel", "hdone")
    op("staa", "ext", 0x2800)
    op("inx")
    op("bra", "rel", "hloop")
    op("ldaa", "imm", 0x10, label="hdone")   # every voice: algorithm 32, no feedback
    op("staa", "ext", 0x2804)
    op("ldaa", "imm", 0xF8)
    op("staa", "ext", 0x2805)
    op("clra")
    op("staa", "ext", 0x30F0)    # no amplitude modulation
    op("ldx", "imm16", 0x30E0)   # sensitivities and rate scaling 0
    op("staa", "idx", 0, label="sens")
    op("inx")
    op("cpx", "imm16", 0x30E6)
    op("bne", "rel", "sens")
    op("ldx", "imm16", 0x3030)   # detunes 0
    op("staa", "idx", 0, label="det")
    op("inx")
    op("cpx", "imm16", 0x3036)
    op("bne", "rel", "det")
    op("staa", "ext", 0x302A)    # operator 1 follows the voice pitch
    op("staa", "ext", 0x302B)
    op("ldab", "imm", 0x3F)      # operator 1 rates: fastest
    for r in range(4):
        op("stab", "ext", 0x3054 + r)
    for r in range(3):           # operator 1 levels: full while held, silent released
        op("staa", "ext", 0x3074 + r)
    op("ldab", "imm", 0xFF)
    op("stab", "ext", 0x3077)
    op("staa", "ext", 0x30D0)    # operator 1, voice 0: full output
    op("staa", "ext", 0x30F2)    # no pitch modulation
    op("staa", "ext", 0x30F3)
    op("staa", "ext", CURKEY)
    op("staa", "ext", STATE)
    op("ldaa", "imm", 7)         # DAC at full volume
    op("staa", "ext", 0x280A)
    op("ldaa", "imm", 1)         # ready for key events
    op("staa", "dir", 0x03)
    op("cli")
    op("ldaa", "dir", 0x11, label="main")    # a MIDI byte waiting?
    op("bita", "imm", 0x80)
    op("beq", "rel", "main")
    op("ldab", "dir", 0x12)
    op("jsr", "ext", "midibyte")
    op("bra", "rel", "main")

    # One serial MIDI byte in B.
    op("tstb", label="midibyte")
    op("bpl", "rel", "data")
    op("tba")
    op("anda", "imm", 0xF0)
    op("cmpa", "imm", 0x90)
    op("beq", "rel", "ston")
    op("cmpa", "imm", 0x80)
    op("beq", "rel", "stoff")
    op("clra")
    op("staa", "ext", STATE)
    op("rts")
    op("ldaa", "imm", 1, label="ston")
    op("staa", "ext", STATE)
    op("rts")
    op("ldaa", "imm", 3, label="stoff")
    op("staa", "ext", STATE)
    op("rts")
    op("ldaa", "ext", STATE, label="data")
    op("cmpa", "imm", 1)
    op("beq", "rel", "dnote")
    op("cmpa", "imm", 3)
    op("beq", "rel", "dnote")
    op("cmpa", "imm", 2)
    op("beq", "rel", "dvelon")
    op("cmpa", "imm", 4)
    op("beq", "rel", "dveloff")
    op("rts")
    op("stab", "ext", NOTE, label="dnote")   # state 1 -> 2, 3 -> 4
    op("ldaa", "ext", STATE)
    op("suba", "imm", 0xFF)                 # + 1
    op("staa", "ext", STATE)
    op("rts")
    op("ldaa", "imm", 1, label="dvelon")
    op("staa", "ext", STATE)
    op("tstb")
    op("beq", "rel", "dveloff2")
    op("ldaa", "ext", NOTE)
    op("jmp", "ext", "noteon")
    op("ldaa", "imm", 3, label="dveloff")
    op("staa", "ext", STATE)
    op("ldaa", "ext", NOTE, label="dveloff2")
    op("jmp", "ext", "noteoff")

    # A MIDI note in A: keys 36..96 only.
    op("cmpa", "imm", 36, label="noteon")
    op("bcs", "rel", "ret")
    op("cmpa", "imm", 96)
    op("bhi", "rel", "ret")
    op("suba", "imm", 36)
    op("jmp", "ext", "keyon")
    op("cmpa", "imm", 36, label="noteoff")
    op("bcs", "rel", "ret")
    op("cmpa", "imm", 96)
    op("bhi", "rel", "ret")
    op("suba", "imm", 36)
    op("jmp", "ext", "keyoff")

    # Key 0..60 in A: voice 0 to that pitch, key on.
    op("staa", "ext", CURKEY, label="keyon")
    op("tab")
    op("clra")
    op("asld")
    op("addd", "imm16", "pitches")
    op("xgdx")
    op("ldaa", "idx", 0)
    op("staa", "ext", 0x3000)
    op("ldaa", "idx", 1)
    op("staa", "ext", 0x3001)
    op("ldaa", "imm", 1)
    op("staa", "ext", 0x30F1)
    op("rts")
    # Key in A: key off when it is the sounding one.
    op("cmpa", "ext", CURKEY, label="keyoff")
    op("bne", "rel", "ret")
    op("clra")
    op("staa", "ext", 0x30F1)
    op("rts", label="ret")

    # The sub-processor's event: type, then value.
    op("clra", label="irq")
    op("staa", "dir", 0x03)
    op("ldaa", "dir", 0x02)
    op("staa", "ext", 0x280C)
    op("ldab", "dir", 0x02)
    op("stab", "ext", 0x280C)
    op("cmpa", "imm", 159)
    op("bcs", "rel", "irqdone")
    op("cmpa", "imm", 219)
    op("bhi", "rel", "irqdone")
    op("suba", "imm", 159)
    op("tstb")
    op("beq", "rel", "irqup")
    op("jsr", "ext", "keyon")
    op("bra", "rel", "irqdone")
    op("jsr", "ext", "keyoff", label="irqup")
    op("ldaa", "imm", 1, label="irqdone")
    op("staa", "dir", 0x03)
    op("rti")
    op("rti", label="ignore")
    return p


def echo_program():
    """Every byte the serial receiver takes goes back out through the transmitter."""
    p = []

    def op(m, mode="inh", arg=None, label=None):
        p.append((label, m, mode, arg))

    op("sei", label="reset")
    op("lds", "imm16", 0x27FF)
    op("ldaa", "imm", 0x0A)      # serial receiver and transmitter on
    op("staa", "dir", 0x11)
    op("ldaa", "dir", 0x11, label="main")    # a byte received?
    op("bita", "imm", 0x80)
    op("beq", "rel", "main")
    # Reading the status and then the data takes the byte; anything the
    # serial interface does between the two spoils the pair, so each is done
    # again until the flag shows that it counted.
    op("ldaa", "dir", 0x11, label="get")
    op("ldab", "dir", 0x12)
    op("ldaa", "dir", 0x11)
    op("bita", "imm", 0x80)
    op("bne", "rel", "get")
    op("ldaa", "dir", 0x11, label="wait")    # the transmitter free?
    op("bita", "imm", 0x20)
    op("beq", "rel", "wait")
    op("stab", "dir", 0x13)
    op("ldaa", "dir", 0x11)
    op("bita", "imm", 0x20)
    op("bne", "rel", "wait")
    op("bra", "rel", "main")
    op("rti", label="irq")
    op("rti", label="ignore")
    return p


def exp_entry(i):
    m = int(2.0 ** ((i & 1023) / 1024.0) * 2048.0 + 0.5)
    return ((m << (i >> 10)) & 0xFFFFFFFF) >> 5


def pitch_table():
    out = []
    for key in range(61):
        note = key + 36
        hz = 440.0 * 2.0 ** ((note - 69) / 12.0)
        best = min(range(16384), key=lambda f: abs(exp_entry(f) * CHIP_RATE / 2 ** 23 - hz))
        out += [best >> 6, (best & 0x3F) << 2]
    return out


def size_of(mode):
    return {"inh": 1, "imm": 2, "dir": 2, "idx": 2, "rel": 2, "imm16": 3, "ext": 3}[mode]


def assemble(rows=None, with_tables=True):
    rows = program() if rows is None else rows
    labels = {}
    pc = ORIGIN
    for label, m, mode, arg in rows:
        if label:
            labels[label] = pc
        pc += size_of(mode)
    data = []
    if with_tables:
        labels["hello"] = pc
        data = list(b"HELLO\0")
        labels["pitches"] = pc + len(data)
        data += pitch_table()

    code = []
    pc = ORIGIN
    for label, m, mode, arg in rows:
        value = labels[arg] if isinstance(arg, str) else arg
        code.append(OPCODES[(m, mode)])
        if mode == "rel":
            offset = value - (pc + 2)
            assert -128 <= offset <= 127, (label, m, arg)
            code.append(offset & 0xFF)
        elif mode in ("imm16", "ext"):
            code += [value >> 8 & 0xFF, value & 0xFF]
        elif mode != "inh":
            code.append(value & 0xFF)
        pc += size_of(mode)
    code += data

    image = bytearray(SIZE)
    state = SEED
    for i in range(SIZE):  # xorshift32 filler
        state ^= (state << 13) & 0xFFFFFFFF
        state ^= state >> 17
        state ^= (state << 5) & 0xFFFFFFFF
        image[i] = state & 0xFF
    image[0:len(code)] = bytes(code)
    vectors = {0xFFEE: "ignore", 0xFFF0: "ignore", 0xFFF4: "ignore", 0xFFF8: "irq", 0xFFFA: "ignore",
               0xFFFC: "ignore", 0xFFFE: "reset"}
    for at, label in vectors.items():
        image[at - ORIGIN] = labels[label] >> 8
        image[at - ORIGIN + 1] = labels[label] & 0xFF
    return bytes(image), len(code), labels


def write_header(path, image, used, labels, names):
    with open(path, "w") as f:
        f.write("// Written by tools/opaltonefirmware/make_test_firmware.py (seed 0x%08X); do not edit.\n" % SEED)
        f.write("// %d bytes of code and tables at 0xC000; entry points:" % used)
        for name in names:
            f.write(" %s 0x%04X" % (name, labels[name]))
        f.write("\n")
        for i in range(0, SIZE, 32):
            f.write("".join("0x%02X," % b for b in image[i:i + 32]) + "\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(os.path.dirname(here))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--header", default=os.path.join(root, "tests", "OpaltoneTestFirmware.inc"))
    ap.add_argument("--bin")
    ap.add_argument("--echo-header", default=os.path.join(root, "tests", "OpaltoneEchoFirmware.inc"))
    args = ap.parse_args()
    image, used, labels = assemble()
    write_header(args.header, image, used, labels, ("reset", "irq", "main", "keyon"))
    if args.bin:
        with open(args.bin, "wb") as f:
            f.write(image)
    echo, echo_used, echo_labels = assemble(echo_program(), with_tables=False)
    write_header(args.echo_header, echo, echo_used, echo_labels, ("reset", "main", "wait"))


if __name__ == "__main__":
    main()
