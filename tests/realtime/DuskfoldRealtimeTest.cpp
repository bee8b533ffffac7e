// Duskfold's audio path: the card's rack in stereo and in mono (blocks longer
// than the one prepared included), with every unit switching, and the four
// stage modules sample by sample under modulation.

#include "engine/ModuleRegistry.h"
#include "hosted/duskfold/DuskfoldProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

#include "AllocationCounting.h"

TEST (DuskfoldRealtime, TheRackAndItsStagesNeitherAllocateNorFree)
{
    brvl_duskfold::DuskfoldAudioProcessor stereo, mono;
    // Takes the value in the parameter's own units, since setValueNotifyingHost expects 0 to 1: 6
    // voices go through convertTo0to1 first.
    const auto set = [] (brvl_duskfold::DuskfoldAudioProcessor& p, const char* id, float plain) {
        auto* parameter = p.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    };
    for (auto* p : { &stereo, &mono })
    {
        set (*p, "phaserOn", 1.0f);
        set (*p, "chorusVoices", 6.0f);
        p->prepareToPlay (48000.0, 32);
    }
    // The mono block holds 100 samples although both processors were prepared for 32.
    juce::AudioBuffer<float> two (2, 32), one (1, 100);
    juce::MidiBuffer midi;

    std::vector<std::unique_ptr<brimvale::SynthModule>> stages;
    for (const auto& entry : getModuleRegistry())
        if (entry.info.id.startsWith ("plugin.duskfold."))
        {
            stages.push_back (createModule (getModuleRegistry(), entry.info.id));
            stages.back()->prepare (48000.0);
        }
    // Without this count, a changed id prefix would leave the stage loop empty and the test would
    // pass having run nothing.
    ASSERT_EQ (stages.size(), 4u);

    for (int b = 0; b < 200; ++b)
    {
        // Switches at b = 25, 75, 125 and 175: off, on, off, on. It happens outside the counted
        // region, so the cost of notifying listeners is not charged to the audio path.
        if (b % 50 == 25)
            for (auto* p : { &stereo, &mono })
                for (const char* id : { "chorusOn", "delayOn", "phaserOn", "reverbOn", "reverbFreeze" })
                    set (*p, id, (b / 50) % 2 == 0 ? 0.0f : 1.0f);
        // The phase runs on from block to block (b * 32 + i), so the input has no jumps at the
        // borders.
        for (int i = 0; i < 32; ++i)
            for (int c = 0; c < 2; ++c)
                two.setSample (c, i, std::sin (0.05f * (float) (b * 32 + i + c)));
        for (int i = 0; i < 100; ++i)
            one.setSample (0, i, std::sin (0.03f * (float) (b * 100 + i)));
        expectNoAudioThreadAllocations ([&] {
            stereo.processBlock (two, midi);
            mono.processBlock (one, midi);
            for (int i = 0; i < 32; ++i)
                for (auto& stage : stages)
                {
                    // The first input flips every 20 blocks, the second moves with every sample
                    // from 0 to 0.06. Each stage gets the same frame, taken from what the stereo
                    // rack just left in the buffer; the stages are not chained.
                    stage->modulation[0] = (b / 20) % 2 == 0 ? 0.0f : -1.0f;
                    stage->modulation[1] = 0.01f * (float) (i % 7);
                    StereoFrame in { two.getSample (0, i), two.getSample (1, i) }, out;
                    stage->process (&in, &out);
                }
        });
    }
}
