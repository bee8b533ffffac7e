// Stage modules over a private hosted processor (kit::InstanceModule), the
// patch placer that lays them out, and drawn curves with their card view.

#include "ConditionWait.h"
#include "EditTestModules.h"
#include "HostedTestSupport.h"
#include "engine/PatchFiles.h"
#include "hosting/CurveDisplay.h"
#include "hosting/ParameterStateRestore.h"
#include "hosting/PatchPlacer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

using namespace brimvale::plugins;
using brimvale::test::ProbeHostedProcessor;

namespace
{
// A parameter that counts what reaches it.
struct CountingParam : juce::RangedAudioParameter
{
    // The id doubles as the display name, and the 1 is JUCE's version hint. The range tells the
    // kit how to map a plain knob value to 0..1.
    CountingParam (const juce::String& id, float min, float max) : juce::RangedAudioParameter ({ id, 1 }, id), range (min, max)
    {
    }
    float getValue() const override { return value; }
    // Takes a normalised value, not a plain one: a cutoff of 20000 in the range 20..20000 arrives
    // as 1. The count rises even when the value is unchanged, so a needless second send shows in
    // sets.
    void setValue (float v) override
    {
        value = v;
        ++sets;
    }
    float getDefaultValue() const override { return 0.0f; }
    float getValueForText (const juce::String&) const override { return 0.0f; }
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    juce::NormalisableRange<float> range;
    float value = 0.0f;
    int sets = 0;
};

// Counts what a parameter tells its listeners, which is apart from setValue: the kit may set a
// parameter during a block and announce it later.
struct ListenerCount : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float v) override
    {
        ++calls;
        last = v;
    }
    void parameterGestureChanged (int, bool) override {}
    int calls = 0;
    // Outside 0..1, so a test can tell "never called" from a real value of 0.
    float last = -1.0f;
};

// The processor of the kit tests: stereo in, mono out, and four parameters.
struct KitProbe : ProbeHostedProcessor
{
    KitProbe()
        : ProbeHostedProcessor (Buses()
                                    .withInput ("In", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Out", juce::AudioChannelSet::mono(), true))
    {
        // addParameter hands ownership to the processor, so the raw pointers kept here stay good
        // as long as the probe does and must not be deleted.
        addParameter (cutoff = new CountingParam ("cutoff", 20.0f, 20000.0f));
        addParameter (gate = new CountingParam ("gate", 0.0f, 1.0f));
        // From here on the parameters have no namesake in KitRig's module type. They serve the
        // patch placer tests, which copy a switch, a choice, a whole number and a plain float.
        addParameter (on = new juce::AudioParameterBool ({ "on", 1 }, "On", false));
        addParameter (mode = new juce::AudioParameterChoice ({ "mode", 1 }, "Mode", { "A", "B", "C" }, 0));
        addParameter (steps = new juce::AudioParameterInt ({ "steps", 1 }, "Steps", 1, 16, 4));
        addParameter (level = new juce::AudioParameterFloat ({ "level", 1 }, "Level", 0.0f, 10.0f, 2.5f));
    }
    CountingParam *cutoff, *gate;
    juce::AudioParameterBool* on;
    juce::AudioParameterChoice* mode;
    juce::AudioParameterInt* steps;
    juce::AudioParameterFloat* level;
};

const juce::String kitPluginId = "test.kitprobe";

// Opens the protected side of the kit to the tests and counts the restores that were applied.
struct TestKitModule : kit::InstanceModule
{
    TestKitModule() : kit::InstanceModule (kitPluginId) {}
    // The cast to a reference throws if the processor is of another type. It needs a processor to
    // be there, so the factory must be registered before the module is made.
    KitProbe& probe() { return dynamic_cast<KitProbe&> (*processor); }
    void afterStateRestored() override { ++restores; }
    int restores = 0;
};

// A private registry with one kit type; modules point into it.
struct KitRig
{
    // The order matters: the factory is registered first, then the module type, and only then is
    // the module made and prepared. A module made without a factory has no processor, and probe()
    // would have nothing to cast.
    KitRig()
    {
        registerProcessorFactory (kitPluginId, [] { return (juce::AudioProcessor*) new KitProbe(); });
        ModuleInfo info;
        info.id = "util.testkit";
        info.name = "Test kit";
        info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::midiIn ("midiIn", "Midi In"),
                       PortInfo::audioOut ("audioOut", "Audio Out") };
        // The order of this list fixes the indices the tests use: knobs[0] and modulation[0] are
        // the cutoff, knobs[1] is the gate button.
        info.params = { ParamInfo ("cutoff", "Cutoff", 20.0f, 20000.0f, 1000.0f), ParamInfo::makeButton ("gate", "Gate") };
        addModuleType (registry, std::move (info), [] { return std::make_unique<TestKitModule>(); });
        auto made = createModule (registry, "util.testkit");
        // createModule returns the base type, so ownership moves over by release and a cast. The
        // cast holds because the type's factory above makes nothing but a TestKitModule.
        kit.reset (static_cast<TestKitModule*> (made.release()));
        kit->prepare (44100.0);
    }
    // Hands in an empty factory so that the id does not stay bound after the test. Two rigs may be
    // alive at once under this one id; both modules already have their processors by the time the
    // first rig goes.
    ~KitRig() { registerProcessorFactory (kitPluginId, {}); }

    // Runs one sample. The inputs have a slot for the audio port and one for the MIDI port, which
    // stays silent; MIDI itself goes in through handleMidi. The processor runs once in 32 steps,
    // so a result may show only after a whole block.
    StereoFrame step (StereoFrame inFrame = {})
    {
        StereoFrame in[2] = { inFrame, {} }, out[1];
        kit->process (in, out);
        return out[0];
    }

    // Declared before kit so that it is destroyed after it: members go in reverse order, and the
    // module still points into the registry while it is being destroyed.
    ModuleRegistry registry;
    std::unique_ptr<TestKitModule> kit;
};

// A processor whose parameters live in a value-tree state as plain JUCE
// parameters and whose block reads their raw values, as most sub-instruments
// do; each block keeps what it read.
struct TreeProbe : brimvale::test::PlainTestProcessor
{
    TreeProbe()
        : PlainTestProcessor (BusesProperties().withOutput ("Out", juce::AudioChannelSet::stereo(), true)),
          tree (*this, nullptr, "TreeProbe", layout())
    {
        // The tree owns this atomic. Looking it up once is enough, since the address stays the
        // same for the life of the tree.
        drive = tree.getRawParameterValue ("drive");
    }
    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout l;
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "drive", 1 }, "Drive",
                                                            juce::NormalisableRange<float> (0.0f, 10.0f), 2.0f));
        return l;
    }
    // Keeps one raw value a block, so heard.back() is what the latest block played with, whatever
    // the parameter says afterwards.
    void processBlock (juce::AudioBuffer<float>& b, juce::MidiBuffer&) override
    {
        b.clear();
        heard.push_back (drive->load());
    }
    using juce::AudioProcessor::processBlock;
    void getStateInformation (juce::MemoryBlock& dest) override { saveParameterState (tree, dest); }
    void setStateInformation (const void* data, int size) override { restoreParameterState (tree, data, size); }
    // Reads the parameter object and turns its 0..1 value into plain units: 0.2 gives 2. The raw
    // atomic behind drive is a second copy that follows when the parameter tells its listeners, so
    // the tests check both.
    float plainDrive()
    {
        return tree.getParameter ("drive")->convertFrom0to1 (tree.getParameter ("drive")->getValue());
    }

    juce::AudioProcessorValueTreeState tree;
    std::atomic<float>* drive = nullptr;
    std::vector<float> heard;
};

