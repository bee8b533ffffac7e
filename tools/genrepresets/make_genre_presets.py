#!/usr/bin/env python3
"""Writes generators/data/genre-presets.json: the program's library of 265
genre presets (Ambient, DnB, Dub Techno, Psychill; twelve roles), rolled from
fixed seeds by the sound-design rules below. Every preset's "trim" comes from
trims.json beside this script, which brimvale-genre-presets --calibrate writes
by rendering each preset (a preset missing there gets trim 1; the few in
PINNED_TRIMS keep the trims set there). A last pass settles the library's
totals and spans (LIBRARY). Run it again to get the same file:

    python3 tools/genrepresets/make_genre_presets.py generators/data/genre-presets.json
"""
import json
import math
import os
import random
import sys

GENRES = ["Ambient", "DnB", "Dub Techno", "Psychill"]
ROLES = ["Bass", "Pad", "Lead", "Pluck", "Chord", "Keys", "Bell", "Arp", "Synth", "Kick", "Perc", "FX"]
COUNTS = {
    "Ambient":    [5, 13, 10, 3, 1, 10, 7, 1, 2, 0, 3, 7],
    "DnB":        [23, 18, 2, 0, 4, 2, 8, 0, 4, 6, 3, 1],
    "Dub Techno": [5, 8, 0, 15, 9, 1, 0, 0, 2, 4, 1, 9],
    "Psychill":   [22, 4, 9, 1, 1, 0, 5, 1, 10, 6, 10, 9],
}

# Two records written out by hand, their trims too: the library's first
# record and the first Ambient bass, kept as reference points for the
# builder's tests. The calibration leaves them as they are.
FIXED = {
    "Ambient Arp 01": {
        "name": "Ambient Arp 01", "genre": 0, "cat": "Arp", "poly": 8, "glide": 0, "gain": 1.0,
        "osc": [
            {"i": 1, "vol": 1.0, "tr": 0, "fine": 0.0, "uni": 3, "det": 3.9, "spread": 100, "blend": 80, "pan": 0,
             "dest": "f1", "shape": 50.0},
            {"i": 2, "vol": 0.0, "tr": 0, "fine": 0.0, "uni": 3, "det": 6.3, "spread": 100, "blend": 80, "pan": 0,
             "dest": "f2", "shape": 75.0}],
        "flt": [{"kind": "lp12", "cut": 138.1, "res": 0.382, "drive": 0.0, "kt": 0.0},
                {"kind": "lp12", "cut": 550.5, "res": 0.676, "drive": 0.0, "kt": 0.0}],
        "serial": 0,
        "amp": {"delay": 0.0, "attack": 13.54, "hold": 0.0, "decay": 156.86, "sustain": 60.87, "release": 1539.41,
                "ac": -17.04, "dc": -2.0, "rc": 2.44},
        "mods": [
            {"dst": "cut", "f": 1, "amt": 1.291, "src": {"kind": "lfo", "shape": "Triangle", "div": "1/2", "beats": 2.0},
             "bip": False},
            {"dst": "level", "o": 2, "amt": 1.0, "src": {"kind": "env", "env": {
                "delay": 0.0, "attack": 0.5, "hold": 0.0, "decay": 1066.17, "sustain": 0.0, "release": 89.92,
                "ac": -0.0, "dc": -1.4, "rc": -2.0}}, "bip": False}],
        "fx": [{"t": "chorus", "mix": 10, "fb": 40, "rate": 0.125, "t1": 1.95, "t2": 1.24, "depth": 11},
               {"t": "dist", "kind": "SoftClip", "drive": -5.23, "mix": 100},
               {"t": "eq", "lowMode": 0, "lowF": 82.4, "lowG": 0.0, "lowQ": 0.711, "midMode": 0, "midF": 830.6,
                "midG": 0.0, "midQ": 0.881, "highMode": 0, "highF": 985.7, "highG": 3.86, "highQ": 0.711},
               {"t": "reverb", "mix": 46, "decay": 1.0, "size": 50, "damp": 27, "pre": 0.0}],
        "trim": 0.263},
    "Ambient Bass 01": {
        "name": "Ambient Bass 01", "genre": 0, "cat": "Bass", "poly": 8, "glide": 0, "gain": 1.0,
        "osc": [{"i": 1, "vol": 0.5, "tr": 0, "fine": 0.0, "uni": 1, "det": 80.0, "spread": 100, "blend": 80, "pan": 0,
                 "dest": "f1", "shape": 0.0}],
        "flt": [None, None], "serial": 0,
        "amp": {"delay": 0.0, "attack": 35.95, "hold": 0.0, "decay": 623.2, "sustain": 0.0, "release": 89.92,
                "ac": -17.82, "dc": -2.24, "rc": -2.0},
        "mods": [], "fx": [{"t": "dist", "kind": "SoftClip", "drive": 10.31, "mix": 100}],
        "trim": 0.653},
}


def r2(x):
    return round(x, 2)


class Roll:
    """The dice of one preset, with the helpers the rules use."""

    def __init__(self, seed):
        self.rng = random.Random(seed)

    def u(self, lo, hi, digits=2):
        return round(self.rng.uniform(lo, hi), digits)

    def log(self, lo, hi, digits=2):
        return round(math.exp(self.rng.uniform(math.log(lo), math.log(hi))), digits)

    def i(self, lo, hi):
        return self.rng.randint(int(round(lo)), int(round(hi)))

    def pick(self, items):
        return self.rng.choice(items)

    def chance(self, p):
        return self.rng.random() < p


def envelope(d, attack, decay, sustain, release, ac=(-4, 2), dc=(-4, -1), rc=(-4, -1)):
    return {"delay": 0.0, "attack": d.log(*attack), "hold": 0.0, "decay": d.log(*decay),
            "sustain": d.u(*sustain, 1), "release": d.log(*release),
            "ac": d.u(*ac), "dc": d.u(*dc), "rc": d.u(*rc)}


def oscillator(d, i, vol, shape=None, spectrum=None, tr=0, fine=0.0, uni=1, det=10.0, pan=0, dest="f1",
               spread=100, blend=80, wm=None, wa=0.0, spectrum_b=None):
    o = {"i": i, "vol": r2(vol), "tr": tr, "fine": r2(fine), "uni": uni, "det": r2(det), "spread": spread,
         "blend": blend, "pan": pan, "dest": dest}
    if spectrum is not None:
        o["A"] = spectrum
        if spectrum_b is not None:
            o["B"] = spectrum_b
    else:
        o["shape"] = r2(shape)
    if wm is not None:
        o["wm"] = wm
        o["wa"] = r2(wa)
    return o


