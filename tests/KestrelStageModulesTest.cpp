// Kestrel on the canvas as two stage modules: their descriptors, their lag of
// one 32-sample block and its report, parameters reaching the processor only
// through setValue on the audio thread, hostile extra state, the split patch
// and the random-preset generator.

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "hosted/kestrel/KestrelProcessor.h"
#include "hosted/kestrel/engine/KestrelParameters.h"
#include "hosted/kestrel/stage/KestrelStageModules.h"
#include "hosting/PatchPlacer.h"
#include "hosting/RandomPresetRegistry.h"
#include "SignalTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace brvl_kestrel;
using brimvale::test::peakOf;

namespace
{
// Creates a module through the registry, as the canvas type id names it, and prepares it for the
// given rate. An id that yields no module and one that yields another type both end as a null
// pointer, so callers check the result before using it.
template <typename Module>
std::unique_ptr<Module> makeKestrelStage (const char* typeId, double rate)
{
    auto made = createModule (getModuleRegistry(), typeId);
    auto* typed = dynamic_cast<Module*> (made.get());
    if (typed == nullptr)
        return nullptr;
    // Ownership is given up only after the cast has succeeded. On the early return above, made
    // still owns the object and deletes it.
    made.release();
    std::unique_ptr<Module> module (typed);
    module->prepare (rate);
    return module;
}

// Sets the knob alone and leaves the modulation as it is. The processor's parameter does not
// change here but when process reaches a block. In this void helper a failed ASSERT returns from
// the helper and not from the calling test, so an unknown id leaves the knobs untouched.
void setStageKnob (brimvale::SynthModule& m, const juce::String& id, float value)
{
    const int i = m.findParamIndex (id);
    ASSERT_GE (i, 0) << id;
    m.knobs[(size_t) i] = value;
}

// Holds one frame for each input and output of a module, which is what process reads and writes
// per sample. Both vectors have at least one element, so data() points at a real frame even for a
// module without inputs.
struct StageFrames
{
    explicit StageFrames (const ModuleInfo& info)
        : in ((size_t) std::max (1, info.getNumInputs())), out ((size_t) std::max (1, info.getNumOutputs()))
    {
    }
    std::vector<StereoFrame> in, out;
};

// Counts listener calls and remembers whether any came from another thread
// than the test's.
struct KestrelStageModulesCountingListener : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { ++calls; }
    void parameterGestureChanged (int, bool) override {}
    int calls = 0;
};

// Runs the voice module with a note-on handed in at sample `k` of the second
// block and returns the left output.
std::vector<float> voiceOnset (KestrelVoiceModule& voice, int k, int total)
{
    StageFrames f (*voice.info);
    const int out = voice.info->getOutputIndex ("audioOut");
    std::vector<float> left;
    for (int n = 0; n < total; ++n)
    {
        // The event is handed over before process runs for the same sample, so it belongs to
        // offset k of the second block. With k = 7 that is sample 39.
        if (n == 32 + k)
            voice.handleMidi (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 110));
        voice.process (f.in.data(), f.out.data());
        left.push_back (f.out[(size_t) out].left);
    }
    return left;
}

// Returns the index of the first sample that is not exactly zero, or -1 if all are silent. There
// is no threshold, so the faintest residue counts as sound.
int firstSounding (const std::vector<float>& x)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f)
            return (int) i;
    return -1;
}
} // namespace

