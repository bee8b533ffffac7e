// Heap allocations made while the processor and the modules run on the audio
// thread (the counter is AllocationCounting.cpp's).

#include "../TestModules.h"
#include "../TestPluginInstance.h"
#include "../TestSupport.h"
#include "../RegistryTypeCases.h"
#include "modules/envutil/InspectorModule.h"
#include "modules/osc/ChordWavetableModule.h"
#include "modules/osc/TranswaveModule.h"
#include "modules/spectral/PartialTracking.h"
#include "modules/spectral/ResynthAnalysis.h"
#include "modules/spectral/ResynthRendering.h"
#include "modules/spectral/ResynthWorker.h"
#include "modules/spectral/SpectralResynthModule.h"
#include "../LumaroTestRig.h"
#include "../LumaroModulationRig.h"
#include "../LumaroOscillatorRig.h"
#include "hosted/lumaro/engine/SynthVoiceHandler.h"
#include "hosted/lumaro/engine/ControlChangeQueue.h"
#include "hosted/lumaro/engine/Decimator.h"
#include "hosted/lumaro/plugin/SynthPlugin.h"
#include "hosted/lumaro/engine/FilterModules.h"
#include "hosted/lumaro/engine/OscillatorModule.h"
#include "hosted/lumaro/engine/Producers.h"
#include "../LumaroProducerRig.h"
#include "hosted/lumaro/engine/SoundEngine.h"
#include "../LumaroEffectRig.h"
#include "engine/OpaltoneVoices.h"
#include "hosted/opaltone/OpaltoneProcessor.h"
#include "hosted/stormhold/processor/StormholdProcessor.h"
#include "hosting/ExternalPluginModule.h"
#include "../WavelornTestRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <cstdlib>
#include <new>
#include <thread>

#include "AllocationCounting.h"
#include "ConditionWait.h"

using Access = ProcessorTestAccess;

TEST (AudioThread, ProcessBlockDoesNotAllocate)
{
    {
        CountingScope counting; // the counter itself must see allocations
        // (a call, not a new-expression: the compiler may drop a new/delete pair)
        ::operator delete (::operator new (sizeof (int)));
    }
    ASSERT_EQ (audioThreadAllocations.exchange (0), 1);

    BrimvaleZuzaderAudioProcessor p;
    p.prepareToPlay (48000.0, 512);

    const int osc = Access::add (p, "util.testosc");
    const int gain = Access::add (p, "util.testgain");
    const int lfo = Access::add (p, "util.testlfo");
    const int out = Access::add (p, "util.testout");
    const int k = Access::add (p, "util.testconst");
    Access::cable (p, osc, "audioOut", gain, "audioIn");
    Access::cable (p, gain, "audioOut", out, "audioIn");
    Access::link (p, lfo, "cvOut", osc, "level", 0.3f);
    Access::link (p, k, "cvOut", gain, "gain", 0.2f);
    p.findModule (gain)->module->setParameter ("latency", 32.0f);
    p.findModule (out)->module->setParameter ("softClip", 0.4f);
    p.rebuildProcessGraph();

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    auto run = [&] (int blocks) {
        for (int b = 0; b < blocks; ++b)
        {
            CountingScope counting;
            p.processBlock (buffer, midi);
        }
        midi.clear();
    };

    run (2); // first graph handover

    // 30 notes: all 24 voices sound and the oldest are stolen.
    for (int n = 0; n < 30; ++n)
        midi.addEvent (juce::MidiMessage::noteOn (1 + n % 4, 36 + n, (juce::uint8) 100), n);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 12000), 40);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 41);
    run (1);
    EXPECT_EQ (p.getNumActiveVoices(), 24);

    // Interface MIDI and the on-screen keyboard state, MPE on.
    p.mpeEnabled = true;
    p.queueUiMidi (juce::MidiMessage::noteOn (3, 90, 0.5f));
    p.keyboardState.noteOn (2, 91, 0.7f);
    midi.addEvent (juce::MidiMessage::pitchWheel (3, 0), 3);
    midi.addEvent (juce::MidiMessage::controllerEvent (3, 74, 64), 4);
    run (4);
    p.showIncomingNotes(); // the host notes, shown on the keyboard state

    // A recompile between blocks, then the sustain release and all-notes-off.
    Access::link (p, lfo, "cvOut", gain, "gain", -0.4f);
    p.rebuildProcessGraph();
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 0);
    for (int n = 0; n < 30; ++n)
        midi.addEvent (juce::MidiMessage::noteOff (1 + n % 4, 36 + n), 10 + n);
    run (2);
    midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    run (30);

    // A non-finite block and the reset that follows.
    const int poison = Access::add (p, "util.testpoison");
    Access::cable (p, poison, "audioOut", out, "audioIn");
    p.findModule (poison)->module->setParameter ("poison", 1.0f);
    p.rebuildProcessGraph();
    run (1);
    p.findModule (poison)->module->setParameter ("poison", 0.0f);
    run (2);

    // A host block longer than announced is the one permitted growth.
    EXPECT_EQ (audioThreadAllocations.load(), 0) << "heap allocations on the audio thread";
}

//==============================================================================
namespace
{
// A stand-in plug-in that counts the system exclusive messages it is given,
// by length, without allocating.
struct SysExCounter final : brimvale::test::TestPluginInstance
{
    SysExCounter() : TestPluginInstance ("Counter") {}
    void processBlock (juce::AudioBuffer<float>& b, juce::MidiBuffer& midi) override
    {
        b.clear();
        for (const auto meta : midi)
        {
            if (meta.numBytes == 4104)
                ++dumps;
            else if (meta.numBytes == 20)
                ++longOnes;
            else if (meta.numBytes == 6)
                ++shortOnes;
        }
    }
    using TestPluginInstance::processBlock;
    std::atomic<int> dumps { 0 }, longOnes { 0 }, shortOnes { 0 };
};
} // namespace

