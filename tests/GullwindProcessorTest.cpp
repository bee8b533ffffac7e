// The Gullwind processor's parameters, record, programs and saved state.

#include "ConditionWait.h"
#include "GullwindTestSupport.h"
#include "hosted/gullwind/engine/GullwindNames.h"
#include "hosted/gullwind/engine/ParameterLayout.h"
#include "hosted/gullwind/engine/ParameterRecord.h"
#include "hosted/gullwind/engine/WaveCatalogue.h"

#include <gtest/gtest.h>

using namespace brvl_gullwind;
using namespace gullwind_test;

namespace
{
// Returns the saved state as one block. MemoryBlock's == compares size and bytes, so the tests use
// two of these blocks to show that a state did or did not change.
juce::MemoryBlock stateOf (GullwindAudioProcessor& p)
{
    juce::MemoryBlock b;
    p.getStateInformation (b);
    return b;
}

// Saves the state and parses it back to XML. getXmlFromBinary gives null for a block without
// JUCE's header, and the callers use the pointer directly, so this relies on the state being in
// that form.
std::unique_ptr<juce::XmlElement> stateXml (GullwindAudioProcessor& p)
{
    const auto b = stateOf (p);
    return juce::AudioProcessor::getXmlFromBinary (b.getData(), (int) b.getSize());
}

// The way back from stateXml: edited XML gets JUCE's binary header again, so a test can hand a
// changed state to setStateInformation.
juce::MemoryBlock binaryOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock b;
    juce::AudioProcessor::copyXmlToBinary (xml, b);
    return b;
}

// Reads the parameter in its own units, not as 0..1. The id must name a real parameter, because
// the pointer looked up is used at once.
float plainValue (GullwindAudioProcessor& p, const juce::String& id) { return p.apvts.getRawParameterValue (id)->load(); }
} // namespace

// Hosts address parameters by index, so the order is pinned as well as the ids. Indices 0 to 16
// come before the layers, each layer takes 68 (17 + 68 = 85, 85 + 68 = 153), and the 24 from 162
// to 185 are the three insert slots.
TEST (GullwindProcessor, TheLayoutHoldsItsParametersInHostOrder)
{
    GullwindAudioProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), 208);
    ASSERT_EQ (p.getNumBindings(), 208);
    auto idAt = [&params] (int i) { return dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i])->paramID; };
    EXPECT_EQ (idAt (0), "mode");
    EXPECT_EQ (idAt (16), "rtRelease");
    EXPECT_EQ (idAt (17), "o1_hiWave");
    EXPECT_EQ (idAt (17 + 52), "o1_l1Wave");
    EXPECT_EQ (idAt (17 + 68), "o2_hiWave");
    EXPECT_EQ (idAt (153), "arpOn");
    EXPECT_EQ (idAt (162), "ifx1_type");
    EXPECT_EQ (idAt (186), "mfx1_type");
    EXPECT_EQ (idAt (204), "eqLo");
    EXPECT_EQ (idAt (207), "eqHi");

    auto* slope = p.apvts.getParameter ("o1_pSlope");
    // The slope's plain value counts tenths, so 10 reads "+1.0". getText takes a normalised value,
    // hence the conversion first.
    EXPECT_EQ (slope->getText (slope->convertTo0to1 (10), 8), "+1.0");
    EXPECT_EQ (slope->getText (slope->convertTo0to1 (-10), 8), "-1.0");
    EXPECT_EQ (slope->getText (slope->convertTo0to1 (20), 8), "+2.0");
    // getDefaultValue is already normalised, so it goes to getText without a conversion.
    auto defaultText = [&p] (const char* id) {
        auto* parameter = p.apvts.getParameter (id);
        return parameter->getText (parameter->getDefaultValue(), 32);
    };
    EXPECT_EQ (defaultText ("o2_l2Wave"), "Sine");
    EXPECT_EQ (defaultText ("o1_l1Wave"), "Triangle");
    EXPECT_EQ (defaultText ("o1_l1Div"), "1/4");
    EXPECT_EQ (defaultText ("arpRes"), "1/16");

    // The wave texts follow the bank's slot names.
    auto* wave = p.apvts.getParameter ("o1_hiWave");
    // The 35 catalogue waves take indices 0 to 34 and the 16 user slots 35 to 50, so 50 is the
    // last slot and 36 is the second one.
    EXPECT_EQ (wave->getNormalisableRange().end, 50.0f);
    EXPECT_EQ (wave->getText (wave->convertTo0to1 (36), 32), "User 2 (empty)");
    // Fills slot 1, which is wave index 35 + 1 = 36. The same parameter object then gives a new
    // text, ending in the last three digits of the seed 123456.
    p.waveBank.generateUserWave (7, 123456, 1);
    EXPECT_EQ (wave->getText (wave->convertTo0to1 (36), 32), "Super Saw 456");
    EXPECT_EQ (wave->getText (wave->convertTo0to1 (31), 32), "Saw");
}

