/*
 * Supplies the parameter ids, the choice lists, the laws between knob positions and physical
 * values, the value texts, and the layout that registers it all. createParameterLayout adds the
 * native parameters first and then calls addOriginalParameters for the engine switch and the "a3_"
 * set. Native parameters mostly store the real value and shape the knob with a skewed range, while
 * most continuous "a3_" ones store a 0..1 position whose law is applied when a text or patch is
 * made. A choice is stored as its index, so the order of each list is part of its meaning.
 */
#include "hosted/pinecrest/engine/PinecrestParameters.h"

#include "engine/DecimalText.h"
#include "hosted/pinecrest/engine/PinecrestWaves.h"

#include <cmath>

namespace brvl_pinecrest
{
using Param = std::unique_ptr<juce::RangedAudioParameter>;
using ParamList = std::vector<Param>;

// The index counts from 0 and the id from 1, so slot 0 is "mm1_src". State values are found by
// these ids, so changing the pattern cuts off values saved under the old one.
juce::String matrixSrcId (int i) { return "mm" + juce::String (i + 1) + "_src"; }
juce::String matrixAmtId (int i) { return "mm" + juce::String (i + 1) + "_amt"; }
juce::String matrixDstId (int i) { return "mm" + juce::String (i + 1) + "_dst"; }
juce::String lfoWaveId (int i) { return "lfo" + juce::String (i + 1) + "_wave"; }
juce::String lfoRateId (int i) { return "lfo" + juce::String (i + 1) + "_rate"; }
juce::String lfoSyncId (int i) { return "lfo" + juce::String (i + 1) + "_sync"; }
juce::String lfoAttackId (int i) { return "lfo" + juce::String (i + 1) + "_att"; }
juce::String lfoModeId (int i) { return "lfo" + juce::String (i + 1) + "_mode"; }
// For example, i = 1 with waveB true gives "a3_o2_wave_b".
juce::String originalWaveId (int i, bool waveB)
{
    return "a3_o" + juce::String (i + 1) + (waveB ? "_wave_b" : "_wave_a");
}
juce::String originalRangeId (int i, bool waveB)
{
    return "a3_o" + juce::String (i + 1) + (waveB ? "_range_b" : "_range_a");
}
juce::String originalMixId (int i) { return "a3_o" + juce::String (i + 1) + "_mix"; }
// The "a3_" prefix keeps these apart from the native matrix ids, which otherwise have the same
// pattern.
juce::String originalMatrixSrcId (int i) { return "a3_mm" + juce::String (i + 1) + "_src"; }
juce::String originalMatrixAmtId (int i) { return "a3_mm" + juce::String (i + 1) + "_amt"; }
juce::String originalMatrixDstId (int i) { return "a3_mm" + juce::String (i + 1) + "_dst"; }
// The suffix is not checked: "dec" with filterEnvelope true gives "a3_flt_dec", but a suffix other
// than att, dec, sus, fade or rel names no parameter.
juce::String originalEnvelopeId (bool filterEnvelope, const char* suffix)
{
    return juce::String (filterEnvelope ? "a3_flt_" : "a3_amp_") + suffix;
}

//==============================================================================
const char* const a3WaveNames[30] = { "Sine",     "Triangle", "Sawtooth", "Square1",  "Square2",  "Square3",
                                      "Organ1",   "Organ2",   "Organ3",   "RichSaw1", "RichSaw2", "RichSaw3",
                                      "RichSaw4", "SawSpec1", "SawSpec2", "VintSaw1", "VintSaw2", "VintSaw3",
                                      "SawBass1", "SawBass2", "SawBass3", "SawBass4", "SawBass5", "SawBass6",
                                      "SawBass7", "SawBass8", "Spectra1", "Spectra2", "Spectra3", "Spectra4" };
// Index 2 is the unshifted octave; the patch code converts between index and octave by an offset
// of 2.
const char* const a3RangeNames[5] = { "-2", "-1", "0", "+1", "+2" };
const char* const a3FilterTypeNames[5] = { "LP12", "LP24", "LP24+", "BP12", "HP12" };
const char* const a3GlideModeNames[4] = { "Off", "Held", "On", "Bend" };
// The index is one less than the voice count up to index 11, and index 12 is "all".
const char* const a3VoiceNames[13] = { "mono", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "all" };
const char* const a3LfoWaveNames[6] = { "Sine", "Triangle", "Sawtooth", "Square", "Noise", "Sample&Hold" };
// These texts are data as well as labels: syncDivisionBeats parses them. Each entry after "Off"
// has to stay digits, a slash, digits, then optionally * for dotted or T for triplet.
const char* const a3SyncNames[numSyncDivisions] = {
    "Off",   "16/1*", "16/1", "16/1T", "8/1*", "8/1",   "8/1T",  "4/1*",  "4/1",   "4/1T",
    "2/1*",  "2/1",   "2/1T", "1/1*",  "1/1",  "1/1T",  "1/2*",  "1/2",   "1/2T",  "1/4*",
    "1/4",   "1/4T",  "1/8*", "1/8",   "1/8T", "1/16*", "1/16",  "1/16T", "1/32*", "1/32",
    "1/32T", "1/64",  "5/16", "7/16",  "9/16", "5/8",   "11/16", "13/16", "7/8",   "15/16"
};
// The order is not that of getModSourceNames: here index 1 is the linear note and 2 the
// logarithmic one, natively the reverse. A source index therefore cannot be carried from one
// engine to the other.
const char* const a3MatrixSourceNames[11] = {
    "- - -",       "Note played(lin)", "Note played(log)", "Velocity",        "Aftertouch",
    "Pitch Wheel", "Modulation Wheel", "Amp Envelope",     "Filter Envelope", "LFO 1",
    "Constant"
};
// Also numbered differently from the native list: Filter Cutoff is 7 here and 9 in
// getModDestNames.
const char* const a3MatrixDestNames[20] = {
    "- - -",          "Osc 1 Amplitude", "Osc 1 Pitch",    "Osc 1 Symmetry",   "Osc 2 Amplitude",
    "Osc 2 Pitch",    "Osc 2 Symmetry",  "Filter Cutoff",  "Filter Resonance", "Main Amplitude",
    "Main Pitch",     "Matrix Depth 1",  "Matrix Depth 2", "Matrix Depth 3",   "Matrix Depth 4",
    "Matrix Depth 5", "Matrix Depth 6",  "Matrix Depth 7", "Matrix Depth 8",   "LFO 1 Speed"
};

namespace
{
// The length comes from the array's type, so the result follows the table when entries are added.
template <size_t n>
juce::StringArray toStringArray (const char* const (&names)[n])
{
    juce::StringArray a;
    for (auto* name : names)
        a.add (name);
    return a;
}
} // namespace

// Built once on the first call and kept until the program ends, so callers may hold the reference.
// The first call allocates.
const juce::StringArray& getModSourceNames()
{
    static const juce::StringArray names { "- - -",
                                           "Note played(log)",
                                           "Note played(lin)",
                                           "Velocity",
                                           "Aftertouch",
                                           "Pitch Wheel",
                                           "Modulation Wheel",
                                           "Breath Contr.",
                                           "Foot Controller",
                                           "Expression Contr",
                                           "CC16 Controller",
                                           "CC17 Controller",
                                           "CC18 Controller",
                                           "CC19 Controller",
                                           "Amp Envelope",
                                           "Filter Envelope",
                                           "LFO 1",
                                           "LFO 2",
                                           "LFO 3",
                                           "Constant" };
    return names;
}

// A slot stores its destination as an index into this list, so an entry inserted in the middle
// would redirect the routings after it; new ones belong at the end.
const juce::StringArray& getModDestNames()
{
    static const juce::StringArray names { "- - -",           "Osc 1 Amplitude", "Osc 1 Pitch",      "Osc 1 Symmetry",
                                           "Osc 2 Amplitude", "Osc 2 Pitch",     "Osc 2 Symmetry",   "Osc 2 Ringmod",
                                           "Noise Amplitude", "Filter Cutoff",   "Filter Cutoff FM", "Filter Resonance",
                                           "Main Amplitude",  "Main Pitch",      "Matrix Depth 1",   "Matrix Depth 2",
                                           "Matrix Depth 3",  "LFO 1 Speed",     "LFO 2 Speed",      "Unison Detune",
                                           "Osc 1 WT Pos",    "Osc 2 WT Pos" };
    return names;
}

// Same order as a3LfoWaveNames; only the last text is shortened.
const juce::StringArray& getLfoWaveNames()
{
    static const juce::StringArray names { "Sine", "Triangle", "Sawtooth", "Square", "Noise", "SamHo" };
    return names;
}

// Made from the modelled engine's table, so a sync index means the same division in both engines
// and syncDivisionBeats can serve either.
const juce::StringArray& getSyncNames()
{
    static const juce::StringArray names = toStringArray (a3SyncNames);
    return names;
}

// The six fixed shapes take indices 0..5 and the names from getWaveNames follow from index 6. A
// shape added in front would shift the index of each of those waves.
juce::StringArray getOscWaveChoices()
{
    juce::StringArray choices { "Sine", "Tri", "Saw", "Square", "Noise", "Table" };
    choices.addArray (getWaveNames());
    return choices;
}

// Returns the length in quarter-note beats: "1/4" is 1, "1/4*" is 1.5, "1/8T" is 1/8 * 4 * 2/3 =
// 1/3 and "5/16" is 1.25. Index 0 ("Off") and indices out of range return 0, so a caller has to
// test for 0 before dividing by the result.
double syncDivisionBeats (int index)
{
    if (index < 1 || index >= numSyncDivisions)
        return 0.0;
    // Read from the name itself, character by character: the modelled voices
    // ask on the audio thread, where no text may be built.
    const char* c = a3SyncNames[index];
    // Captures the pointer by reference and leaves it on the first character that is not a digit,
    // so the calls below must keep their left-to-right order.
    const auto digits = [&c] {
        double v = 0.0;
        for (; *c >= '0' && *c <= '9'; ++c)
            v = v * 10.0 + (*c - '0');
        return v;
    };
    const double numerator = digits();
    // The increment steps past the slash, ready for the denominator.
    if (*c++ != '/')
        return 0.0;
    const double denominator = digits();
    // The pointer now rests on the mark after the denominator, or on the terminating zero for a
    // plain division. Dotted is one and a half times the length, triplet two thirds.
    const double factor = *c == '*' ? 1.5 : *c == 'T' ? 2.0 / 3.0 : 1.0;
    // The factor 4 turns a fraction of a whole note into quarter-note beats. A denominator without
    // digits reads as 0 and gives 0 instead of a division by zero.
    return denominator > 0.0 ? numerator / denominator * 4.0 * factor : 0.0;
}

//==============================================================================
double expLaw (double x, double k, double lo, double hi)
{
    // The fraction runs from 0 at x = 0 to 1 at x = 1, and a larger k leaves more of the travel to
    // low values: with k = 5 over 0..100, the middle gives about 7.6. k must not be 0, which would
    // divide zero by zero. x is not clamped, so a position above 1 lands above hi.
    return lo + (hi - lo) * (std::exp (k * x) - 1.0) / (std::exp (k) - 1.0);
}

// Inverse of expLaw, but with k last instead of second. All arguments are doubles, so a swapped
// order still compiles.
double expNormalised (double value, double lo, double hi, double k)
{
    // For 1 Hz in 0.01..32 with k = 4 the logarithm's argument is about 2.659, its logarithm
    // 0.978, and x about 0.2445. hi must differ from lo.
    const double x = std::log ((std::exp (k) - 1.0) * (value - lo) / (hi - lo) + 1.0) / k;
    // A value below the range takes the log of a negative number: NaN, read as 0.
    if (! (x > 0.0))
        return 0.0;
    return x > 1.0 ? 1.0 : x;
}

// The same curve as expLaw with k = 2 over 0..1: the middle position gives about 0.27.
double sustainLaw (double x) { return (std::exp (2.0 * x) - 1.0) / (std::exp (2.0) - 1.0); }
// Not clamped: a sustain below about -0.157 makes the logarithm's argument negative and the result
// NaN, so the caller limits the input first.
double sustainNormalised (double sustain) { return std::log (1.0 + (std::exp (2.0) - 1.0) * sustain) / 2.0; }
// Bends the opposite way to sustainLaw, rising fast at first: the middle position gives about
// 0.73.
double velocityLaw (double x) { return (1.0 - std::exp (-2.0 * x)) / (1.0 - std::exp (-2.0)); }
// Inverse of velocityLaw, also unclamped; 0.73 gives about 0.49876, the default position of the
// "A3 Velocity" parameter.
double velocityNormalised (double velocity) { return -std::log (1.0 - (1.0 - std::exp (-2.0)) * velocity) / 2.0; }
// Linear, -10 at position 0, 0 in the middle and +10 at position 1.
double fadeLaw (double x) { return 20.0 * x - 10.0; }
// Fades beyond -10..10 land on the nearest end. NaN passes through the limit, and
// setParameterPlain replaces it with the default.
double fadeNormalised (double fade) { return juce::jlimit (0.0, 1.0, (fade + 10.0) / 20.0); }
// expLaw written out with k = 4 over 40..20000, so the middle position is about 2419 Hz. The "A3
// Cutoff" text uses the same numbers through expText; change both together or the display leaves
// the law.
double cutoffHz (double x) { return 40.0 + 19960.0 * (std::exp (4.0 * x) - 1.0) / (std::exp (4.0) - 1.0); }

//==============================================================================
namespace
{
// Halfway cases to the even integer, as the texts want.
long long nearestEven (double v) { return (long long) std::nearbyint (v); }
juce::String fixed (double v, int decimals) { return ::brimvale::decimalText (v, decimals); }
} // namespace

juce::String formatPercentText (double fraction) { return juce::String (nearestEven (fraction * 100.0)) + " %"; }

// Precision follows size: tenths of a millisecond below 10 ms, whole milliseconds below one
// second, then hundredths of a second. The branch is picked from the unrounded value.
juce::String formatSecondsText (double seconds)
{
    if (seconds < 0.01)
        return fixed (seconds * 1000.0, 1) + " ms";
    if (seconds < 1.0)
        return juce::String (nearestEven (seconds * 1000.0)) + " ms";
    return fixed (seconds, 2) + " s";
}

// Two decimals below 100 Hz keep slow LFO and chorus rates apart; from 100 Hz whole hertz are
// enough, and from 1000 Hz the text changes to kHz.
juce::String formatHertzText (double hertz)
{
    if (hertz >= 1000.0)
        return fixed (hertz / 1000.0, 2) + " kHz";
    if (hertz >= 100.0)
        return juce::String (nearestEven (hertz)) + " Hz";
    return fixed (hertz, 2) + " Hz";
}

juce::String formatVolumeText (double x)
{
    // Position 0 is silence, not the lowest step; the smallest positive positions already read
    // -18.2 dB.
    if (x <= 0.0)
        return "-inf dB";
    // Rounds to one of 181 steps above the lowest, each 0.2 dB. At 0.5, floor (91.0) - 91 = 0
    // gives 0 dB; at 1, 181 - 91 = 90 steps give 18 dB.
    return fixed ((std::floor (181.0 * x + 0.5) - 91.0) * 0.2, 1) + " dB";
}

//==============================================================================
namespace
{
using TextFunction = std::function<juce::String (float, int)>;

juce::ParameterID pid (const juce::String& id) { return juce::ParameterID { id, 0 }; }

Param makeFloat (const juce::String& id, const juce::String& name, juce::NormalisableRange<float> range, float def,
                 TextFunction text = {})
{
    auto attributes = juce::AudioParameterFloatAttributes();
    // Without a text function the parameter keeps JUCE's own number text. The int handed to the
    // function is a maximum length, which the functions in use here ignore.
    if (text)
        attributes = attributes.withStringFromValueFunction (std::move (text));
    return std::make_unique<juce::AudioParameterFloat> (pid (id), name, range, def, attributes);
}

// An interval of 0 leaves the value continuous and a skew of 1 leaves it linear; a skew below 1
// gives the low values more of the travel.
Param makeFloat (const juce::String& id, const juce::String& name, float start, float end, float def,
                 float interval = 0.0f, float skew = 1.0f, TextFunction text = {})
{
    return makeFloat (id, name, juce::NormalisableRange<float> (start, end, interval, skew), def, std::move (text));
}

// `def` is an index into `choices`, not a value: 2 in the range list means octave 0.
Param makeChoice (const juce::String& id, const juce::String& name, const juce::StringArray& choices, int def)
{
    return std::make_unique<juce::AudioParameterChoice> (pid (id), name, choices, def);
}

template <size_t n>
Param makeChoice (const juce::String& id, const juce::String& name, const char* const (&choices)[n], int def)
{
    return makeChoice (id, name, toStringArray (choices), def);
}

// A 0..1 position of the modelled engine with its value text.
Param makePosition (const juce::String& id, const juce::String& name, float def, TextFunction text)
{
    // The range stays plain 0..1; the curve lives in the text function and in toPatch, not in the
    // parameter.
    return makeFloat (id, name, 0.0f, 1.0f, def, 0.0f, 1.0f, std::move (text));
}

// Captures by copy because the returned function is kept by the parameter and outlives this call.
// The constants given here must match those toPatch uses for the same parameter, or the text shows
// a value the engine does not play.
TextFunction expText (double k, double lo, double hi, std::function<juce::String (double)> format)
{
    return [=] (float x, int) { return format (expLaw (x, k, lo, hi)); };
}

// The prefix names the side the percentage counts towards: a mix of 0.5 with "B " reads "B 50 %".
TextFunction percentText (const juce::String& prefix = {})
{
    return [prefix] (float x, int) { return prefix + formatPercentText (x); };
}

juce::String fadeText (double f) { return (f > 0.0 ? "+" : "") + fixed (f, 2); }
} // namespace

// The default positions are the OriginalPatch defaults taken through the inverse laws, so an
// untouched set reads back as the default patch up to float rounding. A default changed in the
// struct has to be changed here too.
void addOriginalParameters (ParamList& list)
{
    // Index 0, the native engine, is the default. This switch is the one parameter here without
    // the "a3_" prefix, and applyOriginalPatch does not touch it.
    list.push_back (makeChoice (ids::engine, "Engine", juce::StringArray { "Native", "Original" }, 0));

    for (int i = 0; i < 2; ++i)
    {
        const auto n = juce::String (i + 1);
        // Indices 2 and 3 are Sawtooth and Square1, the same starting waves as in OriginalPatch.
        list.push_back (makeChoice (originalWaveId (i, false), "A3 Osc " + n + " Wave A", a3WaveNames, 2));
        list.push_back (makeChoice (originalRangeId (i, false), "A3 Osc " + n + " Range A", a3RangeNames, 2));
        list.push_back (makeChoice (originalWaveId (i, true), "A3 Osc " + n + " Wave B", a3WaveNames, 3));
        list.push_back (makeChoice (originalRangeId (i, true), "A3 Osc " + n + " Range B", a3RangeNames, 2));
        list.push_back (makePosition (originalMixId (i), "A3 Osc " + n + " Mix", 0.5f, percentText ("B ")));
    }

    list.push_back (makePosition (ids::a3_balance, "A3 Osc Balance", 0.5f, percentText ("Osc 2 ")));
    list.push_back (makePosition (ids::a3_detune, "A3 Detune", 0.0f,
                                  expText (5.0, 0.0, 100.0, [] (double v) { return fixed (v, 1) + " ct"; })));
    list.push_back (makePosition (ids::a3_spread, "A3 Spread", 0.0f,
                                  expText (4.0, 0.0, 50.0, [] (double v) { return fixed (v, 2) + " ct"; })));
    list.push_back (makePosition (ids::a3_drive, "A3 Drive", 0.0f, percentText()));
    list.push_back (makeChoice (ids::a3_f_type, "A3 Filter Type", a3FilterTypeNames, 0));
    list.push_back (makePosition (ids::a3_f_cut, "A3 Cutoff", 1.0f, expText (4.0, 40.0, 20000.0, formatHertzText)));
    list.push_back (makePosition (ids::a3_f_res, "A3 Resonance", 0.0f, percentText()));
    // The value is a signed fraction, so 0.5 reads "+50 %"; a negative number brings its own sign
    // and zero gets none.
    list.push_back (makeFloat (ids::a3_f_depth, "A3 Env Depth", -1.0f, 1.0f, 0.0f, 0.0f, 1.0f,
                               [] (float x, int) { return (x > 0.0f ? "+" : "") + formatPercentText (x); }));

    for (bool filterEnvelope : { false, true })
    {
        const juce::String name = filterEnvelope ? "A3 Filter " : "A3 Amp ";
        // One text function copied into attack, decay and release, as all three share one law.
        // Their default position 0 is the 1 ms minimum, not zero.
        const auto time = expText (4.0, 0.001, 10.0, formatSecondsText);
        list.push_back (makePosition (originalEnvelopeId (filterEnvelope, "att"), name + "Attack", 0.0f, time));
        list.push_back (makePosition (originalEnvelopeId (filterEnvelope, "dec"), name + "Decay", 0.0f, time));
        list.push_back (makePosition (originalEnvelopeId (filterEnvelope, "sus"), name + "Sustain", 1.0f,
                                      [] (float x, int) { return formatPercentText (sustainLaw (x)); }));
        // The middle position is a fade of 0, shown without a sign.
        list.push_back (makePosition (originalEnvelopeId (filterEnvelope, "fade"), name + "Fade", 0.5f,
                                      [] (float x, int) { return fadeText (fadeLaw (x)); }));
        list.push_back (makePosition (originalEnvelopeId (filterEnvelope, "rel"), name + "Release", 0.0f, time));
    }

    list.push_back (
        makePosition (ids::a3_volume, "A3 Volume", 0.5f, [] (float x, int) { return formatVolumeText (x); }));
    // This position is velocity 0.73, shown as "73 %".
    list.push_back (makePosition (ids::a3_velocity, "A3 Velocity", 0.4987575f,
                                  [] (float x, int) { return formatPercentText (velocityLaw (x)); }));
    list.push_back (makeChoice (ids::a3_glide_mode, "A3 Glide Mode", a3GlideModeNames, 0));
    // The position of 0.03 s under k = 5 over 0.001..4 s.
    list.push_back (
        makePosition (ids::a3_glide_time, "A3 Glide Time", 0.1454143f, expText (5.0, 0.001, 4.0, formatSecondsText)));
    // The interval of 1 holds the bend to whole semitones, so it is stored as a real value and not
    // as a position.
    list.push_back (makeFloat (ids::a3_glide_bend, "A3 Glide Bend", -48.0f, 48.0f, 0.0f, 1.0f, 1.0f, [] (float x, int) {
        const auto m = nearestEven (x);
        return (m > 0 ? "+" : "") + juce::String (m) + " st";
    }));
    // Index 12 is "all", which toPatch turns into 0.
    list.push_back (makeChoice (ids::a3_voices, "A3 Voices", a3VoiceNames, 12));
    list.push_back (makePosition (ids::a3_ch_wet, "A3 Chorus Wet", 0.6f, percentText()));
    // The position of 2 ms; the law's limits of 0.01 and 6 are in milliseconds here, not seconds.
    list.push_back (makePosition (ids::a3_ch_time, "A3 Chorus Time", 0.7335493f,
                                  expText (4.0, 0.01, 6.0, [] (double v) { return fixed (v, 2) + " ms"; })));
    // The position of 0.5 Hz under k = 4 over 0.02..4 Hz.
    list.push_back (
        makePosition (ids::a3_ch_rate, "A3 Chorus Rate", 0.5025262f, expText (4.0, 0.02, 4.0, formatHertzText)));
    list.push_back (makeChoice (ids::a3_lfo_wave, "A3 LFO Wave", a3LfoWaveNames, 1));
    // The position of 1 Hz, as worked through in expNormalised.
    list.push_back (
        makePosition (ids::a3_lfo_rate, "A3 LFO Rate", 0.2444604f, expText (4.0, 0.01, 32.0, formatHertzText)));
    list.push_back (makeChoice (ids::a3_lfo_sync, "A3 LFO Sync", a3SyncNames, 0));
    // The lower limit is 0, so position 0 is no attack at all, unlike the envelope times with
    // their 1 ms floor.
    list.push_back (makePosition (ids::a3_lfo_att, "A3 LFO Attack", 0.0f, expText (4.0, 0.0, 10.0, formatSecondsText)));

    for (int i = 0; i < numMatrixSlots; ++i)
    {
        const auto n = juce::String (i + 1);
        list.push_back (makeChoice (originalMatrixSrcId (i), "A3 Matrix " + n + " Source", a3MatrixSourceNames, 0));
        // Stored in percent with steps of 0.01; toPatch divides by 100 to get -1..1.
        list.push_back (
            makeFloat (originalMatrixAmtId (i), "A3 Matrix " + n + " Amount", -100.0f, 100.0f, 0.0f, 0.01f));
        list.push_back (makeChoice (originalMatrixDstId (i), "A3 Matrix " + n + " Dest", a3MatrixDestNames, 0));
    }
}

// The order of the additions is the order in which the parameters reach the host, so new ones are
// least disruptive at the end.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    const auto waves = getOscWaveChoices();
    // The count is passed by hand and must not exceed the length of a3RangeNames.
    const juce::StringArray ranges (a3RangeNames, 5);
    const juce::StringArray filterTypes { "LP12", "LP24", "LP24+", "BP", "HP" };
    // With this skew, half travel over 0..10 gives 10 * 0.5^2.5, about 1.77.
    const float skew04 = 0.4f;