// Host MIDI is read where it lies, and a message longer than a MidiMessage
// holds in place reaches the receivers as bytes: two bank dumps and a hundred
// system exclusive messages in one block take nothing from the heap.
TEST (AudioThread, SystemExclusiveFromTheHostTakesNothingFromTheHeap)
{
    BrimvaleZuzaderAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    const int osc = Access::add (p, "util.testosc");
    const int out = Access::add (p, "util.testout");
    Access::cable (p, osc, "audioOut", out, "audioIn");
    const int external = Access::add (p, "fx.externalplugin");
    auto* module = dynamic_cast<brimvale::plugins::ExternalPluginModule*> (p.findModule (external)->module.get());
    ASSERT_NE (module, nullptr);
    auto counter = std::make_unique<SysExCounter>();
    auto* plugin = counter.get();
    const auto description = counter->describe();
    ASSERT_TRUE (module->installPlugin (std::move (counter), description));
    p.rebuildProcessGraph();

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (64 * 1024); // the host's room, made by the host
    auto block = [&] {
        CountingScope counting;
        p.processBlock (buffer, midi);
    };
    block(); // first graph handover

    std::vector<juce::uint8> bank (4102, 0x01), body (18, 0x02);
    const juce::uint8 reset[] = { 0x7e, 0x7f, 0x09, 0x01 };
    for (int dump = 0; dump < 2; ++dump)
        midi.addEvent (juce::MidiMessage::createSysExMessage (bank.data(), (int) bank.size()), dump * 200);
    for (int i = 0; i < 100; ++i)
        midi.addEvent (juce::MidiMessage::createSysExMessage (body.data(), (int) body.size()), i * 5);
    for (int i = 0; i < 10; ++i)
        midi.addEvent (juce::MidiMessage::createSysExMessage (reset, 4), i * 50);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 7);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 300);
    ASSERT_EQ (midi.getNumEvents(), 114);

    audioThreadMallocs = 0;
    expectNoAudioThreadAllocations (block);
    EXPECT_EQ (audioThreadMallocs.load(), 0) << "the C library's allocator was called";
    midi.clear();
    for (int i = 0; i < 4; ++i)
        block(); // the module hands its last block on

    EXPECT_EQ (plugin->dumps.load(), 2);
    EXPECT_EQ (plugin->longOnes.load(), 100);
    EXPECT_EQ (plugin->shortOnes.load(), 10);
    EXPECT_EQ (module->getMidiLeftOut(), 0);
}

//==============================================================================
// Every registered type, driven directly: what runs on the audio thread
// (block start, notes, processing, voice and module resets) never allocates.
TEST (AudioThread, ModuleOperationsDoNotAllocate)
{
    const auto& registry = getModuleRegistry();
    for (const auto& entry : registry)
    {
        auto module = createModule (registry, entry.info.id);
        ASSERT_NE (module, nullptr);
        module->prepare (48000.0);
        for (int i = 0; i < entry.info.getNumInputs() && i < maxConnectedInputs; ++i)
            module->inputConnected[i] = true;
        module->buttonPressed ("start"); // recorders record while they are measured
        std::vector<StereoFrame> in ((size_t) module->getNumInputFrames()), out ((size_t) module->getNumOutputFrames());

        audioThreadAllocations = 0;
        {
            CountingScope counting;
            for (int block = 0; block < 8; ++block)
            {
                module->beginBlock();
                if (block == 1)
                    for (int v = 0; v < 3; ++v)
                    {
                        module->noteOn (v, 48 + v * 5, block > 3);
                        module->setVelocity (v, 0.7f);
                    }
                if (block == 5)
                    module->noteOff (1);
                for (int i = 0; i < 256; ++i)
                {
                    for (auto& f : in)
                        f = { (float) std::sin (i * 0.07), (float) std::cos (i * 0.05) };
                    module->process (in.data(), out.data());
                    for (int v = 0; v < 3; ++v)
                        module->processVoice (v, in.data(), out.data());
                }
                (void) module->getLatencySamples();
                (void) module->getReleaseSeconds(); // read at every note-off
            }
            module->resetVoice (2);
            module->reset();
        }
        EXPECT_EQ (audioThreadAllocations.load(), 0) << entry.info.id << " allocates on the audio thread";
    }
}

//==============================================================================
// A host automating what shapes a generated table from its audio thread: the
// request allocates, frees and posts nothing there, the table is rebuilt on
// another thread with no card open, and the new table is taken over at a block
// start, again without allocating.
TEST (AudioThread, TableSettingsAutomatedThereAreRebuiltElsewhere)
{
    struct Case
    {
        const char* id;
        const char* param;
        float value;
    };
    for (const auto& c : { Case { "osc.transwave", "archetype", 7.0f }, Case { "osc.chordwavetable", "keys", 1.0f } })
    {
        auto module = createModule (getModuleRegistry(), c.id);
        ASSERT_NE (module, nullptr) << c.id;
        module->prepare (48000.0);
        std::vector<StereoFrame> in ((size_t) module->getNumInputFrames()), out ((size_t) module->getNumOutputFrames());
        module->noteOn (0, 57, false);
        module->setVelocity (0, 1.0f);
        module->beginBlock();
        auto currentTable = [&]() -> const void* {
            if (auto* t = dynamic_cast<TranswaveModule*> (module.get()))
                return t->getCurrentTable();
            return dynamic_cast<ChordWavetableModule*> (module.get())->getCurrentTable();
        };
        const void* const firstTable = currentTable();
        ASSERT_NE (firstTable, nullptr) << c.id;

        const juce::String paramId (c.param); // a host holds its parameter ids already
        std::atomic<bool> automated { false };
        long allocations = -1, frees = -1;
        std::thread audio ([&] {
            audioThreadAllocations = 0;
            audioThreadFrees = 0;
            {
                CountingScope counting;
                module->setParameter (paramId, c.value);
                automated = true;
                // Plays on until the rebuilt table has been taken over (or the
                // worker has stopped for good).
                const auto guard = std::chrono::steady_clock::now() + brimvale::test::stoppedWorkerGuard;
                while (currentTable() == firstTable && std::chrono::steady_clock::now() < guard)
                {
                    module->beginBlock();
                    for (int i = 0; i < 64; ++i)
                        module->processVoice (0, in.data(), out.data());
                    std::this_thread::yield();
                }
            }
            allocations = audioThreadAllocations.load();
            frees = audioThreadFrees.load();
        });
        ASSERT_TRUE (brimvale::test::waitUntil ([&] { return automated.load(); }));
        audio.join();
        EXPECT_EQ (allocations, 0) << c.id;
        EXPECT_EQ (frees, 0) << c.id;
        EXPECT_NE (currentTable(), firstTable) << c.id;
    }
}

