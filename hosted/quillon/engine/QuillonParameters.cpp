/*
 * Builds the complete parameter list that the plugin's value tree is made from, along with the
 * shared choice lists and the curve-point IDs other code can look up. Small helpers each fix a
 * range, step and skew for one kind of control and push a parameter onto a plain vector. The
 * layout function calls them in order, lets insertQuillonPlacedParameters add its own entries,
 * then moves the vector into a ParameterLayout. IDs are the keys under which values are stored, so
 * renaming one detaches saved state from its control, while display names can change freely.
 */
#include "hosted/quillon/engine/QuillonParameters.h"

#include "hosted/quillon/QuillonCommon.h"

namespace brvl_quillon
{
// The position in this list is the value a source parameter holds, so entries must keep their
// places: inserting one before "LFO" would turn every stored 2 into a different source. The array
// is built on the first call and then shared, so the reference stays valid for the rest of the
// run.
const juce::StringArray& modulationSourceNames()
{
    static const juce::StringArray names {
        "OFF",           "FULL",           "LFO",   "Stepped Noise", "Smooth Noise", "Envelope 1", "Envelope 2",
        "Envelope 3",    "Velocity",       "Vel+Pressure", "MIDI Note", "Keyboard",  "Pressure",   "Pitch Wheel",
        "Mod Wheel",     "ModWheel+Press", "Foot",  "Sustain",       "Sostenuto",    "SYS1",       "SYS2",
        "SYS3 (Q)",      "SYS4 (N)",       "Patch Select", "Global LFO",
    };
    return names;
}

// Index 0 means no tempo division; the others alternate straight and triplet from longest to
// shortest. A host sees index / (count - 1), so "1/16" at 9 of 13 entries is 0.75, and even
// appending an entry would shift existing automation.
const juce::StringArray& tempoDivisionNames()
{
    static const juce::StringArray names { "Free", "Whole", "Whole T", "Half", "Half T", "Qtr",   "Qtr T",
                                           "1/8",  "1/8 T", "1/16",    "1/16 T", "1/32", "1/32 T" };
    return names;
}

const juce::StringArray& velocityCurveNames()
{
    static const juce::StringArray names { "Curve 1", "Curve 2", "Curve 3", "Curve 4", "Fixed 64", "Fixed 127" };
    return names;
}

// The index is zero-padded to two digits, giving "evoPoint_07" for the first curve and
// "evoPointB_07" for the second. Code that looks up a point should build its ID here so that the
// padding matches.
juce::String curvePointId (int index, bool curveB)
{
    return juce::String (curveB ? "evoPointB_" : "evoPoint_") + juce::String (index).paddedLeft ('0', 2);
}

namespace
{
using Layout = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

void addFloat (Layout& l, const juce::String& id, const juce::String& name, float lo, float hi, float step,
               float def, float skew = 1.0f)
{
    l.push_back (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, 0 }, name, juce::NormalisableRange<float> (lo, hi, step, skew), def));
}

// A float that snaps to 0 or 1 rather than a boolean parameter; addBool makes the real boolean.
// The two are different parameter classes, so a lookup that casts to one will not find the other.
void addSwitch (Layout& l, const juce::String& id, const juce::String& name, float def)
{
    addFloat (l, id, name, 0.0f, 1.0f, 1.0f, def);
}

void addUnit (Layout& l, const juce::String& id, const juce::String& name, float def = 0.0f)
{
    addFloat (l, id, name, 0.0f, 1.0f, 0.001f, def);
}

// The default 0 sits exactly at the middle of the travel, so a host shows 0.5 for no modulation.
void addBipolar (Layout& l, const juce::String& id, const juce::String& name)
{
    addFloat (l, id, name, -1.0f, 1.0f, 0.001f, 0.0f);
}

// The floor of one millisecond keeps a time from ever being 0. With an upper end of 8 s, half
// travel is about 1.1 s.
void addTime (Layout& l, const juce::String& id, const juce::String& name, float hi, float def)
{
    addFloat (l, id, name, 0.001f, hi, 0.001f, def, 0.35f);
}

// The lowest rate is 0.01, so this control cannot stop a sweep completely; half travel gives about
// 3.5.
void addRate (Layout& l, const juce::String& id, const juce::String& name, float def)
{
    addFloat (l, id, name, 0.01f, 20.0f, 0.01f, def, 0.4f);
}

// The default is an index into the choices and has to lie inside the list.
void addChoice (Layout& l, const juce::String& id, const juce::String& name, const juce::StringArray& choices,
                int def)
{
    l.push_back (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 0 }, name, choices, def));
}

