// Wavelorn's editor tables: the parameters each section panel shows (its
// choice rows first), and the panels the sections gather into with their
// colours.

#include "hosted/wavelorn/editor/WavelornSections.h"
#include "hosted/wavelorn/model/PatchParameterTable.h"

#include <gtest/gtest.h>

#include <string>

using namespace brvl_wavelorn::wavelorn;
using brvl_wavelorn::getPatchParameterDefs;
using brvl_wavelorn::PatchParameterKind;

// Pins the editor's section tables to literal expectations, so that a moved, renamed or regrouped
// entry fails here. The first test walks the sections by position and, for each, turns the row
// numbers from sectionParameterRows into ids through the parameter definitions, then compares ids,
// order and number of choice rows. The second checks the colour given for a set of keys and
// collapses the same section list into its distinct panel titles. Order counts in both tests, so
// adding or moving a section means editing the expected lists with it.
TEST (WavelornEditorTables, EverySectionShowsItsParametersChoicesFirst)
{
    // The expectation for one section. The members hold bare character pointers and own no text,
    // so whatever they point to has to outlive the table. Literals do so by themselves; the step
    // ids depend on stepIds staying in scope.
    struct Shown
    {
        const char* key;
        std::vector<const char*> choices, others;
    };
    // The arpeggiator's 32 steps are rows of its panel too, after its own.
    std::vector<std::string> stepIds;
    // The arpeggiator's own rows that are not choices, in panel order. The loops below append 96
    // step ids to these five, giving 101 entries.
    std::vector<const char*> arpOthers { "ArpPatternSelct", "ArpOctaveRange", "ArpNoteLength", "ArpSwing",
                                         "ArpeggiatorUserpatternlength" };
    // The step is the outer loop because the comparison is ordered: Step1Length, Step1Velocity,
    // Step1Bitfield, then Step2Length, up to Step32Bitfield.
    for (int step = 1; step <= 32; ++step)
        for (const char* part : { "Length", "Velocity", "Bitfield" })
            stepIds.push_back ("Step" + std::to_string (step) + part);
    // Pointers are taken in a second pass, once stepIds has its final size. Taken while it still
    // grew, they could dangle: a reallocation moves the strings, and short ones usually keep their
    // characters inside the string object itself. For the same reason nothing may be added to
    // stepIds after this loop.
    for (const auto& id : stepIds)
        arpOthers.push_back (id.c_str());
    // Entries stand in the order of getEditorSections(), since both lists are walked with one
    // index. Within an entry both lists follow the order of the panel's rows. The arp entry copies
    // the vector of pointers, not the text, which still lives in stepIds.
    const std::vector<Shown> table {
        { "oscCommon", { "SuboscillatorShape" }, { "OscBalance", "SuboscillatorVolume", "OscMainvolume", "RingmodulatorVolume", "OscInitPhase", "PulsewidthVelocity", "NoiseVolume", "NoiseColor" } },
        { "oscA", { "Osc1WaveSelect", "Osc1WavetableWavetableselect", "Osc1Mode" }, { "Osc1HypersawDensity", "Osc1Shape", "Osc1WavetableWavetableindex", "Osc1HypersawDetunespread", "Osc1Pulsewidth", "Osc1Semitone", "Osc1Keyfollow", "Osc1ShapeVelocity", "Osc1WavetableSync", "Osc1WavetableFormantshift", "Osc1WavetableInterpolation" } },
        { "oscB", { "Osc2WaveSelect", "Osc2WavetableWavetableselect", "OscFmMode", "Osc2Mode" }, { "Osc2HypersawDensity", "Osc2Shape", "Osc2WavetableWavetableindex", "Osc2HypersawDetunespread", "Osc2Pulsewidth", "Osc2Semitone", "Osc2Detune", "Osc2HypersawCrossoscsyncfreq", "Osc2FmAmount", "Osc2Sync", "Osc2FiltEnvAmt", "FmFiltEnvAmt", "Osc2HsawFiltEnvSyncFreq", "Osc2Keyfollow", "Osc2ShapeVelocity", "FmAmountVelocity", "Osc2WavetableSync", "Osc2WavetableFormantshift", "Osc2WavetableInterpolation" } },
        { "oscC", { "Osc3Mode" }, { "Osc3Volume", "Osc3Semitone", "Osc3Detune" } },
        { "unison", { "UnisonMode" }, { "UnisonDetune", "UnisonPanSpread", "UnisonLfoPhase" } },
        { "filterA", { "Filter1Mode", "Filter1EnvPolarity" }, { "Cutoff", "Filter1Resonance", "Filter1EnvAmt", "Filter1Keyfollow", "Flt1EnvamtVelocity", "Resonance1Velocity" } },
        { "filterB", { "Filter2Mode", "Filter2EnvPolarity" }, { "Cutoff2", "OffsetForFilterlink", "Filter2Resonance", "Filter2EnvAmt", "Filter2Keyfollow", "Filter2CutoffLink", "Flt2EnvamtVelocity", "Resonance2Velocity" } },
        { "filterCommon", { "SaturationCurve", "FilterRouting", "FilterKeytrackBase" }, { "FilterBalance" } },
        { "input", { "InputMode", "InputSelect", "InputFollowerMode" }, { "InputRingmodulator", "InputFollowerAttack", "InputFollowerLevel", "InputFollowerRelease" } },
        { "distortion", { "DistortionCurve" }, { "DistortionIntensity", "PatchDistortionTrebleBooster", "PatchDistortionHighCut", "PatchDistortionMix", "PatchDistortionTone127" } },
        { "filterBank", { "FilterBankType", "FilterBankStereoPhase" }, { "FilterBankMix", "FilterBankFrequency", "FilterBankPoles", "FilterBankSlope", "FilterBankResonance" } },
        { "vocoder", { "VocoderMode" }, { "VocoderCarrierCenterFrequency", "VocoderModulatorCenterFrequency", "VocoderModulatorFrequencyOffset", "VocoderCarrierQFactor", "VocoderModulatorQFactor", "CarrierFrequencySpread", "VocoderModulatorFrequencySpread", "VocoderBalance", "VocoderAttack", "VocoderRelease", "VocoderSpectralBalance", "VocoderBands", "VocoderLink" } },
        { "character", { "CharacterType" }, { "BassIntensity", "BassTune" } },
        { "eq", {  }, { "LoweqFrequency", "HigheqFrequency", "MideqGain", "MideqFrequency", "MideqQFactor", "LoweqGain", "HigheqGain" } },
        { "phaser", { "PhaserMode" }, { "PhaserMix", "PhaserRate", "PhaserDepth", "PhaserFrequency", "PhaserFeedback", "PhaserSpread" } },
        { "chorus", { "ChorusType", "ChorusLfoShape" }, { "ChorusMix", "ChorusRate", "ChorusDepth", "ChorusDelay" } },
        { "delay", { "DelayMode", "DelayClock", "DelayType" }, { "DelaySend", "DelayTime", "DelayFeedback", "DlyRateRevDecay", "DlyDepth", "DelayTapeDelayModulation", "DelayColor" } },
        { "reverb", { "ReverbMode", "ReverbType" }, { "ReverbSend", "ReverbTime", "ReverbDamping", "ReverbColor", "ReverbPredelay", "ReverbFeedback" } },
        { "granulator", { "GranulatorFreeze" }, { "Atomizer", "GranulatorGrains", "GranulatorSize", "GranulatorPosition", "GranulatorSpray", "GranulatorPitch", "GranulatorPitchDisp", "GranulatorStereo" } },
        { "amp", {  }, { "PatchVolume", "SecondOutputBalance", "AmpVelocity", "PanoramaVelocity", "PunchIntensity", "Panorama" } },
        { "envFilter", {  }, { "FilterEnvAttack", "FilterEnvDecay", "FilterEnvSustain", "FilterEnvSustainTime", "FilterEnvRelease" } },
        { "envAmp", {  }, { "AmpEnvAttack", "AmpEnvDecay", "AmpEnvSustain", "AmpEnvSustainTime", "AmpEnvRelease" } },
        { "env3", {  }, { "Envelope3Attack", "Envelope3Decay", "Envelope3Sustain", "Envelope3SustainTime", "Envelope3Release" } },
        { "env4", {  }, { "Envelope4Attack", "Envelope4Decay", "Envelope4Sustain", "Envelope4SustainTime", "Envelope4Release" } },
        { "lfoA", { "Lfo1Shape", "Lfo1Mode", "Lfo1Clock", "Lfo1AssignDest" }, { "Lfo1Rate", "Lfo1EnvMode", "Lfo1Symmetry", "Lfo1Keyfollow", "Lfo1Keytrigger", "Osc1Lfo1Amount", "Osc2Lfo1Amount", "PwLfo1Amount", "ResoLfo1Amount", "FiltgainLfo1Amount", "Lfo1AssignAmount" } },
        { "lfoB", { "Lfo2Shape", "Lfo2Mode", "Lfo2Clock", "Lfo2AssignDest" }, { "Lfo2Rate", "Lfo2EnvMode", "Lfo2Symmetry", "Lfo2Keyfollow", "Lfo2Keytrigger", "ShapeLfo2Amount", "FmLfo2Amount", "Cutoff1Lfo2Amount", "Cutoff2Lfo2Amount", "PanLfo2Amount", "Lfo2AssignAmount" } },
        { "lfoC", { "Lfo3Shape", "Lfo3Mode", "Lfo3Destination", "Lfo3Clock" }, { "Lfo3Rate", "Lfo3Keyfollow", "OscLfo3Amount", "Lfo3FadeInTime" } },
        { "assignA", { "Assign1Source", "Assign1Destination", "Assign1Destination2", "Assign1Destination3" }, { "Assign1Amount", "Assign1Amount2", "Assign1Amount3" } },
        { "assignB", { "Assign2Source", "Assign2Destination1", "Assign2Destination2", "Assign2Destination3" }, { "Assign2Amount1", "Assign2Amount2", "Assign2Amount3" } },
        { "assignC", { "Assign3Source", "Assign3Destination1", "Assign3Destination2", "Assign3Destination3" }, { "Assign3Amount1", "Assign3Amount2", "Assign3Amount3" } },
        { "assignD", { "Assign4Source", "Assign4Destination", "Assign4Destination2", "Assign4Destination3" }, { "Assign4Amount", "Assign4Amount2", "Assign4Amount3" } },
        { "assignE", { "Assign5Source", "Assign5Destination", "Assign5Destination2", "Assign5Destination3" }, { "Assign5Amount", "Assign5Amount2", "Assign5Amount3" } },
        { "assignF", { "Assign6Source", "Assign6Destination", "Assign6Destination2", "Assign6Destination3" }, { "Assign6Amount", "Assign6Amount2", "Assign6Amount3" } },
        { "arp", { "ArpHoldEnable", "ArpMode", "ArpClock" }, arpOthers },
        { "common", { "KeyMode", "BenderScale" }, { "Transpose", "BenderRangeUp", "BenderRangeDown", "PortamentoTime", "ClockTempo" } },
    };
    const auto& sections = getEditorSections();
    // An assertion rather than an expectation: the loop indexes sections by the table's size, so a
    // shorter section list would be read past its end.
    ASSERT_EQ (sections.size(), table.size());
    const auto& defs = getPatchParameterDefs();
    for (size_t s = 0; s < table.size(); ++s)
    {
        // The checks from here on are expectations tagged with the key, so one wrong section does
        // not hide the results of those after it.
        const auto& expected = table[s];
        EXPECT_STREQ (sections[s].key, expected.key);
        EXPECT_EQ (sections[s].columns, 3) << expected.key;
        juce::StringArray wanted, shown;
        // Joins the two lists into one sequence, choices before the rest. An empty list adds
        // nothing: eq has no choices, so its sequence is just its seven other ids.
        for (const auto* list : { &expected.choices, &expected.others })
            for (const char* id : *list)
                wanted.add (id);
        int choices = 0;
        // Rows are looked up by the expected key, not by the section's position. Each row is an
        // index into the parameter definitions, which supply both the id and the kind.
        for (const int row : sectionParameterRows (expected.key))
        {
            shown.add (defs[(size_t) row].id);
            choices += defs[(size_t) row].kind == PatchParameterKind::choice ? 1 : 0;
        }
        // Compares text, length and order together, so a missing, extra or swapped row fails.
        EXPECT_EQ (shown, wanted) << expected.key;
        // The ids alone say nothing about a parameter's kind, so the choice rows are counted as
        // well. For lfoA, 4 of its 15 rows must be choices; a parameter that merely changes its
        // kind alters this count while the ids still match.
        EXPECT_EQ (choices, (int) expected.choices.size()) << expected.key;
    }
}

