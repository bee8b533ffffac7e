/*
 * Serves the fixed texts of the synthesizer and builds its parameter ids. The lists are
 * function-local statics handed out by reference, so a caller may keep the reference; the effect
 * captions are the exception, copied into a new array on each call. An entry is found by its
 * position, so inserting one in the middle shifts the meaning of the indices after it. The id
 * builders take numbers counted from 0 and write them counted from 1.
 */
#include "hosted/gullwind/engine/GullwindNames.h"

namespace brvl_gullwind::gwnd
{
// Program code indexes this list directly, and randomiseProgram has its length written in as 12
// and 13, so a change in the number of categories must be made there too.
const juce::StringArray& getProgramCategories()
{
    static const juce::StringArray names { "Keys",   "Organs",         "Bells",  "Strings",  "Voices & Air",
                                           "Pads",   "Plucks & Stabs", "Leads",  "Currents", "Basses",
                                           "Sea & Shore", "Arps & Ripples", "Breezes" };
    return names;
}

const juce::StringArray& getEffectNames()
{
    static const juce::StringArray names { "No Effect",    "Phaser",        "Chorus",       "Ensemble",
                                           "Split Chorus", "Flanger",       "Mod Delay",    "Pattern Delay",
                                           "Multitap Echo", "Drift Filter", "Auto Pan",     "Decimator",
                                           "Tilt EQ",      "Hall",          "Velvet Hall",  "Bright Plate",
                                           "Undertow",     "Breeze Bands" };
    return names;
}

juce::StringArray getEffectParamNames (int effectType)
{
    // Row n belongs to entry n of getEffectNames: type 6, Mod Delay, gets "Time", "L/R Ratio" and
    // so on. A new effect needs a row here, the array size and the upper limit below.
    static const char* const captions[18][5] = {
        { "-", "-", "-", "-", "-" },
        { "Rate", "Depth", "Manual", "Feedback", "Spread" },
        { "Rate", "Depth", "Delay", "Feedback", "Spread" },
        { "Rate", "Depth", "Shimmer", "Tone", "Spread" },
        { "Rate", "Depth", "Split", "Feedback", "Spread" },
        { "Rate", "Depth", "Delay", "Feedback", "Spread" },
        { "Time", "L/R Ratio", "Feedback", "Mod Depth", "Mod Rate" },
        { "Pattern", "Division", "Feedback", "Damping", "Spread" },
        { "Time", "Feedback", "Cho Depth", "Cho Rate", "Spread" },
        { "Rate", "Depth", "Resonance", "Centre", "Glide" },
        { "Rate", "Depth", "Shape", "Sync", "Phase" },
        { "Rate", "Bits", "Tone", "Drive", "Hold" },
        { "Low", "High", "Presence", "Exciter", "Air" },
        { "Time", "Pre Delay", "Damping", "Size", "Low Cut" },
        { "Time", "Pre Delay", "Damping", "Size", "Low Cut" },
        { "Time", "Pre Delay", "Damping", "Size", "Low Cut" },
        { "Depth", "Rate", "Wobble", "Resonance", "Drift" },
        { "Rate", "Depth", "Resonance", "Centre", "Spread" },
    };
    // Types outside 1 to 17, negative ones included, use row 0, so callers still receive five
    // captions.
    const int row = effectType >= 1 && effectType <= 17 ? effectType : 0;
    juce::StringArray out;
    for (auto* caption : captions[row])
        out.add (caption);
    return out;
}

const juce::StringArray& getLfoWaveNames()
{
    static const juce::StringArray names { "Triangle",      "Saw",          "Square",       "Sine",
                                           "Bend Up",       "Soft Triangle", "Falling Curve", "Rising Curve",
                                           "Stairs 4",      "Stairs 6",     "Steps Down 4", "Steps Down 6",
                                           "Random Hold",   "Random Glide", "Random Sparse", "Drift Slow",
                                           "Drift",         "Drift Fast" };
    return names;
}

const juce::StringArray& getLfoDivisionNames()
{
    // Runs from short to long. A "T" marks a triplet, two thirds of the plain length: 1/16T lasts
    // 1/24.
    static const juce::StringArray names { "1/32", "1/16T", "1/16", "1/8T", "1/8",    "1/4T",
                                           "1/4",  "1/2",   "1 Bar", "2 Bars", "4 Bars", "8 Bars" };
    return names;
}

const juce::StringArray& getArpPatternNames()
{
    static const juce::StringArray names { "Up",     "Down",  "Up & Down", "Up & Down 2", "Random",      "As Played",
                                           "Chord",  "Bossa", "3+3+2",     "Gallop",      "Rise & Fall", "Echo Steps" };
    return names;
}

const juce::StringArray& getArpRateNames()
{
    // Triplets are written as plain fractions here: 1/24, 1/12 and 1/6 are the 1/16T, 1/8T and
    // 1/4T of the LFO list.
    static const juce::StringArray names { "1/32", "1/24", "1/16", "1/12", "1/8", "1/6", "1/4" };
    return names;
}

const juce::StringArray& getOctaveNames()
{
    // Organ footages: each halving sounds one octave higher.
    static const juce::StringArray names { "32'", "16'", "8'", "4'" };
    return names;
}

const juce::StringArray& getLoopModeNames()
{
    static const juce::StringArray names { "One-Shot", "Loop" };
    return names;
}

juce::String layerParamId (int layer, const juce::String& name)
{
    // Layer 1 with "hiWave" gives "o2_hiWave". Parameters are looked up by this text, so the
    // format must match the ids in the layout and in saved states.
    return "o" + juce::String (layer + 1) + "_" + name;
}

juce::String lfoParamId (int layer, int lfo, const juce::String& name)
{
    return layerParamId (layer, "l" + juce::String (lfo + 1) + name);
}

juce::String slotParamId (const juce::String& prefix, int slot, const juce::String& name)
{
    // With "mfx", 1 and "type" this gives "mfx2_type"; parameterChanged recognises effect types by
    // that "_type" ending.
    return prefix + juce::String (slot + 1) + "_" + name;
}

juce::String noteName (int note)
{
    static const char* const names[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // Clamped before the division, since a negative remainder would index before the table. Note
    // 70 gives 70 % 12 = 10, "A#", and 70 / 12 - 1 = 4, so "A#4".
    const int n = juce::jlimit (0, 127, note);
    return juce::String (names[n % 12]) + juce::String (n / 12 - 1);
}
} // namespace brvl_gullwind::gwnd