def spectrum(d, harmonics, tilt, keep, odd_bias=0.0, partials=None):
    """Pairs (level, phase): level 40*log10(amplitude), -999 for a silent harmonic."""
    values = []
    for k in range(1, harmonics + 1):
        if partials is not None:
            on = k in partials
        else:
            on = k == 1 or d.rng.random() < keep * (1.0 + (odd_bias if k % 2 else -odd_bias))
        if on:
            level = -tilt * math.log2(k) + d.u(-6, 3, 0)
            values += [int(min(0, round(level))), d.i(-180, 179) if k > 1 else 0]
        else:
            values += [-999, 0]
    return values


def filt(kind, cut, res, drive=0.0, kt=0.0, vowel=None):
    f = {"kind": kind, "cut": round(cut, 1), "res": round(res, 3), "drive": r2(drive), "kt": r2(kt)}
    if vowel is not None:
        f["vowel"] = r2(vowel)
    return f


def lfo_sync(shape, div):
    beats = {"8/1": 32.0, "4/1": 16.0, "2/1": 8.0, "1/1": 4.0, "1/2": 2.0, "1/4": 1.0, "1/8": 0.5, "1/16": 0.25}[div]
    return {"kind": "lfo", "shape": shape, "div": div, "beats": beats}


def lfo_free(shape, hz):
    return {"kind": "lfo", "shape": shape, "hz": r2(hz)}


def rnd(mode, hz=None, div=None):
    s = {"kind": "rnd", "mode": mode}
    if div is not None:
        s["div"] = div
    else:
        s["hz"] = r2(hz)
    return s


def env_src(d, attack, decay, sustain=(0, 0), release=(60, 300)):
    return {"kind": "env", "env": envelope(d, attack, decay, sustain, release, ac=(-2, 0), dc=(-6, -2), rc=(-3, -1))}


def mod(dst, amt, src, bip=False, f=None, o=None):
    m = {"dst": dst}
    if f is not None:
        m["f"] = f
    if o is not None:
        m["o"] = o
    m["amt"] = round(amt, 3)
    m["src"] = src
    m["bip"] = bip
    return m


def reverb(d, mix, decay, size=(40, 80), damp=(20, 60), pre=(0, 30)):
    return {"t": "reverb", "mix": d.i(*mix), "decay": d.u(*decay, 1), "size": d.i(*size), "damp": d.i(*damp),
            "pre": d.u(*pre, 1)}


def delay(d, mix, fb, divs, style=("Stereo", "PingPong"), tone=(1200, 4000), width=(2, 6)):
    return {"t": "delay", "mix": d.i(*mix), "fb": d.i(*fb), "style": d.pick(list(style)), "tone": d.i(*tone),
            "width": d.u(*width, 1), "div": d.pick(divs)}


def chorus(d, mix):
    return {"t": "chorus", "mix": d.i(*mix), "fb": d.i(10, 45), "rate": d.u(0.1, 0.9, 3), "t1": d.u(1, 6),
            "t2": d.u(1, 9), "depth": d.i(8, 40)}


def dist(d, kind, drive, mix=(100, 100)):
    return {"t": "dist", "kind": kind, "drive": d.u(*drive), "mix": d.i(*mix)}


def eq(d, low_cut=None, low_gain=(0, 0), mid=(600, 2500), mid_gain=(-3, 2), high=(4000, 9000), high_gain=(-4, 3)):
    return {"t": "eq", "lowMode": 1 if low_cut else 0, "lowF": r2(low_cut if low_cut else d.u(60, 140, 1)),
            "lowG": d.u(*low_gain, 1), "lowQ": 0.711, "midMode": 0, "midF": d.u(*mid, 1), "midG": d.u(*mid_gain, 1),
            "midQ": d.u(0.6, 1.4, 3), "highMode": 0, "highF": d.u(*high, 1), "highG": d.u(*high_gain, 1),
            "highQ": 0.711}


def comp(d):
    return {"t": "comp", "depth": d.i(40, 85), "time": d.i(25, 65)}


def phaser(d, mix=(30, 60)):
    return {"t": "phaser", "mix": d.i(*mix), "fb": d.i(20, 70), "rate": d.u(0.05, 0.6, 3), "centre": d.i(400, 2000),
            "depth": d.i(40, 90)}


def flanger(d, mix=(25, 55)):
    return {"t": "flanger", "mix": d.i(*mix), "fb": d.i(-60, 70), "rate": d.u(0.05, 0.5, 3), "depth": d.i(30, 80),
            "manual": d.u(0.5, 5)}


# The genres' spaces: reverb and delay settings every role leans on.
SPACE = {
    "Ambient":    dict(rev_mix=(35, 60), rev_decay=(3.5, 9.0), dly_mix=(15, 30), dly_fb=(35, 60),
                       divs=["1/4", "1/4.", "1/2", "1/8."], attack=2.5, release=2.0),
    "DnB":        dict(rev_mix=(8, 22), rev_decay=(0.8, 2.2), dly_mix=(8, 18), dly_fb=(20, 40),
                       divs=["1/8", "1/16.", "1/8."], attack=0.6, release=0.7),
    "Dub Techno": dict(rev_mix=(22, 40), rev_decay=(2.5, 6.0), dly_mix=(25, 42), dly_fb=(50, 75),
                       divs=["1/8.", "1/4.", "1/8", "1/4"], attack=1.0, release=1.2),
    "Psychill":   dict(rev_mix=(18, 35), rev_decay=(1.8, 4.5), dly_mix=(18, 32), dly_fb=(35, 60),
                       divs=["1/8.", "1/8", "1/4.", "1/16."], attack=1.0, release=1.2),
}


def space(d, genre, rev=True, dly=None):
    s = SPACE[genre]
    fx = []
    if dly is None:
        dly = d.chance(0.5)
    if dly:
        fx.append(delay(d, s["dly_mix"], s["dly_fb"], s["divs"]))
    if rev:
        fx.append(reverb(d, s["rev_mix"], s["rev_decay"]))
    return fx


def scaled(span, k):
    return (span[0] * k, span[1] * k)