TEST (GullwindProcessor, TheRecordRoundsHalvesAwayAndSwitchesAboveAHalf)
{
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3, where rounding to even would give 2
    // and -2.
    EXPECT_EQ (gwnd::recordInt (2.5f), 3);
    EXPECT_EQ (gwnd::recordInt (-2.5f), -3);
    EXPECT_EQ (gwnd::recordInt (2.49f), 2);
    // NaN and infinity have no int value, and converting them directly is undefined in C++, so
    // both must come out as 0.
    EXPECT_EQ (gwnd::recordInt (std::nanf ("")), 0);
    EXPECT_EQ (gwnd::recordInt (std::numeric_limits<float>::infinity()), 0);
    // One source feeds a switch and a number. Exactly 0.5 is not above a half, so the switch goes
    // off, while the number rounds up to 1. Both start at the opposite value, so each check proves
    // a write.
    std::atomic<float> value { 0.5f };
    bool flag = true;
    int number = 0;
    gwnd::refreshRecord ({ { &value, nullptr, &flag }, { &value, &number, nullptr } });
    EXPECT_FALSE (flag);
    EXPECT_EQ (number, 1);

    // Each layer's fields follow their own ids; the fixed slot values hold.
    GullwindAudioProcessor p;
    Player player { p };
    player.prepare();
    setParameter (p, "o2_fType", 1.0f);
    setParameter (p, "o1_l2Freq", 77.0f);
    setParameter (p, "mfx2_send", 90.0f);
    // The record is looked at after a run of 256, when the three changed values have had audio
    // processing to reach it.
    player.run (256);
    const auto& r = p.getRecord();
    // Ids count from 1 and the record from 0: "o2" is layers[1] and "l2" is lfo[1]. The three
    // inserts are slots 0 to 2 and the two sends slots 3 and 4, so "mfx2" is slots[4].
    EXPECT_EQ (r.layers[1].fType, 1);
    EXPECT_EQ (r.layers[0].fType, 0);
    EXPECT_EQ (r.layers[0].lfo[1].freq, 77);
    EXPECT_EQ (r.slots[4].send, 90);
    // No parameter was set for these two: a send slot has its mix at 100 and an insert slot its
    // send at 0.
    EXPECT_EQ (r.slots[3].mix, 100);
    EXPECT_EQ (r.slots[0].send, 0);
}

TEST (GullwindProcessor, ANewProcessorHoldsTheFirstFactoryProgram)
{
    GullwindAudioProcessor p;
    EXPECT_EQ (p.getProgramNameText(), "Dolphin Drift");
    EXPECT_EQ (p.getProgramCategory(), "Currents");
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getNumPrograms(), 39);
    // With 39 programs, index 38 is the last, and 39 must give an empty name instead of reading
    // past the list.
    EXPECT_EQ (p.getProgramName (38), "Init Preset");
    EXPECT_EQ (p.getProgramName (39), "");
    EXPECT_EQ (p.getName(), "Gullwind");
    juce::AudioProcessor::BusesLayout mono, stereo;
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_FALSE (p.isBusesLayoutSupported (mono));
    EXPECT_TRUE (p.isBusesLayoutSupported (stereo));
    EXPECT_EQ (plainValue (p, "volume"), 100.0f);
    // The 700 is written by Dolphin Drift's first layer, so this shows that the program was really
    // applied and not just named.
    EXPECT_EQ (plainValue (p, "o1_delay"), 700.0f);

    // An index outside the list is held to its ends: -5 selects 0 and 400 selects 38.
    p.setCurrentProgram (-5);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    p.setCurrentProgram (400);
    EXPECT_EQ (p.getCurrentProgram(), 38);
    EXPECT_EQ (p.getProgramNameText(), "Init Preset");
    // Init Preset leaves the layout's defaults, with Saw on both zones.
    for (auto* parameter : p.getParameters())
    {
        // The program before this one had written values such as o1_delay 700, so finding the
        // defaults here also shows that loading a program clears what the last one left.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged->paramID == "o1_hiWave" || ranged->paramID == "o1_loWave")
            EXPECT_EQ (plainValue (p, ranged->paramID), (float) gwnd::findWaveIndex ("Saw"));
        else
            EXPECT_FLOAT_EQ (ranged->getValue(), ranged->getDefaultValue()) << ranged->paramID;
    }
}

