// The canvas module types: descriptors walked from the registry, the route
// table's effect on the private processor, and the conversion of a hosted
// Tollbell into a bank module.
#include "hosted/tollbell/TollbellModules.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "engine/NoteNames.h"
#include "hosted/tollbell/TollbellParameters.h"
#include "hosted/tollbell/TollbellProcessor.h"
#include "hosting/PatchPlacer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <utility>

using namespace brvl_tollbell;

namespace
{
// Matches by id prefix, so one search finds both "fx.tollbell" and "fx.tollbell5". The pointers
// refer to the registry's own entries; nothing is copied and the caller owns nothing.
std::vector<const ModuleTypeEntry*> tollbellTypes()
{
    std::vector<const ModuleTypeEntry*> found;
    for (const auto& entry : getModuleRegistry())
        if (entry.info.id.startsWith ("fx.tollbell"))
            found.push_back (&entry);
    return found;
}

// Holds one module made through the registry together with a view of the processor inside it. The
// usual order in a test is to set knobs, run block() so that the routes write to the processor,
// then read with value().
struct ModuleRig
{
    explicit ModuleRig (const juce::String& typeId)
    {
        auto made = createModule (getModuleRegistry(), typeId);
        // The cast only looks at the object that made still owns. Once it succeeds, made has to
        // let go, or both smart pointers would delete the same module.
        module.reset (dynamic_cast<TollbellKnobsModule*> (made.get()));
        if (module != nullptr)
            made.release();
        module->prepare (48000.0);
        tollbell = dynamic_cast<TollbellAudioProcessor*> (module->getProcessor());
    }

    // Takes the value in the knob's own units, not 0 to 1. The processor's parameters follow when
    // the next block runs the routes.
    void knob (const juce::String& id, float value) { module->setParameter (id, value); }

    // One whole 32-sample block, so the routes run once.
    float block (float input = 0.0f)
    {
        float peak = 0.0f;
        // process() handles one frame per call, so a whole block takes blockSize calls. Only the
        // first input carries the signal, the same on both sides.
        for (int i = 0; i < brimvale::plugins::kit::InstanceModule::blockSize; ++i)
        {
            StereoFrame in[3] = { { input, input }, {}, {} }, out[1];
            module->process (in, out);
            EXPECT_TRUE (std::isfinite (out[0].left) && std::isfinite (out[0].right));
            // The peak is taken from the left side alone, although both sides are checked for
            // being finite.
            peak = std::max (peak, std::abs (out[0].left));
        }
        return peak;
    }

    float value (const juce::String& id) const
    {
        // Reads the live atomic in plain units, which shows a route's write straight after the
        // block, before the state tree has it. JUCE returns null for an unknown id, so a misspelt
        // one crashes here instead of failing an expectation.
        return tollbell->getValueTreeState().getRawParameterValue (id)->load();
    }

    std::unique_ptr<TollbellKnobsModule> module;
    // Not owned: it points at the processor the module holds, so it is valid only as long as
    // module is.
    TollbellAudioProcessor* tollbell = nullptr;
};
} // namespace

