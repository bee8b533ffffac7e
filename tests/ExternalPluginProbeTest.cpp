// The "VST3 Plugin" module's block running, checked with a probe instance
// installed in place of a VST3 plug-in: channel mapping, NaN, MIDI offsets,
// the play head and the locks.

#include "ConditionWait.h"
#include "SettingsFolderFixture.h"
#include "engine/ModuleRegistry.h"
#include "TestPluginInstance.h"
#include "TestSupport.h"
#include "hosting/ExternalPluginModule.h"
#include "hosting/StoredPlayHead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

using brimvale::plugins::ExternalPluginModule;

namespace
{
struct ProbeInstance : brimvale::test::TestPluginInstance
{
    explicit ProbeInstance (const BusesProperties& buses) : TestPluginInstance (buses, "Probe") {}

    static BusesProperties buses (int ins, int outs)
    {
        BusesProperties b;
        if (ins > 0)
            b = b.withInput ("In", juce::AudioChannelSet::canonicalChannelSet (ins), true);
        if (outs > 0)
            b = b.withOutput ("Out", juce::AudioChannelSet::canonicalChannelSet (outs), true);
        return b;
    }

    // A stereo input and `count` output buses of `channels` channels each.
    static BusesProperties wide (int count, int channels)
    {
        auto b = BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true);
        for (int i = 0; i < count; ++i)
            b = b.withOutput ("Out " + juce::String (i + 1), juce::AudioChannelSet::discreteChannels (channels), true);
        return b;
    }

    void prepareToPlay (double, int block) override { preparedBlock = block; }
    // Keeps the layout it was made with: what the module meets in plug-ins
    // that refuse stereo.
    bool isBusesLayoutSupported (const BusesLayout& layout) const override { return layout == getBusesLayout(); }
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        ++blocks;
        if (auto* head = getPlayHead())
            if (auto pos = head->getPosition())
                positions.push_back (*pos);
        for (const auto meta : midi)
            midiSeen.push_back ({ meta.samplePosition, meta.getMessage() });
        if (buffer.getNumChannels() > 0)
            buffer.setSample (0, 0, buffer.getSample (0, 0) + offset);
        if (nanAt >= 0)
            buffer.setSample (0, nanAt, std::numeric_limits<float>::quiet_NaN());
        setLatencySamples (latency);
    }
    using juce::AudioPluginInstance::processBlock;

    int blocks = 0, preparedBlock = 0, latency = 0, nanAt = -1;
    float offset = 0.0f;
    std::vector<juce::AudioPlayHead::PositionInfo> positions;
    std::vector<std::pair<int, juce::MidiMessage>> midiSeen;
};

struct Rig
{
    explicit Rig (int ins = 2, int outs = 2)
    {
        auto made = createModule (getModuleRegistry(), "fx.externalplugin");
        module.reset (dynamic_cast<ExternalPluginModule*> (made.release()));
        module->prepare (48000.0);
        auto instance = std::make_unique<ProbeInstance> (ProbeInstance::buses (ins, outs));
        probe = instance.get();
        const auto description = instance->describe();
        module->installPlugin (std::move (instance), description);
    }

    StereoFrame step (float left, float right)
    {
        const StereoFrame in { left, right };
        StereoFrame out;
        module->process (&in, &out);
        return out;
    }

    std::unique_ptr<ExternalPluginModule> module;
    ProbeInstance* probe = nullptr;
};
} // namespace

TEST (ExternalPluginBlocks, MapsChannelsAndReplacesNonFiniteSamples)
{
    const struct
    {
        int ins, outs;
        float left, right; // what comes out for an input of (0.2, 0.6)
    } cases[] = {
        { 2, 2, 0.2f, 0.6f },
        { 1, 2, 0.4f, 0.0f }, // a mono input gets the mix; its second output is silent
        { 2, 1, 0.2f, 0.2f }, // a mono output feeds both sides
        { 0, 2, 0.0f, 0.0f }, // no input: cleared channels
        { 2, 0, 0.0f, 0.0f }, // no output: silence
    };
    for (const auto& c : cases)
    {
        Rig rig (c.ins, c.outs);
        for (int i = 0; i < 32; ++i)
            rig.step (0.2f, 0.6f);
        const auto out = rig.step (0.0f, 0.0f);
        EXPECT_NEAR (out.left, c.left, 1.0e-6f) << c.ins << " in, " << c.outs << " out, " << out.right;
        EXPECT_NEAR (out.right, c.right, 1.0e-6f) << c.ins << " in, " << c.outs << " out";
    }

    Rig rig;
    rig.probe->nanAt = 3;
    for (int i = 0; i < 32; ++i)
        rig.step (0.5f, 0.5f);
    for (int i = 0; i < 32; ++i)
    {
        const auto out = rig.step (0.0f, 0.0f);
        EXPECT_EQ (out.left, i == 3 ? 0.0f : 0.5f) << i;
    }
}

