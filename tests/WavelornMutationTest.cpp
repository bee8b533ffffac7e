// Wavelorn's Mutate and the explanations of parameters that do nothing: the
// fixed generator, what a mutation leaves alone (switched-off sections,
// neutral values, unused matrix slots), its guards, and the manager's
// mutation of the locked notes or of every key.

#include "WavelornProcessorRig.h"

#include "hosted/wavelorn/model/PatchMutation.h"
#include "hosted/wavelorn/model/PatchParameterLookups.h"
#include "hosted/wavelorn/model/PatchParameterTable.h"

#include <map>

using namespace WavelornProcessorTest;
using namespace brvl_wavelorn;

namespace
{
// The id must exist in the parameter table, because the tests cast the result to size_t and index
// a vector with it without a check.
int row (const char* id) { return findPatchParameterIndex (id); }

// Builds a full patch in table order, one float per parameter definition, so that an index from
// row() addresses the matching value.
std::vector<float> defaults()
{
    std::vector<float> v;
    // A choice is held as its offset from minValue, every other kind as the plain value. A choice
    // with minimum 1 and default 3 would be stored as 2, while a non-choice with the same numbers
    // would stay 3.
    for (const auto& r : getPatchParameterDefs())
        v.push_back ((float) (r.kind == PatchParameterKind::choice ? r.defaultValue - r.minValue : r.defaultValue));
    return v;
}
} // namespace