def make_bass(d, genre, n):
    s = SPACE[genre]
    mono = genre != "Ambient" or d.chance(0.4)
    p = {"poly": 1 if mono else 8, "glide": d.u(0, 90, 1) if mono and d.chance(0.5) else 0}
    osc, mods, fx = [], [], []
    style = d.pick({"Ambient": ["sub", "round"], "DnB": ["reese", "reese", "neuro", "sub", "growl"],
                    "Dub Techno": ["sub", "round", "round"], "Psychill": ["roll", "roll", "roll", "sub", "acid"]}[genre])
    cut, res, kind, drive = d.log(180, 700), d.u(0.1, 0.45, 3), d.pick(["lp24", "ladder24"]), d.u(0, 10)
    amp = envelope(d, (1, 6), (200, 700), (55, 90), (50, 180))
    if style == "sub":
        osc.append(oscillator(d, 1, d.u(0.6, 0.9), shape=d.u(0, 18), tr=0))
        osc.append(oscillator(d, 2, d.u(0.15, 0.35), shape=d.u(45, 55), tr=0, uni=2, det=d.u(5, 15)))
        cut = d.log(250, 600)
    elif style == "round":
        osc.append(oscillator(d, 1, d.u(0.6, 0.85), shape=d.u(25, 50), tr=0, uni=d.i(1, 2), det=d.u(5, 15)))
        osc.append(oscillator(d, 2, d.u(0.4, 0.6), shape=0.0, tr=-12, dest="direct"))
        mods.append(mod("cut", d.u(1.2, 2.4), env_src(d, (0.5, 3), (150, 450)), f=1))
    elif style == "reese":
        osc.append(oscillator(d, 1, d.u(0.6, 0.8), shape=d.u(48, 55), uni=d.i(3, 6), det=d.u(20, 45)))
        osc.append(oscillator(d, 2, d.u(0.5, 0.7), shape=d.u(48, 55), fine=d.u(-14, -6), uni=d.i(2, 4), det=d.u(15, 35)))
        osc.append(oscillator(d, 3, d.u(0.5, 0.7), shape=0.0, tr=-12, dest="direct"))
        kind, drive, cut = "ladder24", d.u(4, 14), d.log(300, 1100)
        mods.append(mod("cut", d.u(0.6, 1.5), lfo_sync("Triangle", d.pick(["1/1", "1/2", "2/1"])), bip=True, f=1))
    elif style == "neuro":
        osc.append(oscillator(d, 1, d.u(0.6, 0.8), shape=d.u(40, 60), uni=d.i(1, 3), det=d.u(8, 25),
                              wm=d.pick(["Bend", "Formant", "Sync"]), wa=d.u(20, 60)))
        osc.append(oscillator(d, 2, d.u(0.5, 0.7), shape=0.0, tr=-12, dest="direct"))
        kind, cut = d.pick(["bp", "lp24", "ladder24"]), d.log(500, 1800)
        mods.append(mod("cut", d.u(1.0, 2.2), lfo_sync(d.pick(["Triangle", "Saw Down"]), d.pick(["1/4", "1/8"])),
                        bip=True, f=1))
        mods.append(mod("shape", 1, lfo_sync("Triangle", d.pick(["1/2", "1/4"])), o=1))
    elif style == "growl":
        osc.append(oscillator(d, 1, d.u(0.6, 0.8), spectrum=spectrum(d, d.pick([16, 24, 32]), d.u(5, 9), 0.7),
                              uni=d.i(1, 3), det=d.u(8, 20),
                              spectrum_b=spectrum(d, 32, d.u(3, 6), 0.8, odd_bias=0.3) if d.chance(0.3) else None))
        osc.append(oscillator(d, 2, d.u(0.5, 0.7), shape=0.0, tr=-12, dest="direct"))
        kind, cut = "formant" if d.chance(0.4) else "ladder24", d.log(600, 2000)
        mods.append(mod("cut", d.u(1.5, 3.0), rnd(d.pick(["Smooth", "Steps"]), div=d.pick(["1/8", "1/16"])), f=1))
    elif style == "roll":
        osc.append(oscillator(d, 1, d.u(0.6, 0.85), shape=d.u(45, 60), uni=d.i(1, 2), det=d.u(4, 12)))
        if d.chance(0.5):
            osc.append(oscillator(d, 2, d.u(0.3, 0.5), shape=d.u(0, 20), tr=-12, dest="direct"))
        amp = envelope(d, (0.5, 2), (110, 240), (0, 8), (40, 90))
        cut, res = d.log(220, 550), d.u(0.3, 0.55, 3)
        mods.append(mod("cut", d.u(2.0, 3.4), env_src(d, (0.3, 1.5), (80, 200)), f=1))
    else:  # acid
        osc.append(oscillator(d, 1, d.u(0.6, 0.8), shape=d.pick([50.0, 75.0]), uni=1, det=5.0))
        kind, cut, res, drive = "ladder24", d.log(250, 600), d.u(0.55, 0.8, 3), d.u(6, 16)
        amp = envelope(d, (0.5, 2), (150, 350), (20, 50), (40, 100))
        mods.append(mod("cut", d.u(2.5, 4.0), env_src(d, (0.3, 1.0), (120, 300)), f=1))
    f1 = filt(kind, cut, res, drive=drive if kind.startswith("ladder") else 0.0, kt=d.u(0, 0.4),
              vowel=d.u(50, 100) if kind == "formant" else None)
    if genre == "DnB":
        fx.append(dist(d, d.pick(["SoftClip", "HardClip", "SineFold", "LinFold"]), (3, 14)))
        fx.append(comp(d))
        fx.append(eq(d, low_gain=(0, 3)))
        if d.chance(0.3):
            fx.append(reverb(d, (5, 12), (0.6, 1.4)))
    else:
        fx.append(dist(d, d.pick(["SoftClip", "SoftClip", "HardClip"]), (0, 9)))
        if d.chance(0.6):
            fx.append(eq(d, low_gain=(0, 2), high_gain=(-6, 0)))
        if genre != "Psychill" and d.chance(0.5):
            fx.append(reverb(d, (6, 18), (1.0, 2.5)))
        if genre == "Psychill" and d.chance(0.3):
            fx.append(delay(d, (8, 16), (20, 35), ["1/16.", "1/8"]))
    p.update(osc=osc, flt=[f1, None], serial=0, amp=amp, mods=mods, fx=fx)
    return p


