/*
 * Defines the parameters and what their 0 to 1 values mean. One table of rows supplies ids, names,
 * defaults and step counts, and the host layout is built from it, with the text function called
 * back for display. The remaining functions turn a unit value into a level, time or per-sample
 * increment, mostly by interpolating in measured-looking tables of evenly spaced points. They
 * bring NaN and out-of-range input into range first, since the result is used as an array index.
 * Nothing here holds changing state.
 */
#include "hosted/cinder20/Cinder20Params.h"

#include <cmath>

namespace brvl_cinder20
{
namespace
{
// One parameter, found by its position in the table. A step count of 0 marks a continuous control;
// otherwise it is the number of settings.
struct ParamRow
{
    const char* id;
    const char* name;
    float defaultValue;
    int steps;
};

// Row order must match the parameter indices, because each lookup and the text switch go by
// position. A missing row would still compile and leave null strings at the end. Defaults are unit
// values: 7/31 for poly voices reads as 8, and 5/14 for the second source as "Mod Wheel".
const ParamRow rows[numParameters] = {
    { "vco1Wave", "VCO 1 Waveform", 1.0f / 3.0f, 4 }, { "vco1Pw", "VCO 1 Pulse Width", 0.0f, 0 },
    { "vco1Scale", "VCO 1 Scale", 2.0f / 3.0f, 4 }, { "portamento", "Portamento", 0.28f, 0 },
    { "vco2Wave", "VCO 2 Waveform", 0.0f, 4 }, { "vco2Pitch", "VCO 2 Pitch", 0.5f, 0 },
    { "vco2Scale", "VCO 2 Scale", 1.0f / 3.0f, 4 }, { "fineTune", "Fine Tune", 0.5f, 0 },
    { "vco1Level", "VCO 1 Level", 0.95f, 0 }, { "vco2Level", "VCO 2 Level", 0.0f, 0 },
    { "pitchMg", "Pitch LFO Amount", 0.0f, 0 }, { "pitchEg1", "Pitch Env 1 Amount", 0.0f, 0 },
    { "hpfCutoff", "HPF Cutoff", 0.0f, 0 }, { "hpfPeak", "HPF Resonance", 0.0f, 0 },
    { "hpfMg", "HPF LFO Amount", 0.0f, 0 }, { "hpfEg2", "HPF Env 2 Amount", 0.0f, 0 },
    { "lpfCutoff", "LPF Cutoff", 1.0f, 0 }, { "lpfPeak", "LPF Resonance", 0.0f, 0 },
    { "lpfMg", "LPF LFO Amount", 0.0f, 0 }, { "lpfEg2", "LPF Env 2 Amount", 0.0f, 0 },
    { "mgWave", "LFO Waveform", 0.5f, 0 }, { "mgFreq", "LFO Rate", 0.25f, 0 },
    { "eg1Delay", "Env 1 Delay", 0.0f, 0 }, { "eg1Attack", "Env 1 Attack", 0.0f, 0 },
    { "eg1Release", "Env 1 Release", 0.0f, 0 }, { "eg2Hold", "Env 2 Hold", 0.0f, 0 },
    { "eg2Attack", "Env 2 Attack", 0.0f, 0 }, { "eg2Decay", "Env 2 Decay", 0.5f, 0 },
    { "eg2Sustain", "Env 2 Sustain", 1.0f, 0 }, { "eg2Release", "Env 2 Release", 0.0f, 0 },
    { "espLevel", "ESP Signal Level", 0.84f, 0 }, { "espLowCut", "ESP Low Cut", 0.0f, 0 },
    { "espHighCut", "ESP High Cut", 1.0f, 0 }, { "espCvAdjust", "ESP CV Tune", 0.0f, 0 },
    { "espThreshold", "ESP Threshold", 0.0f, 0 }, { "volume", "Volume", 1.0f, 0 },
    { "assign", "Voice Assign", 1.0f, 2 }, { "trigger", "Trigger", 0.0f, 2 },
    { "polyVoices", "Poly Voices", 7.0f / 31.0f, 32 }, { "unisonVoices", "Unison Voices", 0.0f, 16 },
    { "unisonDetune", "Unison Detune", 0.0f, 0 }, { "unisonSpread", "Unison Spread", 0.0f, 0 },
    { "transpose", "Transpose", 0.5f, 49 }, { "bendRange", "Bend Range", 1.0f / 6.0f, 0 },
    { "analog", "Analog", 0.05f, 0 }, { "pan", "Pan", 0.5f, 0 },
    { "mgTempoSync", "LFO Tempo Sync", 0.0f, 2 }, { "mgKeySync", "LFO Key Sync", 0.0f, 2 },
    { "mgBaseNote", "LFO Base Note", 0.0f, 10 }, { "mgTimes", "LFO Times", 0.0f, 16 },
    { "extSrc1", "Ext Mod Source 1", 1.0f / 14.0f, 15 }, { "extSrc2", "Ext Mod Source 2", 5.0f / 14.0f, 15 },
    { "src1Pw", "Src 1 > VCO1 PW", 0.5f, 0 }, { "src1Vco2", "Src 1 > VCO2 Pitch", 0.5f, 0 },
    { "src1Hpf", "Src 1 > HPF", 0.5f, 0 }, { "src1Lpf", "Src 1 > LPF", 0.5f, 0 },
    { "src1Amp", "Src 1 > Amp", 0.5f, 0 }, { "src2Pw", "Src 2 > VCO1 PW", 0.5f, 0 },
    { "src2Vco2", "Src 2 > VCO2 Pitch", 0.5f, 0 }, { "src2Hpf", "Src 2 > HPF", 0.5f, 0 },
    { "src2Lpf", "Src 2 > LPF", 0.5f, 0 }, { "src2Amp", "Src 2 > Amp", 0.5f, 0 },
};

const char* vco1Waves[] = { "Triangle", "Saw", "Pulse", "Noise" };
const char* vco1Scales[] = { "32'", "16'", "8'", "4'" };
const char* vco2Waves[] = { "Saw", "Square", "Pulse 10%", "Ring" };
const char* vco2Scales[] = { "16'", "8'", "4'", "2'" };
// Runs parallel to tBaseNote, which gives the same ten notes in quarter-note beats, so the two
// must change together.
const char* baseNotes[] = { "1/1", "1/2", "1/2T", "1/4", "1/4T", "1/8", "1/8T", "1/16", "1/16T", "1/32" };
const char* sources[] = { "None", "Velocity", "KBD Track", "Pressure", "Pitch Bend", "Mod Wheel", "Breath", "CC 16",
                          "CC 17", "LFO Tri", "LFO Pulse", "Env 1", "Env 1 Inv", "Env 2", "Env 2 Inv" };

// A view of one of the static tables below, which it does not own. The interpolation needs at
// least two entries.
struct TableData
{
    const double* entries;
    int size;
};

// Points are spread evenly over 0 to 1, so a table of 21 entries has one every 0.05 and a table of
// 11 one every 0.1.
const double tLevel[] = { 0, 0.0176, 0.0359, 0.0553, 0.0757, 0.0979, 0.1219, 0.147, 0.1761, 0.2069, 0.2422,
                          0.2813, 0.3266, 0.3753, 0.4345, 0.4977, 0.5719, 0.6583, 0.7566, 0.8668, 1.0 };
const double tAmount[] = { 0, 2.48, 5.2, 8.35, 12.06, 16.6, 22.3, 29.5, 39.0, 50.4, 64.6 };
const double tCutoff[] = { 12.76, 18.47, 26.74, 38.69, 56.01, 81.04, 117.33, 169.79, 245.78, 355.81, 514.87,
                           745.72, 1079.8, 1564.1, 2267.4, 3294.9, 4800, 6960.8, 10074, 14575, 21094 };
const double tHpfPeak[] = { 0, 0.75, 1.32, 1.57, 1.73, 1.85, 1.92, 2.04, 2.22, 2.45, 2.8 };
const double tLpfPeak[] = { 0, 0.75, 1.33, 1.56, 1.72, 1.84, 1.89, 2.03, 2.22, 2.45, 2.8 };
// Covers just the top of the knob, from 0.6 to 1; its nine points lie 0.05 of the knob's travel
// apart.
const double tPeakCorrection[] = { 1.0, 1.006, 1.012, 1.0183, 1.0211, 1.0252, 1.0294, 1.0372, 1.0436 };
const double tSustain[] = { 0, 0.06, 0.126, 0.177, 0.234, 0.291, 0.348, 0.405, 0.461, 0.516, 0.57,
                            0.624, 0.677, 0.729, 0.78, 0.83, 0.88, 0.928, 0.976, 1.04, 1.1 };
// The time tables are in seconds. Where a function below treats values under 0.1 separately, its
// straight line ends on the table's second entry, so editing that entry means editing the line's
// slope too.
const double tEg1AttackRelease[] = { 0.002, 0.02, 0.05, 0.124, 0.225, 0.407, 0.72, 1.26, 2.2, 3.86, 6.7 };
const double tEg1Delay[] = { 0, 0.039, 0.08, 0.161, 0.31, 0.581, 1.02, 1.8, 3.1, 5.44, 9.5 };
const double tEg2Hold[] = { 0, 0.034, 0.116, 0.282, 0.578, 1.088, 1.962, 3.456, 6.054, 10.5, 18.31 };
const double tEg2Attack[] = { 0.0094, 0.0187, 0.0629, 0.155, 0.3204, 0.6056, 1.0935, 1.9267, 3.381, 5.8985, 10.224 };
const double tEg2DecayRelease[] = { 0.008, 0.017, 0.0508, 0.1205, 0.2457, 0.4619, 0.8317, 1.4662, 2.5647, 4.4824, 7.768 };
const double tPortamento[] = { 0, 0.0039, 0.0057, 0.0084, 0.0135, 0.0216, 0.036, 0.0605, 0.106, 0.186, 0.33 };
const double tBaseNote[] = { 4, 2, 4.0 / 3.0, 1, 2.0 / 3.0, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125 };

template <size_t N>
constexpr TableData data (const double (&t)[N]) { return { t, (int) N }; }

TableData tableOf (Table t) noexcept
{
    switch (t)
    {
        case Table::level: return data (tLevel);
        case Table::amount: return data (tAmount);
        case Table::cutoff: return data (tCutoff);
        case Table::hpfPeak: return data (tHpfPeak);
        case Table::lpfPeak: return data (tLpfPeak);
        case Table::peakCorrection: return data (tPeakCorrection);
        case Table::sustain: return data (tSustain);
        case Table::eg1AttackRelease: return data (tEg1AttackRelease);
        case Table::eg1Delay: return data (tEg1Delay);
        case Table::eg2Hold: return data (tEg2Hold);
        case Table::eg2Attack: return data (tEg2Attack);
        case Table::eg2DecayRelease: return data (tEg2DecayRelease);
        case Table::portamento: return data (tPortamento);
        case Table::baseNoteBeats: return data (tBaseNote);
    }
    // Reached just for a value that is not one of the enumerators. With no default case above, a
    // compiler can warn when a new table is left out.
    return data (tLevel);
}

// A value from a file may be NaN; as a table index that would read far out
// of bounds, so it counts as 0.
double clampUnit (double v) noexcept { return std::isfinite (v) ? juce::jlimit (0.0, 1.0, v) : 0.0; }

// The pattern must take exactly one double. Text beyond 63 characters is cut off.
juce::String format (const char* pattern, double x)
{
    char buffer[64];
    std::snprintf (buffer, sizeof (buffer), pattern, x);
    return buffer;
}

bool valid (int index) noexcept { return index >= 0 && index < numParameters; }
} // namespace

int roundHalfAway (double x) noexcept
{
    if (! std::isfinite (x))
        return 0;
    // Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3. The limit keeps the result
    // within an int.
    return (int) std::lround (juce::jlimit (-1.0e6, 1.0e6, x));
}

const char* getParameterId (int index) noexcept { return valid (index) ? rows[index].id : ""; }
const char* getParameterName (int index) noexcept { return valid (index) ? rows[index].name : ""; }
float getParameterDefault (int index) noexcept { return valid (index) ? rows[index].defaultValue : 0.0f; }
int getParameterSteps (int index) noexcept { return valid (index) ? rows[index].steps : 0; }

// Turns a unit value into a choice from 0 to 3. The bounds are not the midpoints between thirds:
// 0.2 gives 0, where rounding 3 * 0.2 would give 1. Even steps of 0, 1/3, 2/3 and 1 still map to
// 0, 1, 2 and 3.
int fourWayChoice (float v) noexcept
{
    // Written as a negated test so that NaN also ends up at 0.
    if (! (v >= 0.25f))
        return 0;
    if (v < 0.55f)
        return 1;
    if (v < 0.8f)
        return 2;
    return 3;
}

juce::String getParameterText (int index, float value)
{
    const double v = (double) value;
    switch (index)
    {
        case pVco1Wave: return vco1Waves[fourWayChoice (value)];
        case pVco1Scale: return vco1Scales[fourWayChoice (value)];
        case pVco2Wave: return vco2Waves[fourWayChoice (value)];
        case pVco2Scale: return vco2Scales[fourWayChoice (value)];
        // The middle is zero and the ends are 12 semitones away: 0.75 reads "+6.00 st".
        case pVco2Pitch: return format ("%+.2f st", (v - 0.5) * 24.0);
        case pFineTune: return format ("%+.0f ct", (v - 0.5) * 200.0);
        case pAssign: return v >= 0.5 ? "Poly" : "Mono";
        case pTrigger: return v >= 0.5 ? "Multi" : "Single";
        case pMgTempoSync:
        case pMgKeySync: return v >= 0.5 ? "On" : "Off";
        case pPolyVoices: return juce::String (roundHalfAway (31.0 * v) + 1);
        case pUnisonVoices: return juce::String (roundHalfAway (15.0 * v) + 1);
        // Counts downwards, 16 at 0 and 1 at 1, in step with the count in mgIncrement.
        case pMgTimes: return juce::String (16 - roundHalfAway (15.0 * v));
        case pTranspose:
        {
            const int t = roundHalfAway (48.0 * v) - 24;
            // A negative number brings its own sign, so a plus is added for the rest; the middle
            // reads "+0".
            return (t >= 0 ? "+" : "") + juce::String (t);
        }
        case pBendRange: return format ("%.1f st", 12.0 * v);
        case pPan:
            // A small band around the middle reads "C"; outside it the distance is shown on a
            // scale of 5, so 0.25 gives "L2.5".
            if (std::abs (v - 0.5) < 0.005)
                return "C";
            return juce::String (v < 0.5 ? "L" : "R") + format ("%.1f", std::abs (v - 0.5) * 10.0);
        case pMgBaseNote: return baseNotes[juce::jlimit (0, 9, roundHalfAway (9.0 * v))];
        case pExtSrc1:
        case pExtSrc2:
        {
            const int item = roundHalfAway (14.0 * v);
            return item >= 0 && item <= 14 ? sources[item] : "";
        }
        default: break;
    }
    // Relies on the ten modulation amounts having consecutive indices. They are bipolar: 0.75
    // reads "+2.50".
    if (index >= pSrc1Pw && index <= pSrc2Amp)
        return format ("%+.2f", (v - 0.5) * 10.0);
    // Everything else is shown on a 0 to 10 scale, so 0.28 reads "2.80".
    return format ("%.2f", v * 10.0);
}

// Each parameter is registered with a continuous 0 to 1 range, even where its row has steps; the
// steps show up in the text. The ids identify values in saved state, so renaming one cuts it off
// from older sessions. The lambda copies i, as it is called long after the loop has ended.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (int i = 0; i < numParameters; ++i)
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID (rows[i].id, 1), rows[i].name, juce::NormalisableRange<float> (0.0f, 1.0f),
            rows[i].defaultValue, juce::String(), juce::AudioProcessorParameter::genericParameter,
            [i] (float value, int) { return getParameterText (i, value); }, nullptr));
    return layout;
}