TEST (TollbellModules, RegistryDescriptorsHoldTheirPortsParametersAndModulation)
{
    const auto types = tollbellTypes();
    ASSERT_EQ (types.size(), 2u);
    for (const auto* entry : types)
    {
        const auto& info = entry->info;
        SCOPED_TRACE (info.id.toStdString());
        // Both cards share 17 parameters and add 3 of their own, which makes 20. The bank then has
        // six for each of seven resonators (on, fine, gain, pan, decay, color) and a pitch for six
        // of them: 20 + 42 + 6 = 68.
        EXPECT_EQ (info.params.size(), info.id == "fx.tollbell" ? 20u : 68u);
        EXPECT_EQ (info.category, effects);
        // Has to stop the test on a mismatch, because the loop below indexes three ports.
        ASSERT_EQ (info.ports.size(), 3u);
        const char* names[] = { "Audio In", "Midi In", "Audio Out" };
        const int kinds[] = { PortInfo::audio, PortInfo::midi, PortInfo::audio };
        const int directions[] = { PortInfo::input, PortInfo::input, PortInfo::output };
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ (info.ports[i].name, names[i]);
            EXPECT_EQ (info.ports[i].kind, kinds[i]);
            EXPECT_EQ (info.ports[i].direction, directions[i]);
        }
        // Collected into a set so that the comparison ignores the order of the parameters and also
        // catches an extra fixed one, not just a missing one.
        std::set<juce::String> fixed;
        for (const auto& p : info.params)
            if (! p.modulatable)
                fixed.insert (p.id);
        EXPECT_EQ (fixed, (std::set<juce::String> { "engine", "oversample" }));
        EXPECT_EQ (info.findParam ("lfoDepth")->visibleIfParam, "engine");
        // Option 2 of "engine" is Crisp, so the depth knob is shown for that engine alone.
        EXPECT_FLOAT_EQ (info.findParam ("lfoDepth")->visibleIfValue, 2.0f);

        auto module = entry->factory();
        ASSERT_NE (dynamic_cast<TollbellKnobsModule*> (module.get()), nullptr);
    }

    const auto* bank = findModuleType (getModuleRegistry(), "fx.tollbell5");
    ASSERT_NE (bank, nullptr);
    EXPECT_EQ (bank->info.name, "Tollbell - Bank");
    EXPECT_EQ (bank->info.ownerId, "tollbell");
    EXPECT_EQ (bank->info.findParam ("pitch1"), nullptr);
    EXPECT_EQ (bank->info.findParam ("note")->defaultValue, 55.0f);
    struct Default
    {
        int n;
        float on, pitch, pan;
    };
    const Default defaults[] = { { 1, 1, -1, 0 },   { 2, 1, 26, -100 }, { 3, 1, 33, 100 }, { 4, 1, 33, -100 },
                                 { 5, 1, 26, 100 }, { 6, 0, 24, -100 }, { 7, 0, 24, 100 } };
    for (const auto& d : defaults)
    {
        const juce::String n (d.n);
        EXPECT_EQ (bank->info.findParam ("on" + n)->defaultValue, d.on) << d.n;
        // Skips resonator I, for which findParam would give the null pointer checked above.
        if (d.pitch >= 0)
        {
            const auto* pitch = bank->info.findParam ("pitch" + n);
            EXPECT_EQ (pitch->defaultValue, d.pitch) << d.n;
            EXPECT_EQ (pitch->options[(int) d.pitch], d.pitch == 24 ? "0" : "+" + juce::String (d.pitch - 24));
        }
        EXPECT_EQ (bank->info.findParam ("pan" + n)->defaultValue, d.pan) << d.n;
        EXPECT_EQ (bank->info.findParam ("decay" + n)->visibleIfParam, "perRes");
    }
    const auto labels = makeSemitoneLabels();
    // From -24 to +24 with both ends and zero makes 49 labels, so the label for a semitone s sits
    // at index s + 24.
    EXPECT_EQ (labels.size(), 49);
    EXPECT_EQ (labels[0], "-24");
    EXPECT_EQ (labels[48], "+24");
}

// Each engine keeps its own parameter set, told apart by an id prefix. After a switch, knobs that
// have not moved must be sent too, since their last values went to the set of the previous engine.
TEST (TollbellModules, EngineSwitchSendsEveryRouteToTheNewSet)
{
    ModuleRig rig ("fx.tollbell5");
    rig.knob ("engine", 1);
    rig.knob ("decay", 33);
    rig.block();
    EXPECT_EQ (rig.tollbell->getEngine(), 1);
    EXPECT_FLOAT_EQ (rig.value ("nat_decay"), 33.0f);

    // A value the processor holds in the Crisp set, different from the knob.
    rig.tollbell->getValueTreeState().getParameter ("crs_decay")->setValueNotifyingHost (0.9f);
    // A parameter whose knob is never touched in this test. It is moved off the knob's default of
    // 0, so reading 0 after the switch proves that the route wrote it.
    rig.tollbell->getValueTreeState().getParameter ("crs_res3_fine")->setValueNotifyingHost (0.1f);
    rig.block();
    rig.knob ("engine", 2);
    rig.knob ("smooth", 40);
    rig.block();
    // block() has already changed the live values; this call is the message thread's half, which
    // tells the listeners and lets the state tree catch up.
    rig.module->announceSentValues();
    EXPECT_EQ (rig.tollbell->getEngine(), 2);
    // The decay knob was last set while Native was playing, so 33 can only be here because the
    // switch sent it again.
    EXPECT_FLOAT_EQ (rig.value ("crs_decay"), 33.0f);
    EXPECT_FLOAT_EQ (rig.value ("crs_res3_fine"), 0.0f);
    EXPECT_FLOAT_EQ (rig.value ("crs_smooth"), 40.0f);
    // 55 is the bank's default note, sent although no knob call ever set it.
    EXPECT_FLOAT_EQ (rig.value ("crs_res1_note"), 55.0f);
    EXPECT_EQ (rig.module->getNumRoutes(), 68);
    EXPECT_EQ (rig.module->getNumPins(), 0);
    // The state tree follows after the announcement, so a save holds it.
    const auto tree = rig.tollbell->getValueTreeState().copyState();
    EXPECT_FLOAT_EQ ((float) tree.getChildWithProperty ("id", "crs_decay").getProperty ("value"), 33.0f);
}