const juce::String treePluginId = "test.kittree";

struct TreeKitModule : kit::InstanceModule
{
    TreeKitModule() : kit::InstanceModule (treePluginId) {}
    TreeProbe& probe() const { return dynamic_cast<TreeProbe&> (*processor); }
    // The tree belongs to the processor, so the pointer is good no longer than the module's
    // processor is.
    juce::AudioProcessorValueTreeState* parameterTree() const override { return &probe().tree; }
};

// The same set-up as KitRig, in the same order, for a processor with a value-tree state.
struct TreeKitRig
{
    TreeKitRig()
    {
        registerProcessorFactory (treePluginId, [] { return (juce::AudioProcessor*) new TreeProbe(); });
        ModuleInfo info;
        info.id = "util.testtreekit";
        info.name = "Test tree kit";
        info.ports = { PortInfo::audioOut ("audioOut", "Audio Out") };
        // Range and default match the processor's own drive, so a knob value can be compared
        // directly with what the block heard.
        info.params = { ParamInfo ("drive", "Drive", 0.0f, 10.0f, 2.0f) };
        addModuleType (registry, std::move (info), [] { return std::make_unique<TreeKitModule>(); });
        auto made = createModule (registry, "util.testtreekit");
        kit.reset (static_cast<TreeKitModule*> (made.release()));
        kit->prepare (48000.0);
    }
    ~TreeKitRig() { registerProcessorFactory (treePluginId, {}); }

    // One call is exactly one processor block, provided that nothing else calls process in
    // between. The module type has no input ports, so the input pointer may be null.
    void block()
    {
        StereoFrame out[1];
        for (int n = 0; n < kit::InstanceModule::blockSize; ++n)
            kit->process (nullptr, out);
    }

    ModuleRegistry registry;
    std::unique_ptr<TreeKitModule> kit;
};

// Gives the same position however often it is asked, as a host does within one of its blocks.
struct FixedPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    PositionInfo position;
};
} // namespace

// Follows one knob from the audio side to the listeners. The kit sets the parameter inside the
// block, once for a change, and leaves the announcement to the message thread.
TEST (KitInstance, KnobsDriveTheProcessorOnceEachChangeAndButtonsNever)
{
    KitRig rig;
    auto& probe = rig.kit->probe();
    EXPECT_EQ (probe.getBlockSize(), 32);

    ListenerCount listener;
    probe.cutoff->addListener (&listener);
    rig.kit->knobs[0] = 20000.0f; // the top of the range
    rig.kit->knobs[1] = 1.0f;
    // 32 steps are one block, the size checked above, which is when the kit looks at its knobs.
    for (int n = 0; n < 32; ++n)
        rig.step();
    EXPECT_EQ (probe.cutoff->sets, 1);
    EXPECT_FLOAT_EQ (probe.cutoff->value, 1.0f);
    EXPECT_EQ (listener.calls, 0); // listeners hear it on the message thread
    // The message thread's poll tells them when it next runs.
    EXPECT_TRUE (brimvale::test::runMessagesUntil ([&listener] { return listener.calls > 0; }));
    // Runs what is still queued before the count is checked, so a second announcement of the same
    // change would be caught.
    EXPECT_TRUE (brimvale::test::runPostedMessages());
    EXPECT_EQ (listener.calls, 1);
    EXPECT_FLOAT_EQ (listener.last, 1.0f);

    // Three more blocks with the knobs at rest: a value already sent is not sent again. The gate
    // knob has stood at 1 all along, yet its parameter was never set, because a button is not a
    // value to pass on.
    for (int n = 0; n < 96; ++n)
        rig.step();
    EXPECT_EQ (probe.cutoff->sets, 1);
    EXPECT_EQ (probe.gate->sets, 0);

    // Modulation counts, clamped to the module parameter's range.
    rig.kit->modulation[0] = -50000.0f;
    for (int n = 0; n < 32; ++n)
        rig.step();
    // The sum is 20000 - 50000 = -30000, which is clamped to the bottom of the range, 20, and so
    // arrives as 0. That is a change, hence the second set.
    EXPECT_EQ (probe.cutoff->sets, 2);
    EXPECT_FLOAT_EQ (probe.cutoff->value, 0.0f);
    // The listener is declared after the rig and dies before it, so it must be taken off while
    // both still exist.
    probe.cutoff->removeListener (&listener);
}

