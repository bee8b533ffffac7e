// The patch operations on hosted cards: adding a card with its wiring, wiring
// a converted patch, exploding a card into stage modules and turning a
// random-preset card into a full card. A failure never loses a module.

#include "EditTestModules.h"
#include "HostedTestSupport.h"

#include <gtest/gtest.h>

using namespace brimvale::plugins;
using brimvale::test::TestHostedProcessor;

namespace brimvale::test
{
// A stage module: every port a card can be wired through.
struct TestStage : Counted
{
    // Both MIDI flags agree with the midiIn and midiOut ports that makeTestStageInfo declares for
    // this module.
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
};

inline ModuleInfo makeTestStageInfo()
{
    ModuleInfo info;
    info.id = "util.teststage";
    info.name = "Test Stage";
    info.listed = false;
    // The second audio input lets one output feed two different ports of the same module, which
    // the exploding test does through audioIn and sideIn.
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioIn ("sideIn", "Side In"),
                   PortInfo::midiIn ("midiIn", "Midi In"), PortInfo::audioOut ("audioOut", "Audio Out"),
                   PortInfo::midiOut() };
    return info;
}

// The random-preset module's role: it plays one sub-instrument's processor.
struct TestPresetHolder : Counted, plugins::randompreset::PluginPresetHolder
{
    // Empty until a test sets it on the placed module; the replacement tests use it to choose
    // which plug-in's card should take over.
    juce::String playing;
    // The holder owns the processor and getPluginProcessor() only lends it, so after held.reset()
    // that call returns null.
    std::unique_ptr<TestHostedProcessor> held = std::make_unique<TestHostedProcessor>();

    juce::String getPlayingPluginId() const override { return playing; }
    juce::AudioProcessor* getPluginProcessor() const override { return held.get(); }
    bool acceptsMidi() const override { return true; }
};

inline ModuleInfo makeTestPresetHolderInfo()
{
    ModuleInfo info;
    info.id = "util.testpresetholder";
    info.name = "Test Preset Holder";
    info.listed = false;
    info.category = soundGeneration;
    // The port names are the ones the tests use on the card as well, so a cable can move from the
    // holder to the card with its port names unchanged.
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::midiIn ("midiIn", "Midi In"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };
    return info;
}
} // namespace brimvale::test

using brimvale::test::TestPresetHolder;
using brimvale::test::TestStage;
using brimvale::test::makeTestPresetHolderInfo;
using brimvale::test::makeTestStageInfo;

BRIMVALE_REGISTER_MODULE (TestStage, makeTestStageInfo)
BRIMVALE_REGISTER_MODULE (TestPresetHolder, makeTestPresetHolderInfo)

namespace
{
using P = BrimvaleZuzaderAudioProcessor;

// The hosted effect the tests wire (audio in, MIDI in, no side input). For
// the length of a test a stand-in card over the test processor takes the
// place of its real card, and its factory, converter and sample exchange are
// the test's; the real ones come back afterwards.
const juce::String& cardPluginId()
{
    // The table is searched once, on the first call. The first row that fits wins, and the result
    // is empty when no row does.
    static const juce::String id = [] {
        for (auto& r : getHostedPluginTable())
            if (r.category == 3 && r.audioIn && r.midiIn && ! r.sideIn)
                return juce::String (r.id);
        return juce::String();
    }();
    return id;
}

// A macro and not a function, because a failing ASSERT_TRUE returns from the function it stands
// in; here that must be the test itself. It goes ahead of the code that registers or hides
// anything under the id.
#define REQUIRE_CARD_PLUGIN() ASSERT_TRUE (cardPluginId().isNotEmpty()) << "no hosted effect with a MIDI input"

// The module type id carries the "plugin." prefix, while addModuleAndAutoWire and the register
// functions take the bare plug-in id.
juce::String cardType() { return "plugin." + cardPluginId(); }

// Tests build the rig before their P, so the patch and the processors in it are destroyed first
// and the rig's registrations last.
struct HostedPatchOperationsRig
{
    HostedPatchOperationsRig()
    {
        // Ports are seen from the patch: the output module receives audio, so it has an input
        // port, and the input module has an output port.
        standIns.add ("io.audioOut", { PortInfo::audioIn ("audioIn", "Audio In") }, {}, inputOutput);
        standIns.add ("io.audioIn", { PortInfo::audioOut ("audioOut", "Audio Out") }, {}, inputOutput);
        // The members are built before this body runs, so the registrations guard already exists
        // when the test's own factory goes in.
        registerProcessorFactory (cardPluginId(), [] { return new TestHostedProcessor(); });
        registerSampleExchange (cardPluginId(), brimvale::test::makeTestSampleExchange());
        // Both slots are left empty, so a card cannot be exploded until the test registers a
        // converter of its own.
        registerHostedImporter (cardPluginId(), {}, {});
    }

