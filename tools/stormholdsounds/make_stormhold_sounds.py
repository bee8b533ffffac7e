#!/usr/bin/env python3
"""Writes hosted/stormhold/engine/FactorySoundData.cpp: Stormhold's 28 built-in
sounds as straight lists of writes into a default sound, from the sound-design
table below, and the word and table lists the sound generator draws from.

Every value of a built-in sound is fixed here (nothing is rolled at build or
load time), so the same table always gives the same sounds. Run it again to get
the same file:

    python3 tools/stormholdsounds/make_stormhold_sounds.py hosted/stormhold/engine/FactorySoundData.cpp
"""
import math
import sys

# Knob indices by the names the sound design uses.
KNOB = {"Macro %d" % (i + 1): i for i in range(8)}
for o in range(3):
    base = 8 + 5 * o
    for j, part in enumerate(["Pitch", "Wt-Position", "Intensity", "Amp", "F1/F2"]):
        KNOB["Osc %d %s" % (o + 1, part)] = base + j
KNOB.update({"Noise Color": 23, "Noise Amp": 24, "Noise F1/F2": 25, "Feedback Amp": 26, "Feedback F1/F2": 27,
             "Mod Osc Pitch": 28, "Mod Osc Ring Mod": 29, "Mod Osc Phase": 30, "Mod Osc Position": 31,
             "Mod Osc Filter FM": 32, "F1 cutoff": 33, "F1 Bandwidth": 34, "F1 Resonance": 35, "F2 cutoff": 36,
             "F2 Bandwidth": 37, "F2 Resonance": 38, "Ser/Par": 39, "Insert 1 Knob 1": 40, "Insert 1 Knob 2": 41,
             "Insert 2 Knob 1": 42, "Insert 2 Knob 2": 43, "Filter 1 Out": 52, "Filter 2 Out": 53, "Filter Mix": 54,
             "Bypass Amount": 55, "Pan": 56, "Master Volume": 57, "Glide": 126, "Vibrato Rate": 127,
             "Vibrato Depth": 128, "Unison Pitch Spread": 129, "Unison Wt Spread": 130, "Unison Pan Spread": 131})
for fx in range(2):
    KNOB["FX %d Dry/Wet" % (fx + 1)] = 44 + 4 * fx
    for k in range(2, 5):
        KNOB["FX %d Knob %d" % (fx + 1, k)] = 44 + 4 * fx + k - 1
for m in range(4):
    for part, first in [("Rate", 58), ("Amp", 62), ("Morph", 66), ("Env Level", 70), ("Sync", 74), ("Restart", 78)]:
        KNOB["Mod %d %s" % (m + 5, part)] = first + m
for e in range(4):
    for part, first in [("Velocity", 82), ("Keytrack", 86), ("Delay", 90), ("Attack", 94), ("Attack Level", 98),
                        ("Decay", 102), ("Decay Level", 106), ("Loop Time", 110), ("Sustain Level", 114),
                        ("Morph", 118), ("Release", 122)]:
        KNOB["Env %d %s" % (e + 1, part)] = first + e

SOURCE = {"Env %d" % (i + 1): i for i in range(4)}
SOURCE.update({"Mod %d" % (i + 5): 4 + i for i in range(4)})
SOURCE.update({"Key Tracking": 16, "Velocity": 17, "Aftertouch": 18, "Trigger Random": 19})

FILTERS = ["None", "Lowpass 4", "Lowpass 2", "Highpass 4", "Highpass 2", "Allpass", "Double Notch", "Bandpass",
           "Bandreject", "Scream", "Daft", "Comb", "Acid"]
INSERTS = ["None", "Delay", "Sample & Hold", "Bitcrusher", "Frequency Shifter", "HP/LP", "Sine Shaper",
           "Parabolic Shaper", "Clipper"]
POSITIONS = ["Off", "Pre F1", "Pre F2", "Post F1", "Serial", "Post F2", "Feedback Loop", "Pre Amp"]
EFFECTS = ["None", "Reverb", "Reverb Small", "Flanger +", "Flanger + Mono", "Flanger -", "Flanger - Mono", "Chorus",
           "Chorus Mono", "Chorus Ensemble", "Phaser", "Phaser Mono", "Delay Sync", "Delay Short", "Dimension",
           "Classic Tube", "Tube Tube", "Bright Tube"]
MODES = ["Spectrum", "Bend +", "Bend -/+", "Bend -", "Formant"]


def cutoff(hz):
    return math.log2(hz / 1045.0) / 10.0 + 0.5


