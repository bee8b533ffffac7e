/*
 * Exercises the whole processor through its public calls and through ProcessorTestAccess, mostly
 * with small test modules wired into tiny patches. Most tests add modules, cable or link them,
 * compile with rebuildProcessGraph, run a block and then read the buffer, the voices, the
 * controllers or the graph. An edit to the wiring is followed by a compile before the next check,
 * and notes queued on the rig belong to its next block. The graph tests also watch when old graphs
 * and removed modules are freed, including while a second thread runs blocks. The last tests cover
 * the output stage's delay and clipping, and the state a host saves.
 */
#include "TestModules.h"
#include "engine/OutputStage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using Access = ProcessorTestAccess;

// A processor already prepared for 256-sample blocks, with the buffer and MIDI a host would pass
// in. Events gather in midi until block() hands them over.
struct ProcessorCoreRig
{
    BrimvaleZuzaderAudioProcessor p;
    juce::AudioBuffer<float> buffer { 2, 256 };
    juce::MidiBuffer midi;

    explicit ProcessorCoreRig (double rate = 48000.0, bool effect = false) : p (effect) { p.prepareToPlay (rate, 256); }

    // Runs one block of n samples, which may differ from the prepared 256. The resize neither
    // keeps nor clears samples, so a test that cares about the input must write it itself.
    void block (int n = 256)
    {
        buffer.setSize (2, n, false, false, true);
        p.processBlock (buffer, midi);
        // Emptied after the block, or the same events would be played again in the next one.
        midi.clear();
    }
    // The position is a sample offset in the next block. Velocity 100 becomes a level of 100/127,
    // about 0.787, which the sine test expects as its peak.
    void noteOn (int note, int pos = 0, int channel = 1) { midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100), pos); }
    void noteOff (int note, int pos = 0) { midi.addEvent (juce::MidiMessage::noteOff (1, note), pos); }
    // Looks at the left channel only, over the length of the last block.
    float peak() const { return buffer.getMagnitude (0, 0, buffer.getNumSamples()); }

    // osc -> out, returns {osc, out}
    std::pair<int, int> simpleSynth()
    {
        const int osc = Access::add (p, "util.testosc");
        const int out = Access::add (p, "util.testout");
        Access::cable (p, osc, "audioOut", out, "audioIn");
        p.rebuildProcessGraph();
        return { osc, out };
    }
    // Gives the module as its concrete test type, to read counters such as noteOns. The id must
    // exist and T must be its real type, since the result is dereferenced at once.
    template <typename T>
    T& moduleAs (int id) { return *dynamic_cast<T*> (p.findModule (id)->module.get()); }
};
} // namespace

TEST (ProcessorBasics, FreshProcessorAndHostParameters)
{
    BrimvaleZuzaderAudioProcessor p;
    EXPECT_TRUE (p.modules.empty());
    EXPECT_EQ (p.patchName, "Init");
    EXPECT_DOUBLE_EQ (p.patchTempo.load(), 120.0);
    EXPECT_EQ (p.patchLatency.load(), 0);
    EXPECT_EQ (p.getName(), "Brimvale Duzozud");
    // No block has run, so there is no tempo request to hand over, which reads as 0.
    EXPECT_EQ (p.takeRequestedTempo(), 0.0);
    // A host sizes its tail and MIDI routing by these.
    EXPECT_DOUBLE_EQ (p.getTailLengthSeconds(), 21.0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.supportsMPE());
    EXPECT_FALSE (p.isMidiEffect());

    const auto& params = p.getParameters();
    // Stops the test on a wrong count, because the loop below indexes all 24.
    ASSERT_EQ (params.size(), 24);
    for (int i = 0; i < 24; ++i)
    {
        auto* f = dynamic_cast<juce::AudioParameterFloat*> (params[i]);
        ASSERT_NE (f, nullptr);
        // IDs count from 1 while the list counts from 0: index 0 is dawmod1 and index 23 is
        // dawmod24. Hosts keep automation under these IDs, so changing one would detach saved
        // automation from its parameter.
        EXPECT_EQ (f->getParameterID(), "dawmod" + juce::String (i + 1));
        EXPECT_EQ (f->getName (100), "DAW Mod " + juce::String (i + 1));
        EXPECT_FLOAT_EQ (f->range.start, 0.0f);
        EXPECT_FLOAT_EQ (f->range.end, 1.0f);
        EXPECT_FLOAT_EQ (f->get(), 0.0f);
        // AudioParameterFloat keeps its override of getDefaultValue private, so the call goes
        // through the base class. The value is the normalised one, 0 to 1.
        EXPECT_FLOAT_EQ (static_cast<juce::AudioProcessorParameter*> (f)->getDefaultValue(), 0.0f);
        // JUCE orders Audio Unit parameters by this hint, so a changed hint could move parameters
        // in existing sessions.
        EXPECT_EQ (f->getVersionHint(), 1);
    }
}

