// Wavelorn on the canvas as two stage modules: their descriptors, the lag of
// one 32-sample block, which is not reported as latency, a note-off that
// arrives while the processor is busy, state loaded under the processor's
// lock, a modulated knob that leaves the saved state alone, and the exploded
// card.

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "hosted/wavelorn/canvas/WavelornStageModules.h"
#include "hosted/wavelorn/interface/WavelornProcessor.h"
#include "hosted/wavelorn/model/ValueTexts.h"
#include "hosting/PatchPlacer.h"
#include "SignalTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace brvl_wavelorn::wavelorn;
using ::brimvale::test::peakOf;

namespace
{
// Asks the registry for a module by its type id and hands it back as the concrete class, already
// prepared at the given rate. The result is null when the registry's module is not a Module, so
// callers assert on it before use.
template <typename Module>
std::unique_ptr<Module> makeStage (const char* typeId, double rate = 48000.0)
{
    auto made = createModule (getModuleRegistry(), typeId);
    auto* typed = dynamic_cast<Module*> (made.get());
    // On this early return the first pointer still owns the module and deletes it. Ownership moves
    // to the typed pointer after the cast has succeeded, so there is one owner at a time.
    if (typed == nullptr)
        return nullptr;
    made.release();
    std::unique_ptr<Module> module (typed);
    module->prepare (rate);
    return module;
}

// One stereo frame per port, indexed by the port numbers of the same ModuleInfo. Each side holds
// at least one frame, so data() points at a real element even for a module with no ports on that
// side.
struct Frames
{
    explicit Frames (const ModuleInfo& info)
        : in ((size_t) std::max (1, info.getNumInputs())), out ((size_t) std::max (1, info.getNumOutputs()))
    {
    }
    std::vector<StereoFrame> in, out;
};

// Steps the module n samples, with the input frames held as the caller left them, and collects the
// left channel of one output. The module keeps its state between calls, so successive runs join
// into one continuous signal.
std::vector<float> run (::brimvale::SynthModule& m, Frames& f, int n, int outIndex)
{
    std::vector<float> left;
    for (int i = 0; i < n; ++i)
    {
        m.process (f.in.data(), f.out.data());
        left.push_back (f.out[(size_t) outIndex].left);
    }
    return left;
}

// The normalised value, not the mode number: native reads 0 and the modelled engine 1, so the
// tests compare with 0.5.
float engineModeOf (WavelornProcessor& p) { return p.parameters.getParameter ("EngineMode")->getValue(); }
} // namespace

TEST (WavelornStageModules, DescriptorsPortsAndLatency)
{
    const auto voice = wavelornVoiceModuleInfo(), fx = wavelornEffectsModuleInfo();
    EXPECT_EQ (voice.id, "plugin.wavelorn.voice");
    EXPECT_EQ (fx.id, "plugin.wavelorn.effects");
    EXPECT_EQ (voice.params.size(), 108u);
    EXPECT_EQ (fx.params.size(), 70u);
    EXPECT_EQ (fx.params.back().id, "masterVolume");
    EXPECT_EQ (voice.getNumOutputs(), 8);
    EXPECT_EQ (fx.getNumInputs(), 9);
    // An index distance of 6 on both sides means the seven modulation ports span the same range on
    // the voice outputs and the effects inputs. Together with the audio signal they make the eight
    // cables an exploded card needs.
    EXPECT_EQ (voice.getOutputIndex ("modReverb"), voice.getOutputIndex ("modDist") + 6);
    EXPECT_EQ (fx.getInputIndex ("modReverb"), fx.getInputIndex ("modDist") + 6);

    // Every knob drives a processor parameter; a choice keeps its choice count.
    WavelornProcessor p;
    for (const auto* info : { &voice, &fx })
        for (const auto& param : info->params)
        {
            EXPECT_NE (p.parameters.getParameter (processorParamId (param.id)), nullptr) << param.id;
            // Option counts are compared where the processor's parameter is a choice as well; the
            // check above has already covered a missing parameter.
            if (param.type == ParamInfo::choice)
                if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (
                        p.parameters.getParameter (processorParamId (param.id))))
                    EXPECT_EQ (param.options.size(), choice->choices.size()) << param.id;
        }

    auto v = makeStage<WavelornVoiceModule> ("plugin.wavelorn.voice");
    ASSERT_NE (v, nullptr);
    ASSERT_NE (v->getWavelorn(), nullptr);
    auto e = makeStage<WavelornEffectsModule> ("plugin.wavelorn.effects");
    ASSERT_NE (e, nullptr);
    // The block each waits for is not reported: the patch's latency leaves it out.
    EXPECT_EQ (v->getLatencySamples(), 0);
    EXPECT_EQ (e->getLatencySamples(), 0);
    EXPECT_GE (engineModeOf (*v->getWavelorn()), 0.5f) << "the split runs on the modelled engine";

    // Its blocks leave the texts of a native card alone.
    brvl_wavelorn::originalEngineActive().store (false);
    // 96 samples make three 32-sample blocks, so the processor has rendered between clearing the
    // program-wide flag and reading it back.
    Frames f (*v->info);
    run (*v, f, 96, 0);
    EXPECT_FALSE (brvl_wavelorn::originalEngineActive().load());
}