def pitch(semitones):
    return semitones / 128.0 + 0.5


class Sound:
    def __init__(self, name, category):
        self.name, self.category = name, category
        # An oscillator a sound does not name is off.
        self.lines = ["p.oscOn = { false, false, false };"]
        self.macros = 0

    def knob(self, name, value):
        self.lines.append("knob (p, %d, %s); // %s" % (KNOB[name], num(value), name))
        return self

    def field(self, text):
        self.lines.append(text + ";")
        return self

    def route(self, target, source, depth, slot=1):
        self.lines.append("route (p, %d, %d, %d, %s); // %s: %s" % (KNOB[target], slot - 1, SOURCE[source], num(depth),
                                                                   target, source))
        return self

    def osc(self, n, table, semis=0.0, pos=None, amp=None, intensity=None, mode="Spectrum"):
        i = n - 1
        self.field("p.oscWavetable[%d] = %d" % (i, table)).field("p.oscMode[%d] = %d" % (i, MODES.index(mode)))
        self.field("p.oscOn[%d] = true" % i)
        if semis:
            self.knob("Osc %d Pitch" % n, pitch(semis))
        if pos is not None:
            self.knob("Osc %d Wt-Position" % n, pos)
        if intensity is not None:
            self.knob("Osc %d Intensity" % n, intensity)
        if amp is not None:
            self.knob("Osc %d Amp" % n, amp)
        return self

    def filter(self, n, kind, hz=None, res=None, bandwidth=None, knob=None):
        self.field("p.filterType[%d] = %d" % (n - 1, FILTERS.index(kind)))
        if hz is not None:
            self.knob("F%d cutoff" % n, cutoff(hz))
        if knob is not None:
            self.knob("F%d cutoff" % n, knob)
        if res is not None:
            self.knob("F%d Resonance" % n, res)
        if bandwidth is not None:
            self.knob("F%d Bandwidth" % n, bandwidth)
        return self

    def env(self, n, a=None, d=None, dl=None, r=None):
        for part, v in [("Attack", a), ("Decay", d), ("Decay Level", dl), ("Release", r)]:
            if v is not None:
                self.knob("Env %d %s" % (n, part), v)
        return self.knob("Env %d Attack Level" % n, 1.0)

    def mono(self, legato=False, glide=None):
        self.field("p.voiceMode = 1")
        if legato:
            self.field("p.trigger = 1")
        if glide is not None:
            self.knob("Glide", glide)
        return self

    def fx(self, n, kind, wet, k2=0.5, k3=0.5, k4=0.5, times=None):
        self.field("p.fxType[%d] = %d" % (n - 1, EFFECTS.index(kind)))
        self.knob("FX %d Dry/Wet" % n, wet).knob("FX %d Knob 2" % n, k2)
        self.knob("FX %d Knob 3" % n, k3).knob("FX %d Knob 4" % n, k4)
        if times:
            (a, b), (c, d) = times
            self.field("p.fxSync[%d] = { %d, %d, %d, %d }" % (n - 1, a, b, c, d))
        return self

    def insert(self, n, kind, k1, k2, at=None):
        self.field("p.insertType[%d] = %d" % (n - 1, INSERTS.index(kind)))
        if at is not None:
            self.field("p.insertPosition[%d] = %d" % (n - 1, POSITIONS.index(at)))
        return self.knob("Insert %d Knob 1" % n, k1).knob("Insert %d Knob 2" % n, k2)

    def lfo(self, page, rate, a, b, morph=1.0):
        self.lines.append("setLfo (p, %d, %s, %d, %d, %s);" % (page - 5, num(rate), a, b, num(morph)))
        return self

    def stepper(self, page, steps, morph):
        self.lines.append("setStepper (p, %d, { %s }, %s);" % (page - 5, ", ".join(num(s) for s in steps), num(morph)))
        return self

    def unison(self, voices, pitch_spread, pan_spread, range_max, chord=False):
        self.field("p.unison = %d" % voices).field("p.uniPitchOn = true").field("p.uniPanOn = true")
        if chord:
            self.field("p.uniChordSpread = true")
        self.knob("Unison Pitch Spread", pitch_spread).knob("Unison Pan Spread", pan_spread)
        return self.field("p.uniPitchRangeMax = %s" % num(range_max))

    def macro(self, label, *routes):
        self.macros += 1
        n = self.macros
        self.lines.append("macroName (p, %d, \"%s\");" % (n - 1, label))
        self.knob("Macro %d" % n, 0.0)
        for r in routes:
            target, depth = r[0], r[1]
            slot = r[2] if len(r) > 2 else 1
            self.lines.append("route (p, %d, %d, %d, %s); // %s: Macro %d" % (KNOB[target], slot - 1, 7 + n,
                                                                             num(depth), target, n))
        return self


