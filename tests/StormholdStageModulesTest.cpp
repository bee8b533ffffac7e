// Stormhold on the canvas: the voice and effects stage modules (their
// descriptors, their 32-sample lag and its report, the effect-knob
// modulation, hostile extra state, the pair against the whole instrument),
// the exploded patch and the random-preset generator.

#include "StormholdTestRig.h"
#include "ConditionWait.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "hosted/stormhold/canvas/StormholdStageModules.h"
#include "hosting/PatchPlacer.h"
#include "hosting/RandomPresetRegistry.h"

#include <tuple>

using namespace stormhold_test;
using brimvale::test::peakOf;

namespace
{
// Tests the voice and effects stage modules alone, then wired together against a whole
// StormholdProcessor, and last the exploded patch and the preset generator. Modules take one
// stereo frame per process call while their engines work in blocks of 32, so comparisons shift by
// 32 samples for one stage and 64 for two. Knob values written to a module reach its engine with a
// block; after that the tests call the engine's timer and wait for its tables before they compare
// sound. makeStage returns a prepared module of the wanted class, or null, which the tests check
// first.
template <typename Module>
std::unique_ptr<Module> makeStage (const char* typeId)
{
    auto made = createModule (getModuleRegistry(), typeId);
    auto* typed = dynamic_cast<Module*> (made.get());
    // On a failed cast `made` still owns the module and destroys it on return.
    if (typed == nullptr)
        return nullptr;
    // Ownership is let go only once the cast has succeeded; without this, two smart pointers would
    // delete the same module.
    made.release();
    std::unique_ptr<Module> module (typed);
    module->prepare (rate);
    return module;
}

// Writes the module's own knob array; the engine's parameter follows when the next block is
// processed. An unknown id fails the test but returns from this helper only, so the calling test
// goes on with the knob unchanged.
void setKnob (brimvale::SynthModule& m, const juce::String& id, float value)
{
    const int i = m.findParamIndex (id);
    ASSERT_GE (i, 0) << id;
    m.knobs[(size_t) i] = value;
}

// Frames of a module's inputs and outputs, by its descriptor.
struct Frames
{
    // At least one frame on each side keeps data() pointing at a real element for a module without
    // inputs or outputs. The frames last between process calls, so an input holds its value until
    // it is overwritten.
    explicit Frames (const ModuleInfo& info) : in ((size_t) std::max (1, info.getNumInputs())), out ((size_t) std::max (1, info.getNumOutputs())) {}
    std::vector<StereoFrame> in, out;
};
} // namespace