// A list row of the patch table with one or two entries becomes a stepped
// control of the card, a longer one a choice two rows high; other rows are
// continuous.
TEST (WavelornStageModules, ShortListsAreSteppedAndLongerOnesChoices)
{
    const auto voice = wavelornVoiceModuleInfo(), fx = wavelornEffectsModuleInfo();
    struct Case
    {
        const char* id;
        int type;
        int options;
        int rowSpan;
    };
    // Two entries give a stepped control one row high, eight give a choice two rows high, and a
    // row without a list stays continuous with no options.
    const Case cases[] = {
        { "filter1EnvPolarity", ParamInfo::stepped, 2, 1 },
        { "arpHoldEnable", ParamInfo::stepped, 2, 1 },
        { "filter1Mode", ParamInfo::choice, 8, 2 },
        { "osc2Sync", ParamInfo::continuous, 0, 1 },
    };
    for (const auto& c : cases)
    {
        const auto* param = voice.findParam (c.id);
        ASSERT_NE (param, nullptr) << c.id;
        EXPECT_EQ (param->type, c.type) << c.id;
        EXPECT_EQ (param->options.size(), c.options) << c.id;
        EXPECT_EQ (param->rowSpan, c.rowSpan) << c.id;
    }
    // Sweeps both cards for a choice with fewer than three entries, which the four named cases
    // alone could not rule out.
    for (const auto* info : { &voice, &fx })
        for (const auto& param : info->params)
            if (param.type == ParamInfo::choice)
                EXPECT_GE (param.options.size(), 3) << param.id << ": a short list is a stepped control";
}

TEST (WavelornStageModules, VoicePlaysOneBlockLateAndANoteOffWaitsWhileTheLockIsBusy)
{
    auto v = makeStage<WavelornVoiceModule> ("plugin.wavelorn.voice");
    ASSERT_NE (v, nullptr);
    Frames f (*v->info);
    const int out = v->info->getOutputIndex ("audioOut");
    v->handleMidi (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 110));
    // Exactly one block: a longer run would already include the first rendered samples of the
    // note.
    const auto first = run (*v, f, 32, out);
    EXPECT_EQ (peakOf (first), 0.0f) << "the first block is silence: the module lags by one";
    const auto sounding = run (*v, f, 4800, out);
    EXPECT_GT (peakOf (sounding), 0.01f);
    for (const float x : sounding)
        ASSERT_TRUE (std::isfinite (x));

    // The note-off arrives while a state load holds the processor.
    std::atomic<bool> held { false }, release { false };
    // The lock is taken on a second thread because JUCE's CriticalSection is re-entrant: held by
    // the test's own thread, it would not keep that thread's run() out. The checks made before the
    // join are EXPECTs, since an ASSERT would return with the thread still joinable and end the
    // program.
    std::thread loader ([&] {
        const juce::ScopedLock sl (v->getWavelorn()->getCallbackLock());
        held = true;
        while (! release.load())
            std::this_thread::yield();
    });
    // Without this wait the note-off could arrive before the loader has the lock, and the busy
    // case would not be tested.
    while (! held.load())
        std::this_thread::yield();
    v->handleMidi (juce::MidiMessage::noteOff (1, 69));
    // 32 + 4800 samples is 151 whole blocks, so this run starts on a block boundary. Its first 32
    // samples may still carry the block rendered before the lock was taken, so the silence is
    // checked from sample 32 on.
    const auto busy = run (*v, f, 96, out);
    EXPECT_EQ (peakOf ({ busy.begin() + 32, busy.end() }), 0.0f) << "a busy processor gives silence";
    // Must come before the join, as the loader spins until it sees this flag.
    release = true;
    loader.join();

    // The note ends once the lock is free again: its release fades to nothing.
    const auto after = run (*v, f, 48000, out);
    // Checks the last 4800 samples of one second, the final 100 ms, which leaves the release 900
    // ms to fade.
    EXPECT_LT (peakOf ({ after.end() - 4800, after.end() }), 1.0e-4f) << "the note-off was kept, not dropped";
}