def num(v):
    text = "%.9g" % float(v)
    if "." not in text and "e" not in text:
        text += ".0"
    return text + "f"


SOUNDS = []


def sound(name, category):
    s = Sound(name, category)
    SOUNDS.append(s)
    return s


(sound("Deep Current", "Bass").osc(1, 6, -12, pos=0.15, amp=1).osc(2, 2, -12, amp=0.45)
 .filter(1, "Lowpass 4", 700, 0.12).env(1, 0, 0.58, 0.25, 0.3).route("F1 cutoff", "Env 1", 0.22)
 .env(4, 0.02, 0.6, 0.85, 0.32).mono(True, 0.18)
 .macro("Cutoff", ("F1 cutoff", 0.35, 2)).macro("Square", ("Osc 2 Amp", 0.5)))
(sound("Rubber Keel", "Bass").osc(1, 2, -12, pos=0.8, amp=1).osc(2, 2, -24, pos=0, amp=0.6)
 .filter(1, "Lowpass 2", 500, 0.35).env(1, 0, 0.52, 0, 0.3).route("F1 cutoff", "Env 1", 0.42)
 .route("F1 cutoff", "Velocity", 0.12, 2).env(4, 0, 0.62, 0.7, 0.3).insert(1, "Sine Shaper", 0.4, 0.35, "Post F1")
 .macro("Snap", ("Env 1 Decay", -0.2)).macro("Drive", ("Insert 1 Knob 2", 0.5)))
(sound("Acid Tide", "Bass").osc(1, 2, -12, pos=1, amp=1).filter(1, "Acid", 600, 0.72)
 .env(1, 0, 0.55, 0, 0.3).route("F1 cutoff", "Env 1", 0.34).route("F1 cutoff", "Velocity", 0.2, 2)
 .env(4, 0, 0.6, 0.75, 0.28).mono(True, 0.22).fx(1, "Classic Tube", 0.5, k2=0.45)
 .fx(2, "Delay Short", 0.18, k3=0.45, times=((3, 16), (3, 16)))
 .macro("Cutoff", ("F1 cutoff", 0.4, 3)).macro("Reso", ("F1 Resonance", 0.25))
 .macro("Square", ("Osc 1 Wt-Position", -1.0)).macro("Decay", ("Env 1 Decay", 0.3)))
(sound("Growl Reef", "Bass").osc(1, 51, -12, pos=0.3, intensity=0.35, amp=1, mode="Formant").osc(2, 2, -24, amp=0.5)
 .filter(1, "Lowpass 4", 900, 0.3).lfo(5, 0.5, 0, 3).knob("Mod 5 Sync", 1.0)
 .field("p.syncNumerator[0] = 1").field("p.syncDenominator[0] = 4")
 .route("Osc 1 Wt-Position", "Mod 5", 0.3).route("F1 cutoff", "Mod 5", 0.18).route("Osc 1 Intensity", "Mod 5", 0.15)
 .env(4, 0, 0.5, 1, 0.15).mono(True, 0.2).insert(1, "Parabolic Shaper", 0.6, 0.5)
 .macro("Wobble", ("Osc 1 Wt-Position", 0.4, 2)).macro("Rate", ("Mod 5 Rate", 0.4))
 .macro("Throat", ("Osc 1 Intensity", 0.4, 2)))
(sound("Hull Reese", "Bass").osc(1, 2, -12.12, pos=1, amp=0.9).osc(2, 2, -11.88, pos=1, amp=0.9).osc(3, 6, -24, amp=0.6)
 .filter(1, "Lowpass 4", 420, 0.2).lfo(5, 0.12, 0, 0).route("F1 cutoff", "Mod 5", 0.08)
 .env(4, 0.03, 0.5, 1, 0.3).mono(False, 0.2).fx(1, "Dimension", 0.3)
 .macro("Cutoff", ("F1 cutoff", 0.4, 2)).macro("Detune", ("Osc 1 Pitch", -0.004), ("Osc 2 Pitch", 0.004)))