// A change of "engine" on the module runs the processor's own tuning copy:
// the set that played hands its note, pitches and fines to the new set,
// then the module's routes send their values over it. The single resonator
// routes only the first resonator's fine, so the others keep the copy.
TEST (TollbellModules, EngineSwitchOnTheModuleCopiesTheTuningAheadOfTheRoutes)
{
    ModuleRig rig ("fx.tollbell");
    rig.knob ("fine", 12.0f);
    rig.block();
    rig.module->announceSentValues();
    auto& state = rig.tollbell->getValueTreeState();
    state.getParameter ("res3_fine")->setValueNotifyingHost (0.8f);
    state.getParameter ("res2_pitch")->setValueNotifyingHost (0.25f);
    // Moves the target away from 12, so that finding 12 after the switch shows it was written.
    state.getParameter ("nat_res1_fine")->setValueNotifyingHost (0.1f);
    // Read back in plain units, because the setters above take normalised values and the copies
    // are compared in plain ones.
    const float fine3 = rig.value ("res3_fine"), pitch2 = rig.value ("res2_pitch");
    // The copy can only be seen if the two sets differ beforehand; with equal values the
    // expectations after the switch would pass without any copy.
    ASSERT_NE (fine3, rig.value ("nat_res3_fine"));
    ASSERT_NE (pitch2, rig.value ("nat_res2_pitch"));

    rig.knob ("engine", 1);
    rig.block();
    EXPECT_EQ (rig.tollbell->getEngine(), 1);
    EXPECT_FLOAT_EQ (rig.value ("nat_res3_fine"), fine3) << "copied in the block that switched";
    EXPECT_FLOAT_EQ (rig.value ("nat_res2_pitch"), pitch2);
    EXPECT_FLOAT_EQ (rig.value ("nat_res1_fine"), 12.0f) << "the route wins over the copy";
    EXPECT_FLOAT_EQ (rig.value ("nat_res1_note"), rig.value ("res1_note"));
    // The listeners hear it on the message thread; nothing copies again.
    rig.module->announceSentValues();
    rig.block();
    EXPECT_FLOAT_EQ (rig.value ("nat_res3_fine"), fine3);
    EXPECT_FLOAT_EQ (rig.value ("nat_res1_fine"), 12.0f);
    EXPECT_FALSE (rig.tollbell->isTuningCopyPending());
    const auto tree = state.copyState();
    EXPECT_FLOAT_EQ ((float) tree.getChildWithProperty ("id", "nat_res3_fine").getProperty ("value"), fine3);
}

// The module's route and the processor's own tuning copy both write the new set's note. The
// modulation changes in the same block as the engine, so the two sources disagree (69 against 67)
// and the result shows which one won.
TEST (TollbellModules, ModulatedNoteSurvivesAnEngineSwitch)
{
    ModuleRig rig ("fx.tollbell");
    const int note = rig.module->findParamIndex ("note");
    // Modulation is in knob units and is added to the knob, whose default here is 60.
    rig.module->modulation[(size_t) note] = 7.0f; // 60 + 7
    rig.block();
    rig.module->announceSentValues();
    EXPECT_FLOAT_EQ (rig.value ("res1_note"), 67.0f);

    rig.knob ("engine", 3);
    rig.module->modulation[(size_t) note] = 9.0f; // the old set still holds 67
    rig.block();
    // The listeners hear the new engine only now, on the message thread; the
    // routed note must not be overwritten by the old set's note.
    rig.module->announceSentValues();
    // Runs once more after the listeners have heard the switch, so that a late copy of the old
    // note would show up in the reading below.
    rig.block();
    rig.module->announceSentValues();
    EXPECT_FLOAT_EQ (rig.value ("drk_res1_note"), 69.0f);
    EXPECT_EQ (rig.tollbell->getEngine(), 3);

    // The processor knows the module's engine: a later switch elsewhere (the
    // editor's selector) carries the Dark set's tuning, not the Modelled one's.
    auto* engine = rig.tollbell->getValueTreeState().getParameter ("engine");
    // setValueNotifyingHost takes a normalised value, so the engine's index has to be converted
    // first.
    engine->setValueNotifyingHost (engine->convertTo0to1 (1.0f));
    // Dark holds 69 and Modelled still 67, so the number tells which set was the source. No block
    // runs in between: the copy follows directly from the parameter change.
    EXPECT_FLOAT_EQ (rig.value ("nat_res1_note"), 69.0f);
}

