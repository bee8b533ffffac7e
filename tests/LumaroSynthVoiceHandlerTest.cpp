// The synthesizer's voice handler: its published names, the newest-voice
// status values, the amplitude envelope as voice killer, and a link from
// one of its LFOs through the modulation bank.

#include "hosted/lumaro/engine/SynthVoiceHandler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace brvl_lumaro::rozoz;

namespace
{
// Shared fixture: a handler with eight-voice polyphony at 48 kHz, initialised and ready for notes.
// The values are declared before the handler because its constructor takes the tempo output.
// Members are destroyed in reverse order, so the handler also goes before the outputs plugged into
// it.
struct SynthRig
{
    cr::Value tempo { 2.0f }, polyphony { 8.0f }, priority { 4.0f }, override_ { 0.0f };
    SynthVoiceHandler handler { tempo.output() };

    SynthRig()
    {
        handler.plug (polyphony.output(), VoiceHandler::kPolyphony);
        handler.plug (priority.output(), VoiceHandler::kVoicePriority);
        handler.plug (override_.output(), VoiceHandler::kVoiceOverride);
        handler.setSampleRate (48000);
        handler.init();
    }
    // Reads one lane of a status value as the last processed block left it. The lookup result is
    // dereferenced unchecked, so the name must be one the handler publishes.
    float status (const std::string& name, int lane = 0) const { return handler.getStatusOutput (name)->value()[lane]; }
    // One block is 128 samples, about 2.7 ms at 48 kHz, so the block counts in the tests stand for
    // lengths of time.
    void blocks (int count) { for (int b = 0; b < count; ++b) handler.process (128); }
};
} // namespace

TEST (LumaroSynthVoiceHandler, PublishesItsSourcesControlsAndStatusValues)
{
    SynthRig rig;
    // Numbered families are sampled by their first and last member, so a family that is too short
    // fails here.
    for (const char* source : { "lfo_1", "lfo_8", "env_1", "env_6", "random_1", "random_4", "random", "stereo", "note",
                                "note_in_octave", "aftertouch", "velocity", "slide", "lift", "mod_wheel", "pitch_wheel",
                                "macro_control_1", "macro_control_4" })
    {
        EXPECT_NE (rig.handler.getModulationSource (source), nullptr) << source;
        EXPECT_NE (rig.handler.getStatusOutput (source), nullptr) << source;
    }
    // Looking names up with count() leaves the map unchanged, whereas operator[] would insert a
    // missing name and hide the failure.
    const ControlMap controls = rig.handler.getControls();
    for (const char* control : { "portamento_time", "portamento_force", "pitch_bend_range", "voice_tune", "velocity_track",
                                 "voice_amplitude", "modulation_1_amount", "modulation_64_power", "modulation_64_bypass",
                                 "lfo_3_sync_type", "random_2_style", "env_6_release" })
        EXPECT_EQ (controls.count (control), 1u) << control;
    for (const char* status : { "lfo_5_phase", "lfo_5_frequency", "env_2_phase", "num_voices", "modulation_source_64",
                                "modulation_amount_1" })
        EXPECT_NE (rig.handler.getStatusOutput (status), nullptr) << status;
    EXPECT_EQ (rig.handler.getModulationBank().size(), 64u);
}