// A plug-in with many outputs (a drum sampler's sixteen stereo pairs) plays on
// its stereo main bus; one that keeps more channels than the module's work
// buffer holds is refused and changes nothing.
TEST (ExternalPluginBlocks, ManyOutputsPlayOnTheMainBusAndTooManyKeptAreRefused)
{
    struct Wide : ProbeInstance
    {
        Wide (const BusesProperties& b, bool takesStereo) : ProbeInstance (b), stereo (takesStereo) {}
        bool isBusesLayoutSupported (const BusesLayout& layout) const override
        {
            return stereo || layout == getBusesLayout();
        }
        bool stereo;
    };
    const struct
    {
        int outputBuses, channelsPerBus;
        bool takesStereo, installed;
    } cases[] = {
        { 16, 2, true, true },
        { 16, 2, false, true }, // all 32 channels kept
        { 1, 80, false, false },
    };
    for (const auto& c : cases)
    {
        auto made = createModule (getModuleRegistry(), "fx.externalplugin");
        std::unique_ptr<ExternalPluginModule> module (dynamic_cast<ExternalPluginModule*> (made.release()));
        module->prepare (48000.0);
        auto instance = std::make_unique<Wide> (ProbeInstance::wide (c.outputBuses, c.channelsPerBus), c.takesStereo);
        const auto description = instance->describe();
        EXPECT_EQ (module->installPlugin (std::move (instance), description), c.installed);
        EXPECT_EQ (module->getPlugin() != nullptr, c.installed);
        EXPECT_EQ (module->getStatusText(), c.installed ? "Probe" : "No plugin loaded");
        if (! c.installed)
            continue;
        EXPECT_EQ (module->getPlugin()->getTotalNumOutputChannels(), c.takesStereo ? 2 : 32);
        StereoFrame out;
        for (int i = 0; i < 33; ++i)
        {
            const StereoFrame in { i < 32 ? 0.2f : 0.0f, i < 32 ? 0.6f : 0.0f };
            module->process (&in, &out);
        }
        EXPECT_NEAR (out.left, 0.2f, 1.0e-6f);
        EXPECT_NEAR (out.right, 0.6f, 1.0e-6f);
    }
}