// The block the kit waits for is not reported: its latency stays 0.
TEST (KitInstance, AudioIsOneBlockLateWithNoLatencyReportedAndMonoOnBothSides)
{
    KitRig rig;
    EXPECT_EQ (rig.kit->getLatencySamples(), 0);
    std::vector<StereoFrame> heard;
    // A single sample goes in at step 3. It waits until its block of 32 is full and comes out at
    // step 3 + 32 = 35. The two sides differ on the way in, so the mono output can be seen to
    // reach both sides with the same 0.9.
    for (int n = 0; n < 96; ++n)
        heard.push_back (rig.step (n == 3 ? StereoFrame { 0.9f, -0.2f } : StereoFrame {}));
    for (int n = 0; n < 96; ++n)
    {
        const float expected = n == 35 ? 0.9f : 0.0f;
        EXPECT_EQ (heard[(size_t) n].left, expected) << n;
        EXPECT_EQ (heard[(size_t) n].right, expected) << n;
    }
}

TEST (KitInstance, ResetSilencesChannelOneAndTheHostPositionHoldsForTheHostBlock)
{
    KitRig rig;
    auto& probe = rig.kit->probe();
    // The reset leaves a controller 123, all notes off, for the processor, which gets it with the
    // next block.
    rig.kit->reset();
    for (int n = 0; n < 32; ++n)
        rig.step();
    // Asserted rather than expected, because the next line reads the first message and needs one
    // to be there.
    ASSERT_EQ (probe.countReceived ([] (auto& m) { return m.isControllerOfType (123); }), 1);
    EXPECT_EQ (probe.received.front().getChannel(), 1);

    FixedPlayHead host;
    host.position.setTimeInSamples (777);
    rig.kit->playHead = &host;
    probe.positions.clear();
    for (int n = 0; n < 96; ++n)
        rig.step();
    // 96 steps give three blocks. Each of them reports 777, though 32 samples pass between one and
    // the next: the position is the host's, and this host does not move.
    ASSERT_EQ (probe.positions.size(), 3u);
    for (auto& p : probe.positions)
        EXPECT_EQ (*p.getTimeInSamples(), 777);

    // Without one, the kit counts its own samples.
    rig.kit->playHead = nullptr;
    probe.positions.clear();
    for (int n = 0; n < 32; ++n)
        rig.step();
    // Four blocks have run before this one, one after the reset and three under the host. The
    // kit's own count went on during those three, so this block starts at 128.
    EXPECT_EQ (*probe.positions.front().getTimeInSamples(), 32 * 4);
}

// A bank dump and a flood of short system exclusive messages reach the
// processor whole within one block; what no block can carry is left out, and
// the card's title says so.
TEST (KitInstance, MidiOfRealLengthArrivesWholeAndWhatNoBlockCarriesIsTold)
{
    KitRig rig;
    auto& probe = rig.kit->probe();
    const auto bank = brimvale::test::bankDumpMessage();
    rig.kit->handleMidi (bank);
    // 100 data bytes become a message of 102 with the opening F0 and closing F7. With the bank,
    // 200 * 102 + 4104 = 24504 bytes wait for one block, far below the 256 KB named in the title.
    const juce::uint8 data[100] = {};
    for (int i = 0; i < 200; ++i)
        rig.kit->handleMidi (juce::MidiMessage::createSysExMessage (data, 100));
    for (int n = 0; n < 32; ++n)
        rig.step();
    // The length is compared first, so memcmp never reads past the end of a shorter message.
    const auto isTheBank = [&bank] (const juce::MidiMessage& m) {
        return m.getRawDataSize() == 4104 && std::memcmp (m.getRawData(), bank.getRawData(), 4104) == 0;
    };
    EXPECT_EQ (probe.countReceived (isTheBank), 1);
    EXPECT_EQ (probe.countReceived ([] (auto& m) { return m.isSysEx() && m.getRawDataSize() == 102; }), 200);
    EXPECT_EQ (rig.kit->getSubtitle(), "");

    // 70000 data bytes pass the 64 KB a single message may have, so this one is left out for its
    // own size and not for the fill of the block. 0x11 is below 0x80, as system exclusive data has
    // to be.
    std::vector<juce::uint8> huge (70000, 0x11);
    rig.kit->handleMidi (juce::MidiMessage::createSysExMessage (huge.data(), (int) huge.size()));
    for (int n = 0; n < 32; ++n)
        rig.step();
    EXPECT_EQ (rig.kit->getMidiLeftOut(), 1);
    EXPECT_EQ (rig.kit->getSubtitle(), " - 1 MIDI message left out: over 64 KB, or over 256 KB in one block");
}

