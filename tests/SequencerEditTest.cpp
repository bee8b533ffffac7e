#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "modules/midi/EuclidModule.h"
#include "modules/midi/StepSeqModule.h"

#include <gtest/gtest.h>

// The engine resets modules only when a reset is asked for (a module removed,
// a new patch, a voice-mode change, a non-finite output), not on every
// recompile: editing cables must not restart a running sequencer.
TEST (SequencerEdits, CableEditsDoNotRestartRunningSequencers)
{
    BrimvaleZuzaderAudioProcessor p;
    p.prepareToPlay (48000.0, 500);
    juce::AudioBuffer<float> buffer (2, 500);
    juce::MidiBuffer midi;
    auto run = [&] (int blocks) {
        for (int b = 0; b < blocks; ++b)
            p.processBlock (buffer, midi);
    };

    const int seq = p.addModule ("util.stepseq", 0, 0);
    const int euclid = p.addModule ("util.euclid", 200, 0);
    const int quantize = p.addModule ("util.quantize", 400, 0);
    const int clock = p.addModule ("util.clock", 600, 0);
    ASSERT_GT (seq, 0);
    auto& steps = dynamic_cast<StepSeqModule&> (*p.findModule (seq)->module);
    auto& pulses = dynamic_cast<EuclidModule&> (*p.findModule (euclid)->module);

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

    // Removing a module asks for a reset: both start again from step 0.
    p.removeModule (clock);
    run (1);
    EXPECT_EQ (steps.getShownStep(), 0);
    EXPECT_EQ (pulses.getShownStep(), 0);
}

// A learned controller drives the knob it is cabled into, across its range,
// and nothing moves before the control does.
TEST (SequencerEdits, LearnedControllerReachesTheTargetKnob)
{
    BrimvaleZuzaderAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    const int learn = p.addModule ("io.midilearn", 0, 0);
    const int clock = p.addModule ("util.clock", 200, 0);
    p.setModuleParameter (learn, "smooth", 0.0f);
    ASSERT_TRUE (p.addParamCable (learn, "modOut", clock, "width", 1.0f));
    auto& source = *p.findModule (learn)->module;
    auto& target = *p.findModule (clock)->module;
    const int width = target.findParamIndex ("width");

    source.buttonPressed ("learn");
    p.processBlock (buffer, midi);
    EXPECT_FLOAT_EQ (target.getParamValue (width), 50.0f) << "no control has moved yet";

    midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, 127), 10);
    p.processBlock (buffer, midi);
    midi.clear();
    EXPECT_FLOAT_EQ (source.getKnobValue ("source"), 75.0f);
    EXPECT_EQ (source.getSubtitle(), " CC 74");
    EXPECT_NEAR (target.getParamValue (width), 95.0f, 1.0e-3f);

    midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, 0), 0);
    p.processBlock (buffer, midi);
    midi.clear();
    EXPECT_NEAR (target.getParamValue (width), 5.0f, 1.0e-3f);

    // Another controller moving leaves the binding alone.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 90), 0);
    p.processBlock (buffer, midi);
    midi.clear();
    EXPECT_FLOAT_EQ (source.getKnobValue ("source"), 75.0f);
    EXPECT_NEAR (target.getParamValue (width), 5.0f, 1.0e-3f);
}

// The first Midi Controls of the patch sets its pitch-bend range.
TEST (SequencerEdits, FirstMidiControlsSetsTheBendRange)
{
    BrimvaleZuzaderAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    const int first = p.addModule ("io.midicontrols", 0, 0);
    const int second = p.addModule ("io.midicontrols", 200, 0);
    p.setModuleParameter (first, "bendRange", 12.0f);
    p.setModuleParameter (second, "bendRange", 5.0f);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 0);
    p.processBlock (buffer, midi);
    auto& module = *p.findModule (second)->module;
    ASSERT_NE (module.controllers, nullptr);
    EXPECT_FLOAT_EQ (module.controllers->bendRange, 12.0f);
    EXPECT_NEAR (module.getPitchBendSemitones(), 12.0f, 0.01f);
}
