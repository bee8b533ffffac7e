// The split of an Opaltone card into DX modules: the operators and cables of
// the voice's algorithm and feedback, the output level, the MIDI inputs that
// keep a sequencer's cable, one MIDI controls module per patch, and that the
// split plays the card's pitch and bend depth and lets its notes end.

#include "CombStagesTestSupport.h"
#include "SignalTestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "hosted/opaltone/OpaltoneProcessor.h"
#include "hosted/opaltone/modules/OpaltoneSplit.h"
#include "hosted/opaltone/native/NativeFmVoice.h"
#include "hosting/HostedPluginModule.h"

#include <gtest/gtest.h>

using namespace brvl_opaltone;
using P = BrimvaleZuzaderAudioProcessor;
using combstages::hasCable;

namespace
{
OPLTAudioProcessor* opaltoneOf (P& p, int card)
{
    auto* instance = p.findModule (card);
    auto* hosted = instance != nullptr ? dynamic_cast<brimvale::plugins::HostedCard*> (instance->module.get()) : nullptr;
    return hosted != nullptr ? dynamic_cast<OPLTAudioProcessor*> (hosted->getHostedProcessor().get()) : nullptr;
}

void setPlain (juce::AudioProcessor& p, const char* id, float v)
{
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->paramID == id)
            ranged->setValueNotifyingHost (ranged->convertTo0to1 (v));
}

// The init voice (operator 1 alone, a sine) on the given algorithm and feedback.
Vced initVoice (int algorithm, int feedback)
{
    Vced v {};
    oplt::fillInitVoice (v);
    v[134] = (juce::uint8) (algorithm - 1);
    v[135] = (juce::uint8) feedback;
    return v;
}

// An Opaltone card into the output, playing `voice`; the card's id.
int buildCardPatch (P& p, const Vced& voice)
{
    P::EditBatch batch (p);
    p.clearPatch();
    const int card = p.addModule ("plugin.opaltone", 300, 40);
    const int out = p.addModule ("io.audioOut", 3200, 60);
    p.addCable (card, "audioOut", out, "audioIn");
    if (auto* opaltone = opaltoneOf (p, card))
        opaltone->setCurrentVoice (voice);
    else
        return -1;
    return card;
}

int moduleAt (P& p, const char* type, int nth = 0)
{
    for (const int id : p.getModuleIds())
        if (p.findModule (id)->info->id == type && nth-- == 0)
            return id;
    return -1;
}

float knob (P& p, int id, const char* param) { return p.findModule (id)->module->getKnobValue (param); }

// A4 held for `heldBlocks` with the wheel at `bend`, then released; the left channel.
std::vector<float> playA4 (P& p, int heldBlocks, int releasedBlocks, float bend = 0.0f)
{
    p.prepareToPlay (48000.0, 256);
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, 256);
    for (int b = 0; b < heldBlocks + releasedBlocks; ++b)
    {
        buffer.clear();
        juce::MidiBuffer midi;
        if (b == 0)
        {
            midi.addEvent (juce::MidiMessage::pitchWheel (1, juce::jlimit (0, 16383, (int) (8192 + bend * 8191))), 0);
            midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 1);
        }
        if (b == heldBlocks)
            midi.addEvent (juce::MidiMessage::noteOff (1, 69), 0);
        p.processBlock (buffer, midi);
        for (int i = 0; i < 256; ++i)
            out.push_back (buffer.getSample (0, i));
    }
    return out;
}
} // namespace

TEST (OpaltoneSplit, AlgorithmFourWithFeedbackFivePlacesTheOperatorsAndTheCrossFeedback)
{
    P p;
    const int card = buildCardPatch (p, initVoice (4, 5));
    ASSERT_GE (card, 0);
    EXPECT_EQ (p.explodeToPatch (card), "Opaltone");
    EXPECT_EQ (p.findModuleOfType ("plugin.opaltone"), -1);

    std::array<int, 6> op {};
    for (int n = 0; n < 6; ++n)
    {
        op[(size_t) n] = moduleAt (p, "osc.dxop", n);
        ASSERT_GE (op[(size_t) n], 0);
        EXPECT_EQ (knob (p, op[(size_t) n], "opNum"), (float) (n + 1));
        EXPECT_EQ (knob (p, op[(size_t) n], "voices"), 24.0f);
    }
    // Two rows of three from (900, 40), 290 apart and 420 below, or moved
    // just clear of a card they would cover: each row stays a row, in order.
    const auto* first = p.findModule (op[0]);
    EXPECT_EQ (juce::Point<int> (first->x, first->y), juce::Point<int> (900, 40));
    for (int n = 0; n < 6; ++n)
    {
        const auto* at = p.findModule (op[(size_t) n]);
        const auto* rowStart = p.findModule (op[(size_t) (n / 3 * 3)]);
        EXPECT_EQ (at->y, rowStart->y) << n;
        if (n % 3 > 0)
            EXPECT_GE (at->x, p.findModule (op[(size_t) n - 1])->x + 290) << n;
    }
    EXPECT_GE (p.findModule (op[3])->y, 40 + 420);
    // Algorithm 4: 3 -> 2 -> 1 and 6 -> 5 -> 4, with OP6 fed back from OP4.
    const auto& row = dxAlgorithmTable()[3];
    int modulationCables = 0;
    for (int t = 0; t < 6; ++t)
        for (int s = 0; s < 6; ++s)
        {
            const bool wanted = ((row[(size_t) t] >> s) & 1) != 0;
            EXPECT_EQ (hasCable (p, op[(size_t) s], "audioOut", op[(size_t) t], "fmIn"), wanted) << s + 1 << "->" << t + 1;
            modulationCables += wanted ? 1 : 0;
        }
    EXPECT_EQ (modulationCables, 4);
    EXPECT_EQ (knob (p, op[5], "feedback"), 5.0f);
    EXPECT_TRUE (hasCable (p, op[3], "audioOut", op[5], "fbIn"));
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ (knob (p, op[(size_t) n], "feedback"), 0.0f) << n + 1;
    // The carriers OP1 and OP4 each divide by two and feed the effects.
    const int chorus = p.findModuleOfType ("plugin.duskfold.chorus");
    for (int n = 0; n < 6; ++n)
    {
        const bool carrier = n == 0 || n == 3;
        EXPECT_EQ (knob (p, op[(size_t) n], "com"), carrier ? 1.0f : 0.0f) << n + 1;
        EXPECT_EQ (hasCable (p, op[(size_t) n], "audioOut", chorus, "audioIn"), carrier) << n + 1;
    }
}

