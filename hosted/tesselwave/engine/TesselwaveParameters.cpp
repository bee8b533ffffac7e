/*
 * Builds the parameter layout from tables of rows and translates between curve-point ids and point
 * indices. createParameterLayout calls the two private helpers in a fixed sequence, and the order
 * of those calls and of the rows is the order of the finished layout. The ids are a contract with
 * the processor, which looks its sound parameters up by the same strings and hears curve edits
 * through curvePointId and curvePointIndexOf. Those two functions must agree on prefixes and
 * digits, or a moved point would no longer reach the curve being played.
 */
#include "hosted/tesselwave/engine/TesselwaveParameters.h"

#include <memory>

namespace brvl_tesselwave
{
namespace
{
// One float parameter: id, display name, range, step, skew and default, in plain units. A skew
// below 1 gives the low end more of a control's travel: filterFreq runs from 20 to 20000 with skew
// 0.3, so its half-way position is about 2000 Hz instead of 10010.
struct Row
{
    const char* id;
    const char* name;
    float start, end, interval, skew, def;
};

using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// Appends the rows in the order written. Switches are floats here too, with range 0 to 1 and step
// 1, which is why their readers compare with 0.5 instead of testing a bool.
void addRows (Layout& layout, std::initializer_list<Row> rows)
{
    for (const auto& r : rows)
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { r.id }, r.name, juce::NormalisableRange<float> (r.start, r.end, r.interval, r.skew),
            r.def));
}

// Adds the points of one curve, using the id as display name as well. The defaults i / 31 draw a
// straight rising line from 0 at point 0 to 1 at point 31, so an untouched curve passes the scan
// position through unchanged.
void addCurve (Layout& layout, bool curveB)
{
    for (int i = 0; i < numCurvePoints; ++i)
    {
        const auto id = curvePointId (i, curveB);
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { id }, id, juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f), (float) i / 31.0f));
    }
}
} // namespace

// The index is padded to two digits, so 7 on curve A becomes "evoPoint_07". Changing the padding
// or a prefix renames the parameters and breaks every lookup made through this function.
juce::String curvePointId (int index, bool curveB)
{
    return juce::String (curveB ? "evoPointB_" : "evoPoint_") + juce::String (index).paddedLeft ('0', 2);
}

// The position in this list is the parameter's value, and the processor switches on that number: 0
// is "Forward" and 4 is "Backward". Reordering the names would change what a stored choice plays.
juce::StringArray scanStyleNames()
{
    return { "Forward", "Fwd Stay", "Back & Forth", "Bwd Stay", "Backward" };
}

// Undoes curvePointId. An id with neither prefix returns -1 and leaves curveB as it was; once a
// prefix matches, curveB is set even if the digits are then refused. The two prefixes differ at
// their ninth character, so the order of the tests does not matter.
int curvePointIndexOf (const juce::String& parameterId, bool& curveB)
{
    juce::String rest;
    if (parameterId.startsWith ("evoPointB_"))
    {
        curveB = true;
        // Ten is the length of "evoPointB_"; the other branch cuts nine characters for
        // "evoPoint_".
        rest = parameterId.substring (10);
    }
    else if (parameterId.startsWith ("evoPoint_"))
    {
        curveB = false;
        rest = parameterId.substring (9);
    }
    else
        return -1;
    // Only one or two decimal digits pass, so signs, spaces and long numbers never reach the
    // conversion. "7" and "07" both give 7, while "007" is refused for its length.
    if (rest.isEmpty() || ! rest.containsOnly ("0123456789") || rest.length() > 2)
        return -1;
    const int i = rest.getIntValue();
    // Two digits can still be too large: "32" parses but lies past the last point, so it gives -1.
    return i >= 0 && i < numCurvePoints ? i : -1;
}

// The id and name are fixed here while the caller picks range and default, so the switch keeps the
// same identity wherever it is made.
std::unique_ptr<juce::AudioParameterFloat> makePerVoiceFilterParameter (juce::NormalisableRange<float> range,
                                                                        float defaultValue)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "filterPerVoice" }, "Per-Voice Filter",
                                                        range, defaultValue);
}