// Once a knob's value is sent, a knob held still sends nothing more: a value
// the processor is given from elsewhere (its own editor, a host) stays over
// the following blocks. A knob whose effective value moves sends again.
TEST (TollbellModules, AKnobHeldStillSendsNothingAfterItsFirstSend)
{
    ModuleRig rig ("fx.tollbell5");
    // Each row pairs a knob with the parameter it drives and the value expected there after the
    // route's transform: pitch2 at 30 arrives as 30 - 24 = 6, and filter at 2 arrives as enabled 1
    // and type 2 - 1 = 1. The filter is listed twice because it drives two parameters.
    const struct
    {
        const char* knob;
        float value;
        const char* target; // in the Native set where the route is per-engine
        float sent;
    } routes[] = {
        { "decay", 33.0f, "nat_decay", 33.0f },          { "pitch2", 30.0f, "nat_res2_pitch", 6.0f },
        { "on3", 1.0f, "nat_res3_enabled", 1.0f },       { "filter", 2.0f, "nat_filter_enabled", 1.0f },
        { "filter", 2.0f, "nat_filter_type", 1.0f },     { "dryWet", 40.0f, "drywet", 40.0f },
    };
    rig.knob ("engine", 1);
    for (const auto& r : routes)
        rig.knob (r.knob, r.value);
    rig.block();
    rig.module->announceSentValues();

    auto& state = rig.tollbell->getValueTreeState();
    // Runs parallel to routes, index for index; the last check of this test relies on entry 1
    // being pitch2.
    std::vector<float> outside;
    for (const auto& r : routes)
    {
        ASSERT_FLOAT_EQ (rig.value (r.target), r.sent) << r.target << ": the first block sends";
        // The other end of the parameter's range, set as the processor's
        // editor would.
        auto* parameter = state.getParameter (r.target);
        // Picks the end farther from the present value, so the outside value is sure to differ
        // from the one the route sent.
        parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 1.0f : 0.0f);
        outside.push_back (rig.value (r.target));
        ASSERT_NE (outside.back(), r.sent) << r.target;
    }
    // Announcing between the blocks gives both halves, the audio side and the message side, the
    // chance to send again by mistake.
    for (int b = 0; b < 4; ++b)
    {
        rig.block();
        rig.module->announceSentValues();
    }
    for (size_t i = 0; i < std::size (routes); ++i)
        EXPECT_FLOAT_EQ (rig.value (routes[i].target), outside[i]) << routes[i].target << " was sent again by a still knob";

    // A cable moving the knob's value sends it; the same value held again
    // sends nothing.
    rig.module->modulation[(size_t) rig.module->findParamIndex ("decay")] = 10.0f;
    // The knob stays at 33 and the cable adds 10, so the effective value becomes 43. It is this
    // sum, not the knob's position, that decides whether a route sends.
    rig.block();
    EXPECT_FLOAT_EQ (rig.value ("nat_decay"), 43.0f);
    // Overwrites the target while the sum stays at 43. The next two blocks must leave it alone, as
    // a modulation that holds still counts as no movement.
    state.getParameter ("nat_decay")->setValueNotifyingHost (0.0f);
    const float held = rig.value ("nat_decay");
    rig.block();
    rig.block();
    EXPECT_FLOAT_EQ (rig.value ("nat_decay"), held);
    EXPECT_FLOAT_EQ (rig.value ("nat_res2_pitch"), outside[1]) << "the routes beside it stay still";
}

TEST (TollbellModules, RouteTransformsAndPins)
{
    // When sends is false the transform has nothing to pass on, and out is not compared.
    struct Case
    {
        int transform;
        float in;
        bool sends;
        float out;
    };
    // Semitones subtract 24 from the option index. A switch turns a continuous value into 0 or 1,
    // with the threshold somewhere between 0.4 and 0.6. The filter type is the option less one,
    // because option 0 is "Filter Off"; that option has no type and therefore sends none.
    const Case cases[] = {
        { TollbellKnobsModule::semitones, 0, true, -24 }, { TollbellKnobsModule::semitones, 24, true, 0 },
        { TollbellKnobsModule::semitones, 48, true, 24 }, { TollbellKnobsModule::toSwitch, 0.4f, true, 0 },
        { TollbellKnobsModule::toSwitch, 0.6f, true, 1 }, { TollbellKnobsModule::filterType, 0, false, 0 },
        { TollbellKnobsModule::filterType, 4, true, 3 },  { TollbellKnobsModule::plain, 12.5f, true, 12.5f },
    };
    for (const auto& c : cases)
    {
        float sent = -99.0f;
        EXPECT_EQ (TollbellKnobsModule::transformValue (c.transform, c.in, sent), c.sends)
            << c.transform << " " << c.in;
        if (c.sends)
            EXPECT_FLOAT_EQ (sent, c.out) << c.transform << " " << c.in;
    }

    ModuleRig bank ("fx.tollbell5");
    bank.knob ("filter", 4);
    bank.knob ("pitch2", 0);
    bank.knob ("pitch3", 48);
    bank.block();
    EXPECT_FLOAT_EQ (bank.value ("filter_enabled"), 1.0f);
    EXPECT_FLOAT_EQ (bank.value ("filter_type"), 3.0f);
    EXPECT_FLOAT_EQ (bank.value ("res2_pitch"), -24.0f);
    EXPECT_FLOAT_EQ (bank.value ("res3_pitch"), 24.0f);
    // Switching off clears only the enable parameter. The type keeps its 3, since the type route
    // sends nothing for option 0.
    bank.knob ("filter", 0);
    bank.block();
    EXPECT_FLOAT_EQ (bank.value ("filter_enabled"), 0.0f);
    EXPECT_FLOAT_EQ (bank.value ("filter_type"), 3.0f);

    // Resonator III switched on by a cable alone.
    bank.knob ("on3", 0);
    bank.block();
    EXPECT_FLOAT_EQ (bank.value ("res3_enabled"), 0.0f);
    // Knob 0 plus modulation 0.8 lies above the switch threshold, so the route sends 1.
    bank.module->modulation[(size_t) bank.module->findParamIndex ("on3")] = 0.8f;
    bank.block();
    EXPECT_FLOAT_EQ (bank.value ("res3_enabled"), 1.0f);

    ModuleRig single ("fx.tollbell");
    // Pins are fixed values that the module holds in the processor where it has no knob for them.
    // The bank has none, since its knobs reach all seven resonators.
    EXPECT_EQ (single.module->getNumPins(), 36);
    EXPECT_EQ (single.module->getNumRoutes(), 20);
    single.block();
    // One block must have put the pins in place in all four engine sets, not just the one playing:
    // resonator 1 on, 2 to 7 off, and the shared decay and colour in use.
    for (int engine = 0; engine < 4; ++engine)
    {
        const auto prefix = engineIdPrefix (engine);
        EXPECT_FLOAT_EQ (single.value (prefix + "res1_enabled"), 1.0f);
        EXPECT_FLOAT_EQ (single.value (prefix + "per_res_mode"), 0.0f);
        for (int n = 2; n <= 7; ++n)
            EXPECT_FLOAT_EQ (single.value (prefix + resonatorId (n, "_enabled")), 0.0f) << engine << " " << n;
    }
}