// Pins what patches and menus see of the two modules: ids, port order, defaults, row widths and
// the match between module and engine parameters. Ports are compared by position, so a reordering
// fails even when every id is still there.
TEST (StormholdStage, DescriptorsAndDefaults)
{
    const auto voice = makeStormholdVoiceInfo();
    const auto fx = makeStormholdEffectsInfo();
    EXPECT_EQ (voice.id, "plugin.stormhold.voice");
    EXPECT_EQ (fx.id, "plugin.stormhold.effects");
    EXPECT_EQ (voice.name, "Stormhold - Voice");
    EXPECT_EQ (voice.params.size(), 125u);
    EXPECT_EQ (fx.params.size(), 19u);
    EXPECT_EQ (voice.getNumOutputs(), 10);
    EXPECT_EQ (fx.getNumInputs(), 10);
    EXPECT_EQ (voice.ports[3].name, "Mod FX1 Wet"); // the third output
    EXPECT_EQ (voice.ports[3].id, "modFx0");
    EXPECT_EQ (fx.name, "Stormhold - Effects");
    EXPECT_EQ (voice.category, 1); // "Sound Generation"
    EXPECT_EQ (fx.category, 3);    // "Effects"
    EXPECT_EQ (voice.sortOrder, 400);
    EXPECT_EQ (fx.sortOrder, 401);
    const auto hostedColour = brimvale::plugins::makeHostedPluginInfo ("stormhold").colour;
    EXPECT_EQ (voice.colour, hostedColour);
    EXPECT_EQ (fx.colour, hostedColour);
    EXPECT_TRUE (voice.description.startsWith ("Stormhold's voices, played by the plugin's own engine: "));
    EXPECT_TRUE (voice.description.endsWith ("come with the module (saved in the patch)."));
    EXPECT_TRUE (fx.description.startsWith ("Stormhold's master section, run by the plugin's own engine: "));
    EXPECT_TRUE (fx.description.endsWith ("the Mod inputs move the eight effect knobs (from the Voice, or any modulation)."));

    // The ports in their order, every flag clear.
    using P = PortInfo;
    // Holds bare pointers to text, so whatever string they come from must outlive the port lists.
    struct Port
    {
        const char* id;
        const char* name;
        int kind, direction;
    };
    const char* const knobs[8] = { "FX1 Wet", "FX1 K2", "FX1 K3", "FX1 K4", "FX2 Wet", "FX2 K2", "FX2 K3", "FX2 K4" };
    std::vector<Port> voicePorts { { "midiIn", "Midi In", P::midi, P::input }, { "audioOut", "Audio Out", P::audio, P::output },
                                   { "bypassOut", "Bypass Out", P::audio, P::output } };
    std::vector<Port> fxPorts { { "busIn", "Voice In", P::audio, P::input }, { "bypassIn", "Bypass In", P::audio, P::input } };
    // These vectors own the text that the modulation ports point to.
    std::vector<std::string> modIds, modNames;
    for (int k = 0; k < 8; ++k)
    {
        modIds.push_back ("modFx" + std::to_string (k));
        modNames.push_back (std::string ("Mod ") + knobs[k]);
    }
    // A second loop, because the pointers may only be taken once both vectors have stopped
    // growing: a push_back that reallocates moves the strings, and a short string's characters can
    // move with it.
    for (int k = 0; k < 8; ++k)
    {
        voicePorts.push_back ({ modIds[(size_t) k].c_str(), modNames[(size_t) k].c_str(), P::control, P::output });
        fxPorts.push_back ({ modIds[(size_t) k].c_str(), modNames[(size_t) k].c_str(), P::control, P::input });
    }
    fxPorts.push_back ({ "audioOut", "Audio Out", P::audio, P::output });
    // Only the first entry names std::pair; the braced one after it takes its type from there.
    for (const auto& [info, ports] : { std::pair { &voice, &voicePorts }, { &fx, &fxPorts } })
    {
        // Stops before the indexing below could run past the shorter list.
        ASSERT_EQ (info->ports.size(), ports->size()) << info->id;
        for (size_t i = 0; i < ports->size(); ++i)
        {
            const auto& got = info->ports[i];
            const auto& want = (*ports)[i];
            SCOPED_TRACE (info->id + " port " + juce::String ((int) i));
            EXPECT_EQ (got.id, want.id);
            EXPECT_EQ (got.name, want.name);
            EXPECT_EQ (got.kind, want.kind);
            EXPECT_EQ (got.direction, want.direction);
            EXPECT_FALSE (got.hidden);
            EXPECT_FALSE (got.unipolar);
        }
    }

    // A lambda that returns a value cannot use ASSERT, so an unknown id is recorded with
    // ADD_FAILURE and -1 is returned to carry on.
    auto defaultOf = [] (const ModuleInfo& info, const juce::String& id) {
        for (const auto& p : info.params)
            if (p.id == id)
                return p.defaultValue;
        ADD_FAILURE() << id;
        return -1.0f;
    };
    // A default-constructed Patch supplies the expected knob defaults, so k9 and k11 follow the
    // sound's own defaults instead of repeating their numbers.
    const Patch sound;
    for (const auto& [id, expected] : { std::pair { "wt1", 2.0f }, { "wt3", 2.0f }, { "fbPos", 4.0f }, { "i1Pos", 3.0f },
                                        { "i2Pos", 7.0f }, { "mod8Type", 1.0f }, { "mod5Type", 0.0f }, { "osc2On", 1.0f },
                                        { "uniPitchOn", 0.0f }, { "uniPanOn", 0.0f }, { "voices", 16.0f }, { "unison", 1.0f },
                                        { "k11", sound.knobs[11] }, { "k9", sound.knobs[9] } })
        EXPECT_EQ (defaultOf (voice, id), expected) << id;
    EXPECT_EQ (defaultOf (fx, "fx1On"), 1.0f);
    EXPECT_EQ (defaultOf (fx, "eqOn"), 0.0f);

    // Every menu takes two cells of its row, every switch and knob one.
    for (const auto* info : { &voice, &fx })
        for (const auto& p : info->params)
        {
            // A switch is also a choice by type and is told apart by its exact options. A choice
            // of Off and On therefore expects 1 cell, a choice with other options 2, and a plain
            // knob 1.
            const bool isSwitch = p.options == juce::StringArray { "Off", "On" };
            EXPECT_EQ (p.rowSpan, p.type == ParamInfo::choice && ! isSwitch ? 2 : 1) << p.id;
        }

    // Every parameter drives an engine parameter of the same id.
    StormholdProcessor engine;
    for (const auto* info : { &voice, &fx })
        for (const auto& p : info->params)
            EXPECT_NE (brimvale::plugins::kit::findPluginParameter (engine, p.id), nullptr) << p.id;
}