    brimvale::test::StandInTypes standIns;
    // Declared before the card: restores the real registrations once the
    // stand-in and every processor over it are gone.
    brimvale::test::ScopedHostedRegistrations registrations { cardPluginId() };
    brimvale::test::ScopedHostedCardType card { cardPluginId() };
};

// The id must name a hosted card present in the patch. The reference cast throws std::bad_cast if
// the card runs over anything but a TestHostedProcessor.
TestHostedProcessor& processorOf (P& p, int id)
{
    auto* card = dynamic_cast<HostedCard*> (p.findModule (id)->module.get());
    return dynamic_cast<TestHostedProcessor&> (*card->getHostedProcessor());
}

// The source end comes first, so the same cable the other way round does not match. Extra or
// duplicate cables go unnoticed here, which is why several tests also check the number of cables.
bool hasCable (const P& p, int from, const juce::String& out, int to, const juce::String& in)
{
    return std::find (p.cables.begin(), p.cables.end(), Cable { from, out, to, in }) != p.cables.end();
}

const juce::String& typeOf (P& p, int id) { return p.findModule (id)->info->id; }

// What the converter of a test saw and made.
struct ConversionLog
{
    juce::String scratchState;
    // Stays at -1 both when the converter never ran and when the scratch processor had no sample;
    // an empty sample would give 0.
    int scratchSampleLength = -1;
    double scratchSampleRate = 0.0;
    juce::Point<int> origin;
    // The first stage's id, then the second's. It stays empty if the converter was never called.
    std::vector<int> made;
    bool cardPresent = false;
};

// Two stage modules: the first takes the audio and MIDI, the second gives
// the audio out; both take MIDI.
PatchConverter makeConverter (ConversionLog& log, int cardId)
{
    // The log is captured by reference and must still be alive whenever the converter is called;
    // the card's id is copied.
    return [&log, cardId] (P& p, juce::AudioProcessor& scratch, juce::Point<int> origin) {
        // The cast holds because the rig's factory makes the scratch processor a
        // TestHostedProcessor.
        auto& t = dynamic_cast<TestHostedProcessor&> (scratch);
        log.scratchState = t.state;
        log.scratchSampleLength = t.sample != nullptr ? t.sample->getNumSamples() : -1;
        log.scratchSampleRate = t.sampleRateOfSample;
        log.origin = origin;
        log.cardPresent = p.findModule (cardId) != nullptr;
        // Stages are placed relative to the origin: for a card at (300, 40) they land at (300, 40)
        // and (500, 40).
        const int a = p.addModule ("util.teststage", origin.x, origin.y);
        const int b = p.addModule ("util.teststage", origin.x + 200, origin.y);
        // The cable between the stages is the converter's own work; the returned ports describe
        // only the connections to the outside.
        p.addCable (a, "audioOut", b, "audioIn");
        log.made = { a, b };
        PatchPorts ports;
        ports.name = "Split Patch";
        ports.audioIns = { { a, "audioIn" } };
        // Two entries for one kind of input mean that a single MIDI cable into the card has to
        // become two, one for each stage.
        ports.midiIns = { { a, "midiIn" }, { b, "midiIn" } };
        ports.audioOuts = { { b, "audioOut" } };
        return ports;
    };
}
} // namespace

TEST (HostedOperations, FindModuleOfTypeGivesTheFirstInPatchOrder)
{
    P p;
    EXPECT_EQ (p.findModuleOfType ("util.teststage"), -1);
    const int a = p.addModule ("util.testgain", 0, 0);
    const int b = p.addModule ("util.teststage", 0, 0);
    const int c = p.addModule ("util.teststage", 0, 0);
    EXPECT_EQ (p.findModuleOfType ("util.testgain"), a);
    EXPECT_EQ (p.findModuleOfType ("util.teststage"), b);
    // With the first match gone, the search moves on to the next module of that type.
    p.removeModule (b);
    EXPECT_EQ (p.findModuleOfType ("util.teststage"), c);
    // Type ids are compared with case, so this spelling finds nothing.
    EXPECT_EQ (p.findModuleOfType ("util.TestStage"), -1);
}