TEST (ExternalPluginBlocks, MidiLandsAtItsOffsetAndResetSendsAllNotesOff)
{
    Rig rig;
    for (int i = 0; i < 10; ++i)
        rig.step (0, 0);
    rig.module->handleMidi (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    for (int i = 10; i < 32; ++i)
        rig.step (0, 0);
    ASSERT_EQ (rig.probe->midiSeen.size(), 1u);
    EXPECT_EQ (rig.probe->midiSeen[0].first, 10);
    EXPECT_TRUE (rig.probe->midiSeen[0].second.isNoteOn());

    // Messages of any real length arrive whole: a 32-voice bank dump of 4,104
    // bytes, then a hundred short system exclusive messages in one block.
    rig.probe->midiSeen.clear();
    std::vector<juce::uint8> bank (4102);
    for (size_t i = 0; i < bank.size(); ++i)
        bank[i] = (juce::uint8) (i & 0x7f);
    const auto dump = juce::MidiMessage::createSysExMessage (bank.data(), (int) bank.size());
    ASSERT_EQ (dump.getRawDataSize(), 4104);
    for (int i = 0; i < 5; ++i)
        rig.step (0, 0);
    rig.module->handleMidi (dump);
    for (int i = 5; i < 32; ++i)
        rig.step (0, 0);
    ASSERT_EQ (rig.probe->midiSeen.size(), 1u);
    EXPECT_EQ (rig.probe->midiSeen[0].first, 5);
    const auto& arrived = rig.probe->midiSeen[0].second;
    ASSERT_EQ (arrived.getRawDataSize(), 4104);
    EXPECT_EQ (std::memcmp (arrived.getRawData(), dump.getRawData(), 4104), 0);

    rig.probe->midiSeen.clear();
    const juce::uint8 sysex[100] = {};
    for (int i = 0; i < 100; ++i)
        rig.module->handleMidi (juce::MidiMessage::createSysExMessage (sysex, 100));
    for (int i = 0; i < 32; ++i)
        rig.step (0, 0);
    EXPECT_EQ (rig.probe->midiSeen.size(), 100u);
    EXPECT_EQ (rig.module->getMidiLeftOut(), 0);
    EXPECT_EQ (brimvale::plugins::panelStatusLine (*rig.module), "Probe");

    rig.probe->midiSeen.clear();
    rig.module->reset();
    for (int i = 0; i < 32; ++i)
        rig.step (0, 0);
    ASSERT_EQ (rig.probe->midiSeen.size(), 16u);
    for (int ch = 0; ch < 16; ++ch)
    {
        EXPECT_EQ (rig.probe->midiSeen[(size_t) ch].first, 0);
        EXPECT_TRUE (rig.probe->midiSeen[(size_t) ch].second.isAllNotesOff());
        EXPECT_EQ (rig.probe->midiSeen[(size_t) ch].second.getChannel(), ch + 1);
    }
}

// What no block can carry (a message longer than a MidiBuffer holds, or more
// than the room of one block) is left out, and the card says so; the messages
// around it still arrive.
TEST (ExternalPluginBlocks, MidiNoBlockCanCarryIsLeftOutAndTheCardSaysSo)
{
    Rig rig;
    std::vector<juce::uint8> huge (70000, 0x11);
    rig.module->handleMidi (juce::MidiMessage::createSysExMessage (huge.data(), (int) huge.size()));
    rig.module->handleMidi (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    std::vector<juce::uint8> large (60000, 0x22);
    const auto big = juce::MidiMessage::createSysExMessage (large.data(), (int) large.size());
    for (int i = 0; i < 6; ++i) // 360 KB in one block: four find room
        rig.module->handleMidi (big);
    for (int i = 0; i < 32; ++i)
        rig.step (0, 0);

    ASSERT_EQ (rig.probe->midiSeen.size(), 5u);
    EXPECT_TRUE (rig.probe->midiSeen[0].second.isNoteOn());
    EXPECT_EQ (rig.probe->midiSeen[4].second.getRawDataSize(), 60002);
    EXPECT_EQ (rig.module->getMidiLeftOut(), 3);
    EXPECT_EQ (brimvale::plugins::panelStatusLine (*rig.module),
               "Probe\n3 MIDI messages left out: over 64 KB, or over 256 KB in one block");

    // The next block has its room again.
    rig.probe->midiSeen.clear();
    rig.module->handleMidi (big);
    for (int i = 0; i < 32; ++i)
        rig.step (0, 0);
    EXPECT_EQ (rig.probe->midiSeen.size(), 1u);
    EXPECT_EQ (rig.module->getMidiLeftOut(), 3);
}

// The gathered MIDI belongs to the audio thread: a plug-in installed while
// it streams in receives every message whole and inside its block, nothing
// that was gathered before it was installed, and the message sent once it is
// in place.
TEST (ExternalPluginBlocks, APluginInstalledWhileMidiFlowsReceivesItWhole)
{
    // A system exclusive message numbered n: 0xF0 0x7D, n in four 7-bit
    // bytes, 16 copies of n's low seven bits, 0xF7.
    constexpr int sysexBytes = 23;
    const auto numberOf = [] (const juce::uint8* d) {
        return (juce::int64) d[2] | ((juce::int64) d[3] << 7) | ((juce::int64) d[4] << 14) | ((juce::int64) d[5] << 21);
    };

    // Checks what it is given as it goes (nothing is stored on the audio
    // thread); a note-on names the install that sent it.
    struct Checker : brimvale::test::TestPluginInstance
    {
        explicit Checker (std::function<juce::int64 (const juce::uint8*)> read)
            : TestPluginInstance ("Checker"), numberOf (std::move (read))
        {
        }
        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
        {
            for (const auto meta : midi)
            {
                const bool inside = meta.samplePosition >= 0 && meta.samplePosition < buffer.getNumSamples();
                const auto* d = meta.data;
                bool whole = false;
                if (meta.numBytes == sysexBytes && d[0] == 0xf0 && d[1] == 0x7d && d[sysexBytes - 1] == 0xf7)
                {
                    whole = std::all_of (d + 6, d + sysexBytes - 1, [d] (juce::uint8 b) { return b == d[2]; });
                    if (whole && numberOf (d) < firstNumber)
                        ++gatheredBefore;
                }
                else if (meta.numBytes == 3 && d[0] == 0x90 && d[2] == 100)
                {
                    whole = true;
                    lastNote = d[1];
                }
                ++(whole && inside ? intact : broken);
            }
            buffer.clear();
        }
        using juce::AudioPluginInstance::processBlock;
        const std::function<juce::int64 (const juce::uint8*)> numberOf;
        juce::int64 firstNumber = 0; // what was sent before the install lies below
        std::atomic<int> intact { 0 }, broken { 0 }, gatheredBefore { 0 }, lastNote { -1 };
    };

    auto made = createModule (getModuleRegistry(), "fx.externalplugin");
    std::unique_ptr<ExternalPluginModule> module (dynamic_cast<ExternalPluginModule*> (made.release()));
    module->prepare (48000.0);
    std::atomic<juce::int64> sent { 0 }; // messages numbered below this one were handed over
    std::vector<std::shared_ptr<juce::AudioPluginInstance>> kept; // each checker outlives its turn
    std::vector<Checker*> checkers;
    const auto install = [&] {
        auto checker = std::make_unique<Checker> (numberOf);
        checker->firstNumber = sent.load();
        checkers.push_back (checker.get());
        const auto description = checker->describe();
        ASSERT_TRUE (module->installPlugin (std::move (checker), description));
        kept.push_back (module->getPlugin());
    };
    install();

    std::atomic<int> installed { 0 };
    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        int announced = -1;
        juce::uint8 payload[sysexBytes - 2] = { 0x7d };
        const StereoFrame in { 0.25f, -0.25f };
        StereoFrame out;
        for (juce::int64 n = 0; ! stop.load(); ++n)
        {
            if (const int now = installed.load(); now != announced)
            {
                module->handleMidi (juce::MidiMessage::noteOn (1, now & 0x7f, (juce::uint8) 100));
                announced = now;
            }
            for (int b = 0; b < 4; ++b)
                payload[1 + b] = (juce::uint8) ((n >> (7 * b)) & 0x7f);
            std::fill (payload + 5, payload + (sysexBytes - 2), payload[1]);
            module->handleMidi (juce::MidiMessage::createSysExMessage (payload, sysexBytes - 2));
            sent = n + 1;
            module->process (&in, &out);
        }
    });

    constexpr int installs = 200;
    for (int k = 0; k < installs; ++k)
    {
        // The plug-in in place has heard its own note before the next one comes.
        ASSERT_TRUE (brimvale::test::waitUntil ([&] { return checkers.back()->lastNote.load() == (k & 0x7f); })) << k;
        install();
        installed = k + 1;
    }
    ASSERT_TRUE (brimvale::test::waitUntil ([&] { return checkers.back()->lastNote.load() == (installs & 0x7f); }));
    stop = true;
    audio.join();

    int intact = 0;
    for (size_t i = 0; i < checkers.size(); ++i)
    {
        EXPECT_EQ (checkers[i]->broken.load(), 0) << i;
        EXPECT_EQ (checkers[i]->gatheredBefore.load(), 0) << i;
        intact += checkers[i]->intact.load();
    }
    EXPECT_GT (intact, installs);
}