// A parameter state past the size any parameter tree reaches is not read, and
// the load report says so; the parameters keep their values.
TEST (KitInstance, AnOversizedParameterStateIsRefusedAndNoted)
{
    TreeKitRig rig;
    auto& probe = rig.kit->probe();
    const float before = probe.plainDrive();
    // One byte past the limit, 4194304 + 1, which is the number the note below must give.
    juce::MemoryBlock huge (maxParameterStateBytes + 1, true);
    // Opened before the restore, since it gathers the notes made while it is in scope.
    StateNoteScope notes;
    EXPECT_FALSE (restoreParameterState (probe.tree, huge.getData(), (int) huge.getSize()));
    EXPECT_EQ (probe.plainDrive(), before);
    ASSERT_EQ (notes.getNotes().size(), 1);
    EXPECT_EQ (notes.getNotes()[0],
               "is 4194305 bytes, more than the 4194304 its sub-instrument reads; it was not read.");
}

TEST (KitInstance, StateRoundTripsAndHostileTextIsIgnored)
{
    KitRig rig;
    auto& probe = rig.kit->probe();
    // Nine bytes, without the closing zero of the literal. The saved text is JUCE's own form: the
    // byte count, a dot, then the characters, so it begins with "9.".
    probe.state = juce::MemoryBlock ("kit-state", 9);
    const auto saved = rig.kit->saveExtraState();
    EXPECT_EQ (saved, probe.state.toBase64Encoding());

    // One block sends the knob for the first time. Without it, the count taken next would not tell
    // the resend after the restore from this first send.
    for (int n = 0; n < 32; ++n)
        rig.step();
    const int sets = probe.cutoff->sets;
    KitRig other;
    auto& fresh = other.kit->probe();
    other.kit->restoreExtraState (saved);
    EXPECT_EQ (fresh.state, probe.state);
    EXPECT_EQ (other.kit->restores, 1);

    // Each text breaks the form in its own way: a huge count with no data, a negative count, five
    // bytes promised and none given, nothing at all, and nine bytes, which need 12 characters,
    // with just three.
    for (const char* bad : { "2000000000.", "-1.", "5.", "", "9.abc" })
    {
        other.kit->restoreExtraState (bad);
        EXPECT_EQ (fresh.state, probe.state) << bad;
    }
    // Still 1 from the good text: a refused text does not reach afterStateRestored either.
    EXPECT_EQ (other.kit->restores, 1);

    // After a restore the knobs are sent again.
    rig.kit->restoreExtraState (saved);
    for (int n = 0; n < 32; ++n)
        rig.step();
    // The knob has not moved, but the restored state may have changed the parameter under it. The
    // kit therefore sends it once more, and the module's knob has the last word.
    EXPECT_EQ (probe.cutoff->sets, sets + 1);
}

TEST (KitInstance, AKnobMovedBeforeABlockIsTheRawValueThatBlockReads)
{
    TreeKitRig rig;
    auto& probe = rig.kit->probe();
    rig.block();
    ASSERT_EQ (probe.heard.size(), 1u);
    EXPECT_FLOAT_EQ (probe.heard.back(), 2.0f);

    // No message runs between the blocks: only the audio path can carry it.
    for (const float knob : { 7.5f, 0.0f, 10.0f, 3.25f })
    {
        // The values include both ends of the range and a step back down, so a send lost at a
        // limit would show in the block that follows.
        rig.kit->knobs[0] = knob;
        rig.block();
        EXPECT_FLOAT_EQ (probe.heard.back(), knob);
        EXPECT_FLOAT_EQ (probe.plainDrive(), knob);
    }
    rig.kit->modulation[0] = 1.5f;
    rig.block();
    // The loop left the knob at 3.25, and 3.25 + 1.5 = 4.75.
    EXPECT_FLOAT_EQ (probe.heard.back(), 4.75f);

    // The tree's listeners and its state still hear of each value on the
    // message thread.
    struct TreeListener : juce::AudioProcessorValueTreeState::Listener
    {
        void parameterChanged (const juce::String&, float v) override { last = v; }
        // Outside the drive's 0..10, so the wait below cannot succeed before a value arrives.
        std::atomic<float> last { -1.0f };
    } treeListener;
    probe.tree.addParameterListener ("drive", &treeListener);
    for (const float knob : { 5.0f, 8.5f, 1.0f })
    {
        rig.kit->knobs[0] = knob;
        rig.block();
        // The modulation of 1.5 is still on, so the blocks play 6.5, 10 and 2.5. The middle one
        // lands right on the top of the range.
        const float played = knob + 1.5f;
        EXPECT_FLOAT_EQ (probe.heard.back(), played);
        EXPECT_TRUE (brimvale::test::runMessagesUntil ([&] { return treeListener.last.load() == played; })) << knob;
        EXPECT_FLOAT_EQ (probe.drive->load(), played);
        // copyState gives the tree as it would be saved, where the value is in plain units and not
        // 0..1.
        EXPECT_EQ ((float) probe.tree.copyState().getChildWithProperty ("id", "drive").getProperty ("value"), played);
    }
    probe.tree.removeParameterListener ("drive", &treeListener);
}

