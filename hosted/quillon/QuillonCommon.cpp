/*
 * Supplies the fixed tables of the synth and the start of a voice. The name lists feed the choice
 * parameters, which are described as records and then inserted one by one into an existing
 * parameter layout, each behind a named neighbour. SoundLayer keeps its sound as a flat array of
 * floats, and the position of an id in valueIds() is the index of its value.
 * QuillonVoiceState::start sets up a note, either from scratch or as a legato change of pitch.
 */
#include "hosted/quillon/QuillonCommon.h"

namespace brvl_quillon
{
// The position of a name is the parameter's value, so reordering changes what a stored choice
// means. Adding a name also shifts the normalised values: with 41 names, "Pitch Detune" at index
// 30 is 30 / 40 = 0.75, but with 42 names 0.75 gives 30.75 and rounds to index 31.
const juce::StringArray& insertEffectNames()
{
    static const juce::StringArray names {
        "Parametric EQ",        "Hall Reverb",         "Large Room",          "Small Room",
        "Large Plate",          "Small Plate",         "Non Linear Rev 1",    "Non Linear Rev 2",
        "Gated Reverb",         "Stereo Chorus",       "8 Voice Chorus",      "Reverb > Chorus",
        "Reverb > Flanger",     "Reverb > Phaser",     "Chorus > Reverb",     "Flanger > Reverb",
        "Phaser > Reverb",      "EQ > Reverb",         "Spinner > Reverb",    "DDL > Chorus",
        "DDL > Flanger",        "DDL > Phaser",        "DDL > EQ",            "Multi-tap DDL",
        "Distortion > Chorus",  "Distortion > Flanger", "Distortion > Phaser", "Distortion > Autowah",
        "ResVCF > DDL",         "Dist > VCF > DDL",    "Pitch Detune",        "Chatter Box",
        "Formant Morph",        "Rotary Speaker",      "Tunable Speaker",     "Guitar Amp",
        "Dist > DDL > Tremolo", "Comp > DDL > Tremolo", "EQ > Comp > Gate",   "EQ Cho DDL",
        "Vocoder",
    };
    return names;
}

// defaultReverbVariation is an index into this list and has to stay within 0 to 7.
const juce::StringArray& reverbVariationNames()
{
    static const juce::StringArray names { "Smooth Plate", "Large Hall",  "Small Hall", "Big Room",
                                           "Small Room",   "Reflections", "Bright",     "Huge Place" };
    return names;
}

// SoundLayer also has a "filterType" value, where a choice is held as a float like all the others.
const juce::StringArray& filterTypeNames()
{
    static const juce::StringArray names { "LP 4-pole", "Band Pass", "High Pass" };
    return names;
}

// Kept apart from filterTypeNames because the first entry reads differently; the order of the
// three kinds is the same.
const juce::StringArray& noiseFilterTypeNames()
{
    static const juce::StringArray names { "Low Pass", "Band Pass", "High Pass" };
    return names;
}

const juce::StringArray& scanStyleNames()
{
    static const juce::StringArray names { "Forward", "Fwd Stay", "Back & Forth", "Bwd Stay", "Backward" };
    return names;
}

const juce::StringArray& nDestinationNames()
{
    static const juce::StringArray names { "Reverb Wet", "Evo Time", "Resonance", "Ring Mod", "Chorus Depth" };
    return names;
}

// Index 0, "Auto", is the default of the "genArchetype" parameter.
const juce::StringArray& archetypeNames()
{
    static const juce::StringArray names { "Auto",          "Resonant Sweep", "Formant",         "Bell Stack",
                                           "Analog Smooth", "Unrelated",      "Hollow",          "Comb Groove",
                                           "Organ Drawbar", "Metallic Sweep", "Inharmonic Bell", "Spectral Grit",
                                           "Vocal Morph" };
    return names;
}

//==============================================================================
namespace
{
// Returns a recipe, not a parameter: each call of the stored function makes a new one, so the same
// table can serve several layouts. The function keeps copies of the id and name pointers, not of
// the text, so pass string literals or other text that outlives the table.
PlacedParameter floatParam (const char* id, const char* name, float start, float end, float step, float def,
                            const char* after)
{
    return { id, after, [=] {
                return std::unique_ptr<juce::RangedAudioParameter> (std::make_unique<juce::AudioParameterFloat> (
                    juce::ParameterID { id, 0 }, name, juce::NormalisableRange<float> (start, end, step), def));
            } };
}

// Takes the function that returns the names, not the list itself; it is called only when the
// parameter is made.
PlacedParameter choiceParam (const char* id, const char* name, const juce::StringArray& (*choices)(), int def,
                             const char* after)
{
    return { id, after, [=] {
                return std::unique_ptr<juce::RangedAudioParameter> (
                    std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 0 }, name, choices(), def));
            } };
}

