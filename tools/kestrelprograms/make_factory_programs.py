#!/usr/bin/env python3
"""Writes Kestrel's table of 384 factory programs (the statistics base of its
random presets) as C++ source. Seeded, so the same table comes out every run.

    python3 tools/kestrelprograms/make_factory_programs.py > hosted/kestrel/KestrelFactoryPrograms.cpp
"""
import random
import sys

SEED = 0x4B657374
COUNTS = [79, 45, 14, 33, 41, 41, 60, 9, 33, 29]  # Lead .. Drums & Perc

DEFAULTS = [
    0.109375, 0.109375, 0, 0.25, 0.5, 0.5, 0.5, 0.75, 0.15, 0.1923077, 0, 0.5, 1, 0.3, 1, 0.5, 0.5, 0.5,
    0, 0.4, 0, 0.3, 0.5, 0.5, 0.5, 0.5, 0.35, 0.5, 0.5, 0.5, 0, 0.35, 0.5, 0.5, 0.5, 0, 0.35, 0.5, 0.5,
    0.5, 0, 0.2, 0.1153846, 0.4, 0.3, 0, 0, 0, 0.1, 0.1190476, 0, 0, 0.1, 0.08333334, 0.25, 0.484375, 0,
    0, 0, 0.7, 0.507874, 0, 0.3, 0.1, 0.4588235, 0, 0, 0, 0.5, 0.5, 0.5, 0, 1, 0, 0.3333333, 0, 0.15,
    0.1, 0.6, 0.3, 0.8, 0, 0.8, 0.8, 0.8, 0.705, 1, 1, 0, 0, 0, 0.22449, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0,
]
assert len(DEFAULTS) == 102

def wave(i):
    return (i + 0.5) / 32.0

def semi(n):
    return (n + 36.5) / 72.0

def filt(i):
    return (i + 0.5) / 13.0