    ParamList list;
    list.push_back (makeChoice (ids::o1_wave_a, "OSC1 Wave A", waves, 0));
    // Index 1 is "-1", so the first oscillator starts an octave below the second, whose default
    // index 2 is "0".
    list.push_back (makeChoice (ids::o1_oct_a, "OSC1 Oct A", ranges, 1));
    list.push_back (makeChoice (ids::o1_wave_b, "OSC1 Wave B", waves, 0));
    list.push_back (makeChoice (ids::o1_oct_b, "OSC1 Oct B", ranges, 1));
    list.push_back (makeFloat (ids::o1_morph, "OSC1 Morph", 0.0f, 1.0f, 0.35f));
    list.push_back (makeFloat (ids::o1_detune, "OSC1 Detune", -100.0f, 100.0f, 20.0f));
    list.push_back (makeChoice (ids::o2_wave_a, "OSC2 Wave A", waves, 0));
    list.push_back (makeChoice (ids::o2_oct_a, "OSC2 Oct A", ranges, 2));
    list.push_back (makeChoice (ids::o2_wave_b, "OSC2 Wave B", waves, 0));
    list.push_back (makeChoice (ids::o2_oct_b, "OSC2 Oct B", ranges, 2));
    list.push_back (makeFloat (ids::o2_morph, "OSC2 Morph", 0.0f, 1.0f, 0.0f));
    list.push_back (makeFloat (ids::o2_detune, "OSC2 Detune", -100.0f, 100.0f, 0.0f));
    list.push_back (makeFloat (ids::osc_mix, "OSC Mix", 0.0f, 1.0f, 0.375f));
    list.push_back (makeFloat (ids::drive, "Drive", 0.0f, 1.0f, 0.6f));
    list.push_back (makeFloat (ids::fm, "FM", 0.0f, 10.0f, 0.0f, 0.0f, skew04));
    list.push_back (makeFloat (ids::spread, "Width", 0.0f, 1.0f, 0.6f));
    // Real hertz, unlike "a3_f_cut"; the skew of 0.28 puts half travel near 1.7 kHz.
    list.push_back (makeFloat (ids::f_cut, "Filter Cutoff", 20.0f, 20000.0f, 250.0f, 0.0f, 0.28f));
    list.push_back (makeFloat (ids::f_res, "Filter Res", 0.0f, 1.0f, 1.0f));
    list.push_back (makeChoice (ids::f_type, "Filter Type", filterTypes, 2));
    // Envelope times are stored directly in seconds here, so the default 0.01 is 10 ms.
    list.push_back (makeFloat (ids::f_att, "F Attack", 0.001f, 10.0f, 0.01f, 0.0f, skew04));
    list.push_back (makeFloat (ids::f_dec, "F Decay", 0.001f, 10.0f, 0.4f, 0.0f, skew04));
    list.push_back (makeFloat (ids::f_sus, "F Sustain", 0.0f, 1.0f, 0.6f));
    list.push_back (makeFloat (ids::f_rel, "F Release", 0.001f, 10.0f, 0.6f, 0.0f, skew04));
    list.push_back (makeFloat (ids::f_fade, "F Fade", 0.0f, 1.0f, 0.65f));
    list.push_back (makeFloat (ids::f_depth, "F Depth", -1.0f, 1.0f, 0.55f));
    list.push_back (makeFloat (ids::a_vol, "Amp Vol", 0.0f, 1.0f, 0.8f));
    list.push_back (makeFloat (ids::a_vel, "Amp Vel", 0.0f, 1.0f, 0.4f));
    list.push_back (makeFloat (ids::a_att, "A Attack", 0.001f, 10.0f, 0.005f, 0.0f, skew04));
    list.push_back (makeFloat (ids::a_dec, "A Decay", 0.001f, 10.0f, 0.25f, 0.0f, skew04));
    list.push_back (makeFloat (ids::a_sus, "A Sustain", 0.0f, 1.0f, 0.8f));
    list.push_back (makeFloat (ids::a_rel, "A Release", 0.001f, 10.0f, 0.5f, 0.0f, skew04));
    list.push_back (makeFloat (ids::a_fade, "A Fade", 0.0f, 1.0f, 0.5f));
    list.push_back (makeFloat (ids::h_wet, "Chorus Wet", 0.0f, 1.0f, 0.3f));
    list.push_back (makeFloat (ids::h_time, "Chorus Time", 1.0f, 50.0f, 35.0f));
    list.push_back (makeFloat (ids::h_rate, "Chorus Rate", 0.1f, 10.0f, 0.2f));
    list.push_back (makeFloat (ids::glide, "Glide", 0.0f, 2.0f, 0.0f, 0.0f, 0.5f));
    list.push_back (makeChoice (ids::r_type, "Res Curve", juce::StringArray { "Quadratic", "Cubic" }, 1));
    list.push_back (makeFloat (ids::o1_pitch, "OSC1 Pitch", -24.0f, 24.0f, 0.0f, 0.01f));
    list.push_back (makeFloat (ids::o2_pitch, "OSC2 Pitch", -24.0f, 24.0f, 0.0f, 0.01f));
    list.push_back (makeFloat (ids::noise, "Noise", 0.0f, 1.0f, 0.0f));
    list.push_back (makeFloat (ids::ringmod, "Ringmod", 0.0f, 1.0f, 0.0f));
    list.push_back (makeFloat (ids::f_fm, "Filter FM", 0.0f, 1.0f, 0.0f, 0.0f, 0.5f));
    list.push_back (makeChoice (ids::f_fm_src, "Filter FM Source", juce::StringArray { "Osc 1", "Osc 2", "Noise" }, 0));
    // The interval of 1 allows whole steps only, from 0 (no bend) to 24.
    list.push_back (makeFloat (ids::bend_range, "Bend Range", 0.0f, 24.0f, 2.0f, 1.0f));
    list.push_back (makeFloat (ids::unison, "Unison", 0.0f, 1.0f, 0.0f));
    list.push_back (makeFloat (ids::o1b_wt_pos, "OSC1 B WT Position", 0.0f, 1.0f, 0.0f));
    list.push_back (makeFloat (ids::o2b_wt_pos, "OSC2 B WT Position", 0.0f, 1.0f, 0.0f));
    list.push_back (makeFloat (ids::tune, "Master Tune", -100.0f, 100.0f, 0.0f, 0.1f));
    list.push_back (makeFloat (ids::o1_wt_pos, "OSC1 A WT Position", 0.0f, 1.0f, 0.0f));
    list.push_back (makeFloat (ids::o2_wt_pos, "OSC2 A WT Position", 0.0f, 1.0f, 0.0f));
    list.push_back (makeChoice (ids::voice_mode, "Voice Mode", juce::StringArray { "Poly", "Mono", "Legato" }, 0));
    list.push_back (makeFloat (ids::analog, "Analog", 0.0f, 1.0f, 0.0f));

