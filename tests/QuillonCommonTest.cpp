// The pieces of Quillon's processor that stand on their own: the placed host
// parameters, the records' defaults and the start of a note on a voice.

#include "hosted/quillon/QuillonCommon.h"

#include <gtest/gtest.h>

using namespace brvl_quillon;

namespace
{
// Builds a throwaway parameter that matters only for its id. The 0 to 1 range and zero default are
// fillers, since the ordering test compares ids alone.
std::unique_ptr<juce::RangedAudioParameter> anchor (const char* id)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 0 }, id,
                                                        juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f);
}

juce::StringArray idsOf (const std::vector<std::unique_ptr<juce::RangedAudioParameter>>& layout)
{
    juce::StringArray ids;
    for (const auto& p : layout)
        ids.add (p->getParameterID());
    return ids;
}
} // namespace

// Eleven anchors go in and 26 ids come out, so 15 parameters are placed. One anchor can take
// several followers in a fixed order, as oscEngine takes four, while others such as jumpProb and
// keytrack take none. The whole list is compared, so a changed order fails as surely as a missing
// id.
TEST (QuillonCommon, PlacedParametersLandAfterTheirAnchors)
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> layout;
    for (const char* id : { "scanStyle", "noiseFreq", "jumpProb", "evoBPhaseOff", "keytrack", "panB", "quilN", "arpOn",
                            "bendRange", "fxVariation", "oscEngine" })
        layout.push_back (anchor (id));
    insertQuillonPlacedParameters (layout);
    const juce::StringArray expected { "scanStyle",       "scanStyleB", "noiseFreq",   "noiseQ",       "noiseFilterType",
                                       "jumpProb",        "evoBPhaseOff", "evoPhaseOff", "evoSlew",    "evoSlewB",
                                       "keytrack",        "panB",       "filterKeytrack", "filterType", "quilN",
                                       "quilNDest",       "arpOn",      "bendRange",   "fxAlgo",       "revVariation",
                                       "fxVariation",     "oscEngine",  "gritVintage", "genFrames",    "genUnpitched",
                                       "genArchetype" };
    EXPECT_EQ (idsOf (layout), expected);

    // Without its anchors a parameter still joins the layout, at the end.
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> bare;
    insertQuillonPlacedParameters (bare);
    // The same 15 as above: 26 expected ids less the 11 anchors.
    EXPECT_EQ (bare.size(), 15u);
}

TEST (QuillonCommon, PlacedParametersHoldTheirDefaultsAndSteps)
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> layout;
    insertQuillonPlacedParameters (layout);
    // The map borrows raw pointers, so layout has to keep owning the parameters for as long as
    // byId is used.
    std::map<juce::String, juce::RangedAudioParameter*> byId;
    for (auto& p : layout)
        byId[p->getParameterID()] = p.get();

    // getDefaultValue returns a normalised 0 to 1 value, so it is converted back to the
    // parameter's own units before comparing. An unknown id makes at() throw instead of inserting
    // a null entry.
    const auto value = [&] (const char* id) {
        auto* p = byId.at (id);
        return p->convertFrom0to1 (p->getDefaultValue());
    };
    const struct
    {
        const char* id;
        float defaultValue;
    } defaults[] = { { "revVariation", 3.0f }, { "gritVintage", 1.0f }, { "genFrames", 32.0f }, { "noiseQ", 0.7f },
                     { "evoSlew", 4.0f },      { "evoSlewB", 4.0f },    { "fxAlgo", 0.0f },     { "genUnpitched", 0.0f },
                     { "quilNDest", 0.0f },    { "filterKeytrack", 0.0f } };
    for (const auto& d : defaults)
        EXPECT_NEAR (value (d.id), d.defaultValue, 1.0e-5f) << d.id;

    auto* frames = byId.at ("genFrames");
    // The trip through the normalised range snaps to whole steps, so 37.4 comes back as exactly
    // 37.
    EXPECT_EQ (frames->convertFrom0to1 (frames->convertTo0to1 (37.4f)), 37.0f);
    // A choice parameter spreads its indices evenly over 0 to 1, so with 41 entries one step is
    // 1/40. Changing the count shifts which entry a stored normalised value selects.
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (byId.at ("fxAlgo"))->choices.size(), 41);
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (byId.at ("genArchetype"))->choices.size(), 13);
    EXPECT_EQ (byId.at ("quilNDest")->getName (64), "N Destination");
    EXPECT_EQ (juce::String (quillonProcessorName), "Quillon Transwave Engine");
}