void addBool (Layout& l, const juce::String& id, const juce::String& name, bool def)
{
    l.push_back (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 0 }, name, def));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout makeQuillonParameterLayout()
{
    // The layout without its placed parameters; insertQuillonPlacedParameters
    // puts those after their anchors.
    Layout l;
    // The strong skew spreads out short cycles: half travel is about 6.3 s of the 100 s range.
    addFloat (l, "evoTime", "Evo Cycle Time (s)", 0.1f, 100.0f, 0.001f, 4.0f, 0.25f);
    addSwitch (l, "evoStepped", "Evo Stepped (Osc A)", 0.0f);
    addRate (l, "evoLFORate", "Evo LFO Rate", 0.3f);
    addUnit (l, "evoLFODepth", "Evo LFO Depth");
    addRate (l, "posLFORate", "Pos LFO Rate", 0.5f);
    addUnit (l, "posLFODepth", "Pos LFO Depth");
    // All points of the first curve come before those of the second. The defaults form a straight
    // rising ramp, point 0 at 0 and point 31 at 1; the divisor is a literal and does not follow
    // numCurvePoints.
    for (bool b : { false, true })
        for (int i = 0; i < numCurvePoints; ++i)
            addUnit (l, curvePointId (i, b), curvePointId (i, b), (float) i / 31.0f);
    addSwitch (l, "evoSteppedB", "Evo Stepped (Osc B)", 0.0f);
    // A stepped number from 0 to 3 with no choice names attached, so the meaning of each value
    // lives with the code that reads it.
    addFloat (l, "evoMode", "Evo Mode (Osc A)", 0.0f, 3.0f, 1.0f, 0.0f);
    addFloat (l, "evoModeB", "Evo Mode (Osc B)", 0.0f, 3.0f, 1.0f, 0.0f);
    addFloat (l, "detune", "Detune (cents)", -100.0f, 100.0f, 0.1f, 0.0f);
    addFloat (l, "pitchLFO", "Pitch LFO Depth (st)", 0.0f, 12.0f, 0.01f, 0.0f);
    addRate (l, "pitchLFORate", "Pitch LFO Rate", 1.0f);
    addFloat (l, "pitchEnvAmt", "Pitch Env Amount (st)", -24.0f, 24.0f, 0.01f, 0.0f);
    addTime (l, "pitchEnvAtt", "Pitch Env Attack", 4.0f, 0.05f);
    addTime (l, "pitchEnvDec", "Pitch Env Decay", 4.0f, 0.3f);
    for (const char* n : { "1", "2" })
    {
        // The first oscillator's IDs carry no digit and the second's end in 2: "attack" is shown
        // as "Osc 1 Attack" and "attack2" as "Osc 2 Attack".
        const juce::String s = juce::String (n) == "1" ? "" : "2";
        addTime (l, "attack" + s, juce::String ("Osc ") + n + " Attack", 8.0f, 0.01f);
        addTime (l, "decay" + s, juce::String ("Osc ") + n + " Decay", 8.0f, 0.3f);
        addUnit (l, "sustain" + s, juce::String ("Osc ") + n + " Sustain", 0.8f);
        addTime (l, "release" + s, juce::String ("Osc ") + n + " Release", 8.0f, 0.5f);
    }
    addFloat (l, "bitCrush", "Bit Depth", 4.0f, 16.0f, 0.01f, 16.0f);
    addUnit (l, "grit", "Grit");
    addChoice (l, "scanStyle", "Scan Style", scanStyleNames(), 0);
    addFloat (l, "noiseFreq", "Noise Filter Cutoff", 20.0f, 20000.0f, 1.0f, 4000.0f, 0.3f);
    addUnit (l, "jumpProb", "Jump Probability");
    // The default is the top of the range, so the cutoff starts fully open.
    addFloat (l, "filterFreq", "Filter Frequency", 20.0f, 20000.0f, 0.1f, 20000.0f, 0.3f);
    addFloat (l, "filterQ", "Filter Resonance", 0.1f, 12.0f, 0.01f, 0.707f, 0.5f);
    addTime (l, "filterAtt", "Filter Env Attack", 8.0f, 0.01f);
    addTime (l, "filterDec", "Filter Env Decay", 8.0f, 0.5f);
    addUnit (l, "filterSus", "Filter Env Sustain");
    addTime (l, "filterRel", "Filter Env Release", 8.0f, 0.5f);
    addBipolar (l, "filterEnvAmt", "Filter Env Amount");
    addUnit (l, "filterLFODep", "Filter LFO Depth");
    addFloat (l, "spread", "Osc Spread (cents)", 0.0f, 50.0f, 0.1f, 0.0f);
    addUnit (l, "stereoWidth", "Stereo Width", 0.5f);
    addFloat (l, "uniDetune", "Unison Detune", 0.0f, 50.0f, 0.1f, 0.0f);
    addUnit (l, "stereoPhase", "Osc B Phase Offset");
    addUnit (l, "oscMix", "Osc A/B Mix", 0.5f);
    addFloat (l, "octaveA", "Oct Osc 1", -2.0f, 2.0f, 1.0f, 0.0f);
    addFloat (l, "octaveB", "Oct Osc 2", -2.0f, 2.0f, 1.0f, 0.0f);
    addFloat (l, "glide", "Glide", 0.0f, 4.0f, 0.001f, 0.0f, 0.4f);
    addSwitch (l, "mono", "Mono", 0.0f);
    addUnit (l, "noiseLevel", "Noise");
    addFloat (l, "chorusRate", "Chorus Rate", 0.01f, 8.0f, 0.01f, 0.5f, 0.5f);
    addUnit (l, "chorusDepth", "Chorus Depth");
    addUnit (l, "ringMod", "Ring Mod");
    addUnit (l, "reverbSize", "Reverb Size", 0.5f);
    addUnit (l, "reverbDamp", "Reverb Damp", 0.5f);
    addUnit (l, "reverbWet", "Reverb Wet");
    addUnit (l, "gain", "Output Gain", 0.7f);
    addSwitch (l, "frameInterp", "Frame Interpolation", 1.0f);
    addSwitch (l, "velToFrame", "Velocity to Frame Pos", 0.0f);
    addSwitch (l, "evoPhaseCarry", "Evo Phase Carry", 0.0f);
    addTime (l, "twAtt", "TW Env Attack", 8.0f, 0.01f);
    addTime (l, "twDec", "TW Env Decay", 8.0f, 1.0f);
    addUnit (l, "twSus", "TW Env Sustain");
    addTime (l, "twRel", "TW Env Release", 8.0f, 0.5f);
    addBipolar (l, "twAmt", "TW Env Amount");
    addUnit (l, "ampVelAmt", "Envelope Velocity", 0.6f);
    addUnit (l, "twVelAmt", "TW Vel Depth");
    addUnit (l, "frameSnap", "Frame Snap Steps");
    addBipolar (l, "twToFilter", "TW Env to Filter");
    addUnit (l, "evoBPhaseOff", "Osc B Curve Phase Offset");
    addUnit (l, "keytrack", "Keytrack to Frame");
    addFloat (l, "evoTimeB", "Evo Time Osc B (s)", 0.1f, 100.0f, 0.001f, 4.0f, 0.25f);
    addSwitch (l, "evoRestart", "Evo Restart on Note", 0.0f);
    addUnit (l, "wtSmooth", "WT Smooth A");
    addUnit (l, "wtSmoothB", "WT Smooth B");
    addFloat (l, "tuneA", "Tune Osc 1 (st)", -24.0f, 24.0f, 1.0f, 0.0f);
    addFloat (l, "tuneB", "Tune Osc 2 (st)", -24.0f, 24.0f, 1.0f, 0.0f);
    addFloat (l, "fineA", "Fine Osc 1 (cents)", -100.0f, 100.0f, 0.1f, 0.0f);
    addFloat (l, "fineB", "Fine Osc 2 (cents)", -100.0f, 100.0f, 0.1f, 0.0f);
    addUnit (l, "waveStartA", "Wave Start Osc 1");
    addUnit (l, "waveStartB", "Wave Start Osc 2");
    addBipolar (l, "waveModA", "Wave Mod Osc 1");
    addBipolar (l, "waveModB", "Wave Mod Osc 2");
    addUnit (l, "levelA", "Level Osc 1", 1.0f);
    addUnit (l, "levelB", "Level Osc 2", 1.0f);
    addBipolar (l, "panA", "Pan Osc 1");
    addBipolar (l, "panB", "Pan Osc 2");
    // The default index 2 selects "Sine".
    addChoice (l, "lfoShape", "LFO Shape",
               { "Triangle", "Sine+Triangle", "Sine", "Rising Triangle", "Rising Sine", "Sawtooth", "Square",
                 "Positive Ramp", "Noise" },
               2);
    addRate (l, "lfoSpeed", "LFO Speed", 1.0f);
    addSwitch (l, "modSelect", "Mod Noise/LFO", 1.0f);
    addChoice (l, "lfoSync", "LFO Sync", tempoDivisionNames(), 0);
    addRate (l, "noiseRate", "Noise Rate", 1.0f);
    addChoice (l, "noiseSync", "Noise Sync", tempoDivisionNames(), 0);
    addChoice (l, "velCurve", "Velocity Curve", velocityCurveNames(), 1);
    addBipolar (l, "quilQ", "Q : Effect Mod");
    addBipolar (l, "quilI", "I : Wave Mod");
    addBipolar (l, "quilL", "L : Filter");
    addBipolar (l, "quilO", "O : Detune");
    addBipolar (l, "quilN", "N : Assignable");
    addSwitch (l, "arpOn", "Arp On/Off", 0.0f);
    addChoice (l, "arpMode", "Arp Mode", { "Up", "Down", "Up/Down", "Random", "As Played" }, 0);
    addChoice (l, "arpRange", "Arp Range", { "Oct 0", "Oct 1", "Oct 2", "Oct 3", "Oct 4" }, 0);
    // Works on a copy of the shared list, so removing "Free" leaves the LFO and noise lists
    // intact. Each index is therefore one lower than in those lists: the default 8 is "1/16" here,
    // but "1/16" is 9 there. Code that shares a division table has to add 1.
    addChoice (l, "arpRate", "Arp Rate", [] {
        auto names = tempoDivisionNames();
        names.remove (0);
        return names;
    }(), 8);
    addFloat (l, "tempo", "Tempo (BPM)", 25.0f, 320.0f, 1.0f, 120.0f);
    addFloat (l, "arpGate", "Arp Gate", 0.05f, 1.0f, 0.001f, 0.5f);
    addSwitch (l, "arpKeyboard", "Arp Keyboard", 1.0f);
    addChoice (l, "envMode", "Env Mode", { "Normal", "Finish", "Repeat" }, 0);
    // The upper end is a literal and does not follow numSounds, which sizes the loop below.
    addFloat (l, "soundSelect", "Sound Select", 0.0f, 3.0f, 1.0f, 0.0f);
    for (int n = 0; n < numSounds; ++n)
    {
        // IDs count from 0 and shown names from 1, so "soundOn0" appears as "Sound 1 On". Only the
        // first sound starts switched on, and each key range starts as the full 0 to 127.
        const juce::String i (n), shown ("Sound " + juce::String (n + 1));
        addBool (l, "soundOn" + i, shown + " On", n == 0);
        l.push_back (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "soundLow" + i, 0 },
                                                                shown + " Low Key", 0, 127, 0));
        l.push_back (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "soundHigh" + i, 0 },
                                                                shown + " High Key", 0, 127, 127));
        addUnit (l, "soundGain" + i, shown + " Level", 1.0f);
    }
    for (const char* o : { "A", "B" })
    {
        // The default index 2 is "LFO" for all three destinations. The pitch and filter amounts
        // start at 0.
        addChoice (l, juce::String ("waveModSrc") + o, juce::String ("Wave Mod Source ") + o, modulationSourceNames(), 2);
        addChoice (l, juce::String ("pitchModSrc") + o, juce::String ("Pitch Mod Source ") + o, modulationSourceNames(), 2);
        addChoice (l, juce::String ("filtModSrc") + o, juce::String ("Filter Mod Source ") + o, modulationSourceNames(), 2);
        addBipolar (l, juce::String ("pitchModAmt") + o, juce::String ("Pitch Mod Amount ") + o);
        addBipolar (l, juce::String ("filtModAmt") + o, juce::String ("Filter Mod Amount ") + o);
    }
    addBool (l, "oscAOn", "Osc 1 On", true);
    addBool (l, "oscBOn", "Osc 2 On", true);
    addFloat (l, "bendRange", "Pitch Bend Range", 0.0f, 12.0f, 1.0f, 2.0f);
    addUnit (l, "fxVariation", "Effect Variation", 0.35f);
    addUnit (l, "fxMix", "Effect Mix", 0.35f);
    addUnit (l, "revAmount", "Reverb Amount", 0.25f);
    // The ID joins the oscillator letter and the zero-based sound, while the name uses digits from
    // 1: "fxBusB0" is shown as "S1 Osc2 Effect Bus". The default index 0 is "Insert".
    for (int n = 0; n < numSounds; ++n)
        for (const char* o : { "A", "B" })
            addChoice (l, juce::String ("fxBus") + o + juce::String (n),
                       "S" + juce::String (n + 1) + " Osc" + (juce::String (o) == "A" ? "1" : "2") + " Effect Bus",
                       { "Insert", "Dry" }, 0);
    addFloat (l, "guiWidth", "GUI Width", 650.0f, 2600.0f, 1.0f, 1200.0f);
    // The range is linear, so the default 2048 sits only about 3 % of the way up the travel.
    addFloat (l, "cycleSizeA", "Cycle Size A", 16.0f, 65536.0f, 1.0f, 2048.0f);
    addFloat (l, "cycleSizeB", "Cycle Size B", 16.0f, 65536.0f, 1.0f, 2048.0f);
    addChoice (l, "oscEngine", "Osc Engine", { "Vintage (aliasing)", "Band-limited" }, 0);

    // Has to follow every add above, since its entries are positioned relative to parameters
    // already in the vector, and precede the return, which moves the pointers out and leaves nulls
    // behind.
    insertQuillonPlacedParameters (l);
    return { std::make_move_iterator (l.begin()), std::make_move_iterator (l.end()) };
}
} // namespace brvl_quillon