TEST (WavelornStageModules, AModulatedKnobLeavesTheSavedStateAlone)
{
    auto v = makeStage<WavelornVoiceModule> ("plugin.wavelorn.voice");
    ASSERT_NE (v, nullptr);
    Frames f (*v->info);
    const int cutoff = v->findParamIndex ("cutoff");
    ASSERT_GE (cutoff, 0);
    v->knobs[(size_t) cutoff] = 64.0f;
    // Two blocks carry the knob's 64 into the processor before the reference state is saved.
    run (*v, f, 64, 0);
    const auto before = v->saveExtraState();
    for (int round = 0; round < 8; ++round)
    {
        // The offsets run -20, -13, -6, 1, 8, 15, -18, -11. None is 0, so the knob is modulated in
        // every round, and the last one still applies when the hosted value is read below.
        v->modulation[(size_t) cutoff] = (float) (round * 7 % 40) - 20.0f;
        run (*v, f, 64, 0);
        EXPECT_EQ (v->saveExtraState(), before) << "round " << round;
    }
    // The processor does play the modulated value...
    auto* hosted = v->getWavelorn()->parameters.getParameter ("Cutoff");
    EXPECT_NE (hosted->convertFrom0to1 (hosted->getValue()), 64.0f);
    // ...while a knob turn is a change of the saved state.
    v->modulation[(size_t) cutoff] = 0.0f;
    v->knobs[(size_t) cutoff] = 80.0f;
    run (*v, f, 64, 0);
    EXPECT_NE (v->saveExtraState(), before);
}

TEST (WavelornStageModules, StateLoadsUnderTheLockAndStaysOnTheModelledEngine)
{
    WavelornProcessor card;
    // The saved state says native engine, so finding the modelled one after the load shows that
    // the module does not take the engine from the state.
    card.parameters.getParameter ("EngineMode")->setValueNotifyingHost (0.0f);
    auto* cutoff = card.parameters.getParameter ("Cutoff");
    cutoff->setValueNotifyingHost (cutoff->convertTo0to1 (33.0f));
    juce::MemoryBlock state;
    card.getStateInformation (state);

    auto fx = makeStage<WavelornEffectsModule> ("plugin.wavelorn.effects");
    ASSERT_NE (fx, nullptr);
    Frames f (*fx->info);
    // Render on the audio side while the message side loads states.
    std::atomic<bool> done { false };
    // The frames belong to this thread until the join; the test's own thread touches the module
    // through restoreExtraState alone in that time.
    std::thread audio ([&] {
        while (! done.load())
            run (*fx, f, 32, fx->info->getOutputIndex ("audioOut"));
    });
    for (int i = 0; i < 20; ++i)
        fx->restoreExtraState (state.toBase64Encoding());
    done = true;
    audio.join();
    auto* w = fx->getWavelorn();
    EXPECT_GE (engineModeOf (*w), 0.5f);
    auto* loaded = w->parameters.getParameter ("Cutoff");
    EXPECT_EQ (loaded->convertFrom0to1 (loaded->getValue()), 33.0f);

    // Hostile texts leave it as it was.
    for (const juce::String& text : { juce::String(), juce::String ("!!!"), juce::String::repeatedString ("A", 4000) })
    {
        // The texts are empty, outside the base64 alphabet, and a long run of one letter. The
        // cutoff must keep the 33 of the last good load after each.
        fx->restoreExtraState (text);
        EXPECT_EQ (loaded->convertFrom0to1 (loaded->getValue()), 33.0f);
    }
}