(sound("Sonar Sub", "Bass").osc(1, 6, -24, amp=1).filter(1, "Lowpass 2", 500)
 .env(1, 0, 0.42, 0, 0.3).route("Osc 1 Pitch", "Env 1", 0.19).env(4, 0, 0.68, 0, 0.4).mono()
 .macro("Drop", ("Osc 1 Pitch", 0.1, 2)).macro("Length", ("Env 4 Decay", 0.25)))
(sound("Cyan Saw", "Lead").osc(1, 2, pos=1, amp=0.9).osc(2, 2, 12, pos=1, amp=0.35).osc(3, 2, -12, amp=0.3)
 .filter(1, "Lowpass 2", 3200, 0.15).env(1, 0, 0.5, 0.3, 0.3).route("F1 cutoff", "Env 1", 0.15)
 .env(4, 0.02, 0.5, 0.9, 0.3).unison(5, 0.35, 0.85, 0.5)
 .knob("Vibrato Depth", 0).route("Vibrato Depth", "Aftertouch", 0.2)
 .fx(1, "Delay Short", 0.2, k2=0.45, k3=0.4, times=((1, 8), (3, 16))).fx(2, "Reverb", 0.2, k2=0.55)
 .macro("Cutoff", ("F1 cutoff", 0.3, 2)).macro("Width", ("Unison Pitch Spread", 0.4))
 .macro("Echo", ("FX 1 Dry/Wet", 0.4)))
(sound("Signal Lamp", "Lead").osc(1, 1, pos=0.25, amp=1).osc(2, 2, amp=0.4).filter(1, "Lowpass 4", 4200, 0.1)
 .env(1, 0, 0.55, 0.2, 0.3).route("Osc 1 Wt-Position", "Env 1", 0.45).env(4, 0, 0.5, 1, 0.2)
 .mono(True, 0.32).knob("Vibrato Rate", 0.55).fx(1, "Delay Short", 0.22, k3=0.45, times=((1, 4), (3, 8)))
 .macro("Sync", ("Osc 1 Wt-Position", 0.5, 2)).macro("Cutoff", ("F1 cutoff", -0.35))
 .macro("Glide", ("Glide", 0.3)).macro("Vibrato", ("Vibrato Depth", 0.25)))
(sound("Periscope", "Lead").osc(1, 0, pos=0.3, amp=1).osc(2, 0, 0.1, pos=0.6, amp=0.7)
 .filter(1, "Bandpass", 1500, 0.35, bandwidth=0.6).lfo(5, 0.3, 3, 3)
 .route("Osc 1 Wt-Position", "Mod 5", 0.25).route("Osc 2 Wt-Position", "Mod 5", -0.25)
 .route("F1 cutoff", "Key Tracking", 0.1).env(4, 0.03, 0.5, 1, 0.25)
 .fx(1, "Chorus", 0.35, k2=0.4).fx(2, "Reverb Small", 0.2)
 .macro("Pulse", ("Osc 1 Wt-Position", 0.5, 2)).macro("Focus", ("F1 cutoff", 0.3, 2)))
(sound("Glass Whistle", "Lead").osc(1, 6, 12, amp=1).osc(2, 6, 24, pos=0.5, amp=0.15)
 .field("p.noiseType = 0").knob("Noise Amp", 0.18).knob("Noise Color", 0.85)
 .filter(1, "Bandpass", 2100, 0.5, bandwidth=0.3).env(4, 0.25, 0.5, 1, 0.3)
 .knob("Vibrato Rate", 0.6).knob("Vibrato Depth", 0.06).mono(True, 0.3).fx(1, "Reverb", 0.35, k2=0.7, k4=0.6)
 .macro("Breath", ("Noise Amp", 0.4)).macro("Vibrato", ("Vibrato Depth", 0.2)))
(sound("Tidal Pad", "Pad").osc(1, 2, pos=0.85, amp=0.8).osc(2, 2, 0.07, pos=0.6, amp=0.8).osc(3, 6, -12, pos=0.3, amp=0.5)
 .filter(1, "Lowpass 2", 1400, 0.1).lfo(5, 0.1, 0, 0).route("F1 cutoff", "Mod 5", 0.1)
 .lfo(6, 0.16, 3, 3).route("Osc 1 Wt-Position", "Mod 6", 0.15).route("Osc 2 Wt-Position", "Mod 6", -0.2)
 .env(4, 0.52, 0.6, 0.9, 0.52).unison(3, 0.3, 0.9, 0.4)
 .fx(1, "Chorus Ensemble", 0.45, k2=0.35, k3=0.55).fx(2, "Reverb", 0.4, k2=0.75)
 .macro("Brightness", ("F1 cutoff", 0.35, 2)).macro("Motion", ("Mod 6 Amp", -0.8))
 .macro("Space", ("FX 2 Dry/Wet", 0.4)).macro("Attack", ("Env 4 Attack", -0.4)))