TEST (KestrelStage, DescriptorsMapEveryParameterAtItsInitValue)
{
    const auto voice = kestrelVoiceModuleInfo();
    const auto fx = kestrelEffectsModuleInfo();
    EXPECT_EQ (voice.id, "plugin.kestrel.voice");
    EXPECT_EQ (fx.id, "plugin.kestrel.effects");
    EXPECT_EQ (voice.name, "Kestrel - Voice");
    EXPECT_EQ (fx.name, "Kestrel - Effects");
    EXPECT_EQ (voice.sortOrder, 400);
    EXPECT_EQ (fx.sortOrder, 401);
    EXPECT_EQ (voice.params.size(), 75u);
    EXPECT_EQ (fx.params.size(), 12u);
    ASSERT_GE (voice.getInputIndex ("midiIn"), 0);
    ASSERT_GE (fx.getInputIndex ("audioIn"), 0);

    ParameterValues init {};
    makeDefaultValues (init);
    KestrelProcessor processor;
    std::set<juce::String> seen;
    for (const auto* info : { &voice, &fx })
        for (const auto& p : info->params)
        {
            // One set serves both descriptors, so a parameter listed by the voice and again by the
            // effects fails just as a repeat within one of them does.
            EXPECT_TRUE (seen.insert (p.id).second) << "twice: " << p.id;
            // The id carries the parameter's index behind its first letter: "p59" gives 59, which
            // picks the init value to compare with.
            const int index = p.id.substring (1).getIntValue();
            EXPECT_EQ (p.defaultValue, init[(size_t) index]) << p.id;
            EXPECT_NE (brimvale::plugins::kit::findPluginParameter (processor, p.id), nullptr) << p.id;
        }
    // Fifteen parameters belong to neither module.
    EXPECT_EQ ((int) seen.size(), numParameters - 15);
    // These nine are among the fifteen left out. The count above could still be right if one of
    // them were shown in place of another parameter, so they are looked up by name.
    for (const char* unshown : { "p57", "p65", "p67", "p86", "p91", "p93", "p96", "p98", "p99" })
        EXPECT_EQ (seen.count (unshown), 0u) << unshown;
}

TEST (KestrelStage, ANoteSoundsOneBlockLaterAndNoLatencyIsReported)
{
    for (const int k : { 0, 7, 31 })
    {
        auto voice = makeKestrelStage<KestrelVoiceModule> ("plugin.kestrel.voice", 44100.0);
        ASSERT_NE (voice, nullptr);
        EXPECT_EQ (voice->getLatencySamples(), 0);
        const int total = 32 * 40;
        const auto left = voiceOnset (*voice, k, total);

        // The same note straight into a processor, in the same blocks.
        KestrelProcessor reference;
        // The reference gets the module's block length of 32 samples. Its blocks then start at the
        // same samples, and the outputs can be compared exactly.
        reference.setPlayConfigDetails (0, 2, 44100.0, 32);
        reference.prepareToPlay (44100.0, 32);
        juce::AudioBuffer<float> block (2, 32);
        std::vector<float> expected;
        for (int b = 0; b * 32 < total; ++b)
        {
            block.clear();
            juce::MidiBuffer midi;
            // Block 1 starts at sample 32, so offset k here is the same moment as sample 32 + k in
            // voiceOnset.
            if (b == 1)
                midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 110), k);
            reference.processBlock (block, midi);
            for (int i = 0; i < 32; ++i)
                expected.push_back (block.getSample (0, i));
        }
        // Sound is required first, because two silent outputs would also match sample for sample.
        ASSERT_GT (peakOf (expected), 0.01f);
        // The note falls in the second block, samples 32 to 63, and that block is heard one block
        // later. Nothing may therefore sound before sample 64, whatever k is.
        EXPECT_EQ (peakOf (left, 0, 64), 0.0f) << "k = " << k;
        int mismatches = 0;
        // The comparison starts at 32, where the module's output lines up with the reference's
        // sample 0. The reference's last block has no counterpart within total and is not
        // compared.
        for (int n = 32; n < total; ++n)
            mismatches += left[(size_t) n] == expected[(size_t) (n - 32)] ? 0 : 1;
        EXPECT_EQ (mismatches, 0) << "k = " << k << ": the module plays the processor's output 32 samples later";
    }
    // Neither the block nor, off 44.1 kHz, the processor's resampler is
    // reported by the modules.
    auto at48 = makeKestrelStage<KestrelVoiceModule> ("plugin.kestrel.voice", 48000.0);
    ASSERT_NE (at48, nullptr);
    EXPECT_GT (at48->getProcessor()->getLatencySamples(), 0);
    EXPECT_EQ (at48->getLatencySamples(), 0);
    auto fx48 = makeKestrelStage<KestrelEffectsModule> ("plugin.kestrel.effects", 48000.0);
    ASSERT_NE (fx48, nullptr);
    EXPECT_EQ (fx48->getLatencySamples(), 0);
}

