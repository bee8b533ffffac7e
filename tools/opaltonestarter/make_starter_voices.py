#!/usr/bin/env python3
"""Writes hosted/opaltone/voice/OpaltoneStarterVoices.cpp: Opaltone's starter
bank, 32 voices of our own design in the 155-byte single-voice value order
(bytes 0-144; every oscillator in ratio mode). Slot 1 is written exactly as
designed; the other slots start from the designs below and take small seeded
variations (envelope rates, detunes), so the bank has some life but the same
seed always gives the same file:

    python3 tools/opaltonestarter/make_starter_voices.py hosted/opaltone/voice/OpaltoneStarterVoices.cpp
"""
import random
import sys

SEED = 0x0BA1_7011

# Operator fields in voice order.
FIELDS = ["r1", "r2", "r3", "r4", "l1", "l2", "l3", "l4", "bp", "ld", "rd", "lc", "rc",
          "rs", "ams", "vs", "out", "mode", "coarse", "fine", "det"]
MAXIMA = [99] * 11 + [3, 3, 7, 3, 7, 99, 1, 31, 99, 14]
COMMON_MAXIMA = [99] * 8 + [31, 7, 1, 99, 99, 99, 99, 1, 5, 7, 48]


def op(rates, levels, out, coarse=1, fine=0, det=7, vs=2, rs=2, ams=0, bp=39, ld=0, rd=0, lc=0, rc=0):
    r1, r2, r3, r4 = rates
    l1, l2, l3, l4 = levels
    return dict(r1=r1, r2=r2, r3=r3, r4=r4, l1=l1, l2=l2, l3=l3, l4=l4, bp=bp, ld=ld, rd=rd, lc=lc, rc=rc,
                rs=rs, ams=ams, vs=vs, out=out, mode=0, coarse=coarse, fine=fine, det=det)


def common(alg, fb, speed=35, delay=0, pmd=0, amd=0, lfo_sync=1, wave=0, pms=3, transpose=24,
           pitch_rates=(99, 99, 99, 99), pitch_levels=(50, 50, 50, 50), osc_sync=1):
    return list(pitch_rates) + list(pitch_levels) + [alg - 1, fb, osc_sync, speed, delay, pmd, amd,
                                                     lfo_sync, wave, pms, transpose]


# Each design lists operators 1 to 6 (the voice stores them 6 first).
def suitcase():
    ops = [
        op((96, 32, 26, 58), (99, 88, 0, 0), 99, det=7, vs=2, rs=2, ams=1),
        op((96, 38, 30, 58), (99, 92, 80, 0), 86, det=7, vs=5, rs=2, rd=40, rc=1),
        op((98, 36, 28, 58), (99, 80, 0, 0), 88, det=9, vs=2, rs=2, ams=1),
        op((99, 55, 45, 70), (99, 60, 0, 0), 75, coarse=14, det=7, vs=6, rs=3, rd=50, rc=1),
        op((96, 30, 24, 58), (99, 86, 0, 0), 80, det=5, vs=3, rs=2, ams=1),
        op((99, 50, 35, 60), (99, 84, 0, 0), 78, det=5, vs=7, rs=2, rd=40, rc=1),
    ]
    return ops, common(5, 6, speed=30, amd=58, lfo_sync=0, wave=4, pms=0)


def pairs(carrier_env, mod_env, ratios, mod_levels, car_levels=(99, 97, 95), fine=(0, 0, 0), vs=(3, 5), rs=2,
          dets=(7, 7, 7, 7, 7, 7), mod_fine=(0, 0, 0)):
    """Three carrier/modulator pairs (operators 1/2, 3/4, 5/6), as algorithm 5 has them."""
    ops = []
    for i in range(3):
        car_ratio, mod_ratio = ratios[i]
        ops.append(op(carrier_env[0], carrier_env[1], car_levels[i], coarse=car_ratio, fine=fine[i],
                      det=dets[2 * i], vs=vs[0], rs=rs))
        ops.append(op(mod_env[0], mod_env[1], mod_levels[i], coarse=mod_ratio, fine=mod_fine[i],
                      det=dets[2 * i + 1], vs=vs[1], rs=rs))
    return ops