(sound("Kelp Choir", "Pad").osc(1, 51, pos=0.2, amp=0.9).osc(2, 51, -12, pos=0.6, amp=0.7)
 .filter(1, "Lowpass 2", 2600, 0.05).lfo(5, 0.14, 3, 0)
 .route("Osc 1 Wt-Position", "Mod 5", 0.3).route("Osc 2 Wt-Position", "Mod 5", -0.3)
 .env(4, 0.48, 0.6, 1, 0.5).unison(2, 0.2, 1.0, 0.3)
 .fx(1, "Dimension", 0.4, k2=0.6).fx(2, "Reverb", 0.45, k2=0.8, k3=0.6, k4=0.45)
 .macro("Vowel", ("Osc 1 Wt-Position", 0.6, 2), ("Osc 2 Wt-Position", 0.4, 2)).macro("Dark", ("F1 cutoff", -0.3)))
(sound("Night Dive", "Pad").osc(1, 5, -12, pos=0.3, amp=0.9).osc(2, 2, pos=0.9, amp=0.5).osc(3, 6, 7, amp=0.25)
 .filter(1, "Lowpass 4", 520, 0.25).filter(2, "Bandpass", 1800, 0.3, bandwidth=0.4).knob("Filter Mix", 0.7)
 .lfo(5, 0.07, 0, 0).route("F1 cutoff", "Mod 5", 0.14).lfo(6, 0.11, 3, 3).route("F2 cutoff", "Mod 6", 0.2)
 .env(4, 0.6, 0.6, 1, 0.58).fx(1, "Phaser", 0.3, k2=0.2, k3=0.6, k4=0.4)
 .fx(2, "Reverb", 0.5, k2=0.85, k3=0.6, k4=0.35)
 .macro("Depth", ("F1 cutoff", 0.3, 2)).macro("Shimmer", ("Filter Mix", -0.5)))
(sound("Aurora", "Pad").osc(1, 16, pos=0.2, intensity=0.5, amp=0.85, mode="Bend -/+").osc(2, 16, 12, pos=0.5, amp=0.4)
 .osc(3, 2, pos=0.9, amp=0.4).filter(1, "Highpass 2", 300, 0.1).lfo(5, 0.09, 0, 3)
 .route("Osc 1 Wt-Position", "Mod 5", 0.35).route("Osc 1 Intensity", "Mod 5", 0.2)
 .route("Osc 2 Wt-Position", "Mod 5", -0.3).env(4, 0.55, 0.6, 1, 0.55).unison(2, 0.25, 1.0, 0.3)
 .fx(1, "Dimension", 0.5, k2=0.7).fx(2, "Reverb", 0.45, k2=0.8, k4=0.7)
 .macro("Stops", ("Osc 1 Wt-Position", 0.6, 2)).macro("Bend", ("Osc 1 Intensity", 0.4, 2)))
(sound("Droplet", "Pluck").osc(1, 5, pos=0.5, amp=1).osc(2, 6, 12, amp=0.3).filter(1, "Lowpass 2", 1500, 0.25)
 .env(1, 0, 0.55, 0, 0.4).route("F1 cutoff", "Env 1", 0.4).route("F1 cutoff", "Velocity", 0.15, 2)
 .env(4, 0, 0.6, 0, 0.5).fx(1, "Delay Short", 0.3, times=((1, 8), (3, 16))).fx(2, "Reverb", 0.3, k2=0.7)
 .macro("Tone", ("F1 cutoff", 0.3, 3)).macro("Length", ("Env 4 Decay", 0.3), ("Env 1 Decay", 0.3)))
(sound("Buoy Bells", "Pluck").osc(1, 6, amp=1).osc(2, 6, 19, amp=0.3)
 .knob("Mod Osc Pitch", pitch(31)).field("p.phaseModTarget = 1").knob("Mod Osc Phase", 0)
 .filter(1, "None", knob=0.5).env(1, 0, 0.6, 0, 0.5).route("Mod Osc Phase", "Env 1", 0.4)
 .route("Mod Osc Phase", "Velocity", 0.2, 2).env(2, None, 0.5, 0, 0.4).route("Osc 2 Amp", "Env 2", 0.3)
 .env(4, 0, 0.72, 0, 0.62).fx(1, "Chorus", 0.3, k2=0.3, k3=0.4).fx(2, "Reverb", 0.4, k2=0.8, k4=0.6)
 .macro("Strike", ("Mod Osc Phase", 0.4, 3)).macro("Ratio", ("Mod Osc Pitch", 0.094)))