double linearTable (Table table, double v) noexcept
{
    const auto t = tableOf (table);
    const double x = clampUnit (v) * (t.size - 1);
    // At v = 1, x is the last index, and the limit keeps i + 1 inside the table. For the amount
    // table, v = 0.25 gives x = 2.5 and a result halfway between 5.2 and 8.35, which is 6.775.
    const int i = std::min ((int) std::floor (x), t.size - 2);
    return t.entries[i] + (t.entries[i + 1] - t.entries[i]) * (x - i);
}

// Interpolates by ratio instead of difference, which suits times and frequencies. Halfway between
// the cutoff entries 514.87 and 745.72 (v = 0.525) it gives about 619.6, where a straight line
// would give 630.3.
double exponentialTable (Table table, double v) noexcept
{
    const auto t = tableOf (table);
    const double x = clampUnit (v) * (t.size - 1);
    const int i = std::min ((int) std::floor (x), t.size - 2);
    // A ratio needs a starting entry above zero, so a segment that begins at 0 falls back to a
    // straight line.
    if (t.entries[i] <= 0.0)
        return t.entries[i] + (t.entries[i + 1] - t.entries[i]) * (x - i);
    return t.entries[i] * std::pow (t.entries[i + 1] / t.entries[i], x - i);
}

double decayReleaseTime (double v) noexcept
{
    v = clampUnit (v);
    // The straight part runs from 0.008 to 0.017 and meets the table's second entry at 0.1.
    return v < 0.1 ? 0.008 + 0.09 * v : exponentialTable (Table::eg2DecayRelease, v);
}