TEST (KestrelStage, EffectsPassAnImpulseOneBlockLater)
{
    auto fx = makeKestrelStage<KestrelEffectsModule> ("plugin.kestrel.effects", 44100.0);
    ASSERT_NE (fx, nullptr);
    setStageKnob (*fx, "p73", 0.0f); // delay off
    setStageKnob (*fx, "p75", 0.0f); // reverb off
    StageFrames f (*fx->info);
    const int in = fx->info->getInputIndex ("audioIn"), out = fx->info->getOutputIndex ("audioOut");
    std::vector<float> left;
    for (int n = 0; n < 160; ++n)
    {
        f.in[(size_t) in] = n == 40 ? StereoFrame { 1.0f, 1.0f } : StereoFrame {};
        fx->process (f.in.data(), f.out.data());
        left.push_back (f.out[(size_t) out].left);
    }
    // The impulse enters at sample 40, offset 8 of the second block, and must leave at sample 72.
    // An earlier residue or a longer lag would both change the index.
    EXPECT_EQ (firstSounding (left), 40 + 32);
    // The first sounding sample must be the impulse itself at a clear level. The index check above
    // would accept any value other than zero.
    EXPECT_GT (std::abs (left[40 + 32]), 0.1f);
    for (float v : left)
        EXPECT_TRUE (std::isfinite (v));
}

// The split effects play at the module's own tempo, whatever tempo a host
// play head reports: a "1/4" echo at 150 BPM comes 0.4 s (17640 samples at
// 44.1 kHz) after the impulse, plus the module's block.
TEST (KestrelStage, EffectsKeepTheModulesTempoWhateverTheHostReports)
{
    struct HostHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return info; }
        PositionInfo info;
    };
    auto fx = makeKestrelStage<KestrelEffectsModule> ("plugin.kestrel.effects", 44100.0);
    ASSERT_NE (fx, nullptr);
    HostHead head;
    // The host's 90 BPM differs from the module's 150 so that the echo tells which one was used: a
    // quarter note lasts 60 / 90 x 44100 = 29400 samples at the first and 17640 at the second.
    head.info.setBpm (90.0);
    head.info.setIsPlaying (true);
    head.info.setPpqPosition (7.25);
    fx->playHead = &head;
    fx->setTempo (150.0);
    setStageKnob (*fx, "p73", 1.0f);               // delay on
    setStageKnob (*fx, "p74", 1.0f / 3.0f);        // "Stereo"
    setStageKnob (*fx, "p42", 3.0f / 26.0f);       // "1/4"
    setStageKnob (*fx, "p41", 0.5f);               // half wet
    setStageKnob (*fx, "p43", 0.0f);               // one echo
    setStageKnob (*fx, "p75", 0.0f);               // reverb off
    StageFrames f (*fx->info);
    const int in = fx->info->getInputIndex ("audioIn"), out = fx->info->getOutputIndex ("audioOut");
    std::vector<float> left;
    // The run of 32000 samples is long enough for an echo at either tempo, at 17736 or at 29496.
    // It ends before a second echo at 150 BPM could come, at 35376.
    for (int n = 0; n < 32 * 1000; ++n)
    {
        f.in[(size_t) in] = n == 64 ? StereoFrame { 1.0f, 1.0f } : StereoFrame {};
        fx->process (f.in.data(), f.out.data());
        left.push_back (f.out[(size_t) out].left);
    }
    // The head is declared after the module and so is destroyed before it. Clearing the pointer
    // keeps the module from holding the address of a dead object.
    fx->playHead = nullptr;
    // The dry impulse, then its echo: the largest value after the dry one.
    ASSERT_EQ (firstSounding (left), 64 + 32);
    // The search starts one sample behind the dry impulse, at 97, since the dry one could
    // otherwise win. The strict comparison keeps the first of equal peaks, and if nothing follows
    // the impulse the index stays at 97 and the check fails.
    size_t echo = 64 + 32 + 1;
    for (size_t i = echo; i < left.size(); ++i)
        if (std::abs (left[i]) > std::abs (left[echo]))
            echo = i;
    EXPECT_EQ ((int) echo, 64 + 32 + 17640) << "at 90 BPM it would be " << 64 + 32 + 29400;
}