(sound("Reef Keys", "Keys").osc(1, 5, pos=0.2, amp=1).osc(2, 6, 12, amp=0.2).osc(3, 6, -12, amp=0.4)
 .filter(1, "Lowpass 2", 1200, 0.1).env(1, 0, 0.6, 0.1, 0.4).route("F1 cutoff", "Env 1", 0.2)
 .route("F1 cutoff", "Velocity", 0.25, 2).route("Osc 1 Wt-Position", "Velocity", 0.3)
 .env(4, 0, 0.74, 0, 0.42).knob("Env 4 Velocity", 0.6).lfo(5, 0.55, 0, 0).knob("Mod 5 Amp", 0)
 .route("Pan", "Mod 5", 0.35).fx(1, "Chorus", 0.3, k2=0.3).fx(2, "Reverb Small", 0.2)
 .macro("Bark", ("Osc 1 Wt-Position", 0.5, 2)).macro("Autopan", ("Mod 5 Amp", 1.0)))
(sound("Comb Harp", "Pluck").knob("Noise Color", 0.8).knob("Noise Amp", 0)
 .filter(1, "Comb", knob=0.5, res=0.93, bandwidth=0.35).env(1, 0, 0.3, 0, 0.2).route("Noise Amp", "Env 1", 1.0)
 .env(4, 0, 0.78, 0, 0.6).fx(1, "Reverb", 0.3, k2=0.7, k4=0.6)
 .macro("Damping", ("F1 Bandwidth", 0.4)).macro("Pick", ("Noise Color", -0.4)))
(sound("Stepper Shoal", "Sequence").osc(1, 2, -12, pos=0.9, amp=1).osc(2, 2, pos=0.3, amp=0.5)
 .filter(1, "Lowpass 4", 300, 0.4)
 .stepper(5, [1, 0.2, 0.6, 0.1, 0.8, 0.3, 0.5, 0, 0.9, 0.2, 0.7, 0.4, 0.6, 0.1, 0.3, 0.75], 0)
 .route("F1 cutoff", "Mod 5", 0.4).env(4, 0, 0.5, 1, 0.2).fx(1, "Delay Short", 0.25, times=((3, 16), (1, 8)))
 .macro("Depth", ("Mod 5 Amp", -0.8)).macro("Cutoff", ("F1 cutoff", 0.3, 2)).macro("Glide", ("Mod 5 Morph", 0.8)))
(sound("Gate Runner", "Sequence").osc(1, 2, pos=1, amp=0.8).osc(2, 2, 0.08, pos=1, amp=0.8).osc(3, 2, -12, amp=0.4)
 .filter(1, "Lowpass 2", 2400, 0.15).stepper(5, [1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 0], 0.15)
 .field("p.ampMods.slots[1] = { 4, 1.0f }").env(4, 0.1, 0.5, 1, 0.35).unison(3, 0.3, 0.9, 0.4)
 .fx(1, "Chorus Ensemble", 0.3).fx(2, "Reverb", 0.3, k2=0.7)
 .macro("Cutoff", ("F1 cutoff", -0.4)).macro("Soft Gate", ("Mod 5 Morph", 0.6)))
(sound("Morse", "Sequence").osc(1, 5, pos=0.6, amp=1).filter(1, "Lowpass 2", 1600, 0.2)
 .stepper(5, [0, 0, 0.5833, 0, 1, 0.5833, 0, 0.25], 0).route("Osc 1 Pitch", "Mod 5", 0.09375)
 .env(1, 0, 0.3, 0, 0.2).route("F1 cutoff", "Env 1", 0.25).env(4, 0, 0.5, 1, 0.2)
 .fx(1, "Delay Short", 0.3, times=((3, 16), (3, 16)))
 .macro("Range", ("Mod 5 Amp", -1.0)).macro("Tone", ("Osc 1 Wt-Position", 0.4)))
(sound("Surf", "Effect").knob("Noise Amp", 1).knob("Noise Color", 0.9)
 .filter(1, "Bandpass", 900, 0.25, bandwidth=0.7).lfo(5, 0.08, 3, 0).route("F1 cutoff", "Mod 5", 0.25)
 .lfo(6, 0.05, 0, 0).route("Pan", "Mod 6", 0.3).env(4, 0.6, 0.6, 1, 0.6).fx(2, "Reverb", 0.4, k2=0.8)
 .macro("Wash", ("F1 cutoff", 0.4, 2)).macro("Swell", ("Mod 5 Rate", 0.4)))