PlacedParameter boolParam (const char* id, const char* name, bool def, const char* after)
{
    return { id, after, [=] {
                return std::unique_ptr<juce::RangedAudioParameter> (
                    std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 0 }, name, def));
            } };
}
} // namespace

// The order matters, because an entry may be placed behind one inserted before it. "noiseQ" goes
// after "noiseFreq" and "noiseFilterType" after "noiseQ", which gives noiseFreq, noiseQ,
// noiseFilterType; were the last two swapped here, "noiseFilterType" would not find its neighbour
// and would land at the end of the layout.
const std::vector<PlacedParameter>& quillonPlacedParameters()
{
    static const std::vector<PlacedParameter> params {
        choiceParam ("scanStyleB", "Scan Style Osc B", scanStyleNames, 0, "scanStyle"),
        floatParam ("noiseQ", "Noise Filter Reso", 0.3f, 12.0f, 0.01f, 0.7f, "noiseFreq"),
        choiceParam ("noiseFilterType", "Noise Filter Type", noiseFilterTypeNames, 0, "noiseQ"),
        floatParam ("evoPhaseOff", "Osc A Curve Phase Offset", 0.0f, 1.0f, 0.001f, 0.0f, "evoBPhaseOff"),
        floatParam ("evoSlew", "Osc A Curve Slew ms", 0.0f, 10.0f, 0.01f, 4.0f, "evoPhaseOff"),
        floatParam ("evoSlewB", "Osc B Curve Slew ms", 0.0f, 10.0f, 0.01f, 4.0f, "evoSlew"),
        floatParam ("filterKeytrack", "Filter Keytrack", -1.0f, 1.0f, 0.001f, 0.0f, "panB"),
        choiceParam ("filterType", "Filter Type", filterTypeNames, 0, "filterKeytrack"),
        choiceParam ("quilNDest", "N Destination", nDestinationNames, 0, "quilN"),
        choiceParam ("fxAlgo", "Insert Effect", insertEffectNames, 0, "bendRange"),
        choiceParam ("revVariation", "Reverb Variation", reverbVariationNames, defaultReverbVariation, "fxAlgo"),
        boolParam ("gritVintage", "GRIT Forces Vintage", true, "oscEngine"),
        floatParam ("genFrames", "Generate Frames", 4.0f, 256.0f, 1.0f, 32.0f, "gritVintage"),
        boolParam ("genUnpitched", "Generate: Slice Mode", false, "genFrames"),
        choiceParam ("genArchetype", "Random Archetype", archetypeNames, 0, "genUnpitched"),
    };
    return params;
}

void insertQuillonPlacedParameters (std::vector<std::unique_ptr<juce::RangedAudioParameter>>& layout)
{
    for (const auto& placed : quillonPlacedParameters())
    {
        // Searched afresh for each entry, as an insert can invalidate iterators and earlier
        // entries may be the neighbour wanted now. Empty slots in the layout are passed over.
        auto at = std::find_if (layout.begin(), layout.end(),
                                [&] (const auto& p) { return p != nullptr && p->getParameterID() == placed.placedAfter; });
        // Without its neighbour the parameter is appended, so none is lost. Two entries naming the
        // same neighbour would end up in reverse order, the later one directly behind it.
        layout.insert (at == layout.end() ? layout.end() : at + 1, placed.create());
    }
}

//==============================================================================
const std::array<const char*, SoundLayer::numValues>& SoundLayer::valueIds()
{
    // The position here is the index into a layer's values: "attack" is 0, "decay" is 3. Too many
    // ids for numValues won't compile, but too few do and leave null pointers at the end, so
    // change the count together with the list.
    static constexpr std::array<const char*, numValues> ids {
        "attack",       "attack2",      "bitCrush",     "decay",        "decay2",       "detune",
        "evoBPhaseOff", "evoPhaseOff",  "evoSlew",      "evoSlewB",     "evoLFODepth",  "evoLFORate",
        "evoTime",      "evoTimeB",     "filterAtt",    "filterDec",    "filterEnvAmt", "filterFreq",
        "filterKeytrack", "filterLFODep", "filterQ",    "filterRel",    "filterSus",    "filterType",
        "fineA",        "fineB",        "frameInterp",  "frameSnap",    "glide",        "grit",
        "jumpProb",     "keytrack",     "levelA",       "levelB",       "evoStepped",   "evoSteppedB",
        "evoMode",      "evoModeB",     "scanStyleB",   "lfoShape",     "lfoSpeed",     "lfoSync",
        "noiseRate",    "noiseSync",    "octaveA",      "octaveB",      "oscMix",       "panA",
        "panB",         "pitchEnvAmt",  "pitchEnvDec",  "posLFODepth",  "release",      "release2",
        "ringMod",      "scanStyle",    "spread",       "stereoPhase",  "stereoWidth",  "sustain",
        "sustain2",     "tuneA",        "tuneB",        "twAmt",        "twAtt",        "twDec",
        "twRel",        "twSus",        "twToFilter",   "twVelAmt",     "ampVelAmt",    "uniDetune",
        "waveModA",     "waveModB",     "waveStartA",   "waveStartB",   "wtSmooth",     "wtSmoothB",
        "oscAOn",       "oscBOn",       "waveModSrcA",  "waveModSrcB",  "pitchModSrcA", "pitchModSrcB",
        "pitchModAmtA", "pitchModAmtB", "filtModSrcA",  "filtModSrcB",  "filtModAmtA",  "filtModAmtB",
    };
    return ids;
}