// The input may be stereo, mono or absent, but the output has to be stereo.
TEST (ProcessorBasics, BusLayouts)
{
    BrimvaleZuzaderAudioProcessor p;
    using Set = juce::AudioChannelSet;
    // Builds a layout of one input bus and one output bus; a disabled set stands for a bus without
    // channels.
    auto layout = [] (Set in, Set out) {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    EXPECT_TRUE (p.isBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_TRUE (p.isBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_TRUE (p.isBusesLayoutSupported (layout (Set::disabled(), Set::stereo())));
    EXPECT_FALSE (p.isBusesLayoutSupported (layout (Set::stereo(), Set::mono())));
}

// A replaced graph may still be in use by the block that is running, so it must stay alive until a
// block has taken its successor.
TEST (ProcessGraph, RetiredGraphWaitsForAcknowledgement)
{
    ProcessorCoreRig rig;
    rig.simpleSynth();
    rig.block();

    // A weak pointer watches the old graph without keeping it alive itself.
    std::weak_ptr<BrimvaleZuzaderAudioProcessor::ProcessGraph> old = rig.p.getCurrentGraph();
    // Pretend a block is running with the old graph.
    auto held = rig.p.getCurrentGraph();
    Access::setAudioInBlock (rig.p, true);
    rig.p.rebuildProcessGraph();
    // Drops the test's own reference. From here only the processor can be keeping the old graph,
    // which is what the next check needs to mean anything.
    held.reset();
    rig.p.releaseRetiredGraphs();
    EXPECT_FALSE (old.expired()) << "freed before the audio thread took the new graph";
    Access::setAudioInBlock (rig.p, false);

    // A real block picks up the new graph and records its generation, which shows that the old one
    // is no longer read.
    rig.block(); // acknowledges the new generation
    EXPECT_EQ (Access::ackGeneration (rig.p), rig.p.getCurrentGraph()->generation);
    rig.p.releaseRetiredGraphs();
    EXPECT_TRUE (old.expired());
    EXPECT_EQ (Access::retiredCount (rig.p), 0u);
}

// With no block running (audio stopped, no device), nothing waits for an
// acknowledgement: a removed module, whole instrument as it may be, goes at
// the next compile instead of living on until audio runs again.
TEST (ProcessGraph, ARemovedModuleGoesAtOnceWhileNoBlockRuns)
{
    // The counter is shared by all tests in the process, so the checks compare against its value
    // at the start rather than against zero.
    const int before = brimvale::test::liveTestModules().load();
    BrimvaleZuzaderAudioProcessor p;
    const int keep = Access::add (p, "util.testgain");
    for (int i = 0; i < 20; ++i)
    {
        // Each pass compiles a graph that holds the extra module and then removes the module, so a
        // graph kept too long would keep its module alive with it.
        const int extra = Access::add (p, "util.testgain");
        Access::cable (p, keep, "audioOut", extra, "audioIn");
        p.rebuildProcessGraph();
        p.removeModule (extra);
    }
    p.rebuildProcessGraph();
    // Checked before releaseRetiredGraphs is called, so the compile itself must have let go of all
    // 20 extras. Only keep is left, hence one above the start.
    EXPECT_EQ (brimvale::test::liveTestModules().load(), before + 1);
    p.releaseRetiredGraphs();
    EXPECT_EQ (Access::retiredCount (p), 0u);
}

// Edits the patch from this thread while another runs blocks without pause, then counts modules to
// see that every retired graph and removed module has gone.
TEST (ProcessGraph, ManyRecompilesWhileAudioRunsLeakNothing)
{
    const int before = brimvale::test::liveTestModules().load();
    {
        // The inner scope destroys the rig before the last count, which must then be back where it
        // started.
        ProcessorCoreRig rig;
        auto [osc, out] = rig.simpleSynth();
        std::atomic<bool> stop { false };
        std::thread audio ([&] {
            juce::AudioBuffer<float> b (2, 64);
            juce::MidiBuffer m;
            int k = 0;
            while (! stop.load())
            {
                // Every 50th block starts a note, walking through 12 pitches from 60 to 71. No
                // note-off follows, so voices keep sounding across the graph changes.
                if (++k % 50 == 0)
                    m.addEvent (juce::MidiMessage::noteOn (1, 60 + (k / 50) % 12, (juce::uint8) 90), 0);
                rig.p.processBlock (b, m);
                m.clear();
                // A failed ASSERT returns from this lambda only. That ends the audio loop, and the
                // join below still completes.
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 64; ++i)
                        ASSERT_TRUE (std::isfinite (b.getSample (ch, i)));
            }
        });

        for (int i = 0; i < 300; ++i)
        {
            // Two compiles in each pass, one with the extra module and one without it, make 600
            // graph changes under the running audio.
            const int extra = Access::add (rig.p, "util.testgain");
            Access::cable (rig.p, osc, "audioOut", extra, "audioIn");
            rig.p.rebuildProcessGraph();
            Access::removeForTest (rig.p, extra);
            rig.p.rebuildProcessGraph();
        }
        stop = true;
        // The thread must be joined before releasing and counting: with no block running, nothing
        // can still hold a retired graph.
        audio.join();
        rig.p.releaseRetiredGraphs();
        EXPECT_EQ (Access::retiredCount (rig.p), 0u);
        // What remains is the oscillator and the output of simpleSynth.
        EXPECT_EQ (brimvale::test::liveTestModules().load(), before + 2);
    }
    EXPECT_EQ (brimvale::test::liveTestModules().load(), before);
}

// Two gains wired in a ring. One of the two cables has to run backwards against the processing
// order, and that one is marked as feedback.
TEST (ProcessGraph, FeedbackEdgeReadsPreviousSample)
{
    BrimvaleZuzaderAudioProcessor p;
    const int a = Access::add (p, "util.testgain");
    const int b = Access::add (p, "util.testgain");
    Access::cable (p, a, "audioOut", b, "audioIn");
    Access::cable (p, b, "audioOut", a, "audioIn");
    p.rebuildProcessGraph();
    auto g = p.getCurrentGraph();
    ASSERT_EQ (g->nodes.size(), 2u);
    EXPECT_EQ (g->nodes[0]->id, a);
    // inputs is indexed by place in the processing order, not by module id. Place 0 is a, whose
    // input comes from b, which runs after it and so can only offer its previous sample. Place 1
    // is b, which reads a's sample of the same step.
    ASSERT_EQ (g->inputs[0].size(), 1u);
    EXPECT_TRUE (g->inputs[0][0].feedback);
    EXPECT_FALSE (g->inputs[1][0].feedback);
    // The mark sits on the source as well: b's output is the one read a sample late.
    EXPECT_TRUE (g->feedbackSources[1]);
}

// A module that can run either way takes its mode from what it is wired to, and the compile works
// this out anew after each edit.
TEST (ProcessGraph, VoiceModesFollowTheWiring)
{
    BrimvaleZuzaderAudioProcessor p;
    const int osc = Access::add (p, "util.testosc");
    const int gain = Access::add (p, "util.testgain");
    const int lfo = Access::add (p, "util.testlfo");
    Access::cable (p, osc, "audioOut", gain, "audioIn");
    p.rebuildProcessGraph();
    EXPECT_TRUE (p.findModule (gain)->perVoice);
    EXPECT_FALSE (p.findModule (lfo)->perVoice) << "an unwired LFO stays global";

    Access::link (p, lfo, "cvOut", osc, "level", 0.5f);
    p.rebuildProcessGraph();
    EXPECT_TRUE (p.findModule (lfo)->perVoice) << "an LFO wired into a per-voice module runs per voice";

    // A global audio source into the same either-mode module keeps it global.
    const int global = Access::add (p, "util.testgain");
    // The gain now has both a per-voice source and a global one, and the global one decides.
    Access::cable (p, global, "audioOut", gain, "audioIn");
    p.rebuildProcessGraph();
    EXPECT_FALSE (p.findModule (gain)->perVoice);
    EXPECT_TRUE (Access::resetPending (p)) << "a changed voice mode resets everything";
}

// Every LFO type, linked to a global module's knob with no note held, runs
// once for the patch and moves that knob; wired to a per-voice module it runs
// per voice.
TEST (ProcessGraph, UnwiredLfoTypesRunGloballyAndMoveAGlobalKnob)
{
    for (const char* type : { "util.lfo", "util.randomlfo", "util.drawlfo", "util.multilfo" })
    {
        SCOPED_TRACE (type);
        const auto* entry = findModuleType (getModuleRegistry(), type);
        ASSERT_NE (entry, nullptr);
        // Takes the first control output the type lists, so the test needs no port name for each
        // LFO type.
        juce::String cvOut;
        for (auto& port : entry->info.ports)
            if (port.direction == PortInfo::output && port.kind == PortInfo::control && cvOut.isEmpty())
                cvOut = port.id;
        ASSERT_TRUE (cvOut.isNotEmpty());

        ProcessorCoreRig rig;
        const int lfo = Access::add (rig.p, type);
        const int gain = Access::add (rig.p, "util.testgain");
        // The knob starts at the middle of its 0 to 4 range.
        rig.p.findModule (gain)->module->setParameter ("gain", 2.0f);
        Access::link (rig.p, lfo, cvOut, gain, "gain", 1.0f);
        rig.p.rebuildProcessGraph();
        EXPECT_FALSE (rig.p.findModule (lfo)->perVoice);

        // The start values lie far outside any modulation expected here, so the first block
        // replaces both.
        float low = 1.0e9f, high = -1.0e9f;
        // 48000 / 256 is cut to 187 blocks, 47872 samples, just under a second. The modulation is
        // read once after each block, so low and high come from 187 readings.
        for (int b = 0; b < 48000 / 256; ++b)
        {
            rig.block();
            const float m = rig.p.findModule (gain)->module->modulation[0];
            low = juce::jmin (low, m);
            high = juce::jmax (high, m);
        }
        EXPECT_GT (high - low, 0.1f) << "the knob's modulation stayed at " << low;

        // The LFO keeps its link to the global gain. One link to a per-voice module is enough to
        // make it run per voice.
        const int osc = Access::add (rig.p, "util.testosc");
        Access::link (rig.p, lfo, cvOut, osc, "level", 0.5f);
        rig.p.rebuildProcessGraph();
        EXPECT_TRUE (rig.p.findModule (lfo)->perVoice);
    }
}

// The same type changes its voice mode with a parameter: global at first, per voice once mode is
// 1. The parameter is set straight on the module here, so the test compiles by itself afterwards.
TEST (ProcessGraph, AOneShotMultiLfoRunsPerVoiceLikeAnEnvelope)
{
    ProcessorCoreRig rig;
    const int lfo = Access::add (rig.p, "util.multilfo");
    const auto* mode = rig.p.findModule (lfo)->info->findParam ("mode");
    ASSERT_NE (mode, nullptr);
    EXPECT_TRUE (mode->rebuildsGraph) << "the voice mode follows this choice only through a compile";
    rig.p.rebuildProcessGraph();
    EXPECT_FALSE (rig.p.findModule (lfo)->perVoice);
    rig.p.findModule (lfo)->module->setParameter ("mode", 1.0f);
    rig.p.rebuildProcessGraph();
    EXPECT_TRUE (rig.p.findModule (lfo)->perVoice);
}

// The 31 samples are the output stage's own delay, the same 31 at which an impulse peaks in the
// SoftClipLevels test. With the gain's 64 that makes 95.
TEST (ProcessGraph, LatencyAddsUpAndSoftClipAddsThirtyOne)
{
    BrimvaleZuzaderAudioProcessor p;
    const int gain = Access::add (p, "util.testgain");
    const int out = Access::add (p, "util.testout");
    Access::cable (p, gain, "audioOut", out, "audioIn");
    p.findModule (gain)->module->setParameter ("latency", 64.0f);
    p.rebuildProcessGraph();
    EXPECT_EQ (p.patchLatency.load(), 64);
    p.findModule (out)->module->setParameter ("softClip", 0.5f);
    p.rebuildProcessGraph();
    EXPECT_EQ (p.patchLatency.load(), 95);
}

// Latencies add up along a path; the output takes the longest path into it,
// and the host is told the patch's latency when the patch compiles on the
// message thread and when the processor is prepared.
TEST (ProcessGraph, TheHostIsToldTheLongestPathsLatency)
{
    // The host is told during a compile only on the message thread, so the checks below depend on
    // running there.
    ASSERT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
    BrimvaleZuzaderAudioProcessor p;
    const int first = Access::add (p, "util.testgain");
    const int second = Access::add (p, "util.testgain");
    const int beside = Access::add (p, "util.testgain");
    const int out = Access::add (p, "util.testout");
    Access::cable (p, first, "audioOut", second, "audioIn");
    Access::cable (p, second, "audioOut", out, "audioIn");
    Access::cable (p, beside, "audioOut", out, "audioIn");
    // The path through first and second takes 64 + 16 = 80 samples, the one beside it 70. The
    // output must report 80, not the sum of 150.
    p.findModule (first)->module->setParameter ("latency", 64.0f);
    p.findModule (second)->module->setParameter ("latency", 16.0f);
    p.findModule (beside)->module->setParameter ("latency", 70.0f);
    p.rebuildProcessGraph();
    EXPECT_EQ (p.patchLatency.load(), 80);
    EXPECT_EQ (p.getLatencySamples(), 80);

    p.findModule (out)->module->setParameter ("softClip", 0.5f);
    p.rebuildProcessGraph();
    // The longest path plus the soft clipper: 80 + 31 = 111.
    EXPECT_EQ (p.getLatencySamples(), 111);

    // Preparing measures the latencies the modules report now.
    p.findModule (out)->module->setParameter ("softClip", 0.0f);
    // There is no compile after these two changes, so prepareToPlay has to measure again by
    // itself. Now 90 beats the 80 of the other path, and without soft clipping the 31 are gone.
    p.findModule (beside)->module->setParameter ("latency", 90.0f);
    p.prepareToPlay (48000.0, 256);
    EXPECT_EQ (p.getLatencySamples(), 90);
}

// Checks the offset a link adds to a knob, in the parameter's own units: source times range times
// depth.
TEST (ProcessGraph, ModulationLinkScalesByPolarity)
{
    struct Case
    {
        float source;
        bool bipolar;
        float depth;
        float expectedModulation; // on a 0..4 parameter
    };
    // The test constant's output is bipolar; a unipolar link maps -1..1 to 0..1.
    const Case cases[] = { { 0.5f, true, 0.5f, 0.5f * 4.0f * 0.5f },
                           { 0.5f, false, 0.5f, 0.75f * 4.0f * 0.5f },
                           { -1.0f, false, 1.0f, 0.0f },
                           { 1.0f, true, -1.0f, -4.0f } };
    for (auto& c : cases)
    {
        ProcessorCoreRig rig;
        const int k = Access::add (rig.p, "util.testconst");
        const int gain = Access::add (rig.p, "util.testgain");
        rig.p.findModule (k)->module->setParameter ("value", c.source);
        rig.p.findModule (gain)->module->setParameter ("gain", 0.0f);
        Access::link (rig.p, k, "cvOut", gain, "gain", c.depth, c.bipolar);
        rig.p.rebuildProcessGraph();
        rig.block (8);
        EXPECT_NEAR (rig.p.findModule (gain)->module->modulation[0], c.expectedModulation, 1e-5f)
            << "source " << c.source << " bipolar " << c.bipolar << " depth " << c.depth;
    }
}

// A Macro's link sets the knob it reaches across that knob's whole range:
// depth 1 lands on the goal, a part depth blends from the knob towards it,
// a negative depth runs the range backwards.
TEST (ProcessGraph, MacroLinkDrivesTheKnobAcrossItsRange)
{
    struct Case
    {
        float macro, depth, knob, expectedHz; // a band-pass centre of 20..20000 Hz
    };
    // Traced for the last case: at 25 % the goal is 20 + 0.25 * 19980 = 5015 Hz, and the negative
    // depth mirrors it to 20000 - 4995 = 15005 Hz. Depth 0.5 then goes half the way from the knob
    // at 5000, to 10002.5 Hz. At full depth, either sign, the knob's own place no longer matters.
    const Case cases[] = { { 0.0f, 1.0f, 1000.0f, 20.0f },       { 0.0f, -1.0f, 1000.0f, 20000.0f },
                           { 100.0f, 0.5f, 1000.0f, 10500.0f },  { 100.0f, 1.0f, 300.0f, 20000.0f },
                           { 100.0f, -1.0f, 300.0f, 20.0f },     { 25.0f, 1.0f, 5000.0f, 20.0f + 0.25f * 19980.0f },
                           { 25.0f, -0.5f, 5000.0f, 5000.0f + (15005.0f - 5000.0f) * 0.5f } };
    for (auto& c : cases)
    {
        ProcessorCoreRig rig;
        const int macro = Access::add (rig.p, "util.macro");
        const int band = Access::add (rig.p, "filter.bandpass");
        rig.p.findModule (macro)->module->setParameter ("value", c.macro);
        auto* filter = rig.p.findModule (band)->module.get();
        filter->setParameter ("freq", c.knob);
        Access::link (rig.p, macro, "macroOut", band, "freq", c.depth, false);
        rig.p.rebuildProcessGraph();
        // 20 blocks of 256 samples are about 107 ms at 48 kHz, far longer than the glide.
        for (int b = 0; b < 20; ++b) // the Macro's 5 ms glide from where it was settles
            rig.block (256);
        // Reads the value with the link applied, not the knob as it was set.
        EXPECT_NEAR (filter->getParamValue (0), c.expectedHz, 0.5f)
            << "macro " << c.macro << " % depth " << c.depth << " knob " << c.knob;
    }
}

TEST (Voices, AllocationStealingRetriggerAndRelease)
{
    ProcessorCoreRig rig;
    auto [oscId, outId] = rig.simpleSynth();
    auto& osc = rig.moduleAs<brimvale::test::TestOscillator> (oscId);

    // 25 notes, 40 to 64, each a sample after the last, for 24 voices. The last one has to take
    // the voice of note 40, the oldest.
    for (int n = 0; n < 25; ++n)
        rig.noteOn (40 + n, n);
    rig.block();
    EXPECT_EQ (rig.p.getNumActiveVoices(), 24);
    bool firstStillThere = false, lastThere = false;
    for (int v = 0; v < 24; ++v)
    {
        firstStillThere |= rig.p.getVoice (v).note == 40;
        lastThere |= rig.p.getVoice (v).note == 64;
    }
    EXPECT_FALSE (firstStillThere) << "the oldest voice is stolen";
    EXPECT_TRUE (lastThere);
    EXPECT_GE (osc.voiceResets, 1) << "a stolen voice is reset before reuse";
    EXPECT_TRUE (std::isfinite (rig.peak()));

    // Same note from the same source retriggers the same slot.
    const int before = osc.retriggers;
    // Note 64 is still held, so a second note-on must reuse its voice instead of stealing another.
    rig.noteOn (64);
    rig.block();
    EXPECT_EQ (osc.retriggers, before + 1);
    EXPECT_EQ (rig.p.getNumActiveVoices(), 24);

    // Release: the voice stays for the release window (0.1 + 0.05 s), then frees.
    for (int n = 41; n <= 64; ++n)
        rig.noteOff (n);
    // One block is about 5 ms, well inside the release window, so every voice must still be
    // counted.
    rig.block (256);
    EXPECT_EQ (rig.p.getNumActiveVoices(), 24);
    for (int i = 0; i < 40; ++i) // 40 x 256 samples = 0.21 s
        rig.block (256);
    EXPECT_EQ (rig.p.getNumActiveVoices(), 0);
}

// With the pedal down, a note-off leaves the gate open; lifting the pedal closes the gates it was
// holding.
TEST (Voices, SustainPedalHoldsUntilReleasedInAscendingOrder)
{
    ProcessorCoreRig rig;
    rig.simpleSynth();
    // The events sit on successive samples so that the pedal is down before the first note-off
    // arrives.
    rig.midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
    rig.noteOn (64, 1);
    rig.noteOn (60, 2);
    rig.noteOff (64, 3);
    rig.noteOff (60, 4);
    rig.block();
    int gated = 0;
    for (int v = 0; v < 24; ++v)
        gated += rig.p.getVoice (v).gated ? 1 : 0;
    EXPECT_EQ (gated, 2);
    rig.midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 0);
    rig.block();
    gated = 0;
    for (int v = 0; v < 24; ++v)
        gated += rig.p.getVoice (v).gated ? 1 : 0;
    EXPECT_EQ (gated, 0);
}

TEST (Voices, MpeBendReachesOnlyItsVoice)
{
    ProcessorCoreRig rig;
    rig.simpleSynth();
    rig.p.mpeEnabled = true;
    // Channel 3 is a member channel, so its wheel belongs to the voices playing on it.
    rig.noteOn (60, 0, 3);
    rig.midi.addEvent (juce::MidiMessage::pitchWheel (3, 16383), 1);
    rig.block();
    int voice = -1;
    for (int v = 0; v < 24; ++v)
        if (rig.p.getVoice (v).note == 60)
            voice = v;
    ASSERT_GE (voice, 0);
    // 16383 is the top of the 14-bit wheel and 8192 its centre. One wheel step over 48 semitones
    // is about 0.006, so the tolerance allows a top that falls one step short.
    EXPECT_NEAR (rig.p.controllers.voiceBend[voice], 48.0f, 0.01f);
    // The common bend must stay at 0, or voices on other channels would bend as well.
    EXPECT_FLOAT_EQ (rig.p.controllers.bend, 0.0f);
}

// With MPE on, controller 74 and channel pressure on a member channel set
// that channel's timbre and pressure, hand them to the voices playing on it
// (and to a voice started there later), and then count as ordinary
// controller input too. Channel 1 stays the common channel.
TEST (Voices, MpeTimbreAndPressureReachOnlyTheVoicesOfTheirChannel)
{
    ProcessorCoreRig rig;
    rig.simpleSynth();
    rig.p.mpeEnabled = true;
    // Asks for an active voice as well as the note, so that a free slot with an old note number is
    // not taken for the one playing.
    const auto voiceOf = [&rig] (int note) {
        for (int v = 0; v < 24; ++v)
            if (rig.p.getVoice (v).active && rig.p.getVoice (v).note == note)
                return v;
        return -1;
    };
    // The notes start at sample 0 and the expression follows at 1 and 2, so the voices exist when
    // it arrives.
    rig.noteOn (60, 0, 3);
    rig.noteOn (64, 0, 4);
    rig.noteOn (67, 0, 1);
    rig.midi.addEvent (juce::MidiMessage::controllerEvent (3, 74, 127), 1);
    rig.midi.addEvent (juce::MidiMessage::channelPressureChange (4, 64), 2);
    rig.block();
    const int on3 = voiceOf (60), on4 = voiceOf (64), on1 = voiceOf (67);
    ASSERT_TRUE (on3 >= 0 && on4 >= 0 && on1 >= 0);
    // A reference, so the checks after later blocks see the values of that moment.
    auto& c = rig.p.controllers;
    EXPECT_FLOAT_EQ (c.voiceTimbre[on3], 1.0f);
    EXPECT_FLOAT_EQ (c.voicePressure[on3], 0.0f);
    EXPECT_FLOAT_EQ (c.voiceTimbre[on4], 0.0f);
    EXPECT_FLOAT_EQ (c.voicePressure[on4], 64.0f / 127.0f);
    EXPECT_FLOAT_EQ (c.voiceTimbre[on1], 0.0f) << "channel 1 has no voice expression";
    EXPECT_FLOAT_EQ (c.voicePressure[on1], 0.0f);
    // Then the controller handling of any channel.
    EXPECT_FLOAT_EQ (c.cc[74], 1.0f);
    EXPECT_FLOAT_EQ (c.pressure, 64.0f / 127.0f);
    EXPECT_EQ (c.lastTouched, 129);

    // A note started on channel 4 later takes that channel's pressure at once.
    rig.noteOn (72, 0, 4);
    rig.block();
    const int later = voiceOf (72);
    ASSERT_GE (later, 0);
    EXPECT_FLOAT_EQ (c.voicePressure[later], 64.0f / 127.0f);
    EXPECT_FLOAT_EQ (c.voiceTimbre[later], 0.0f);

    // Without MPE neither reaches a voice.
    rig.p.mpeEnabled = false;
    // The new value 64 differs from the earlier 127, so the changed cc[74] shows that the message
    // was handled while the voice's timbre stayed at 0.
    rig.midi.addEvent (juce::MidiMessage::controllerEvent (4, 74, 64), 0);
    rig.block();
    EXPECT_FLOAT_EQ (c.voiceTimbre[later], 0.0f);
    EXPECT_FLOAT_EQ (c.cc[74], 64.0f / 127.0f);
}

// One bad sample makes the whole block silent and asks for a reset, which the following block
// carries out.
TEST (BlockProcessing, NonFiniteSampleSilencesBlockAndResets)
{
    ProcessorCoreRig rig;
    const int poison = Access::add (rig.p, "util.testpoison");
    const int out = Access::add (rig.p, "util.testout");
    Access::cable (rig.p, poison, "audioOut", out, "audioIn");
    rig.p.rebuildProcessGraph();
    rig.block();
    auto& mod = rig.moduleAs<brimvale::test::TestPoison> (poison);
    // Counted after a first block, so resets that belong to preparing and compiling are not mixed
    // in.
    const int resetsBefore = mod.resets;

    mod.setParameter ("poison", 1.0f);
    rig.block();
    EXPECT_EQ (rig.peak(), 0.0f);
    EXPECT_TRUE (Access::resetPending (rig.p));

    // The source must be healthy again before the block that resets, or that block would be
    // silenced too.
    mod.setParameter ("poison", 0.0f);
    rig.block();
    EXPECT_EQ (mod.resets, resetsBefore + 1);
    for (int i = 0; i < rig.buffer.getNumSamples(); ++i)
        ASSERT_TRUE (std::isfinite (rig.buffer.getSample (0, i)));
}

TEST (BlockProcessing, AMonoHostInputReachesBothSidesOfTheAudioInput)
{
    BrimvaleZuzaderAudioProcessor p;
    BrimvaleZuzaderAudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    // The layout is set before prepareToPlay, as a host would do it, so the processor is prepared
    // with one input channel.
    ASSERT_TRUE (p.setBusesLayout (layout));
    p.prepareToPlay (48000.0, 64);
    const int in = Access::add (p, "io.audioIn");
    const int out = Access::add (p, "util.testout");
    Access::cable (p, in, "audioOut", out, "audioIn");
    p.rebuildProcessGraph();

    // The second channel is only an output here: what it held before must not count as input.
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    for (int block = 0; block < 2; ++block)
    {
        // Both channels are filled anew for each block, because processBlock writes its output
        // over them. A 0.9 on the right would show that the stale channel had been read as input.
        for (int i = 0; i < 64; ++i)
        {
            buffer.setSample (0, i, 0.5f);
            buffer.setSample (1, i, 0.9f);
        }
        p.processBlock (buffer, midi);
    }
    EXPECT_FLOAT_EQ (buffer.getSample (0, 63), 0.5f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 63), 0.5f);
}