//==============================================================================
// Data the message thread replaces while a module plays (a loaded wave, a
// generated table, a step pattern) is taken over at block start without
// allocating, and what it replaced is never freed on the audio thread.
TEST (AudioThread, HandOffsNeitherAllocateNorFree)
{
    struct Case
    {
        const char* id;
        std::function<void (brimvale::SynthModule&, int)> messageThread;
    };
    const auto newWave = [] (brimvale::SynthModule& m, int round) {
        auto wave = std::make_shared<juce::AudioBuffer<float>> (1, 2048 * (1 + round % 3));
        wave->clear();
        m.setEmbeddedSample (std::move (wave), 48000.0);
    };
    const Case cases[] = {
        { "osc.wavetable", newWave },
        { "osc.drift", newWave },
        { "osc.basic", newWave },
        { "osc.transwave", [] (brimvale::SynthModule& m, int round) { m.restoreExtraState ("TW1 " + juce::String (round + 100)); } },
        { "osc.acid303", [] (brimvale::SynthModule& m, int round) {
              m.restoreExtraState (round % 2 == 0 ? "A3P1 0-10n5u01n7-00t" : "A3P1 3d11n0-00r");
          } },
    };

    for (const auto& c : cases)
    {
        auto module = createModule (getModuleRegistry(), c.id);
        ASSERT_NE (module, nullptr) << c.id;
        module->setParameter ("waveform", 4.0f);
        module->setParameter ("play", 1.0f);
        module->setParameter ("running", 1.0f);
        module->prepare (48000.0);
        std::vector<StereoFrame> in ((size_t) module->getNumInputFrames()), out ((size_t) module->getNumOutputFrames());
        module->noteOn (0, 60, false);

        audioThreadAllocations = 0;
        audioThreadFrees = 0;
        for (int round = 0; round < 6; ++round)
        {
            c.messageThread (*module, round);
            CountingScope counting;
            for (int block = 0; block < 4; ++block)
            {
                module->beginBlock();
                for (int i = 0; i < 256; ++i)
                {
                    module->process (in.data(), out.data());
                    module->processVoice (0, in.data(), out.data());
                }
            }
        }
        EXPECT_EQ (audioThreadAllocations.load(), 0) << c.id;
        EXPECT_EQ (audioThreadFrees.load(), 0) << c.id;
    }

    // Mono key presses beyond the 32 remembered ones, in Free play.
    auto acid = createModule (getModuleRegistry(), "osc.acid303");
    acid->prepare (48000.0);
    StereoFrame in[2] {}, out[1] {};
    audioThreadAllocations = 0;
    {
        CountingScope counting;
        for (int note = 30; note < 80; ++note)
        {
            acid->handleMidi (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100));
            acid->process (in, out);
        }
        for (int note = 30; note < 80; note += 3)
            acid->handleMidi (juce::MidiMessage::noteOff (1, note));
        acid->reset();
    }
    EXPECT_EQ (audioThreadAllocations.load(), 0);
}

// Modules that meet other modules or their card while they run: an inspector
// pair publishing periods, and a curve CV taking over newly published curves.
// Neither allocates nor frees on the audio thread.
TEST (AudioThread, LinkedAndPublishingModulesNeitherAllocateNorFree)
{
    const auto& registry = getModuleRegistry();
    brimvale::ProcessorLinks links;
    auto generator = createModule (registry, "util.inspector");
    auto analyzer = createModule (registry, "util.inspector");
    auto curve = createModule (registry, "util.curvecv");
    ASSERT_TRUE (generator != nullptr && analyzer != nullptr && curve != nullptr);
    for (auto* m : { generator.get(), analyzer.get() })
    {
        m->processorLinks = &links;
        m->setParameter ("size", 0.0f);
        m->prepare (48000.0);
    }
    analyzer->setParameter ("mode", 1.0f);
    curve->prepare (48000.0);
    curve->setParameter ("rate", 20.0f);

    StereoFrame in[2] = {}, out[2] = {};
    for (int block = 0; block < 96; ++block)
    {
        // The card publishes a new curve between blocks (message thread).
        curve->restoreExtraState ("CV1 0:" + juce::String (block % 7 / 7.0) + ":0.5 0.5:1:-0.5 1:0:0");
        audioThreadAllocations = 0;
        audioThreadFrees = 0;
        {
            CountingScope counting;
            curve->beginBlock();
            for (int i = 0; i < 512; ++i)
            {
                generator->process (in, out);
                in[0] = out[0];
                analyzer->process (in, out);
                curve->process (in, out);
            }
        }
        ASSERT_EQ (audioThreadAllocations.load(), 0) << "block " << block;
        ASSERT_EQ (audioThreadFrees.load(), 0) << "block " << block;
    }
    // The pair did meet: 96 blocks of 512 samples hold six 8192-sample periods.
    auto* inspector = dynamic_cast<InspectorModule*> (analyzer.get());
    ASSERT_NE (inspector, nullptr);
    EXPECT_GE (inspector->getResultGeneration(), 4);
}

// Lumaro's voices: notes, pedals, blocks with stealing and freeing, queued
// control writes and a decimated block, once the graph is built.
TEST (AudioThread, LumaroVoicesNeitherAllocateNorFree)
{
    LumaroTest::Rig rig;
    brvl_lumaro::rozoz::ControlChangeQueue queue;
    brvl_lumaro::rozoz::Decimator decimator;
    decimator.setSampleRate (44100);
    decimator.plug (rig.summed, 0);
    decimator.init();
    rig.handler.setOversampleAmount (2);
    rig.handler.setSampleRate (44100);
    auto play = [&] (int round) {
        for (int i = 0; i < 40; ++i)
            rig.handler.noteOn (30 + (i + round) % 90, 0.7f, i % 16, i % 3);
        rig.handler.sustainOn (1);
        for (int b = 0; b < 4; ++b)
        {
            queue.applyPending();
            rig.handler.process (128);
            decimator.process (64);
        }
        for (int i = 0; i < 40; ++i)
            rig.handler.noteOff (30 + (i + round) % 90, 0.5f, 0, i % 3);
        rig.handler.sustainOff (0, 1);
        for (int b = 0; b < 4; ++b)
        {
            rig.handler.process (128);
            decimator.process (64);
        }
    };
    play (0); // the pair copies take the graph's order in their first blocks
    for (int i = 0; i < 100; ++i)
        queue.requestValue (&rig.polyphony, (float) (1 + i % 32));
    expectNoAudioThreadAllocations ([&] {
        for (int round = 1; round < 6; ++round)
            play (round);
    });
}

