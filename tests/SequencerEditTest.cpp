#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "modules/midi/EuclidModule.h"
#include "modules/midi/StepSeqModule.h"

#include <gtest/gtest.h>

namespace
{
// A prepared processor run block by block; MIDI added before a block is
// delivered in it and then cleared.
struct ProcessorRig
{
    explicit ProcessorRig (int blockSize) : buffer (2, blockSize) { p.prepareToPlay (48000.0, blockSize); }

    void run (int blocks = 1)
    {
        for (int b = 0; b < blocks; ++b)
        {
            p.processBlock (buffer, midi);
            midi.clear();
        }
    }

    brimvale::SynthModule& module (int id) { return *p.findModule (id)->module; }

    BrimvaleZuzaderAudioProcessor p;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};
} // namespace

// The engine resets modules only when a reset is asked for (a new patch, a
// voice-mode change, a non-finite output), not on every recompile: editing
// cables or removing another module must not restart a running sequencer.
TEST (SequencerEdits, CableAndModuleEditsDoNotRestartRunningSequencers)
{
    ProcessorRig rig (500);
    auto& p = rig.p;
    auto run = [&] (int blocks) { rig.run (blocks); };

    const int seq = p.addModule ("util.stepseq", 0, 0);
    const int euclid = p.addModule ("util.euclid", 200, 0);
    const int quantize = p.addModule ("util.quantize", 400, 0);
    const int clock = p.addModule ("util.clock", 600, 0);
    ASSERT_GT (seq, 0);
    auto& steps = dynamic_cast<StepSeqModule&> (rig.module (seq));
    auto& pulses = dynamic_cast<EuclidModule&> (rig.module (euclid));

    run (42); // 21000 samples: step 3 at 120 BPM, 1/16
    ASSERT_EQ (steps.getShownStep(), 3);
    ASSERT_EQ (pulses.getShownStep(), 3);

    ASSERT_TRUE (p.addCable (seq, "pitchOut", quantize, "modIn"));
    run (1);
    EXPECT_EQ (steps.getShownStep(), 3) << "a new cable kept the sequencer running";
    ASSERT_TRUE (p.addParamCable (clock, "gateOut", euclid, "gateLen", 0.2f));
    run (6); // 24500: past the next step
    EXPECT_EQ (steps.getShownStep(), 4);
    EXPECT_EQ (pulses.getShownStep(), 4);

    p.removeCable (0);
    p.removeParamCable (0);
    run (1);
    EXPECT_EQ (steps.getShownStep(), 4) << "removing cables kept it running";
    EXPECT_EQ (pulses.getShownStep(), 4);

    // Removing another module resets nothing: both play on.
    p.removeModule (clock);
    run (1);
    EXPECT_EQ (steps.getShownStep(), 4) << "removing a module kept it running";
    EXPECT_EQ (pulses.getShownStep(), 4);
}

// A learned controller drives the knob it is cabled into, across its range,
// and nothing moves before the control does.
TEST (SequencerEdits, LearnedControllerReachesTheTargetKnob)
{
    ProcessorRig rig (256);
    auto& p = rig.p;
    const int learn = p.addModule ("io.midilearn", 0, 0);
    const int clock = p.addModule ("util.clock", 200, 0);
    p.setModuleParameter (learn, "smooth", 0.0f);
    ASSERT_TRUE (p.addParamCable (learn, "modOut", clock, "width", 1.0f));
    auto& source = rig.module (learn);
    auto& target = rig.module (clock);
    const int width = target.findParamIndex ("width");

    source.buttonPressed ("learn");
    rig.run();
    EXPECT_FLOAT_EQ (target.getParamValue (width), 50.0f) << "no control has moved yet";

    rig.midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, 127), 10);
    rig.run();
    EXPECT_FLOAT_EQ (source.getKnobValue ("source"), 75.0f);
    EXPECT_EQ (source.getSubtitle(), " CC 74");
    EXPECT_NEAR (target.getParamValue (width), 95.0f, 1.0e-3f);

    rig.midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, 0), 0);
    rig.run();
    EXPECT_NEAR (target.getParamValue (width), 5.0f, 1.0e-3f);

    // Another controller moving leaves the binding alone.
    rig.midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 90), 0);
    rig.run();
    EXPECT_FLOAT_EQ (source.getKnobValue ("source"), 75.0f);
    EXPECT_NEAR (target.getParamValue (width), 5.0f, 1.0e-3f);
}

// The first Midi Controls in processing order sets the patch's pitch-bend
// range: of two that nothing is wired to, the one added last runs first.
TEST (SequencerEdits, FirstMidiControlsSetsTheBendRange)
{
    ProcessorRig rig (256);
    auto& p = rig.p;
    const int first = p.addModule ("io.midicontrols", 0, 0);
    const int second = p.addModule ("io.midicontrols", 200, 0);
    p.setModuleParameter (first, "bendRange", 12.0f);
    p.setModuleParameter (second, "bendRange", 5.0f);
    rig.midi.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 0);
    rig.run();
    auto& module = rig.module (second);
    ASSERT_NE (module.controllers, nullptr);
    EXPECT_FLOAT_EQ (module.controllers->bendRange, 5.0f);
    EXPECT_NEAR (module.getPitchBendSemitones(), 5.0f, 0.01f);
}