def design(slot):
    """(name, operators 1-6, common values) of a slot."""
    if slot == 1:
        return ("SUITCASE",) + suitcase()
    if slot == 2:  # glassy electric piano: high modulator on one pair
        ops = pairs(((99, 40, 28, 60), (99, 85, 0, 0)), ((99, 60, 40, 65), (99, 55, 0, 0)),
                    [(1, 1), (1, 14), (2, 1)], (72, 70, 60), dets=(7, 8, 6, 7, 8, 7))
        return "GLASS KEYS", ops, common(5, 4, speed=33, amd=10, pms=1)
    if slot == 3:  # tubular bell: inharmonic modulators, long ring
        ops = pairs(((99, 30, 22, 35), (99, 70, 0, 0)), ((99, 35, 25, 40), (99, 60, 0, 0)),
                    [(1, 3), (2, 7), (1, 5)], (78, 66, 60), fine=(0, 0, 0), mod_fine=(50, 0, 41),
                    dets=(7, 9, 5, 7, 8, 6))
        return "TUBE BELL", ops, common(5, 3)
    if slot == 4:  # marimba: short woody tick
        ops = [
            op((99, 48, 30, 52), (99, 70, 0, 0), 99, coarse=1, vs=3, rs=3),
            op((99, 70, 50, 60), (99, 40, 0, 0), 80, coarse=4, vs=5, rs=3),
            op((99, 52, 34, 52), (99, 65, 0, 0), 86, coarse=1, det=8, vs=3, rs=3),
            op((99, 80, 60, 70), (99, 0, 0, 0), 70, coarse=10, vs=6),
            op((99, 75, 55, 70), (99, 0, 0, 0), 62, coarse=3, vs=5),
            op((99, 72, 50, 65), (99, 30, 0, 0), 58, coarse=1, vs=4),
        ]
        return "MARIMBA", ops, common(7, 2)
    if slot == 5:  # upright bass: plucked low tone
        ops = [
            op((99, 45, 25, 65), (99, 80, 60, 0), 99, coarse=0, vs=2, rs=1),
            op((99, 55, 30, 70), (99, 70, 50, 0), 78, coarse=0, vs=5, rs=1),
            op((99, 65, 40, 70), (99, 50, 0, 0), 68, coarse=1, vs=6, rs=1),
            op((99, 45, 25, 65), (99, 75, 50, 0), 84, coarse=0, det=8, vs=2, rs=1),
            op((99, 60, 35, 70), (99, 60, 30, 0), 70, coarse=1, vs=4, rs=1),
            op((99, 70, 45, 70), (99, 40, 0, 0), 60, coarse=2, vs=6, rs=1),
        ]
        return "WOOD BASS", ops, common(3, 4)
    if slot == 6:  # synth bass: bright with feedback on OP2
        ops = [
            op((99, 60, 40, 72), (99, 85, 75, 0), 99, coarse=0, vs=2),
            op((99, 55, 35, 70), (99, 78, 55, 0), 82, coarse=0, vs=4),
            op((99, 60, 40, 72), (99, 80, 70, 0), 90, coarse=0, det=8, vs=2),
            op((99, 65, 45, 72), (99, 70, 40, 0), 76, coarse=1, vs=4),
            op((99, 70, 50, 72), (99, 60, 30, 0), 68, coarse=1, vs=5),
            op((99, 72, 50, 72), (99, 50, 0, 0), 62, coarse=2, vs=5),
        ]
        return "SYNTH BASS", ops, common(2, 6)
    if slot in (7, 28):  # brass: slow modulator attack, one modulator over three carriers
        bright = slot == 7
        ops = [
            op((72, 50, 35, 60), (99, 92, 90, 0), 96, coarse=1, vs=2, rs=2),
            op((62, 45, 30, 60), (99, 88, 80, 0), 78 if bright else 72, coarse=1, vs=4),
            op((70, 48, 35, 60), (99, 92, 90, 0), 94, coarse=1, det=9, vs=2),
            op((70, 48, 35, 60), (99, 92, 90, 0), 92, coarse=1, det=5, vs=2),
            op((70, 48, 35, 60), (99, 92, 90, 0), 90 if bright else 84, coarse=2, det=8, vs=2),
            op((58, 40, 30, 60), (99, 86, 78, 0), 82 if bright else 76, coarse=1, vs=5),
        ]
        return ("BRIGHT BRS" if bright else "FAT BRASS"), ops, common(22, 6 if bright else 5, speed=35, delay=40,
                                                                     pmd=4, pms=3)
    if slot == 8:  # soft horn
        ops = pairs(((60, 40, 30, 55), (99, 94, 90, 0)), ((52, 36, 28, 55), (99, 85, 76, 0)),
                    [(1, 1), (1, 1), (2, 1)], (66, 62, 52), vs=(2, 4), dets=(7, 7, 8, 6, 7, 7))
        return "SOFT HORN", ops, common(5, 3, speed=34, delay=45, pmd=5, pms=3)
    if slot in (9, 10, 29):  # pads: slow attack, long release
        kind = {9: "STRING PAD", 10: "GLASS PAD", 29: "AIR CHOIR"}[slot]
        ratios = {9: [(1, 1), (1, 2), (2, 1)], 10: [(1, 3), (1, 7), (2, 5)], 29: [(1, 1), (2, 4), (1, 3)]}[slot]
        levels = {9: (74, 68, 60), 10: (62, 58, 50), 29: (60, 52, 48)}[slot]
        ops = pairs(((45, 30, 25, 40), (99, 95, 92, 0)), ((40, 28, 22, 40), (99, 90, 85, 0)),
                    ratios, levels, vs=(1, 3), rs=1, dets=(4, 10, 9, 5, 7, 8))
        return kind, ops, common(5, 4 if slot == 9 else 2, speed=30, delay=55, pmd=6, amd=4, pms=3)
    if slot in (11, 12):  # organs: six carriers as drawbars
        pipe = slot == 11
        ratios = [0, 1, 2, 3, 4, 8] if pipe else [0, 1, 2, 3, 6, 8]
        levels = [90, 99, 86, 74, 70, 66] if pipe else [92, 99, 94, 86, 80, 76]
        env = ((85, 50, 40, 75), (99, 99, 99, 0)) if pipe else ((99, 50, 40, 85), (99, 99, 99, 0))
        ops = [op(env[0], env[1], levels[i], coarse=ratios[i], det=7 + ((i % 3) - 1), vs=0, rs=0) for i in range(6)]
        return ("PIPE ORGAN" if pipe else "ROCK ORGAN"), ops, common(32, 0 if pipe else 3, speed=38, pmd=3 if pipe else 8,
                                                                     pms=2 if pipe else 3)
    if slot in (13, 14, 15, 16, 26):  # plucked strings and clavinets
        name, ratios, levels, decay = {
            13: ("CLAVI", [(1, 1), (1, 3), (3, 1)], (82, 74, 66), (99, 62, 45, 72)),
            14: ("HARPSICORD", [(1, 2), (2, 5), (4, 1)], (80, 70, 62), (99, 48, 32, 68)),
            15: ("NYLON GTR", [(1, 1), (1, 2), (2, 3)], (70, 60, 50), (99, 45, 30, 62)),
            16: ("STEEL GTR", [(1, 3), (1, 5), (2, 7)], (74, 66, 58), (99, 42, 28, 60)),
            26: ("KOTO", [(1, 2), (1, 6), (3, 1)], (78, 68, 60), (99, 52, 36, 64)),
        }[slot]
        ops = pairs((decay, (99, 75, 0, 0)), ((99, 65, 45, 70), (99, 50, 0, 0)), ratios, levels,
                    vs=(2, 6), rs=3, dets=(7, 8, 6, 7, 9, 7))
        return name, ops, common(5, 5 if slot in (13, 26) else 3)
    if slot in (17, 18):  # flutes: breathy, near-sine, slight vibrato
        flute = slot == 17
        ops = pairs(((70, 50, 40, 65), (99, 96, 94, 0)), ((80, 50, 40, 65), (99, 70, 60, 0)),
                    [(1, 1), (2, 1), (1, 9 if flute else 11)], (50, 40, 38), car_levels=(99, 80, 70),
                    vs=(2, 4), dets=(7, 7, 8, 6, 7, 7))
        return ("WOOD FLUTE" if flute else "PAN PIPE"), ops, common(5, 7 if flute else 6, speed=34, delay=35,
                                                                   pmd=6, pms=3)
    if slot in (19, 20, 24, 25):  # mallets and bells
        name, ratios, fines, levels, env = {
            19: ("VIBRAPHONE", [(1, 4), (1, 1), (3, 10)], (0, 0, 0), (60, 58, 50), ((99, 35, 25, 45), (99, 60, 0, 0))),
            20: ("CELESTA", [(1, 5), (2, 7), (4, 1)], (0, 0, 0), (58, 54, 46), ((99, 40, 30, 48), (99, 55, 0, 0))),
            24: ("BELL PAD", [(1, 3), (1, 1), (2, 7)], (0, 0, 0), (64, 56, 52), ((90, 28, 22, 35), (99, 90, 80, 0))),
            25: ("GLOCKEN", [(1, 3), (3, 7), (5, 11)], (0, 0, 0), (62, 56, 50), ((99, 36, 26, 42), (99, 50, 0, 0))),
        }[slot]
        ops = pairs(env, ((99, 45, 35, 50), (99, 55, 0, 0)), ratios, levels, fine=fines, vs=(2, 5),
                    dets=(7, 9, 6, 8, 7, 5), mod_fine=(41, 0, 50) if slot in (20, 25) else (0, 0, 0))
        amd = 40 if slot == 19 else 0
        return name, ops, common(5, 2, speed=32, amd=amd, lfo_sync=0, wave=4, pms=0,
                                 transpose=36 if slot in (20, 25) else 24)
    if slot in (21, 27, 32):  # one modulator stack on carrier 1 and on carrier 3
        name, ratio1, ratio3, mod_levels, fb, env = {
            21: ("SQUARE LD", (1, 2), (1, 2), (78, 70, 0), 0, ((99, 60, 50, 70), (99, 96, 94, 0))),
            27: ("MUTED BASS", (0, 0), (0, 1), (74, 66, 56), 5, ((99, 58, 40, 72), (99, 70, 40, 0))),
            32: ("CLARINET", (1, 2), (2, 3), (68, 60, 0), 3, ((70, 50, 40, 65), (99, 95, 92, 0))),
        }[slot]
        ops = [
            op(env[0], env[1], 99, coarse=ratio1[0], vs=2),
            op(env[0], env[1], mod_levels[0], coarse=ratio1[1], vs=4),
            op(env[0], env[1], 88, coarse=ratio3[0], det=8, vs=2),
            op(env[0], env[1], mod_levels[1], coarse=ratio3[1], det=6, vs=4),
            op(env[0], env[1], mod_levels[2], coarse=1, vs=4),
            op(env[0], env[1], 40 if mod_levels[2] else 0, coarse=1, vs=4),
        ]
        vib = slot != 27
        return name, ops, common(1, fb, speed=36, delay=40 if vib else 0, pmd=7 if vib else 0, pms=3)
    if slot == 22:  # saw lead: OP2's feedback makes a saw that modulates OP1
        ops = [
            op((99, 60, 50, 70), (99, 96, 94, 0), 99, coarse=1, vs=2),
            op((99, 60, 50, 70), (99, 94, 90, 0), 84, coarse=1, vs=3),
            op((99, 60, 50, 70), (99, 96, 94, 0), 90, coarse=1, det=10, vs=2),
            op((99, 60, 50, 70), (99, 90, 86, 0), 74, coarse=1, det=4, vs=3),
            op((99, 60, 50, 70), (99, 80, 70, 0), 66, coarse=2, vs=3),
            op((99, 60, 50, 70), (99, 70, 60, 0), 60, coarse=1, vs=3),
        ]
        return "SAW LEAD", ops, common(2, 7, speed=37, delay=40, pmd=7, pms=3)
    if slot == 23:  # sync lead: three modulators into one carrier, a swept one high
        ops = [
            op((99, 60, 50, 70), (99, 96, 94, 0), 99, coarse=1, vs=2),
            op((99, 40, 30, 70), (99, 80, 60, 0), 80, coarse=3, vs=3),
            op((99, 55, 40, 70), (99, 86, 70, 0), 74, coarse=2, vs=3),
            op((99, 55, 40, 70), (99, 80, 70, 0), 70, coarse=5, vs=3),
            op((99, 60, 45, 70), (99, 84, 74, 0), 72, coarse=1, vs=3),
            op((99, 60, 45, 70), (99, 70, 60, 0), 64, coarse=1, vs=3),
        ]
        return "SYNC LEAD", ops, common(16, 6, speed=36, delay=30, pmd=6, pms=3,
                                        pitch_rates=(90, 60, 99, 99), pitch_levels=(56, 50, 50, 50))
    if slot == 30:  # metallic percussion: inharmonic pairs, fast decay
        ops = pairs(((99, 55, 40, 60), (99, 0, 0, 0)), ((99, 60, 45, 60), (99, 0, 0, 0)),
                    [(1, 7), (3, 11), (5, 13)], (84, 76, 70), mod_fine=(41, 50, 12), vs=(3, 6),
                    dets=(7, 12, 3, 9, 6, 10))
        return "METAL PERC", ops, common(5, 7)
    if slot == 31:  # timpani: a drop in pitch at the start, low boom
        ops = [
            op((99, 40, 30, 45), (99, 60, 0, 0), 99, coarse=0, vs=4, rs=1),
            op((99, 60, 40, 50), (99, 30, 0, 0), 70, coarse=1, fine=50, vs=6),
            op((99, 38, 28, 45), (99, 55, 0, 0), 90, coarse=0, det=8, vs=4, rs=1),
            op((99, 70, 50, 60), (99, 0, 0, 0), 64, coarse=2, fine=41, vs=6),
            op((99, 70, 50, 60), (99, 0, 0, 0), 58, coarse=3, vs=6),
            op((99, 65, 45, 55), (99, 20, 0, 0), 54, coarse=1, vs=5),
        ]
        return "TIMPANI", ops, common(7, 3, pitch_rates=(99, 70, 99, 99), pitch_levels=(60, 50, 50, 50))
    raise ValueError(slot)