// A restore ends on the message thread by asking for a full resend, while the
// audio thread may be between its look at the engine last applied and the
// update of it. The request must outlive that update: the knobs win over the
// restored values at the next block.
TEST (TollbellModules, ARestoreEndingDuringABlockStillHasTheKnobsSentOnTopOfIt)
{
    // Turns a race between two threads into a fixed order on one thread: the module calls this
    // hook in the middle of its block, and the test's step runs exactly there.
    struct Interleaved : ResonatorSingleModule
    {
        std::function<void()> meanwhile;
        void afterEngineLookedAt() noexcept override
        {
            // Emptying the member before the call makes the step run once, however often the hook
            // is reached. The empty member later proves that it did run.
            if (auto step = std::exchange (meanwhile, nullptr))
                step();
        }
    };
    // Built directly instead of by the registry, because the hook needs the derived type. The
    // descriptor, the knob values and the index tables therefore have to be copied over before
    // prepare().
    Interleaved module;
    {
        // Laid out as the registry lays out a made module.
        const auto made = createModule (getModuleRegistry(), "fx.tollbell");
        ASSERT_NE (made, nullptr);
        module.info = made->info;
        module.knobs = made->knobs;
        module.modulation = made->modulation;
        module.paramMin = made->paramMin;
        module.paramMax = made->paramMax;
        module.stepped = made->stepped;
        module.paramIndexById = made->paramIndexById;
        module.voicesParamIndex = made->voicesParamIndex;
        module.glideParamIndex = made->glideParamIndex;
        module.outTrimParamIndex = made->outTrimParamIndex;
    }
    module.prepare (48000.0);
    auto* tollbell = dynamic_cast<TollbellAudioProcessor*> (module.getProcessor());
    ASSERT_NE (tollbell, nullptr);
    auto& state = tollbell->getValueTreeState();
    auto block = [&] {
        for (int i = 0; i < brimvale::plugins::kit::InstanceModule::blockSize; ++i)
        {
            StereoFrame in[3] = {}, out[1];
            module.process (in, out);
        }
    };
    auto value = [&] (const char* id) { return state.getRawParameterValue (id)->load(); };

    // Brings the module to rest first, with its values sent once, so that a later send can only
    // come from the restore's request.
    module.setParameter ("decay", 50.0f);
    block();
    ASSERT_FLOAT_EQ (value ("decay"), 50.0f);
    // A state whose routed decay and pinned per-resonator mode differ from
    // what the knobs send.
    state.getParameter ("decay")->setValueNotifyingHost (state.getParameter ("decay")->convertTo0to1 (80.0f));
    state.getParameter ("per_res_mode")->setValueNotifyingHost (1.0f);
    const auto saved = module.saveExtraState();
    // Returns the live values to what the knobs send, so that the 80 seen after the next block can
    // come only from the saved state.
    state.getParameter ("decay")->setValueNotifyingHost (state.getParameter ("decay")->convertTo0to1 (50.0f));
    state.getParameter ("per_res_mode")->setValueNotifyingHost (0.0f);

    module.meanwhile = [&] { module.restoreExtraState (saved); };
    // The restore happens inside this block, after the module has looked at the engine. The
    // request is not yet served when the block ends, so the restored 80 is still visible.
    block();
    ASSERT_EQ (module.meanwhile, nullptr) << "the restore ran inside the block";
    EXPECT_FLOAT_EQ (value ("decay"), 80.0f) << "the restored state is in place";
    // No knob has moved since the first send. Only the resend request can bring the 50 back, so
    // losing it would leave 80 here.
    block();
    EXPECT_FLOAT_EQ (value ("decay"), 50.0f) << "the knob is sent on top of the restored state";
    EXPECT_FLOAT_EQ (value ("per_res_mode"), 0.0f) << "and so is the pin";
}

