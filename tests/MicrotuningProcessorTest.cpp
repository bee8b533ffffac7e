#include "FakeMtsMasterControl.h"
#include "TestModules.h"
#include "engine/Microtuning.h"

#include <gtest/gtest.h>

// The processor binds the shared tuning library itself, once per process, so
// this runs in a child process that points the binding at the test master.
TEST (MicrotuningProcessorDeathTest, NotesTheMasterFiltersNeverSound)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (
        {
            brimvale::test::FakeMaster fake (brimvale::test::fakeMasterPath());
            bool ok = fake.ready() && setMtsLibraryPath (brimvale::test::fakeMasterPath());

            BrimvaleZuzaderAudioProcessor p;
            ok = ok && fake.clientCount() == 1 && ! hasMtsMaster();
            p.prepareToPlay (48000.0, 512);
            const int osc = ProcessorTestAccess::add (p, "util.testosc");
            const int out = ProcessorTestAccess::add (p, "util.testout");
            ProcessorTestAccess::cable (p, osc, "audioOut", out, "audioIn");
            p.rebuildProcessGraph();

            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            auto play = [&] (int note) {
                midi.clear();
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
                p.processBlock (buffer, midi);
                return buffer.getMagnitude (0, 0, buffer.getNumSamples());
            };

            fake.setRunning (true);
            fake.setFiltered (60, true);
            ok = ok && play (60) == 0.0f && hasMtsMaster(); // the block's refresh saw the master
            ok = ok && play (62) > 0.1f;
            std::exit (ok ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}