TEST (HostedOperations, AddingACardOfAnUnknownOrUnbuiltPluginChangesNothing)
{
    P p;
    const int existing = p.addModule ("util.teststage", 0, 0);
    juce::StringArray ids { "nosuchplugin", "Midtine", "" };
    // Adds at most one id, that of the first table row without a registered card type. If every
    // row has one, the list keeps its three entries.
    for (auto& r : getHostedPluginTable())
        if (findModuleType (getModuleRegistry(), "plugin." + juce::String (r.id)) == nullptr)
        {
            ids.add (r.id); // no card type in this build
            break;
        }
    for (auto& id : ids)
    {
        EXPECT_EQ (p.addModuleAndAutoWire (id, { 100, 100 }), -1) << id;
        // Comparing the whole id list also catches a module that was added and left behind by a
        // call that returned -1.
        EXPECT_EQ (p.getModuleIds(), std::vector<int> { existing });
        EXPECT_TRUE (p.cables.empty());
    }
}

TEST (HostedOperations, AddedEffectCardIsWiredToTheOutputAndInTheEffectPluginFromTheInput)
{
    REQUIRE_CARD_PLUGIN();
    HostedPatchOperationsRig rig;
    for (bool effectVariant : { false, true })
    {
        P p (effectVariant);
        // Starts from an empty patch, so the input and output modules found below are ones the
        // call itself added.
        p.clearPatch();
        const int card = p.addModuleAndAutoWire (cardPluginId(), { 400, 200 });
        ASSERT_GT (card, 0);
        EXPECT_EQ (typeOf (p, card), cardType());

        const int out = p.findModuleOfType ("io.audioOut");
        ASSERT_GT (out, 0);
        // For an editor 300 wide, for example, this is 400 + 300 + 20 + 60 = 780.
        EXPECT_EQ (p.findModule (out)->x, 400 + findHostedPluginRecord (cardPluginId())->width + 20 + 60); // past its editor
        EXPECT_EQ (p.findModule (out)->y, 200);
        EXPECT_TRUE (hasCable (p, card, "audioOut", out, "audioIn"));

        const int in = p.findModuleOfType ("io.audioIn");
        if (effectVariant)
        {
            ASSERT_GT (in, 0);
            // That is 300 to the left of the card, which stands at x = 400, and on the same row.
            EXPECT_EQ (p.findModule (in)->x, 100);
            EXPECT_EQ (p.findModule (in)->y, 200);
            EXPECT_TRUE (hasCable (p, in, "audioOut", card, "audioIn"));
            // One cable into the card and one out of it; the card's MIDI input stays unconnected.
            EXPECT_EQ (p.cables.size(), 2u);
        }
        else
        {
            EXPECT_EQ (in, -1);
            EXPECT_EQ (p.cables.size(), 1u);
        }
    }
}

TEST (HostedOperations, AddedCardUsesTheExistingInputAndOutput)
{
    REQUIRE_CARD_PLUGIN();
    HostedPatchOperationsRig rig;
    P p;
    const int out = p.addModule ("io.audioOut", 0, 0);
    const int in = p.addModule ("io.audioIn", 0, 0);
    const int card = p.addModuleAndAutoWire (cardPluginId(), { 50, 50 });
    ASSERT_GT (card, 0);
    // The two modules placed first and the card. A fourth would mean an input or output was added
    // although one was there.
    EXPECT_EQ (p.getModuleIds().size(), 3u);
    EXPECT_TRUE (hasCable (p, card, "audioOut", out, "audioIn"));
    EXPECT_TRUE (hasCable (p, in, "audioOut", card, "audioIn"));
}

