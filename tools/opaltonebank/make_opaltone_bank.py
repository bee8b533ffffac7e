#!/usr/bin/env python3
"""Writes engine/OpaltoneBuiltinVoices.cpp: the program's own built-in bank of 299
six-operator voices in the 155-byte single-voice layout, seven categories,
rolled from fixed seeds by the sound-design rules below. Run it again to get
the same file:

    python3 tools/opaltonebank/make_opaltone_bank.py engine/OpaltoneBuiltinVoices.cpp
"""
import random
import sys

CATEGORIES = [
    # name, count, stored name, seed
    ("bass", 59, "FM BASS", 0xB455),
    ("bell", 28, "FM BELL", 0xBE11),
    ("fx", 36, "FM FX", 0xF0F0),
    ("keys", 5, "FM KEYS", 0x4E45),
    ("lead", 70, "FM LEAD", 0x1EAD),
    ("pad", 86, "FM PAD", 0x9AD0),
    ("pluck", 15, "FM PLUCK", 0x91C4),
]

# Carrier masks of the 32 algorithms (bit n: operator n + 1 is heard).
CARRIERS = [0x05, 0x05, 0x09, 0x09, 0x15, 0x15, 0x05, 0x05, 0x05, 0x09, 0x09, 0x05, 0x05, 0x05, 0x05, 0x01,
            0x01, 0x01, 0x19, 0x0B, 0x1B, 0x1D, 0x1B, 0x1F, 0x1F, 0x0B, 0x0B, 0x25, 0x17, 0x27, 0x1F, 0x3F]

RULES = {
    # algorithms (1-based), carrier level, modulator level, attack rates, decay rates,
    # sustain levels, release rates, ratios for modulators, feedback, lfo pmd, lfo speed
    "bass": dict(algs=[1, 2, 5, 7, 16, 17], car=(92, 99), mod=(62, 86), attack=(90, 99), decay=(45, 75),
                 sustain=(60, 88), release=(55, 80), carrier_ratio=[(0, 0), (1, 0)], mod_ratio=[(1, 0), (2, 0), (3, 0), (1, 50)],
                 feedback=(3, 7), pmd=(0, 0), speed=(30, 40)),
    "bell": dict(algs=[5, 6, 28, 29, 30, 31], car=(90, 99), mod=(55, 80), attack=(95, 99), decay=(25, 42),
                 sustain=(0, 0), release=(28, 45), carrier_ratio=[(1, 0), (2, 0)], mod_ratio=[(3, 50), (2, 41), (5, 0), (7, 0), (1, 41)],
                 feedback=(0, 5), pmd=(0, 3), speed=(30, 45)),
    "fx": dict(algs=list(range(1, 33)), car=(85, 99), mod=(50, 99), attack=(20, 99), decay=(15, 80),
               sustain=(0, 99), release=(20, 70), carrier_ratio=[(0, 0), (1, 0), (3, 0), (1, 77)],
               mod_ratio=[(1, 0), (3, 33), (7, 0), (11, 50), (0, 0), (13, 0)], feedback=(0, 7), pmd=(10, 60), speed=(10, 90)),
    "keys": dict(algs=[5, 5, 6, 1, 2], car=(95, 99), mod=(60, 78), attack=(95, 99), decay=(35, 55),
                 sustain=(40, 70), release=(50, 70), carrier_ratio=[(1, 0)], mod_ratio=[(1, 0), (14, 0), (2, 0)],
                 feedback=(2, 6), pmd=(0, 4), speed=(30, 40)),
    "lead": dict(algs=[1, 2, 3, 4, 7, 8, 16, 18], car=(94, 99), mod=(65, 88), attack=(85, 99), decay=(50, 80),
                 sustain=(80, 99), release=(55, 75), carrier_ratio=[(1, 0), (2, 0)], mod_ratio=[(1, 0), (2, 0), (3, 0)],
                 feedback=(4, 7), pmd=(4, 12), speed=(32, 42)),
    "pad": dict(algs=[1, 5, 15, 22, 23, 31, 32], car=(88, 97), mod=(45, 72), attack=(28, 52), decay=(30, 55),
                sustain=(75, 95), release=(30, 50), carrier_ratio=[(1, 0), (2, 0), (1, 2)], mod_ratio=[(1, 0), (2, 0), (3, 0), (1, 3)],
                feedback=(0, 5), pmd=(3, 10), speed=(20, 35)),
    "pluck": dict(algs=[1, 2, 5, 16], car=(94, 99), mod=(60, 85), attack=(97, 99), decay=(40, 60),
                  sustain=(0, 20), release=(50, 70), carrier_ratio=[(1, 0), (2, 0)], mod_ratio=[(1, 0), (2, 0), (3, 0), (5, 0)],
                  feedback=(2, 7), pmd=(0, 0), speed=(30, 40)),
}