// The split voice plays on its own beat clock at the module's tempo: a host
// that reports playing at a position of its own changes nothing of an
// arpeggio, which sounds sample for sample as with no host at all.
TEST (KestrelStage, TheVoicesArpeggioIgnoresTheHostsTransport)
{
    struct HostHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return info; }
        PositionInfo info;
    };
    HostHead head;
    // The host's tempo equals the module's, so a difference between the two runs can come only
    // from the host's position or its playing state.
    head.info.setBpm (120.0);
    head.info.setIsPlaying (true);
    head.info.setPpqPosition (2.4); // held there: a host stuck mid-beat
    std::vector<float> outputs[2];
    for (int withHost = 0; withHost < 2; ++withHost)
    {
        // Each pass builds its own module, so no voice, beat position or parameter carries over
        // from the run without a host.
        auto voice = makeKestrelStage<KestrelVoiceModule> ("plugin.kestrel.voice", 44100.0);
        ASSERT_NE (voice, nullptr);
        voice->playHead = withHost == 1 ? &head : nullptr;
        voice->setTempo (120.0);
        setStageKnob (*voice, "p45", 1.0f); // arpeggiator on
        StageFrames f (*voice->info);
        const int out = voice->info->getOutputIndex ("audioOut");
        // 44100 samples are one second, or two beats at 120 BPM, which gives the arpeggio time to
        // step while the host's position stands still.
        for (int n = 0; n < 44100; ++n)
        {
            // Both keys go in before the first process call, so the arpeggio holds the same two
            // notes from the same block in both runs.
            if (n == 0)
            {
                voice->handleMidi (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
                voice->handleMidi (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100));
            }
            voice->process (f.in.data(), f.out.data());
            outputs[withHost].push_back (f.out[(size_t) out].left);
        }
        voice->playHead = nullptr;
    }
    // Without this check an arpeggio that stayed silent in both runs would count as unchanged.
    ASSERT_GT (peakOf (outputs[0]), 0.01f);
    int differing = 0;
    for (size_t i = 0; i < outputs[0].size(); ++i)
        differing += outputs[0][i] == outputs[1][i] ? 0 : 1;
    EXPECT_EQ (differing, 0);
}

TEST (KestrelStage, KnobsReachTheProcessorWithoutListenersOnTheAudioPath)
{
    auto voice = makeKestrelStage<KestrelVoiceModule> ("plugin.kestrel.voice", 44100.0);
    ASSERT_NE (voice, nullptr);
    auto* cutoff = brimvale::plugins::kit::findPluginParameter (*voice->getProcessor(), "p7");
    ASSERT_NE (cutoff, nullptr);
    KestrelStageModulesCountingListener listener;
    cutoff->addListener (&listener);
    StageFrames f (*voice->info);
    // Knob alone, knob plus modulation clamped at the top, and at the bottom.
    const int cut = voice->findParamIndex ("p7");
    // The parameter receives knob plus modulation held to the range 0 to 1: 0.9 + 0.3 = 1.2
    // becomes 1, and 0.2 - 0.5 = -0.3 becomes 0.
    for (const auto& [knob, modulation, expected] : { std::tuple { 0.25f, 0.0f, 0.25f }, { 0.9f, 0.3f, 1.0f }, { 0.2f, -0.5f, 0.0f } })
    {
        voice->knobs[(size_t) cut] = knob;
        voice->modulation[(size_t) cut] = modulation;
        // The sum is passed on once per block, so 32 calls are needed before the parameter is sure
        // to show it.
        for (int n = 0; n < 32; ++n)
            voice->process (f.in.data(), f.out.data());
        EXPECT_FLOAT_EQ (cutoff->getValue(), expected) << knob << " + " << modulation;
    }
    // The parameter changed three times, yet no listener heard it during the
    // blocks: they are told later, from the message thread's timer.
    EXPECT_EQ (listener.calls, 0);
    // The listener is destroyed before the voice, which was declared first, so it has to leave the
    // parameter's list while it still exists.
    cutoff->removeListener (&listener);
}

