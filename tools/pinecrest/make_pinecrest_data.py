#!/usr/bin/env python3
"""Writes the constant data of Pinecrest's modelled engine, all of it made here:

  hosted/pinecrest/engine/PinecrestSpectra.cpp     the 30 waves as harmonic spectra
                                                   (5,172 amplitude and phase pairs)
  hosted/pinecrest/engine/PinecrestProgramData.cpp the initial program chunk (2,564 bytes),
                                                   the bank prefix (996 bytes) and the
                                                   settings of the 56 factory programs

The spectra follow the shape of each wave (harmonic count, which harmonics are
present, roll-off, the first four amplitudes) with small seeded deviations; the
program chunk and the bank prefix are laid out record by record in the program
file format; the factory programs are hand-made sounds with seeded variants.
Run it again to get the same files:

    python3 tools/pinecrest/make_pinecrest_data.py hosted/pinecrest/engine
"""
import math
import os
import random
import struct
import sys

HALF_PI = math.pi / 2

# ----------------------------------------------------------------------------
# Spectra: (name, harmonic count, first four amplitudes, amplitude of h >= 5)

def odd(h):
    return h % 2 == 1


def nearest_multiple_distance(h, m):
    k = max(1, round(h / m))
    return abs(h - k * m)


def tiny(rng):
    return 0.00002 * rng.uniform(0.6, 1.4)


WAVES = [
    ("Sine", 1, [1.0], None),
    ("Triangle", 91, [0.8131, 0, 0.09032, 0], lambda h, r: 0.8131 / h ** 2 if odd(h) else 0.0),
    ("Sawtooth", 238, [0.6141, 0.307, 0.2046, 0.1535], lambda h, r: 0.6141 / h),
    ("Square1", 237, [1.219, 0, 0.4063, 0], lambda h, r: 1.219 / h if odd(h) else 0.0),
    ("Square2", 237, [0.8076, 0, 0.2691, 0.2691],
     lambda h, r: 0.0 if h % 4 == 2 else (0.8076 / h if odd(h) else 1.0764 / h)),
    ("Square3", 238, [0.1594, 0.0000198, 0.09199, 0.0000266],
     lambda h, r: 0.1594 / math.sqrt(h) if odd(h) else tiny(r)),
    ("Organ1", 238, [0.0000138, 0.1127, 0.000023, 0.07969],
     lambda h, r: 0.1594 / math.sqrt(h) if not odd(h) else tiny(r)),
    ("Organ2", 158, [0, 0.9851, 0.0001011, 0.2462],
     lambda h, r: 3.9404 / h ** 2 if not odd(h) else 5 * tiny(r)),
    ("Organ3", 238, [0, 0.6173, 0.00009214, 0.3086],
     lambda h, r: 1.2346 / h if not odd(h) else 5 * tiny(r)),
    ("RichSaw1", 238, [0.07975, 0.05638, 0.04603, 0.03986], lambda h, r: 0.07975 / math.sqrt(h)),
    ("RichSaw2", 238, [0.1594, 0.1461, 0.1594, 0.1948],
     lambda h, r: 0.22 / math.sqrt(h) * (1 + 1.6 * math.exp(-(nearest_multiple_distance(h, 6) / 1.5) ** 2))),
    ("RichSaw3", 238, [0.0875, 0.07498, 0.08747, 0.1312],
     lambda h, r: 0.12 / math.sqrt(h) * (1 + 3.0 * math.exp(-(nearest_multiple_distance(h, 6) / 1.2) ** 2))),
    ("RichSaw4", 238, [0.4206, 0.2103, 0.1402, 0.1051], lambda h, r: 0.0 if h % 5 == 0 else 0.4206 / h),
    ("SawSpec1", 238, [0.2429, 0.1214, 0.08095, 0.06071], lambda h, r: 0.2429 / 4 * (h / 4) ** -0.44),
    ("SawSpec2", 238, [0.702, 0.2457, 0.2339, 0.1228], lambda h, r: 0.702 / h * r.uniform(0.35, 1.6)),
    ("VintSaw1", 237, [0.9607, 0.2401, 0.3201, 0.06002],
     lambda h, r: 0.9607 / h if odd(h) else 0.9607 / h ** 2),
    ("VintSaw2", 238, [0.8531, 0.3586, 0.216, 0.1508], lambda h, r: 0.8531 / h ** 1.25),
    ("VintSaw3", 92, [0.9851, 0.2462, 0.1094, 0.06154], lambda h, r: 0.9851 / h ** 2),
    ("SawBass1", 238, [0.8702, 0.435, 0.09666, 0.2175],
     lambda h, r: 0.8702 / h if not odd(h) else 0.8702 / h ** 2),
    ("SawBass2", 92, None, None),  # the data of VintSaw3
    ("SawBass3", 21, [1.005, 0.1257, 0.03723, 0.0157], lambda h, r: 1.005 / h ** 3),
    ("SawBass4", 92, [0.5989, 0.2994, 0.1996, 0.1497],
     lambda h, r: 0.5989 / h if h <= 9 else 0.5989 / h * 0.03),
    ("SawBass5", 92, [0.7169, 0.3584, 0.2389, 0.04479],
     lambda h, r: 0.7169 / h * 0.25 * math.exp(-(h - 4) / 12)),
    ("SawBass6", 8, [0.5972, 0.2986, 0.199, 0.1493], lambda h, r: 0.5972 / h),
    ("SawBass7", 4, [0.6547, 0.3273, 0.2182, 0.1636], None),
    ("SawBass8", 2, [0.7697, 0.3848], None),
    ("Spectra1", 238, [0.1964, 0.09818, 0.6545, 0.04908],
     lambda h, r: 0.1964 / h * (1 + 1.5 * math.exp(-(nearest_multiple_distance(h, 9) / 1.0) ** 2))),
    ("Spectra2", 238, [0.4291, 0.429, 0.143, 0.3575], lambda h, r: 0.4291 / h ** 0.8 * r.uniform(0.3, 1.8)),
    ("Spectra3", 238, [0.3879, 0.1939, 0.4308, 0.09693],
     lambda h, r: 0.3879 / h * (1 + 1.2 * math.exp(-(nearest_multiple_distance(h, 7) / 1.0) ** 2))),
    ("Spectra4", 238, [0.6604, 0.1321, 0.11, 0.11], lambda h, r: 0.6604 / h ** 1.1 * r.uniform(0.4, 1.6)),
]