TEST (TollbellModules, ModulesRingTheirNoteAndSaveTheProcessorWithTheRoutedValues)
{
    for (const auto* entry : tollbellTypes())
    {
        SCOPED_TRACE (entry->info.id.toStdString());
        ModuleRig rig (entry->info.id);
        rig.knob ("decay", 90);
        // The fixed seed keeps the noise, and with it the measured peak, the same on every run.
        juce::Random random (93);
        float rung = 0.0f;
        // 200 blocks of 32 samples are 6400 samples, about 0.13 seconds at 48 kHz, of noise
        // between -0.1 and 0.1.
        for (int b = 0; b < 200; ++b)
            rung = std::max (rung, rig.block (random.nextFloat() * 0.2f - 0.1f));
        EXPECT_GT (rung, 0.01f);

        // No announcement was made before this, so the save itself has to include values the
        // routes have written but the listeners have not heard.
        const auto saved = rig.module->saveExtraState();
        ModuleRig reloaded (entry->info.id);
        reloaded.module->restoreExtraState (saved);
        // Read before any block has run, so the 90 comes from the restored state and not from this
        // module's own decay knob, which is still at its default.
        EXPECT_FLOAT_EQ (reloaded.value ("decay"), 90.0f);
        EXPECT_EQ (reloaded.module->saveExtraState(), saved);
    }
}

TEST (TollbellModules, ConversionGivesABankOnTheSourceEngine)
{
    BrimvaleZuzaderAudioProcessor patch;
    TollbellAudioProcessor source;
    // Takes plain units and converts them, so the numbers below read like the processor's own
    // parameter values.
    auto set = [&] (const juce::String& id, float plain) {
        auto* p = source.getValueTreeState().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    };
    // Must come first: changing the engine copies the tuning of the old set into the Dark set, and
    // would overwrite the note and pitches set below if they were already there.
    set ("engine", 3);
    set ("drk_decay", 12);
    set ("drk_res1_note", 64);
    set ("drk_filter_enabled", 1);
    set ("drk_filter_type", 3);
    set ("drk_res2_enabled", 1);
    set ("drk_res2_pitch", -24);
    set ("drk_res3_pitch", 24);
    set ("drk_res4_const", 1);

    const auto ports = tollbellToPatch (patch, source, { 40, 60 });
    ASSERT_EQ (ports.audioOuts.size(), 1u);
    const int id = ports.audioOuts[0].moduleId;
    ASSERT_GE (id, 0);
    EXPECT_EQ (ports.name, "Tollbell");
    EXPECT_EQ (ports.audioIns[0].portId, "audioIn");
    EXPECT_EQ (ports.midiIns[0].portId, "midiIn");
    auto* module = dynamic_cast<TollbellKnobsModule*> (patch.findModule (id)->module.get());
    ASSERT_NE (module, nullptr);
    struct Knob
    {
        const char* id;
        float value;
    };
    // Knob units differ from the source's: filter type 3 becomes option 4, as 0 means off, and
    // pitches -24 and +24 become options 0 and 48. on3 and on5 are 0 although a new bank has them
    // on, because the source has those resonators off.
    const Knob knobs[] = { { "engine", 3 }, { "decay", 12 },     { "note", 64 },   { "filter", 4 }, { "on1", 1 },
                           { "on2", 1 },    { "on3", 0 },        { "on5", 0 },     { "pitch2", 0 }, { "pitch3", 48 },
                           { "center", 1 }, { "lfoRate", 0.5f }, { "lfoDepth", 5 } };
    for (const auto& k : knobs)
        EXPECT_FLOAT_EQ (module->getKnobValue (k.id), k.value) << k.id;

    // The knobs alone do not show that the processor inside agrees; it takes a block for the
    // routes to write to it before its parameters are read.
    module->prepare (48000.0);
    for (int i = 0; i < brimvale::plugins::kit::InstanceModule::blockSize; ++i)
    {
        StereoFrame in[3] = {}, out[1];
        module->process (in, out);
    }
    auto* inside = dynamic_cast<TollbellAudioProcessor*> (module->getProcessor());
    ASSERT_NE (inside, nullptr);
    auto raw = [&] (const char* pid) { return inside->getValueTreeState().getRawParameterValue (pid)->load(); };
    EXPECT_EQ (inside->getEngine(), 3);
    EXPECT_FLOAT_EQ (raw ("drk_decay"), 12.0f);
    EXPECT_FLOAT_EQ (raw ("drk_res2_pitch"), -24.0f);
    EXPECT_FLOAT_EQ (raw ("drk_res4_const"), 1.0f); // unrouted: from the adopted state
    EXPECT_FLOAT_EQ (raw ("drk_res3_enabled"), 0.0f);

    // A default source gives resonator I alone, not the type's own I to V.
    TollbellAudioProcessor plain;
    const auto fresh = tollbellToPatch (patch, plain, { 0, 0 });
    auto* second = patch.findModule (fresh.audioOuts[0].moduleId)->module.get();
    EXPECT_EQ (second->getKnobValue ("on1"), 1.0f);
    // Resonators II to V are the telling ones, since a bank that had kept its own defaults would
    // have them on.
    for (int n = 2; n <= 7; ++n)
        EXPECT_EQ (second->getKnobValue ("on" + juce::String (n)), 0.0f) << n;

    const auto* entry = brimvale::plugins::findPluginEntry ("tollbell");
    ASSERT_NE (entry, nullptr);
    EXPECT_TRUE (entry->patchConverter);
}