// getInactiveReason takes a parameter id and a lookup function for the other settings, so this
// table runs without a processor or a patch vector.
TEST (WavelornMutation, InactiveReasonsFollowTheSettingsTheyNeed)
{
    // One question to getInactiveReason: the parameter asked about, the settings it may look up,
    // and the exact text wanted. An empty text means the parameter has an effect with those
    // settings.
    struct Case
    {
        const char* id;
        std::map<juce::String, int> values;
        const char* expected;
    };
    // Many rows come in pairs that sit on either side of a rule. FilterBankPoles, for example, is
    // refused at FilterBankType 8 and accepted at 9, so moving a limit by one type fails a row.
    // The texts are compared whole, so rewording a reason means changing its row too.
    for (const auto& c : std::vector<Case> {
             { "Osc1HypersawDensity", { { "Osc1Mode", 0 } }, "Needs the Multi Saw or a Wavetable model" },
             { "Osc1HypersawDensity", { { "Osc1Mode", 2 } }, "" },
             { "Osc2WaveSelect", { { "Osc2Mode", 1 } }, "Multi Saw is always a saw" },
             { "Osc2WaveSelect", { { "Osc2Mode", 7 } }, "Classic model only - Wavetable models use the Wavetable knobs" },
             { "Osc2WaveSelect", { { "Osc2Mode", 0 } }, "" },
             { "Osc1Shape", { { "Osc1Mode", 3 } }, "" },
             { "Osc1Lfo1Amount", { { "Osc1Mode", 1 } }, "" },
             { "Osc3Semitone", { { "Osc3Mode", 0 } }, "Oscillator 3 is off" },
             { "Osc3Semitone", { { "Osc3Mode", 1 } }, "In Slave mode oscillator 3 follows oscillator 2's pitch" },
             { "Osc3Semitone", { { "Osc3Mode", 2 } }, "" },
             { "ArpeggiatorUserpatternlength", { { "ArpMode", 0 } }, "The arpeggiator is off" },
             { "ArpeggiatorUserpatternlength", { { "ArpMode", 1 }, { "ArpPatternSelct", 3 } },
               "Only for the User pattern (Pattern 0)" },
             { "DelayTime", { { "DelayMode", 0 } }, "Delay mode is Off" },
             { "DelayTime", { { "DelayMode", 1 }, { "DelayClock", 0 } }, "" },
             { "ReverbFeedback", { { "ReverbMode", 0 } }, "Reverb mode is Off" },
             { "ReverbFeedback", { { "ReverbMode", 1 } }, "Feedback reverb modes only" },
             { "ReverbFeedback", { { "ReverbMode", 3 } }, "" },
             { "FilterBankSlope", { { "FilterBankType", 6 } }, "" },
             { "FilterBankSlope", { { "FilterBankType", 10 } }, "XFade types only (Low Pass to High Pass)" },
             { "FilterBankStereoPhase", { { "FilterBankType", 4 } }, "Not used by this type" },
             { "FilterBankStereoPhase", { { "FilterBankType", 3 } }, "" },
             { "CarrierFrequencySpread", { { "VocoderMode", 0 } }, "Vocoder mode is Off" },
             { "Lfo3Rate", { { "Lfo3Clock", 0 } }, "" },
             { "Lfo3Rate", { { "Lfo3Clock", 5 } }, "The LFO is synced to the clock" },
             { "Osc3Volume", { { "Osc3Mode", 0 } }, "Oscillator 3 is off" },
             { "Osc3Detune", { { "Osc3Mode", 2 } }, "" },
             { "UnisonDetune", { { "UnisonMode", 0 } }, "Unison is off" },
             { "UnisonDetune", { { "UnisonMode", 3 } }, "" },
             { "Cutoff2Lfo2Amount", { { "Filter2CutoffLink", 1 } }, "Filter 2 is linked to filter 1 - use the Link Offset" },
             { "Cutoff2", { { "Filter2CutoffLink", 0 } }, "" },
             { "OffsetForFilterlink", { { "Filter2CutoffLink", 0 } }, "Only while filter 2 is linked" },
             { "OffsetForFilterlink", { { "Filter2CutoffLink", 1 } }, "" },
             { "Lfo2AssignAmount", { { "Lfo2AssignDest", 0 } }, "Pick a destination first" },
             { "Lfo1AssignAmount", { { "Lfo1AssignDest", 4 } }, "" },
             { "ArpMode", { { "ArpMode", 0 } }, "" },
             { "ChorusRate", { { "ChorusType", 0 } }, "Chorus type is Off" },
             { "ChorusType", { { "ChorusType", 0 } }, "" },
             { "DlyDepth", { { "DelayMode", 0 } }, "Delay mode is Off" },
             { "DelayTapeDelayModulation", { { "DelayMode", 1 }, { "DelayType", 0 } }, "Tape delay types only" },
             { "DelayTapeDelayModulation", { { "DelayMode", 1 }, { "DelayType", 2 } }, "" },
             { "DelayTime", { { "DelayMode", 1 }, { "DelayClock", 3 } }, "The delay is synced to the clock" },
             { "PatchDistortionMix", { { "DistortionCurve", 0 } }, "Distortion type is Off" },
             { "DistortionIntensity", { { "DistortionCurve", 2 } }, "" },
             { "FilterBankMix", { { "FilterBankType", 0 } }, "Filter bank type is Off" },
             { "FilterBankPoles", { { "FilterBankType", 8 } }, "VariSlope types only" },
             { "FilterBankPoles", { { "FilterBankType", 9 } }, "" },
             { "FilterBankResonance", { { "FilterBankType", 2 } }, "Not used by the ring modulator or frequency shifter" },
             { "FilterBankResonance", { { "FilterBankType", 3 } }, "" },
             { "VocoderModulatorCenterFrequency", { { "VocoderMode", 1 }, { "VocoderLink", 1 } },
               "Linked: the modulator follows the carrier (use the Offset)" },
             { "VocoderModulatorFrequencyOffset", { { "VocoderMode", 1 }, { "VocoderLink", 0 } },
               "Only while the modulator is linked to the carrier" },
             { "VocoderModulatorFrequencyOffset", { { "VocoderMode", 1 }, { "VocoderLink", 1 } }, "" },
             { "InputFollowerRelease", { { "InputFollowerMode", 0 } }, "Input follower is off" },
             { "InputFollowerLevel", { { "InputFollowerMode", 1 } }, "" },
             { "Osc2WavetableSync", { { "Osc2Mode", 1 } }, "Needs a Wavetable model" },
             { "Osc2WavetableSync", { { "Osc2Mode", 4 } }, "" },
         })
    {
        // A setting the row doesn't list reads as 0. A row therefore has to name each setting that
        // must be non-zero for its rule to be reached: the synced DelayTime row sets DelayMode to
        // 1 as well as DelayClock to 3, or it would get the "Delay mode is Off" text.
        const auto value = [&c] (const juce::String& id) {
            const auto it = c.values.find (id);
            return it != c.values.end() ? it->second : 0;
        };
        EXPECT_EQ (getInactiveReason (c.id, value), juce::String (c.expected)) << c.id;
    }
}

