/*
 * Converts between a parameter's integer value and the text shown for it. Going to text, the id's
 * formula for the original engine is tried first when that mode is on, then the general formula
 * for the id, then a plain format chosen by the row's kind; an empty string from one stage passes
 * control to the next. Going back, valueFromText has no inverse formulas: it renders the row's
 * values through the same path and picks the one that matches or lies nearest. The overloads
 * without a mode argument take the mode from one shared atomic flag.
 */
#include "hosted/wavelorn/model/ValueTexts.h"

#include "engine/PatchFiles.h"
#include "hosted/wavelorn/engine/Curves.h"

#include <cmath>

namespace brvl_wavelorn
{
using namespace curves;

namespace
{
inline double unit (int v) noexcept { return juce::jlimit (0.0, 1.0, v / 127.0); }
// Maps 0 to -1 and 64 to 0, but 127 only to 63/64, so a formula scaled by this stops just short of
// its positive limit.
inline double centred (int v) noexcept { return juce::jlimit (-1.0, 1.0, (v - 64) / 64.0); }

bool isOneOf (const juce::String& id, std::initializer_list<const char*> names)
{
    for (auto* n : names)
        if (id == n)
            return true;
    return false;
}

bool endsWithAny (const juce::String& id, std::initializer_list<const char*> endings)
{
    for (auto* e : endings)
        if (id.endsWith (e))
            return true;
    return false;
}

// A gain of zero or less has no logarithm, so it takes the same -100 dB floor as very small gains.
juce::String dbText (double gain)
{
    const double db = gain > 0.0 ? std::max (20.0 * std::log10 (gain), -100.0) : -100.0;
    return signedText (db, " dB", 1);
}

juce::String fixed (double value, int decimals) { return fixedText (value, decimals); }

juce::String degrees (int value) { return juce::String (value) + juce::String::charToString (0x00b0); }

// Octaves are numbered so that 0 is "C-1" and 60 is "C4". A value outside 0..127 gives an empty
// string, which getParameterText takes as no text and replaces with the row's plain format.
juce::String noteName (int v)
{
    static const char* const names[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    if (v < 0 || v > 127)
        return {};
    return juce::String (names[v % 12]) + juce::String (v / 12 - 1);
}
} // namespace

// The flag lives inside the function and is handed out by reference, so callers read and write the
// same one. It starts as false.
std::atomic<bool>& originalEngineActive() noexcept
{
    static std::atomic<bool> flag { false };
    return flag;
}

juce::String getOriginalValueText (const juce::String& id, int v)
{
    const bool env = id.startsWith ("FilterEnv") || id.startsWith ("AmpEnv");
    const float x = (float) v;
    if (id == "Cutoff" || id == "Cutoff2")
        return frequencyText (cutoffHz (x));
    if (env && id.endsWith ("Attack"))
        return timeText (attackTimeMs (x));
    if (env && endsWithAny (id, { "Decay", "Release" }))
    {
        const double r = interpolateCurve17 (envelopeRateTable, juce::jlimit (0.0f, 127.0f, x), true);
        // The table's rate is read as dB per second, so 60000 / r is the time in milliseconds to
        // fall 60 dB: a rate of 120 gives 500.
        return timeText (60000.0 / r) + " /60dB";
    }
    if (env && id.endsWith ("SustainTime"))
    {
        if (v == 64)
            return "Hold";
        const double s = sustainSlopeDbPerSecond (x);
        const double a = std::abs (s);
        return juce::String (s < 0.0 ? "Fall " : "Rise ") + (a < 10.0 ? fixed (a, 1) : juce::String::formatted ("%g", a))
               + " dB/s";
    }
    if (env && id.endsWith ("Sustain"))
        return v == 0 ? juce::String ("-inf dB") : dbText (sustainLevelGain (x));
    if (isOneOf (id, { "Lfo1Rate", "Lfo2Rate", "Lfo3Rate" }))
        return frequencyText (interpolateCurve17 (lfoRateTable, juce::jlimit (0.0f, 127.0f, x), true));
    if (id == "Osc2Detune")
        return signedText (detuneCents (x), " ct", 1);
    if (id == "PhaserRate")
        return frequencyText (0.0204 * std::exp (0.0533 * v));
    if (id == "Osc1Keyfollow" || id == "Osc2Keyfollow")
        return juce::String (juce::roundToInt (100.0 * keyfollowAmount (x))) + " %";
    if (id == "Osc3Detune")
        return signedText (-detuneCents (x), " ct", 1);
    if (id == "UnisonDetune")
        return fixed (1.17 * unisonDetuneAmount (x), 1) + " ct";
    // The lower bound matters only at 0, where the product would be zero; 1 already gives 5.4 and
    // 127 gives 685.8.
    if (id == "DelayTime")
        return timeText (std::max (5.4 * v, 1.0));
    if (id == "PortamentoTime")
        return v == 0 ? juce::String ("Off") : timeText (2.5 * std::exp2 (v / 11.0));
    if (id == "PatchVolume")
        return v == 0 ? juce::String ("-inf dB") : dbText (patchVolumeGain (x));
    if (id == "OscMainvolume")
    {
        if (v == 0)
            return "-inf dB";
        if (v < 64)
            return dbText (oscVolumeGain (x));
        if (v == 64)
            return "0 dB";
        // Dividing by 63 makes the drive reach its full amount at 127. The general formula in
        // getValueText divides by 64 and ends at 63/64.
        return "Drive " + percentText ((v - 64) / 63.0);
    }
    // Empty means that this mode has no formula of its own for the id, and getValueText goes on to
    // the general one.
    return {};
}

juce::String getValueText (const juce::String& id, int v, bool original)
{
    if (original)
        if (auto t = getOriginalValueText (id, v); t.isNotEmpty())
            return t;
    const double x = unit (v), b = centred (v);
    if (id == "Cutoff" || id == "Cutoff2")
        return frequencyText (juce::jlimit (20.0, 20000.0, 25.9 * std::exp2 (127.0 * x / 12.9)));
    if (id.endsWith ("SustainTime"))
        return v == 64 ? juce::String ("Hold") : juce::String (v < 64 ? "Fall " : "Rise ") + percentText (std::abs (b));
    if (endsWithAny (id, { "Attack", "Decay", "Release" })
        && (id.startsWith ("FilterEnv") || id.startsWith ("AmpEnv") || id.startsWith ("Envelope")))
        return timeText (0.22 * std::exp2 (juce::jlimit (0, 127, v) / 7.65));
    if (isOneOf (id, { "Lfo1Rate", "Lfo2Rate", "Lfo3Rate" }))
        return frequencyText (0.1 * std::pow (1000.0, x));
    if (id == "Lfo3FadeInTime")
        return v == 0 ? juce::String ("Off") : timeText (1000.0 * (8.0 * x * x + 0.02));
    // 0 is taken by "Free", so the phase starts one step later: 1 is 0 degrees and 127 is 360.
    if (id == "Lfo1Keytrigger" || id == "Lfo2Keytrigger")
        return v == 0 ? juce::String ("Free") : degrees (juce::roundToInt ((v - 1) / 126.0 * 360.0));
    if (isOneOf (id, { "Osc1Semitone", "Osc2Semitone", "Osc3Semitone", "Transpose", "BenderRangeUp", "BenderRangeDown" }))
        return signedText (v - 64, " st", 0);
    if (id == "Osc2Detune" || id == "Osc3Detune")
        return signedText (100.0 * x * x, " ct", 1);
    if (id == "UnisonDetune")
        return fixed (50.0 * x * x, 1) + " ct";
    if (id == "Osc1HypersawDetunespread" || id == "Osc2HypersawDetunespread")
        return fixed (60.0 * x * x, 1) + " ct";
    // 96 is the 100 % point, and values above it go on to 132 % at 127.
    if (id == "Osc1Keyfollow" || id == "Osc2Keyfollow")
        return juce::String (juce::roundToInt (v / 96.0 * 100.0)) + " %";
    if (id == "Osc1Pulsewidth" || id == "Osc2Pulsewidth")
        return fixed (50.0 - 48.0 * x, 1) + " %";
    if (id == "OscInitPhase")
        return v == 0 ? juce::String ("Free") : degrees (juce::roundToInt (360.0 * x));
    if (id == "OscMainvolume")
    {
        if (v == 0)
            return "-inf dB";
        if (v < 64)
            return signedText (20.0 * std::log10 (v / 64.0), " dB", 1);
        if (v == 64)
            return "0 dB";
        return "Drive " + percentText (b);
    }
    if (id == "PortamentoTime")
        return v == 0 ? juce::String ("Off") : timeText (std::exp2 (v / 11.0));
    // The factor is 177 / 127, which spans 63 to 240 bpm.
    if (id == "ClockTempo")
        return fixed (63.0 + 1.3937008 * v, 1) + " bpm";
    if (id == "FilterKeytrackBase")
        return noteName (v);
    if (id == "ArpNoteLength")
        return percentText (0.95 * x + 0.05);
    if (id == "ArpSwing")
        return percentText (0.33 * x);
    if (id == "ArpeggiatorUserpatternlength")
        return juce::String (v + 1) + " steps";
    // The first two values are special, so groove numbers lag the value by one: 2 shows "Groove
    // 1".
    if (id == "ArpPatternSelct")
        return v == 0 ? juce::String ("User") : v == 1 ? juce::String ("All steps") : "Groove " + juce::String (v - 1);
    if (id == "GranulatorSize")
        return timeText (5.0 * std::pow (100.0, x));
    if (id == "GranulatorPitch")
        return signedText (24.0 * b, " st", 1);
    if (id == "GranulatorGrains")
        return juce::String (juce::roundToInt (23.0 * x) + 1) + " grains";
    if (id == "DelayTime")
        return timeText (1.0 + 1499.0 * x * x);
    if (id == "DlyRateRevDecay")
        return frequencyText (8.0 * x * x);
    // Reaches 200 ms at 92, and the limit holds it there for higher values.
    if (id == "ReverbPredelay")
        return timeText (juce::jlimit (0.0, 200.0, v / 92.0 * 200.0));
    if (id == "ChorusRate")
        return frequencyText (0.1 * std::pow (100.0, x));
    if (id == "ChorusDelay")
        return timeText (1.0 + 19.0 * x);
    if (id == "PhaserRate")
        return frequencyText (0.05 * std::pow (200.0, x));
    if (id == "PhaserFrequency")
        return frequencyText (100.0 * std::pow (100.0, x));
    if (id == "LoweqFrequency")
        return frequencyText (32.0 * std::pow (32.0, x));
    if (id == "MideqFrequency")
        return frequencyText (20.0 * std::pow (1000.0, x));
    if (id == "HigheqFrequency")
        return frequencyText (1000.0 * std::pow (20.0, x));
    if (isOneOf (id, { "LoweqGain", "MideqGain", "HigheqGain" }))
        return signedText (16.0 * b, " dB", 1);
    if (id == "MideqQFactor")
        return "Q " + fixed (0.3 * std::pow (33.0, x), 2);
    if (id == "VocoderCarrierCenterFrequency" || id == "VocoderModulatorCenterFrequency")
        return frequencyText (100.0 * std::pow (50.0, x));
    if (id == "VocoderBands")
        return v <= 10 ? juce::String ("8 bands") : v <= 21 ? juce::String ("16 bands") : juce::String ("32 bands");
    return {};
}

juce::String getValueText (const juce::String& id, int value)
{
    return getValueText (id, value, originalEngineActive().load (std::memory_order_relaxed));
}

// A text from the id's own formula wins over the row's kind. In the default case a row ending at
// 127 is shown as a percentage, so 64 reads "50 %", while any other range shows the bare number.
juce::String getParameterText (const ParameterTextDescriptor& row, int v, bool original)
{
    if (auto t = getValueText (row.id, v, original); t.isNotEmpty())
        return t;
    switch (row.kind)
    {
        case PatchParameterKind::bipolar: return signedText ((v - 64) * 100.0 / 64.0, " %", 0);
        case PatchParameterKind::percent: return juce::String (juce::roundToInt (v * 100.0 / 127.0)) + " %";
        case PatchParameterKind::bipolarPercent: return juce::String (juce::roundToInt ((v - 64) * 100.0 / 64.0)) + " %";
        default:
            if (row.maxValue == 127)
                return juce::String (juce::roundToInt (v * 100.0 / 127.0)) + " %";
            return juce::String (v);
    }
}

juce::String getParameterText (const ParameterTextDescriptor& row, int value)
{
    // The flag is read once and passed down, so a single text cannot mix the two modes if the flag
    // changes meanwhile.
    return getParameterText (row, value, originalEngineActive().load (std::memory_order_relaxed));
}

// Reads the number at the start of a text and brings it to a common scale, so that typed and
// displayed texts can be compared: "1.2 kHz" gives 1200, "1.5 s" gives 1500 and "250 ms" gives
// 250. Text that starts with anything but a digit, sign or point gives NaN, which callers must
// test for.
double parseValueText (const juce::String& text)
{
    const auto t = text.trim().toLowerCase();
    if (t.isEmpty())
        return std::numeric_limits<double>::quiet_NaN();
    const auto first = t[0];
    if (! (juce::CharacterFunctions::isDigit (first) || first == '+' || first == '-' || first == '.'))
        return std::numeric_limits<double>::quiet_NaN();
    // The leading number: a sign, digits, a point and digits.
    int end = 0;
    if (t[end] == '+' || t[end] == '-')
        ++end;
    // Indexing at the string's length yields the terminator, which is not a digit, so the scan
    // stops there.
    while (juce::CharacterFunctions::isDigit (t[end]))
        ++end;
    if (t[end] == '.')
    {
        ++end;
        while (juce::CharacterFunctions::isDigit (t[end]))
            ++end;
    }
    const double n = t.substring (0, end).getDoubleValue();
    if (t.containsChar ('k'))
        return 1000.0 * n;
    if (t.endsWith ("s") && ! t.endsWith ("ms"))
        return 1000.0 * n;
    return n;
}

// The mode must be the one the user sees, since the same value can read differently in each. An
// exact text match is tried first, which also covers words such as "Off" or "Hold". Where several
// values share a text, the lowest one wins.
int valueFromText (const PatchParameterDef& row, const juce::String& text, bool original)
{
    const ParameterTextDescriptor d { row.id, row.kind, row.maxValue };
    const auto typed = text.trim();
    for (int v = row.minValue; v <= row.maxValue; ++v)
        if (getParameterText (d, v, original) == typed)
            return v;
    const double a = parseValueText (typed);
    if (std::isfinite (a))
    {
        int best = row.minValue;
        double bestDistance = std::numeric_limits<double>::infinity();
        for (int v = row.minValue; v <= row.maxValue; ++v)
        {
            const double x = parseValueText (getParameterText (d, v, original));
            // Values shown as words have no number to compare and are passed over.
            if (! std::isfinite (x))
                continue;
            // The strict comparison keeps the lower value when two are equally near.
            if (std::abs (x - a) < bestDistance)
            {
                bestDistance = std::abs (x - a);
                best = v;
            }
        }
        if (std::isfinite (bestDistance))
            return best;
        // No value's text reads as a number: the typed text's integer is the value.
    }
    // The limits are applied in 64 bits before the cast, so the narrowing only sees a number
    // within the row's range.
    return (int) juce::jlimit ((juce::int64) row.minValue, (juce::int64) row.maxValue, readLeadingInteger (typed));
}

} // namespace brvl_wavelorn