TEST (BlockProcessing, SineAtA4ReachesTheHost)
{
    ProcessorCoreRig rig;
    rig.simpleSynth();
    rig.noteOn (69);
    // One block of 4800 samples, far above the 256 the rig prepared for.
    rig.block (4800);
    int crossings = 0;
    // Counts upward crossings only, one for each cycle.
    for (int i = 1; i < 4800; ++i)
        if (rig.buffer.getSample (0, i - 1) < 0.0f && rig.buffer.getSample (0, i) >= 0.0f)
            ++crossings;
    EXPECT_NEAR (crossings, 44, 1); // 440 Hz over 0.1 s
    EXPECT_NEAR (rig.peak(), 100.0f / 127.0f, 0.01f);
}

// Without a play head the patch takes a module's requested tempo for itself: 1200 is limited to
// 999, and nothing is left over to pass to a host.
TEST (BlockProcessing, TempoRequestIsClampedWithoutHostTempo)
{
    struct Requester : brimvale::SynthModule
    {
        double getRequestedTempo() override { return 1200.0; }
    };
    ProcessorCoreRig rig;
    const int id = Access::add (rig.p, "util.testgain");
    rig.p.findModule (id)->module = std::make_unique<Requester>();
    // A module made by hand has to be given the info of the instance it goes into, and this must
    // happen before the compile.
    rig.p.findModule (id)->module->info = rig.p.findModule (id)->info;
    rig.p.rebuildProcessGraph();
    rig.block();
    EXPECT_DOUBLE_EQ (rig.p.patchTempo.load(), 999.0);
    EXPECT_EQ (rig.p.takeRequestedTempo(), 0.0);
}