TEST (OpaltoneSplit, AlgorithmThirtyTwoHasSixCarriersAndNoModulation)
{
    struct Case
    {
        int algorithmByte, feedback;
    };
    for (const auto& c : { Case { 31, 0 }, Case { 40, 3 } }) // a byte past the table reads as the last algorithm
    {
        P p;
        auto voice = initVoice (32, c.feedback);
        voice[134] = (juce::uint8) c.algorithmByte;
        voice[20] = 20; // OP6's detune past its range
        const int card = buildCardPatch (p, voice);
        ASSERT_GE (card, 0);
        const auto ports = buildModulesFromHostedInstance (p, *opaltoneOf (p, card), { 0, 0 });
        const int chorus = p.findModuleOfType ("plugin.duskfold.chorus");
        for (int n = 0; n < 6; ++n)
        {
            const int id = moduleAt (p, "osc.dxop", n);
            EXPECT_EQ (knob (p, id, "com"), 5.0f);
            EXPECT_TRUE (hasCable (p, id, "audioOut", chorus, "audioIn"));
            for (int s = 0; s < 6; ++s)
                EXPECT_FALSE (hasCable (p, moduleAt (p, "osc.dxop", s), "audioOut", id, "fmIn"));
            EXPECT_FALSE (hasCable (p, moduleAt (p, "osc.dxop", n), "audioOut", moduleAt (p, "osc.dxop", 5), "fbIn"));
        }
        EXPECT_EQ (knob (p, moduleAt (p, "osc.dxop", 5), "feedback"), (float) c.feedback) << "OP6 feeds itself back";
        EXPECT_EQ (knob (p, moduleAt (p, "osc.dxop", 5), "detune"), 14.0f);
        ASSERT_EQ (ports.audioOuts.size(), 1u);
        EXPECT_EQ (p.findModule (ports.audioOuts[0].moduleId)->info->id, "util.volume");
    }
}

TEST (OpaltoneSplit, TheMasterVolumeSetsTheOutputLevel)
{
    struct Case
    {
        float db, level;
    };
    for (const auto& c : { Case { 0, 0.35f }, Case { 12, 1.3933f }, Case { -12, 0.08792f }, Case { -100, 0 } })
        EXPECT_NEAR (splitVolumeLevel (c.db), c.level, 1e-4f) << c.db;
    EXPECT_EQ (opaltoneFxParamId ("reverbSize"), "fxReverbSize");

    P p;
    const int card = buildCardPatch (p, initVoice (1, 0));
    setPlain (*opaltoneOf (p, card), "fnMasterVolume", 12.0f);
    buildModulesFromHostedInstance (p, *opaltoneOf (p, card), { 0, 0 });
    EXPECT_NEAR (knob (p, p.findModuleOfType ("util.volume"), "level"), 1.3933f, 1e-3f);
}

TEST (OpaltoneSplit, TheMidiInputsKeepASequencersCableWithAndWithoutTheChord)
{
    for (const bool withChord : { false, true })
    {
        P p;
        const int card = buildCardPatch (p, initVoice (1, 0));
        ASSERT_GE (card, 0);
        if (withChord)
            setPlain (*opaltoneOf (p, card), "fxChordSustain", 1.0f); // sustain alone still needs the chord module
        const int sequencer = p.addModule ("util.pianoroll", 0, 0);
        ASSERT_TRUE (p.addCable (sequencer, "midiOut", card, "midiIn"));
        EXPECT_EQ (p.explodeToPatch (card), "Opaltone");

        const int chord = p.findModuleOfType ("plugin.opaltone.chord");
        const int function = p.findModuleOfType ("plugin.opaltone.function");
        EXPECT_EQ (chord >= 0, withChord);
        std::vector<int> takers;
        for (int n = 0; n < 6; ++n)
            takers.push_back (moduleAt (p, "osc.dxop", n));
        takers.push_back (function);
        if (withChord)
        {
            EXPECT_TRUE (hasCable (p, sequencer, "midiOut", chord, "midiIn"));
            EXPECT_EQ (knob (p, chord, "fxChordSustain"), 1.0f);
        }
        for (const int id : takers)
        {
            EXPECT_EQ (hasCable (p, sequencer, "midiOut", id, "addMidiIn"), ! withChord) << id;
            EXPECT_EQ (hasCable (p, chord, "midiOut", id, "addMidiIn"), withChord) << id;
        }
    }
}