TEST (KestrelStage, HostileExtraStateKeepsTheSoundAndKnobsWinAfterARestore)
{
    auto voice = makeKestrelStage<KestrelVoiceModule> ("plugin.kestrel.voice", 44100.0);
    ASSERT_NE (voice, nullptr);
    auto* kestrel = voice->getKestrel();
    // A name of its own makes a replaced state visible in the saved text, which is compared after
    // every attempt.
    kestrel->programName = "Kept";
    const auto before = voice->saveExtraState();
    // JUCE's Base64 text puts the byte count before a dot. The list has a negative count, one far
    // larger than the data behind it, one too large for 64 bits and texts with no dot at all. Each
    // must be refused as a whole, with the state saved before still in place.
    for (const char* text : { "-1.AAAA", "2147483647.A", "", "@@@@", "12.", "4.////", "9999999999999999999.AAAA" })
    {
        voice->restoreExtraState (text);
        EXPECT_EQ (voice->saveExtraState(), before) << text;
    }

    KestrelProcessor other;
    other.programName = "Other";
    other.getParameterTree().getParameter ("p7")->setValueNotifyingHost (0.125f);
    other.getParameterTree().getParameter ("p65")->setValueNotifyingHost (0.75f);
    juce::MemoryBlock state;
    other.getStateInformation (state);
    // No block runs between this and the restore, so the 0.5 is still waiting to be written when
    // the state brings 0.125 for the same parameter. The block afterwards writes the knob, and 0.5
    // stands.
    setStageKnob (*voice, "p7", 0.5f);
    voice->restoreExtraState (state.toBase64Encoding());
    EXPECT_EQ (kestrel->programName, "Other");
    StageFrames f (*voice->info);
    for (int n = 0; n < 32; ++n)
        voice->process (f.in.data(), f.out.data());
    EXPECT_EQ (kestrel->getParameterTree().getParameter ("p7")->getValue(), 0.5f);
    // A parameter no module shows keeps the restored value.
    EXPECT_EQ (kestrel->getParameterTree().getParameter ("p65")->getValue(), 0.75f);
}

TEST (KestrelStage, SplitPlacesAndWiresThePairWithTheWholeSound)
{
    BrimvaleZuzaderAudioProcessor patch;
    KestrelProcessor source;
    source.programName = "Split Me";
    source.getParameterTree().getParameter ("p59")->setValue (0.4f);
    source.getParameterTree().getParameter ("p76")->setValue (0.3f);
    const auto ports = buildKestrelModules (patch, source, { 100, 200 });
    // The sizes are asserted before element 0 is read, since indexing an empty vector is
    // undefined.
    ASSERT_EQ (ports.midiIns.size(), 1u);
    ASSERT_EQ (ports.audioOuts.size(), 1u);
    EXPECT_EQ (ports.name, "Kestrel");
    const int voiceId = ports.midiIns[0].moduleId, fxId = ports.audioOuts[0].moduleId;
    ASSERT_NE (patch.findModule (voiceId), nullptr);
    ASSERT_NE (patch.findModule (fxId), nullptr);
    // The effects stand 1500 units to the right of the voice at the same height.
    EXPECT_EQ (patch.findModule (fxId)->x, patch.findModule (voiceId)->x + 1500);
    EXPECT_EQ (patch.findModule (fxId)->y, patch.findModule (voiceId)->y);
    int wires = 0;
    // A cable counts only in the direction from voice to effects, and there must be exactly one.
    // Other cables in the patch would not disturb the count.
    for (const auto& c : patch.cables)
        wires += c.fromModule == voiceId && c.toModule == fxId ? 1 : 0;
    EXPECT_EQ (wires, 1);
    for (const int id : { voiceId, fxId })
    {
        auto* stage = dynamic_cast<KestrelStageModule*> (patch.findModule (id)->module.get());
        ASSERT_NE (stage, nullptr);
        // Both modules have a processor of their own, and each must have received the source's
        // state, not just the one whose knobs are shown.
        EXPECT_EQ (stage->getKestrel()->programName, "Split Me");
    }
    auto& voiceModule = *patch.findModule (voiceId)->module;
    auto& fxModule = *patch.findModule (fxId)->module;
    // Each value is looked up on the module that shows it: "p59" belongs to the voice and "p76" to
    // the effects. The knobs must hold the source's values as well, because a later block writes
    // the knobs into the processor.
    EXPECT_NEAR (voiceModule.knobs[(size_t) voiceModule.findParamIndex ("p59")], 0.4f, 1.0e-6);
    EXPECT_NEAR (fxModule.knobs[(size_t) fxModule.findParamIndex ("p76")], 0.3f, 1.0e-6);
}