// The bend range comes from the first module in processing order that names
// one: of two unwired modules the one added later runs first; a module that
// feeds another runs before it.
TEST (BlockProcessing, TheFirstModuleInProcessingOrderSetsTheBendRange)
{
    struct Ranged : brimvale::SynthModule
    {
        explicit Ranged (float r) : range (r) {}
        float getBendRange() const override { return range; }
        float range;
    };
    // Adds an ordinary gain and swaps in a module that names a bend range, keeping the instance's
    // info and with it the ports the cables below use.
    const auto ranged = [] (ProcessorCoreRig& rig, float range) {
        const int id = Access::add (rig.p, "util.testgain");
        auto* instance = rig.p.findModule (id);
        instance->module = std::make_unique<Ranged> (range);
        instance->module->info = instance->info;
        return id;
    };
    {
        // No module names a range here, which leaves the default of 2 semitones.
        ProcessorCoreRig rig;
        rig.p.rebuildProcessGraph();
        rig.block();
        EXPECT_FLOAT_EQ (rig.p.controllers.bendRange, 2.0f);
    }
    {
        ProcessorCoreRig rig;
        ranged (rig, 12.0f);
        ranged (rig, 24.0f);
        rig.p.rebuildProcessGraph();
        rig.block();
        EXPECT_FLOAT_EQ (rig.p.controllers.bendRange, 24.0f);
    }
    {
        ProcessorCoreRig rig;
        const int later = ranged (rig, 12.0f);
        const int earlier = ranged (rig, 24.0f);
        Access::cable (rig.p, earlier, "audioOut", later, "audioIn");
        rig.p.rebuildProcessGraph();
        rig.block();
        EXPECT_FLOAT_EQ (rig.p.controllers.bendRange, 24.0f);
    }
    {
        // Without the cable the module added later would run first and give 24. The cable turns
        // the order round, so this case shows that the wiring counts before the order of adding.
        ProcessorCoreRig rig;
        const int earlier = ranged (rig, 12.0f);
        const int later = ranged (rig, 24.0f);
        Access::cable (rig.p, earlier, "audioOut", later, "audioIn");
        rig.p.rebuildProcessGraph();
        rig.block();
        EXPECT_FLOAT_EQ (rig.p.controllers.bendRange, 12.0f);
    }
}