TEST (GullwindProcessor, RandomProgramsSetTheirCategoryAndAFactoryProgramEmptiesTheSlots)
{
    GullwindAudioProcessor p;
    int changes = 0;
    // Counts the notifications: four random programs and one factory program must make exactly 5.
    p.setOnProgramChanged ([&changes] { ++changes; });
    p.randomiseProgram (20, 7);
    EXPECT_EQ (p.getProgramCategory(), "Leads") << "20 is outside 0..12, and 7 mod 13 is 7";
    // An index of -1 means that the current sound is not one of the factory programs.
    EXPECT_EQ (p.getCurrentProgram(), -1);
    p.randomiseProgram (1000, 5);
    EXPECT_EQ (p.getProgramCategory(), "Super Random");
    p.randomiseProgram (0, 12345);
    EXPECT_EQ (p.getProgramNameText(), "Moon Ivories");
    // The wave lands in slot 0 although two random programs came before it, so the wave index is
    // 35 + 0.
    EXPECT_EQ (p.waveBank.getSlot (0).kind, gwnd::generatedWave);
    EXPECT_EQ (p.waveBank.getSlot (0).archetype, 10);
    EXPECT_EQ (plainValue (p, "o1_hiWave"), 35.0f);
    p.randomiseProgram (3, 0);
    EXPECT_EQ (p.getProgramCategory(), "Strings");
    p.loadFactoryProgram (6);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (p.waveBank.getSlot (i).kind, gwnd::emptySlot);
    EXPECT_EQ (changes, 5);
    // An empty function switches the notification off. The load that follows must work without it
    // and leave the count at 5.
    p.setOnProgramChanged ({});
    p.loadFactoryProgram (7);
    EXPECT_EQ (changes, 5);
}

// The programs' target writes a value as a user moving the control would:
// held to the parameter's range and, for whole-number and choice ones, the
// nearest whole number, with the host and the parameter's listeners told.
// An id that names no parameter changes nothing. A generated wave lands in
// the first empty user slot and plays as the catalogue's size plus the slot.
TEST (GullwindProcessor, TheProgramTargetClampsEachValueIntoItsParameter)
{
    GullwindAudioProcessor p;
    // Counts parameter changes as a host would see them. The second callback has to exist because
    // the listener declares it pure virtual, but it plays no part here.
    struct HostCount : juce::AudioProcessorListener
    {
        int changes = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    } host;
    p.addListener (&host);
    auto target = p.makeProgramTarget();
    struct Case
    {
        const char* id;
        float written, stored;
    };
    // The rows run in order on one processor, so each starts from the value the last one stored.
    // Writing 7.6 to "eqMid" rounds to 8, and 30 is held to the top of the range, 18.
    const Case cases[] = {
        { "eqMid", 30.0f, 18.0f },     { "eqMid", -40.0f, -18.0f }, { "eqMid", 7.6f, 8.0f },
        { "eqMid", -7.4f, -7.0f },     { "o1_tune", 2000.0f, 1200.0f }, { "o2_aPan", -12.2f, -12.0f },
        { "o1_fType", 0.7f, 1.0f },    { "o1_fType", 5.0f, 1.0f },  { "o1_fType", -3.0f, 0.0f },
        { "o1_hiRev", 0.8f, 1.0f },    { "o1_hiLvl", 200.0f, 127.0f }, { "mode", 0.4f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " <- " + juce::String (c.written));
        const int before = host.changes;
        // Must be read before the write. After 0.7 has stored 1 in "o1_fType", writing 5 is held
        // to 1 again, so nothing moves and no notice is required.
        const bool moves = plainValue (p, c.id) != c.stored;
        target.setParam (c.id, c.written);
        EXPECT_EQ (plainValue (p, c.id), c.stored);
        if (moves)
            EXPECT_GT (host.changes, before) << "the host is told";
    }

    const auto stateBefore = stateOf (p);
    target.setParam ("noSuchParameter", 5.0f);
    EXPECT_EQ (stateOf (p), stateBefore) << "an unknown id does nothing";

    const int catalogue = (int) gwnd::getWaveCatalogue().size();
    // The starting program uses no user waves, so the bank is empty and the two calls take slots 0
    // and 1.
    EXPECT_EQ (target.makeUserWave (3, 77u), catalogue + 0);
    EXPECT_EQ (target.makeUserWave (5, 78u), catalogue + 1);
    EXPECT_EQ (p.waveBank.getSlot (1).archetype, 5);
    // The listener is destroyed before the processor, being declared after it, so it is taken off
    // the list while it still exists.
    p.removeListener (&host);
}

