/*
 * Builds the complete parameter set that the plug-in hands to its AudioProcessorValueTreeState.
 * One pass per slot composes ids from the slot number and a suffix, then the scene parameters
 * follow under the fixed strings in ids. The four small add helpers turn a row of numbers into a
 * JUCE parameter that the layout owns. The suffix list repeats the order of the slot loop by hand,
 * so the two have to change together.
 */
#include "hosted/fernhollow/engine/FernhollowParameters.h"

namespace brvl_fernhollow
{
// The pointers are const, which would make them local to this source file; the extern declarations
// in the included header give them external linkage.
const char* const fernhollowId = "fernhollow";

namespace ids
{
// The value tree state stores values under these strings, so changing one orphans that value in
// saved sessions, while display names can change freely.
const char* const temperature = "temperature";
const char* const humidity = "humidity";
const char* const timeOfDay = "timeofday";
const char* const niche = "niche";
const char* const weather = "weather";
const char* const habSize = "habsize";
const char* const habDamping = "habdamping";
const char* const habMix = "habmix";
const char* const midiMode = "midimode";
const char* const midiAttack = "midiattack";
const char* const midiRelease = "midirelease";
const char* const midiVelocity = "midivel";
const char* const midiRoot = "midiroot";
const char* const midiPitchAmount = "midipitchamt";
const char* const output = "output";
const char* const width = "width";
} // namespace ids

// The slot counts from 0 here but from 1 in display names: "s0_rate" is shown as "Slot 1 Rate".
// Neither builder checks its range.
juce::String slotParamId (int slot, const char* suffix) { return "s" + juce::String (slot) + suffix; }
juce::String slotKnobId (int slot, int knob) { return "s" + juce::String (slot) + "_k" + juce::String (knob); }

// Built once, on the first call, which allocates; later calls return a reference to the same
// array.
const juce::StringArray& slotSuffixes()
{
    static const juce::StringArray suffixes { "_phony", "_model", "_on",    "_level",  "_k0",    "_k1",    "_k2",   "_k3",
                                              "_k4",    "_k5",    "_k6",    "_k7",     "_rate",  "_phrase", "_rhythm", "_jitter",
                                              "_swing", "_attack", "_decay", "_dur",   "_pop",   "_spread", "_dist", "_div",
                                              "_sync",  "_elev",  "_para",  "_drawp",  "_drawa", "_drawd" };
    return suffixes;
}

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// Step and skew come before the default, and all are plain floats, so swapped arguments still
// compile. A skew below 1 gives the low end more travel: Rate at mid-travel is 0.02 + 23.98 *
// 0.5^(1 / 0.35), about 3.3 rather than 12.
void addFloat (Layout& layout, const juce::String& id, const juce::String& name, float lo, float hi, float step,
               float skew, float def)
{
    // The 1 is JUCE's parameter version hint, which Audio Unit builds use to keep parameter order
    // stable when later additions carry a higher hint.
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                             juce::NormalisableRange<float> (lo, hi, step, skew), def));
}

void addInt (Layout& layout, const juce::String& id, const juce::String& name, int lo, int hi, int def)
{
    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { id, 1 }, name, lo, hi, def));
}

void addBool (Layout& layout, const juce::String& id, const juce::String& name, bool def)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, def));
}

