// The hosted card's bridge between per-sample patches and block processors:
// blocks of 32, latency, channel and side-bus rules, play head, MIDI in and
// out, reset, song transport and the state text under hostile input.

#include "ConditionWait.h"
#include "HostedTestSupport.h"
#include "engine/PatchFiles.h"
#include "engine/SongPlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>

using namespace brimvale::plugins;
using brimvale::test::ProbeHostedProcessor;

namespace
{
using Buses = ProbeHostedProcessor::Buses;

// Delivers every message posted so far (and no later one).
void dispatchPending() { EXPECT_TRUE (brimvale::test::runPostedMessages()); }

// One card over a probe, with its descriptor attached as the registry would.
struct CardRig
{
    CardRig (const char* pluginId, Buses buses = ProbeHostedProcessor::stereo(),
             std::function<ProbeHostedProcessor*(Buses)> make = {})
    {
        hosted = makeHostedPluginInfo (pluginId);
        hosted.createProcessor = [buses, make] {
            return make ? (juce::AudioProcessor*) make (buses) : new ProbeHostedProcessor (buses);
        };
        descriptor = makeHostedModuleInfo (hosted);
        card = std::make_unique<HostedPluginModule> (hosted);
        card->info = &descriptor;
        probe = dynamic_cast<ProbeHostedProcessor*> (card->getHostedProcessor().get());
        card->prepare (48000.0);
        in.assign ((size_t) juce::jmax (1, descriptor.getNumInputs()), {});
        out.assign ((size_t) juce::jmax (1, descriptor.getNumOutputs()), {});
    }

    StereoFrame step (StereoFrame audio = {}, StereoFrame side = {})
    {
        if (int i = descriptor.getInputIndex ("audioIn"); i >= 0)
            in[(size_t) i] = audio;
        if (int i = descriptor.getInputIndex ("sideIn"); i >= 0)
            in[(size_t) i] = side;
        card->process (in.data(), out.data());
        return out[(size_t) descriptor.getOutputIndex ("audioOut")];
    }

    void run (int samples)
    {
        for (int i = 0; i < samples; ++i)
            step();
    }

    HostedPluginInfo hosted;
    ModuleInfo descriptor;
    std::unique_ptr<HostedPluginModule> card;
    ProbeHostedProcessor* probe = nullptr;
    std::vector<StereoFrame> in, out;
};

struct FixedPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    PositionInfo position;
};
} // namespace

TEST (HostedCardBlocks, RunInBlocksOf32AndAnImpulseArrivesOneBlockLate)
{
    CardRig rig ("coilhall");
    ASSERT_NE (rig.probe, nullptr);

    std::vector<StereoFrame> heard;
    for (int n = 0; n < 96; ++n)
        heard.push_back (rig.step (n == 5 ? StereoFrame { 1.0f, 0.5f } : StereoFrame {}));

    EXPECT_EQ (rig.probe->blocks, 3);
    EXPECT_EQ (rig.probe->lastBlockSize, 32);
    for (int n = 0; n < 96; ++n)
    {
        const bool impulse = n == 5 + 32;
        EXPECT_EQ (heard[(size_t) n].left, impulse ? 1.0f : 0.0f) << n;
        EXPECT_EQ (heard[(size_t) n].right, impulse ? 0.5f : 0.0f) << n;
    }

    struct Case
    {
        int own, reported;
    };
    for (auto c : { Case { 0, 32 }, Case { -7, 32 }, Case { 10, 42 }, Case { 480, 512 } })
    {
        rig.probe->setLatencySamples (c.own);
        EXPECT_EQ (rig.card->getLatencySamples(), c.reported) << c.own;
    }

    // Without an audio input the processor still runs every 32 samples.
    CardRig silent ("tugwave");
    silent.run (64);
    EXPECT_EQ (silent.probe->blocks, 2);
}