TEST (GullwindProcessor, StateRoundTripsBitForBit)
{
    GullwindAudioProcessor p;
    p.randomiseProgram (8, 21); // two generated waves
    // The sample goes to slot 7, clear of the generated waves, so the state has to carry both
    // kinds. The first setting, 57, is the root note read back below.
    p.waveBank.setSampleSlot (gwnd::sampleDataFromBytes (encodeSound (sine (220, 48000, 12000), 48000), "Take A3"),
                              { 57, 1, 0.3f, 20.0f }, "Take", 7);
    setParameter (p, "eqMid", -7.0f);
    const auto first = stateOf (p);
    // These four characters are the magic number that JUCE's copyXmlToBinary puts in front of the
    // XML.
    EXPECT_EQ (juce::String ((const char*) first.getData(), 4), "VC2!");

    // The state is made again after any change of a parameter, a slot or the name.
    EXPECT_EQ (stateOf (p), first);
    setParameter (p, "o2_tune", 33.0f);
    const auto tuned = stateOf (p);
    EXPECT_NE (tuned, first);
    p.waveBank.generateUserWave (5, 31, 12);
    // Compared with the state after the tuning, not with the first one, so only the new wave can
    // account for the difference.
    EXPECT_NE (stateOf (p), tuned);

    // A new processor starts on Dolphin Drift with empty slots, so everything matched below must
    // have come out of the block.
    GullwindAudioProcessor q;
    q.setStateInformation (first.getData(), (int) first.getSize());
    EXPECT_EQ (stateOf (q), first);
    EXPECT_EQ (q.getProgramNameText(), "Current Sweep");
    EXPECT_EQ (q.getCurrentProgram(), -1);
    EXPECT_EQ (q.waveBank.getSlot (7).settings.root, 57);
    EXPECT_EQ (plainValue (q, "eqMid"), -7.0f);
}

TEST (GullwindProcessor, ADamagedStateLeavesTheSoundThatWasThere)
{
    GullwindAudioProcessor p;
    // Not the program a new processor starts with, so a fall back to the starting sound would show
    // as a difference.
    p.loadFactoryProgram (23);
    const auto before = stateOf (p);
    // Half the block keeps the header but cuts the XML off in the middle.
    juce::MemoryBlock truncated (before.getData(), before.getSize() / 2);
    juce::MemoryBlock garbage (1000);
    garbage.fillWith (0x5a);
    juce::MemoryBlock wrongTag;
    // The wrapper and the XML are both valid here; only the root tag is wrong.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("Stormy"), wrongTag);
    // A processing instruction inside the content: JUCE's own reader never gets past it.
    const char instruction[] = "<?" "?><Gullwind r=\"\"><?\xff?> < .";
    juce::MemoryOutputStream hangs;
    hangs.write ("VC2!", 4);
    // The length counts the terminating zero, as sizeof does for a character array.
    hangs.writeInt ((int) sizeof (instruction));
    hangs.write (instruction, sizeof (instruction));
    const juce::MemoryBlock hanging = hangs.getMemoryBlock();
    for (const juce::MemoryBlock* bad : std::initializer_list<const juce::MemoryBlock*> { &truncated, &garbage, &wrongTag, &hanging })
    {
        p.setStateInformation (bad->getData(), (int) bad->getSize());
        EXPECT_EQ (stateOf (p), before);
    }
    p.setStateInformation (nullptr, 0);
    EXPECT_EQ (stateOf (p), before);
}