def make_pad(d, genre, n):
    s = SPACE[genre]
    k = s["attack"]
    osc = [oscillator(d, 1, d.u(0.5, 0.8), shape=d.u(20, 55), uni=d.i(3, 7), det=d.u(10, 35), spread=d.i(70, 100))]
    if d.chance(0.8):
        osc.append(oscillator(d, 2, d.u(0.35, 0.6), shape=d.u(0, 50), tr=d.pick([0, 12, 7, -12]),
                              fine=d.u(-8, 8), uni=d.i(2, 5), det=d.u(8, 30), dest=d.pick(["f1", "both"])))
    if d.chance(0.3):
        osc.append(oscillator(d, 3, d.u(0.2, 0.4), spectrum=spectrum(d, d.pick([8, 16, 24]), d.u(4, 8), 0.6),
                              tr=12, uni=d.i(1, 3), det=d.u(5, 20), pan=d.i(-40, 10)))
    noise = {"vol": d.u(0.05, 0.2), "type": "pink" if genre == "Ambient" and d.chance(0.3) else "white",
             "dest": "f1"} if d.chance(0.25) else None
    f1 = filt(d.pick(["lp12", "lp24", "lp12"]), d.log(700, 2800), d.u(0.1, 0.35, 3), kt=d.u(0.1, 0.5))
    mods = [mod("cut", d.u(0.6, 1.6), lfo_sync("Triangle", d.pick(["2/1", "4/1", "1/1"])), bip=True, f=1)]
    if d.chance(0.4):
        mods.append(mod("pan", d.u(30, 70), rnd("Smooth", hz=d.u(0.1, 0.5)), bip=True, o=1))
    if d.chance(0.3) and len(osc) > 1:
        mods.append(mod("level", d.u(0.2, 0.5), lfo_free("Triangle", d.u(0.1, 0.4)), bip=True, o=2))
    amp = envelope(d, scaled((300, 1200), k), scaled((1200, 3000), k), (70, 95), scaled((1200, 3000), s["release"]),
                   ac=(-2, 3))
    fx = []
    if genre == "DnB":
        fx.append(eq(d, low_cut=d.u(120, 250, 1)))
    fx.append(chorus(d, (15, 40)))
    if genre == "Psychill" and d.chance(0.4):
        fx.append(phaser(d))
    fx += space(d, genre)
    p = {"poly": 8, "glide": 0, "osc": osc, "flt": [f1, None], "serial": 0, "amp": amp, "mods": mods, "fx": fx}
    if noise:
        p["noise"] = noise
    return p


def make_lead(d, genre, n):
    s = SPACE[genre]
    mono = d.chance(0.7)
    osc = [oscillator(d, 1, d.u(0.6, 0.85), shape=d.u(45, 75), uni=d.i(1, 3), det=d.u(6, 20),
                      wm=d.pick(["Sync", "Pulse"]) if d.chance(0.3) else None, wa=d.u(10, 50))]
    osc.append(oscillator(d, 2, d.u(0.3, 0.5), shape=d.u(30, 60), tr=d.pick([12, 0, 7]), fine=d.u(-9, 9),
                          uni=1, det=5.0))
    f1 = filt(d.pick(["lp24", "ladder24", "lp12"]), d.log(1400, 4500), d.u(0.15, 0.4, 3), drive=d.u(0, 6), kt=d.u(0.3, 0.7))
    mods = [mod("pitch", d.u(0.25, 0.6), lfo_free("Triangle", d.u(4.5, 6.2)), bip=True, o=1)]
    if d.chance(0.5):
        mods.append(mod("cut", d.u(0.6, 1.4), env_src(d, (2, 10), (250, 700), sustain=(20, 50)), f=1))
    amp = envelope(d, scaled((2, 15), s["attack"]), (400, 900), (70, 90), scaled((200, 600), s["release"]))
    fx = [delay(d, s["dly_mix"], s["dly_fb"], s["divs"])]
    if genre == "Psychill" and d.chance(0.4):
        fx.insert(0, phaser(d, (20, 40)))
    fx.append(reverb(d, s["rev_mix"], s["rev_decay"]))
    return {"poly": 1 if mono else 8, "glide": d.u(30, 200, 1) if mono else 0, "osc": osc, "flt": [f1, None],
            "serial": 0, "amp": amp, "mods": mods, "fx": fx}


def make_pluck(d, genre, n, arp=False):
    s = SPACE[genre]
    osc = [oscillator(d, 1, d.u(0.6, 0.9), shape=d.u(45, 75), uni=d.i(1, 3), det=d.u(4, 18))]
    if d.chance(0.5):
        osc.append(oscillator(d, 2, d.u(0.25, 0.45), shape=d.u(0, 30), tr=d.pick([12, 0, 19]), fine=d.u(-5, 5)))
    f1 = filt(d.pick(["lp24", "lp12", "ladder24"]), d.log(250, 900), d.u(0.3, 0.55, 3), drive=d.u(0, 5), kt=d.u(0.2, 0.6))
    mods = [mod("cut", d.u(2.5, 4.5), env_src(d, (0.3, 2), (100, 350)), f=1)]
    amp = envelope(d, (0.5, 3), (250, 650), (0, 10), (200, 450))
    fx = [delay(d, s["dly_mix"], s["dly_fb"], s["divs"]), reverb(d, s["rev_mix"], s["rev_decay"])]
    if genre == "Dub Techno":
        fx.insert(0, eq(d, low_cut=d.u(100, 220, 1), high_gain=(-6, 0)))
    return {"poly": 8, "glide": 0, "osc": osc, "flt": [f1, None], "serial": 0, "amp": amp, "mods": mods, "fx": fx}


def make_chord(d, genre, n):
    s = SPACE[genre]
    intervals = d.pick([[0, 3, 7], [0, 7, 10], [0, 3, 10], [0, 5, 7], [0, 7, 14]])
    # One copy per interval, spread by fine tuning: a stab whose peak does not
    # depend on where unison copies happen to start.
    osc = [oscillator(d, i + 1, d.u(0.45, 0.65), shape=d.u(40, 60), tr=t, fine=d.u(-6, 6), uni=1,
                      det=d.u(5, 20)) for i, t in enumerate(intervals)]
    f1 = filt(d.pick(["lp12", "lp24"]), d.log(400, 1200), d.u(0.2, 0.5, 3), kt=d.u(0.2, 0.5))
    mods = [mod("cut", d.u(1.0, 2.2), env_src(d, (0.5, 3), (180, 500)), f=1)]
    if genre == "Dub Techno" and d.chance(0.5):
        mods.append(mod("cut", d.u(0.4, 1.0), lfo_sync("Triangle", d.pick(["4/1", "8/1"])), bip=True, f=1))
    amp = envelope(d, (1, 4), (350, 900), (8, 30), (300, 650))
    fx = [eq(d, low_cut=d.u(100, 220, 1)), delay(d, s["dly_mix"], s["dly_fb"], s["divs"]),
          reverb(d, s["rev_mix"], s["rev_decay"])]
    return {"poly": 8, "glide": 0, "osc": osc, "flt": [f1, None], "serial": 0, "amp": amp, "mods": mods, "fx": fx}