TEST (WavelornMutation, GeneratorAndStrengths)
{
    // A new Mutator starts from a fixed state, so its first three draws are known numbers.
    // Changing the start state, the generator or the order of draws breaks these checks; the
    // tolerance only absorbs floating-point rounding.
    Mutator m;
    EXPECT_NEAR (m.nextGaussian(), -0.73563f, 1.0e-4f);
    EXPECT_NEAR (m.nextGaussian(), 0.29146f, 1.0e-4f);
    EXPECT_NEAR (m.nextGaussian(), 0.60171f, 1.0e-4f);

    // A vector one short is left alone and draws nothing.
    Mutator fresh;
    std::vector<float> shortVector (numPatchParameters - 1, 10.0f);
    EXPECT_EQ (mutatePatch (shortVector, 1, fresh), 0);
    // 108517 is the state a new Mutator starts with, so finding it unchanged shows that the size
    // check comes before the first draw.
    EXPECT_EQ (fresh.state, 108517u);

    // Strength 7 is Wild, -3 Gentle: the same draws, the wider amount.
    for (const auto& [asked, same] : { std::pair { 7, 2 }, std::pair { -3, 0 } })
    {
        // Both generators start from the same state and both patches from the same defaults, so
        // the strength is the only difference. Exact equality then shows that 7 is treated as 2
        // and -3 as 0.
        Mutator a, b;
        auto x = defaults(), y = defaults();
        mutatePatch (x, asked, a);
        mutatePatch (y, same, b);
        EXPECT_EQ (x, y) << asked;
    }
}

TEST (WavelornMutation, LeavesOffSectionsAndNeutralValuesAndKeepsItsGuards)
{
    // One generator serves all 60 rounds, so each round goes on with new draws. Creating it inside
    // the loop would repeat the same sequence every time and test far fewer mutations.
    Mutator m;
    for (int round = 0; round < 60; ++round)
    {
        auto v = defaults();
        v[(size_t) row ("NoiseVolume")] = 0.0f;
        v[(size_t) row ("Osc1Lfo1Amount")] = 64.0f;
        v[(size_t) row ("DelaySend")] = 0.0f;
        // The delay mode is on here, so it is the zero DelaySend that has to keep DelayFeedback
        // and DelayColor at 50 and 70.
        v[(size_t) row ("DelayMode")] = 1.0f;
        v[(size_t) row ("DelayFeedback")] = 50.0f;
        v[(size_t) row ("DelayColor")] = 70.0f;
        // With source 0 the matrix slot is unused, so its amount has to stay at 90 although that
        // value is not neutral.
        v[(size_t) row ("Assign2Source")] = 0.0f;
        v[(size_t) row ("Assign2Amount1")] = 90.0f;
        // Even rounds start above the cutoff floor and odd rounds below it. The lower limit
        // checked further down is the smaller of the start value and 24: a start of 30 may fall to
        // 24, while a start of 10 may not fall at all.
        v[(size_t) row ("Cutoff")] = round % 2 == 0 ? 30.0f : 10.0f;
        v[(size_t) row ("AmpEnvAttack")] = 20.0f;
        v[(size_t) row ("AmpEnvSustain")] = 50.0f;
        v[(size_t) row ("Filter1Resonance")] = 100.0f;
        v[(size_t) row ("OscMainvolume")] = 100.0f;
        const auto before = v;
        // Strength 2 is the widest one, so it pushes hardest against the limits checked below.
        mutatePatch (v, 2, m);
        for (const char* id : { "NoiseVolume", "Osc1Lfo1Amount", "DelaySend", "DelayFeedback", "DelayColor", "Assign2Amount1" })
            EXPECT_EQ (v[(size_t) row (id)], before[(size_t) row (id)]) << id;
        EXPECT_GE (v[(size_t) row ("Cutoff")], round % 2 == 0 ? 24.0f : 10.0f);
        EXPECT_LE (v[(size_t) row ("AmpEnvAttack")], 38.0f);
        EXPECT_GE (v[(size_t) row ("AmpEnvSustain")], 30.0f);
        EXPECT_LE (v[(size_t) row ("Filter1Resonance")], 118.0f);
        EXPECT_GE (v[(size_t) row ("OscMainvolume")], 90.0f);
        EXPECT_LE (v[(size_t) row ("OscMainvolume")], 110.0f);
        const auto& defs = getPatchParameterDefs();
        for (size_t i = 0; i < v.size(); ++i)
        {
            ASSERT_EQ (v[i], std::nearbyint (v[i])) << defs[i].id;
            // Choices are stored as offsets, so their lower limit works out as minValue - minValue
            // = 0. The other kinds are held to minValue itself.
            ASSERT_GE (v[i], (float) defs[i].minValue - (defs[i].kind == PatchParameterKind::choice ? defs[i].minValue : 0));
            ASSERT_LE (v[i], (float) defs[i].maxValue);
        }
    }
}