// The two voice filter slots in every voice, through every model and
// both series routes, once the pair copies exist.
TEST (AudioThread, LumaroVoiceFiltersNeitherAllocateNorFree)
{
    using namespace brvl_lumaro::rozoz;
    LumaroTest::Rig rig;
    auto* filters = new FiltersModule();
    filters->plug (rig.level->output(), FiltersModule::kFilter1Audio);
    filters->plug (rig.level->output(), FiltersModule::kFilter2Audio);
    filters->plug (rig.handler.voiceOutput (VoiceHandler::kNote), FiltersModule::kKeytrack);
    filters->plug (rig.handler.voiceOutput (VoiceHandler::kNote), FiltersModule::kPitch);
    filters->plug (rig.handler.voiceOutput (VoiceHandler::kVoiceReset), FiltersModule::kReset);
    rig.handler.addProcessor (filters);
    filters->init();
    rig.handler.registerOutput (filters->output());
    rig.handler.setSampleRate (44100);
    auto controls = filters->getControls();
    controls["filter_1_on"]->set (1.0f);
    controls["filter_2_on"]->set (1.0f);
    Value* model1 = controls["filter_1_model"];
    Value* model2 = controls["filter_2_model"];
    Value* series1 = controls["filter_1_filter_input"];
    Value* series2 = controls["filter_2_filter_input"];
    // The comb's rings come from the message thread, before the model plays.
    prepareFilterModelControl (*filters, "filter_1_model", (float) FilterModule::kComb);
    prepareFilterModelControl (*filters, "filter_2_model", (float) FilterModule::kComb);
    auto play = [&] (int round) {
        model1->set ((float) (round % 8));
        model2->set ((float) ((round + 3) % 8));
        series1->set ((float) (round & 1));
        series2->set ((float) ((round >> 1) & 1));
        for (int i = 0; i < 12; ++i)
            rig.handler.noteOn (40 + (i * 7 + round) % 50, 0.7f, i, 0);
        for (int b = 0; b < 4; ++b)
            rig.handler.process (128);
        for (int i = 0; i < 12; ++i)
            rig.handler.noteOff (40 + (i * 7 + round) % 50, 0.5f, 0, 0);
        for (int b = 0; b < 4; ++b)
            rig.handler.process (128);
    };
    for (int round = 0; round < 8; ++round)
        play (round);
    expectNoAudioThreadAllocations ([&] {
        for (int round = 0; round < 16; ++round)
            play (round);
    });
}

// The producers in every voice: three oscillators through every distortion
// type and the sampler playing, looping and bouncing, through all
// destinations, once the pair copies exist.
TEST (AudioThread, LumaroProducersNeitherAllocateNorFree)
{
    using namespace brvl_lumaro::rozoz;
    LumaroTest::Rig rig;
    auto* producers = new ProducersModule (&makeOscillatorModule);
    producers->plug (rig.handler.voiceOutput (VoiceHandler::kVoiceReset), ProducersModule::kReset);
    producers->plug (rig.handler.voiceOutput (VoiceHandler::kRetrigger), ProducersModule::kRetrigger);
    producers->plug (rig.handler.voiceOutput (VoiceHandler::kNote), ProducersModule::kNoteSum);
    producers->plug (rig.handler.voiceOutput (VoiceHandler::kActive), ProducersModule::kActive);
    producers->plug (rig.handler.voiceOutput (VoiceHandler::kNoteSerial), ProducersModule::kNoteId);
    rig.handler.addProcessor (producers);
    producers->init();
    for (int b = 0; b < ProducersModule::kNumBuses; ++b)
        rig.handler.registerOutput (producers->output (b));
    rig.handler.setSampleRate (44100);
    for (int i = 0; i < ProducersModule::kNumOscillators; ++i)
        LumaroTest::loadSaw (*static_cast<OscillatorModule*> (producers->getOscillator (i))->getWavetable());
    auto controls = producers->getControls();
    controls["sample_on"]->set (1.0f);
    for (const char* on : { "osc_1_on", "osc_2_on", "osc_3_on" })
        controls[on]->set (1.0f);
    Value* distortion = controls["osc_1_distortion_type"];
    Value* loop = controls["sample_loop"];
    Value* bounce = controls["sample_bounce"];
    Value* destination = controls["sample_destination"];
    Value* transpose = controls["sample_transpose"];
    auto play = [&] (int round) {
        loop->set ((float) (round & 1));
        bounce->set ((float) ((round >> 1) & 1));
        destination->set ((float) (round % 15));
        transpose->set ((float) (round * 7 % 48 - 24));
        distortion->set ((float) (round % 13));
        for (int i = 0; i < 12; ++i)
            rig.handler.noteOn (40 + (i * 7 + round) % 50, 0.7f, i, 0);
        for (int b = 0; b < 6; ++b)
            rig.handler.process (128);
        for (int i = 0; i < 12; ++i)
            rig.handler.noteOff (40 + (i * 7 + round) % 50, 0.5f, 0, 0);
        for (int b = 0; b < 2; ++b)
            rig.handler.process (128);
    };
    for (int round = 0; round < 4; ++round)
        play (round);
    expectNoAudioThreadAllocations ([&] {
        for (int round = 0; round < 12; ++round)
            play (round);
    });
}

// Opaltone's blocks: more notes than it has, pedals, bends, a SysEx dump in
// the MIDI and voices handed over between blocks.
TEST (AudioThread, OpaltoneBlocksNeitherAllocateNorFree)
{
    brvl_opaltone::OPLTAudioProcessor opaltone;
    opaltone.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> buffer (2, 32);
    std::vector<juce::MidiBuffer> blocks (64);
    const std::vector<juce::uint8> sysEx (300, 0x11);
    for (int b = 0; b < 64; ++b)
    {
        auto& midi = blocks[(size_t) b];
        midi.ensureSize (4096);
        if (b % 4 == 0)
            for (int n = 0; n < 6; ++n)
                midi.addEvent (juce::MidiMessage::noteOn (1, 30 + (b + n * 7) % 80, (juce::uint8) 90), n);
        if (b % 4 == 2)
            for (int n = 0; n < 6; ++n)
                midi.addEvent (juce::MidiMessage::noteOff (1, 30 + (b - 2 + n * 7) % 80), n * 3);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, (b * 500) % 16384), 5);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, b % 8 < 4 ? 127 : 0), 9);
        if (b == 40)
            midi.addEvent (juce::MidiMessage::createSysExMessage (sysEx.data(), (int) sysEx.size()), 12);
        if (b == 50)
            midi.addEvent (juce::MidiMessage::allNotesOff (1), 20);
    }
    const auto& voices = brimvale::getBuiltinOpaltoneVoices();
    audioThreadAllocations = 0;
    audioThreadFrees = 0;
    for (int b = 0; b < 64; ++b)
    {
        if (b % 8 == 0)
            opaltone.setCurrentVoice (voices[(size_t) (b * 17) % voices.size()].voice.image);
        auto midi = blocks[(size_t) b];
        CountingScope counting;
        opaltone.processBlock (buffer, midi);
    }
    EXPECT_EQ (audioThreadAllocations.load(), 0);
    EXPECT_EQ (audioThreadFrees.load(), 0);
}