TEST (WavelornStageModules, EffectsRunTheVoiceInputAndCleanNonFiniteInput)
{
    auto fx = makeStage<WavelornEffectsModule> ("plugin.wavelorn.effects");
    ASSERT_NE (fx, nullptr);
    Frames f (*fx->info);
    const int bus = fx->info->getInputIndex ("busIn"), out = fx->info->getOutputIndex ("audioOut");
    std::vector<float> left;
    for (int i = 0; i < 9600; ++i)
    {
        const float x = 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / 48000.0);
        // A single NaN goes into the left channel at sample 5000. Kept in a filter or a feedback
        // path, it would spoil the samples after it as well, which is why the whole output is
        // checked.
        f.in[(size_t) bus] = { i == 5000 ? std::numeric_limits<float>::quiet_NaN() : x, x };
        fx->process (f.in.data(), f.out.data());
        left.push_back (f.out[(size_t) out].left);
    }
    for (const float x : left)
        ASSERT_TRUE (std::isfinite (x));
    EXPECT_EQ (peakOf ({ left.begin(), left.begin() + 32 }), 0.0f);
    // Samples 7200 to 9599 lie well after the NaN, so this also shows that the effects still pass
    // sound after it.
    EXPECT_GT (peakOf ({ left.end() - 2400, left.end() }), 0.05f) << "the voice input passes the effects";
}

TEST (WavelornStageModules, ANativeStateConvertsForTheModelledEngine)
{
    struct Case
    {
        float engine, master, expectedMaster;
    };
    // A native state gains 12 dB, held to the top of the range: 0 becomes 12, while 20 would be 32
    // and stops at 24. A state already on the modelled engine keeps its 3 dB.
    for (const auto& c : { Case { 0.0f, 0.0f, 12.0f }, Case { 0.0f, 20.0f, 24.0f }, Case { 1.0f, 3.0f, 3.0f } })
    {
        WavelornProcessor card;
        card.parameters.getParameter ("EngineMode")->setValueNotifyingHost (c.engine);
        auto* master = card.parameters.getParameter ("MasterVolume");
        master->setValueNotifyingHost (master->convertTo0to1 (c.master));
        juce::MemoryBlock state;
        card.getStateInformation (state);
        const auto converted = stateForOriginalEngine (state);
        // A fresh processor loads the result, so the values come from the converted state and not
        // from the card.
        WavelornProcessor check;
        check.setStateInformation (converted.getData(), (int) converted.getSize());
        EXPECT_GE (engineModeOf (check), 0.5f);
        auto* m = check.parameters.getParameter ("MasterVolume");
        EXPECT_NEAR (m->convertFrom0to1 (m->getValue()), c.expectedMaster, 1.0e-4f) << c.master;
    }
    // Eleven bytes, the text without its terminating zero. What cannot be read as a state comes
    // back byte for byte.
    const juce::MemoryBlock junk ("not a state", 11);
    EXPECT_EQ (stateForOriginalEngine (junk), junk);
}