TEST (HostedCardBlocks, ChannelRulesForMonoBusesAndBadOutput)
{
    const auto mono = juce::AudioChannelSet::mono(), stereo = juce::AudioChannelSet::stereo();

    // A one-channel first input bus hears the average of left and right.
    CardRig monoIn ("coilhall", Buses().withInput ("In", mono, true).withOutput ("Out", stereo, true));
    for (int n = 0; n < 32; ++n)
        monoIn.step ({ 0.8f, 0.2f });
    ASSERT_EQ (monoIn.probe->blocks, 1);
    EXPECT_FLOAT_EQ (monoIn.probe->lastInput[0][7], 0.5f);

    // One output channel sounds on both sides.
    CardRig monoOut ("coilhall", Buses().withInput ("In", stereo, true).withOutput ("Out", mono, true));
    for (int n = 0; n < 32; ++n)
        monoOut.step ({ 0.6f, -0.4f });
    const auto frame = monoOut.step();
    EXPECT_FLOAT_EQ (frame.left, 0.6f);
    EXPECT_FLOAT_EQ (frame.right, 0.6f);

    // What is not finite leaves as silence.
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        CardRig rig ("coilhall");
        rig.probe->forcedOutput = bad;
        rig.run (32);
        const auto f = rig.step();
        EXPECT_EQ (f.left, 0.0f);
        EXPECT_EQ (f.right, 0.0f);
    }
}