// Stormhold's blocks: unison chords past the voice limit, bends, pressure,
// all notes off, new sounds and new tables handed over between blocks (the
// timer and the builds run outside the count), every effect and the Delay
// insert, and the voice and effects stages.
TEST (AudioThread, StormholdBlocksNeitherAllocateNorFree)
{
    brvl_stormhold::StormholdProcessor stormhold;
    stormhold.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    auto settle = [&] {
        stormhold.timerCallback();
        ASSERT_TRUE (stormhold.waitForTableBuilds (brimvale::test::stoppedWorkerGuardMs));
        stormhold.timerCallback();
    };
    stormhold.setChoiceParameter ("unison", 4);
    stormhold.setChoiceParameter ("i1Type", 1);
    stormhold.setChoiceParameter ("f1Type", 11);
    stormhold.setKnobParameter (24, 0.5f);  // noise
    stormhold.setKnobParameter (26, 0.4f);  // feedback
    stormhold.setKnobParameter (55, 0.5f);  // bypass
    settle();

    audioThreadAllocations = 0;
    audioThreadFrees = 0;
    for (int b = 0; b < 400; ++b)
    {
        if (b % 50 == 25)
        {
            // A new sound, new effect types and a new table: prepared on the message thread.
            stormhold.setChoiceParameter ("fx1Type", (b / 50) % 18);
            stormhold.setChoiceParameter ("fx2Type", 17 - (b / 50) % 18);
            stormhold.setChoiceParameter ("wt1", 2 + (b / 50) * 9);
            stormhold.setChoiceParameter ("voiceMode", (b / 50) % 3);
            settle();
        }
        stormhold.renderMode = b >= 300 ? (b % 2 == 0 ? 1 : 2) : 0;
        midi.clear();
        if (b % 8 == 0)
            for (int n = 0; n < 6; ++n)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36 + (b + n * 7) % 60, (juce::uint8) 90), n);
        if (b % 8 == 4)
            for (int n = 0; n < 6; ++n)
                midi.addEvent (juce::MidiMessage::noteOff (1, 36 + (b - 4 + n * 7) % 60), n * 3);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, (b * 500) % 16384), 5);
        midi.addEvent (juce::MidiMessage::channelPressureChange (1, b % 128), 6);
        if (b == 200)
            midi.addEvent (juce::MidiMessage::allNotesOff (1), 20);
        CountingScope counting;
        stormhold.processBlock (buffer, midi);
    }
    EXPECT_EQ (audioThreadAllocations.load(), 0);
    EXPECT_EQ (audioThreadFrees.load(), 0);
}

// Connecting a source to a control's modulation sums between blocks, with
// spare inputs made at build time, allocates nothing on the audio thread.
TEST (AudioThread, LumaroModulationPlugNeitherAllocatesNorFrees)
{
    using namespace brvl_lumaro::rozoz;
    LumaroTest::Rig rig;
    auto* module = new SynthModule();
    rig.handler.addProcessor (module);
    rig.handler.addSubmodule (module);
    module->makePolyControl ("osc_1_transpose", false, false);
    Processor* monoSum = rig.handler.getMonoModulationDestination ("osc_1_transpose");
    Processor* polySum = rig.handler.getPolyModulationDestination ("osc_1_transpose");
    monoSum->reserveInputs (4);
    polySum->reserveInputs (4);
    auto* lfo = new cr::Value (0.5f);
    rig.handler.getMonoRouter()->addProcessor (lfo);
    rig.handler.init();
    rig.handler.noteOn (60, 1.0f, 0, 0);
    for (int b = 0; b < 3; ++b)
        rig.handler.process (64);
    // The copies settle their lists once (first plug at build time).
    polySum->plugNext (lfo);
    rig.handler.process (64);
    polySum->disconnectSource (lfo->output());
    rig.handler.process (64);

    expectNoAudioThreadAllocations ([&] {
        for (int round = 0; round < 10; ++round)
        {
            polySum->plugNext (lfo);
            monoSum->plugNext (lfo);
            rig.handler.updateAllModulationSwitches();
            rig.handler.process (64);
            polySum->disconnectSource (lfo->output());
            monoSum->disconnectSource (lfo->output());
            rig.handler.updateAllModulationSwitches();
            rig.handler.process (64);
        }
    });
}

// Linking an LFO to a per-voice control and unlinking it, as the engine does
// between blocks, with the bank and its lists made beforehand.
TEST (AudioThread, LumaroModulationLinkNeitherAllocatesNorFrees)
{
    LumaroTest::LinkedLfoRig linked;
    linked.rig.handler.noteOn (60, 1.0f, 0, 0);
    linked.rig.handler.noteOn (64, 1.0f, 0, 0);
    // The copies settle their lists once.
    linked.links.connect (linked.change);
    for (int b = 0; b < 3; ++b)
        linked.rig.block (64);
    linked.links.disconnect (linked.change);
    linked.rig.block (64);

    expectNoAudioThreadAllocations ([&] {
        for (int round = 0; round < 10; ++round)
        {
            linked.links.connect (linked.change);
            linked.rig.block (64);
            linked.links.disconnect (linked.change);
            linked.rig.block (64);
        }
    });
}

// The full per-voice graph of the synthesizer: chords, releases and a bank
// link from an LFO to a per-voice control, after one warm-up round.
namespace
{
// The synth voice handler at 48 kHz, initialised, with its three controls.
struct LumaroSynthVoices
{
    explicit LumaroSynthVoices (float voices) : polyphony (voices)
    {
        using namespace brvl_lumaro::rozoz;
        handler.plug (polyphony.output(), VoiceHandler::kPolyphony);
        handler.plug (priority.output(), VoiceHandler::kVoicePriority);
        handler.plug (override_.output(), VoiceHandler::kVoiceOverride);
        handler.setSampleRate (48000);
        handler.init();
    }
    brvl_lumaro::rozoz::cr::Value tempo { 2.0f }, polyphony, priority { 4.0f }, override_ { 0.0f };
    brvl_lumaro::rozoz::SynthVoiceHandler handler { tempo.output() };
};
} // namespace

TEST (AudioThread, LumaroSynthVoicesNeitherAllocateNorFree)
{
    using namespace brvl_lumaro::rozoz;
    LumaroSynthVoices voices (8.0f);
    SynthVoiceHandler& handler = voices.handler;
    handler.getControls()["modulation_1_amount"]->set (1.0f);
    modulation_change change;
    change.source = handler.getModulationSource ("lfo_1");
    change.monoDestination = handler.getMonoModulationDestination ("voice_tune");
    change.polyDestination = handler.getPolyModulationDestination ("voice_tune");
    change.monoSwitch = handler.getMonoModulationSwitch ("voice_tune");
    change.polySwitch = handler.getPolyModulationSwitch ("voice_tune");
    change.destinationScale = 1.0f;
    change.processor = handler.getModulationBank()[0]->processor.get();
    ModulationLinks links (&handler);

    auto play = [&] (int round) {
        for (int i = 0; i < 6; ++i)
            handler.noteOn (48 + (i * 5 + round) % 40, 0.8f, i * 7, 0);
        links.connect (change);
        handler.addModulationProcessor (change.processor);
        for (int b = 0; b < 4; ++b)
            handler.process (128);
        for (int i = 0; i < 6; ++i)
            handler.noteOff (48 + (i * 5 + round) % 40, 0.5f, 0, 0);
        links.disconnect (change);
        handler.removeModulationProcessor (change.processor);
        for (int b = 0; b < 4; ++b)
            handler.process (128);
    };
    for (int round = 0; round < 6; ++round)
        play (round);
    expectNoAudioThreadAllocations ([&] {
        for (int round = 0; round < 6; ++round)
            play (round);
    });
}