// A host note-on is handled right before the sample it is placed at, so the
// test oscillator (sine from phase 0) is first heard one sample later. One
// placed before the block counts from its first sample; one at the block's
// length or later is never handled.
TEST (BlockProcessing, HostEventsAreHandledAtTheirSample)
{
    struct Case
    {
        int position, firstSounding; // -1: nothing sounds
    };
    // A note at 63 is handled in this block, but its first sound would fall on sample 64, so the
    // buffer stays silent while a voice is already active. A note at 64 or 200 starts no voice at
    // all.
    const Case cases[] = { { 10, 11 }, { 0, 1 }, { -5, 1 }, { 63, -1 }, { 64, -1 }, { 200, -1 } };
    for (const auto& c : cases)
    {
        ProcessorCoreRig rig;
        rig.simpleSynth();
        rig.noteOn (69, c.position);
        rig.block (64);
        int first = -1;
        for (int i = 0; i < 64 && first < 0; ++i)
            if (rig.buffer.getSample (0, i) != 0.0f)
                first = i;
        // The sine starts at 0 on the note's own sample, which is why the first sample other than
        // zero comes one later.
        EXPECT_EQ (first, c.firstSounding) << "note-on at " << c.position;
        const bool handled = c.position < 64;
        EXPECT_EQ (rig.p.getNumActiveVoices(), handled ? 1 : 0) << "note-on at " << c.position;
    }
}