// A suspended processor runs no block: that block's output is silence and
// the MIDI gathered for it never reaches the processor.
TEST (HostedCardBlocks, ASuspendedProcessorGivesASilentBlockAndLosesItsMidi)
{
    CardRig rig ("pinecrestfx");
    ASSERT_NE (rig.probe, nullptr);
    for (int n = 0; n < 32; ++n)
        rig.step ({ 0.5f, 0.25f });
    ASSERT_EQ (rig.probe->blocks, 1);

    rig.probe->suspendProcessing (true);
    rig.card->handleMidi (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    for (int n = 0; n < 32; ++n)
    {
        const auto heard = rig.step ({ 0.5f, 0.25f });
        ASSERT_EQ (heard.left, 0.5f) << n; // the block before the suspension still plays
    }
    EXPECT_EQ (rig.probe->blocks, 1);

    rig.probe->suspendProcessing (false);
    for (int n = 0; n < 64; ++n)
    {
        const auto heard = rig.step();
        if (n < 32)
        {
            ASSERT_EQ (heard.left, 0.0f) << n;
            ASSERT_EQ (heard.right, 0.0f) << n;
        }
    }
    EXPECT_EQ (rig.probe->blocks, 3);
    EXPECT_EQ (rig.probe->countReceived ([] (auto& m) { return m.isNoteOn(); }), 0);
}

// Every preparation after the first releases the processor before preparing
// it again for blocks of 32 at the new rate, and starts a new block; the
// card's destruction detaches its play head and releases it once more.
TEST (HostedCardBlocks, ANewRatePreparesAgainAndDestructionReleases)
{
    CardRig rig ("coilhall");
    ASSERT_EQ (rig.probe->prepares, 1);
    ASSERT_EQ (rig.probe->releases, 0);
    EXPECT_EQ (rig.probe->preparedRate, 48000.0);

    rig.run (5);
    rig.card->prepare (96000.0);
    EXPECT_EQ (rig.probe->releases, 1);
    EXPECT_EQ (rig.probe->prepares, 2);
    EXPECT_EQ (rig.probe->preparedRate, 96000.0);
    EXPECT_EQ (rig.probe->preparedBlock, 32);
    EXPECT_EQ (rig.probe->getSampleRate(), 96000.0);
    EXPECT_EQ (rig.probe->getBlockSize(), 32);
    rig.run (31);
    EXPECT_EQ (rig.probe->blocks, 0);
    rig.run (1);
    EXPECT_EQ (rig.probe->blocks, 1);

    const auto keep = rig.card->getHostedProcessor();
    ASSERT_NE (keep->getPlayHead(), nullptr);
    rig.card.reset();
    EXPECT_EQ (rig.probe->releases, 2);
    EXPECT_EQ (keep->getPlayHead(), nullptr);
}

TEST (HostedCardBlocks, SideBusFollowsTheCableOnTheMessageThread)
{
    const auto stereo = juce::AudioChannelSet::stereo();
    CardRig rig ("voxmire", Buses()
                                .withInput ("In", stereo, true)
                                .withInput ("Side", juce::AudioChannelSet::mono(), true)
                                .withOutput ("Out", stereo, true));
    const int side = rig.descriptor.getInputIndex ("sideIn");
    ASSERT_GE (side, 0);
    ASSERT_EQ (rig.probe->getBusCount (true), 2);
    EXPECT_FALSE (rig.probe->getBus (true, 1)->isEnabled()); // starts disabled
    EXPECT_EQ (rig.card->getSideChannelsInUse(), 0);

    auto runBlock = [&rig] {
        for (int n = 0; n < 32; ++n)
            rig.step ({ 0.1f, 0.2f }, { 0.7f, 0.3f });
    };
    runBlock();
    ASSERT_EQ (rig.probe->lastBlockChannels, 3);
    EXPECT_EQ (rig.probe->lastInput[2][4], 0.0f);
    ASSERT_EQ (rig.probe->prepares, 1);
    ASSERT_EQ (rig.probe->releases, 0);

    // The cable arrives: the switch is posted, blocks keep the old state until it ran.
    rig.card->inputConnected[side] = true;
    rig.card->beginBlock();
    rig.card->beginBlock(); // one switch pending at a time
    runBlock();
    EXPECT_EQ (rig.probe->lastInput[2][4], 0.0f);
    // The message thread's poll takes the switch up when it next runs.
    auto* sideBus = rig.probe->getBus (true, 1);
    EXPECT_TRUE (brimvale::test::runMessagesUntil ([sideBus] { return sideBus->isEnabled(); }));
    EXPECT_TRUE (rig.probe->getBus (true, 1)->isEnabled());
    EXPECT_EQ (rig.card->getSideChannelsInUse(), 1);
    // Each switch releases the processor and prepares it again at the card's
    // rate and block, with the bus already in its new state.
    const auto expectPreparedAgain = [&rig] (int switches, bool sideOn) {
        EXPECT_EQ (rig.probe->releases, switches);
        EXPECT_EQ (rig.probe->prepares, 1 + switches);
        EXPECT_EQ (rig.probe->preparedRate, 48000.0);
        EXPECT_EQ (rig.probe->preparedBlock, 32);
        EXPECT_EQ (rig.probe->sideBusOnWhenPrepared, sideOn);
    };
    expectPreparedAgain (1, true);
    runBlock();
    EXPECT_FLOAT_EQ (rig.probe->lastInput[0][4], 0.1f);
    EXPECT_FLOAT_EQ (rig.probe->lastInput[1][4], 0.2f);
    EXPECT_FLOAT_EQ (rig.probe->lastInput[2][4], 0.7f); // a one-channel side bus takes the left value

    rig.card->inputConnected[side] = false;
    rig.card->beginBlock();
    EXPECT_TRUE (brimvale::test::runMessagesUntil ([sideBus] { return ! sideBus->isEnabled(); }));
    EXPECT_FALSE (rig.probe->getBus (true, 1)->isEnabled());
    expectPreparedAgain (2, false);
    runBlock();
    EXPECT_EQ (rig.probe->lastInput[2][4], 0.0f);

    // A card deleted with a switch pending is never called.
    {
        CardRig gone ("voxmire", Buses()
                                     .withInput ("In", stereo, true)
                                     .withInput ("Side", stereo, true)
                                     .withOutput ("Out", stereo, true));
        gone.card->inputConnected[side] = true;
        gone.card->beginBlock();
    }
    dispatchPending();
}

TEST (HostedCardBlocks, PlayHeadIsOffsetToTheBlocksFirstSample)
{
    CardRig rig ("coilhall");
    rig.card->setTempo (150.0);
    rig.run (64);
    ASSERT_EQ (rig.probe->positions.size(), 2u);
    EXPECT_EQ (*rig.probe->positions[0].getTimeInSamples(), 0);
    EXPECT_EQ (*rig.probe->positions[1].getTimeInSamples(), 32);
    EXPECT_DOUBLE_EQ (*rig.probe->positions[1].getBpm(), 150.0);
    EXPECT_DOUBLE_EQ (*rig.probe->positions[1].getPpqPosition(), 150.0 * (32.0 / 48000.0) / 60.0);
    EXPECT_DOUBLE_EQ (*rig.probe->positions[1].getTimeInSeconds(), 32.0 / 48000.0);
    ASSERT_TRUE (rig.probe->positions[1].getTimeSignature().hasValue());
    EXPECT_EQ (rig.probe->positions[1].getTimeSignature()->numerator, 4);
    EXPECT_EQ (rig.probe->positions[1].getTimeSignature()->denominator, 4);
    EXPECT_FALSE (rig.probe->positions[1].getIsPlaying());
    EXPECT_FALSE (rig.probe->positions[1].getLoopPoints().hasValue());
    EXPECT_FALSE (rig.probe->positions[1].getFrameRate().hasValue());
    // Playing follows the patch's own transport.
    rig.card->transport.transportRunning = true;
    rig.run (32);
    ASSERT_EQ (rig.probe->positions.size(), 3u);
    EXPECT_TRUE (rig.probe->positions[2].getIsPlaying());

    // The host's block starts with the card 23 samples into its block, so
    // the second block inside it completes at index 40 and starts at 9.
    CardRig hosted ("coilhall");
    hosted.run (23);
    FixedPlayHead host;
    host.position.setTimeInSamples (48000);
    host.position.setTimeInSeconds (1.0);
    host.position.setBpm (120.0);
    host.position.setPpqPosition (2.0);
    hosted.card->playHead = &host;
    hosted.card->beginBlock();
    hosted.run (41);
    ASSERT_EQ (hosted.probe->positions.size(), 2u);
    EXPECT_EQ (*hosted.probe->positions[0].getTimeInSamples(), 48000 - 23);
    const auto& second = hosted.probe->positions[1];
    EXPECT_EQ (*second.getTimeInSamples(), 48009);
    EXPECT_DOUBLE_EQ (*second.getTimeInSeconds(), 1.0 + 9.0 / 48000.0);
    EXPECT_DOUBLE_EQ (*second.getPpqPosition(), 2.0 + 9.0 / 48000.0 * 2.0);
}

TEST (HostedCardBlocks, NotesOutLeaveOneBlockLateAtMost256PerBlock)
{
    CardRig rig ("chordwick");
    ASSERT_TRUE (rig.card->producesMidi());
    rig.probe->midiToSend = { { 3, juce::MidiMessage::noteOn (5, 60, (juce::uint8) 100) },
                              { 3, juce::MidiMessage::controllerEvent (1, 7, 90) },
                              { 10, juce::MidiMessage::noteOn (1, 62, (juce::uint8) 0) },
                              { 12, juce::MidiMessage::noteOff (2, 60) } };

    std::vector<std::pair<int, MidiNoteEvent>> seen;
    MidiNoteEvent events[64];
    for (int n = 0; n < 64; ++n)
    {
        const int k = rig.card->generateMidi (48000.0, events, 64);
        for (int i = 0; i < k; ++i)
            seen.push_back ({ n, events[i] });
        rig.step();
        if (n == 31)
            rig.probe->midiToSend.clear();
    }
    ASSERT_EQ (seen.size(), 3u); // the controller is not passed on
    EXPECT_EQ (seen[0].first, 32 + 3);
    EXPECT_EQ (seen[0].second.note, 60);
    EXPECT_TRUE (seen[0].second.on);
    EXPECT_FLOAT_EQ (seen[0].second.velocity, 100.0f / 127.0f);
    EXPECT_EQ (seen[1].first, 32 + 10);
    EXPECT_FALSE (seen[1].second.on); // velocity 0 is a note-off
    EXPECT_EQ (seen[2].first, 32 + 12);
    EXPECT_FALSE (seen[2].second.on);

    // A flood: 300 note-ons in one block give 256 events, handed out as the
    // caller has room.
    rig.probe->midiToSend.clear();
    for (int i = 0; i < 300; ++i)
        rig.probe->midiToSend.push_back ({ 0, juce::MidiMessage::noteOn (1, i % 128, (juce::uint8) 90) });
    rig.run (32);
    rig.probe->midiToSend.clear();
    int total = 0;
    for (int n = 0; n < 32; ++n)
    {
        total += rig.card->generateMidi (48000.0, events, 64);
        rig.step();
    }
    EXPECT_EQ (total, 256);

    // Nobody collects: what is pending goes at the next block.
    rig.probe->midiToSend = { { 0, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90) } };
    rig.run (32);
    rig.probe->midiToSend.clear();
    rig.run (32);
    int late = 0;
    for (int n = 0; n < 64; ++n)
    {
        late += rig.card->generateMidi (48000.0, events, 64);
        rig.step();
    }
    EXPECT_EQ (late, 0);
}