// Makes 135 parameters: 6, then 64 curve points, 17, the scan style, 27, the filter switch and a
// last 19. A row added or removed must be matched in numParameters.
Layout createParameterLayout()
{
    Layout layout;
    addRows (layout, {
                         { "evoTime", "Evo Cycle Time (s)", 0.1f, 100.0f, 0.001f, 0.25f, 4.0f },
                         { "evoStepped", "Evo Stepped (Osc A)", 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
                         { "evoLFORate", "Evo LFO Rate", 0.01f, 20.0f, 0.01f, 0.4f, 0.3f },
                         { "evoLFODepth", "Evo LFO Depth", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f },
                         { "posLFORate", "Pos LFO Rate", 0.01f, 20.0f, 0.01f, 0.4f, 0.5f },
                         { "posLFODepth", "Pos LFO Depth", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f },
                     });
    // Curve A's points come first as one run, then curve B's.
    addCurve (layout, false);
    addCurve (layout, true);
    addRows (layout, {
                         { "evoSteppedB", "Evo Stepped (Osc B)", 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
                         { "detune", "Detune (cents)", -100.0f, 100.0f, 0.1f, 1.0f, 0.0f },
                         { "pitchLFO", "Pitch LFO Depth (st)", 0.0f, 12.0f, 0.01f, 1.0f, 0.0f },
                         { "pitchLFORate", "Pitch LFO Rate", 0.01f, 20.0f, 0.01f, 0.4f, 1.0f },
                         { "pitchEnvAmt", "Pitch Env Amount (st)", -24.0f, 24.0f, 0.01f, 1.0f, 0.0f },
                         { "pitchEnvAtt", "Pitch Env Attack", 0.001f, 4.0f, 0.001f, 0.35f, 0.05f },
                         { "pitchEnvDec", "Pitch Env Decay", 0.001f, 4.0f, 0.001f, 0.35f, 0.3f },
                         { "attack", "Osc 1 Attack", 0.001f, 8.0f, 0.001f, 0.35f, 0.01f },
                         { "decay", "Osc 1 Decay", 0.001f, 8.0f, 0.001f, 0.35f, 0.3f },
                         { "sustain", "Osc 1 Sustain", 0.0f, 1.0f, 0.001f, 1.0f, 0.8f },
                         { "release", "Osc 1 Release", 0.001f, 8.0f, 0.001f, 0.35f, 0.5f },
                         { "attack2", "Osc 2 Attack", 0.001f, 8.0f, 0.001f, 0.35f, 0.01f },
                         { "decay2", "Osc 2 Decay", 0.001f, 8.0f, 0.001f, 0.35f, 0.3f },
                         { "sustain2", "Osc 2 Sustain", 0.0f, 1.0f, 0.001f, 1.0f, 0.8f },
                         { "release2", "Osc 2 Release", 0.001f, 8.0f, 0.001f, 0.35f, 0.5f },
                         { "bitCrush", "Bit Depth", 4.0f, 16.0f, 0.01f, 1.0f, 16.0f },
                         { "grit", "Grit", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f },
                     });
    // The one choice parameter. Its raw value is the index of the name, starting at 0, "Forward".
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "scanStyle" }, "Scan Style",
                                                              scanStyleNames(), 0));
    addRows (layout, {
                         { "jumpProb", "Jump Probability", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f },
                         { "filterFreq", "Filter Frequency", 20.0f, 20000.0f, 0.1f, 0.3f, 20000.0f },
                         { "filterQ", "Filter Resonance", 0.1f, 12.0f, 0.01f, 0.5f, 0.707f },
                         { "filterAtt", "Filter Env Attack", 0.001f, 8.0f, 0.001f, 0.35f, 0.01f },
                         { "filterDec", "Filter Env Decay", 0.001f, 8.0f, 0.001f, 0.35f, 0.5f },
                         { "filterSus", "Filter Env Sustain", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f },
                         { "filterRel", "Filter Env Release", 0.001f, 8.0f, 0.001f, 0.35f, 0.5f },
                         { "filterEnvAmt", "Filter Env Amount", -1.0f, 1.0f, 0.001f, 1.0f, 0.0f },
                         { "filterLFODep", "Filter LFO Depth", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f },
                         { "spread", "Osc Spread (cents)", 0.0f, 50.0f, 0.1f, 1.0f, 0.0f },
                         { "stereoWidth", "Stereo Width", 0.0f, 1.0f, 0.001f, 1.0f, 0.5f },
                         { "uniDetune", "Unison Detune", 0.0f, 50.0f, 0.1f, 1.0f, 0.0f },
                         { "stereoPhase", "Osc B Phase Offset", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f },
                         { "oscMix", "Osc A/B Mix", 0.0f, 1.0f, 0.001f, 1.0f, 0.5f },
                         { "octaveA", "Oct Osc 1", -2.0f, 2.0f, 1.0f, 1.0f, 0.0f },
                         { "octaveB", "Oct Osc 2", -2.0f, 2.0f, 1.0f, 1.0f, 0.0f },
                         { "glide", "Glide", 0.0f, 4.0f, 0.001f, 0.4f, 0.0f },
                         { "mono", "Mono", 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
                         { "noiseLevel", "Noise", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f },
                         { "chorusRate", "Chorus Rate", 0.01f, 8.0f, 0.01f, 0.5f, 0.5f },
                         { "chorusDepth", "Chorus Depth", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f },
                         { "ringMod", "Ring Mod", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f },
                         { "reverbSize", "Reverb Size", 0.0f, 1.0f, 0.001f, 1.0f, 0.5f },
                         { "reverbDamp", "Reverb Damp", 0.0f, 1.0f, 0.001f, 1.0f, 0.5f },
                         { "reverbWet", "Reverb Wet", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f },
                         { "gain", "Output Gain", 0.0f, 1.0f, 0.001f, 1.0f, 0.7f },
                         { "frameInterp", "Frame Interpolation", 0.0f, 1.0f, 1.0f, 1.0f, 1.0f },
                     });
    layout.add (makePerVoiceFilterParameter (juce::NormalisableRange<float> (0.0f, 1.0f, 1.0f), 0.0f));
    // The last three rows have partners in the processor: the getters for editor width and cycle
    // size repeat these limits and defaults (595 to 2380 with 1190, 16 to 65536 with 2048), so
    // both places must change together.
    addRows (layout, {
                         { "velToFrame", "Velocity to Frame Pos", 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
                         { "evoPhaseCarry", "Evo Phase Carry", 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
                         { "twAtt", "TW Env Attack", 0.001f, 8.0f, 0.001f, 0.35f, 0.01f },
                         { "twDec", "TW Env Decay", 0.001f, 8.0f, 0.001f, 0.35f, 1.0f },
                         { "twSus", "TW Env Sustain", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f },
                         { "twRel", "TW Env Release", 0.001f, 8.0f, 0.001f, 0.35f, 0.5f },
                         { "twAmt", "TW Env Amount", -1.0f, 1.0f, 0.001f, 1.0f, 0.0f },
                         { "twVelAmt", "TW Vel Depth", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f },
                         { "frameSnap", "Frame Snap Steps", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f },
                         { "twToFilter", "TW Env to Filter", -1.0f, 1.0f, 0.001f, 1.0f, 0.0f },
                         { "evoBPhaseOff", "Osc B Curve Phase Offset", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f },
                         { "keytrack", "Keytrack to Frame", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f },
                         { "evoTimeB", "Evo Time Osc B (s)", 0.1f, 100.0f, 0.001f, 0.25f, 4.0f },
                         { "evoRestart", "Evo Restart on Note", 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
                         { "wtSmooth", "WT Smooth A", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f },
                         { "wtSmoothB", "WT Smooth B", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f },
                         { "guiWidth", "GUI Width", 595.0f, 2380.0f, 1.0f, 1.0f, 1190.0f },
                         { "cycleSizeA", "Cycle Size A", 16.0f, 65536.0f, 1.0f, 1.0f, 2048.0f },
                         { "cycleSizeB", "Cycle Size B", 16.0f, 65536.0f, 1.0f, 1.0f, 2048.0f },
                     });
    return layout;
}
} // namespace brvl_tesselwave