//==============================================================================
namespace
{
// One parameter row of a card: what the canvas shows and stores of it.
struct CardRow
{
    // Filled by position with brace lists, so the order of the fields matters to the helpers below
    // and to the rows written out by hand. An empty shownBy means that the row has no condition,
    // and shownAt then has no meaning.
    juce::String id, name;
    int type;
    float min, max, def;
    juce::String unit;
    bool log;
    float step;
    int row, width;
    juce::String shownBy;
    float shownAt;
    bool modulatable;
    juce::StringArray options;
};

// Fixes what the continuous rows have in common: a width of 1, modulation allowed and no options.
CardRow continuousRow (const juce::String& id, const juce::String& name, float min, float max, float def, int row,
                       const juce::String& unit = {}, bool log = false, float step = 0,
                       const juce::String& shownBy = {}, float shownAt = 0)
{
    return { id, name, ParamInfo::continuous, min, max, def, unit, log, step, row, 1, shownBy, shownAt, true, {} };
}

CardRow choiceRow (const juce::String& id, const juce::String& name, const juce::StringArray& options, int def, int row,
                   const juce::String& shownBy = {}, float shownAt = 0, bool modulatable = true)
{
    // The range follows from the options: five filter choices give 0 to 4. Choice rows are two
    // wide.
    return { id,      name,    ParamInfo::choice, 0,      (float) options.size() - 1, (float) def, {}, false, 0, row, 2,
             shownBy, shownAt, modulatable,       options };
}

// The rows that open both cards, in descriptor order. The comparison goes by index, so moving a
// row here shifts all that follow it. Only the default note differs: 60 for the single resonator,
// 55 for the bank.
std::vector<CardRow> sharedRows (int note)
{
    auto noteRow = CardRow { "note", "Note", ParamInfo::stepped, 0, 127, (float) note, {}, false, 1, 0, 1, {},
                             0,      true,   getMidiNoteNames() };
    return {
        choiceRow ("engine", "Engine", { "Modelled", "Native", "Crisp", "Dark" }, 0, 0, {}, 0, false),
        noteRow,
        continuousRow ("decay", "Decay", 0, 100, 75, 0),
        continuousRow ("color", "Color", 0, 100, 45, 0),
        continuousRow ("dryWet", "Dry/Wet", 0, 100, 100, 0, "%"),
        choiceRow ("mode", "Shape", { "Full", "Odd" }, 0, 1),
        choiceRow ("const", "Const", { "Free", "Const" }, 0, 1),
        choiceRow ("filter", "Filter", { "Filter Off", "Lowpass", "Highpass", "Bandpass", "Notch" }, 0, 1),
        continuousRow ("filterFreq", "Filter Hz", 20, 12000, 1000, 1, "Hz", true),
        choiceRow ("wetOnly", "Wet Only", { "Dry + Wet", "Wet Only" }, 0, 2),
        choiceRow ("center", "Center", { "Off", "On" }, 1, 2, "engine", 2),
        choiceRow ("expDecay", "Exp Decay", { "Off", "On" }, 0, 2, "engine", 2),
        choiceRow ("oversample", "2x", { "Off", "On" }, 0, 2, "engine", 2, false),
        continuousRow ("smooth", "Smooth", 0, 100, 0, 3, {}, false, 0, "engine", 2),
        continuousRow ("chorus", "Chorus", 0, 100, 0, 3, {}, false, 0, "engine", 2),
        continuousRow ("lfoRate", "LFO Rate", 0.1f, 5, 0.5f, 3, "Hz", true, 0, "engine", 2),
        continuousRow ("lfoDepth", "LFO Depth", 0, 20, 5, 3, {}, false, 0, "engine", 2),
    };
}

std::vector<CardRow> singleRows()
{
    auto rows = sharedRows (60);
    rows.push_back (continuousRow ("fine", "Fine", -50, 50, 0, 4, "ct"));
    rows.push_back (continuousRow ("resGain", "Gain", -48, 12, 0, 4, "dB"));
    rows.push_back (continuousRow ("pan", "Pan", -100, 100, 0, 4, {}, false, 1));
    return rows;
}

std::vector<CardRow> bankRows()
{
    auto rows = sharedRows (55);
    rows.push_back (continuousRow ("gain", "Gain", -48, 12, 0, 1, "dB"));
    rows.push_back (continuousRow ("width", "Width", 0, 100, 100, 2, "%", false, 1));
    rows.push_back (choiceRow ("perRes", "Per Res", { "Shared", "Per Res" }, 0, 2));
    const char* numerals[] = { "I", "II", "III", "IV", "V", "VI", "VII" };
    const int offsets[] = { 0, 2, 9, 9, 2, 0, 0 };
    const float pans[] = { 0, -100, 100, -100, 100, -100, 100 };
    juce::StringArray semitones;
    // Built here rather than taken from makeSemitoneLabels, so the expectation does not depend on
    // the function that the other test checks.
    for (int s = -24; s <= 24; ++s)
        semitones.add (s > 0 ? "+" + juce::String (s) : juce::String (s));
    for (int n = 1; n <= 7; ++n)
    {
        const juce::String r (numerals[n - 1]), d (n);
        rows.push_back (choiceRow ("on" + d, r, { r + " Off", r + " On" }, n <= 5 ? 1 : 0, n + 3));
        if (n > 1)
            rows.push_back ({ "pitch" + d,
                              r + " Pitch",
                              ParamInfo::stepped,
                              0,
                              48,
                              (float) (24 + offsets[n - 1]),
                              {},
                              false,
                              1,
                              n + 3,
                              1,
                              {},
                              0,
                              true,
                              semitones });
        rows.push_back (continuousRow ("fine" + d, r + " Fine", -50, 50, 0, n + 3, "ct"));
        rows.push_back (continuousRow ("gain" + d, r + " Gain", -48, 12, 0, n + 3, "dB"));
        rows.push_back (continuousRow ("pan" + d, r + " Pan", -100, 100, pans[n - 1], n + 3, {}, false, 1));
        // A resonator's own decay and colour are shown only while "perRes" is at 1, "Per Res";
        // otherwise the bank's shared knobs apply.
        rows.push_back (continuousRow ("decay" + d, r + " Decay", 0, 100, 50, n + 3, {}, false, 0, "perRes", 1));
        rows.push_back (continuousRow ("color" + d, r + " Color", 0, 100, 50, n + 3, {}, false, 0, "perRes", 1));
    }
    return rows;
}
} // namespace