TEST (WavelornStageModules, AnExplodedCardBecomesAWiredVoiceAndEffectsPair)
{
    BrimvaleZuzaderAudioProcessor patch;
    WavelornProcessor card;
    card.parameters.getParameter ("EngineMode")->setValueNotifyingHost (0.0f);
    auto* cutoff = card.parameters.getParameter ("Cutoff");
    cutoff->setValueNotifyingHost (cutoff->convertTo0to1 (45.0f));
    auto* send = card.parameters.getParameter ("DelaySend");
    send->setValueNotifyingHost (send->convertTo0to1 (70.0f));

    const auto ports = explodeWavelornToPatch (patch, card, { 100, 200 });
    EXPECT_EQ (ports.name, "Wavelorn");
    ASSERT_EQ (ports.midiIns.size(), 1u);
    ASSERT_EQ (ports.audioOuts.size(), 1u);
    ASSERT_EQ (ports.audioIns.size(), 2u);
    // The ids are taken from the ports: MIDI enters at the voice module and the audio leaves from
    // the effects module.
    const int voiceId = ports.midiIns[0].moduleId, fxId = ports.audioOuts[0].moduleId;
    ASSERT_NE (patch.findModule (voiceId), nullptr);
    ASSERT_NE (patch.findModule (fxId), nullptr);
    EXPECT_EQ (patch.findModule (fxId)->x, patch.findModule (voiceId)->x + 1400);
    EXPECT_EQ (patch.findModule (fxId)->y, patch.findModule (voiceId)->y);
    int wires = 0;
    // Counts cables from voice to effects; a cable the other way round or to another module does
    // not add to the sum.
    for (const auto& c : patch.cables)
        wires += c.fromModule == voiceId && c.toModule == fxId ? 1 : 0;
    EXPECT_EQ (wires, 8) << "the voices and the seven modulation signals";

    auto& voice = *patch.findModule (voiceId)->module;
    auto& fx = *patch.findModule (fxId)->module;
    // Knobs hold plain parameter values, 45 and 70 as set on the card, not normalised ones.
    EXPECT_EQ (voice.knobs[(size_t) voice.findParamIndex ("cutoff")], 45.0f);
    EXPECT_EQ (fx.knobs[(size_t) fx.findParamIndex ("delaySend")], 70.0f);
    EXPECT_NEAR (fx.knobs[(size_t) fx.findParamIndex ("masterVolume")], 12.0f, 1.0e-4f) << "a native card gains 12 dB";
    // The cast is by reference, so a module of another class throws here instead of giving a null
    // pointer.
    for (auto* m : { &voice, &fx })
        EXPECT_GE (engineModeOf (*dynamic_cast<WavelornStageModule&> (*m).getWavelorn()), 0.5f);
}

TEST (WavelornStageModules, AModulatedModuleAddsNoUndoStepsWhileAKnobTurnAddsOne)
{
    BrimvaleZuzaderAudioProcessor patch;
    const int id = patch.addModule ("plugin.wavelorn.voice", 100, 100);
    ASSERT_GT (id, 0);
    auto& voice = *patch.findModule (id)->module;
    voice.prepare (48000.0);
    Frames f (*voice.info);
    const int cutoff = voice.findParamIndex ("cutoff");
    auto* hosted = dynamic_cast<WavelornStageModule&> (voice).getWavelorn()->parameters.getParameter ("Cutoff");
    patch.recordUndoStep (true);
    patch.recordUndoStep (true);
    // The baseline is taken after the steps recorded above, so adding the module does not count
    // towards the comparison.
    const auto steps = patch.undoStack.size();
    for (int tick = 0; tick < 6; ++tick) // the editor looks every 250 ms
    {
        // The offsets -25, -16, -7, 2, 11 and 20 differ from tick to tick, so the hosted cutoff
        // has a new target before each look at the undo state.
        voice.modulation[(size_t) cutoff] = (float) (tick * 9 % 50) - 25.0f;
        run (voice, f, 512, 0);
        // What the module's listener timer tells the processor's listeners.
        hosted->sendValueChangedMessageToListeners (hosted->getValue());
        patch.recordUndoStepIfChanged();
    }
    EXPECT_EQ (patch.undoStack.size(), steps);
    // The modulation stays at its last offset of 20, so the knob turn alone must account for the
    // one new step.
    voice.knobs[(size_t) cutoff] = 33.0f;
    run (voice, f, 64, 0);
    patch.recordUndoStepIfChanged();
    EXPECT_EQ (patch.undoStack.size(), steps + 1);
}
