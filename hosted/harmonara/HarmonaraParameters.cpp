/*
 * Builds parameter ids from slot numbers and creates the whole host layout from one table plus a
 * few entries written out by hand. The id functions and createParameterLayout share the slot
 * numbering, so a source slot looked up later gives the id its parameter was added under. Slots
 * below sBus0A index the table directly; higher ones are split by four into a bus and an envelope
 * stage.
 */
#include "hosted/harmonara/HarmonaraParameters.h"

namespace brvl_harmonara
{
namespace
{
// Rows must stand in SourceSlot order, since the slot is the index. A skew under 1 gives more of
// the travel to low values: at 0.4 the middle of 0.001 to 5 is 0.001 + 4.999 * 0.5^2.5, about
// 0.88. The zero ranges of slope24 and harmMode go unread, as these become choice parameters.
struct SourceRow
{
    const char* suffix;
    const char* name;
    float lo, hi, skew, def;
};

// The 21 slots before the bus envelopes.
constexpr SourceRow sourceRows[] = {
    { "level", " Level", 0.0f, 1.0f, 1.0f, 0.8f },
    { "detune", " Detune (cents)", -50.0f, 50.0f, 1.0f, 0.0f },
    { "pitchA", " Pitch Env Attack", 0.001f, 5.0f, 0.4f, 0.01f },
    { "pitchD", " Pitch Env Decay", 0.001f, 5.0f, 0.4f, 0.2f },
    { "pitchS", " Pitch Env Sustain", 0.0f, 1.0f, 1.0f, 0.5f },
    { "pitchR", " Pitch Env Release", 0.001f, 5.0f, 0.4f, 0.1f },
    { "pitchDepth", " Pitch Env Depth (semitones)", 0.0f, 24.0f, 1.0f, 0.0f },
    { "ampA", " Amp Attack", 0.001f, 8.0f, 0.4f, 0.005f },
    { "ampD", " Amp Decay", 0.001f, 8.0f, 0.4f, 0.3f },
    { "ampS", " Amp Sustain", 0.0f, 1.0f, 1.0f, 0.8f },
    { "ampR", " Amp Release", 0.001f, 8.0f, 0.4f, 0.3f },
    { "cutoff", " Filter Cutoff", 20.0f, 18000.0f, 0.3f, 4000.0f },
    { "resonance", " Filter Resonance", 0.0f, 0.99f, 1.0f, 0.1f },
    { "filtEnvAmount", " Filter Env Amount", -1.0f, 1.0f, 1.0f, 0.0f },
    { "slope24", " Filter Slope", 0, 0, 0, 0 },
    { "filtA", " Filter Env Attack", 0.001f, 5.0f, 0.4f, 0.01f },
    { "filtD", " Filter Env Decay", 0.001f, 5.0f, 0.4f, 0.2f },
    { "filtS", " Filter Env Sustain", 0.0f, 1.0f, 1.0f, 0.3f },
    { "filtR", " Filter Env Release", 0.001f, 5.0f, 0.4f, 0.2f },
    { "harmMode", " Harmonic Mode", 0, 0, 0, 0 },
    { "harmTilt", " Harmonic Tilt", -1.0f, 1.0f, 1.0f, 0.0f },
};
constexpr const char* busStages[4] = { "A", "D", "S", "R" };
constexpr const char* busStageNames[4] = { " Attack", " Decay", " Sustain", " Release" };
// In GlobalSlot order. createParameterLayout spells the same texts out again, and the two have to
// agree or a lookup by slot finds no parameter.
constexpr const char* globalIds[globalParameterCount] = { "masterGain", "lfoShape",   "lfoRate",     "lfoDelay",
                                                          "lfoVibrato", "lfoTremolo", "lfoFilterMod" };
constexpr const char* bandFields[3] = { "gain", "freq", "q" };

// The interval of 0 means no stepping, so snapping to a legal value only clamps to lo and hi.
std::unique_ptr<juce::AudioParameterFloat> floatParameter (const juce::String& id, const juce::String& name, float lo,
                                                           float hi, float skew, float def)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                        juce::NormalisableRange<float> (lo, hi, 0.0f, skew), def);
}
} // namespace

// The slot has to lie in 0 to 36. Slot 32 is 11 past sBus0A, which makes bus 2, stage 3 and so
// "grp2_R".
juce::String sourceSuffix (int slot)
{
    if (slot >= 0 && slot < sBus0A)
        return sourceRows[slot].suffix;
    const int b = (slot - sBus0A) / 4;
    return "grp" + juce::String (b) + "_" + busStages[(slot - sBus0A) % 4];
}