// The three parts share one manager, and each ends with stepBack. The later parts rely on that,
// because they compare against the first captured values and count layers from an empty list.
TEST (WavelornMutation, ManagerMutatesThePatchTheLockedNotesOrEveryKey)
{
    WavelornProcessor p;
    auto& m = p.noteLayers;
    const auto base = m.captureValues();
    m.mutate (Mutator::wild);
    const auto mutated = m.captureValues();
    EXPECT_NE (mutated, base);
    // Parameters of the global scope must keep their values even at the widest strength, while the
    // patch as a whole has to differ.
    for (const int i : parametersOfScope ((int) ParameterScope::global))
        EXPECT_EQ (mutated[(size_t) i], base[(size_t) i]) << getPatchParameterDefs()[(size_t) i].id;
    ASSERT_TRUE (m.canStepBack());
    m.stepBack();
    EXPECT_EQ (m.captureValues(), base);

    // Every key its own mutation: one layer per key that moved, numbered note + 1.
    m.mutateNotes (Mutator::medium);
    const auto layers = m.getLayers();
    // The limit is below 128 because a key whose mutation changed nothing gets no layer.
    EXPECT_GT (layers.size(), 100u);
    for (const auto& layer : layers)
    {
        ASSERT_EQ (layer.notes.count(), 1u);
        // Note 60, for example, must be in the layer numbered 61. The count check before this line
        // makes it the layer's only note.
        EXPECT_TRUE (layer.notes[(size_t) (layer.number - 1)]);
        EXPECT_FALSE (layer.values.empty());
    }
    EXPECT_EQ (m.captureValues(), base) << "the host parameters stay";
    // A single step has to remove the layers of all keys together, so the whole mutation counts as
    // one undo step.
    m.stepBack();
    EXPECT_TRUE (m.getLayers().empty());

    // Locked notes: one shared mutation becomes one layer and Note Lock ends.
    std::bitset<128> two;
    two.set (60);
    two.set (62);
    // The lock has to be set before mutateNotes, since it decides what that call does: with locked
    // notes it makes one layer for them all, without them it gives each key its own.
    m.setLockedNotes (two);
    m.mutateNotes (Mutator::wild);
    EXPECT_FALSE (m.isNoteLockOn());
    // This stops the test if the count is wrong, because the next line reads the first layer.
    ASSERT_EQ (m.getLayers().size(), 1u);
    EXPECT_EQ (m.getLayers()[0].notes, two);
    EXPECT_EQ (m.captureValues(), base);
    ASSERT_TRUE (m.canStepBack());
    m.stepBack();
    EXPECT_TRUE (m.getLayers().empty()) << "one step back brings the layers before it";
}