// A new preparation keeps the MIDI gathered for the block; a shorter block
// takes an event it no longer reaches at its last sample.
TEST (ExternalPluginBlocks, APreparationKeepsTheGatheredMidi)
{
    for (const bool shorter : { false, true })
    {
        Rig rig;
        for (int i = 0; i < 20; ++i)
            rig.step (0, 0);
        rig.module->handleMidi (juce::MidiMessage::noteOff (1, 60));
        if (shorter)
            rig.module->setParameter ("blockSize", 0.0f); // "16"
        rig.module->prepare (48000.0);
        const int length = shorter ? 16 : 32;
        ASSERT_EQ (rig.module->getBlockLength(), length);
        for (int i = 0; i < length; ++i)
            rig.step (0, 0);
        ASSERT_EQ (rig.probe->midiSeen.size(), 1u) << shorter;
        EXPECT_TRUE (rig.probe->midiSeen[0].second.isNoteOff());
        EXPECT_EQ (rig.probe->midiSeen[0].first, shorter ? 15 : 20);
    }
}

TEST (ExternalPluginBlocks, CountsItsOwnPlayHeadWithoutAHostOne)
{
    Rig rig;
    rig.module->setTempo (90.0);
    for (int i = 0; i < 96; ++i)
        rig.step (0, 0);
    ASSERT_EQ (rig.probe->positions.size(), 3u);
    for (size_t b = 0; b < 3; ++b)
    {
        const auto& p = rig.probe->positions[b];
        EXPECT_EQ (*p.getTimeInSamples(), (juce::int64) b * 32);
        EXPECT_EQ (*p.getBpm(), 90.0);
        EXPECT_EQ (p.getTimeSignature()->numerator, 4);
        EXPECT_NEAR (*p.getPpqPosition(), 90.0 * (b * 32 / 48000.0) / 60.0, 1.0e-9);
    }
}