TEST (HostedCardBlocks, MidiInArrivesWholeAndResetSilencesAllChannels)
{
    CardRig rig ("chordwick");
    rig.card->handleMidi (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));

    // A bank dump and a flood of a thousand short system exclusive messages
    // in one block all arrive, the dump byte for byte.
    const auto bank = brimvale::test::bankDumpMessage();
    rig.card->handleMidi (bank);
    juce::uint8 dump[200] = {};
    for (int i = 1; i < 199; ++i)
        dump[i] = (juce::uint8) (i & 0x7f);
    dump[0] = 0xf0;
    dump[199] = 0xf7;
    const auto sysex = juce::MidiMessage (dump, (int) sizeof (dump));
    for (int i = 0; i < 1000; ++i)
        rig.card->handleMidi (sysex);
    rig.run (32);
    EXPECT_EQ (rig.probe->countReceived ([] (auto& m) { return m.isSysEx() && m.getRawDataSize() == 200; }), 1000);
    const auto isTheBank = [&bank] (const juce::MidiMessage& m) {
        return m.getRawDataSize() == 4104 && std::memcmp (m.getRawData(), bank.getRawData(), 4104) == 0;
    };
    EXPECT_EQ (rig.probe->countReceived (isTheBank), 1);
    EXPECT_EQ (rig.probe->countReceived ([] (auto& m) { return m.isNoteOn(); }), 1);
    EXPECT_EQ (rig.card->getMidiLeftOut(), 0);
    EXPECT_EQ (rig.card->getSubtitle(), "");

    // What no block can carry is left out, and the card's title says so.
    rig.probe->received.clear();
    std::vector<juce::uint8> huge (70000, 0x11);
    rig.card->handleMidi (juce::MidiMessage::createSysExMessage (huge.data(), (int) huge.size()));
    rig.card->handleMidi (juce::MidiMessage::noteOff (1, 60));
    rig.run (32);
    EXPECT_EQ (rig.probe->countReceived ([] (auto& m) { return m.isNoteOff(); }), 1);
    EXPECT_EQ (rig.card->getMidiLeftOut(), 1);
    EXPECT_EQ (rig.card->getSubtitle(), " - 1 MIDI message left out: over 64 KB, or over 256 KB in one block");

    // The next block has room again.
    rig.probe->received.clear();
    rig.card->reset();
    rig.run (32);
    EXPECT_EQ (rig.probe->countReceived ([] (auto& m) { return m.isControllerOfType (123); }), 16);
    for (int ch = 1; ch <= 16; ++ch)
        EXPECT_EQ (rig.probe->countReceived ([ch] (auto& m) { return m.isControllerOfType (123) && m.getChannel() == ch; }), 1);

    rig.probe->received.clear();
    rig.run (5);
    rig.card->allNotesOff();
    rig.run (27);
    EXPECT_EQ (rig.probe->countReceived ([] (auto& m) { return m.isControllerOfType (123); }), 16);
}

