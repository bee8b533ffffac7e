/*
 * Declares the host parameters to JUCE and supplies the choice texts and defaults of the selectors
 * among them. createParameterLayout, choicesForParameter and wavetableChoiceNames take their texts
 * from the one ChoiceLists that lists() builds on first use, and defaultChoiceIndex gives each
 * selector its starting position. The ids are plain strings repeated in the id table, the lookups
 * and the layout, so a new or renamed selector has to be changed in all of them. The lookups
 * return references into static data that nothing here modifies once it is built.
 */
#include "hosted/stormhold/processor/ParameterLayout.h"

#include "hosted/stormhold/engine/Patch.h"
#include "hosted/stormhold/engine/Wavetable.h"

namespace brvl_stormhold
{
namespace
{
// A text's position in its list is the value the parameter takes, and that index is what a saved
// parameter tree holds. Inserting or reordering texts therefore changes what saved sounds select.
// Even an appended text shifts the normalised value hosts automate: entry 2 of 9 insert types sits
// at 2/8 = 0.25, but at 2/9 once there are ten.
struct ChoiceLists
{
    // `none` stays empty on purpose: choicesForParameter needs something to return by reference
    // for an id without choices.
    juce::StringArray wavetables, oscModes, oscTargets, filterTargets, noiseTypes, feedbackSources, filterTypes,
        insertTypes, insertPositions, effectTypes, bypassSources, bypassTargets, voiceModes, triggers, modTypes, none;
};

const ChoiceLists& lists()
{
    // A function-local static is initialised once even if several threads arrive together, and it
    // lives until the program ends, so the references handed out by the lookups stay valid.
    static const ChoiceLists l = [] {
        ChoiceLists c;
        // Kept in slot order, so that a chosen index is also the number of the wavetable slot.
        for (const auto& slot : stormhold::wavetableNames())
            c.wavetables.add (slot.shortName);
        c.oscModes = { "Spectrum", "Bend +", "Bend -/+", "Bend -", "Formant" };
        c.oscTargets = { "Off", "Osc 1", "Osc 2", "Osc 3" };
        c.filterTargets = { "Off", "Filter 1", "Filter 2" };
        c.noiseTypes = { "White", "Bright", "Brown", "Tape", "Metal", "Amp", "Paper", "Power", "Pipe", "Hi-Metal", "Murmur", "Alu" };
        c.feedbackSources = { "Off", "Post F1", "Post F2", "Pre Amp", "Post Amp" };
        c.filterTypes = { "None", "Lowpass 4", "Lowpass 2", "Highpass 4", "Highpass 2", "Allpass", "Double Notch",
                          "Bandpass", "Bandreject", "Scream", "Daft", "Comb", "Acid" };
        c.insertTypes = { "None", "Delay", "Sample & Hold", "Bitcrusher", "Frequency Shifter", "HP/LP", "Sine Shaper",
                          "Parabolic Shaper", "Clipper" };
        c.insertPositions = { "Off", "Pre F1", "Pre F2", "Post F1", "Serial", "Post F2", "Feedback Loop", "Pre Amp" };
        c.effectTypes = { "None",      "Reverb",      "Reverb Small", "Flanger +",      "Flanger + Mono",  "Flanger -",
                          "Flanger - Mono", "Chorus", "Chorus Mono",  "Chorus Ensemble", "Phaser",         "Phaser Mono",
                          "Delay Sync", "Delay Short", "Dimension",   "Classic Tube",   "Tube Tube",       "Bright Tube" };
        c.bypassSources = { "Osc 1", "Osc 2", "Osc 3", "Noise" };
        c.bypassTargets = { "before FX 1", "before FX 2", "before EQ" };
        c.voiceModes = { "Polyphonic", "Monophonic", "Mono Rotate" };
        c.triggers = { "Always", "Legato", "Legato Trill" };
        c.modTypes = { "LFO", "Stepper", "Performer" };
        return c;
    }();
    return l;
}
} // namespace

const std::array<const char*, numNamedParameters>& namedParameterIds()
{
    // This order differs from the one createParameterLayout adds parameters in: here wt1, wt2, wt3
    // come first, there wt1 is followed by mode1 and osc1On. Code that joins the two has to go by
    // id, not by position.
    static const std::array<const char*, numNamedParameters> ids {
        "wt1",      "wt2",      "wt3",      "mode1",      "mode2",    "mode3",      "osc1On",     "osc2On",
        "osc3On",   "modOscOn", "rmT",      "pmT",        "posT",     "fmT",        "noiseOn",    "noiseType",
        "fbOn",     "fbPos",    "f1On",     "f1Type",     "f2On",     "f2Type",     "i1On",       "i1Type",
        "i1Pos",    "i2On",     "i2Type",   "i2Pos",      "fx1On",    "fx1Type",    "fx2On",      "fx2Type",
        "ampOn",    "eqOn",     "bypassOn", "bypassSrc",  "bypassTgt", "voices",    "unison",     "uniPitchOn",
        "uniWtOn",  "uniPanOn", "voiceMode", "trigger",   "vibMono",  "mod5Type",   "mod6Type",   "mod7Type",
        "mod8Type",
    };
    return ids;
}

juce::String knobParameterId (int index) { return "k" + juce::String (index); }

const juce::StringArray& wavetableChoiceNames() { return lists().wavetables; }

const juce::StringArray& choicesForParameter (const juce::String& id)
{
    const auto& l = lists();
    if (id.startsWith ("wt"))
        return l.wavetables;
    // "mod5Type" does not begin with "mode", so the modulator selectors pass this test and reach
    // the last one below.
    if (id.startsWith ("mode"))
        return l.oscModes;
    if (id == "rmT" || id == "pmT" || id == "posT")
        return l.oscTargets;
    if (id == "fmT")
        return l.filterTargets;
    if (id == "noiseType")
        return l.noiseTypes;
    if (id == "fbPos")
        return l.feedbackSources;
    if (id == "f1Type" || id == "f2Type")
        return l.filterTypes;
    if (id == "i1Type" || id == "i2Type")
        return l.insertTypes;
    if (id == "i1Pos" || id == "i2Pos")
        return l.insertPositions;
    if (id == "fx1Type" || id == "fx2Type")
        return l.effectTypes;
    if (id == "bypassSrc")
        return l.bypassSources;
    if (id == "bypassTgt")
        return l.bypassTargets;
    if (id == "voiceMode")
        return l.voiceModes;
    if (id == "trigger")
        return l.triggers;
    // Both ends are tested because "modOscOn" shares the prefix but is a switch; it falls through
    // to the empty list.
    if (id.startsWith ("mod") && id.endsWith ("Type"))
        return l.modTypes;
    return l.none;
}

// Gives a position in the list choicesForParameter returns for the same id, so the two have to be
// changed together. For example "fbPos" gives 4, "Post Amp", and "i2Pos" gives 7, "Pre Amp". Ids
// not named here start at the first entry.
int defaultChoiceIndex (const juce::String& id)
{
    if (id.startsWith ("wt"))
        return 2;
    if (id == "fbPos")
        return 4;
    if (id == "i1Pos")
        return 3;
    if (id == "i2Pos")
        return 7;
    if (id == "mod8Type")
        return 1;
    return 0;
}

void addBoolParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& id,
                       const juce::String& name, bool defaultValue)
{
    // The 1 is JUCE's parameter version hint, which Audio Unit builds use to order parameters.
    // Existing parameters keep theirs; one added in a later release takes a higher number, so that
    // the old order holds.
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID (id, 1), name, defaultValue));
}

void addChoiceParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& id,
                         const juce::String& name, const juce::StringArray& choices, int defaultIndex)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID (id, 1), name, choices, defaultIndex));
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The knobs all run from 0 to 1 here; turning that position into a musical value is left to
    // the engine. With the 49 named parameters they make up the documented 186, which leaves 137
    // knobs.
    for (int i = 0; i < stormhold::numKnobs; ++i)
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID (knobParameterId (i), 1),
                                                                 stormhold::knobName (i), juce::NormalisableRange<float> (0.0f, 1.0f),
                                                                 stormhold::knobDefault (i)));

    const auto& l = lists();
    // Looks the default up by id, so a selector added through this helper cannot disagree with
    // defaultChoiceIndex.
    auto choice = [&] (const juce::String& id, const juce::String& name, const juce::StringArray& choices) {
        addChoiceParameter (layout, id, name, choices, defaultChoiceIndex (id));
    };
    for (int n = 1; n <= 3; ++n)
    {
        const juce::String osc = "Osc " + juce::String (n);
        choice ("wt" + juce::String (n), osc + " Wavetable", l.wavetables);
        choice ("mode" + juce::String (n), osc + " Mode", l.oscModes);
        addBoolParameter (layout, "osc" + juce::String (n) + "On", osc + " On", true);
    }
    addBoolParameter (layout, "modOscOn", "Mod Osc On", true);
    choice ("rmT", "Ring Mod Target", l.oscTargets);
    choice ("pmT", "Phase Mod Target", l.oscTargets);
    choice ("posT", "Position Mod Target", l.oscTargets);
    choice ("fmT", "Filter FM Target", l.filterTargets);
    addBoolParameter (layout, "noiseOn", "Noise On", true);
    choice ("noiseType", "Noise Type", l.noiseTypes);
    addBoolParameter (layout, "fbOn", "Feedback On", true);
    choice ("fbPos", "Feedback Source", l.feedbackSources);
    addBoolParameter (layout, "f1On", "Filter 1 On", true);
    choice ("f1Type", "Filter 1 Type", l.filterTypes);
    addBoolParameter (layout, "f2On", "Filter 2 On", true);
    choice ("f2Type", "Filter 2 Type", l.filterTypes);
    addBoolParameter (layout, "i1On", "Insert 1 On", true);
    choice ("i1Type", "Insert 1 Type", l.insertTypes);
    choice ("i1Pos", "Insert 1 Position", l.insertPositions);
    addBoolParameter (layout, "i2On", "Insert 2 On", true);
    choice ("i2Type", "Insert 2 Type", l.insertTypes);
    choice ("i2Pos", "Insert 2 Position", l.insertPositions);
    addBoolParameter (layout, "fx1On", "FX 1 On", true);
    choice ("fx1Type", "FX 1 Type", l.effectTypes);
    addBoolParameter (layout, "fx2On", "FX 2 On", true);
    choice ("fx2Type", "FX 2 Type", l.effectTypes);
    addBoolParameter (layout, "ampOn", "Amp On", true);
    addBoolParameter (layout, "eqOn", "EQ On", false);
    addBoolParameter (layout, "bypassOn", "Bypass On", true);
    choice ("bypassSrc", "Bypass Source", l.bypassSources);
    choice ("bypassTgt", "Bypass Target", l.bypassTargets);
    // The two counts are integer parameters with their own limits, so they have no choice list: 1
    // to 64 voices starting at 16, and 1 to 16 unison starting at 1.
    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID ("voices", 1), "Voices", 1, 64, 16));
    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID ("unison", 1), "Unison", 1, 16, 1));
    addBoolParameter (layout, "uniPitchOn", "Unison Pitch On", false);
    addBoolParameter (layout, "uniWtOn", "Unison Wt On", false);
    addBoolParameter (layout, "uniPanOn", "Unison Pan On", false);
    choice ("voiceMode", "Voice Mode", l.voiceModes);
    choice ("trigger", "Trigger", l.triggers);
    addBoolParameter (layout, "vibMono", "Vibrato Mono", false);
    // Builds "mod5Type" to "mod8Type". The first three start as "LFO" and the last as "Stepper",
    // through defaultChoiceIndex.
    for (int m = 5; m <= 8; ++m)
        choice ("mod" + juce::String (m) + "Type", "Mod " + juce::String (m) + " Type", l.modTypes);
    return layout;
}
} // namespace brvl_stormhold