// Sends a single-sample impulse and looks for it at sample 32: the module gathers one block of
// input and plays the result during the next.
TEST (StormholdStage, EffectsModuleLagsOneBlockAndReportsNoLatency)
{
    auto fx = makeStage<StormholdEffectsModule> ("plugin.stormhold.effects");
    ASSERT_NE (fx, nullptr);
    // The block each stage waits for is not counted as latency.
    EXPECT_EQ (fx->getLatencySamples(), 0);
    // With both effects off, no echo or tail can rise above the impulse and move the peak that is
    // searched for below.
    setKnob (*fx, "fx1On", 0.0f);
    setKnob (*fx, "fx2On", 0.0f);
    Frames f (*fx->info);
    const int busIn = fx->info->getInputIndex ("busIn"), audioOut = fx->info->getOutputIndex ("audioOut");
    std::vector<float> out;
    for (int n = 0; n < 128; ++n)
    {
        f.in[(size_t) busIn] = n == 0 ? StereoFrame { 1.0f, 1.0f } : StereoFrame {};
        fx->process (f.in.data(), f.out.data());
        out.push_back (f.out[(size_t) audioOut].left);
    }
    // The strict comparison keeps the earliest of equal peaks. Complete silence leaves the index
    // at 0, which fails the check for 32.
    size_t loudest = 0;
    for (size_t i = 0; i < out.size(); ++i)
        if (std::abs (out[i]) > std::abs (out[loudest]))
            loudest = i;
    EXPECT_EQ (loudest, 32u);
    EXPECT_GT (std::abs (out[32]), 0.1f);
    EXPECT_EQ (peakOf (out, 0, 32), 0.0f);

    auto voice = makeStage<StormholdVoiceModule> ("plugin.stormhold.voice");
    ASSERT_NE (voice, nullptr);
    EXPECT_EQ (voice->getLatencySamples(), 0);
}