TEST (HostedCardBlocks, SongTransportChangesReachASongPlayerOnce)
{
    struct SongProbe : ProbeHostedProcessor, SongPlayer
    {
        using ProbeHostedProcessor::ProbeHostedProcessor;
        double getSongLengthBeats() override { return 4.0; }
        void setSongPlaying (bool play) override { calls.push_back (play); }
        std::vector<bool> calls;
    };
    CardRig rig ("pomerillgui", ProbeHostedProcessor::stereo(), [] (Buses b) { return new SongProbe (b); });
    auto& song = dynamic_cast<SongProbe&> (*rig.card->getHostedProcessor());

    rig.card->transport.transportChangeCount = 7;
    rig.card->transport.transportRunning = true;
    rig.card->beginBlock(); // the first block start only remembers the count
    rig.card->beginBlock();
    EXPECT_TRUE (song.calls.empty());
    rig.card->transport.transportChangeCount = 8;
    rig.card->beginBlock();
    rig.card->beginBlock();
    EXPECT_EQ (song.calls, std::vector<bool> { true });
}

TEST (HostedCardState, RestoreTakesTheCallbackLockAndSurvivesHostileText)
{
    CardRig rig ("coilhall");
    bool audioThreadCouldRun = true;
    rig.probe->whileSettingState = [&] {
        std::thread audio ([&] {
            auto& lock = rig.probe->getCallbackLock();
            audioThreadCouldRun = lock.tryEnter();
            if (audioThreadCouldRun)
                lock.exit();
        });
        audio.join();
    };
    const juce::MemoryBlock bytes ("state-1", 7);
    rig.card->restoreExtraState ("w=640;h=480;" + bytes.toBase64Encoding());
    EXPECT_EQ (rig.probe->state, bytes);
    EXPECT_FALSE (audioThreadCouldRun);
    rig.probe->whileSettingState = {};

    const auto saved = rig.card->saveExtraState();
    EXPECT_EQ (saved, "w=640;h=480;" + bytes.toBase64Encoding());

    // Texts that declare more than they hold, or hold what JUCE would misread,
    // change nothing and are kept for the next save.
    for (const char* bad : { "2000000000.abc", "-1.", "5.", "3.ab", "4.~~~~~~" })
    {
        rig.card->restoreExtraState (juce::String ("w=700;h=300;") + bad);
        EXPECT_EQ (rig.probe->state, bytes) << bad;
        EXPECT_EQ (rig.card->saveExtraState(), juce::String ("w=700;h=300;") + bad) << bad;
    }

    // A size past what a card's editor can take is taken down to it, and the
    // load report says so.
    {
        StateNoteScope notes;
        rig.card->restoreExtraState ("w=20000;h=300;");
        EXPECT_EQ (rig.card->getEditorWidth(), HostedPluginModule::maxEditorSize);
        EXPECT_EQ (rig.card->getEditorHeight(), 300);
        ASSERT_EQ (notes.getNotes().size(), 1);
        EXPECT_EQ (notes.getNotes()[0], "has an editor width of more than 8192 pixels; it was taken as 8192.");
    }
    rig.card->restoreExtraState ("w=700;h=300;");

    // Once the processor's state moves on, its own state is what is saved.
    rig.probe->state = juce::MemoryBlock ("new", 3);
    EXPECT_EQ (rig.card->saveExtraState(), "w=700;h=300;" + rig.probe->state.toBase64Encoding());
}