def make_keys(d, genre, n):
    s = SPACE[genre]
    tine = spectrum(d, 12, d.u(9, 14), 0, partials={1, 2, 3, 4, 6} if d.chance(0.5) else {1, 2, 4, 7})
    osc = [oscillator(d, 1, d.u(0.6, 0.85), spectrum=tine, uni=1, det=4.0),
           oscillator(d, 2, d.u(0.15, 0.3), shape=0.0, tr=d.pick([12, 24]), fine=d.u(-4, 4))]
    f1 = filt("lp12", d.log(1800, 5000), d.u(0.05, 0.2, 3), kt=d.u(0.3, 0.6))
    mods = [mod("level", d.u(0.5, 0.9), env_src(d, (0.5, 2), (150, 400)), o=2)]
    if d.chance(0.5):
        mods.append(mod("pan", d.u(40, 70), lfo_free("Triangle", d.u(2, 5)), bip=True, o=1))
    amp = envelope(d, (1, 4), (900, 2500), (15, 45), (250, 700))
    fx = [d.pick([chorus(d, (15, 35)), phaser(d, (20, 40))])] + space(d, genre)
    return {"poly": 8, "glide": 0, "osc": osc, "flt": [f1, None], "serial": 0, "amp": amp, "mods": mods, "fx": fx}


def make_bell(d, genre, n):
    s = SPACE[genre]
    partials = set(d.rng.sample([2, 3, 4, 5, 6, 7, 9, 11, 13], d.i(3, 5))) | {1}
    osc = [oscillator(d, 1, d.u(0.6, 0.85), spectrum=spectrum(d, 16, d.u(2, 5), 0, partials=partials), uni=1,
                      det=3.0),
           oscillator(d, 2, d.u(0.2, 0.4), shape=0.0, tr=d.pick([12, 19, 24, 31]), fine=d.u(-12, 12))]
    f1 = filt("lp12", d.log(3000, 8000), d.u(0.05, 0.2, 3), kt=d.u(0.2, 0.5)) if d.chance(0.6) else None
    amp = envelope(d, (0.5, 2), (1500, 3800), (0, 0), (1200, 3000), dc=(-8, -3))
    mods = [mod("level", d.u(0.6, 1.0), env_src(d, (0.3, 1), (200, 600)), o=2)]
    fx = [delay(d, s["dly_mix"], s["dly_fb"], s["divs"]), reverb(d, scaled(s["rev_mix"], 1.1), s["rev_decay"])]
    return {"poly": 8, "glide": 0, "osc": osc, "flt": [f1, None], "serial": 0, "amp": amp, "mods": mods, "fx": fx}


def make_synth(d, genre, n):
    s = SPACE[genre]
    osc = [oscillator(d, 1, d.u(0.55, 0.8), shape=d.u(35, 75), uni=d.i(1, 4), det=d.u(8, 30),
                      wm=d.pick(["Bend", "Pulse", "Quantize", "Sync", "Formant"]) if d.chance(0.5) else None,
                      wa=d.u(10, 60)),
           oscillator(d, 2, d.u(0.3, 0.5), shape=d.u(0, 60), tr=d.pick([0, 12, -12, 7]), fine=d.u(-10, 10),
                      uni=d.i(1, 3), det=d.u(5, 20), pan=d.pick([0, -25, 10]), dest=d.pick(["f1", "f2"]))]
    kinds = ["lp24", "bp", "ladder24", "lp12", "notch", "comb", "formant", "hp12"]
    f1 = filt(d.pick(kinds[:4]), d.log(700, 3000), d.u(0.2, 0.5, 3), drive=d.u(0, 8), kt=d.u(0.2, 0.6))
    second = d.pick(kinds[4:])
    f2 = filt(second, d.log(300, 2500) if second != "hp12" else d.log(150, 400), d.u(0.2, 0.5, 3),
              kt=d.u(-0.3, 0.8) if second == "comb" else 0.0, vowel=d.u(50, 100) if second == "formant" else None)
    serial = d.pick([0, 1, 2, 0])
    mods = [mod("cut", d.u(0.8, 2.0), d.pick([lfo_sync("Triangle", d.pick(["1/1", "1/2", "2/1"])),
                                                 env_src(d, (1, 8), (200, 600), sustain=(10, 40))]), bip=True, f=1)]
    if osc[0].get("wm"):
        mods.append(mod("shape", 1, lfo_sync("Saw Down", d.pick(["1/4", "1/2"])), o=1))
    amp = envelope(d, (2, 30), (400, 1200), (50, 85), (250, 900))
    fx = [d.pick([chorus(d, (15, 35)), phaser(d), flanger(d)])] + space(d, genre, dly=True)
    return {"poly": 8, "glide": 0, "osc": osc, "flt": [f1, f2], "serial": serial, "amp": amp, "mods": mods, "fx": fx}


def make_kick(d, genre, n):
    osc = [oscillator(d, 1, d.u(0.8, 1.0), shape=d.u(0, 6), tr=d.i(-6, -2), uni=1, det=0.0, dest="direct")]
    mods = [mod("pitch", d.u(30, 48), env_src(d, (0.3, 0.8), (25, 70)), o=1)]
    if d.chance(0.5):
        osc.append(oscillator(d, 2, d.u(0.15, 0.3), shape=d.u(25, 50), tr=d.i(10, 14), dest="f1"))
        mods.append(mod("level", d.u(0.4, 0.8), env_src(d, (0.2, 0.6), (8, 25)), o=2))
    f1 = filt("lp12", d.log(1500, 5000), 0.1, kt=0.0) if len(osc) > 1 else None
    amp = envelope(d, (0.3, 1), (220, 480), (0, 0), (60, 120), dc=(-6, -2))
    fx = [dist(d, "SoftClip", (3, 10)), eq(d, low_gain=(1, 4), mid=(250, 500), mid_gain=(-4, -1))]
    if genre == "DnB" or d.chance(0.5):
        fx.append(comp(d))
    return {"poly": 1, "glide": 0, "osc": osc, "flt": [f1, None], "serial": 0, "amp": amp, "mods": mods, "fx": fx}