// A lone voice module gives the dry voices: the engine's voice part, heard
// one 32-sample block after the module took the note, at the offset the
// note had in its block.
TEST (StormholdStage, TheVoiceModulePlaysTheDryVoicesOneBlockLaterAtTheirOffset)
{
    // An offset of 5 lies inside a block, so a note moved to the block's start would show. The
    // release at 5 + 2400 = 2405 is again 5 samples into its block, as 2405 = 75 * 32 + 5.
    constexpr int offset = 5, held = 2400, total = 4800;
    ProcessorRig reference;
    // Makes the whole processor give its voice part alone, the signal the voice module should
    // match.
    reference->renderMode = 1;
    reference.settle();
    const auto dry = reference.run (total, [] (int start, juce::MidiBuffer& midi) {
        if (start == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), offset);
        // True for one block only: the one starting at 2400, where the event gets position 2405 -
        // 2400 = 5. MIDI positions count from the start of the block, hence the subtraction.
        if (start <= offset + held && offset + held < start + 32)
            midi.addEvent (juce::MidiMessage::noteOff (1, 57), offset + held - start);
    });
    // Two silent signals would agree perfectly, so the reference must be heard before the
    // comparison means anything.
    ASSERT_GT (peakOf (dry.left), 0.01f);
    EXPECT_EQ (peakOf (dry.left, 0, offset), 0.0f) << "nothing before the note's offset";

    auto voice = makeStage<StormholdVoiceModule> ("plugin.stormhold.voice");
    ASSERT_NE (voice, nullptr);
    Frames f (*voice->info);
    const int audioOut = voice->info->getOutputIndex ("audioOut");
    // One block sends the knobs; the engine then takes its tables.
    for (int n = 0; n < 32; ++n)
        voice->process (f.in.data(), f.out.data());
    // The timer is called by hand, on both sides of the wait: the first tick sets off the table
    // builds for the new knobs, and the second hands the finished tables to the engine.
    voice->getEngine()->timerCallback();
    ASSERT_TRUE (voice->getEngine()->waitForTableBuilds (brimvale::test::stoppedWorkerGuardMs));
    voice->getEngine()->timerCallback();

    std::vector<float> left, right;
    // The extra 32 samples give the last reference sample its delayed counterpart. The warm-up was
    // exactly one block, so n = 0 falls on a block boundary again and the offset keeps its
    // meaning.
    for (int n = 0; n < total + 32; ++n)
    {
        // handleMidi gets no sample position here; the call's place before this sample's process
        // call is what sets the note's time.
        if (n == offset)
            voice->handleMidi (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100));
        if (n == offset + held)
            voice->handleMidi (juce::MidiMessage::noteOff (1, 57));
        voice->process (f.in.data(), f.out.data());
        left.push_back (f.out[(size_t) audioOut].left);
        right.push_back (f.out[(size_t) audioOut].right);
    }
    EXPECT_EQ (peakOf (left, 0, 32), 0.0f);
    float worst = 0.0f;
    for (int n = 0; n < total; ++n)
        worst = std::max ({ worst, std::abs (left[(size_t) (n + 32)] - dry.left[(size_t) n]),
                            std::abs (right[(size_t) (n + 32)] - dry.right[(size_t) n]) });
    EXPECT_LT (worst, 1.0e-5f);
}

// Each case holds its input for a full block, so the mean equals the input and the expected value
// shows what follows: 3 becomes 1, -2 becomes -1 and NaN becomes 0. The case with 0.7 on the right
// expects 0, since only the left channel counts.
TEST (StormholdStage, EffectKnobModulationIsTheBlockMeanClamped)
{
    auto fx = makeStage<StormholdEffectsModule> ("plugin.stormhold.effects");
    ASSERT_NE (fx, nullptr);
    Frames f (*fx->info);
    const int mod0 = fx->info->getInputIndex ("modFx0");
    for (const auto& [left, right, handed] : { std::tuple { 0.5f, 0.5f, 0.5f }, { 3.0f, 3.0f, 1.0f }, { -2.0f, -2.0f, -1.0f },
                                               { 0.0f, 0.7f, 0.0f }, { std::nanf (""), 0.0f, 0.0f } })
    {
        // Exactly one block, so the engine has just received this case's values when they are read
        // below.
        for (int n = 0; n < 32; ++n)
        {
            f.in[(size_t) mod0] = { left, right };
            // Relies on the eight modulation inputs lying next to each other in order. The
            // opposite sign shows that inputs 0 and 4 are not mixed up.
            f.in[(size_t) mod0 + 4] = { -left, 0.0f };
            fx->process (f.in.data(), f.out.data());
        }
        EXPECT_EQ (fx->getEngine()->fxModulation[0], handed) << left << " " << right;
        // left == left is false only for NaN, where 0 is expected. For -2 the negated input is 2
        // and is limited to 1.
        EXPECT_EQ (fx->getEngine()->fxModulation[4], left == left ? juce::jlimit (-1.0f, 1.0f, -left) : 0.0f);
    }
}