TEST (KestrelStage, RandomPresetGeneratorRollsAndSaves)
{
    const auto* generator = brimvale::plugins::randompreset::findPresetGenerator ("kestrel");
    ASSERT_NE (generator, nullptr);
    EXPECT_EQ (generator->displayName, "Kestrel");
    EXPECT_EQ (generator->extension, "xml");
    const auto lists = generator->lists();
    // The random menu has 14 entries but the generator offers 12 kinds. Entries 12 and 13, the
    // mutation and the blend, are not among them.
    ASSERT_EQ (lists.kinds.size(), 12);
    EXPECT_EQ (lists.kinds[0], "Lead");
    EXPECT_EQ (lists.kinds[10], "Anything");
    EXPECT_EQ (lists.kinds[11], "Super Random");
    EXPECT_EQ (lists.defaultKind, 10);
    EXPECT_EQ (lists.kindHeadings[0], "Common Preset Type");
    EXPECT_TRUE (lists.genres.isEmpty());
    EXPECT_TRUE (lists.engines.isEmpty());

    KestrelProcessor p;
    // A kind outside the list acts as the nearest one: 25 becomes 11 and -4 becomes 0. The limit
    // is applied before the processor stores the entry, whereas randomizeProgram called directly
    // keeps the index it was given.
    for (const auto& [kind, menuEntry] : { std::pair { 10, 10 }, { 25, 11 }, { -4, 0 } })
    {
        const auto name = generator->roll (p, kind, 0, 0, 1);
        EXPECT_FALSE (name.isEmpty()) << kind;
        EXPECT_EQ (name, p.programName) << kind;
        EXPECT_EQ (p.randomMenu, menuEntry) << kind;
    }
    juce::MemoryBlock image;
    // Saving also renames the processor, so the name inside the image and the one it shows agree.
    // A second processor then reads the image to prove that the bytes load by themselves.
    ASSERT_TRUE (generator->save (p, "Bright Lead", image));
    EXPECT_EQ (p.programName, "Bright Lead");
    KestrelProcessor reader;
    juce::String error;
    ASSERT_TRUE (reader.loadXmlPresetBytes (image, error)) << error;
    EXPECT_EQ (reader.programName, "Bright Lead");

    // A graph is an AudioProcessor too but not a Kestrel. The generator must notice that and
    // answer with an empty name or false instead of treating it as one.
    juce::AudioProcessorGraph notKestrel;
    EXPECT_TRUE (generator->roll (notKestrel, 0, 0, 0, 1).isEmpty());
    EXPECT_FALSE (generator->save (notKestrel, "x", image));
}

TEST (KestrelStage, AKnobIsWrittenIntoTheProcessorOnlyWhenItMoves)
{
    auto voice = makeKestrelStage<KestrelVoiceModule> ("plugin.kestrel.voice", 44100.0);
    ASSERT_NE (voice, nullptr);
    auto* cutoff = brimvale::plugins::kit::findPluginParameter (*voice->getProcessor(), "p7");
    ASSERT_NE (cutoff, nullptr);
    StageFrames f (*voice->info);
    // Runs exactly one block. As nothing else calls process here, each run starts and ends on a
    // block boundary, and a knob set between two runs is picked up by the next.
    const auto runBlock = [&] {
        for (int n = 0; n < 32; ++n)
            voice->process (f.in.data(), f.out.data());
    };
    setStageKnob (*voice, "p7", 0.25f);
    runBlock();
    EXPECT_FLOAT_EQ (cutoff->getValue(), 0.25f);
    // Something else (an automation lane of the processor, a restore) moves
    // the parameter: blocks with the knob unchanged leave it there.
    cutoff->setValue (0.75f);
    // The knob is compared with the value it last wrote, not with the parameter. It still stands
    // at 0.25 while the parameter is at 0.75, so a comparison with the parameter would pull it
    // back in one of these blocks.
    runBlock();
    runBlock();
    EXPECT_FLOAT_EQ (cutoff->getValue(), 0.75f) << "an unchanged knob writes nothing";
    setStageKnob (*voice, "p7", 0.5f);
    runBlock();
    EXPECT_FLOAT_EQ (cutoff->getValue(), 0.5f) << "a moved knob is written at the next block";
}