TEST (BlockProcessing, InterfaceMidiIsDeliveredWithoutTheKeyboardLock)
{
    ProcessorCoreRig rig;
    rig.simpleSynth();
    rig.p.keyboardState.noteOn (1, 69, 0.8f);
    rig.block();
    EXPECT_EQ (rig.p.getNumActiveVoices(), 1);
    rig.p.queueUiMidi (juce::MidiMessage::noteOff (1, 69));
    rig.block();
    // The gate is checked and not the number of voices, because a released voice stays active
    // through its release.
    EXPECT_FALSE (rig.p.getVoice (0).gated);
}

// What a block leaves in its MIDI buffer is what the instrument's MIDI output
// passes on: the host's events as they came, and the interface's notes added
// at their sample, which the block then reads from there. The effect's block
// does the same (it has no MIDI output to pass them to).
TEST (BlockProcessing, TheBlocksMidiKeepsTheHostsEventsAndGainsTheInterfaces)
{
    for (const bool effect : { false, true })
    {
        SCOPED_TRACE (effect ? "effect" : "instrument");
        ProcessorCoreRig rig (48000.0, effect);
        rig.simpleSynth();
        auto& midi = rig.midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 10);
        midi.ensureSize (2048); // as the VST3 wrapper prepares its buffer
        // Taken after the buffer was given its room. If adding the interface's note moved the
        // data, memory would have been allocated on the audio thread.
        const auto* storage = midi.data.begin();
        rig.p.queueUiMidi (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100));
        // Called directly, since rig.block() would clear the MIDI before it can be looked at.
        rig.p.processBlock (rig.buffer, midi);

        EXPECT_EQ (midi.data.begin(), storage) << "the host's buffer was grown";
        std::vector<std::pair<int, int>> events; // (sample, note)
        for (const auto meta : midi)
            events.emplace_back (meta.samplePosition, meta.getMessage().getNoteNumber());
        // The queued interface note has no position of its own and goes to sample 0, ahead of the
        // host's note at 10.
        EXPECT_EQ (events, (std::vector<std::pair<int, int>> { { 0, 69 }, { 10, 64 } }));
        EXPECT_EQ (rig.p.getNumActiveVoices(), 2) << "both notes play";
    }
}