TEST (WavelornEditorTables, ColoursAndGroups)
{
    struct Colour
    {
        const char* key;
        // Alpha is the top byte, so the 0xff at the front of every expected value means fully
        // opaque.
        juce::uint32 argb;
    };
    // Keys without a section of their own in the table above are asked for too: "unisonWide",
    // "modmatrix" and the empty key. "unisonWide" must not take the colour of "unison", which
    // rules out matching by prefix, and the empty key must yield the same colour as "delay".
    for (const auto& c : std::vector<Colour> { { "oscA", 0xff49e0b7 }, { "unison", 0xff49e0b7 }, { "unisonWide", 0xffa5ef80 },
                                               { "filterBank", 0xff54efa0 }, { "env3", 0xff54efa0 }, { "lfoB", 0xff84f28a },
                                               { "assignF", 0xff84f28a }, { "modmatrix", 0xff84f28a }, { "delay", 0xffa5ef80 },
                                               { "", 0xffa5ef80 } })
        EXPECT_EQ (getSectionColour (c.key).getARGB(), c.argb) << c.key;

    // Groups in the order of their first section, with the stand-alone sections among them.
    juce::StringArray panels;
    for (const auto& s : getEditorSections())
    {
        // A section without a group is a panel by itself, under its own name.
        const juce::String panel = juce::String (s.group).isNotEmpty() ? s.group : s.name;
        // Only the first appearance adds a title, so a group's place is that of its first section
        // and later members change nothing.
        if (! panels.contains (panel))
            panels.add (panel);
    }
    // The 35 sections must come down to these nine titles in this order.
    EXPECT_EQ (panels, juce::StringArray ({ "Oscillator", "Filter", "Effects", "Amp", "Envelope", "LFO", "Matrix",
                                            "Arpeggiator", "Common" }));
}