def voice(rng, rules, name):
    alg = rng.choice(rules["algs"])
    carriers = CARRIERS[alg - 1]
    image = []
    for op in range(6, 0, -1):  # operator 6 first
        carrier = (carriers >> (op - 1)) & 1
        r1 = rng.randint(*rules["attack"])
        r2 = rng.randint(*rules["decay"])
        r3 = rng.randint(max(0, rules["decay"][0] - 10), rules["decay"][1])
        r4 = rng.randint(*rules["release"])
        l3 = rng.randint(*rules["sustain"])
        l2 = min(99, l3 + rng.randint(0, 12))
        level = rng.randint(*(rules["car"] if carrier else rules["mod"]))
        coarse, fine = rng.choice(rules["carrier_ratio"] if carrier else rules["mod_ratio"])
        image += [r1, r2, r3, r4, 99, l2, l3, 0]
        image += [39, 0, rng.randint(0, 20), 0, rng.randint(0, 3)]  # break point, depths, curves
        image += [rng.randint(0, 3), 0, rng.randint(1, 4) if not carrier else rng.randint(0, 2)]  # rate scale, ams, velocity
        image += [level, 0, coarse, fine, rng.choice([6, 7, 7, 8])]
    image += [99, 99, 99, 99, 50, 50, 50, 50]  # pitch envelope: neutral
    image += [alg - 1, rng.randint(*rules["feedback"]), 1]
    pmd = rng.randint(*rules["pmd"])
    image += [rng.randint(*rules["speed"]), 0, pmd, 0, 0, 4 if pmd > 0 else 0, 3 if pmd > 0 else 0, 24]
    image += [ord(c) for c in name.ljust(10)[:10]]
    assert len(image) == 155 and all(0 <= b <= 127 for b in image)
    return image


def main(out_path):
    lines = [
        "// Built-in six-operator voices, written by tools/opaltonebank/make_opaltone_bank.py.",
        "// Each table is a run of 155-byte single-voice images.",
        "",
        '#include "engine/OpaltoneVoices.h"',
        "",
        "namespace brimvale::opaltone",
        "{",
        "namespace",
        "{",
    ]
    for key, count, stored, seed in CATEGORIES:
        rng = random.Random(seed)
        data = []
        for _ in range(count):
            data += voice(rng, RULES[key], stored)
        lines.append("const unsigned char %sVoices[%d * 155] = {" % (key, count))
        for i in range(0, len(data), 24):
            lines.append("    " + ", ".join(str(b) for b in data[i:i + 24]) + ",")
        lines.append("};")
    lines += ["} // namespace", "", "const BuiltinVoiceTable builtinVoiceTables[7] = {"]
    for key, count, _, _ in CATEGORIES:
        lines.append("    { %sVoices, %d }," % (key, count))
    lines += ["};", "} // namespace brimvale::opaltone", ""]
    with open(out_path, "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "engine/OpaltoneBuiltinVoices.cpp")