// A sent value and its announcement are apart in time, and a restore can fall between them or just
// before the next send. In both orders the restored value must take hold at once, and the knob
// must win again at the next block.
TEST (KitInstance, AStateRestoredAroundTheSendOfAKnobMovesTheParameter)
{
    struct Listener : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { ++calls; }
        void parameterGestureChanged (int, bool) override {}
        int calls = 0;
    };

    // Sent, then restored before the message thread announced the send: the
    // restore lands on a parameter whose raw value is the one sent.
    {
        TreeKitRig rig;
        auto& probe = rig.kit->probe();
        // Saved before the knob moves, so it holds the default drive of 2.
        const auto atDefault = rig.kit->saveExtraState();
        Listener listener;
        probe.tree.getParameter ("drive")->addListener (&listener);
        rig.kit->knobs[0] = 6.0f;
        rig.block();
        EXPECT_FLOAT_EQ (probe.heard.back(), 6.0f);
        // No message has run since the block, so the announcement of 6 is still to come when the
        // restore sets 2.
        rig.kit->restoreExtraState (atDefault);
        EXPECT_FLOAT_EQ (probe.plainDrive(), 2.0f);
        EXPECT_FLOAT_EQ (probe.drive->load(), 2.0f);
        // The restore told the listeners, then the poll tells what was sent.
        EXPECT_TRUE (brimvale::test::runMessagesUntil ([&listener] { return listener.calls >= 2; }));
        // Checked again after the poll: the late announcement must not bring the 6 back.
        EXPECT_FLOAT_EQ (probe.plainDrive(), 2.0f);
        EXPECT_FLOAT_EQ (probe.drive->load(), 2.0f);
        juce::MemoryBlock saved;
        probe.getStateInformation (saved);
        // A second processor reads the saved bytes, which shows that the state itself holds 2 and
        // not just the parameter and its raw value.
        TreeProbe other;
        other.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_FLOAT_EQ (other.drive->load(), 2.0f);
        // The module's knob wins again at the next block.
        rig.block();
        EXPECT_FLOAT_EQ (probe.heard.back(), 6.0f);
        probe.tree.getParameter ("drive")->removeListener (&listener);
    }

    // Restored first, then the knob's value is sent in the next block.
    {
        TreeKitRig rig;
        auto& probe = rig.kit->probe();
        Listener listener;
        probe.tree.getParameter ("drive")->addListener (&listener);
        rig.kit->knobs[0] = 9.0f;
        rig.block();
        // Waits for the announcement, so that the 9 has reached the parameter's listeners before
        // the state is saved.
        EXPECT_TRUE (brimvale::test::runMessagesUntil ([&listener] { return listener.calls >= 1; }));
        const auto atNine = rig.kit->saveExtraState();
        probe.tree.getParameter ("drive")->removeListener (&listener);
        // Moved before the restore with no block in between, so the 1 has not been sent yet when
        // the state brings back the 9.
        rig.kit->knobs[0] = 1.0f;
        rig.kit->restoreExtraState (atNine);
        EXPECT_FLOAT_EQ (probe.plainDrive(), 9.0f);
        EXPECT_FLOAT_EQ (probe.drive->load(), 9.0f);
        rig.block();
        EXPECT_FLOAT_EQ (probe.heard.back(), 1.0f);
        EXPECT_FLOAT_EQ (probe.drive->load(), 1.0f);
    }
}

TEST (KitInstance, StageKnobsOfHostedInstrumentsReachTheRawValueInTheirBlock)
{
    struct Case
    {
        const char* type;
        const char* moduleParam;
        const char* processorParam;
    };
    // The module's parameter id and the processor's may differ, as masterVolume and MasterVolume
    // do, so both are given.
    for (const auto& c : { Case { "plugin.stormhold.voice", "k8", "k8" },
                           Case { "plugin.stormhold.effects", "k57", "k57" },
                           Case { "plugin.wavelorn.effects", "masterVolume", "MasterVolume" },
                           Case { "plugin.choplet.player", "volume", "volume" } })
    {
        SCOPED_TRACE (c.type);
        auto module = createModule (getModuleRegistry(), c.type);
        // Another view of the same object, null if the type is not built on the kit; module keeps
        // the ownership.
        auto* stage = dynamic_cast<kit::InstanceModule*> (module.get());
        ASSERT_NE (stage, nullptr);
        stage->prepare (48000.0);
        auto* tree = stage->parameterTree();
        ASSERT_NE (tree, nullptr);
        auto* parameter = tree->getParameter (c.processorParam);
        auto* raw = tree->getRawParameterValue (c.processorParam);
        ASSERT_TRUE (parameter != nullptr && raw != nullptr);
        // A plain JUCE parameter: its raw value follows it only when told.
        EXPECT_EQ (dynamic_cast<juce::AudioProcessorValueTreeState::Parameter*> (parameter), nullptr);

        const int index = module->findParamIndex (c.moduleParam);
        ASSERT_GE (index, 0);
        const auto& info = module->info->params[(size_t) index];
        // Sized by the count of all ports, which is enough for the inputs and the outputs
        // whichever way they divide.
        std::vector<StereoFrame> in (module->info->ports.size()), out (module->info->ports.size());
        auto block = [&] {
            for (int n = 0; n < kit::InstanceModule::blockSize; ++n)
                module->process (in.data(), out.data());
        };
        // Sends the starting values first, so the blocks below carry just the change of the one
        // knob.
        block();
        // Three quarters and one quarter of the range: for 0..1 that is 0.75, then 0.25. They
        // differ, so at least one of them is not the default.
        for (const float knob : { info.min + 0.75f * (info.max - info.min), info.min + 0.25f * (info.max - info.min) })
        {
            module->knobs[(size_t) index] = knob;
            block();
            // Read back from the parameter, because its own range may round the knob's value.
            // Hence 1% of leeway against the knob, but none between the parameter and its raw
            // value.
            const float expected = parameter->convertFrom0to1 (parameter->getValue());
            EXPECT_NEAR (expected, knob, 0.01f * (info.max - info.min));
            EXPECT_EQ (raw->load(), expected) << knob;
        }
    }
}