TEST (LumaroSynthVoiceHandler, StatusShowsTheNewestVoiceOrTheNoVoiceMarker)
{
    SynthRig rig;
    rig.blocks (1);
    EXPECT_EQ (rig.status ("env_1"), SynthVoiceHandler::kNoVoiceMarker);
    EXPECT_EQ (rig.status ("velocity", 3), SynthVoiceHandler::kNoVoiceMarker);

    // The two notes differ in key and velocity, so the checks below can tell the newer voice's
    // values from the older one's.
    rig.handler.noteOn (60, 0.25f, 0, 0);
    rig.blocks (2);
    rig.handler.noteOn (72, 0.75f, 0, 0);
    rig.blocks (2);
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_NEAR (rig.status ("velocity", lane), 0.75f, 1e-6f) << "both halves show the newest voice";
    // Unlike velocity, this source differs between neighbouring lanes: 1 in lane 0 and 0 in lane
    // 1.
    EXPECT_FLOAT_EQ (rig.status ("stereo", 0), 1.0f);
    EXPECT_FLOAT_EQ (rig.status ("stereo", 1), 0.0f);
    EXPECT_FLOAT_EQ (rig.status ("num_voices"), 2.0f);
    EXPECT_GT (rig.status ("env_1"), 0.0f);
    // The note status is scaled to the 0 to 1 range by dividing by 127, so key 72 reads about
    // 0.567.
    EXPECT_NEAR (rig.status ("note"), 72.0f / 127.0f, 1e-4f);

    // The amplitude envelope frees the voices once their release has died away.
    rig.handler.noteOff (60, 0.0f, 0, 0);
    rig.handler.noteOff (72, 0.0f, 0, 0);
    // 2000 blocks are 256000 samples, about 5.3 seconds, which leaves the release time to finish.
    rig.blocks (2000);
    EXPECT_EQ (rig.handler.getNumActiveVoices(), 0);
    EXPECT_EQ (rig.status ("env_1"), SynthVoiceHandler::kNoVoiceMarker);
}

TEST (LumaroSynthVoiceHandler, AmplitudeEnvelopeStaysOnAndIsNeverSummed)
{
    SynthRig rig;
    // Switching off env_1 by name and then switching off the optional modulators must both leave
    // it running, since it decides when a voice ends.
    rig.handler.disableSourceOwner ("env_1");
    rig.handler.disableOptionalModulators();
    // Goes from a source output to the module that owns it and on to that module's router, which
    // holds the enabled state.
    auto module = [&] (const char* name) { return rig.handler.getModulationSource (name)->owner->getRouter(); };
    EXPECT_TRUE (module ("env_1")->isEnabled());
    EXPECT_FALSE (module ("lfo_1")->isEnabled());
    EXPECT_FALSE (module ("env_2")->isEnabled());
    EXPECT_FALSE (module ("random_3")->isEnabled());
    EXPECT_FALSE (rig.handler.shouldAccumulate (rig.handler.getModulationSource ("env_1")));
    EXPECT_TRUE (rig.handler.shouldAccumulate (rig.handler.getAmplitude()));

    rig.handler.noteOn (64, 1.0f, 0, 0);
    rig.blocks (4);
    EXPECT_EQ (rig.handler.getNumActiveVoices(), 1) << "the disabled modulators do not stop the voice";
}