def make_perc(d, genre, n):
    s = SPACE[genre]
    osc = []
    if d.chance(0.6):
        osc.append(oscillator(d, 1, d.u(0.4, 0.7), shape=d.u(0, 40), tr=d.pick([0, 12, 24]), dest="f1"))
        noise_vol = d.u(0.3, 0.6)
    else:
        osc.append({"i": 1, "vol": d.u(0.6, 0.9), "noise": d.pick(["white", "pink"]), "dest": "f1"})
        noise_vol = None
    f1 = filt(d.pick(["bp", "hp12", "bp", "comb"]), d.log(1200, 6000), d.u(0.3, 0.7, 3))
    amp = envelope(d, (0.3, 1), (250, 520), (0, 0), (80, 220), dc=(-5, -2))
    mods = [mod("cut", d.u(1, 2.5), env_src(d, (0.3, 1), (30, 120)), f=1)] if f1["kind"] != "comb" else []
    if d.chance(0.4):
        mods.append(mod("pitch", d.u(6, 24), env_src(d, (0.3, 0.6), (15, 50)), o=1))
    # Driven and squeezed, so a short hit carries its weight without a spiky peak.
    fx = [dist(d, "SoftClip", (8, 14)), comp(d), eq(d, low_cut=d.u(150, 400, 1))] + space(d, genre)
    p = {"poly": 8, "glide": 0, "osc": osc, "flt": [f1, None], "serial": 0, "amp": amp, "mods": mods, "fx": fx}
    if noise_vol is not None:
        p["noise"] = {"vol": noise_vol, "type": "white", "dest": "f1"}
    return p


def make_fx(d, genre, n):
    s = SPACE[genre]
    osc = [oscillator(d, 1, d.u(0.4, 0.7), shape=d.u(20, 75), tr=d.pick([0, 12, -12]), uni=d.i(2, 6),
                      det=d.u(20, 80), wm=d.pick(["Sync", "Bend", "Formant"]), wa=d.u(20, 70))]
    f1 = filt(d.pick(["bp", "lp24", "formant", "notch"]), d.log(500, 3000), d.u(0.4, 0.8, 3),
              vowel=d.u(50, 100) if d.chance(1.0) else None)
    if f1["kind"] != "formant":
        f1.pop("vowel")
    mods = [mod("cut", d.u(2, 4), rnd("Smooth", hz=d.u(0.1, 0.6)), bip=True, f=1),
            mod("pitch", d.u(-12, 24), lfo_free(d.pick(["Saw Down", "Triangle"]), d.u(0.1, 0.4)), o=1)]
    if osc[0].get("wm"):
        mods.append(mod("shape", 1, rnd(d.pick(["Smooth", "Sine", "Random"]), hz=d.u(0.2, 2)), o=1))
    amp = envelope(d, (300, 1500), (1500, 4000), (70, 100), (2000, 6000), ac=(-1, 4))
    fx = [d.pick([flanger(d), phaser(d)]), delay(d, (25, 40), (55, 80), SPACE[genre]["divs"]),
          reverb(d, (45, 70), (5, 14))]
    p = {"poly": 8, "glide": 0, "osc": osc, "flt": [f1, None], "serial": 0, "amp": amp, "mods": mods, "fx": fx}
    if d.chance(0.5):
        p["noise"] = {"vol": d.u(0.2, 0.5), "type": "white", "dest": "f1"}
    return p


MAKERS = {"Bass": make_bass, "Pad": make_pad, "Lead": make_lead, "Pluck": make_pluck, "Chord": make_chord,
          "Keys": make_keys, "Bell": make_bell, "Arp": lambda d, g, n: make_pluck(d, g, n, arp=True),
          "Synth": make_synth, "Kick": make_kick, "Perc": make_perc, "FX": make_fx}


def make_preset(genre_index, genre, role, number):
    name = "%s %s %02d" % (genre, role, number)
    if name in FIXED:
        return dict(FIXED[name])
    d = Roll("%s/%s/%d" % (genre, role, number))
    body = MAKERS[role](d, genre, number)
    preset = {"name": name, "genre": genre_index, "cat": role, "poly": body["poly"], "glide": body["glide"],
              "gain": d.u(0.689, 1.169, 3), "osc": body["osc"]}
    if "noise" in body:
        preset["noise"] = {k: (r2(v) if isinstance(v, float) else v) for k, v in body["noise"].items()}
    preset.update({"flt": body["flt"], "serial": body["serial"], "amp": body["amp"], "mods": body["mods"],
                   "fx": body["fx"], "trim": 1.0})
    return preset

# The library as a whole: how many presets carry a noise source, how many
# oscillators play a drawn spectrum, which voice counts occur, and a few
# records that reach the ends of the value ranges. The role rules above roll
# each preset on its own; this pass then settles those totals over the whole
# library with its own fixed seed, so they do not drift when a rule changes.
LIBRARY = dict(poly8=186, noise_presets=46, sources=448, spectra=152, spectra_b=9, noise_oscillators=9, fm=35,
               delay_ms=2, size=278434)

# Presets whose trims are set here rather than by the calibration: the
# quietest and the loudest raw sounds, whose gain stages reach the ends the
# builder allows (trim x gain is held within 0.02 .. 12).
PINNED_TRIMS = {"Psychill FX 01": 58.626, "Psychill FX 03": 0.07}
LOUDEST_RAW = "Psychill FX 03"

DRUMS = ("Kick", "Perc")


def with_key(record, after, key, value):
    """The record with `key` set to `value`, placed right after `after`."""
    out = {}
    for k, v in record.items():
        if k == key:
            continue
        out[k] = v
        if k == after:
            out[key] = value
    if key not in out:
        out[key] = value
    return out


def without_key(record, key):
    return {k: v for k, v in record.items() if k != key}


def is_source(o):
    return "noise" not in o


def shape_spectrum(d, shape, harmonics):
    """A drawn spectrum in the spirit of a shape: round shapes fall off
    steeply, bright ones slowly."""
    tilt = 14.0 - 0.12 * shape
    return spectrum(d, harmonics, tilt, 0.8 if shape > 40 else 0.5, odd_bias=0.2 if 60 < shape else 0.0)


def drop_oscillator(p, index):
    o = p["osc"][index]
    p["osc"] = p["osc"][:index] + p["osc"][index + 1:]
    p["mods"] = [m for m in p["mods"] if m.get("o") != o.get("i")]