TEST (KitInstance, WithoutAFactoryItIsSilentAndStateless)
{
    struct Orphan : kit::InstanceModule
    {
        Orphan() : kit::InstanceModule ("test.nofactory") {}
    } orphan;
    EXPECT_EQ (orphan.getProcessor(), nullptr);
    orphan.prepare (48000.0);
    StereoFrame in[1] = { { 1.0f, 1.0f } }, out[1] = { { 5.0f, 5.0f } };
    for (int n = 0; n < 64; ++n)
        orphan.process (in, out);
    EXPECT_EQ (orphan.saveExtraState(), "");
    // The form is right, as three bytes take four characters, so the text gives no reason to
    // refuse it. The call has to cope with there being no processor to take the bytes.
    orphan.restoreExtraState ("3.abcd");
}

//==============================================================================
TEST (PatchPlacer, AddsWiresModulatesAndSetsThroughTheEditOperations)
{
    brimvale::test::StandInTypes standIns;
    standIns.add ("util.testplacer",
                  { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out"),
                    PortInfo::controlOut ("modOut", "Mod Out") },
                  { ParamInfo ("cutoff", "Cutoff", 0.0f, 100.0f, 50.0f), ParamInfo ("on", "On", 0.0f, 1.0f, 0.0f),
                    ParamInfo::makeChoice ("mode", "Mode", { "A", "B", "C" }, 0),
                    ParamInfo ("steps", "Steps", 1.0f, 16.0f, 1.0f, 0, {}, false, 1.0f),
                    ParamInfo ("level", "Level", 0.0f, 10.0f, 0.0f), ParamInfo ("other", "Other", 0.0f, 1.0f, 0.0f) });
    BrimvaleZuzaderAudioProcessor p;
    // Starts from an empty patch, so the cable count further down covers just what the placer
    // made.
    p.clearPatch();
    // The placer adds this origin to each position: 10, 20 becomes 110, 220.
    PatchPlacer placer (p, { 100, 200 });
    const int a = placer.add ("util.testplacer", 10, 20);
    const int b = placer.add ("util.testplacer", 300, 20);
    ASSERT_GE (a, 0);
    EXPECT_EQ (p.findModule (a)->x, 110);
    EXPECT_EQ (p.findModule (a)->y, 220);
    EXPECT_EQ (placer.add ("util.nosuchtype", 0, 0), -1);

    EXPECT_TRUE (placer.connect (a, "audioOut", b, "audioIn"));
    EXPECT_FALSE (placer.connect (a, "audioOut", b, "audioIn")); // a duplicate
    // A depth beyond -1..1 is clamped and the cable is still made: 3.5 is stored as 1, and the -2
    // below as -1.
    EXPECT_TRUE (placer.modulate (a, "modOut", b, "cutoff", 3.5f));
    EXPECT_TRUE (placer.modulate (a, "modOut", b, "level", -2.0f));
    ASSERT_EQ (p.paramCables.size(), 2u);
    EXPECT_FLOAT_EQ (p.paramCables[0].depth, 1.0f);
    EXPECT_FLOAT_EQ (p.paramCables[1].depth, -1.0f);

    placer.setParam (a, "cutoff", 150.0f);
    EXPECT_FLOAT_EQ (placer.getModule (a)->getKnobValue ("cutoff"), 100.0f);
    placer.setParam (a, "cutoff", -3.0f);
    EXPECT_FLOAT_EQ (placer.getModule (a)->getKnobValue ("cutoff"), 0.0f);
    // An id that is not in the patch is passed over without an error, so a layout can go on after
    // an add that failed.
    placer.setParam (999, "cutoff", 1.0f); // no such module
    EXPECT_EQ (placer.getModule (999), nullptr);
    EXPECT_EQ (placer.copyParamsFromPlugin (999, *std::make_unique<KitProbe>()), 0);

    // Four ids are shared with the processor; a switch at 0.7 arrives as 1.
    KitProbe hosted;
    hosted.on->setValueNotifyingHost (0.7f);
    *hosted.mode = 2;
    *hosted.steps = 9;
    *hosted.level = 7.5f;
    // Set directly, without telling the host. In the range 20..20000, 0.25 stands for 20 + 0.25 *
    // 19980 = 5015.
    hosted.cutoff->setValue (0.25f);
    // The function gives the processor's id for a module parameter, and an empty string skips it.
    // Of the six, cutoff is skipped and "other" has no counterpart, which leaves four.
    EXPECT_EQ (placer.copyParamsFromPlugin (a, hosted, [] (const ParamInfo& param) {
                   return param.id == "cutoff" ? juce::String() : param.id;
               }),
               4);
    auto* m = placer.getModule (a);
    EXPECT_FLOAT_EQ (m->getKnobValue ("on"), 1.0f);
    EXPECT_FLOAT_EQ (m->getKnobValue ("mode"), 2.0f);
    EXPECT_FLOAT_EQ (m->getKnobValue ("steps"), 9.0f);
    EXPECT_FLOAT_EQ (m->getKnobValue ("level"), 7.5f);
    // Without a function the ids are matched as they are, so cutoff counts too and makes it five.
    EXPECT_EQ (placer.copyParamsFromPlugin (b, hosted), 5);
    EXPECT_FLOAT_EQ (placer.getModule (b)->getKnobValue ("cutoff"), 100.0f); // 20..20000 at 0.25, clamped
    EXPECT_FLOAT_EQ (getPluginParamValue (hosted, "missing", -4.0f), -4.0f);
}

