/*
 * Keeps one table of parameter names, legacy ids and defaults, and turns a normalised 0 to 1 value
 * into a step number, a length in beats or display text. A row's position in the table is the
 * parameter's number, which the case labels in formatParameterValue and the engine's own indices
 * rely on, so rows must not be moved. The step functions for divisions, bend and gate pattern are
 * also used by the formatter, so the text follows the same rounding as their other callers. Values
 * pass through clamping helpers before they become integers or pick a name.
 */
#include "hosted/kestrel/engine/KestrelParameters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace brvl_kestrel
{
namespace
{
// Several defaults sit in the middle of a step, so small rounding cannot change the choice:
// 0.109375 * 32 is 3.5, which picks wave 3, "Saw". Reserved rows still hold a place in the
// numbering, and row 86 is read as well: the engine's arpActive needs it at 0.5 or more, which its
// default of 1 gives.
const ParameterSpec specs[numParameters] = {
    { "Osc 1 Wave", "OSC1", 0.109375f, true },
    { "Osc 2 Wave", "OSC2", 0.109375f, true },
    { "Osc 3 Wave", "OSC3", 0.0f, true },
    { "Fat Amount", "OSCfat", 0.25f, true },
    { "Osc 1 Semi", "OSC1sm", 0.5f, true },
    { "Osc 2 Semi", "OSC2sm", 0.5f, true },
    { "Osc 3 Semi", "OSC3sm", 0.5f, true },
    { "Cutoff", "FLT f", 0.75f, true },
    { "Resonance", "FLT Q", 0.15f, true },
    { "Filter Type", "FLT tp", 0.1923077f, true },
    { "Env1 Attack", "Attack", 0.0f, true },
    { "Env1 Decay", "Decay", 0.5f, true },
    { "Env1 Sustain", "Sustain", 1.0f, true },
    { "Env1 Release", "Release", 0.3f, true },
    { "Env1 > Volume", "EG>Vol", 1.0f, true },
    { "Env1 > PWM", "EG>PWM", 0.5f, true },
    { "Env1 > Cutoff", "EG>Flt", 0.5f, true },
    { "Env1 > Detune", "EG>Det", 0.5f, true },
    { "Env2 Attack", "Attack2", 0.0f, true },
    { "Env2 Decay", "Decay2", 0.4f, true },
    { "Env2 Sustain", "Sustai2", 0.0f, true },
    { "Env2 Release", "Releas2", 0.3f, true },
    { "Env2 > Reso", "EG2>Res", 0.5f, true },
    { "Env2 > PWM", "EG2>PWM", 0.5f, true },
    { "Env2 > Cutoff", "EG2>Flt", 0.5f, true },
    { "Env2 > Pitch", "EG2>Ptc", 0.5f, true },
    { "LFO1 Rate", "LFO1frq", 0.35f, true },
    { "LFO1 > Detune", "LFO1>De", 0.5f, true },
    { "LFO1 > PWM", "LFO1>PW", 0.5f, true },
    { "LFO1 > Cutoff", "LFO1>Fl", 0.5f, true },
    { "LFO1 Retrig", "LFO1trg", 0.0f, true },
    { "LFO2 Rate", "LFO2frq", 0.35f, true },
    { "LFO2 > Detune", "LFO2>De", 0.5f, true },
    { "LFO2 > PWM", "LFO2>PW", 0.5f, true },
    { "LFO2 > Cutoff", "LFO2>Fl", 0.5f, true },
    { "LFO2 Retrig", "LFO2trg", 0.0f, true },
    { "LFO3 Rate", "LFO3frq", 0.35f, true },
    { "LFO3 > Detune", "LFO3>De", 0.5f, true },
    { "LFO3 > PWM", "LFO3>PW", 0.5f, true },
    { "LFO3 > Cutoff", "LFO3>Fl", 0.5f, true },
    { "LFO3 Retrig", "LFO3trg", 0.0f, true },
    { "Delay Mix", "DLY mix", 0.2f, true },
    { "Delay Time", "DLY tme", 3.0f / 26.0f, true },
    { "Delay Feedback", "DLY fbk", 0.4f, true },
    { "Delay Damp", "DLY dmp", 0.3f, true },
    { "Arp On", "ARP sta", 0.0f, true },
    { "Arp Retrig", "ARP trg", 0.0f, true },
    { "Arp Mode", "ARP mod", 0.0f, true },
    { "Arp Speed", "ARP tme", 0.1f, true },
    { "Arp Gate", "ARP gte", 5.0f / 42.0f, true },
    { "Arp Octaves", "ARP oct", 0.0f, true },
    { "Glide On", "Gld st", 0.0f, true },
    { "Glide Time", "Gld spd", 0.1f, true },
    { "Bend Range", "PB rng", 1.0f / 12.0f, true },
    { "Vibrato Rate", "Vib spd", 0.25f, true },
    { "Voices", "Voices", 0.484375f, true },
    { "Vibrato Depth", "vib dpt", 0.0f, true },
    { "Reserved 1", "dummy1", 0.0f, false },
    { "Drive", "AMP drv", 0.0f, true },
    { "Volume", "AMP vol", 0.7f, true },
    { "Pan", "AMP pan", 0.507874f, true },
    { "Spread", "AMP spd", 0.0f, true },
    { "Gate Contour", "TG cont", 0.3f, true },
    { "Gate Speed", "TG spd", 0.1f, true },
    { "Gate Pattern", "TG pat", 39.0f / 85.0f, true },
    { "Reserved Pat2", "TG pat2", 0.0f, false },
    { "Gate Stereo", "TG str", 0.0f, true },
    { "Reserved 2", "dummy2", 0.0f, false },
    { "Vel > Cutoff", "Vel>Cut", 0.5f, true },
    { "Key > Cutoff", "Key>Cut", 0.5f, true },
    { "Vel > Volume", "Vel>Vol", 0.5f, true },
    { "Gate On", "TG stat", 0.0f, true },
    { "Gate Mix", "TG mix", 1.0f, true },
    { "Delay On", "DLY sta", 0.0f, true },
    { "Delay Mode", "DLY mod", 1.0f / 3.0f, true },
    { "Reverb On", "REV sta", 0.0f, true },
    { "Reverb Mix", "REV mix", 0.15f, true },
    { "Reverb Predelay", "REV pdl", 0.1f, true },
    { "Reverb Room", "REV roo", 0.6f, true },
    { "Reverb Damp", "REV dmp", 0.3f, true },
    { "Reverb Width", "REV wdt", 0.8f, true },
    { "Osc Retrig", "OSC trg", 0.0f, true },
    { "Osc 1 Level", "OSC1 vl", 0.8f, true },
    { "Osc 2 Level", "OSC2 vl", 0.8f, true },
    { "Osc 3 Level", "OSC3 vl", 0.8f, true },
    { "Master Gain", "dummy6", 0.705f, true },
    { "Reserved 7", "dummy7", 1.0f, false },
    { "Reserved 8", "dummy8", 1.0f, false },
    { "Reserved 9", "dummy9", 0.0f, false },
    { "Reserved 10", "dummy10", 0.0f, false },
    { "Reserved 11", "dummy11", 0.0f, false },
    { "Reserved 12", "dummy12", 0.22449f, false },
    { "Mono", "dummy13", 0.0f, true },
    { "Reserved 14", "dummy14", 1.0f, false },
    { "Reserved 15", "dummy15", 1.0f, false },
    { "Reserved 16", "dummy16", 0.0f, false },
    { "Reserved 17", "dummy17", 0.0f, false },
    { "Classic EQ", "dummy18", 1.0f, true },
    { "Reserved 19", "dummy19", 0.0f, false },
    { "Reserved 20", "dummy20", 0.0f, false },
    { "Fat Voices", "fat vcs", 0.0f, true },
    { "Osc Drift", "OSC age", 0.0f, true },
};

// The sizes of these lists match the limits used in formatParameterValue, so a name added or
// removed needs its multiplier and clamp changed too.
const char* const waveNames[32] = { "---", "Sqr", "Sqr2", "Saw", "Peak", "Ppwm", "Cmb2", "Cmb3", "Cmb4", "IO", "Sin",
                                    "pwm", "pw2", "pw3", "BiSq", "FmSq", "QVSa", "BiSa", "Sync", "AQV", "AQV2", "AQV3",
                                    "Tri", "Puls", "FM", "AM", "R2D2", "Digi", "SyNs", "C64", "HpNs", "Ns" };
const char* const filterNames[13] = { "LP 6", "LP 12", "LP 24", "HP 6", "HP 24", "-X-", "BP",
                                      "Fmnt", "Ntch", "NtLP", "-M-", "Wv1", "Wv2" };
// Nine lengths times three suffixes make the 27 delay steps (0 to 26); the seven in syncBases make
// 21 (0 to 20).
const char* const delayBases[9] = { "1/32", "1/16", "1/8", "1/4", "1/2", "1/1", "2/1", "3/1", "4/1" };
const char* const syncBases[7] = { "1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "1/1" };
const char* const arpModes[5] = { "Up", "Down", "Up/Dn", "Order", "Random" };
const char* const glideNames[8] = { "0ms", "31ms", "63ms", "125ms", "250ms", "500ms", "1s", "2s" };
const char* const delayModes[4] = { "Mono", "Stereo", "PingPong", "Cross" };
const char* const suffixes[3] = { "", "T", "." };

// Every conversion below goes through a double clamp first, so NaN or huge
// values give a step in range instead of an undefined integer conversion.
int truncClamped (double x, int lo, int hi)
{
    // NaN passes through std::clamp unchanged, so it has to be caught first. Infinities are left
    // to the clamp and end at a limit.
    if (! (x == x)) return lo;
    x = std::clamp (x, (double) lo, (double) hi);
    return (int) x;
}

int nearestClamped (double x, int lo, int hi)
{
    if (! (x == x)) return lo;
    // The range is one wider on each side so that rounding happens on a value that fits an int;
    // the last clamp brings it back. With limits 0 and 20, an input of 1000 becomes 21 and then
    // 20.
    const int r = (int) std::round (std::clamp (x, (double) lo - 1.0, (double) hi + 1.0));
    return std::clamp (r, lo, hi);
}

// The format must take exactly one double; printedInt is the counterpart for one int. Text longer
// than the buffer is cut off.
std::string printed (const char* format, double v)
{
    char buffer[64];
    std::snprintf (buffer, sizeof (buffer), format, v);
    return buffer;
}

std::string printedInt (const char* format, int v)
{
    char buffer[64];
    std::snprintf (buffer, sizeof (buffer), format, v);
    return buffer;
}

std::string syncName (int index)
{
    index = std::clamp (index, 0, 20);
    // The length changes fastest and the suffix every seven steps: index 9 gives 9 % 7 = 2 and 9 /
    // 7 = 1, so "1/16T". stepLengthBeats depends on the same layout.
    return std::string (syncBases[index % 7]) + suffixes[index / 7];
}

std::string numberText (float v)
{
    // The small addition keeps a value stored as k / 127 from showing k - 1 when float rounding
    // leaves the product just under k.
    return printedInt ("%d", truncClamped (127.0f * v + 0.0001f, 0, 127));
}

// Percent-style texts that are not limited still need a finite integer.
int wideInt (double x)
{
    // Infinity gives 0 here as NaN does, unlike in truncClamped, where it goes to a limit.
    if (! std::isfinite (x)) return 0;
    return (int) std::clamp (x, -1.0e9, 1.0e9);
}
} // namespace

const ParameterSpec& parameterSpec (int index)
{
    // An index out of range gives the first or last row, so the returned reference is valid for
    // every index.
    return specs[std::clamp (index, 0, numParameters - 1)];
}

void makeDefaultValues (ParameterValues& values)
{
    for (int i = 0; i < numParameters; ++i)
        values[(size_t) i] = specs[i].defaultValue;
}

const ParameterValues& defaultValues()
{
    // Built on the first call and shared from then on; makeDefaultValues fills a caller's own copy
    // instead.
    static const ParameterValues values = [] {
        ParameterValues v {};
        makeDefaultValues (v);
        return v;
    }();
    return values;
}

int legacyIdIndex (const char* text)
{
    if (text == nullptr) return -1;
    // The match is exact and case-sensitive, and the first row wins. "dummy6" finds 85, the Master
    // Gain row, so an id must stay as it is even where the display name differs.
    for (int i = 0; i < numParameters; ++i)
        if (std::strcmp (specs[i].legacyId, text) == 0)
            return i;
    return -1;
}

// Rounding to the nearest step lets a value stored as i / 20 come back as i despite float error;
// the three functions below do the same with their own step counts.
int divisionIndex20 (float value) { return nearestClamped ((double) value * 20.0, 0, 20); }
int bendSemitones (float value) { return nearestClamped ((double) value * 24.0, 0, 24); }
int delayDivisionIndex (float value) { return nearestClamped ((double) value * 26.0, 0, 26); }
int gatePatternBits (float value) { return nearestClamped ((double) value * 65535.0, 0, 65535); }

double stepLengthBeats (int divisionIndex)
{
    const int i = std::clamp (divisionIndex, 0, 20);
    // Lengths double from 1/16 beat at step 0 to 4 beats at step 6, then start again for the
    // triplets and the dotted steps. Index 17 gives 17 % 7 = 3, so 0.5 beats, times 1.5 is 0.75:
    // the "1/8." of syncName.
    double beats = std::ldexp (1.0, i % 7) / 16.0;
    if (i >= 7 && i <= 13) beats *= 2.0 / 3.0;
    if (i >= 14) beats *= 1.5;
    return beats;
}

std::string formatParameterValue (int index, float v)
{
    const double d = v;
    switch (index)
    {
        case 0: case 1: case 2:
            return waveNames[truncClamped (v * 32.0f, 0, 31)];
        case 4: case 5: case 6:
            // Truncation goes towards zero, so 0 covers the values just below the centre as well
            // as those just above: 0.49 gives -0.72 and 0.51 gives 0.72, both shown as 0.
            return printedInt ("%d", truncClamped (v * 72.0f - 36.0f, -36, 36));
        case 7:
        {
            // A square law for the text alone, separate from the filter's cutoff table: 0.75 gives
            // 12403 Hz, shown as "12.40kHz".
            const double f = d * d * 22050.0;
            if (f < 1000.0) return printedInt ("%dHz", wideInt (f));
            return printed ("%.2fkHz", f / 1000.0);
        }
        case 8: case 56:
            return printedInt ("%d%%", wideInt (v * 100.0f + 0.001f));
        case 9:
            return filterNames[truncClamped (v * 13.0f, 0, 12)];
        case 10: case 11: case 13: case 18: case 19: case 21:
        {
            // The cube gives short times most of the travel: 0.5 is 500 ms and 1 is "4.00s".
            const double t = d * d * d * 4000.0;
            if (t < 1000.0) return printedInt ("%dms", wideInt (t));
            return printed ("%.2fs", t / 1000.0);
        }
        case 14: case 15: case 16: case 22: case 23: case 24: case 27: case 28: case 29:
        case 32: case 33: case 34: case 37: case 38: case 39:
            return printedInt ("%d", nearestClamped ((v - 0.5f) * 254.0f, -127, 127));
        case 17:
            return printedInt ("%d cent", wideInt (std::round ((d - 0.5) * 200.0)));
        case 25:
            // Rounds to quarter semitones over a range of 48 each way: 0.51 gives 0.96, which
            // shows as 1.00. The finite check keeps NaN and infinity out of the text.
            return printed ("%.2f", std::isfinite (d) ? std::round ((d - 0.5) * 96.0 * 4.0) * 0.25 : 0.0);
        case 26: case 31: case 36:
            return printed ("%.2fHz", d * d * d * 60.0);
        case 30: case 35: case 40: case 45: case 51: case 66: case 71: case 73: case 75: case 81:
            // The same 0.5 threshold as the engine's on().
            return v >= 0.5f ? "On" : "Off";
        case 42:
        {
            const int i = delayDivisionIndex (v);
            // The base repeats every nine steps here, not every seven as in syncName: step 12 is
            // "1/4T".
            return std::string (delayBases[i % 9]) + suffixes[i / 9];
        }
        case 43:
            return printedInt ("%d%%", wideInt (d * 0.95 * 100.0 + 0.001));
        case 46:
            return v >= 0.5f ? "Retrig" : "Free";
        case 47:
            // A factor just under the number of names keeps 1.0 on the last one: 4.99 truncates to
            // 4.
            return arpModes[truncClamped (v * 4.99f, 0, 4)];
        case 48: case 63:
            return syncName (divisionIndex20 (v));
        case 49:
            // Truncates where the Arp Speed case above rounds, so equal values can show different
            // steps: 0.08 is step 2 there but step 1 here.
            return syncName (truncClamped (v * 20.99f, 0, 20));
        case 50:
            return printedInt ("%d Oct", truncClamped (v * 3.99f, 0, 3) + 1);
        case 52:
            // The eight names repeat three times over the range: 0.1 is step 2, "63ms", and 0.4 is
            // step 9, which wraps to "31ms".
            return glideNames[truncClamped (v * 24.0f, 0, 23) % 8];
        case 53:
            return printedInt ("%d st", bendSemitones (v));
        case 54:
            return printed ("%.2fHz", 1.0 + 19.0 * d);
        case 55:
            // The final clamp matters at the top: 1.0 gives 1 + 32 = 33, shown as 32. The default
            // 0.484375 gives 16.
            return printedInt ("%d", std::clamp (1 + truncClamped (32.0f * v, 0, 32), 1, 32));
        case 60:
        {
            // The centre is step 64 of 0 to 127, so the sides are uneven: full left is "L64" and
            // full right "R63".
            const int p = truncClamped (127.0f * v + 0.0001f, 0, 127);
            if (p == 64) return "<C>";
            char buffer[16];
            std::snprintf (buffer, sizeof (buffer), "%c%d", p < 64 ? 'L' : 'R', p < 64 ? 64 - p : p - 64);
            return buffer;
        }
        case 64:
        {
            const int bits = gatePatternBits (v);
            std::string text;
            // The highest bit is written first. The default 39 / 85 is 30069 of 65535 and shows as
            // ".###.#.#.###.#.#".
            for (int b = 15; b >= 0; --b)
                text += ((bits >> b) & 1) ? '#' : '.';
            return text;
        }
        case 68: case 69: case 70:
            return printedInt ("%d%%", wideInt (std::round ((v - 0.5f) * 200.0f)));
        case 74:
            return delayModes[truncClamped (v * 3.99f, 0, 3)];
        case 77:
            return printedInt ("%dms", wideInt (d * 200.0 + 0.001));
        case 100:
            // Nine counts from 2 to 10; only 1.0 itself would reach 11 and is held at 10.
            return printedInt ("%d", std::clamp (2 + truncClamped (9.0f * v, 0, 9), 2, 10));
        case 101:
            return printedInt ("%d", truncClamped (v * 50.0f + 0.001f, 0, 50));
        default:
            // Parameters without a case of their own show 0 to 127, so a new row in the table gets
            // this text until it is given one.
            return numberText (v);
    }
}
} // namespace brvl_kestrel