TEST (QuillonCommon, RecordsStartAtTheirDefaults)
{
    SoundLayer layer;
    EXPECT_EQ (SoundLayer::valueIds().size(), 90u);
    const struct
    {
        const char* id;
        float value;
    } nonZero[] = { { "evoSlew", 4.0f },     { "evoSlewB", 4.0f },     { "noiseRate", 1.0f },    { "ampVelAmt", 0.6f },
                    { "oscAOn", 1.0f },      { "oscBOn", 1.0f },       { "waveModSrcA", 2.0f },  { "waveModSrcB", 2.0f },
                    { "pitchModSrcA", 2.0f }, { "pitchModSrcB", 2.0f }, { "filtModSrcA", 2.0f }, { "filtModSrcB", 2.0f } };
    // Counting the non-zero values covers the rest of the array: if exactly 12 are non-zero and
    // the 12 listed ids match, every other value is zero.
    int nonZeroCount = 0;
    for (float v : layer.values)
        nonZeroCount += v != 0.0f ? 1 : 0;
    EXPECT_EQ (nonZeroCount, 12);
    for (const auto& n : nonZero)
        EXPECT_EQ (layer.values[SoundLayer::indexOf (n.id)], n.value) << n.id;
    // An unknown id gives -1, so a caller has to check the result before using it as an index.
    EXPECT_EQ (SoundLayer::indexOf ("nope"), -1);
    EXPECT_FALSE (layer.on);
    EXPECT_EQ (layer.highKey, 127);
    EXPECT_EQ (layer.level, 1.0f);

    WaveSlot slot;
    EXPECT_FALSE (slot.hasData);
    // An empty slot still points at a valid, empty frames container, so it can be dereferenced
    // without a null check.
    EXPECT_TRUE (slot.frames->empty());
    EXPECT_EQ (slot.genArchetype, -1);
    EXPECT_EQ (slot.genFrames, 32);
    // The result fits 3 * 2 + 1, two neighbouring slots for each first argument.
    EXPECT_EQ (waveSlotIndex (3, 1), 7);
}

TEST (QuillonCommon, VoiceStartResetsOrKeepsByLegatoAndGlide)
{
    QuillonVoiceState v;
    EXPECT_FALSE (v.active);
    v.start (69, 0.8f, 0.0, 0.0f, 1.0f, true, 0.3f, false);
    EXPECT_TRUE (v.active);
    // Note 69 is 440 Hz. With a glide time of zero the voice starts on its target, so
    // glideProgress is already 1.
    EXPECT_DOUBLE_EQ (v.currentFrequency, 440.0);
    EXPECT_EQ (v.glideProgress, 1.0);
    EXPECT_EQ (v.curvePhase[0], 0.3f);
    EXPECT_EQ (v.curvePhase[1], 0.3f);
    // Velocity 0.8 times the amount 1.0.
    EXPECT_EQ (v.velocityToFrame, 0.8f);
    for (const auto& e : v.envelopes)
    {
        EXPECT_EQ (e.stage, 1);
        EXPECT_EQ (e.level, 0.0f);
    }

    // Legato: only note, velocity, pitch and glide move.
    v.envelopes[0] = { 2, 0.7f, 10 };
    // Stage 2 and phase 0.55 differ from what a fresh start would write, 1 and 0.0, so an unwanted
    // reset would show.
    v.curvePhase[0] = 0.55f;
    v.start (81, 0.4f, 440.0, 0.2f, 0.0f, false, 0.0f, true);
    EXPECT_EQ (v.note, 81);
    EXPECT_EQ (v.velocity, 0.4f);
    EXPECT_EQ (v.envelopes[0].stage, 2);
    EXPECT_EQ (v.curvePhase[0], 0.55f);
    // Recomputing from velocity 0.4 and amount 0.0 would give 0, so 0.8 shows the first note's
    // value was kept.
    EXPECT_EQ (v.velocityToFrame, 0.8f);
    // Note 81 is an octave above 69, so the target doubles to 880 while the current pitch waits at
    // the 440 passed in, with the 0.2 s glide still to run.
    EXPECT_DOUBLE_EQ (v.targetFrequency, 880.0);
    EXPECT_DOUBLE_EQ (v.currentFrequency, 440.0);
    EXPECT_EQ (v.glideProgress, 0.0);

    // A glide of 1 ms or less jumps.
    v.start (57, 1.0f, 440.0, 0.001f, 0.0f, false, 0.0f, false);
    // Note 57 is an octave below 69. The 440 passed in is ignored because 0.001 s sits right on
    // the limit.
    EXPECT_DOUBLE_EQ (v.currentFrequency, 220.0);
    // This start is not legato, so the 0.55 left by the previous note is replaced.
    EXPECT_EQ (v.curvePhase[0], 0.0f);
}