(sound("Pressure Drop", "Effect").osc(1, 2, -12, pos=1, amp=0.9).filter(1, "Lowpass 4", 1200, 0.5)
 .field("p.feedbackTap = 1").knob("Feedback Amp", 0.55).env(1, 0, 0.72, 0, 0.5).route("F1 cutoff", "Env 1", 0.3)
 .route("Insert 1 Knob 2", "Env 1", 0.3).env(4, 0, 0.75, 0, 0.5)
 .insert(1, "Sample & Hold", 1.0, 0.6, "Feedback Loop")
 .macro("Feedback", ("Feedback Amp", 0.35)).macro("Rate", ("Insert 1 Knob 2", -0.4, 2)))
(sound("Depth Charge", "Effect").osc(1, 6, -12, amp=1).knob("Noise Amp", 0).filter(1, "Lowpass 2", 700, 0.2)
 .env(1, 0, 0.55, 0, 0.5).route("Osc 1 Pitch", "Env 1", 0.3).route("F1 cutoff", "Env 1", 0.3)
 .env(2, 0, 0.3, 0, 0.3).route("Noise Amp", "Env 2", 0.6).env(4, 0, 0.74, 0, 0.55)
 .fx(1, "Tube Tube", 0.5, k2=0.6).fx(2, "Reverb", 0.35, k2=0.9, k3=0.6, k4=0.3)
 .macro("Depth", ("Osc 1 Pitch", -0.1, 2)).macro("Blast", ("Noise Amp", 0.4, 2)))
(sound("Radio Static", "Effect").osc(1, 2, pos=0.5, amp=0.9).osc(2, 2, 7, pos=0.9, amp=0.5)
 .filter(1, "Bandpass", 1700, 0.3, bandwidth=0.35).lfo(5, 0.35, 22, 2, 0.7)
 .route("Insert 2 Knob 2", "Mod 5", 0.06).route("F1 cutoff", "Mod 5", 0.1).env(4, 0, 0.5, 1, 0.2)
 .insert(1, "Bitcrusher", 0.8, 0.55, "Pre F1").insert(2, "Frequency Shifter", 0.6, 0.42, "Post F1")
 .macro("Crush", ("Insert 1 Knob 2", 0.4)).macro("Drift", ("Insert 2 Knob 2", 0.3, 2)))
(sound("Harbor Stab", "Stab").osc(1, 2, pos=1, amp=0.9).osc(2, 2, amp=0.4).filter(1, "Lowpass 2", 900, 0.2)
 .env(1, 0, 0.55, 0, 0.42).route("F1 cutoff", "Env 1", 0.38).env(4, 0, 0.6, 0, 0.42)
 .unison(3, 0.292, 0.8, 24, chord=True).fx(1, "Chorus Ensemble", 0.3).fx(2, "Reverb", 0.3, k2=0.6)
 .macro("Cutoff", ("F1 cutoff", 0.3, 2)).macro("Chord", ("Unison Pitch Spread", 0.21)))
(sound("Drawbar Deck", "Organ").osc(1, 16, pos=0.45, amp=1).osc(2, 16, 12, pos=0.2, amp=0.3).osc(3, 6, -12, amp=0.5)
 .filter(1, "Lowpass 2", 5200).env(1, 0, 0.2, 0, 0.1).route("Osc 2 Amp", "Env 1", 0.35).env(4, 0, 0.5, 1, 0.08)
 .fx(1, "Chorus", 0.5, k2=0.75, k3=0.45).fx(2, "Classic Tube", 0.35, k2=0.4)
 .macro("Drawbars", ("Osc 1 Wt-Position", 0.55)).macro("Rotor", ("FX 1 Knob 2", -0.5))
 .macro("Click", ("Osc 2 Amp", 0.4, 2)))
(sound("Lighthouse", "Keys").osc(1, 0, amp=0.8).osc(2, 0, 0.06, pos=0.55, amp=0.6).osc(3, 6, -12, amp=0.45)
 .filter(1, "Lowpass 4", 1300, 0.18).env(1, 0, 0.5, 0.2, 0.4).route("F1 cutoff", "Env 1", 0.25)
 .route("F1 cutoff", "Velocity", 0.15, 2).lfo(5, 0.22, 3, 3).route("Osc 2 Wt-Position", "Mod 5", 0.2)
 .env(4, 0, 0.6, 0.6, 0.4).fx(1, "Chorus Ensemble", 0.35).fx(2, "Reverb", 0.25, k2=0.6)
 .macro("Brass", ("F1 cutoff", 0.3, 3)).macro("Pulse", ("Osc 1 Wt-Position", 0.5)))