TEST (StormholdStage, HostileExtraStateChangesNothing)
{
    auto voice = makeStage<StormholdVoiceModule> ("plugin.stormhold.voice");
    ASSERT_NE (voice, nullptr);
    // Starts from a factory sound, so that a failed restore which fell back to a default sound
    // would change the saved state.
    voice->getEngine()->loadFactorySound (4);
    const auto before = voice->saveExtraState();
    // JUCE's text form is a byte count, a dot and the data. These cases give a negative or huge
    // count, a count that the data does not match, or no count at all. The module is not reset
    // between them, so each must leave the state as it was.
    for (const char* text : { "-1.AAAA", "2000000000.A", "", "@@@@", "12.", "4.////", "9999999999999999999.AAAA" })
    {
        voice->restoreExtraState (text);
        EXPECT_EQ (voice->saveExtraState(), before) << text;
    }

    // A valid state moves the sound, and the module's knobs win again.
    StormholdProcessor other;
    other.loadFactorySound (9);
    juce::MemoryBlock state;
    other.getStateInformation (state);
    // Set before the restore on purpose: the state brings its own value for this knob, and the
    // next block must send the module's value over it.
    setKnob (*voice, "k11", 0.125f);
    voice->restoreExtraState (state.toBase64Encoding());
    EXPECT_EQ (voice->getEngine()->currentSound.name, other.currentSound.name);
    Frames f (*voice->info);
    for (int n = 0; n < 32; ++n)
        voice->process (f.in.data(), f.out.data());
    // 0.125 has an exact float form, so plain equality holds.
    EXPECT_EQ (voice->getEngine()->getParameters()[11]->getValue(), 0.125f);
}