juce::String sourceParameterId (int source, int slot)
{
    return "s" + juce::String (source + 1) + "_" + sourceSuffix (slot);
}

juce::String globalParameterId (int slot)
{
    return globalIds[slot];
}

// The band stays zero-based in the id while the displayed name counts from 1: "dftBand0_gain" is
// shown as "Formant Band 1 Gain".
juce::String bandParameterId (int band, int field)
{
    return "dftBand" + juce::String (band) + "_" + bandFields[field];
}

// The order of the add calls sets the order in which the processor lists its parameters: 0 to 73
// for the sources, 74 to 80 for the globals and 81 to 113 for the bands.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (int source = 0; source < numSources; ++source)
    {
        const juce::String label = "S" + juce::String (source + 1);
        for (int slot = 0; slot < sourceParameterCount; ++slot)
        {
            const auto id = sourceParameterId (source, slot);
            // The two choice slots are tested before the general row case, which would build them
            // from an empty range. The position of a harmonic mode in its list has to match the
            // numbers in harmonicPassesMode.
            if (slot == sSlope24)
                layout.add (std::make_unique<juce::AudioParameterChoice> (
                    juce::ParameterID { id, 1 }, label + sourceRows[slot].name,
                    juce::StringArray { "12 dB/oct", "24 dB/oct" }, 0));
            else if (slot == sHarmMode)
                layout.add (std::make_unique<juce::AudioParameterChoice> (
                    juce::ParameterID { id, 1 }, label + sourceRows[slot].name,
                    juce::StringArray { "All", "Odd", "Even", "Octave", "Fifth" }, 0));
            else if (slot < sBus0A)
            {
                const auto& row = sourceRows[slot];
                layout.add (floatParameter (id, label + row.name, row.lo, row.hi, row.skew, row.def));
            }
            else
            {
                // Sustain is a level with a linear 0 to 1 range. The other stages are times, and
                // their 0.001 s minimum lies above the floor in HarmonaraEnvelope::setAdsr.
                const int b = (slot - sBus0A) / 4, stage = (slot - sBus0A) % 4;
                const auto name = label + " Harm Bus " + juce::String (b + 1) + busStageNames[stage];
                if (stage == 2)
                    layout.add (floatParameter (id, name, 0.0f, 1.0f, 1.0f, 0.8f));
                else
                    layout.add (floatParameter (id, name, 0.001f, 5.0f, 0.4f, stage == 0 ? 0.01f : 0.3f));
            }
        }
    }

    layout.add (floatParameter ("masterGain", "Master Gain", 0.0f, 1.5f, 1.0f, 0.7f));
    layout.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { "lfoShape", 1 }, "LFO Shape", juce::StringArray { "Triangle", "Saw", "Square", "Random" },
        0));
    layout.add (floatParameter ("lfoRate", "LFO Rate (Hz)", 0.02f, 20.0f, 0.4f, 4.0f));
    layout.add (floatParameter ("lfoDelay", "LFO Delay (s)", 0.0f, 5.0f, 1.0f, 0.0f));
    layout.add (floatParameter ("lfoVibrato", "LFO -> Vibrato (semitones)", 0.0f, 12.0f, 1.0f, 0.0f));
    layout.add (floatParameter ("lfoTremolo", "LFO -> Tremolo (depth)", 0.0f, 1.0f, 1.0f, 0.0f));
    layout.add (floatParameter ("lfoFilterMod", "LFO -> Filter (octaves)", 0.0f, 4.0f, 1.0f, 0.0f));

    for (int band = 0; band < numFormantBands; ++band)
    {
        const juce::String name = "Formant Band " + juce::String (band + 1);
        layout.add (floatParameter (bandParameterId (band, 0), name + " Gain", 0.0f, 1.0f, 1.0f, 0.0f));
        // The range stays well above zero, which matters because FormantTable::rebuild takes the
        // logarithm of a band's frequency.
        layout.add (floatParameter (bandParameterId (band, 1), name + " Freq", 80.0f, 12000.0f, 0.3f,
                                    defaultBandFrequencies[band]));
        layout.add (floatParameter (bandParameterId (band, 2), name + " Q", 0.0f, 0.99f, 1.0f, 0.6f));
    }
    return layout;
}
} // namespace brvl_harmonara