// With a host play head the plug-in sees the host's position moved to its
// block's first sample: the block that ends 16 samples into a host block
// began 16 samples before it.
TEST (ExternalPluginBlocks, MovesTheHostsPlayHeadToTheBlocksFirstSample)
{
    Rig rig;
    brimvale::plugins::StoredPlayHead host;
    host.position.setTimeInSamples (48000);
    host.position.setTimeInSeconds (1.0);
    host.position.setBpm (120.0);
    host.position.setPpqPosition (2.0);
    host.position.setIsLooping (true);
    rig.module->playHead = &host;

    // Host blocks of 48: the module's blocks end at 32 (first host block) and
    // at 16 into the second one.
    rig.module->beginBlock();
    for (int i = 0; i < 48; ++i)
        rig.step (0, 0);
    host.position.setTimeInSamples (48048);
    host.position.setTimeInSeconds (1.0 + 48.0 / 48000.0);
    host.position.setPpqPosition (2.0 + 48.0 / 48000.0 * 2.0);
    rig.module->beginBlock();
    for (int i = 0; i < 16; ++i)
        rig.step (0, 0);

    ASSERT_EQ (rig.probe->positions.size(), 2u);
    const struct
    {
        juce::int64 samples;
        double seconds, ppq;
    } expected[] = {
        { 48000, 1.0, 2.0 },
        { 48032, 1.0 + 32.0 / 48000.0, 2.0 + 32.0 / 48000.0 * 2.0 },
    };
    for (size_t b = 0; b < 2; ++b)
    {
        const auto& p = rig.probe->positions[b];
        EXPECT_EQ (*p.getTimeInSamples(), expected[b].samples) << b;
        EXPECT_NEAR (*p.getTimeInSeconds(), expected[b].seconds, 1.0e-12) << b;
        EXPECT_NEAR (*p.getPpqPosition(), expected[b].ppq, 1.0e-12) << b;
        EXPECT_EQ (*p.getBpm(), 120.0);
        EXPECT_TRUE (p.getIsLooping());
        EXPECT_FALSE (p.getTimeSignature().hasValue()); // the host gave none
    }
}

