// Gullwind's audio path neither allocates nor frees.
#include "AllocationCounting.h"
#include "ConditionWait.h"

#include "engine/ModuleRegistry.h"
#include "hosted/gullwind/canvas/GullwindStageModules.h"
#include "hosted/gullwind/engine/GullwindNames.h"
#include "hosted/gullwind/engine/WaveCatalogue.h"
#include "hosted/gullwind/engine/GullwindProcessor.h"

#include <cmath>
#include <memory>
#include <vector>

// Gullwind's blocks: chords past its 32 voices on two layers, pedals, bends,
// a SysEx message, the arpeggiator switched on and off, every effect type in
// its slots, the EQ, waves published and a sample slot changed while notes
// sound, and a block longer than announced.
TEST (AudioThread, GullwindBlocksNeitherAllocateNorFree)
{
    brvl_gullwind::GullwindAudioProcessor gullwind;
    auto set = [&gullwind] (const juce::String& id, float value) {
        auto* parameter = gullwind.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };
    gullwind.prepareToPlay (48000.0, 256);
    gullwind.loadFactoryProgram (14);
    auto sample = std::make_shared<brvl_gullwind::gwnd::SampleData>();
    sample->samples.assign (48000, 0.0f);
    for (size_t i = 0; i < sample->samples.size(); ++i)
        sample->samples[i] = std::sin (0.03f * (float) i);
    sample->sampleRate = 48000.0;
    sample->contentId = "realtime-test";
    const int sampleWave = gullwind.waveBank.setSampleSlot (sample, {}, "tone", 0);
    set ("o2_loWave", (float) sampleWave);
    set ("o2_velSw", 100.0f);
    set ("eqLo", 6.0f);
    set ("eqHi", -4.0f);
    set ("mfx1_send", 90.0f);
    set ("mfx2_send", 60.0f);
    // Waiting here means the first block starts with the sample's wave built. ASSERT ends the test
    // if the guard time runs out first.
    ASSERT_TRUE (gullwind.waveBank.waitForBuilds (brimvale::test::stoppedWorkerGuardMs));

    std::vector<juce::MidiBuffer> blocks (48);
    const std::vector<juce::uint8> sysEx (300, 0x11);
    for (int b = 0; b < 48; ++b)
    {
        auto& midi = blocks[(size_t) b];
        midi.ensureSize (4096);
        // n * 5 wraps at 90 after 18 steps, so the 40 note-ons fall on 18 keys: with b = 0, n = 0,
        // 18 and 36 all strike key 24. Velocities rise from 40 to 118.
        if (b % 4 == 0)
            for (int n = 0; n < 40; ++n)
                midi.addEvent (juce::MidiMessage::noteOn (1, 24 + (b + n * 5) % 90, (juce::uint8) (40 + n * 2)), n);
        if (b % 4 == 2)
            for (int n = 0; n < 40; ++n)
                midi.addEvent (juce::MidiMessage::noteOff (1, 24 + (b - 2 + n * 5) % 90), n * 3);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, (b * 700) % 16384), 5);
        // The pedal is down for four blocks and up for four, so the note-offs of block 2 arrive
        // while it is down and those of block 6 while it is up.
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, b % 8 < 4 ? 127 : 0), 9);
        if (b == 20)
            midi.addEvent (juce::MidiMessage::createSysExMessage (sysEx.data(), (int) sysEx.size()), 12);
        if (b == 30)
            midi.addEvent (juce::MidiMessage::allNotesOff (1), 20);
    }

    juce::AudioBuffer<float> buffer (2, 4096);
    audioThreadAllocations = 0;
    audioThreadFrees = 0;
    // Each round moves the five slots to other types: round 0 gives 1, 4, 7, 10 and 13, round 1
    // gives 6, 9, 12, 15 and 1. Over the six rounds types 1 to 17 all occur in one slot or
    // another.
    for (int round = 0; round < 6; ++round)
    {
        // The message thread's part: new effect units, the arpeggio, a new sample wave.
        for (int slot = 0; slot < 5; ++slot)
            set (brvl_gullwind::gwnd::slotParamId (slot < 3 ? "ifx" : "mfx", slot % 3, "type"),
                 (float) ((round * 5 + slot * 3) % 17 + 1));
        set ("arpOn", round % 2 == 1 ? 1.0f : 0.0f);
        brvl_gullwind::gwnd::SampleSettings settings;
        settings.loopStart = 0.2f + 0.1f * (float) round;
        // Nothing waits between this and the blocks, so the rebuilt wave may arrive while they
        // play.
        gullwind.waveBank.setSampleSettings (0, settings);
        for (int b = 0; b < 48; ++b)
        {
            const int n = b == 47 ? 4096 : 256;
            // The buffer was made with 4096 samples and the last argument keeps its storage, so
            // going from 256 to 4096 and back does not reallocate.
            buffer.setSize (2, n, false, false, true);
            // processBlock may change the buffer it gets, so a copy keeps the block for the next
            // round. It must be declared before the CountingScope: the copy is then made before
            // counting begins and freed after it ends.
            auto midi = blocks[(size_t) b];
            CountingScope counting;
            gullwind.processBlock (buffer, midi);
        }
        gullwind.waveBank.waitForBuilds (brimvale::test::stoppedWorkerGuardMs);
    }
    EXPECT_EQ (audioThreadAllocations.load(), 0);
    EXPECT_EQ (audioThreadFrees.load(), 0);
}