def program(rng, category):
    v = list(DEFAULTS)
    u = rng.random
    common_waves = [1, 3, 3, 3, 11, 12, 17, 22, 10, 16]
    v[0] = wave(rng.choice(common_waves))
    v[1] = wave(rng.choice(common_waves)) if u() < 0.8 else 0.0
    v[2] = wave(rng.choice(common_waves + [29, 31])) if u() < 0.3 else 0.0
    v[3] = rng.uniform(0.0, 0.6)
    v[5] = semi(rng.choice([0, 0, 0, 7, 12, -12]))
    v[7] = rng.uniform(0.45, 0.85)
    v[8] = rng.uniform(0.0, 0.5)
    v[9] = filt(rng.choice([2, 2, 2, 1, 0, 6, 3]))
    v[11] = rng.uniform(0.3, 0.6)
    v[12] = rng.uniform(0.5, 1.0)
    v[13] = rng.uniform(0.2, 0.45)
    v[16] = rng.uniform(0.5, 0.7)
    v[19] = rng.uniform(0.3, 0.55)
    v[24] = rng.uniform(0.5, 0.75)
    v[26] = rng.uniform(0.2, 0.5)
    v[29] = rng.uniform(0.45, 0.6)
    v[41] = rng.uniform(0.1, 0.35)
    v[42] = rng.choice([1, 2, 3, 12, 20]) / 26.0
    v[43] = rng.uniform(0.2, 0.6)
    v[59] = rng.uniform(0.55, 0.8)
    v[73] = 1.0 if u() < 0.4 else 0.0
    v[75] = 1.0 if u() < 0.5 else 0.0
    v[76] = rng.uniform(0.1, 0.35)
    v[78] = rng.uniform(0.4, 0.8)
    v[82] = rng.uniform(0.6, 0.9)
    v[83] = rng.uniform(0.4, 0.9)
    v[84] = rng.uniform(0.3, 0.8)
    v[100] = rng.choice([0.0, 0.0, 0.25, 0.5, 1.0])
    if category == 0:  # Lead
        v[92] = 1.0 if u() < 0.4 else 0.0
        v[51] = 1.0 if u() < 0.3 else 0.0
        v[52] = rng.randrange(1, 5) / 24.0 + 0.01
        v[56] = rng.uniform(0.0, 0.4)
        v[12] = rng.uniform(0.7, 1.0)
    elif category == 1:  # Bass
        v[4] = semi(-12)
        v[5] = semi(rng.choice([-12, 0]))
        v[7] = rng.uniform(0.3, 0.6)
        v[11] = rng.uniform(0.2, 0.45)
        v[12] = rng.uniform(0.2, 0.8)
        v[13] = rng.uniform(0.1, 0.3)
        v[92] = 1.0 if u() < 0.5 else 0.0
        v[75] = 0.0
    elif category == 2:  # Acid
        v[0] = wave(rng.choice([1, 3]))
        v[1] = 0.0
        v[2] = 0.0
        v[3] = 0.0
        v[7] = rng.uniform(0.25, 0.45)
        v[8] = rng.uniform(0.6, 0.9)
        v[9] = filt(2)
        v[12] = 0.0
        v[24] = rng.uniform(0.75, 0.95)
        v[51] = 1.0
        v[52] = 2 / 24.0 + 0.01
        v[58] = rng.uniform(0.1, 0.4)
    elif category == 3:  # Arp
        v[45] = 1.0
        v[46] = 1.0 if u() < 0.5 else 0.0
        v[47] = rng.randrange(5) / 4.99 + 0.001
        v[48] = rng.choice([1, 2, 2, 3, 9]) / 20.0
        v[49] = rng.choice([1, 2, 3]) / 20.99 + 0.001
        v[50] = rng.randrange(4) / 3.99 + 0.001
        v[12] = rng.uniform(0.0, 0.4)
        v[11] = rng.uniform(0.15, 0.4)
    elif category == 4:  # Gate
        v[71] = 1.0
        v[63] = rng.choice([1, 2, 2, 3]) / 20.0
        v[64] = rng.randrange(1, 65536) / 65535.0
        v[62] = rng.uniform(0.1, 0.6)
        v[10] = rng.uniform(0.1, 0.3)
        v[12] = 1.0
        v[3] = rng.uniform(0.3, 0.7)
    elif category == 5:  # Pad
        v[10] = rng.uniform(0.35, 0.65)
        v[11] = rng.uniform(0.5, 0.8)
        v[12] = rng.uniform(0.6, 1.0)
        v[13] = rng.uniform(0.5, 0.75)
        v[3] = rng.uniform(0.4, 0.9)
        v[100] = rng.choice([0.5, 0.75, 1.0])
        v[75] = 1.0
        v[76] = rng.uniform(0.25, 0.5)
        v[7] = rng.uniform(0.4, 0.7)
    elif category == 6:  # Synth & Keys
        v[11] = rng.uniform(0.35, 0.6)
        v[12] = rng.uniform(0.2, 0.7)
        v[13] = rng.uniform(0.25, 0.45)
        v[68] = rng.uniform(0.5, 0.7)
    elif category == 7:  # Atmosphere
        v[0] = wave(rng.choice([6, 7, 8, 24, 25, 28]))
        v[2] = wave(rng.choice([30, 31]))
        v[84] = rng.uniform(0.2, 0.5)
        v[10] = rng.uniform(0.5, 0.8)
        v[13] = rng.uniform(0.6, 0.8)
        v[75] = 1.0
        v[73] = 1.0
        v[76] = rng.uniform(0.35, 0.55)
        v[29] = rng.uniform(0.55, 0.75)
    elif category == 8:  # FX
        v[0] = wave(rng.randrange(1, 32))
        v[1] = wave(rng.randrange(1, 32))
        v[25] = rng.uniform(0.2, 0.8)
        v[27] = rng.uniform(0.2, 0.8)
        v[26] = rng.uniform(0.3, 0.8)
        v[19] = rng.uniform(0.4, 0.7)
        v[73] = 1.0
    else:  # Drums & Perc
        v[0] = wave(rng.choice([10, 22, 31, 30, 29, 26]))
        v[1] = wave(rng.choice([31, 30, 0])) if u() < 0.6 else 0.0
        v[4] = semi(rng.choice([-24, -12, 0]))
        v[10] = 0.0
        v[11] = rng.uniform(0.15, 0.4)
        v[12] = 0.0
        v[13] = rng.uniform(0.1, 0.3)
        v[25] = rng.uniform(0.55, 0.75)
        v[19] = rng.uniform(0.1, 0.3)
        v[75] = 0.0
    return [min(1.0, max(0.0, x)) for x in v]

def literal(x):
    text = ("%.6f" % x).rstrip("0")
    return (text + "0" if text.endswith(".") else text) + "f"

def main():
    rng = random.Random(SEED)
    out = sys.stdout
    out.write("// Generated by tools/kestrelprograms/make_factory_programs.py; do not edit.\n")
    out.write('#include "hosted/kestrel/KestrelRandomPresets.h"\n\nnamespace brvl_kestrel\n{\n')
    out.write("const FactoryProgram factoryPrograms[numFactoryPrograms] = {\n")
    for category, count in enumerate(COUNTS):
        for _ in range(count):
            values = ", ".join(literal(x) for x in program(rng, category))
            out.write("    { %d, { %s } },\n" % (category, values))
    out.write("};\n} // namespace brvl_kestrel\n")

if __name__ == "__main__":
    main()