TEST (ExternalPluginBlocks, ReportsThePluginsLatencyPlusTheBlockAndSkipsLockedBlocks)
{
    Rig rig;
    rig.probe->latency = 100;
    EXPECT_EQ (rig.module->getLatencySamples(), 32);
    for (int i = 0; i < 32; ++i)
        rig.step (0, 0);
    EXPECT_EQ (rig.module->getLatencySamples(), 132);

    // The plug-in's own lock held elsewhere: that block is silent.
    rig.probe->offset = 0.25f;
    {
        // The lock is recursive: another thread has to hold it.
        juce::WaitableEvent taken, release;
        std::thread holder ([&] {
            const juce::ScopedLock held (rig.probe->getCallbackLock());
            taken.signal();
            release.wait();
        });
        taken.wait();
        for (int i = 0; i < 32; ++i)
            rig.step (0, 0);
        release.signal();
        holder.join();
    }
    EXPECT_EQ (rig.step (0, 0).left, 0.0f);
    for (int i = 1; i < 32; ++i)
        rig.step (0, 0);
    EXPECT_EQ (rig.step (0, 0).left, 0.25f);
}

// The type as the browser, the card and the patch reader see it: its ports
// in order, its one choice and what a patch without a value for it gets.
TEST (ExternalPluginBlocks, TheTypeCarriesItsPortsAndItsBlockSizeChoice)
{
    const auto* entry = findModuleType (getModuleRegistry(), "fx.externalplugin");
    ASSERT_NE (entry, nullptr);
    const auto& info = entry->info;
    struct Port
    {
        const char* id;
        const char* name;
        int kind, direction;
    };
    const Port ports[] = { { "audioIn", "Audio In", PortInfo::audio, PortInfo::input },
                           { "midiIn", "Midi In", PortInfo::midi, PortInfo::input },
                           { "audioOut", "Audio Out", PortInfo::audio, PortInfo::output } };
    ASSERT_EQ (info.ports.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (info.ports[i].id, ports[i].id) << i;
        EXPECT_EQ (info.ports[i].name, ports[i].name) << i;
        EXPECT_EQ (info.ports[i].kind, ports[i].kind) << i;
        EXPECT_EQ (info.ports[i].direction, ports[i].direction) << i;
    }
    EXPECT_TRUE (info.description.startsWith ("Any VST3 plugin of yours in the patch: Load... and point at its .vst3"));
    EXPECT_TRUE (info.description.endsWith ("Desktop only - not on Android."));

    ASSERT_EQ (info.params.size(), 1u);
    const auto& block = info.params[0];
    EXPECT_EQ (block.id, "blockSize");
    EXPECT_EQ (block.name, "Block Size");
    EXPECT_EQ (block.type, ParamInfo::choice);
    EXPECT_EQ (block.options, juce::StringArray ({ "16", "32", "64", "128", "256", "512", "1024", "2048" }));
    EXPECT_EQ (block.defaultValue, 1.0f);
    EXPECT_FALSE (block.modulatable);
    EXPECT_TRUE (block.hasMissingValue);
    EXPECT_EQ (block.missingValue, 1.0f);

    Rig rig;
    EXPECT_TRUE (rig.module->acceptsMidi());
    EXPECT_TRUE (rig.module->takesUnwiredMidi (info));
    EXPECT_EQ (rig.module->getExtraContentWidth(), 300);
    EXPECT_EQ (rig.module->getExtraContentHeight(), 54);
}

// A suspended plug-in runs no block: its output for that block is silence.
TEST (ExternalPluginBlocks, ASuspendedPluginGivesASilentBlock)
{
    Rig rig;
    for (int i = 0; i < 32; ++i)
        rig.step (0.5f, 0.5f);
    ASSERT_EQ (rig.probe->blocks, 1);
    rig.probe->suspendProcessing (true);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ (rig.step (0.5f, 0.5f).left, 0.5f) << i;
    EXPECT_EQ (rig.probe->blocks, 1);
    rig.probe->suspendProcessing (false);
    for (int i = 0; i < 32; ++i)
    {
        const auto out = rig.step (0.5f, 0.5f);
        ASSERT_EQ (out.left, 0.0f) << i;
        ASSERT_EQ (out.right, 0.0f) << i;
    }
    EXPECT_EQ (rig.probe->blocks, 2);
    EXPECT_EQ (rig.step (0.0f, 0.0f).left, 0.5f);
}