TEST (GullwindProcessor, OldCategoriesAndMissingFieldsRestoreWithDefaults)
{
    GullwindAudioProcessor p;
    auto xml = stateXml (p);
    xml->setAttribute ("programCategory", "Slow Synth");
    xml->removeAttribute ("currentProgram");
    xml->removeAttribute ("programName");
    auto* waves = xml->createNewChildElement ("UserWaves");
    auto* bad = waves->createNewChildElement ("Wave");
    // The number before the dot is the byte count in JUCE's text form of a memory block. This one
    // claims two thousand million bytes with almost no data, and the slot must stay empty.
    bad->setAttribute ("slot", 2);
    bad->setAttribute ("kind", "sample");
    bad->createNewChildElement ("Audio")->addTextElement ("2000000000.x");
    // Both temporary blocks live until the call returns, and the same XML gives the same size
    // twice, so pointer and length agree.
    p.setStateInformation (binaryOf (*xml).getData(), (int) binaryOf (*xml).getSize());
    EXPECT_EQ (p.getProgramCategory(), "Pads");
    EXPECT_EQ (p.getProgramNameText(), "Preset");
    EXPECT_EQ (p.getCurrentProgram(), -1);
    EXPECT_EQ (p.waveBank.getSlot (2).kind, gwnd::emptySlot);

    // A present "currentProgram" is read as a decimal integer: the digits up
    // to the first other character.
    struct Program
    {
        const char* text;
        int program;
    };
    for (const auto& c : { Program { "12.0", 12 }, Program { "12abc", 12 }, Program { " 5", 5 }, Program { "-1", -1 },
                           Program { "38", 38 } })
    {
        xml->setAttribute ("currentProgram", c.text);
        p.setStateInformation (binaryOf (*xml).getData(), (int) binaryOf (*xml).getSize());
        EXPECT_EQ (p.getCurrentProgram(), c.program) << c.text;
    }
}

TEST (GullwindProcessor, OddParameterTextsReadBackToThemselves)
{
    GullwindAudioProcessor p;
    auto xml = stateXml (p);
    // A choice past its end, a number that is not one, and an attribute given twice.
    auto text = xml->toString (juce::XmlElement::TextFormat().singleLine());
    text = text.replace ("<PARAM id=\"ifx1_type\" value=\"6.0\"/>", "<PARAM id=\"ifx1_type\" value=\"41.0\"/>");
    text = text.replace ("<PARAM id=\"o1_tune\" value=\"1200.0\"/>", "<PARAM id=\"o1_tune\" value=\"nan\"/>");
    text = text.replace ("<PARAM id=\"ifx2_type\" value=\"1.0\"/>", "<PARAM id=\"ifx2_type\" value=\"3.0\" value=\"9.0\"/>");
    // And an attribute the tree would decode with a size taken from its text.
    text = text.replace ("<PARAM id=\"eqLo\" value=\"0.0\"/>", "<PARAM id=\"eqLo\" value=\"0.0\" base64:x=\"-1.x\"/>");
    // The replacements match the exact text of the starting program, such as ifx1_type 6.0. If
    // that program changes they silently replace nothing, and this stops the test before it passes
    // for no reason.
    ASSERT_TRUE (text.contains ("41.0") && text.contains ("nan") && text.contains ("\"9.0\"") && text.contains ("base64"));
    juce::MemoryOutputStream wrapped;
    wrapped.write ("VC2!", 4);
    wrapped.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    wrapped << text;
    wrapped.writeByte (0);
    p.setStateInformation (wrapped.getData(), (int) wrapped.getDataSize());
    // The choice 41 is held to the last effect type, 17. Of the two "value" attributes given for
    // ifx2_type the first one counts, 3 and not 9.
    EXPECT_EQ (plainValue (p, "ifx1_type"), 17.0f);
    EXPECT_EQ (plainValue (p, "ifx2_type"), 3.0f);
    // What is saved is what plays.
    const auto saved = stateXml (p);
    for (auto* e : saved->getChildWithTagNameIterator ("PARAM"))
        EXPECT_EQ ((float) e->getDoubleAttribute ("value"), plainValue (p, e->getStringAttribute ("id")))
            << e->getStringAttribute ("id");
    const auto first = stateOf (p);
    p.setStateInformation (first.getData(), (int) first.getSize());
    EXPECT_EQ (stateOf (p), first);
}

TEST (GullwindProcessor, EffectSlotsFollowTheirTypes)
{
    GullwindAudioProcessor p;
    Player player { p };
    player.prepare();
    // Init Preset writes no effects, so every slot starts at type 0.
    p.loadFactoryProgram (38);
    EXPECT_EQ (p.getEffectSlotType (0), 0);
    setParameter (p, "ifx2_type", 13.0f);
    EXPECT_EQ (p.getEffectSlotType (1), 13) << "rebuilt at once on the message thread";

    // From another thread the change is only flagged; the message thread rebuilds.
    std::thread host ([&p] { setParameter (p, "ifx3_type", 7.0f); });
    // After the join the change has been made, but no messages have been dispatched since, so the
    // slot must still show its old type. Only the message loop run below lets the rebuild happen.
    host.join();
    EXPECT_EQ (p.getEffectSlotType (2), 0);
    EXPECT_TRUE (brimvale::test::runMessagesUntil ([&p] { return p.getEffectSlotType (2) == 7; }));
    EXPECT_EQ (p.getEffectSlotType (2), 7);
}
