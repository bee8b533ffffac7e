// The modulated value of each modulatable control, as the engine publishes
// it once per block for the editor's meters: the mono total and the newest
// voice's own modulation, with the no-voice marker while nothing plays.

#include "hosted/lumaro/engine/SoundEngine.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brvl_lumaro::rozoz;

namespace
{
// Holds a real engine at 44.1 kHz, driven in blocks of 128 samples. Since readouts are published
// per block, a test has to render after changing a control or a connection before it reads one.
struct ReadoutRig
{
    ReadoutRig()
    {
        engine.setSampleRate (44100);
        engine.applyOversamplingControl();
    }
    void render (int samples)
    {
        // Rounds up to whole blocks: 1024 samples make 8 blocks, 200 would make 2 (256 samples),
        // and 0 renders nothing.
        for (int done = 0; done < samples; done += 128)
            engine.process (128);
    }
    // Fills a change from the engine's own lookups, then connects it. The caller needs the
    // returned copy only if it wants to disconnect the same link later.
    modulation_change connect (const std::string& source, const std::string& destination, int slot, float amount)
    {
        modulation_change change;
        change.source = engine.getModulationSource (source);
        change.monoDestination = engine.getMonoModulationDestination (destination);
        change.polyDestination = engine.getPolyModulationDestination (destination);
        change.monoSwitch = engine.getMonoModulationSwitch (destination);
        change.polySwitch = engine.getPolyModulationSwitch (destination);
        // A scale of 1 keeps amounts in the control's own units: amount 1 with a macro at 0.75
        // adds 0.75.
        change.destinationScale = 1.0f;
        change.processor = engine.getModulationBank()[(size_t) slot]->processor.get();
        // Slots count from 0 but control names count from 1, so slot 3 is set through
        // "modulation_4_amount".
        engine.setControl ("modulation_" + std::to_string (slot + 1) + "_amount", amount);
        engine.enableSourceOwner (source);
        engine.connectModulation (change);
        return change;
    }
    SoundEngine engine;
};
} // namespace

TEST (LumaroModulationReadouts, EveryModulatableControlHasAMonoReadoutAndPerVoiceOnesAPolyReadout)
{
    ReadoutRig rig;
    // EXPECT rather than ASSERT lets the loop go on, so one run names every control that lacks a
    // readout.
    for (const auto& [name, total] : rig.engine.collectMonoModulationTotals())
        EXPECT_NE (rig.engine.getModulationReadout (name, false), nullptr) << name;
    for (const auto& [name, total] : rig.engine.collectPolyModulationTotals())
        EXPECT_NE (rig.engine.getModulationReadout (name, true), nullptr) << name;
    EXPECT_NE (rig.engine.getModulationReadout ("voice_tune", true), nullptr);
    // This control has a mono readout, as the next test uses, but no per-voice one. Like an
    // unknown name, that has to come back as null, which callers must check.
    EXPECT_EQ (rig.engine.getModulationReadout ("stereo_routing", true), nullptr);
    EXPECT_EQ (rig.engine.getModulationReadout ("no_such_control", false), nullptr);
    EXPECT_EQ (rig.engine.getModulationReadout ("", true), nullptr);
}

TEST (LumaroModulationReadouts, TheMonoReadoutIsTheControlPlusItsModulation)
{
    ReadoutRig rig;
    rig.connect ("macro_control_1", "stereo_routing", 3, 1.0f);
    rig.engine.setControl ("stereo_routing", 0.2f);
    // The pointer is fetched once and read again after each render, so the probe must be updated
    // in place.
    const StatusProbe* readout = rig.engine.getModulationReadout ("stereo_routing", false);
    ASSERT_NE (readout, nullptr);
    // The macro moves both up and down, so a readout stuck at an earlier value fails. At 1.0 the
    // expected total is 1.2.
    for (float macro : { 0.25f, 0.75f, 0.0f, 1.0f })
    {
        rig.engine.setControl ("macro_control_1", macro);
        // 64 blocks give the value time to settle within the 2e-3 tolerance.
        rig.render (8192);
        for (int lane = 0; lane < 2; ++lane)
            EXPECT_NEAR (readout->value()[lane], 0.2f + macro, 2e-3) << macro << " lane " << lane;
    }
}

TEST (LumaroModulationReadouts, ThePolyReadoutFollowsThePlayingVoiceAndIsMarkedWithoutVoices)
{
    ReadoutRig rig;
    rig.connect ("env_1", "voice_tune", 0, 0.5f);
    const StatusProbe* poly = rig.engine.getModulationReadout ("voice_tune", true);
    ASSERT_NE (poly, nullptr);
    rig.render (1024);
    // The marker is compared exactly because it is a sentinel, not a measured level.
    EXPECT_EQ (poly->value()[0], SynthVoiceHandler::kNoVoiceMarker);

    rig.engine.noteOn (69, 1.0f, 0, 0);
    // One block per pass checks each published value, including the very first after the note on,
    // which may no longer be the marker.
    for (int block = 0; block < 64; ++block)
    {
        rig.render (128);
        const float v = poly->value()[0];
        ASSERT_TRUE (std::isfinite (v));
        ASSERT_NE (v, SynthVoiceHandler::kNoVoiceMarker);
        // The envelope peaks at 1, so amount 0.5 at scale 1 bounds the modulation at 0.5; the 1e-4
        // is for rounding.
        ASSERT_LE (std::abs (v), 0.5f + 1e-4f);
    }

    rig.engine.allSoundsOff();
    rig.render (1024);
    EXPECT_EQ (poly->value()[0], SynthVoiceHandler::kNoVoiceMarker);
}

TEST (LumaroModulationReadouts, ThePolyReadoutDropsToZeroWhenItsConnectionGoesAndAMonoOneStays)
{
    ReadoutRig rig;
    const auto perVoice = rig.connect ("velocity", "voice_tune", 0, 0.5f);
    // Both links feed the same control from different slots, so removing the velocity link must
    // not disturb the macro's share in the mono total.
    rig.connect ("macro_control_1", "voice_tune", 1, 0.5f);
    rig.engine.setControl ("macro_control_1", 1.0f);
    const StatusProbe* poly = rig.engine.getModulationReadout ("voice_tune", true);
    const StatusProbe* mono = rig.engine.getModulationReadout ("voice_tune", false);
    ASSERT_NE (poly, nullptr);
    ASSERT_NE (mono, nullptr);

    rig.engine.noteOn (69, 1.0f, 0, 0);
    rig.render (4096);
    // Recorded rather than calculated, so the later check needs no knowledge of the control's base
    // value.
    const float monoBefore = mono->value()[0];
    ASSERT_GT (std::abs (poly->value()[0]), 0.05f) << "the held velocity shows";

    rig.engine.disconnectModulation (perVoice);
    rig.render (1024);
    // The note is still held, so all four lanes must read exactly 0 instead of the no-voice
    // marker.
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_EQ (poly->value()[lane], 0.0f) << "lane " << lane;
    EXPECT_NEAR (mono->value()[0], monoBefore, 1e-4f) << "the mono connection stays";

    // A new per-voice connection publishes the voices again.
    rig.connect ("velocity", "voice_tune", 0, 0.5f);
    // No new note is played: the voice already held has to show the modulation again.
    rig.render (1024);
    EXPECT_GT (std::abs (poly->value()[0]), 0.05f);
}