// The status line of a loaded plug-in: its name, two spaces and the maker in
// brackets when the description names one, two spaces and "- instrument" for
// an instrument. A chosen path is resolved to the outermost .vst3 above it
// before anything is loaded, and what cannot be a plug-in is told.
TEST (ExternalPluginBlocks, StatusNamesThePluginAndAPickedPathIsResolvedOrRefused)
{
    struct Case { const char* maker; bool instrument; const char* status; };
    const Case cases[] = { { "Maker", true, "Probe  (Maker)  - instrument" }, { "", true, "Probe  - instrument" },
                           { "Maker", false, "Probe  (Maker)" }, { "", false, "Probe" } };
    for (const auto& c : cases)
    {
        Rig rig;
        auto instance = std::make_unique<ProbeInstance> (ProbeInstance::buses (2, 2));
        auto description = instance->describe();
        description.manufacturerName = c.maker;
        description.isInstrument = c.instrument;
        rig.module->installPlugin (std::move (instance), description);
        EXPECT_EQ (rig.module->getStatusText(), c.status);
        EXPECT_EQ (rig.module->getSubtitle(), " - Probe");
    }

    brimvale::test::TemporaryFolder folder;
    const auto readme = folder.folder.getChildFile ("readme.txt");
    ASSERT_TRUE (readme.replaceWithText ("not a plug-in"));
    const auto inside = folder.folder.getChildFile ("X.vst3/Contents/x86_64-linux/X.so");
    ASSERT_TRUE (inside.getParentDirectory().createDirectory());
    ASSERT_TRUE (inside.replaceWithText ("no code here"));

    Rig rig;
    const auto before = rig.module->getStatusText();
    juce::String error;
    EXPECT_FALSE (rig.module->loadPluginFile (readme.getFullPathName(), error));
    EXPECT_EQ (error, "readme.txt is not a .vst3 plugin");
    EXPECT_FALSE (rig.module->loadPluginFile (inside.getFullPathName(), error));
    EXPECT_EQ (error, "no plugin found in X.vst3");
    // The plug-in that was there keeps playing.
    EXPECT_NE (rig.module->getPlugin(), nullptr);
    EXPECT_EQ (rig.module->getStatusText(), before);
}

// A new Block Size takes effect once its posted change has run: until then
// the plug-in goes on at the old length; then the output restarts from
// silence at the new length, which is what the module reports.
TEST (ExternalPluginBlocks, ANewBlockSizePlaysOnAtTheOldLengthThenRestartsFromSilence)
{
    Rig rig;
    rig.probe->offset = 0.25f; // each processed block starts with 0.25
    for (int i = 0; i < 32; ++i)
        rig.step (0, 0);
    rig.module->setParameter ("blockSize", 2.0f); // "64"
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (rig.step (0, 0).left, i == 0 ? 0.25f : 0.0f) << i;
    EXPECT_EQ (rig.module->getBlockLength(), 32);
    EXPECT_EQ (rig.module->getLatencySamples(), 32);

    ASSERT_TRUE (brimvale::test::runMessagesUntil ([&] { return rig.probe->preparedBlock == 64; }));
    for (int i = 0; i < 32; ++i)
        rig.step (0, 0);
    EXPECT_EQ (rig.module->getBlockLength(), 64);
    EXPECT_EQ (rig.module->getLatencySamples(), 64);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (rig.step (0, 0).left, 0.0f) << i;
    EXPECT_EQ (rig.step (0, 0).left, 0.25f);
}

class ExternalPluginRestore : public brimvale::test::SettingsFolderFixture
{
};