def make_spectra():
    spectra = []
    for w, (name, count, first, law) in enumerate(WAVES):
        if first is None:  # a copy of the wave two places earlier in the list
            spectra.append(spectra[17])
            continue
        rng = random.Random(0x5EC7 + 97 * w)
        amps, phases = [], []
        for h in range(1, count + 1):
            if h <= len(first):
                a = first[h - 1]
            else:
                a = law(h, rng) * (1 + rng.uniform(-0.03, 0.03))
            base = -HALF_PI
            if name == "Triangle":
                base = -HALF_PI if (h // 2) % 2 == 0 else HALF_PI
            phi = base + rng.uniform(-0.03, 0.03)
            amps.append(a)
            phases.append(phi if a != 0 else 0.0)
        spectra.append((amps, phases))
    return spectra


def float_literal(v):
    s = "%.9g" % v
    if "." not in s and "e" not in s and "n" not in s:
        s += ".0"
    return s + "f"


def float_list(values, per_line=8):
    items = [float_literal(v) for v in values]
    lines = []
    for i in range(0, len(items), per_line):
        lines.append("    " + ", ".join(items[i:i + per_line]) + ",")
    return "\n".join(lines)


def write_spectra(path):
    spectra = make_spectra()
    total = sum(len(a) for a, _ in spectra)
    assert total == 5172, total
    out = ["// The spectra of the modelled engine's 30 waves, written by tools/pinecrest/make_pinecrest_data.py.",
           "// Harmonic h of a wave is entry h - 1; a zero amplitude leaves its harmonic out.",
           "",
           '#include "hosted/pinecrest/engine/PinecrestWaves.h"',
           "",
           "namespace brvl_pinecrest::original",
           "{",
           "namespace",
           "{"]
    for w, (amps, phases) in enumerate(spectra):
        out.append("const float amplitudes%d[] = {" % w)
        out.append(float_list(amps))
        out.append("};")
        out.append("const float phases%d[] = {" % w)
        out.append(float_list(phases))
        out.append("};")
    out.append("} // namespace")
    out.append("")
    out.append("const int harmonicCounts[numWaves] = { %s };" % ", ".join(str(len(a)) for a, _ in spectra))
    out.append("const float* const amplitudes[numWaves] = { %s };" % ", ".join("amplitudes%d" % w for w in range(30)))
    out.append("const float* const phases[numWaves] = { %s };" % ", ".join("phases%d" % w for w in range(30)))
    out.append("} // namespace brvl_pinecrest::original")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


# ----------------------------------------------------------------------------
# Program chunk and bank prefix: records of a four-character id stored last
# character first, a little-endian length that counts the 8 header bytes, and
# a payload of little-endian numbers and counted strings.

def le32(v):
    return struct.pack("<i", v)


def text(count, s):
    data = s.encode("ascii")
    assert len(data) <= count
    return le32(count) + data + b"\0" * (count - len(data))


def record(ident, payload):
    return ident[::-1].encode("ascii") + le32(len(payload) + 8) + payload


def numbers(*values):
    return b"".join(le32(v) for v in values)


EMPTY_LABEL = "      - - -     "


def initial_chunk():
    label = le32(20) + EMPTY_LABEL.encode("ascii") + b"\0" * 4
    anchor_area = numbers(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 50, 0)  # depth at 7, detune 12, balance 13
    assert len(anchor_area) == 60
    syg2 = (numbers(0, 0) + text(4, "") + numbers(0, 60) + label * 24 + numbers(*([0] * 24)) + label * 24
            + anchor_area + text(8, "LP12") + numbers(0, 0, 0, 0, 0) + text(8, " all") + text(8, "Poly")
            + numbers(0, 0, 0, 73) + numbers(127, 0, 0, 2, 0, 0, 0, 0))
    records = [record("SYG2", syg2)]
    for index in (0, 1):
        records.append(record("TM01", numbers(index, 0) + text(12, "Sawtooth") + text(4, ' 8"')
                              + text(12, "Square1 ") + text(4, ' 8"') + numbers(50)))
    records.append(record("VCH0", numbers(0, 0, 0, 200, 0, 500, 0, 60, 1, 0, 0, 100, 0)))
    for index, rate in ((3, 50), (4, 34), (5, 64)):
        records.append(record("ML02", numbers(index, 0, 0, 1, 0, 0, rate, 0, 0, 100, 0, 0, 0, 0, 0, 0)))
    for index in (0, 1, 2):
        records.append(record("ML01", numbers(index, 0, 0) + text(8, "Triang") + numbers(100, 0) + text(8, " Off ")
                              + numbers(0, 0, 0, 0, 0, 0, 0)))
    for index in (0, 1):
        records.append(record("ME03", numbers(index, 0, 1, 1, 1000, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)))
    records.append(record("MRG0", numbers(0, 0) + text(8, "Off ") + numbers(0, 30, 0, 0, 0, 0, 0, 0, 0)))
    for index in (0, 1):
        records.append(record("GOD2", numbers(index, 0, 0, 0, 0, 100, 0, 0, 0, 0)))
    records.append(record("VD01", numbers(0, 0, 0, 0, 0, 0, 0)))
    records.append(record("VFS0", numbers(0, 0, 0) + text(8, "LP12") + numbers(20000, 0, 0, 0)))
    records.append(record("GCN1", numbers(1, 0, 0, 0, 0, 0)))
    records.append(record("VRM1", numbers(1, 0)))
    lengths = [1444, 68, 68, 60, 72, 72, 72, 80, 80, 80, 88, 88, 64, 48, 48, 36, 48, 32, 16]
    assert [len(r) for r in records] == lengths, [len(r) for r in records]
    chunk = b"".join(records)
    assert len(chunk) == 2564 and chunk.count(b"2GYS") == 1
    return chunk


def bank_prefix():
    syg0 = record("SYG0", numbers(0, 1, 0, 120, 0, 0, 100, *([0] * 48)))
    syg1 = record("SYG1", numbers(0, 0, 1, 0, *([0] * 44)))
    tuning = [0, 128] + [note * 100 for note in range(128)] + [0] * 10
    tun0 = record("TUN0", numbers(*tuning))
    assert (len(syg0), len(syg1), len(tun0)) == (228, 200, 568)
    prefix = syg0 + syg1 + tun0
    assert len(prefix) == 996 and b"2GYS" not in prefix
    return prefix


def byte_list(data, per_line=16):
    lines = []
    for i in range(0, len(data), per_line):
        lines.append("    " + ", ".join("0x%02x" % b for b in data[i:i + per_line]) + ",")
    return "\n".join(lines)


# ----------------------------------------------------------------------------
# Factory programs: a base sound per family, then named variants. Keys are the
# fields of the modelled engine's patch; matrix slots are (source, destination,
# amount) with the indices of its source and destination lists.

WAVE = {name: i for i, (name, _, _, _) in enumerate(WAVES)}

BASE = dict(waves=("Sawtooth", "Square1", "Sawtooth", "Square1"), ranges=(0, 0, 0, 0), mix=(0.5, 0.5),
            filterType=1, cutoff=0.6, resonance=0.2, envDepth=0.3,
            amp=(0.003, 0.4, 0.8, 0.0, 0.2), flt=(0.001, 0.35, 0.3, 0.0, 0.3),
            lfoWave=1, lfoRate=1.0, lfoSync=0, lfoAttack=0.0, matrix=(),
            volume=0.5, velocity=0.6, glideMode=0, glideTime=0.03, glideBend=0.0, drive=0.0, spread=0.0,
            detune=0.0, balance=0.5, voices=0, chorusWet=0.3, chorusTime=2.0, chorusRate=0.5)

# Matrix source and destination indices.
MODWHEEL, AMP_ENV, LFO1 = 6, 7, 9
OSC2_PITCH, CUTOFF, MAIN_AMP, MAIN_PITCH, DEPTH1 = 5, 7, 9, 10, 11

BASS = dict(BASE, voices=1, cutoff=0.48, resonance=0.25, envDepth=0.4, chorusWet=0.1,
            amp=(0.002, 0.5, 0.85, 0.0, 0.15), flt=(0.001, 0.3, 0.15, 0.0, 0.2), velocity=0.7)
KEYS = dict(BASE, cutoff=0.62, amp=(0.002, 1.2, 0.3, -4.0, 0.6), flt=(0.001, 0.8, 0.2, 0.0, 0.5), chorusWet=0.35)
# The wheel sets the depth of slot 1's vibrato.
LEAD = dict(BASE, voices=1, glideMode=1, glideTime=0.08, cutoff=0.7, resonance=0.3, detune=12.0, lfoWave=0,
            lfoRate=5.5, matrix=((LFO1, MAIN_PITCH, 0.0), (MODWHEEL, DEPTH1, 0.006)))
PAD = dict(BASE, cutoff=0.55, resonance=0.15, envDepth=0.2, amp=(0.9, 1.5, 0.8, 0.0, 1.8),
           flt=(1.2, 2.0, 0.5, 0.0, 2.0), spread=20.0, detune=8.0, chorusWet=0.6, chorusTime=3.5, chorusRate=0.3)
TEXTURE = dict(PAD, lfoWave=4, lfoRate=0.3, matrix=((LFO1, CUTOFF, 0.15),), chorusWet=0.5)
FX = dict(BASE, cutoff=0.5, resonance=0.6, envDepth=0.6, amp=(0.001, 0.6, 0.6, 0.0, 0.8))


def program(category, name, base, **changes):
    p = dict(base)
    p.update(changes)
    return (category, name, p)


PROGRAMS = [
    program("Init", "Sine LP24+", BASE, waves=("Sine", "Sine", "Sine", "Sine"), mix=(0.0, 0.0), filterType=2,
            cutoff=1.0, resonance=0.0, envDepth=0.0, amp=(0.002, 0.3, 1.0, 0.0, 0.05), chorusWet=0.0),
    program("Bass", "Brim Wave", BASS, waves=("Sawtooth", "SawBass4", "Square1", "Sine"), mix=(0.4, 0.0), balance=0.3),
    program("Bass", "Breeze Bass", BASS, waves=("VintSaw2", "Sine", "Sine", "Sine"), mix=(0.3, 0.0), cutoff=0.42,
            chorusWet=0.25),
    program("Bass", "Deep Sine Sub", BASS, waves=("Sine", "Triangle", "Sine", "Sine"), ranges=(-1, -1, -2, -2),
            mix=(0.2, 0.0), balance=0.35, cutoff=0.5, resonance=0.0, envDepth=0.0),
    program("Bass", "Fluid Bass", BASS, waves=("Sawtooth", "Sine", "Square1", "Sine"), mix=(0.55, 0.5), balance=0.25,
            cutoff=0.45, resonance=0.35),
    program("Bass", "Grit Bass", BASS, waves=("RichSaw3", "Square2", "Sawtooth", "Sine"), drive=0.55, cutoff=0.5,
            resonance=0.3, balance=0.3),
    program("Bass", "Liquid Bass", BASS, waves=("Sawtooth", "Sine", "Sine", "Sine"), mix=(0.6, 0.0), balance=0.3,
            filterType=1, cutoff=0.45, resonance=0.2, envDepth=0.3, drive=0.1, chorusWet=0.15, chorusRate=0.4,
            amp=(0.003, 0.5, 0.85, 0.0, 0.2), flt=(0.001, 0.4, 0.3, 0.0, 0.3)),
    program("Bass", "Liquid Bass Dark", BASS, waves=("Sawtooth", "Sine", "Sine", "Sine"), mix=(0.6, 0.0),
            balance=0.3, cutoff=0.35, resonance=0.2, envDepth=0.25),
    program("Bass", "Liquid Bass Open", BASS, waves=("Sawtooth", "Sine", "Sine", "Sine"), mix=(0.5, 0.0),
            balance=0.3, cutoff=0.62, resonance=0.25, envDepth=0.35),
    program("Bass", "Liquid Bass Swoop", BASS, waves=("Sawtooth", "Sine", "Sine", "Sine"), mix=(0.6, 0.0),
            balance=0.3, glideMode=3, glideBend=-12.0, glideTime=0.12),
    program("Bass", "Pluck Bass", BASS, amp=(0.001, 0.35, 0.0, 0.0, 0.12), flt=(0.001, 0.18, 0.0, 0.0, 0.1),
            envDepth=0.55, cutoff=0.35),
    program("Bass", "Push Bass", BASS, waves=("Square1", "Sawtooth", "Sawtooth", "Sine"), resonance=0.3),
    program("Bass", "Push Bass Bright", BASS, waves=("Square1", "Sawtooth", "Sawtooth", "Sine"), cutoff=0.62,
            resonance=0.3),
    program("Bass", "Push Bass Pluck", BASS, waves=("Square1", "Sawtooth", "Sawtooth", "Sine"),
            amp=(0.001, 0.3, 0.1, 0.0, 0.1), envDepth=0.5),
    program("Bass", "Push Bass Short", BASS, waves=("Square1", "Sawtooth", "Sawtooth", "Sine"),
            amp=(0.001, 0.18, 0.0, 0.0, 0.05)),
    program("Bass", "Push Bass Soft", BASS, waves=("Square1", "Sawtooth", "Sawtooth", "Sine"), cutoff=0.38,
            resonance=0.1, velocity=0.9),
    program("Bass", "Reso Sweep Bass", BASS, filterType=1, resonance=0.7, envDepth=0.6, cutoff=0.3,
            flt=(0.001, 0.6, 0.1, 0.0, 0.3)),
    program("Bass", "Soft Reso Bass", BASS, resonance=0.55, cutoff=0.38, envDepth=0.3),
    program("Bass", "Sub Bloom", BASS, waves=("Sine", "Sawtooth", "Sine", "Sine"), mix=(0.3, 0.0), envDepth=0.2,
            flt=(0.15, 0.5, 0.4, 0.0, 0.3)),
    program("Bass", "Sub Bloom LP24", BASS, waves=("Sine", "Sawtooth", "Sine", "Sine"), mix=(0.3, 0.0), filterType=1,
            envDepth=0.2, flt=(0.15, 0.5, 0.4, 0.0, 0.3)),
    program("Bass", "Sub Pluck", BASS, waves=("Sine", "Triangle", "Sine", "Sine"), mix=(0.4, 0.0),
            amp=(0.001, 0.4, 0.0, 0.0, 0.1)),
    program("Bass", "Sub Pulse", BASS, waves=("Square3", "Sine", "Sine", "Sine"), mix=(0.0, 0.0), balance=0.2),
    program("Bass", "Sub Pulse Bright", BASS, waves=("Square3", "Sine", "Sine", "Sine"), mix=(0.0, 0.0),
            balance=0.2, cutoff=0.65),
    program("Bass", "Swell Bass", BASS, amp=(0.08, 0.6, 0.8, 2.0, 0.25), flt=(0.2, 0.6, 0.4, 0.0, 0.3)),
    program("Bass", "Swell Bass Bright", BASS, amp=(0.08, 0.6, 0.8, 2.0, 0.25), cutoff=0.62),
    program("Bass", "Swell Bass Dark", BASS, amp=(0.08, 0.6, 0.8, 2.0, 0.25), cutoff=0.36),
    program("Bass", "Swell Bass Mid", BASS, amp=(0.08, 0.6, 0.8, 2.0, 0.25), cutoff=0.5, resonance=0.35),
    program("Bass", "Thump Bass", BASS, waves=("SawBass2", "Sine", "Sine", "Sine"), mix=(0.0, 0.0),
            amp=(0.001, 0.25, 0.5, 0.0, 0.1), matrix=((AMP_ENV, MAIN_PITCH, 0.02),)),
    program("Bass", "Thump Bass Wide", BASS, waves=("SawBass2", "Sine", "Sine", "Sine"), mix=(0.0, 0.0), voices=0,
            spread=12.0, chorusWet=0.4, amp=(0.001, 0.25, 0.5, 0.0, 0.1)),
    program("Bass", "Tight Reso Bass", BASS, resonance=0.6, amp=(0.001, 0.2, 0.4, 0.0, 0.08),
            flt=(0.001, 0.15, 0.1, 0.0, 0.1)),
    program("Bass", "Wobble Bass", BASS, lfoWave=0, lfoSync=23, matrix=((LFO1, CUTOFF, 0.25),), resonance=0.4),
    program("Keys", "Fluid Reso", KEYS, resonance=0.5, envDepth=0.4),
    program("Keys", "Fluid Square", KEYS, waves=("Square1", "Square2", "Square1", "Sine"), mix=(0.3, 0.0)),
    program("Keys", "Glass Bell", KEYS, waves=("Sine", "Organ2", "Sine", "Organ3"), ranges=(0, 1, 1, 2),
            mix=(0.5, 0.4), filterType=0, cutoff=0.85, amp=(0.001, 2.5, 0.0, 0.0, 1.5), chorusWet=0.5),
    program("Lead", "Glide Saw", LEAD, glideMode=2, glideTime=0.15),
    program("Lead", "Rotor Organ", LEAD, waves=("Organ1", "Organ3", "Organ2", "Sine"), voices=0, glideMode=0,
            lfoWave=0, lfoRate=6.0, matrix=((LFO1, MAIN_AMP, 0.12),), amp=(0.005, 0.2, 1.0, 0.0, 0.08)),
    program("Lead", "Rotor Reso", LEAD, resonance=0.65, lfoWave=0, lfoRate=5.0, matrix=((LFO1, CUTOFF, 0.1),)),
    program("Pad", "Analog Strings", PAD, waves=("Sawtooth", "VintSaw1", "Sawtooth", "VintSaw2")),
    program("Pad", "Disco Sweep", PAD, resonance=0.5, lfoRate=0.2, matrix=((LFO1, CUTOFF, 0.2),)),
    program("Pad", "Halo", PAD, waves=("Triangle", "Sine", "Triangle", "Sine")),
    program("Pad", "Halo Plus", PAD, waves=("Triangle", "Sine", "Triangle", "Sine"), ranges=(0, 1, 0, 1),
            chorusWet=0.8),
    program("Pad", "Halo Square", PAD, waves=("Square3", "Sine", "Square1", "Sine")),
    program("Pad", "Halo Triangle", PAD, waves=("Triangle", "Triangle", "Triangle", "Sine")),
    program("Pad", "Saturated Swell", PAD, drive=0.45, amp=(1.5, 2.0, 0.8, 3.0, 2.0)),
    program("Pad", "Saturated Swell Dark", PAD, drive=0.45, cutoff=0.4, amp=(1.5, 2.0, 0.8, 3.0, 2.0)),
    program("Pad", "Shimmer Drive", PAD, drive=0.3, waves=("RichSaw1", "Spectra3", "Sawtooth", "Spectra1"),
            ranges=(0, 1, 0, 1)),
    program("Pad", "Velvet Band", PAD, filterType=3, cutoff=0.5, resonance=0.3),
    program("Pad", "Velvet Band Soft", PAD, filterType=3, cutoff=0.45, resonance=0.15, volume=0.55),
    program("Pad", "Velvet Swell", PAD, amp=(2.0, 2.0, 0.9, 2.0, 2.5)),
    program("Texture", "Experimental Band", TEXTURE, filterType=3, resonance=0.55),
    program("Texture", "Experimental Bloom", TEXTURE, waves=("Spectra2", "Spectra4", "RichSaw2", "Spectra1")),
    program("Texture", "Experimental Drift", TEXTURE, lfoWave=5, lfoRate=0.5, matrix=((LFO1, OSC2_PITCH, 0.01),)),
    program("Texture", "Experimental Swarm", TEXTURE, spread=45.0, detune=30.0, waves=("SawSpec2", "RichSaw4",
            "SawSpec1", "RichSaw3")),
    program("FX", "Bubbles", FX, waves=("Sine", "Sine", "Sine", "Sine"), lfoWave=5, lfoRate=8.0, resonance=0.7,
            matrix=((LFO1, MAIN_PITCH, 0.15),)),
    program("FX", "Resonance Rush (loud)", FX, filterType=2, resonance=0.9, envDepth=0.8,
            flt=(1.0, 3.0, 0.0, 0.0, 1.0)),
    program("Drum", "Sub Kick", BASE, waves=("Sine", "Sine", "Sine", "Sine"), mix=(0.0, 0.0), voices=1,
            amp=(0.001, 0.35, 0.0, 0.0, 0.1), matrix=((AMP_ENV, MAIN_PITCH, 0.3),), cutoff=1.0, envDepth=0.0,
            chorusWet=0.0),
]


def settings(p):
    f = float_literal

    waves = ", ".join(str(WAVE[w]) for w in p["waves"])
    ranges = ", ".join(str(r) for r in p["ranges"])
    matrix = ", ".join("{ %d, %d, %s }" % (s, d, f(a)) for s, d, a in p["matrix"])
    return ("{ { %s }, { %s }, { %s, %s }, %d, %s, %s, %s, { %s }, { %s }, %d, %s, %d, %s, { %s }, %s, %s, %d, %s, %s, "
            "%s, %s, %s, %s, %d, %s, %s, %s }"
            % (waves, ranges, f(p["mix"][0]), f(p["mix"][1]), p["filterType"], f(p["cutoff"]), f(p["resonance"]),
               f(p["envDepth"]), ", ".join(f(v) for v in p["amp"]), ", ".join(f(v) for v in p["flt"]),
               p["lfoWave"], f(p["lfoRate"]), p["lfoSync"], f(p["lfoAttack"]), matrix, f(p["volume"]),
               f(p["velocity"]), p["glideMode"], f(p["glideTime"]), f(p["glideBend"]), f(p["drive"]), f(p["spread"]),
               f(p["detune"]), f(p["balance"]), p["voices"], f(p["chorusWet"]), f(p["chorusTime"]),
               f(p["chorusRate"])))


def write_program_data(path):
    assert len(PROGRAMS) == 56
    chunk, prefix = initial_chunk(), bank_prefix()
    out = ["// The modelled engine's initial program chunk, bank prefix and factory programs, written by",
           "// tools/pinecrest/make_pinecrest_data.py.",
           "",
           '#include "hosted/pinecrest/engine/PinecrestFactoryPrograms.h"',
           '#include "hosted/pinecrest/engine/PinecrestProgramFiles.h"',
           "",
           "namespace brvl_pinecrest",
           "{",
           "const unsigned char initialProgramChunk[initialProgramChunkSize] = {",
           byte_list(chunk),
           "};",
           "",
           "const unsigned char bankPrefix[bankPrefixSize] = {",
           byte_list(prefix),
           "};",
           "",
           "const FactoryProgramSettings factoryProgramSettings[numFactoryPrograms] = {"]
    for category, name, p in PROGRAMS:
        out.append('    { "%s", "%s",' % (category, name))
        out.append("      %s }," % settings(p))
    out.append("};")
    out.append("} // namespace brvl_pinecrest")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "hosted/pinecrest/engine"
    write_spectra(os.path.join(folder, "PinecrestSpectra.cpp"))
    write_program_data(os.path.join(folder, "PinecrestProgramData.cpp"))


if __name__ == "__main__":
    main()