// Two stages of 32 samples each put the pair 64 samples behind the whole instrument, which runs
// voices and effects in one engine.
TEST (StormholdStage, ThePairPlaysTheWholeInstrumentTwoBlocksLater)
{
    auto voice = makeStage<StormholdVoiceModule> ("plugin.stormhold.voice");
    auto fx = makeStage<StormholdEffectsModule> ("plugin.stormhold.effects");
    ASSERT_TRUE (voice != nullptr && fx != nullptr);
    ProcessorRig whole;
    // One sound in all three, with effects and a bypass send so that every
    // cable carries something.
    auto sound = whole->captureSound();
    sound.fxType = { 1, 9 };
    sound.knobs[knob::fx1DryWet] = 0.4f;
    sound.knobs[knob::bypassAmount] = 0.3f;
    whole->setSound (sound);
    whole->fallbackBpm = 120.0; // the modules' tempo when no host plays

    juce::MemoryBlock state;
    whole->getStateInformation (state);
    Frames fv (*voice->info), ff (*fx->info);
    // Both pointers are cast to the shared base, as the elements of a braced list must have one
    // type.
    for (StormholdStageModule* m : { (StormholdStageModule*) voice.get(), (StormholdStageModule*) fx.get() })
    {
        m->restoreExtraState (state.toBase64Encoding());
        // Restoring the state changes the engine but the module's knobs win at the next block.
        // Without reading every engine value back into the knobs, that block would replace the
        // restored sound's values with the module's defaults.
        for (const auto& p : m->info->params)
            m->knobs[(size_t) m->findParamIndex (p.id)]
                = brimvale::plugins::getPluginParamValue (*m->getEngine(), p.id, m->knobs[(size_t) m->findParamIndex (p.id)]);
    }
    // One block sends the knobs; the engines then take their sound and tables
    // as their timers would.
    for (int n = 0; n < 32; ++n)
    {
        voice->process (fv.in.data(), fv.out.data());
        fx->process (ff.in.data(), ff.out.data());
    }
    for (StormholdStageModule* m : { (StormholdStageModule*) voice.get(), (StormholdStageModule*) fx.get() })
    {
        m->getEngine()->timerCallback();
        ASSERT_TRUE (m->getEngine()->waitForTableBuilds (brimvale::test::stoppedWorkerGuardMs));
        m->getEngine()->timerCallback();
    }
    whole.settle();
    // The effects engine has run two blocks of silence before the note
    // reaches it (the warm-up and the voice module's lag): its reverb and
    // chorus lines have moved on by as much.
    whole.run (64);

    const int total = 4800;
    const auto reference = whole.playNote (57, 2400, total);

    const auto& vi = *voice->info;
    const auto& fi = *fx->info;
    std::vector<float> left;
    // 64 more samples than the reference, so that its last sample still has a partner after the
    // shift.
    for (int n = 0; n < total + 64; ++n)
    {
        if (n == 0)
            voice->handleMidi (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100));
        if (n == 2400)
            voice->handleMidi (juce::MidiMessage::noteOff (1, 57));
        // The voice runs first and its frames are copied over before the effects run for the same
        // sample. In the reverse order the cables would add a sample of delay and the shift would
        // no longer be 64.
        voice->process (fv.in.data(), fv.out.data());
        ff.in[(size_t) fi.getInputIndex ("busIn")] = fv.out[(size_t) vi.getOutputIndex ("audioOut")];
        ff.in[(size_t) fi.getInputIndex ("bypassIn")] = fv.out[(size_t) vi.getOutputIndex ("bypassOut")];
        // The voice engine hands on the modulation of the effect knobs as signals; both ends use
        // the same port ids.
        for (int k = 0; k < 8; ++k)
            ff.in[(size_t) fi.getInputIndex (modFxPortId (k))] = fv.out[(size_t) vi.getOutputIndex (modFxPortId (k))];
        fx->process (ff.in.data(), ff.out.data());
        left.push_back (ff.out[(size_t) fi.getOutputIndex ("audioOut")].left);
    }
    EXPECT_EQ (peakOf (left, 0, 64), 0.0f);
    ASSERT_GT (peakOf (reference.left), 0.01f);
    float worst = 0.0f;
    for (int n = 0; n < total; ++n)
        worst = std::max (worst, std::abs (left[(size_t) (n + 64)] - reference.left[(size_t) n]));
    EXPECT_LT (worst, 1.0e-5f);

}