    // The same slot count drives the matrix loop in addOriginalParameters, so changing it resizes
    // both matrices and their sets of ids.
    for (int i = 0; i < numMatrixSlots; ++i)
    {
        const auto n = juce::String (i + 1);
        list.push_back (makeChoice (matrixSrcId (i), "Matrix " + n + " Source", getModSourceNames(), 0));
        list.push_back (makeFloat (matrixAmtId (i), "Matrix " + n + " Amount", -100.0f, 100.0f, 0.0f, 0.01f));
        list.push_back (makeChoice (matrixDstId (i), "Matrix " + n + " Dest", getModDestNames(), 0));
    }

    // Logarithmic in 32-bit floats: 0.01 * 3200^p, the geometric middle at 0.5.
    const juce::NormalisableRange<float> lfoRate (
        0.01f, 32.0f, [] (float, float, float p) { return 0.01f * std::pow (32.0f / 0.01f, p); },
        [] (float, float, float v) { return std::log (v / 0.01f) / std::log (32.0f / 0.01f); });
    for (int i = 0; i < numNativeLfos; ++i)
    {
        const auto n = juce::String (i + 1);
        list.push_back (makeChoice (lfoWaveId (i), "LFO " + n + " Wave", getLfoWaveNames(), 1));
        // The default is 2 Hz itself, not a position; the range's own converters place it at ln
        // (200) / ln (3200), about 0.66 of the travel.
        list.push_back (makeFloat (lfoRateId (i), "LFO " + n + " Rate", lfoRate, 2.0f));
        list.push_back (makeChoice (lfoSyncId (i), "LFO " + n + " Sync", getSyncNames(), 0));
        list.push_back (makeFloat (lfoAttackId (i), "LFO " + n + " Attack", 0.0f, 10.0f, 0.0f, 0.0f, skew04));
        // Index 1 is "Poly", the default.
        list.push_back (makeChoice (lfoModeId (i), "LFO " + n + " Mode", juce::StringArray { "Mono", "Poly" }, 1));
    }

    // Comes last so that the native parameters keep their places in the order whatever is added to
    // the modelled set.
    addOriginalParameters (list);
    // The layout moves the parameters out of the list and takes ownership, leaving null pointers
    // behind, so nothing may use the list after this.
    return { list.begin(), list.end() };
}
} // namespace brvl_pinecrest