TEST (HostedOperations, WiringAConvertedPatchAddsTheMissingCardsBesideIt)
{
    REQUIRE_CARD_PLUGIN();
    for (bool effectVariant : { false, true })
    {
        HostedPatchOperationsRig rig;
        P p (effectVariant);
        const int a = p.addModule ("util.teststage", 500, 80);
        const int b = p.addModule ("util.teststage", 700, 80);
        PatchPorts ports;
        // The second module is listed first on purpose: the output card must follow the order of
        // this list, giving 700 + 320 = 1020, and not the order of creation, which would give 820.
        ports.audioOuts = { { b, "audioOut" }, { a, "audioOut" } };
        ports.audioIns = { { a, "audioIn" } };

        // The flag asks for the audio inputs to be wired too, yet an input module is added only in
        // the effect variant.
        p.wirePatchPorts (ports, true);
        const int out = p.findModuleOfType ("io.audioOut");
        ASSERT_GT (out, 0);
        EXPECT_EQ (p.findModule (out)->x, 700 + 320); // beside the first output's module
        EXPECT_TRUE (hasCable (p, b, "audioOut", out, "audioIn"));
        EXPECT_TRUE (hasCable (p, a, "audioOut", out, "audioIn"));

        const int in = p.findModuleOfType ("io.audioIn");
        if (effectVariant)
        {
            ASSERT_GT (in, 0);
            // The input goes as far to the left of its module as the output goes to the right: 500
            // - 320 = 180.
            EXPECT_EQ (p.findModule (in)->x, 500 - 320);
            EXPECT_TRUE (hasCable (p, in, "audioOut", a, "audioIn"));
        }
        else
        {
            EXPECT_EQ (in, -1);
        }

        // Inputs are left alone unless asked for; a port list naming a
        // missing module puts the output card at the default spot.
        P q (effectVariant);
        const int s = q.addModule ("util.teststage", 10, 10);
        PatchPorts stray;
        // No module has id 999, so there is no position to stand beside and nothing to connect
        // from.
        stray.audioOuts = { { 999, "audioOut" } };
        stray.audioIns = { { s, "audioIn" } };
        q.wirePatchPorts (stray, false);
        const int qOut = q.findModuleOfType ("io.audioOut");
        ASSERT_GT (qOut, 0);
        EXPECT_EQ (q.findModule (qOut)->x, 60);
        EXPECT_EQ (q.findModule (qOut)->y, 60);
        EXPECT_EQ (q.findModuleOfType ("io.audioIn"), -1);
        // The output module was added, but its only source does not exist and the inputs were not
        // asked for, so no cable is made.
        EXPECT_TRUE (q.cables.empty());
    }
}

TEST (HostedOperations, ExplodingACardRewiresItsCablesToTheStages)
{
    REQUIRE_CARD_PLUGIN();
    HostedPatchOperationsRig rig;
    P p;
    // Audio and MIDI come from separate modules, so each rewired cable can be traced back to the
    // one it replaces.
    const int source = p.addModule ("util.teststage", 0, 0);
    const int midiSource = p.addModule ("util.teststage", 0, 100);
    const int target = p.addModule ("util.teststage", 900, 0);
    const int card = p.addModule (cardType(), 300, 40);
    ASSERT_GT (card, 0);
    ASSERT_TRUE (p.addCable (source, "audioOut", card, "audioIn"));
    ASSERT_TRUE (p.addCable (midiSource, "midiOut", card, "midiIn"));
    ASSERT_TRUE (p.addCable (card, "audioOut", target, "audioIn"));
    // A second cable from the same card output checks that every outgoing cable is moved, not just
    // the first.
    ASSERT_TRUE (p.addCable (card, "audioOut", target, "sideIn"));

    auto& t = processorOf (p, card);
    t.state = "card sound";
    // One channel of 77 samples, a length that cannot be mistaken for the log's default of -1.
    t.sample = std::make_shared<juce::AudioBuffer<float>> (1, 77);
    t.sampleRateOfSample = 22050.0;

    ConversionLog log;
    // Takes the place of the empty converter the rig registered.
    registerHostedImporter (cardPluginId(), {}, makeConverter (log, card));
    EXPECT_EQ (p.explodeToPatch (card), "Split Patch");

    EXPECT_EQ (log.scratchState, "card sound");
    EXPECT_EQ (log.scratchSampleLength, 77);
    EXPECT_EQ (log.scratchSampleRate, 22050.0);
    EXPECT_TRUE (log.cardPresent); // the card goes only once its stages exist
    EXPECT_EQ (log.origin, juce::Point<int> (300, 40));
    EXPECT_EQ (p.findModule (card), nullptr);
    ASSERT_EQ (log.made.size(), 2u);
    const int a = log.made[0], b = log.made[1];

    EXPECT_TRUE (hasCable (p, source, "audioOut", a, "audioIn"));
    EXPECT_TRUE (hasCable (p, midiSource, "midiOut", a, "midiIn"));
    EXPECT_TRUE (hasCable (p, midiSource, "midiOut", b, "midiIn"));
    EXPECT_TRUE (hasCable (p, b, "audioOut", target, "audioIn"));
    EXPECT_TRUE (hasCable (p, b, "audioOut", target, "sideIn"));
    EXPECT_TRUE (hasCable (p, a, "audioOut", b, "audioIn"));
    // One audio cable in, two MIDI cables in, two audio cables out and the one between the stages.
    EXPECT_EQ (p.cables.size(), 6u);
    for (auto& c : p.cables)
        EXPECT_TRUE (c.fromModule != card && c.toModule != card);
}