ADJECTIVES = ["Deep", "Cold", "Salt", "Blue", "Glass", "Hollow", "Rust", "Night", "Static", "Tidal", "Chrome", "Murky",
              "Bright", "Low", "Neon", "Drift", "Iron", "Silver", "Sunken", "Foggy", "Electric", "Lunar", "Coral",
              "Brass", "Dusty", "Wired"]
NOUNS = [
    ["Hull", "Keel", "Trench", "Anchor", "Current", "Pressure", "Rumble", "Engine", "Floor", "Wake"],
    ["Beacon", "Signal", "Flare", "Siren", "Laser", "Whistle", "Ray", "Lamp", "Spark", "Arc"],
    ["Haze", "Tide", "Horizon", "Mist", "Shelf", "Lagoon", "Aurora", "Swell", "Dawn", "Cloud"],
    ["Keys", "Bells", "Drops", "Harp", "Chimes", "Tines", "Pluck", "Ripple", "Mallets", "Horns"],
    ["Sonar", "Riser", "Pulse", "Machine", "Grid", "Loop", "Shift", "Transmission", "Shoal", "Debris"],
    ["Chords", "Stab", "Echo Chord", "Dub", "Chord Haze", "Basement", "Spiral", "Fog Chord", "Pressure Chord",
     "Tape Chord"],
]
GENRE_TYPES = [
    [],
    [4, 3, 3, 0, 10, 31],
    [5, 5, 0, 2, 29, 14],
    [29, 19, 23, 1, 25, 22],
    [6, 27, 1, 29, 30, 32],
    [9, 25, 28, 16, 27, 31],
    [2, 10, 11, 27, 29],
    [0, 12, 22, 14, 24, 26],
    [15, 17, 32, 24, 21, 14],
    [18, 3, 33, 30, 10],
    [8, 1, 16, 27, 26, 20],
    [34, 34, 34, 34, 14, 0],
]
GENRE_BPM = [124, 140, 174, 124, 130, 138, 124, 90, 124, 124, 124, 122]


def cstr_list(name, items):
    return "const std::vector<const char*> %s { %s };" % (name, ", ".join('"%s"' % i for i in items))


def main(path):
    out = ["// Stormhold's built-in sounds and the sound generator's word and type lists.",
           "// Written by tools/stormholdsounds/make_stormhold_sounds.py; edit the table there.",
           "", '#include "hosted/stormhold/engine/FactorySounds.h"', "",
           "namespace brvl_stormhold::stormhold", "{", "namespace factory", "{",
           "const std::vector<FactorySound>& builtInSounds()", "{",
           "    static const std::vector<FactorySound> list {"]
    for s in SOUNDS:
        out.append('        { "%s", "%s", [] (Patch& p) {' % (s.name, s.category))
        for line in s.lines:
            out.append("             " + line)
        out.append("         } },")
    out += ["    };", "    return list;", "}", ""]
    out.append("const std::vector<const char*>& adjectives()")
    out.append("{")
    out.append("    static " + cstr_list("words", ADJECTIVES))
    out += ["    return words;", "}", "", "const std::vector<std::vector<const char*>>& nounLists()", "{",
            "    static const std::vector<std::vector<const char*>> lists {"]
    for nouns in NOUNS:
        out.append("        { %s }," % ", ".join('"%s"' % n for n in nouns))
    out += ["    };", "    return lists;", "}", "", "const std::vector<std::vector<int>>& genreTypes()", "{",
            "    static const std::vector<std::vector<int>> lists {"]
    for types in GENRE_TYPES:
        out.append("        { %s }," % ", ".join(str(t) for t in types))
    out += ["    };", "    return lists;", "}", "", "const std::array<float, 12>& genreTempo()", "{",
            "    static const std::array<float, 12> bpm { %s };" % ", ".join(num(b) for b in GENRE_BPM),
            "    return bpm;", "}", "} // namespace factory", "} // namespace brvl_stormhold::stormhold", ""]
    with open(path, "w") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_stormhold_sounds.py <FactorySoundData.cpp>")
    main(sys.argv[1])