// A controller learned on the message thread moves its control from the
// audio thread; notes, wheels and queued connections run alongside.
TEST (AudioThread, LumaroLearnedControllerNeitherAllocatesNorFrees)
{
    brvl_lumaro::SynthPlugin synth;
    synth.prepareToPlay (48000.0, 32);
    synth.getMidiManager().armMidiLearn ("stereo_routing");
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer learn;
    learn.addEvent (juce::MidiMessage::controllerEvent (1, 21, 0), 0);
    synth.processBlock (buffer, learn);
    synth.flushPendingChanges();
    ASSERT_TRUE (synth.getMidiManager().isMidiMapped ("stereo_routing"));

    std::vector<juce::MidiBuffer> blocks (64);
    for (int b = 0; b < 64; ++b)
    {
        blocks[(size_t) b].ensureSize (256);
        blocks[(size_t) b].addEvent (juce::MidiMessage::controllerEvent (1, 21, (b * 7) % 128), b % 32);
        blocks[(size_t) b].addEvent (juce::MidiMessage::pitchWheel (1, (b * 300) % 16384), 3);
        if (b % 16 == 0)
            blocks[(size_t) b].addEvent (juce::MidiMessage::noteOn (1, 48 + b / 4, (juce::uint8) 100), 5);
        if (b % 16 == 8)
            blocks[(size_t) b].addEvent (juce::MidiMessage::noteOff (1, 48 + (b - 8) / 4), 9);
    }
    synth.connectModulation ("lfo_1", "voice_tune");
    for (int round = 0; round < 2; ++round)
    {
        if (round == 1)
        {
            audioThreadAllocations = 0;
            audioThreadFrees = 0;
        }
        for (auto& midi : blocks)
        {
            juce::MidiBuffer copy;
            copy.ensureSize (256);
            for (const auto event : midi)
                copy.addEvent (event.getMessage(), event.samplePosition);
            CountingScope counting;
            synth.processBlock (buffer, copy);
        }
    }
    EXPECT_EQ (audioThreadAllocations.load(), 0);
    EXPECT_EQ (audioThreadFrees.load(), 0);
    EXPECT_EQ (synth.getControls().at ("stereo_routing")->getValue()[0], 57.0f / 127.0f) << "the last controller value";
}

// Host automation of every control arrives on the audio thread: it only
// marks the controls, so nothing is allocated there and no message is
// posted (a post allocates); the interface hears of it on its frame clock.
TEST (AudioThread, LumaroHostAutomationNeitherAllocatesNorPosts)
{
    brvl_lumaro::SynthPlugin synth;
    synth.prepareToPlay (48000.0, 32);
    const auto parameters = synth.getParameters();
    ASSERT_GT (parameters.size(), 100);
    expectNoAudioThreadAllocations ([&] {
        for (int round = 0; round < 3; ++round)
            for (int i = 0; i < parameters.size(); ++i)
                parameters[i]->setValue ((float) ((i * 37 + round * 11) % 100) / 99.0f);
    });
    synth.flushPendingChanges();
}

// The whole engine with every effect switched on and off, reordered and
// reset, while chords play, after one warm-up round.
TEST (AudioThread, LumaroSoundEngineNeitherAllocatesNorFrees)
{
    using namespace brvl_lumaro::rozoz;
    LumaroTest::ScopedPlainDelay delayLines;
    SoundEngine engine;
    engine.setSampleRate (48000);
    engine.applyOversamplingControl();
    Value* order = engine.getControls().at ("effect_chain_order");
    Value* oscillatorDestination = engine.getControls().at ("osc_1_destination");
    engine.getControls().at ("modulation_1_amount")->set (1.0f);
    // A control of a module nested in the voices where the filters exist.
    const std::string target = engine.getPolyModulationDestination ("filter_1_cutoff") != nullptr ? "filter_1_cutoff" : "voice_tune";
    modulation_change change;
    change.source = engine.getModulationSource ("lfo_1");
    change.monoDestination = engine.getMonoModulationDestination (target);
    change.polyDestination = engine.getPolyModulationDestination (target);
    change.monoSwitch = engine.getMonoModulationSwitch (target);
    change.polySwitch = engine.getPolyModulationSwitch (target);
    change.destinationScale = 1.0f;
    change.processor = engine.getModulationBank()[0]->processor.get();
    auto play = [&] (int round) {
        engine.connectModulation (change);
        for (int e = 0; e < ReorderableEffectChain::kNumEffects; ++e)
            engine.getEffectChain()->getOnControl (e)->set ((e + round) % 3 != 0 ? 1.0f : 0.0f);
        order->set ((float) (round * 4099 % 362880));
        // Every destination in turn, the single effects among them.
        oscillatorDestination->set ((float) ((round * 2 + 5) % 15));
        for (int i = 0; i < 6; ++i)
            engine.noteOn (48 + (i * 5 + round) % 40, 0.8f, i * 7, 0);
        for (int b = 0; b < 6; ++b)
            engine.process (b == 3 ? 37 : 128);
        for (int i = 0; i < 6; ++i)
            engine.noteOff (48 + (i * 5 + round) % 40, 0.5f, 0, 0);
        for (int b = 0; b < 4; ++b)
            engine.process (128);
        engine.disconnectModulation (change);
        if (round % 2)
            engine.allSoundsOff();
    };
    for (int round = 0; round < 6; ++round)
        play (round);
    expectNoAudioThreadAllocations ([&] {
        for (int round = 0; round < 6; ++round)
            play (round);
    });
}

// The comb model chosen and the oversampling changed on the message thread
// between chords: the chords that follow allocate nothing.
TEST (AudioThread, LumaroCombAndOversamplingChangesAllocateOnlyOnTheMessageThread)
{
    using namespace brvl_lumaro::rozoz;
    SoundEngine engine;
    engine.setSampleRate (48000);
    engine.applyOversamplingControl();
    engine.setControl ("filter_1_on", 1.0f);
    engine.setControl ("filter_2_on", 1.0f);
    auto play = [&] (int round) {
        for (int i = 0; i < 6; ++i)
            engine.noteOn (48 + (i * 5 + round) % 40, 0.8f, i * 7, 0);
        for (int b = 0; b < 6; ++b)
            engine.process (128);
        for (int i = 0; i < 6; ++i)
            engine.noteOff (48 + (i * 5 + round) % 40, 0.5f, 0, 0);
        for (int b = 0; b < 4; ++b)
            engine.process (128);
    };
    play (0);
    audioThreadAllocations = 0;
    audioThreadFrees = 0;
    const int oversampling[] = { 0, 3, 1, 2, 3, 0, 2, 1 };
    for (int round = 0; round < 8; ++round)
    {
        // Message thread: the first comb choice of a slot allocates its rings.
        engine.setControl (round % 2 ? "filter_2_model" : "filter_1_model", (float) FilterModule::kComb);
        engine.setControl (round % 2 ? "filter_1_model" : "filter_2_model", (float) (round % 7));
        engine.setControl ("filter_fx_model", (float) FilterModule::kComb);
        engine.setControl ("oversampling", (float) oversampling[round]);
        engine.applyOversamplingControl();
        {
            CountingScope counting;
            play (round);
        }
    }
    EXPECT_EQ (audioThreadAllocations.load(), 0);
    EXPECT_EQ (audioThreadFrees.load(), 0);
}