TEST (HostedOperations, ExplodingThatCannotSucceedKeepsTheCardAndItsCables)
{
    REQUIRE_CARD_PLUGIN();
    HostedPatchOperationsRig rig;
    P p;
    const int source = p.addModule ("util.teststage", 0, 0);
    const int card = p.addModule (cardType(), 300, 40);
    const int plain = p.addModule ("util.teststage", 600, 0);
    ASSERT_TRUE (p.addCable (source, "audioOut", card, "audioIn"));
    ASSERT_TRUE (p.addCable (card, "audioOut", plain, "audioIn"));
    const auto modulesBefore = p.getModuleIds();
    // A copy, so that changes explodeToPatch makes to the patch do not reach the list it is
    // compared with.
    const auto cablesBefore = p.cables;

    auto expectUnchanged = [&] (const char* what) {
        EXPECT_EQ (p.getModuleIds(), modulesBefore) << what;
        EXPECT_EQ (p.cables, cablesBefore) << what;
        EXPECT_EQ (typeOf (p, card), cardType()) << what;
    };

    // No converter registered.
    EXPECT_EQ (p.explodeToPatch (card), "");
    expectUnchanged ("no converter");

    // Not a hosted card, or no module at all.
    EXPECT_EQ (p.explodeToPatch (plain), "");
    EXPECT_EQ (p.explodeToPatch (12345), "");
    expectUnchanged ("not a card");

    // A converter that makes nothing (and wires what it should not) is undone.
    registerHostedImporter (cardPluginId(), {}, [&] (P& q, juce::AudioProcessor&, juce::Point<int>) {
        // This cable joins two modules that are not the card, so removing the card's own cables
        // would not undo it; the comparison fails unless it is taken out again.
        q.addCable (source, "audioOut", plain, "sideIn");
        return PatchPorts {};
    });
    EXPECT_EQ (p.explodeToPatch (card), "");
    expectUnchanged ("converter made nothing");

    // No scratch processor can be made.
    ConversionLog log;
    registerHostedImporter (cardPluginId(), {}, makeConverter (log, card));
    // The card already has its processor from the rig's factory, so only the scratch processor
    // made for the conversion is affected. The cast gives the lambda a pointer return type, where
    // a bare nullptr would give std::nullptr_t.
    registerProcessorFactory (cardPluginId(), [] { return (juce::AudioProcessor*) nullptr; });
    EXPECT_EQ (p.explodeToPatch (card), "");
    expectUnchanged ("no scratch processor");
    // Shows that the converter was never called, and not that its stages were made and then
    // removed.
    EXPECT_TRUE (log.made.empty());
}

TEST (HostedOperations, ExplodedPatchWithoutANameKeepsThePatchName)
{
    REQUIRE_CARD_PLUGIN();
    HostedPatchOperationsRig rig;
    P p;
    const int card = p.addModule (cardType(), 0, 0);
    registerHostedImporter (cardPluginId(), {}, [] (P& q, juce::AudioProcessor&, juce::Point<int> origin) {
        // Unlike the refused converter in the test before, this one adds a module. That is enough
        // for the card to be replaced, even though the returned ports are empty.
        q.addModule ("util.teststage", origin.x, origin.y);
        return PatchPorts {};
    });
    // The stages replace the card, and no name comes back, so the patch keeps
    // the one it had rather than taking the plug-in's.
    EXPECT_EQ (p.explodeToPatch (card), "");
    // The empty return value is the same as for a refusal, so the missing card is what shows that
    // the operation went through.
    EXPECT_EQ (p.findModule (card), nullptr);
    ASSERT_EQ (p.modules.size(), 1u);
    EXPECT_EQ (p.modules.front()->info->id, "util.teststage");
}

