/*
 * Declares the plug-in's parameters, with id, display name, range and default, and returns them as
 * one layout. Small helpers each append to a shared vector, and createParameterLayout calls them
 * in a fixed order: global settings, two layers with two LFOs each, arpeggiator, effect slots and
 * master EQ. Ids are the stable names under which JUCE's value tree state finds and stores values,
 * so renaming one cuts the link to saved states. Ranges are in panel units that the voice code
 * converts, so a changed range also changes what its formulas receive.
 */
#include "hosted/gullwind/engine/ParameterLayout.h"

#include "hosted/gullwind/engine/GullwindNames.h"
#include "hosted/gullwind/engine/WaveCatalogue.h"

namespace brvl_gullwind::gwnd
{
namespace
{
using Params = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

// The 1 is JUCE's version hint, which goes with the id and is used for ordering parameters in
// Audio Units.
juce::ParameterID pid (const juce::String& id) { return { id, 1 }; }

// Both ends of the range are included.
void addInt (Params& out, const juce::String& id, const juce::String& name, int lo, int hi, int def)
{
    out.push_back (std::make_unique<juce::AudioParameterInt> (pid (id), name, lo, hi, def));
}

// A whole-number parameter whose value texts come from `text`.
void addIntWithText (Params& out, const juce::String& id, const juce::String& name, int lo, int hi, int def,
                     std::function<juce::String (int)> text)
{
    // The lambda owns its copy of the function, so the text source outlives this call. An empty
    // function gives an empty text instead of throwing. The ignored second argument is JUCE's
    // maximum text length.
    out.push_back (std::make_unique<juce::AudioParameterInt> (
        pid (id), name, lo, hi, def,
        juce::AudioParameterIntAttributes().withStringFromValueFunction (
            [text = std::move (text)] (int value, int) { return text ? text (value) : juce::String(); })));
}

void addSwitch (Params& out, const juce::String& id, const juce::String& name, bool def)
{
    out.push_back (std::make_unique<juce::AudioParameterBool> (pid (id), name, def));
}

// The value is an index into the choices, so reordering or inserting entries changes what a stored
// value means.
void addChoice (Params& out, const juce::String& id, const juce::String& name, const juce::StringArray& choices, int def)
{
    out.push_back (std::make_unique<juce::AudioParameterChoice> (pid (id), name, choices, def));
}

// Both layers get the same set; only the id and the display prefix tell them apart. The helper
// lambdas capture by reference, which holds because they are used only within this call.
void addLayer (Params& out, int layer, int defaultWave, const std::function<juce::String (int)>& waveName)
{
    const juce::String prefix = juce::String ("Layer ") + (layer == 0 ? "A " : "B ");
    auto id = [layer] (const char* name) { return layerParamId (layer, name); };
    auto integer = [&] (const char* name, const char* display, int lo, int hi, int def) {
        addInt (out, id (name), prefix + display, lo, hi, def);
    };
    auto toggle = [&] (const char* name, const char* display) { addSwitch (out, id (name), prefix + display, false); };
    const int lastWave = getWaveCount() - 1;
    // Wave parameters hold a catalogue index, and each one keeps its own copy of waveName.
    auto wave = [&] (const char* name, const char* display) {
        addIntWithText (out, id (name), prefix + display, 0, lastWave, defaultWave, waveName);
    };

    wave ("hiWave", "High Wave");
    wave ("loWave", "Low Wave");
    // Velocities start at 1 and the low wave plays only below the split, so by default the high
    // wave covers the whole range.
    integer ("velSw", "Velocity Split", 1, 127, 1);
    toggle ("hiRev", "High Reverse");
    toggle ("hiOfs", "High Skip Attack");
    integer ("hiLvl", "High Level", 0, 127, 127);
    toggle ("loRev", "Low Reverse");
    toggle ("loOfs", "Low Skip Attack");
    integer ("loLvl", "Low Level", 0, 127, 127);
    // Index 2 is the neutral entry: the voice code shifts by (octave - 2) * 12 semitones.
    addChoice (out, id ("octave"), prefix + "Octave", getOctaveNames(), 2);
    integer ("transpose", "Transpose", -12, 12, 0);
    integer ("tune", "Tune (cents)", -1200, 1200, 0);
    integer ("delay", "Delay (ms)", 0, 5000, 0);
    // Tenths of a semitone per key: 10 is normal tuning, 0 plays every key at the same pitch and
    // negative values turn the keyboard round.
    addIntWithText (out, id ("pSlope"), prefix + "Pitch Slope", -10, 20, 10, pitchSlopeText);
    integer ("velLo", "Velocity Range Low", 1, 127, 1);
    integer ("velHi", "Velocity Range High", 1, 127, 127);
    integer ("pegInt", "Pitch Env Depth (st)", -12, 12, 0);
    integer ("l1Pitch", "LFO1 to Pitch (x0.1 st)", -120, 120, 0);
    integer ("l2Pitch", "LFO2 to Pitch (x0.1 st)", -120, 120, 0);
    addChoice (out, id ("fType"), prefix + "Filter Type", { "Resonant Low-Pass", "Low-Pass + High-Pass" }, 0);
    // 99 works out at about 20 kHz, so the filter starts open.
    integer ("fA", "Cutoff", 0, 99, 99);
    integer ("fRes", "Resonance", 0, 99, 0);
    integer ("fB", "High-Pass", 0, 99, 0);
    // 90 is about +0.3 dB into the filter, close to unity.
    integer ("fTrim", "Filter Input", 0, 99, 90);
    integer ("fKt", "Filter Keytrack", -99, 99, 0);
    integer ("fEgA", "Filter Env Depth", -99, 99, 0);
    integer ("fEgB", "High-Pass Env Depth", -99, 99, 0);
    integer ("fVelA", "Velocity to Cutoff", -99, 99, 0);
    integer ("fL1A", "LFO1 to Cutoff", -99, 99, 0);
    integer ("fL2A", "LFO2 to Cutoff", -99, 99, 0);
    // Filter envelope levels are signed so they can pull the cutoff down as well as up; the amp
    // envelope levels further on start at 0.
    integer ("fegStart", "Filter Env Start", -99, 99, 0);
    integer ("fegAttack", "Filter Env Peak", -99, 99, 0);
    integer ("fegBreak", "Filter Env Knee", -99, 99, 0);
    integer ("fegSustain", "Filter Env Sustain", -99, 99, 0);
    integer ("fegRelease", "Filter Env End", -99, 99, 0);
    integer ("fegAttackT", "Filter Env Attack", 0, 99, 0);
    // Times go through the exponential panel curve: 40 is about 64 ms and 50 about 183 ms. These
    // defaults are not heard until an envelope depth is raised from 0.
    integer ("fegDecayT", "Filter Env Decay", 0, 99, 40);
    integer ("fegSlopeT", "Filter Env Settle", 0, 99, 50);
    integer ("fegReleaseT", "Filter Env Release", 0, 99, 40);
    integer ("aLvl", "Amp Level", 0, 127, 100);
    integer ("aPan", "Pan", -63, 63, 0);
    integer ("aVel", "Velocity to Level", 0, 99, 50);
    integer ("aL1", "LFO1 to Amp", -99, 99, 0);
    integer ("aL2", "LFO2 to Amp", -99, 99, 0);
    integer ("aegStart", "Amp Env Start", 0, 99, 0);
    // Peak, knee and sustain are all at the top, so by default the note goes to full level and
    // stays there until release.
    integer ("aegAttack", "Amp Env Peak", 0, 99, 99);
    integer ("aegBreak", "Amp Env Knee", 0, 99, 99);
    integer ("aegSustain", "Amp Env Sustain", 0, 99, 99);
    integer ("aegAttackT", "Amp Env Attack", 0, 99, 0);
    integer ("aegDecayT", "Amp Env Decay", 0, 99, 40);
    integer ("aegSlopeT", "Amp Env Settle", 0, 99, 40);
    integer ("aegReleaseT", "Amp Env Release", 0, 99, 30);

    for (int lfo = 0; lfo < 2; ++lfo)
    {
        // Display names count the LFOs from 1, while the ids are built from the index counting
        // from 0.
        const juce::String lfoPrefix = prefix + "LFO" + juce::String (lfo + 1) + " ";
        auto lid = [layer, lfo] (const char* name) { return lfoParamId (layer, lfo, name); };
        // The defaults are the triangle (0) for the first LFO and the sine (3) for the second, at
        // roughly 0.7 Hz and 0.32 Hz.
        addChoice (out, lid ("Wave"), lfoPrefix + "Waveform", getLfoWaveNames(), lfo == 0 ? 0 : 3);
        addInt (out, lid ("Freq"), lfoPrefix + "Frequency", 0, 99, lfo == 0 ? 50 : 40);
        addSwitch (out, lid ("Sync"), lfoPrefix + "Tempo Sync", false);
        // Index 6 is one beat per cycle and counts only while sync is on.
        addChoice (out, lid ("Div"), lfoPrefix + "Sync Division", getLfoDivisionNames(), 6);
        addSwitch (out, lid ("Key"), lfoPrefix + "Key Sync", true);
        addInt (out, lid ("Fade"), lfoPrefix + "Fade In", 0, 99, 0);
        addInt (out, lid ("Delay"), lfoPrefix + "Delay", 0, 99, 0);
        addInt (out, lid ("Ofs"), lfoPrefix + "Offset", -99, 99, 0);
    }
}

void addSlot (Params& out, const char* prefix, const juce::String& displayPrefix, int slot, bool send)
{
    auto id = [&] (const char* name) { return slotParamId (prefix, slot, name); };
    const juce::String display = displayPrefix + juce::String (slot + 1) + " ";
    addChoice (out, id ("type"), display + "Type", getEffectNames(), 0);
    addSwitch (out, id ("on"), display + "On", true);
    // The five values share one neutral 0..100 range and generic names, since the effect in a slot
    // can be changed while the parameter list stays fixed.
    for (int m = 1; m <= 5; ++m)
        addInt (out, slotParamId (prefix, slot, "p" + juce::String (m)), display + "Param " + juce::String (m), 0, 100, 50);
    // Send slots get a send and a return level, insert slots a dry/wet mix, so code reading a slot
    // has to know which kind it is.
    if (send)
    {
        addInt (out, id ("send"), display + "Send", 0, 127, 0);
        addInt (out, id ("ret"), display + "Return", 0, 127, 100);
    }
    else
    {
        addInt (out, id ("mix"), display + "Dry/Wet", 0, 100, 50);
    }
}
} // namespace

const juce::StringArray& getEffectSlotPrefixes()
{
    // Inserts come first, then sends, numbered from 1. The list is written out by hand, so it does
    // not follow numInsertSlots and numSendSlots by itself.
    static const juce::StringArray prefixes { "ifx1", "ifx2", "ifx3", "mfx1", "mfx2" };
    return prefixes;
}

juce::String pitchSlopeText (int value)
{
    // 10 becomes "+1.0", 0 becomes "+0.0" and -5 becomes "-0.5"; the minus sign comes from the
    // number itself.
    const auto text = juce::String (value / 10.0, 1);
    return value >= 0 ? "+" + text : text;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (std::function<juce::String (int)> waveName)
{
    Params params;
    // A plain number rather than a choice; the voice code plays the second layer only when it is
    // exactly 1.
    addInt (params, "mode", "Layers (0 one, 1 two)", 0, 1, 0);
    addChoice (params, "voiceMode", "Voice Mode", { "Poly", "Mono" }, 0);
    addSwitch (params, "legato", "Legato", false);
    addSwitch (params, "hold", "Hold", false);
    addInt (params, "porta", "Glide Time", 0, 99, 0);
    addInt (params, "bend", "Bend Range", 0, 12, 2);
    addInt (params, "volume", "Volume", 0, 127, 105);
    addInt (params, "pegStart", "Pitch Env Start", -99, 99, 0);
    addInt (params, "pegAttack", "Pitch Env Peak", -99, 99, 0);
    addInt (params, "pegRelease", "Pitch Env End", -99, 99, 0);
    addInt (params, "pegAttackT", "Pitch Env Attack", 0, 99, 0);
    addInt (params, "pegDecayT", "Pitch Env Decay", 0, 99, 0);
    addInt (params, "pegReleaseT", "Pitch Env Release", 0, 99, 0);
    // The macros are offsets on top of the layer settings and 0 leaves them as they are. At 63 the
    // cutoff macro adds 50.4 panel units.
    addInt (params, "rtCutoff", "Macro Cutoff", -63, 63, 0);
    addInt (params, "rtReso", "Macro Resonance", -63, 63, 0);
    addInt (params, "rtEgInt", "Macro Env Depth", -63, 63, 0);
    addInt (params, "rtRelease", "Macro Release", -63, 63, 0);

    // Looked up by name so that the default follows the wave if the catalogue order changes;
    // without a match the first entry is used.
    const int saw = [] {
        const auto& catalogue = getWaveCatalogue();
        for (size_t i = 0; i < catalogue.size(); ++i)
            if (juce::String (catalogue[i].name) == "Saw")
                return (int) i;
        return 0;
    }();
    addLayer (params, 0, saw, waveName);
    addLayer (params, 1, saw, waveName);

    addSwitch (params, "arpOn", "Arpeggiator On", false);
    addChoice (params, "arpPat", "Arp Pattern", getArpPatternNames(), 0);
    addChoice (params, "arpRes", "Arp Resolution", getArpRateNames(), 2);
    addInt (params, "arpOct", "Arp Octaves", 1, 4, 1);
    addInt (params, "arpGate", "Arp Gate", 0, 100, 60);
    addInt (params, "arpVel", "Arp Velocity (0 = Key)", 0, 127, 0);
    addInt (params, "arpSwing", "Arp Swing", -50, 50, 0);
    addSwitch (params, "arpLatch", "Arp Latch", false);
    addInt (params, "arpTempo", "Tempo (without host)", 40, 300, 120);

    // Slots are passed counting from 0; addSlot adds 1 for the display name.
    for (int k = 0; k < numInsertSlots; ++k)
        addSlot (params, "ifx", "Insert ", k, false);
    for (int k = 0; k < numSendSlots; ++k)
        addSlot (params, "mfx", "Send FX ", k, true);

    addInt (params, "eqLo", "Master EQ Low (dB)", -18, 18, 0);
    addInt (params, "eqMid", "Master EQ Mid (dB)", -18, 18, 0);
    addInt (params, "eqMidHz", "Master EQ Mid Freq (Hz)", 200, 8000, 1000);
    addInt (params, "eqHi", "Master EQ High (dB)", -18, 18, 0);

    // The layout takes the parameters over by moving them out of the vector, which is not used
    // again.
    return { params.begin(), params.end() };
}
} // namespace brvl_gullwind::gwnd