// The very first chord after construction: every voice pair's copy of the
// per-voice graph exists from init on, so nothing is built while it plays.
TEST (AudioThread, LumaroFirstChordAfterConstructionAllocatesNothing)
{
    LumaroSynthVoices voices (32.0f);
    auto& handler = voices.handler;
    expectNoAudioThreadAllocations ([&] {
        for (int i = 0; i < 32; ++i)
            handler.noteOn (30 + i * 2, 0.8f, i % 5, 0);
        for (int b = 0; b < 4; ++b)
            handler.process (128);
    });
}

// The wavetable oscillator and its voice copies through every distortion
// mode and spectral morph, unison counts, note starts and a table of a new
// length: cycles are rendered into preallocated buffers only.
TEST (AudioThread, LumaroWavetableOscillatorNeitherAllocatesNorFrees)
{
    using namespace LumaroTest;
    OscillatorRig rig (tableOf ([] (int n, int f) { return sawSample (n, f) * (1.0f + 0.01f * (float) f); }, 4));
    auto table = rig.table;
    rig.setActive (true, true);
    rig.set (SynthOscillator::kSpectralUnison, 1.0f);
    rig.set (SynthOscillator::kFrameSpread, 3.0f);
    rig.set (SynthOscillator::kSpectralMorphAmount, 0.4f);
    rig.set (SynthOscillator::kDistortionAmount, 0.6f);
    std::unique_ptr<SynthOscillator> copy (static_cast<SynthOscillator*> (rig.osc->clone()));
    for (int m = 0; m < 3; ++m)
        rig.osc->setModulatorSource (m, copy->output (SynthOscillator::kRaw));
    auto play = [&] (int round) {
        for (int type = 0; type < 13; ++type)
        {
            rig.set (SynthOscillator::kDistortionType, (float) type);
            rig.set (SynthOscillator::kSpectralMorphType, (float) ((type + round) % 17));
            rig.set (SynthOscillator::kUnisonVoices, (float) (1 + (type * 3 + round) % 16));
            rig.setActive (true, type % 3 != 1);
            for (int b = 0; b < 4; ++b)
            {
                rig.block (128, b == 0, b == 0, 11);
                rig.osc.swap (copy);
                rig.block (128, b == 1, false, 3);
                rig.osc.swap (copy);
            }
        }
    };
    play (0);
    table->setFrameCount (7);
    play (1);
    audioThreadAllocations = 0;
    audioThreadFrees = 0;
    {
        CountingScope counting;
        play (2);
    }
    table->setFrameCount (2);
    {
        CountingScope counting;
        play (3);
    }
    EXPECT_EQ (audioThreadAllocations.load(), 0);
    EXPECT_EQ (audioThreadFrees.load(), 0);
}

// Both resynthesis renderers, across a change of Model, and the audio thread's
// taking of the published Model.
TEST (AudioThread, ResynthesisRenderersDoNotAllocate)
{
    using namespace brimvale::spectral;
    constexpr double rate = 48000.0;
    juce::AudioBuffer<float> sound (2, 24000);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < sound.getNumSamples(); ++i)
            sound.setSample (c, i, 0.4f * (float) std::sin (i * 0.05) + 0.2f * (float) std::sin (i * 0.31 + c));

    AnalysisSettings settings;
    settings.log2FftSize = 14;
    settings.sampleRate = rate;
    float root, confidence;
    auto bins = std::make_shared<ResynthModel>();
    bins->id = 1;
    bins->isBins = true;
    bins->bins = analyseBins (settings, sound, rate, root, confidence);
    bins->durationSeconds = bins->bins->lengthSeconds();

    settings.engine = 1;
    settings.log2FftSize = 11;
    settings.hopDivisor = 8;
    auto base = analysePartials (settings, sound, rate);
    auto partials = std::make_shared<ResynthModel>();
    partials->id = 2;
    partials->partials = buildPartialModel (*base, {});
    partials->durationSeconds = base->durationSeconds;
    ASSERT_GT (partials->partials->partials.size(), 1u);

    ResynthWorker worker ([] { return AnalysisSettings {}; });
    ResynthRenderer renderer;
    renderer.prepare();
    std::vector<ResynthVoice> voices (4);
    ResynthPlayParams params;
    params.sampleRate = rate;
    params.loopMode = ResynthPlayParams::pingPong;
    for (auto& v : voices)
    {
        v.prepare();
        v.start (7u, bins.get(), params);
    }

    audioThreadAllocations = 0;
    audioThreadFrees = 0;
    float sum = 0.0f;
    {
        CountingScope counting;
        for (int block = 0; block < 40; ++block)
        {
            auto published = worker.acquireModel();
            const ResynthModel* model = block < 20 ? bins.get() : partials.get();
            params.speed = block % 3 == 0 ? 1.0f : 0.7f;
            for (int i = 0; i < 2048; ++i)
                for (size_t v = 0; v < voices.size(); ++v)
                {
                    float l, r;
                    renderer.nextSample (voices[v], model, params, 1.0f + 0.25f * (float) v, l, r);
                    sum += l + r;
                }
        }
    }
    EXPECT_TRUE (std::isfinite (sum));
    EXPECT_EQ (audioThreadAllocations.load(), 0);
    EXPECT_EQ (audioThreadFrees.load(), 0);
}