def vary(rng, ops):
    """Small seeded differences: envelope rates and detunes move by a step or two."""
    for o in ops:
        for key in ("r2", "r3", "r4"):
            o[key] = max(1, min(99, o[key] + rng.randint(-2, 2)))
        if rng.random() < 0.5:
            o["det"] = max(0, min(14, o["det"] + rng.choice((-1, 1))))


def voice_values(slot, rng):
    name, ops, globals_ = design(slot)
    if slot != 1:
        vary(rng, ops)
    values = []
    for o in reversed(ops):  # operator 6 first
        values += [o[f] for f in FIELDS]
    values += globals_
    assert len(values) == 145, (name, len(values))
    for i, v in enumerate(values):
        limit = MAXIMA[i % 21] if i < 126 else COMMON_MAXIMA[i - 126]
        assert 0 <= v <= limit, (name, i, v)
    for k in range(6):
        assert values[21 * k + 17] == 0, name
    return name.ljust(10)[:10], values


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "hosted/opaltone/voice/OpaltoneStarterVoices.cpp"
    rng = random.Random(SEED)
    lines = [
        "// Opaltone's starter bank: 32 voices of our own design, written by",
        "// tools/opaltonestarter/make_starter_voices.py. Each row holds the voice name",
        "// and its values for voice bytes 0-144 (operator 6 first).",
        "",
        '#include "hosted/opaltone/voice/OpaltoneSysEx.h"',
        "",
        "namespace brvl_opaltone::oplt",
        "{",
        "const std::array<StarterVoice, bankVoices> starterVoices = { {",
    ]
    for slot in range(1, 33):
        name, values = voice_values(slot, rng)
        lines.append('    { "%s",' % name)
        rows = [values[i:i + 21] for i in range(0, 126, 21)] + [values[126:]]
        body = ",\n".join("        " + ", ".join(str(v) for v in row) for row in rows)
        lines.append("      {\n" + body + " } },")
    lines.append("} };")
    lines.append("} // namespace brvl_opaltone::oplt")
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