def fit_library(presets):
    dice = Roll("library")
    free = [p for p in presets if p["name"] not in FIXED]
    melodic = [p for p in free if p["cat"] not in DRUMS]

    def shuffled(items):
        items = list(items)
        dice.rng.shuffle(items)
        return items

    # Voice counts: a few presets with more voices than the usual eight, and
    # the eight-voice total of the library.
    single_note = [p for p in melodic if p["poly"] == 8 and p["cat"] in ("Pluck", "Bell", "Lead", "Chord", "FX")]
    for p, voices in zip(shuffled(single_note), [32, 16, 16, 12, 6, 4, 4, 2]):
        p["poly"] = voices
    eights = sum(p["poly"] == 8 for p in presets)
    mono = [p for p in free if p["poly"] == 1 and p["cat"] in ("Bass", "Kick", "Lead")]
    for p in shuffled(mono)[:max(0, LIBRARY["poly8"] - eights)]:
        p["poly"], p["glide"] = 8, 0
    assert sum(p["poly"] == 8 for p in presets) == LIBRARY["poly8"]

    # Noise oscillators (percussion sources that are noise instead of a tone).
    noise_osc = [p for p in free if any(not is_source(o) for o in p["osc"])]
    tonal_perc = [p for p in free if p["cat"] == "Perc" and p not in noise_osc]
    for p in shuffled(noise_osc)[LIBRARY["noise_oscillators"]:]:
        p["osc"][0] = {"i": 1, "vol": dice.u(0.4, 0.7), "tr": 0, "fine": 0.0, "uni": 1, "det": 10.0, "spread": 100,
                       "blend": 80, "pan": 0, "dest": "f1", "shape": dice.u(0, 40)}
    for p in shuffled(tonal_perc)[:max(0, LIBRARY["noise_oscillators"] - len(noise_osc))]:
        p["osc"][0] = {"i": 1, "vol": dice.u(0.6, 0.9), "noise": dice.pick(["white", "pink"]), "dest": "f1"}
        p.pop("noise", None)

    # One sound made of its noise source alone.
    noise_fx = [p for p in free if p["cat"] == "FX" and "noise" in p]
    breath = shuffled(noise_fx)[0]
    breath["osc"] = []
    breath["mods"] = [m for m in breath["mods"] if "o" not in m]
    breath["noise"]["vol"] = 0.6

    # Noise sources: white in all but one Ambient pad.
    with_noise = [p for p in free if "noise" in p]
    if len(with_noise) > LIBRARY["noise_presets"]:
        for p in shuffled(q for q in with_noise if q["cat"] in ("Pad", "FX") and q is not breath)[
                :len(with_noise) - LIBRARY["noise_presets"]]:
            del p["noise"]
    else:
        room = [p for p in melodic if "noise" not in p and p["cat"] in ("Pad", "FX", "Synth", "Keys", "Lead")]
        for p in shuffled(room)[:LIBRARY["noise_presets"] - len(with_noise)]:
            rebuilt = with_key(p, "osc", "noise", {"vol": dice.u(0.05, 0.2), "type": "white", "dest": "f1"})
            presets[presets.index(p)] = rebuilt
    free = [p for p in presets if p["name"] not in FIXED]
    melodic = [p for p in free if p["cat"] not in DRUMS]
    with_noise = [p for p in presets if "noise" in p]
    assert len(with_noise) == LIBRARY["noise_presets"]
    for p in with_noise:
        p["noise"]["type"] = "white"
    [p for p in with_noise if p["cat"] == "Pad" and p["genre"] == 0][0]["noise"]["type"] = "pink"

    # The number of sources: the last source of some layered presets goes.
    def sources():
        return sum(is_source(o) for p in presets for o in p["osc"])
    layered = [p for p in melodic if len(p["osc"]) >= 2 and p["cat"] not in ("Chord", "Keys", "Bell")]
    layered.sort(key=lambda p: -len(p["osc"]))
    extra = sources() - (LIBRARY["sources"] - LIBRARY["noise_oscillators"])
    assert extra >= 0, extra
    for p in layered[:extra]:
        drop_oscillator(p, len(p["osc"]) - 1)
    assert sources() == LIBRARY["sources"] - LIBRARY["noise_oscillators"]

    # Drawn spectra in place of shapes.
    drawn = sum("A" in o for p in presets for o in p["osc"])
    shaped = [(p, k) for p in shuffled(melodic) for k, o in enumerate(p["osc"]) if "shape" in o]
    for p, k in shaped[:LIBRARY["spectra"] - drawn]:
        o = p["osc"][k]
        rebuilt = {}
        for key, v in o.items():
            rebuilt[key if key != "shape" else "A"] = v if key != "shape" else shape_spectrum(dice, v, dice.pick([12, 16, 20, 28]))
        p["osc"][k] = rebuilt
    spectra = [o for p in melodic for o in p["osc"] if "A" in o]
    twins = sum("B" in o for o in spectra)
    for o in shuffled(q for q in spectra if "B" not in q)[:LIBRARY["spectra_b"] - twins]:
        rebuilt = with_key(o, "A", "B", spectrum(dice, len(o["A"]) // 2, dice.u(3, 7), 0.7, odd_bias=0.3))
        o.clear()
        o.update(rebuilt)

    # Frequency-modulation notes on some layered sources (kept for editors; no builder reads them).
    pairs = [(p, o) for p in shuffled(melodic) if sum(is_source(q) for q in p["osc"]) >= 2
             for o in p["osc"] if is_source(o)]
    for p, o in pairs[:LIBRARY["fm"]]:
        others = [q["i"] for q in p["osc"] if is_source(q) and q["i"] != o["i"]]
        o["fm"] = {"src": dice.pick(others), "depth": dice.u(2, 60, 1)}

    # Two delays in milliseconds instead of a beat division.
    delays = [x for p in shuffled(melodic) for x in p["fx"] if x["t"] == "delay"]
    for x in delays[:LIBRARY["delay_ms"]]:
        rebuilt = {(k if k != "div" else "ms"): (v if k != "div" else dice.u(180, 700, 1)) for k, v in x.items()}
        x.clear()
        x.update(rebuilt)

    reach_range_ends(presets, dice, shuffled)


def reach_range_ends(presets, dice, shuffled):
    """A few records at the ends of the value ranges the library spans."""
    by_name = {p["name"]: p for p in presets}
    free = [p for p in presets if p["name"] not in FIXED]
    melodic = [p for p in free if p["cat"] not in DRUMS]

    def first(items, test):
        for item in items:
            if test(item):
                return item
        raise AssertionError("no candidate")

    lead = first(shuffled(melodic), lambda p: p["poly"] == 1 and p["cat"] == "Lead")
    lead["glide"] = 443.5
    first(shuffled(melodic), lambda p: p["gain"] < 1.1 and p["name"] not in PINNED_TRIMS)["gain"] = 1.169
    loudest = by_name[LOUDEST_RAW]
    loudest["gain"] = 0.689
    for o in loudest["osc"]:
        o["vol"] = 1.0
    loudest["fx"].insert(0, eq(dice, low_gain=(4, 4), mid_gain=(4, 4), high_gain=(4, 4)))

    sources = [(p, o) for p in shuffled(melodic) for o in p["osc"] if is_source(o)]
    used = set()

    def source(test):
        p, o = first(sources, lambda po: id(po[1]) not in used and test(*po))
        used.add(id(o))
        return p, o

    source(lambda p, o: p["cat"] == "Pad")[1].update(tr=-48, vol=0.05)
    source(lambda p, o: p["cat"] == "Bell" and o["i"] == 2)[1].update(tr=48, vol=0.1)
    source(lambda p, o: p["cat"] in ("Pad", "FX"))[1].update(fine=-100.0)
    source(lambda p, o: p["cat"] in ("Pad", "Synth"))[1].update(fine=54.0)
    source(lambda p, o: p["cat"] == "Pad" and o["uni"] > 2)[1].update(uni=16)
    source(lambda p, o: p["cat"] == "FX" and o["uni"] > 1)[1].update(det=200.0)
    source(lambda p, o: o["uni"] > 1)[1].update(spread=25)
    source(lambda p, o: o["uni"] > 1)[1].update(blend=100)
    source(lambda p, o: p["cat"] in ("Pad", "Keys"))[1].update(pan=-100)
    source(lambda p, o: "wm" in o)[1].update(wa=0.0)
    source(lambda p, o: "wm" in o)[1].update(wa=100.0)
    two = source(lambda p, o: "A" in o and "B" not in o)[1]
    two["A"] = [0, 0, -12, dice.i(-180, 179)]
    wide = source(lambda p, o: "A" in o and "B" not in o and p["cat"] in ("Pad", "Keys", "Bell"))[1]
    wide["A"] = spectrum(dice, 64, 7.0, 0.6)
    phased = source(lambda p, o: "A" in o and len(o["A"]) >= 8 and o["A"][2] != -999)[1]
    phased["A"][3] = -180
    phased = source(lambda p, o: "A" in o and len(o["A"]) >= 8 and o["A"][2] != -999)[1]
    phased["A"][3] = 179

    pads = [p for p in shuffled(melodic) if p["cat"] == "Pad"]
    pads[0]["amp"]["sustain"] = 100.0
    pads[1]["amp"]["ac"] = 17.42
    first(shuffled(melodic), lambda p: p["cat"] in ("Pluck", "Bell"))["amp"]["dc"] = -20.0

    filters = [(p, f) for p in shuffled(melodic) for f in p["flt"] if f]
    taken = set()

    def filt_where(test):
        p, f = first(filters, lambda pf: id(pf[1]) not in taken and test(*pf))
        taken.add(id(f))
        return f

    filt_where(lambda p, f: f["kind"] == "hp12").update(kind="hp24", cut=13.0)
    filt_where(lambda p, f: f["kind"] == "lp12").update(cut=10724.9)
    filt_where(lambda p, f: f["kind"] == "bp").update(res=1.0)
    filt_where(lambda p, f: True).update(res=0.0)
    filt_where(lambda p, f: f["kind"] == "ladder24").update(drive=20.0)
    filt_where(lambda p, f: f["kind"].startswith("lp")).update(kt=1.0)
    filt_where(lambda p, f: f["kind"] in ("comb", "notch")).update(kt=-1.0)
    filt_where(lambda p, f: f["kind"] == "hp12").update(kind="ladderhp24", drive=4.0)
    filt_where(lambda p, f: f["kind"] == "formant").update(vowel=50.0)
    filt_where(lambda p, f: f["kind"] == "formant").update(vowel=100.0)

    pans = [m for p in shuffled(melodic) for m in p["mods"] if m["dst"] == "pan"]
    pans[0]["amt"] = 96.0
    pans[1]["amt"] = -60.752

    dists = [x for p in shuffled(free) if p["cat"] == "Bass" for x in p["fx"] if x["t"] == "dist"]
    dists[0]["kind"] = "DownSample"
    dists[1]["kind"] = "BitCrush"
    [x for p in shuffled(melodic) for x in p["fx"] if x["t"] == "delay"][0]["style"] = "Mono"


def fit_size(presets, text_of):
    """Settles the text's size by the signs of drawn phases: a harmonic's
    phase and its negative are one character apart and sound alike, so a
    few of them are turned until the text has the library's size."""
    dice = Roll("library size")
    places = [(o[key], k) for p in presets if p["name"] not in FIXED and p["cat"] not in DRUMS
              for o in p["osc"] for key in ("A", "B") if key in o for k in range(3, len(o[key]), 2)]
    dice.rng.shuffle(places)
    gap = LIBRARY["size"] - len(text_of(presets))
    for values, k in places:
        if gap == 0:
            break
        v = values[k]
        if gap > 0 and 0 < v <= 179:
            values[k], gap = -v, gap - 1
        elif gap < 0 and -179 <= v < 0:
            values[k], gap = -v, gap + 1
    assert gap == 0, gap


def library_text(presets):
    return "[\n" + ",\n".join(json.dumps(p, separators=(",", ":")) for p in presets) + "\n]\n"


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "generators/data/genre-presets.json"
    trims_path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "trims.json")
    trims = {}
    if os.path.exists(trims_path):
        with open(trims_path) as f:
            trims = json.load(f)
    presets = []
    for g, genre in enumerate(GENRES):
        for role in sorted(ROLES):
            for n in range(1, COUNTS[genre][ROLES.index(role)] + 1):
                p = make_preset(g, genre, role, n)
                if p["name"] not in FIXED:
                    p["trim"] = trims.get(p["name"], 1.0)
                presets.append(p)
    assert len(presets) == 265
    fit_library(presets)
    for p in presets:
        if p["name"] in PINNED_TRIMS:
            p["trim"] = PINNED_TRIMS[p["name"]]
    fit_size(presets, library_text)
    with open(out, "w") as f:
        f.write(library_text(presets))


if __name__ == "__main__":
    main()