// A plain search from the front with an exact, case-sensitive match. An unknown id gives -1, which
// callers must check before using it as an index.
int SoundLayer::indexOf (const juce::String& id) noexcept
{
    const auto& ids = valueIds();
    for (int i = 0; i < numValues; ++i)
        if (id == ids[(size_t) i])
            return i;
    return -1;
}

SoundLayer::SoundLayer()
{
    // Everything starts at zero, so only the values with another default are set below.
    std::fill (std::begin (values), std::end (values), 0.0f);
    // The index is used unchecked, so every id passed to it must be in valueIds().
    const auto set = [this] (const char* id, float v) { values[indexOf (id)] = v; };
    // The same 4 ms that quillonPlacedParameters() gives as the default of the two slew
    // parameters.
    set ("evoSlew", 4.0f);
    set ("evoSlewB", 4.0f);
    set ("noiseRate", 1.0f);
    set ("ampVelAmt", 0.6f);
    set ("oscAOn", 1.0f);
    set ("oscBOn", 1.0f);
    // Source 2 is the LFO.
    for (const auto* id : { "waveModSrcA", "waveModSrcB", "pitchModSrcA", "pitchModSrcB", "filtModSrcA", "filtModSrcB" })
        set (id, 2.0f);
}

//==============================================================================
void QuillonVoiceState::start (int newNote, float newVelocity, double glideFromHz, float newGlideTime,
                               float velToFrameFactor, bool carryPhase, float carriedPhase, bool legato) noexcept
{
    // These three are set for every start; a legato start otherwise changes only the pitch and
    // glide fields further down.
    velocity = newVelocity;
    note = newNote;
    active = true;
    if (! legato)
    {
        // A legato note skips this whole block, so its envelopes, oscillator phases and curves run
        // on from the previous note without a restart.
        for (auto& e : envelopes)
            e = { 1, 0.0f, 0 };
        noteFactor = 1.0f;
        accumulators[0] = accumulators[1] = 0.0;
        // A carried phase is used only if it is a finite number; otherwise both curves start at 0,
        // so a NaN or infinity can't pass into the new note.
        const float phase = carryPhase && std::isfinite (carriedPhase) ? carriedPhase : 0.0f;
        for (int k = 0; k < 2; ++k)
        {
            curvePhase[k] = phase;
            curveDirection[k] = 1;
            curveFinished[k] = false;
        }
        // Fixed at the start of a note that isn't legato: velocity 0.5 with a factor of 0.4 gives
        // 0.2. A legato note keeps the old result even though its velocity has changed.
        velocityToFrame = velocity * velToFrameFactor;
        noteFlags = 0;
        noteCounter = 0;
    }
    // Equal temperament around note 69 at 440 Hz, with 12 notes to the octave: note 57 gives 440 *
    // 2^-1 = 220 Hz, note 81 gives 880 Hz.
    targetFrequency = 440.0 * std::pow (2.0, (newNote - 69) / 12.0);
    glideTime = newGlideTime;
    // A glide needs a start frequency above zero and a time above 0.001. Going from 220 Hz to note
    // 69, the voice starts at 220 with progress 0 and a target of 440; without a glide it starts
    // at 440 with progress 1, which marks the glide as done. This holds for legato notes too.
    if (glideFromHz > 0.0 && newGlideTime > 0.001f)
    {
        currentFrequency = glideFromHz;
        glideProgress = 0.0;
    }
    else
    {
        currentFrequency = targetFrequency;
        glideProgress = 1.0;
    }
}
} // namespace brvl_quillon