double eg1DelayTime (double v) noexcept
{
    v = clampUnit (v);
    if (v <= 0.0)
        return 0.0;
    // 0.39 * 0.1 is 0.039, the table's second entry, so the time does not jump where the curve
    // takes over.
    return v < 0.1 ? 0.39 * v : exponentialTable (Table::eg1Delay, v);
}

double eg2HoldTime (double v) noexcept
{
    v = clampUnit (v);
    if (v <= 0.0)
        return 0.0;
    // Joins the table in the same way, at 0.034 seconds.
    return v < 0.1 ? 0.34 * v : exponentialTable (Table::eg2Hold, v);
}

double peakCorrection (double v) noexcept
{
    v = clampUnit (v);
    // Stretches 0.6 to 1 over the whole table: 0.8 becomes 0.5 and lands on the fifth entry,
    // 1.0211. The first entry is 1, so the curve starts without a step.
    return v <= 0.6 ? 1.0 : linearTable (Table::peakCorrection, (v - 0.6) / 0.4);
}

double eg2AttackTime (double v) noexcept
{
    v = clampUnit (v);
    // Starts at 0.0094 seconds, so the attack is never zero, and reaches the second entry, 0.0187,
    // at 0.1.
    return v < 0.1 ? 0.0094 + 0.093 * v : exponentialTable (Table::eg2Attack, v);
}