// The interface's MIDI queue and its lock: a block that finds the lock taken
// leaves the queued events for a later block, and messages queued while
// blocks run wait for the lock rather than being dropped; each is played once.
TEST (BlockProcessing, InterfaceMidiWaitsForItsLockAndIsNeverLost)
{
    ProcessorCoreRig rig;
    const int osc = rig.simpleSynth().first;
    auto& oscillator = rig.moduleAs<brimvale::test::TestOscillator> (osc);

    rig.p.queueUiMidi (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100));
    {
        // Held on the same thread that runs the block. A JUCE SpinLock cannot be taken twice, so a
        // block that waited for it here would never return; it has to try once and go on.
        const juce::SpinLock::ScopedLockType held (Access::uiMidiLock (rig.p));
        rig.block();
    }
    EXPECT_EQ (rig.p.getNumActiveVoices(), 0);
    EXPECT_EQ (rig.peak(), 0.0f);
    rig.block();
    EXPECT_EQ (rig.p.getNumActiveVoices(), 1);
    EXPECT_GT (rig.peak(), 0.0f);
    // A further block must not play the event again, which shows that taking the queue also
    // empties it.
    rig.block();
    EXPECT_EQ (oscillator.noteOns, 1);

    // The interface queues from its own thread while blocks take the queue.
    // Once it has finished, the lock is free, so one more block takes the rest.
    constexpr int notes = 500;
    std::atomic<bool> allQueued { false };
    std::thread ui ([&] {
        for (int i = 0; i < notes; ++i)
        {
            // Pitches repeat after 40 notes, so a note can meet a voice that is still sounding.
            // The oscillator's counter has to rise for each note-on all the same.
            rig.p.queueUiMidi (juce::MidiMessage::noteOn (1, 40 + i % 40, (juce::uint8) 100));
            rig.p.queueUiMidi (juce::MidiMessage::noteOff (1, 40 + i % 40));
        }
        allQueued = true;
    });
    while (! allQueued.load())
        rig.block (32);
    // The last messages may have been queued after the loop's final block had taken the queue.
    rig.block (32);
    ui.join();
    // The single note from the first part plus the 500 of the thread. A lower count means a
    // dropped message, a higher one a message played twice.
    EXPECT_EQ (oscillator.noteOns, 1 + notes);
    rig.block (32);
    EXPECT_EQ (oscillator.noteOns, 1 + notes);
}

// A host's note travels from the block to the keyboard display through showIncomingNotes, and must
// not come back from there as a note of the interface.
TEST (BlockProcessing, HostNotesShowOnTheKeyboardStateWithoutPlayingTwice)
{
    ProcessorCoreRig rig;
    const auto [osc, out] = rig.simpleSynth();
    rig.noteOn (64, 10, 2);
    rig.block();
    EXPECT_FALSE (rig.p.keyboardState.isNoteOn (2, 64)) << "the audio thread never writes the state";
    rig.p.showIncomingNotes(); // the message thread's timer
    EXPECT_TRUE (rig.p.keyboardState.isNoteOn (2, 64));

    rig.block();
    EXPECT_EQ (rig.p.getNumActiveVoices(), 1);
    EXPECT_EQ (rig.moduleAs<brimvale::test::TestOscillator> (osc).noteOns, 1) << "the shown note was played again";

    // The first note was on channel 2 and the second is on channel 1, so the single note-off and
    // the all notes off each have one key of their own to clear.
    rig.midi.addEvent (juce::MidiMessage::noteOff (2, 64), 0);
    rig.noteOn (65);
    rig.midi.addEvent (juce::MidiMessage::allNotesOff (1), 100);
    rig.block();
    rig.p.showIncomingNotes();
    EXPECT_FALSE (rig.p.keyboardState.isNoteOn (2, 64));
    EXPECT_FALSE (rig.p.keyboardState.isNoteOn (1, 65));
    rig.block();
    // Two in all, 64 and 65, each played once.
    EXPECT_EQ (rig.moduleAs<brimvale::test::TestOscillator> (osc).noteOns, 2);

    // All sound off (controller 120) releases the voices, but leaves the key
    // shown, as JUCE's keyboard state takes only all notes off (123).
    rig.noteOn (70, 0, 3);
    rig.block();
    rig.midi.addEvent (juce::MidiMessage::allSoundOff (3), 0);
    rig.block();
    rig.p.showIncomingNotes();
    EXPECT_TRUE (rig.p.keyboardState.isNoteOn (3, 70));
    // The sound has ended although the key is still shown, so the display is no measure of what is
    // playing.
    for (int v = 0; v < maxVoices; ++v)
        EXPECT_FALSE (rig.p.getVoice (v).gated) << v;
    rig.midi.addEvent (juce::MidiMessage::allNotesOff (3), 0);
    rig.block();
    rig.p.showIncomingNotes();
    EXPECT_FALSE (rig.p.keyboardState.isNoteOn (3, 70));
}

// A pending reset starts every module and voice anew, and leaves the notes
// the pedal holds as they were: the pedal's release still ends them for the
// input transformers.
TEST (BlockProcessing, APendingResetLeavesThePedalsHeldNotes)
{
    ProcessorCoreRig rig;
    rig.simpleSynth();
    // The pedal goes down before the note is played and released, so at the end of the block only
    // the pedal holds it.
    rig.midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
    rig.noteOn (60, 1);
    rig.noteOff (60, 2);
    rig.block();
    ASSERT_TRUE (Access::heldByPedal (rig.p, 60));
    ASSERT_EQ (rig.p.getNumActiveVoices(), 1);
    // The flag is raised here directly; the next block sees it and does the reset.
    rig.p.resetRequested.store (true);
    rig.block();
    EXPECT_EQ (rig.p.getNumActiveVoices(), 0);
    // The record of held notes is kept apart from the voices, so it can outlive the voice that
    // played the note.
    EXPECT_TRUE (Access::heldByPedal (rig.p, 60));
}