// Both card types against their descriptor tables, row by row, with their
// names, sort orders, colours and descriptions.
TEST (TollbellModules, EveryCardParameterHasItsRow)
{
    struct Type
    {
        const char* id;
        const char* name;
        int sortOrder;
        std::uint32_t colour;
        const char* ownerId;
        std::vector<CardRow> rows;
        const char* descriptionStart;
    };
    const Type types[] = {
        { "fx.tollbell", "Resonator", 9, 0, "", singleRows(),
          "One tuned resonator with everything Tollbell's resonators can do: four engines" },
        { "fx.tollbell5", "Tollbell - Bank", 400, 0xff3fc9a8, "tollbell", bankRows(),
          "Tollbell whole as one module: seven tuned resonators - I at Note" },
    };
    for (const auto& t : types)
    {
        SCOPED_TRACE (t.id);
        const auto* entry = findModuleType (getModuleRegistry(), t.id);
        ASSERT_NE (entry, nullptr);
        const auto& info = entry->info;
        EXPECT_EQ (info.name, t.name);
        EXPECT_EQ (info.sortOrder, t.sortOrder);
        EXPECT_EQ (info.colour, t.colour);
        EXPECT_EQ (info.ownerId, t.ownerId);
        EXPECT_TRUE (info.listed);
        EXPECT_TRUE (info.description.startsWith (t.descriptionStart)) << info.description;
        // The size has to match before the loop, which reads the descriptor at every index of the
        // expected table.
        ASSERT_EQ (info.params.size(), t.rows.size());
        for (size_t k = 0; k < t.rows.size(); ++k)
        {
            const auto& want = t.rows[k];
            const auto& got = info.params[k];
            SCOPED_TRACE (want.id.toStdString());
            EXPECT_EQ (got.id, want.id);
            EXPECT_EQ (got.name, want.name);
            EXPECT_EQ (got.type, want.type);
            EXPECT_EQ (got.min, want.min);
            EXPECT_EQ (got.max, want.max);
            EXPECT_EQ (got.defaultValue, want.def);
            EXPECT_EQ (got.unit, want.unit);
            EXPECT_EQ (got.logarithmic, want.log);
            // The step is compared for continuous parameters only; the step written in choice and
            // stepped rows is not checked against the descriptor.
            if (want.type == ParamInfo::continuous)
                EXPECT_EQ (got.interval, want.step);
            // The names cross over here: a table row is the descriptor's column, and the table's
            // width is its rowSpan.
            EXPECT_EQ (got.column, want.row);
            EXPECT_EQ (got.rowSpan, want.width);
            EXPECT_EQ (got.visibleIfParam, want.shownBy);
            if (want.shownBy.isNotEmpty())
                EXPECT_EQ (got.visibleIfValue, want.shownAt);
            EXPECT_EQ (got.modulatable, want.modulatable);
            EXPECT_EQ (got.options, want.options);
        }
    }
}