// The resynthesis module with a sound, in both engines: notes, the per-voice
// output, a take on Rec In, and Models replaced by the worker while it plays.
TEST (AudioThread, SpectralResynthesisModuleDoesNotAllocate)
{
    using namespace brimvale::spectral;
    auto created = createModule (getModuleRegistry(), "osc.spectralresynth");
    std::unique_ptr<SpectralResynthModule> m (dynamic_cast<SpectralResynthModule*> (created.release()));
    ASSERT_NE (m, nullptr);
    m->prepare (48000.0);
    auto sound = std::make_shared<juce::AudioBuffer<float>> (2, 24000);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 24000; ++i)
            sound->setSample (c, i, 0.3f * (float) std::sin (i * 0.04) + 0.1f * (float) std::sin (i * 0.37 + c));
    m->setEmbeddedSample (sound, 48000.0);

    auto waitForModel = [&] (int edits) {
        return brimvale::test::waitUntil ([&] {
            const auto model = m->getPendingModel();
            return model != nullptr && model->editCount == edits && m->isWorkerIdle();
        });
    };

    StereoFrame in[5] = {}, out;
    float sum = 0.0f;
    for (const int engine : { 0, 1 })
    {
        m->setParameter ("reassign", (float) engine);
        m->setEdits ({});
        ASSERT_TRUE (waitForModel (0));
        m->startOrStopRecording();
        audioThreadAllocations = 0;
        audioThreadFrees = 0;
        for (int round = 0; round < 3; ++round)
        {
            if (round == 1)
            {
                // The worker builds and publishes while the voices play.
                EditStep gain;
                gain.kind = EditKind::gain;
                gain.amount = -6.0f;
                Region r;
                r.t1 = 1.0f;
                r.f1 = 20000.0f;
                gain.regions = { r };
                m->addEdit (gain);
            }
            CountingScope counting;
            for (int i = 0; i < 24000; ++i)
            {
                if (i % 64 == 0)
                    m->beginBlock();
                if (i % 4000 == 0)
                {
                    const int v = (i / 4000) % 4;
                    m->noteOff (v);
                    m->setVelocity (v, 0.8f);
                    m->noteOn (v, 48 + v * 5, false);
                }
                m->setGlobalInput ({ 0.1f, -0.1f });
                for (int v = 0; v < 4; ++v)
                {
                    m->processVoice (v, in, &out);
                    sum += out.left + out.right;
                }
            }
        }
        EXPECT_EQ (audioThreadAllocations.load(), 0) << engine;
        EXPECT_EQ (audioThreadFrees.load(), 0) << engine;
        m->startOrStopRecording();
        m->reset();
    }
    EXPECT_TRUE (std::isfinite (sum));
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInit;
    brimvale::test::useTemporarySettingsFolder();
    return RUN_ALL_TESTS();
}

//==============================================================================
// The note stream and the controllers, for every registered type: notes passed
// through transformMidi, generated notes and a controller learned while the
// module runs never allocate. One case per type, so that the runner spreads them.
namespace
{
using brimvale::test::registeredTypeIds;
using brimvale::test::typeTestName;

class NoteStreamOfType : public ::testing::TestWithParam<juce::String>
{
};

TEST (AudioThread, NoteStreamWalksARegistryWithTypes) { ASSERT_FALSE (getModuleRegistry().empty()); }

TEST_P (NoteStreamOfType, NoteStreamAndControllersDoNotAllocate)
{
    const auto& registry = getModuleRegistry();
    const auto* found = findModuleType (registry, GetParam());
    ASSERT_NE (found, nullptr) << GetParam();
    const auto& entry = *found;
    {
        auto module = createModule (registry, entry.info.id);
        ASSERT_NE (module, nullptr);
        MidiControllerState controllers;
        module->prepare (48000.0);
        module->controllers = &controllers;
        module->buttonPressed ("learn");
        std::vector<StereoFrame> in ((size_t) module->getNumInputFrames()), out ((size_t) module->getNumOutputFrames());
        MidiNoteEvent events[160];

        audioThreadAllocations = 0;
        {
            CountingScope counting;
            for (int i = 0; i < 48000; ++i)
            {
                if (i % 3000 == 0)
                {
                    const int note = 40 + (i / 3000) % 30;
                    module->transformMidi ({ note, 0.8f, (i / 3000) % 4 != 3 }, events, 16);
                    controllers.cc[note] = (float) (i % 127) / 127.0f;
                    controllers.bend = (float) std::sin (i * 0.001);
                    controllers.lastTouched = note;
                    ++controllers.changeCount;
                }
                module->generateMidi (48000.0, events, 160);
                module->process (in.data(), out.data());
            }
            module->allNotesOff();
            module->reset();
        }
        EXPECT_EQ (audioThreadAllocations.load(), 0) << entry.info.id << " allocates in the note stream";
        module->controllers = nullptr;
    }
}

INSTANTIATE_TEST_SUITE_P (AudioThread, NoteStreamOfType, ::testing::ValuesIn (registeredTypeIds()), typeTestName);
} // namespace

// Wavelorn's engines and every type of its own module factory, with notes,
// controllers and a newly published layer set on the audio side.
TEST (AudioThread, WavelornEnginesAndModulesDoNotAllocate)
{
    using namespace WavelornTest;
    auto& factory = brvl_wavelorn::ModuleFactory::instance();
    for (int t = 0; t < factory.getNumTypes(); ++t)
    {
        auto m = factory.createInstance (factory.getInfo (t).id);
        m->prepare (48000.0);
        m->reset();
        brvl_wavelorn::brimvale::StereoFrame frames[8], outs[8];
        int on = -1, off = -1;
        m->addHeldNote (60);
        m->addHeldNote (64);
        expectNoAudioThreadAllocations ([&] {
            for (int i = 0; i < 4800; ++i)
            {
                if (i % 480 == 0)
                {
                    m->beginBlock();
                    m->noteOn (i / 480, 40 + i / 480, false);
                    m->setVelocity (i / 480, 0.8f);
                }
                for (auto& f : frames)
                    f = { std::sin (i * 0.01f), std::cos (i * 0.013f) };
                m->process (frames, outs);
                for (int v = 0; v < 10; ++v)
                    m->processVoice (v, frames, outs);
                m->getNotes (48000.0, off, on);
            }
        });
    }

    auto runEngine = [] (auto& rig) {
        rig.engine.publishNoteLayers (std::make_shared<NoteLayerSet>());
        rig.render (16);
        expectNoAudioThreadAllocations ([&] {
            for (int b = 0; b < 200; ++b)
            {
                if (b % 10 == 0)
                    for (int n = 0; n < 18; ++n)
                        rig.note (36 + (b + n * 5) % 60, 100, n);
                if (b % 10 == 5)
                    for (int n = 0; n < 18; ++n)
                        rig.release (36 + (b + n * 5) % 60, n);
                if (b % 25 == 0)
                    rig.cc (64, b % 50 == 0 ? 127 : 0);
                rig.live.set ("Cutoff", (float) (b % 128));
                rig.render (64);
            }
        });
    };
    // The MIDI buffer of the rig reserves its room before counting starts.
    Rig<NativeEngine> native;
    native.midi.ensureSize (4096);
    runEngine (native);
    Rig<OriginalEngine> original;
    original.midi.ensureSize (4096);
    runEngine (original);
}