TEST (OutputStage, SoftClipLevels)
{
    // Both values follow 12 dB down at the full amount: 10^(-12/20) = 0.2512, and a quarter of
    // that, 3 dB, gives 0.7079.
    EXPECT_NEAR (softClipKneeForAmount (1.0f), 0.2512f, 1e-4f);
    EXPECT_NEAR (softClipKneeForAmount (0.25f), 0.7079f, 1e-4f);
    EXPECT_FLOAT_EQ (softClip (0.5f, 1.0f), 0.5f);
    // However loud the input, the curve stays under 0.8913, which is 1 dB below full scale.
    EXPECT_LE (softClip (100.0f, 0.0f), 0.8913f);
    // A knee of 0.90217 must give the same result as 0.80217, so passing 1.0 as the knee below
    // simply means the capped one.
    EXPECT_LT (std::abs (softClip (0.9f, 0.80217f + 0.1f) - softClip (0.9f, 0.80217f)), 1e-7f) << "the knee is capped";

    OutputStageState s;
    float y = 0.0f;
    // 64 samples are more than twice the delay of 31, so the stage has settled on the steady 0.5.
    for (int i = 0; i < 64; ++i)
        y = processOutputSample (s, 0.5f, 1.0f);
    EXPECT_NEAR (y, 0.5f, 1e-4f);

    // Clears the history, or the 0.5 from above would still run out into this measurement.
    s.clear();
    float peak = 0.0f;
    // A full-scale square wave, changing sign every 20 samples, with the lowest knee: the hardest
    // clipping the amount can ask for.
    for (int i = 0; i < 4000; ++i)
        peak = juce::jmax (peak, std::abs (processOutputSample (s, (i / 20) % 2 ? 1.0f : -1.0f, softClipKneeForAmount (1.0f))));
    EXPECT_NEAR (peak, 0.79f, 0.03f);

    s.clear();
    int at = -1;
    float best = 0.0f;
    // A single 1 followed by silence. The place of the largest output is the stage's delay, which
    // the patch latency has to report as 31.
    for (int i = 0; i < 64; ++i)
    {
        const float v = processOutputSample (s, i == 0 ? 1.0f : 0.0f, 1.0f);
        if (v > best)
        {
            best = v;
            at = i;
        }
    }
    EXPECT_EQ (at, 31);
    EXPECT_NEAR (best, 0.913f, 0.01f);
}

TEST (OutputStage, ClipsHostOutputOnlyWhenAsked)
{
    ProcessorCoreRig rig;
    const int k = Access::add (rig.p, "util.testconst");
    const int out = Access::add (rig.p, "util.testout");
    Access::cable (rig.p, k, "cvOut", out, "audioIn");
    rig.p.findModule (k)->module->setParameter ("value", 1.0f);
    rig.p.rebuildProcessGraph();
    rig.block();
    EXPECT_FLOAT_EQ (rig.buffer.getSample (0, 100), 1.0f);
    // Set without a compile: the clipping follows the parameter from the next block on.
    rig.p.findModule (out)->module->setParameter ("softClip", 1.0f);
    rig.block();
    EXPECT_LE (rig.peak(), 1.0f);
    // Sample 200 is long past the stage's delay, so the switch is over and the steady 1.0 lies
    // under the clipper's ceiling.
    EXPECT_LT (rig.buffer.getSample (0, 200), 0.9f);
}

TEST (OutputStage, HistoryOutlastsSwitchingOffAndResets)
{
    // A steady 0.5 through the stage (a knee of 0.80217 at this amount passes
    // it unchanged), then silence: the stage still holds the 0.5 and lets it
    // out over its 31 samples of delay, whatever happened in between.
    struct Case
    {
        const char* what;
        std::function<void (ProcessorCoreRig&, int out)> between;
    };
    const Case cases[] = {
        { "soft clipping off for a block and on again",
          [] (ProcessorCoreRig& rig, int out) {
              rig.p.findModule (out)->module->setParameter ("softClip", 0.0f);
              rig.block();
              // With clipping off the output is the constant itself, already 0, and not the
              // delayed 0.5 that the stage still holds.
              EXPECT_EQ (rig.buffer.getSample (0, 0), 0.0f) << "written as it is while off";
              rig.p.findModule (out)->module->setParameter ("softClip", 0.01f);
          } },
        { "the patch read again", [] (ProcessorCoreRig& rig, int) {
              juce::MemoryBlock state;
              rig.p.getStateInformation (state);
              rig.p.setStateInformation (state.getData(), (int) state.getSize());
              // Makes sure the reload did ask for a reset, otherwise this case would not test what
              // a reset leaves alone.
              ASSERT_TRUE (Access::resetPending (rig.p));
          } },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorCoreRig rig;
        const int k = Access::add (rig.p, "util.testconst");
        const int out = Access::add (rig.p, "util.testout");
        Access::cable (rig.p, k, "cvOut", out, "audioIn");
        rig.p.findModule (k)->module->setParameter ("value", 0.5f);
        // Any small amount above 0 puts the signal through the stage, while 0.5 stays below the
        // knee and is not bent.
        rig.p.findModule (out)->module->setParameter ("softClip", 0.01f);
        rig.p.rebuildProcessGraph();
        rig.block();
        // The last sample of the block shows that the stage is filled with 0.5 before anything
        // else happens.
        ASSERT_NEAR (rig.buffer.getSample (0, 255), 0.5f, 1e-4f);

        rig.p.findModule (k)->module->setParameter ("value", 0.0f);
        c.between (rig, out);
        // The reload may have put new modules into the list, so the constant is looked up by type
        // rather than through an earlier pointer.
        for (auto& m : rig.p.modules)
            if (m->info->id == "util.testconst")
                m->module->setParameter ("value", 0.0f);
        rig.block();
        // Only the first 12 of the 31 delayed samples are compared, well away from the step to
        // silence.
        for (int i = 0; i < 12; ++i)
            EXPECT_NEAR (rig.buffer.getSample (0, i), 0.5f, 1e-3f) << i;
        // By sample 64 the history has run out completely, so the output is exactly 0.
        EXPECT_EQ (rig.buffer.getSample (0, 64), 0.0f);
    }
}

// Saves a patch, loads it into a second processor and saves again; the two states must match in
// every byte.
TEST (ProcessorState, HostStateRoundTripsByteForByte)
{
    BrimvaleZuzaderAudioProcessor a;
    const int osc = a.addModule ("util.testosc", 10, 20);
    const int gain = a.addModule ("util.testgain", 200, 20);
    const int out = a.addModule ("util.testout", 400, 20);
    ASSERT_GT (osc, 0);
    a.addCable (osc, "audioOut", gain, "audioIn");
    a.addCable (gain, "audioOut", out, "audioIn");
    a.setModuleParameter (gain, "gain", 2.5f);
    // The fifth DAW Mod parameter is moved as well, so the state has to carry the host's
    // parameters beside the patch.
    a.getParameters()[4]->setValueNotifyingHost (0.75f);

    juce::MemoryBlock state;
    a.getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    BrimvaleZuzaderAudioProcessor b;
    b.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (b.modules.size(), 3u);
    EXPECT_EQ (b.cables.size(), 2u);
    // Looked up in b with the id that a gave out, so ids must survive the round trip.
    EXPECT_FLOAT_EQ (b.findModule (gain)->module->getKnobValue ("gain"), 2.5f);
    EXPECT_NEAR (b.getParameters()[4]->getValue(), 0.75f, 1e-6f);

    juce::MemoryBlock again;
    b.getStateInformation (again);
    EXPECT_EQ (state, again);

    // Garbage from a host leaves the patch alone.
    const char junk[] = "not a state at all";
    // The patch must still have its three modules afterwards, so unreadable data has to be refused
    // before anything is cleared.
    b.setStateInformation (junk, (int) sizeof (junk));
    EXPECT_EQ (b.modules.size(), 3u);
}