// Follows a sound from a source processor into two wired modules, then checks the generator's
// lists, its handling of indexes outside them and a save that is loaded again.
TEST (StormholdStage, ExplodedPatchAndRandomPresets)
{
    BrimvaleZuzaderAudioProcessor patch;
    StormholdProcessor source;
    source.loadFactorySound (6);
    // Changed after loading, so the check on k57 below tells a copy of the live sound from a
    // reload of the factory one.
    source.setKnobParameter (knob::masterVolume, 0.65f);
    const auto ports = explodeStormhold (patch, source, { 100, 200 });
    ASSERT_EQ (ports.midiIns.size(), 1u);
    ASSERT_EQ (ports.audioOuts.size(), 1u);
    const int voiceId = ports.midiIns[0].moduleId, fxId = ports.audioOuts[0].moduleId;
    ASSERT_NE (patch.findModule (voiceId), nullptr);
    ASSERT_NE (patch.findModule (fxId), nullptr);
    EXPECT_EQ (patch.findModule (fxId)->x, patch.findModule (voiceId)->x + 1500);
    EXPECT_EQ (patch.findModule (fxId)->y, patch.findModule (voiceId)->y);
    int wires = 0;
    // Counts the cables from voice to effects only: audio, bypass and eight modulations make 10.
    for (const auto& c : patch.cables)
        wires += c.fromModule == voiceId && c.toModule == fxId ? 1 : 0;
    EXPECT_EQ (wires, 10);
    for (const int id : { voiceId, fxId })
    {
        // Both modules are checked, as each has its own engine and needs the sound itself.
        auto* stage = dynamic_cast<StormholdStageModule*> (patch.findModule (id)->module.get());
        ASSERT_NE (stage, nullptr);
        EXPECT_EQ (stage->getEngine()->currentSound.name, source.currentSound.name);
    }
    auto& fxModule = *patch.findModule (fxId)->module;
    EXPECT_NEAR (fxModule.knobs[(size_t) fxModule.findParamIndex ("k57")], 0.65f, 1.0e-6);

    const auto* generator = brimvale::plugins::randompreset::findPresetGenerator ("stormhold");
    ASSERT_NE (generator, nullptr);
    const auto lists = generator->lists();
    // The 37 kinds end at index 36, while the 36 headings end at 35, so the last kind has no
    // heading entry of its own.
    EXPECT_EQ (lists.kinds.size(), 37);
    EXPECT_EQ (lists.kinds[36], "Super Random");
    EXPECT_EQ (lists.kindHeadings[0], "Bass");
    EXPECT_EQ (lists.kindHeadings[34], "");
    EXPECT_EQ (lists.kindHeadings.size(), 36);
    // The kinds a user reads in the menu, with the headings above them.
    const std::tuple<int, const char*, const char*> kinds[] {
        { 0, "Sub Bass", "Bass" },        { 6, "Acid Line", "" },       { 7, "Mono Lead", "Lead" },
        { 14, "Deep Pad", "Pad" },        { 22, "Keys", "Keys & Plucks" }, { 27, "Sequence", "Rhythm & FX" },
        { 31, "Sweep & Riser", "" },      { 32, "Fernhollow", "" },     { 33, "Sound FX", "" },
        { 34, "Dub Techno Chord", "" },   { 35, "Anything", "Other" },
    };
    // An empty heading means that the group above goes on: Acid Line at 6 still belongs to Bass,
    // which starts at 0.
    for (const auto& [index, name, heading] : kinds)
    {
        EXPECT_EQ (lists.kinds[index], name) << index;
        EXPECT_EQ (lists.kindHeadings[index], heading) << index;
    }
    int headings = 0;
    for (const auto& h : lists.kindHeadings)
        headings += h.isNotEmpty() ? 1 : 0;
    // Bass, Lead, Pad, Keys & Plucks, Rhythm & FX and Other; a heading set at any further index
    // would raise the count.
    EXPECT_EQ (headings, 6);
    EXPECT_EQ (lists.defaultKind, 35);
    EXPECT_EQ (lists.genres.size(), 12);
    EXPECT_TRUE (lists.engines.isEmpty());

    StormholdProcessor p;
    // Kind 99 lies past the end of the list and must still give a sound, one whose name starts
    // with Wild.
    EXPECT_TRUE (generator->roll (p, 99, 3, 0, 1).startsWith ("Wild "));
    // Both indexes are out of range and are clamped: kind -3 to 0, and genre 40 to 11, the last of
    // the 12.
    EXPECT_FALSE (generator->roll (p, -3, 40, 0, 1).isEmpty());
    EXPECT_EQ (p.genType, 0);
    EXPECT_EQ (p.genGenre, 11);
    juce::MemoryBlock image;
    // Saving also renames the sound in the processor. The image is then read by a fresh processor,
    // so the name can only have come from the bytes.
    ASSERT_TRUE (generator->save (p, "Named", image));
    EXPECT_EQ (p.currentSound.name, "Named");
    StormholdProcessor reader;
    juce::String error;
    ASSERT_TRUE (reader.loadPresetFromBytes (image, {}, error)) << error;
    EXPECT_EQ (reader.currentSound.name, "Named");

    // Another kind of AudioProcessor is refused without a crash: an empty name from roll and false
    // from save.
    juce::AudioProcessorGraph notStormhold;
    EXPECT_TRUE (generator->roll (notStormhold, 0, 0, 0, 1).isEmpty());
    EXPECT_FALSE (generator->save (notStormhold, "x", image));
}