TEST (OpaltoneSplit, PlaysTheCardsPitchAndBendDepthAndItsNotesEnd)
{
    for (const float bend : { 0.0f, 1.0f })
    {
        P card;
        const int id = buildCardPatch (card, initVoice (4, 5));
        ASSERT_GE (id, 0);
        const auto before = playA4 (card, 40, 0, bend);

        P split;
        const int other = buildCardPatch (split, initVoice (4, 5));
        ASSERT_GE (other, 0);
        ASSERT_EQ (split.explodeToPatch (other), "Opaltone");
        EXPECT_EQ (knob (split, split.findModuleOfType ("io.midicontrols"), "bendRange"), 0.0f)
            << "the patch-wide bend is off";
        const auto after = playA4 (split, 40, 160, bend);

        const double expected = 440.0 * std::pow (2.0, 2.0 * bend / 12.0); // the card's range of 2
        EXPECT_NEAR (brimvale::test::zeroCrossingFrequency ({ before.begin() + 2048, before.end() }, 48000.0), expected, 1.0);
        const std::vector<float> held (after.begin() + 2048, after.begin() + 40 * 256);
        EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (held, 48000.0), expected, 1.0) << "bend " << bend;
        EXPECT_GT (brimvale::test::peakOf (held), 0.02f);
        const std::vector<float> tail (after.end() - 9600, after.end());
        EXPECT_LT (brimvale::test::peakOf (tail), 1e-4f) << "the released note has ended";
    }
}

TEST (OpaltoneSplit, MidiControlsAreAddedAtTheirPlaceAndOnlyTheirBendRangeIsZero)
{
    // A patch that already holds Midi Controls at 7: the split adds its own at
    // (0, 800) from the origin with its range at 0, leaves the user's at 7,
    // and wires nothing to the new one.
    P p;
    const int card = buildCardPatch (p, initVoice (1, 0));
    ASSERT_GE (card, 0);
    const int before = p.addModule ("io.midicontrols", 0, 0);
    ASSERT_GE (before, 0);
    p.findModule (before)->module->setParameter ("bendRange", 7.0f);
    buildModulesFromHostedInstance (p, *opaltoneOf (p, p.findModuleOfType ("plugin.opaltone")), { 100, 50 });
    const int added = moduleAt (p, "io.midicontrols", 1);
    ASSERT_GE (added, 0);
    const auto* at = p.findModule (added);
    EXPECT_EQ (juce::Point<int> (at->x, at->y), juce::Point<int> (100, 850));
    EXPECT_EQ (knob (p, added, "bendRange"), 0.0f);
    EXPECT_EQ (knob (p, before, "bendRange"), 7.0f);
    for (const auto& cable : p.cables)
        EXPECT_TRUE (cable.fromModule != added && cable.toModule != added);
}

TEST (OpaltoneSplit, TheSplitSwitchesThePatchWideBendOffAndBendsByTheCardsRange)
{
    // A patch whose Midi Controls bend its other instruments by 7 semitones,
    // with an Opaltone card (range 2) beside them: after the split the
    // patch-wide bend is off, the split's own Midi Controls, wired to
    // nothing, being the first the graph meets, and the split Opaltone bends
    // by its own 2, wheel up or down; the user's module keeps its 7.
    for (const float bend : { 1.0f, -1.0f })
    {
        P split;
        const int card = buildCardPatch (split, initVoice (4, 5));
        ASSERT_GE (card, 0);
        const int controls = split.addModule ("io.midicontrols", 0, 0);
        const int other = split.addModule ("osc.basic", 0, 400);
        ASSERT_GE (controls, 0);
        split.findModule (controls)->module->setParameter ("bendRange", 7.0f);
        ASSERT_EQ (split.explodeToPatch (card), "Opaltone");
        EXPECT_EQ (knob (split, controls, "bendRange"), 7.0f);
        const auto after = playA4 (split, 40, 0, bend);
        ASSERT_NE (split.findModule (other), nullptr);
        EXPECT_NEAR (split.findModule (other)->module->getPitchBendSemitones(), 0.0f, 2e-3f)
            << "the patch-wide bend is off";
        const double expected = 440.0 * std::pow (2.0, 2.0 * bend / 12.0);
        const std::vector<float> held (after.begin() + 2048, after.end());
        EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (held, 48000.0), expected, 1.0) << "bend " << bend;
    }
}