// The per-voice stage modules and the effect stages: notes, legato carries,
// a wave that is not built yet (it raises a flag and posts nothing: a posted
// message would allocate), effect blocks of every type and the arpeggiator.
TEST (AudioThread, GullwindStageModulesNeitherAllocateNorFree)
{
    const auto& registry = getModuleRegistry();
    std::vector<std::unique_ptr<brimvale::SynthModule>> stages;
    for (const auto& entry : registry)
        if (entry.info.id.startsWith ("plugin.gullwind."))
            stages.push_back (createModule (registry, entry.info.id));
    // Fixes the number of stages, so that a changed id prefix cannot leave the loops below with
    // little or nothing to test.
    ASSERT_EQ (stages.size(), 9u);
    brvl_gullwind::GullwindWaveModule* wave = nullptr;
    for (auto& m : stages)
    {
        m->prepare (48000.0);
        m->setParameter ("legato", 1.0f);
        if (auto* w = dynamic_cast<brvl_gullwind::GullwindWaveModule*> (m.get()))
            wave = w;
    }
    ASSERT_NE (wave, nullptr);
    ASSERT_TRUE (wave->waveBank.waitForBuilds (brimvale::test::stoppedWorkerGuardMs));
    // Chosen behind the bank's back: the voices find it missing.
    wave->knobs[(size_t) wave->findParamIndex ("loWave")] = (float) brvl_gullwind::gwnd::findWaveIndex ("Dolphin Clicks");
    wave->knobs[(size_t) wave->findParamIndex ("velSw")] = 64.0f;

    std::vector<StereoFrame> in (8, StereoFrame { 0.3f, 0.2f }), out (8);
    MidiNoteEvent events[160];
    for (int type = 0; type < 18; ++type)
    {
        for (auto& m : stages)
            if (dynamic_cast<brvl_gullwind::GullwindFxModule*> (m.get()) != nullptr)
            {
                // A type change and the prepare after it may allocate, so both stay outside the
                // counted call.
                m->setParameter ("type", (float) type);
                m->prepare (48000.0);
            }
        expectNoAudioThreadAllocations ([&] {
            for (int v = 0; v < 4; ++v)
                for (auto& m : stages)
                {
                    m->noteOn (v, 48 + v * 5, false);
                    // Voices 0 and 2 play loud, 1 and 3 soft: about 114 and 38 of 127, on either
                    // side of the 64 set for velSw.
                    m->setVelocity (v, v % 2 == 0 ? 0.9f : 0.3f);
                    m->transformMidi ({ 48 + v * 5, 0.8f, true }, events, 160);
                }
            for (int n = 0; n < 2048; ++n)
                for (auto& m : stages)
                {
                    // Stages of voice mode 0 run once per step for all voices together; the others
                    // run once for each of the four voices.
                    if (m->getVoiceMode() == 0)
                    {
                        m->process (in.data(), out.data());
                        m->generateMidi (48000.0, events, 160);
                    }
                    else
                        for (int v = 0; v < 4; ++v)
                            m->processVoice (v, in.data(), out.data());
                }
            for (auto& m : stages)
            {
                for (int v = 0; v < 4; ++v)
                {
                    m->noteOff (v);
                    m->resetVoice (v);
                }
                m->allNotesOff();
            }
        });
    }
    // Shows that the missing wave was really met; without this the counts would say nothing about
    // that path.
    EXPECT_TRUE (wave->isWaveUpdatePending());
}