// Nothing in a patch is loaded unasked; a file that exists is only offered
// for confirmation, and network paths are never probed.
TEST_F (ExternalPluginRestore, UntrustedPathsAreOnlyOfferedForConfirmation)
{
    brimvale::test::TemporaryFolder folder;
    const auto bundle = folder.folder.getChildFile ("X.vst3");
    bundle.createDirectory();

    const auto stateFor = [] (const juce::String& path) {
        juce::PluginDescription d;
        d.name = "X";
        d.pluginFormatName = "VST3";
        d.fileOrIdentifier = path;
        d.uniqueId = 77;
        juce::XmlElement root ("ExternalPlugin");
        root.setAttribute ("version", "1");
        root.addChildElement (d.createXml().release());
        root.createNewChildElement ("State")->addTextElement ("3.abcd");
        return root.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    };

    const struct
    {
        juce::String path;
        bool offered;
    } cases[] = {
        { bundle.getFullPathName(), true },
        { "\\\\evil-host\\share\\X.vst3", false },
        { "//evil-host/share/X.vst3", false },
        { folder.folder.getChildFile ("Y.vst3").getFullPathName(), false },
        { "relative/X.vst3", false },
    };
    // A restore from another thread (a host setting its state) is carried out
    // on the message thread; until then a save gives back what came in.
    {
        auto made = createModule (getModuleRegistry(), "fx.externalplugin");
        std::unique_ptr<ExternalPluginModule> module (dynamic_cast<ExternalPluginModule*> (made.release()));
        const auto text = stateFor (bundle.getFullPathName());
        std::thread host ([&] { module->restoreExtraState (text); });
        host.join();
        EXPECT_EQ (module->getStatusText(), "No plugin loaded");
        juce::String fromHost;
        std::thread saver ([&] { fromHost = module->saveExtraState(); });
        saver.join();
        EXPECT_EQ (fromHost, text);
        ASSERT_TRUE (brimvale::test::runPostedMessages());
        EXPECT_TRUE (module->hasPluginToConfirm());
        EXPECT_EQ (module->saveExtraState(), text);
    }

    for (const auto& c : cases)
    {
        auto made = createModule (getModuleRegistry(), "fx.externalplugin");
        std::unique_ptr<ExternalPluginModule> module (dynamic_cast<ExternalPluginModule*> (made.release()));
        const auto text = stateFor (c.path);
        module->restoreExtraState (text);
        EXPECT_EQ (module->getPlugin(), nullptr) << c.path;
        EXPECT_EQ (module->hasPluginToConfirm(), c.offered) << c.path;
        EXPECT_EQ (module->getStatusText(), "Not on this computer: X (" + c.path + ")") << c.path;
        EXPECT_EQ (module->saveExtraState(), text) << c.path;

        // Confirming a folder that holds no plug-in says so and loads nothing.
        juce::String error;
        EXPECT_FALSE (module->confirmMissingPlugin (error));
        EXPECT_EQ (module->getPlugin(), nullptr);
    }
}

// A stored description is taken as JUCE reads it: one without a name, or
// without a file, is looked for like any other and, not found, leaves the
// module missing in place of what was loaded.
TEST_F (ExternalPluginRestore, ADescriptionWithoutANameOrAFileIsLookedForAndMissing)
{
    const auto stateFor = [] (const juce::String& name, const juce::String& path) {
        juce::XmlElement root ("ExternalPlugin");
        root.setAttribute ("version", "1");
        auto* plugin = root.createNewChildElement ("PLUGIN");
        plugin->setAttribute ("name", name);
        plugin->setAttribute ("format", "VST3");
        if (path.isNotEmpty())
            plugin->setAttribute ("file", path);
        root.createNewChildElement ("State")->addTextElement ("3.abcd");
        return root.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    };
    const struct
    {
        juce::String name, path, status;
        bool savedAsIs;
    } cases[] = {
        { "", "/nowhere/Y.vst3", "Not on this computer:  (/nowhere/Y.vst3)", true },
        { "X", "", "Not on this computer: X ()", false },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        ASSERT_NE (rig.module->getPlugin(), nullptr);
        const auto text = stateFor (c.name, c.path);
        rig.module->restoreExtraState (text);
        EXPECT_EQ (rig.module->getPlugin(), nullptr) << c.status;
        EXPECT_EQ (rig.module->getStatusText(), c.status);
        // Saved again as it came; without a file there is nothing to find
        // again, so nothing is saved.
        const auto saved = rig.module->saveExtraState();
        if (! c.savedAsIs)
        {
            EXPECT_EQ (saved, "") << c.status;
            continue;
        }
        auto xml = juce::parseXML (saved);
        ASSERT_NE (xml, nullptr) << saved;
        ASSERT_NE (xml->getChildByName ("PLUGIN"), nullptr) << saved;
        EXPECT_EQ (xml->getChildByName ("PLUGIN")->getStringAttribute ("name"), c.name);
        EXPECT_EQ (xml->getChildByName ("PLUGIN")->getStringAttribute ("file"), c.path);
        ASSERT_NE (xml->getChildByName ("State"), nullptr) << saved;
        EXPECT_EQ (xml->getChildByName ("State")->getAllSubText(), "3.abcd");
    }
}