TEST (PatchPlacer, SharedHelpersNameStatesAndSwitches)
{
    EXPECT_EQ (pluginPartDisplayName ("starwell", "Oscillator"), "Starwell - Oscillator");
    // An unknown id leaves the first half empty but keeps the separator and the part's name.
    EXPECT_EQ (pluginPartDisplayName ("no-such-plugin", "Filter"), " - Filter");

    const auto onOff = makeOffOnParam ("reverbOn", "On", 1, 3);
    EXPECT_EQ (onOff.type, ParamInfo::choice);
    // The default is an index into the options, so 1 means "On".
    EXPECT_EQ (onOff.defaultValue, 1.0f);
    EXPECT_EQ (onOff.options, (juce::StringArray { "Off", "On" }));

    struct Keeper : brimvale::SynthModule
    {
        void restoreExtraState (const juce::String& text) override { got = text; }
        juce::String got;
    } keeper;
    KitProbe hosted;
    hosted.state = juce::MemoryBlock ("abc", 3);
    // The state goes in through restoreExtraState in the same text form that a kit module saves,
    // so the module needs no second way of reading it.
    adoptPluginState (keeper, hosted);
    EXPECT_EQ (keeper.got, hosted.state.toBase64Encoding());
}

//==============================================================================
TEST (DrawnCurve, ClampsDrawsSamplesSmoothsAndRejectsBadValues)
{
    // One point is raised to two, the fewest between which a line can be drawn.
    EXPECT_EQ (DrawnCurve (1, 0.0f, 1.0f, 0.5f).size(), 2);
    DrawnCurve curve (16, 0.0f, 1.0f, 0.0f);
    curve.set (3, 7.0f);
    EXPECT_EQ (curve.valueAt (3, false), 1.0f);
    curve.set (3, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (curve.valueAt (3, false), 1.0f);
    // An infinity is clamped like any value; only a value that is not a
    // number is ignored.
    curve.set (3, -std::numeric_limits<float>::infinity());
    EXPECT_EQ (curve.valueAt (3, false), 0.0f);
    curve.fill (std::numeric_limits<float>::infinity());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (curve.valueAt (i, false), 1.0f) << i;
    curve.fill (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (curve.valueAt (0, false), 1.0f);
    curve.set (40, 0.5f); // outside: nothing

    curve.fill (0.0f);
    // Both ends are included: point 2 gets 0, point 4 gets 2 / 5 = 0.4 and point 7 gets 1, while
    // point 8 is left alone.
    curve.drawLine (2, 0.0f, 7, 1.0f);
    for (int i = 2; i <= 7; ++i)
        EXPECT_NEAR (curve.valueAt (i, false), (i - 2) / 5.0f, 1e-6f) << i;
    EXPECT_EQ (curve.valueAt (8, false), 0.0f);
    // The flag decides what lies past the ends: with it the index wraps, so -1 is point 15;
    // without it the index is held at the nearest end, point 0.
    EXPECT_EQ (curve.valueAt (-1, true), curve.valueAt (15, false));
    EXPECT_EQ (curve.valueAt (-1, false), curve.valueAt (0, false));

    // The end interpolates towards the first point.
    DrawnCurve ring (4, -1.0f, 1.0f, 0.0f);
    ring.set (0, 1.0f);
    // The last point is 0, so a curve that stopped there would give 0. Above 0.5 means that the
    // end has come back round to point 0.
    EXPECT_GT (ring.sampleAt (1.0f), 0.5f);
    EXPECT_NEAR (ring.sampleAt (0.0f), 1.0f, 1e-6f);

    DrawnCurve spike (8, 0.0f, 9.0f, 0.0f);
    spike.set (4, 9.0f);
    // The spike of 9 spreads over five points as 1, 2, 3, 2, 1. These add up to 9 again, so
    // smoothing keeps the curve's sum.
    spike.smooth();
    EXPECT_NEAR (spike.valueAt (4, false), 3.0f, 1e-6f);
    EXPECT_NEAR (spike.valueAt (3, false), 2.0f, 1e-6f);
    EXPECT_NEAR (spike.valueAt (2, false), 1.0f, 1e-6f);
    // Flat means that all points lie within the tolerance: 0.3 is 0.01 from 0.31, inside 0.02,
    // while the smoothed spike still reaches 3.
    EXPECT_TRUE (DrawnCurve (8, 0.0f, 1.0f, 0.3f).isFlatAround (0.31f, 0.02f));
    EXPECT_FALSE (spike.isFlatAround (0.0f, 0.5f));
}

TEST (DrawnCurve, TextFormRoundTripsAndRefusesOtherLengthsAndValuesThatAreNotNumbers)
{
    DrawnCurve a (32, -1.0f, 1.0f, 0.0f);
    for (int i = 0; i < 32; ++i)
        a.set (i, std::sin ((float) i));
    const auto text = a.toBase64();
    // The prefix is the byte count: 32 points of 4 bytes each.
    EXPECT_TRUE (text.startsWith ("128."));
    // Starts at 0.25 and not at 0, so equal values afterwards can come only from the text.
    DrawnCurve b (32, -1.0f, 1.0f, 0.25f);
    ASSERT_TRUE (b.restoreFromBase64 (text));
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (a.valueAt (i, false), b.valueAt (i, false));

    DrawnCurve longer (64, -1.0f, 1.0f, 0.0f);
    // 64 points are 256 bytes. The text is well formed, but a curve takes its own length and no
    // other.
    EXPECT_FALSE (b.restoreFromBase64 (longer.toBase64()));

    // Stored infinities are clamped into the range.
    juce::MemoryBlock withInfinities (32 * 4, true);
    const float inf = std::numeric_limits<float>::infinity(), minusInf = -inf;
    // Byte 4 is point 1 and byte 8 is point 2. Point 0 stays 0, which differs from the 0.25 the
    // curve starts with and so shows that the bytes were read.
    std::memcpy (static_cast<char*> (withInfinities.getData()) + 4, &inf, 4);
    std::memcpy (static_cast<char*> (withInfinities.getData()) + 8, &minusInf, 4);
    DrawnCurve c (32, -1.0f, 1.0f, 0.25f);
    ASSERT_TRUE (c.restoreFromBase64 (withInfinities.toBase64Encoding()));
    EXPECT_EQ (c.valueAt (0, false), 0.0f);
    EXPECT_EQ (c.valueAt (1, false), 1.0f);
    EXPECT_EQ (c.valueAt (2, false), -1.0f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    juce::MemoryBlock withNan (32 * 4, true);
    // A single value that is not a number, at point 2, is enough to refuse the whole text.
    std::memcpy (static_cast<char*> (withNan.getData()) + 8, &nan, 4);
    for (const auto& bad : { withNan.toBase64Encoding(), juce::String ("2000000000."), juce::String ("128.abc"),
                             juce::String ("nonsense") })
    {
        EXPECT_FALSE (b.restoreFromBase64 (bad)) << bad;
        // The point that held the bad value still has the earlier curve's, so nothing was written
        // before the refusal.
        EXPECT_EQ (b.valueAt (2, false), a.valueAt (2, false));
    }
}

TEST (CurveDisplay, TabsPressesDragsAndTimers)
{
    struct Owner : brimvale::SynthModule
    {
    };
    // Held by pointer so that the test can destroy the module while the display lives on. The
    // curves are separate locals and outlast it.
    auto owner = std::make_unique<Owner>();
    DrawnCurve c1 (16, 0.0f, 1.0f, 0.0f), c2 (16, 0.0f, 1.0f, 0.0f), c3 (16, 0.0f, 1.0f, 0.0f);
    CurveDisplay display (*owner, { { &c1, "One", 0xffff0000 }, { &c2, "Two", 0xff00ff00 }, { &c3, "Three", 0xff0000ff } });
    EXPECT_EQ (display.getTimerIntervalForTests(), 100);
    // Leaves a plot of 100 pixels below the 18 the tabs take.
    display.setSize (90, 118);
    int edits = 0;
    display.onEdit = [&edits] { ++edits; };

    // Builds a left-button event in the display's own coordinates and calls the handler directly,
    // so no window is needed.
    auto press = [&display] (int x, int y, bool drag = false) {
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { (float) x, (float) y },
                                  juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f,
                                  0.0f, &display, &display, juce::Time::getCurrentTime(), { (float) x, (float) y },
                                  juce::Time::getCurrentTime(), 1, false);
        if (drag)
            display.mouseDrag (e);
        else
            display.mouseDown (e);
    };

    press (39, 5); // the gap after the first tab
    EXPECT_EQ (display.getSelectedCurve(), 0);
    EXPECT_EQ (edits, 0);
    press (45, 5);
    EXPECT_EQ (display.getSelectedCurve(), 1);

    // Plot 0..90 x 18..118: a press at the top edits curve two's point 0.
    press (1, 18);
    EXPECT_EQ (edits, 1);
    EXPECT_FLOAT_EQ (c2.valueAt (0, false), 1.0f);
    EXPECT_EQ (c1.valueAt (0, false), 0.0f);
    // A fast stroke fills every point between.
    press (89, 118, true);
    EXPECT_EQ (edits, 2);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR (c2.valueAt (i, false), 1.0f - i / 15.0f, 1e-5f) << i;
    press (200, 60, true); // too far outside
    EXPECT_EQ (edits, 2);

    juce::Image image (juce::Image::ARGB, 90, 118, true);
    juce::Graphics g (image);
    display.paint (g);

    CurveDisplay moving (*owner, { { &c1, "One", 0xffff0000 } }, [] { return 0.5f; });
    // A display given a function for a moving position refreshes every 33 ms in place of 100.
    EXPECT_EQ (moving.getTimerIntervalForTests(), 33);

    // Once the module is gone the display neither draws nor edits.
    owner.reset();
    // This spot is inside the plot and would have been an edit before, so the unchanged count is
    // due to the missing module alone.
    press (45, 60);
    EXPECT_EQ (edits, 2);
    display.paint (g);
}