TEST (LumaroSynthVoiceHandler, BankLinksAnLfoToAPerVoiceControl)
{
    SynthRig rig;
    auto& bank = rig.handler.getModulationBank();
    // Control names count from 1 and bank slots from 0, so modulation_1_amount belongs to bank[0],
    // used below.
    rig.handler.getControls()["modulation_1_amount"]->set (1.0f);
    rig.handler.getControls()["lfo_1_frequency"]->set (3.0f);
    // A link carries both the mono and the poly destination of the control, with a switch for
    // each.
    modulation_change change;
    change.source = rig.handler.getModulationSource ("lfo_1");
    change.monoDestination = rig.handler.getMonoModulationDestination ("voice_tune");
    change.polyDestination = rig.handler.getPolyModulationDestination ("voice_tune");
    change.monoSwitch = rig.handler.getMonoModulationSwitch ("voice_tune");
    change.polySwitch = rig.handler.getPolyModulationSwitch ("voice_tune");
    change.destinationScale = 1.0f;
    change.processor = bank[0]->processor.get();
    ASSERT_NE (change.polyDestination, nullptr);

    rig.handler.noteOn (60, 1.0f, 0, 0);
    rig.blocks (2);
    // Two views of the same modulation: the per-voice total at the destination, and the readout
    // collected under the control's name.
    const Output* total = change.polyDestination->output (0);
    const Output* shown = rig.handler.collectPolyModulationTotals()["voice_tune"];
    ASSERT_NE (shown, nullptr);
    EXPECT_FALSE (rig.handler.isLastVoiceOutputEnabled (total));
    ModulationLinks links (&rig.handler);
    links.connect (change);
    rig.handler.addModulationProcessor (change.processor);
    EXPECT_TRUE (rig.handler.isLastVoiceOutputEnabled (total)) << "the link shows the newest voice's modulation";
    float lo = 1e9f, hi = -1e9f, shownRange = 0.0f;
    // 200 blocks last about 0.53 seconds, or 1.6 cycles at 3 Hz, so the LFO passes through its
    // whole range while lo and hi are tracked.
    for (int b = 0; b < 200; ++b)
    {
        rig.blocks (1);
        const float note = rig.status ("note") * 127.0f;
        lo = std::min (lo, note);
        hi = std::max (hi, note);
        shownRange = std::max (shownRange, std::abs (shown->buffer[0][0]));
        ASSERT_TRUE (std::isfinite (rig.status ("modulation_amount_1")));
    }
    EXPECT_GT (hi - lo, 0.1f) << "the LFO moves the voice's tuning";
    // Full amount at a scale of 1 may raise key 60 by at most one semitone, to 61, plus a small
    // tolerance.
    EXPECT_LT (hi, 61.01f);
    EXPECT_GT (shownRange, 0.1f);

    links.disconnect (change);
    rig.handler.removeModulationProcessor (change.processor);
    EXPECT_EQ (change.polySwitch->selectedIndex(), 0);
    EXPECT_FALSE (rig.handler.isLastVoiceOutputEnabled (total));
    // With the link gone, the held voice must settle back on its plain key, 60.
    rig.blocks (2);
    EXPECT_NEAR (rig.status ("note") * 127.0f, 60.0f, 1e-3f);
}

TEST (LumaroSynthVoiceHandler, NoteTriggerFollowsLegatoAndHeldKeys)
{
    SynthRig rig;
    rig.polyphony.set (1.0f);
    rig.blocks (1);
    // The same output is read throughout: noteOn and noteOff write to it at once, and processing a
    // block clears its mask. Each check therefore has to come before the next block.
    const Output* trigger = rig.handler.getNoteTrigger();
    rig.handler.setLegato (true);
    rig.handler.noteOn (60, 1.0f, 5, 0);
    EXPECT_TRUE (trigger->triggerMask.any()) << "the first key always triggers";
    EXPECT_FLOAT_EQ (trigger->triggerValue[0], 60.0f);
    EXPECT_EQ (trigger->triggerOffset[3], 5);
    rig.blocks (1);
    EXPECT_FALSE (trigger->triggerMask.any()) << "cleared after the block";
    rig.handler.noteOn (62, 1.0f, 0, 0);
    EXPECT_FALSE (trigger->triggerMask.any()) << "legato with every voice held: no trigger";
    rig.blocks (1);
    // Key 60 is still down, so this release falls back to it, and under legato that stays silent.
    rig.handler.noteOff (62, 0.0f, 0, 0);
    EXPECT_FALSE (trigger->triggerMask.any());
    rig.blocks (1);

    rig.handler.setLegato (false);
    rig.handler.noteOn (64, 1.0f, 0, 0);
    EXPECT_FLOAT_EQ (trigger->triggerValue[2], 64.0f) << "without legato every key triggers";
    rig.blocks (1);
    // The offset of 3 differs from the 0 passed with the preceding noteOn, so finding it below
    // shows that the release itself wrote the trigger. The value is the released key, 64, not the
    // held 60.
    rig.handler.noteOff (64, 0.0f, 3, 0);
    EXPECT_FLOAT_EQ (trigger->triggerValue[0], 64.0f) << "releasing the playing key over a held one triggers";
    EXPECT_EQ (trigger->triggerOffset[0], 3);
}