TEST (HostedOperations, PresetHolderBecomesAFullCardWithItsSoundAndCables)
{
    REQUIRE_CARD_PLUGIN();
    HostedPatchOperationsRig rig;
    P p;
    const int keys = p.addModule ("util.teststage", 0, 0);
    const int holderId = p.addModule ("util.testpresetholder", 250, 90);
    const int sink = p.addModule ("util.teststage", 600, 0);
    ASSERT_TRUE (p.addCable (keys, "midiOut", holderId, "midiIn"));
    ASSERT_TRUE (p.addCable (holderId, "audioOut", sink, "audioIn"));
    // Valid only while the holder is in the patch, so it is not used after the replacement below.
    auto& holder = dynamic_cast<TestPresetHolder&> (*p.findModule (holderId)->module);
    holder.playing = cardPluginId();
    holder.held->state = "rolled preset";

    const int card = p.replaceWithPluginCard (holderId);
    ASSERT_GT (card, 0);
    EXPECT_EQ (p.findModule (holderId), nullptr);
    EXPECT_EQ (typeOf (p, card), cardType());
    EXPECT_EQ (p.findModule (card)->x, 250);
    EXPECT_EQ (p.findModule (card)->y, 90);
    // The card has a processor of its own, so the state must have been carried over from the one
    // the holder held.
    EXPECT_EQ (processorOf (p, card).state, "rolled preset");
    EXPECT_TRUE (hasCable (p, keys, "midiOut", card, "midiIn"));
    EXPECT_TRUE (hasCable (p, card, "audioOut", sink, "audioIn"));
    EXPECT_EQ (p.cables.size(), 2u);
}

TEST (HostedOperations, PresetHolderLoopOnItselfBecomesALoopOnTheCard)
{
    REQUIRE_CARD_PLUGIN();
    HostedPatchOperationsRig rig;
    P p;
    const int source = p.addModule ("util.teststage", 0, 0);
    const int holderId = p.addModule ("util.testpresetholder", 250, 90);
    const int sink = p.addModule ("util.teststage", 600, 0);
    ASSERT_TRUE (p.addCable (source, "audioOut", holderId, "audioIn"));
    // Both ends of this cable name the holder. If only one were changed, the cable would still
    // point at a module that is gone.
    ASSERT_TRUE (p.addCable (holderId, "audioOut", holderId, "audioIn"));
    ASSERT_TRUE (p.addCable (holderId, "audioOut", sink, "audioIn"));
    dynamic_cast<TestPresetHolder&> (*p.findModule (holderId)->module).playing = cardPluginId();

    // The card takes the module's place at both ends of every cable, the
    // loop's included.
    const int card = p.replaceWithPluginCard (holderId);
    ASSERT_GT (card, 0);
    // Comparing whole vectors checks the order too: the cables keep the order in which they were
    // added.
    EXPECT_EQ (p.cables, (std::vector<Cable> { { source, "audioOut", card, "audioIn" },
                                               { card, "audioOut", card, "audioIn" },
                                               { card, "audioOut", sink, "audioIn" } }));
}

TEST (HostedOperations, PresetHolderStaysWhenNoCardCanReplaceIt)
{
    REQUIRE_CARD_PLUGIN();
    brimvale::test::ScopedHiddenCardType hidden { cardPluginId() }; // no card type for the held plug-in
    P p;
    const int keys = p.addModule ("util.teststage", 0, 0);
    const int holderId = p.addModule ("util.testpresetholder", 250, 90);
    ASSERT_TRUE (p.addCable (keys, "midiOut", holderId, "midiIn"));
    auto& holder = dynamic_cast<TestPresetHolder&> (*p.findModule (holderId)->module);
    holder.playing = cardPluginId();

    EXPECT_EQ (p.replaceWithPluginCard (holderId), -1);
    ASSERT_NE (p.findModule (holderId), nullptr);
    EXPECT_TRUE (hasCable (p, keys, "midiOut", holderId, "midiIn"));
    EXPECT_EQ (p.getModuleIds().size(), 2u);

    // The reference is still good here because the refused call above left the holder in the
    // patch.
    holder.playing = "nosuchplugin";
    EXPECT_EQ (p.replaceWithPluginCard (holderId), -1);
    holder.playing = cardPluginId();
    holder.held.reset();
    EXPECT_EQ (p.replaceWithPluginCard (holderId), -1);
    EXPECT_EQ (p.replaceWithPluginCard (keys), -1); // not a holder
    EXPECT_EQ (p.replaceWithPluginCard (4242), -1);
    // Checked again after the last call, so none of the refusals may have added or removed a
    // module, or touched the one cable.
    EXPECT_EQ (p.getModuleIds().size(), 2u);
    EXPECT_EQ (p.cables.size(), 1u);
}