void addChoice (Layout& layout, const juce::String& id, const juce::String& name, const juce::StringArray& items,
                int def)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, items, def));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createFernhollowParameterLayout()
{
    Layout layout;
    // Creation order is host order, so a new slot parameter in the middle shifts the index of
    // everything after it.
    for (int n = 0; n < numSlots; ++n)
    {
        const juce::String prefix = "Slot " + juce::String (n + 1);
        auto id = [n] (const char* suffix) { return slotParamId (n, suffix); };
        // The slot number doubles as the default choice, so the three slots start in three
        // different classes. This relies on numSlots not exceeding the three items.
        addChoice (layout, id ("_phony"), prefix + " Class", { "Biophony", "Geophony", "Anthrophony" }, n);
        // The range fits the largest class, ten models. Smaller classes rely on clampModelIndex: 9
        // in a class of seven becomes 6.
        addInt (layout, id ("_model"), prefix + " Model", 0, 9, 0);
        addBool (layout, id ("_on"), prefix + " On", true);
        addFloat (layout, id ("_level"), prefix + " Level", 0.0f, 1.5f, 0.001f, 0.45f, 0.8f);
        // Names stay generic because the meaning of a knob depends on the chosen model's
        // knobNames.
        for (int m = 0; m < 8; ++m)
            addFloat (layout, slotKnobId (n, m), prefix + " P" + juce::String (m + 1), 0.0f, 1.0f, 0.001f, 1.0f, 0.5f);
        addFloat (layout, id ("_rate"), prefix + " Rate", 0.02f, 24.0f, 0.001f, 0.35f, 1.5f);
        addFloat (layout, id ("_phrase"), prefix + " Phrase", 1.0f, 64.0f, 0.01f, 0.5f, 1.0f);
        addFloat (layout, id ("_rhythm"), prefix + " Rhythm", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f);
        addFloat (layout, id ("_jitter"), prefix + " Jitter", 0.0f, 1.0f, 0.001f, 1.0f, 0.25f);
        addFloat (layout, id ("_swing"), prefix + " Swing", -0.5f, 0.5f, 0.001f, 1.0f, 0.0f);
        addFloat (layout, id ("_attack"), prefix + " Attack", 0.0f, 1.0f, 0.001f, 0.5f, 0.08f);
        addFloat (layout, id ("_decay"), prefix + " Decay", 0.0f, 1.0f, 0.001f, 0.5f, 0.35f);
        addFloat (layout, id ("_dur"), prefix + " Duration", 0.02f, 4.0f, 0.001f, 0.5f, 0.5f);
        addInt (layout, id ("_pop"), prefix + " Population", 1, 48, 10);
        addFloat (layout, id ("_spread"), prefix + " Spread", 0.0f, 1.0f, 0.001f, 1.0f, 0.6f);
        addFloat (layout, id ("_dist"), prefix + " Distance", 0.0f, 1.0f, 0.001f, 1.0f, 0.35f);
        addFloat (layout, id ("_div"), prefix + " Diversity", 0.0f, 1.0f, 0.001f, 1.0f, 0.35f);
        addFloat (layout, id ("_sync"), prefix + " Synchrony", 0.0f, 1.0f, 0.001f, 1.0f, 0.3f);
        addFloat (layout, id ("_elev"), prefix + " Elevation", 0.02f, 30.0f, 0.01f, 0.4f, 0.15f);
        addFloat (layout, id ("_para"), prefix + " Parallax", 0.05f, 1.0f, 0.001f, 1.0f, 0.5f);
        addBool (layout, id ("_drawp"), prefix + " Draw Pitch", false);
        addBool (layout, id ("_drawa"), prefix + " Draw Amp", false);
        addFloat (layout, id ("_drawd"), prefix + " Draw Depth", 0.0f, 1.0f, 0.001f, 1.0f, 0.5f);
    }
    // Scene ids carry no slot prefix, and their order matches the declarations in ids.
    addFloat (layout, ids::temperature, "Temperature", -5.0f, 42.0f, 0.1f, 1.0f, 22.0f);
    addFloat (layout, ids::humidity, "Humidity", 0.0f, 1.0f, 0.001f, 1.0f, 0.5f);
    addFloat (layout, ids::timeOfDay, "Time of Day", 0.0f, 1.0f, 0.001f, 1.0f, 0.75f);
    addFloat (layout, ids::niche, "Niche", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f);
    addFloat (layout, ids::weather, "Weather", 0.0f, 1.0f, 0.001f, 1.0f, 0.45f);
    addFloat (layout, ids::habSize, "Habitat Size", 0.0f, 1.0f, 0.001f, 1.0f, 0.5f);
    addFloat (layout, ids::habDamping, "Habitat Damping", 0.0f, 1.0f, 0.001f, 1.0f, 0.65f);
    addFloat (layout, ids::habMix, "Habitat Mix", 0.0f, 1.0f, 0.001f, 1.0f, 0.2f);
    // The default is an index into the list, so 1 selects "Gated".
    addChoice (layout, ids::midiMode, "MIDI Mode", { "Free Run", "Gated", "Gated + Pitch" }, 1);
    addFloat (layout, ids::midiAttack, "Note Attack", 0.001f, 8.0f, 0.001f, 0.35f, 0.35f);
    addFloat (layout, ids::midiRelease, "Note Release", 0.005f, 20.0f, 0.001f, 0.35f, 1.6f);
    addFloat (layout, ids::midiVelocity, "Velocity", 0.0f, 1.0f, 0.001f, 1.0f, 0.4f);
    addInt (layout, ids::midiRoot, "Root Note", 0, 127, 60);
    addFloat (layout, ids::midiPitchAmount, "Pitch Amount", 0.0f, 1.0f, 0.001f, 1.0f, 1.0f);
    // With a linear 0 to 2 range, the default of 1 sits at mid-travel, as it does for Width.
    addFloat (layout, ids::output, "Output", 0.0f, 2.0f, 0.001f, 1.0f, 1.0f);
    addFloat (layout, ids::width, "Width", 0.0f, 2.0f, 0.001f, 1.0f, 1.0f);
    return layout;
}
} // namespace brvl_fernhollow