double portamentoTime (double v) noexcept
{
    v = clampUnit (v);
    return v > 0.0 ? linearTable (Table::portamento, v) : 0.0;
}

// The fraction of the remaining distance that a one-pole smoother covers per step, with `seconds`
// as its time constant: after that time about 37 percent of the distance is left. 0.01 seconds at
// a rate of 48000 gives about 0.00208. A zero, negative or NaN argument gives 1, an immediate
// jump.
double coefficientForTime (double seconds, double rate) noexcept
{
    if (! (seconds > 0.0) || ! (rate > 0.0))
        return 1.0;
    return 1.0 - std::exp (-1.0 / (seconds * rate));
}

// Returns the part of an LFO cycle that passes in one step of `rate`, or 0, which stands still,
// when the rate is not above zero.
double mgIncrement (float mgFreq, bool tempoSync, float baseNote, float times, double tempo, double rate) noexcept
{
    if (! (rate > 0.0))
        return 0.0;
    // Without a usable tempo a synced LFO falls back to the free rate, 0.1 to 19 Hz. The default
    // of 0.25 gives 4.825 Hz.
    if (! tempoSync || ! (tempo > 1.0))
        return (0.1 + 18.9 * clampUnit (mgFreq)) / rate;
    const int note = juce::jlimit (0, 9, roundHalfAway (9.0 * clampUnit (baseNote)));
    const int count = 16 - roundHalfAway (15.0 * clampUnit (times));
    // Cycle length in seconds. A count of 1 with a 1/4 base note at tempo 120 lasts 0.5 seconds,
    // which at a rate of 48000 is an increment of 1/24000.
    const double cycle = count * tBaseNote[note] * 60.0 / tempo;
    // An infinite tempo makes the cycle 0, which must not be divided by.
    return cycle > 0.0 ? 1.0 / (cycle * rate) : 0.0;
}
} // namespace brvl_cinder20