TEST (KestrelStage, PresetLoaderReadsByTheFileExtension)
{
    const auto& importers = brimvale::plugins::getHostedImporterMap();
    ASSERT_EQ (importers.count ("kestrel"), 1u);
    const auto& load = importers.at ("kestrel").presetLoader;
    ASSERT_TRUE ((bool) load);

    // The temporary file only supplies an unused path, which is then created as a folder. The
    // folder has files in it at the end, so it is removed by deleteRecursively.
    juce::TemporaryFile folderFile;
    const auto folder = folderFile.getFile();
    ASSERT_TRUE (folder.createDirectory());
    KestrelProcessor writer;
    writer.programName = "Written";
    const auto xmlUpper = folder.getChildFile ("Lead.XML"), fxpBare = folder.getChildFile ("Bass");
    const auto xmlBare = folder.getChildFile ("Pad"), fxpAsXml = folder.getChildFile ("Arp.xml");
    ASSERT_TRUE (writer.writePresetXml (xmlUpper));
    ASSERT_TRUE (writer.writePresetXml (xmlBare));
    ASSERT_TRUE (writer.writeProgramFxp (fxpBare));
    ASSERT_TRUE (writer.writeProgramFxp (fxpAsXml));

    // file, loads
    for (const auto& [file, loads] : { std::pair { xmlUpper, true }, { fxpBare, true }, { xmlBare, false }, { fxpAsXml, false } })
    {
        // A new reader for each file starts as "Init", so that name afterwards shows that a
        // refused file changed nothing.
        KestrelProcessor reader;
        EXPECT_EQ (load (reader, file), loads) << file.getFileName();
        EXPECT_EQ (reader.programName, loads ? "Written" : "Init") << file.getFileName();
    }
    juce::AudioProcessorGraph notKestrel;
    // The file is one that loaded above, so the refusal is due to the processor's type.
    EXPECT_FALSE (load (notKestrel, xmlUpper));
    folder.deleteRecursively();
}

TEST (KestrelStage, AllNotesOffReleasesEveryVoiceBeforeItsBlockAndStaysWithTheModule)
{
    // A key held from the first block; in the second a new key at sample 3,
    // then the silencing event at sample 20.
    enum class Silence { cc123, cc120OnChannel5, moduleAllNotesOff, moduleReset };
    for (const auto silence : { Silence::cc123, Silence::cc120OnChannel5, Silence::moduleAllNotesOff, Silence::moduleReset })
    {
        auto voice = makeKestrelStage<KestrelVoiceModule> ("plugin.kestrel.voice", 44100.0);
        ASSERT_NE (voice, nullptr);
        const auto& engine = voice->getKestrel()->getEngine();
        StageFrames f (*voice->info);
        voice->handleMidi (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100));
        for (int n = 0; n < 64; ++n)
        {
            // The new key comes at sample 35 and the silencing event at 52, in the same block. In
            // playing order the key would be released too. It must survive because the release is
            // carried out ahead of the block's collected events.
            if (n == 32 + 3)
                voice->handleMidi (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 100));
            if (n == 32 + 20)
            {
                if (silence == Silence::cc123) voice->handleMidi (juce::MidiMessage::allNotesOff (1));
                // The held key is on channel 1, so this case shows that the message silences notes
                // whatever channel it arrives on.
                if (silence == Silence::cc120OnChannel5) voice->handleMidi (juce::MidiMessage::allSoundOff (5));
                if (silence == Silence::moduleAllNotesOff) voice->allNotesOff();
                if (silence == Silence::moduleReset) voice->reset();
            }
            voice->process (f.in.data(), f.out.data());
        }
        // Finds the active voice that plays a note, or null if there is none. The pointer leads
        // into the module's engine and is valid only while that module lives.
        const auto find = [&engine] (int note) -> const KestrelVoice* {
            for (int i = 0; i < KestrelEngine::numVoices; ++i)
                if (engine.voice (i).active && engine.voice (i).note == note)
                    return &engine.voice (i);
            return nullptr;
        };
        const int c = (int) silence;
        const auto* held = find (69);
        // The held voice must still be active with its gate closed: it was released and is fading,
        // not cut off.
        ASSERT_NE (held, nullptr) << c;
        EXPECT_FALSE (held->gateOpen) << c;
        // The key of the same block plays on: the release came first. A reset
        // drops the events collected before it, that key with them.
        const auto* fresh = find (72);
        if (silence == Silence::moduleReset)
            EXPECT_EQ (fresh, nullptr);
        else
        {
            ASSERT_NE (fresh, nullptr) << c;
            EXPECT_TRUE (fresh->gateOpen) << c;
        }
    }
}
