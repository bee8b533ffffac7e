// Quillon's effects and stage modules on the audio thread neither allocate
// nor free: every insert algorithm, every reverb variation, a change of
// algorithm mid-run, bad samples (which clear an engine) and the six stage
// modules as the registry makes them.
#include "AllocationCounting.h"

#include "engine/ModuleRegistry.h"
#include "hosted/quillon/dsp/QuillonEffects.h"
#include "hosted/quillon/dsp/QuillonNoise.h"

#include <limits>

TEST (AudioThread, QuillonInsertAndReverbRunEveryAlgorithmWithoutAllocating)
{
    brvl_quillon::QuillonInsertFx fx;
    brvl_quillon::QuillonReverb reverb;
    fx.prepare (48000.0);
    reverb.prepare (48000.0);
    expectNoAudioThreadAllocations ([&] {
        std::uint32_t noise = 3;
        // Both ends are included, so -1 and numAlgorithms itself, one step either side of the
        // indexes 0 to numAlgorithms - 1, also reach the insert and the reverb.
        for (int algorithm = -1; algorithm <= brvl_quillon::QuillonInsertFx::numAlgorithms; ++algorithm)
        {
            reverb.setVariation (algorithm);
            for (int i = 0; i < 600; ++i)
            {
                // The NaN comes once, halfway through the 600 samples, and r copies it, so both
                // channels go bad. The 299 samples after it run on engines that have met it.
                float l = i == 300 ? std::numeric_limits<float>::quiet_NaN() : brvl_quillon::nextQuillonNoise (noise);
                float r = l;
                // The first amount climbs with i from 0 to 1.198, so the run also covers values a
                // little above 1.
                fx.process (l, r, algorithm, 0.002f * (float) i, 0.7f, 0.0f);
                reverb.process (l, r, 0.5f);
            }
            // Stands inside the counted section, so resetting the insert is held to the same rule
            // as processing.
            fx.reset();
        }
    });
}

TEST (AudioThread, QuillonStageModulesProcessWithoutAllocating)
{
    const auto& registry = getModuleRegistry();
    for (const auto& entry : registry)
    {
        if (! entry.info.id.startsWith ("plugin.quillon."))
            continue;
        auto module = createModule (registry, entry.info.id);
        ASSERT_NE (module, nullptr);
        module->prepare (48000.0);
        // The buffers take their size from the module, so one loop serves every port layout, and
        // they are allocated before counting starts.
        std::vector<StereoFrame> in ((size_t) module->getNumInputFrames()), out ((size_t) module->getNumOutputFrames());
        // Each knob is written straight to the top of its range, with no parameter call in
        // between.
        for (int p = 0; p < module->getNumParams(); ++p)
            module->knobs[(size_t) p] = module->paramMax[(size_t) p];
        expectNoAudioThreadAllocations ([&] {
            std::uint32_t noise = 11;
            for (int i = 0; i < 4000; ++i)
            {
                // Every input is refilled for each sample, so the infinity written at i = 2000
                // lasts for one sample and the other 1999 show the module running on after it.
                for (auto& f : in)
                    f = { brvl_quillon::nextQuillonNoise (noise), brvl_quillon::nextQuillonNoise (noise) };
                if (i == 2000)
                    in[0].left = std::numeric_limits<float>::infinity();
                // Modules in voice mode 2 are driven through processVoice, one voice per sample in
                // turn, so the 4000 samples are shared out among maxVoices voices.
                if (module->getVoiceMode() == 2)
                    module->processVoice (i % maxVoices, in.data(), out.data());
                else
                    module->process (in.data(), out.data());
            }
        });
    }
}

#include "hosted/quillon/engine/QuillonProcessor.h"

// The processor while the message thread loads slots, switches Sounds and
// saves its state between blocks: no allocation, no free, no wait on the
// audio thread.
TEST (AudioThread, QuillonProcessorPlaysWhileSlotsLoadAndStatesSaveWithoutAllocating)
{
    brvl_quillon::QuillonAudioProcessor q;
    q.prepareToPlay (48000.0, 32);
    brvl_quillon::WaveFrames frames (4, std::vector<float> (512));
    // Frame f advances 0.0123 * (f + 1) radians a sample. Over 512 samples that is close to f + 1
    // cycles, as 511 * 0.0123 is about 6.285.
    for (size_t f = 0; f < frames.size(); ++f)
        for (size_t i = 0; i < 512; ++i)
            frames[f][i] = std::sin ((float) i * 0.0123f * (float) (f + 1));
    q.setSlotFrames (0, frames, "a");
    // The cast is needed because the plain parameter type has no paramID. setValueNotifyingHost
    // takes 0 to 1, so 1.0 is the top of each range, whatever its units.
    for (auto* parameter : q.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->paramID == "noiseLevel" || ranged->paramID == "arpOn" || ranged->paramID == "soundOn1"
                || ranged->paramID == "oscEngine")
                ranged->setValueNotifyingHost (1.0f);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    // Thirty notes, 40 to 69, all start at sample 0 of the first block.
    for (int n = 0; n < 30; ++n)
        midi.addEvent (juce::MidiMessage::noteOn (1, 40 + n, (juce::uint8) 100), 0);
    for (int round = 0; round < 6; ++round)
    {
        expectNoAudioThreadAllocations ([&] {
            for (int b = 0; b < 200; ++b)
            {
                q.processBlock (buffer, midi);
                // Without this the same notes would start again in each of the 200 blocks.
                // Clearing a MidiBuffer keeps its storage, so it may be done while counting.
                midi.clear();
            }
        });
        // The message thread's turn.
        q.setSlotFrames (round % 8, frames, "b");
        // These calls may allocate freely, as they fall between two counted runs. The six rounds
        // load slots 0 to 5 and edit Sounds 0, 1, 2, 3, 0 and 1, and the next run plays the
        // result.
        q.setEditSound (round % 4);
        juce::MemoryBlock state;
        q.getStateInformation (state);
        midi.addEvent (juce::MidiMessage::noteOn (1, 60 + round, (juce::uint8) 90), 0);
    }

    // The canvas modules' way: voices driven one by one, controls per sample.
    expectNoAudioThreadAllocations ([&] {
        for (int v = 0; v < 24; ++v)
            q.startVoice (v, v % 4, 36 + v, 0.9f);
        for (int b = 0; b < 50; ++b)
        {
            // Called once for each 32 samples, before computeVoiceControls is asked for any of
            // them.
            q.prepareVoiceBlock (32);
            for (int i = 0; i < 32; ++i)
                for (int v = 0; v < 24; ++v)
                    (void) q.computeVoiceControls (v);
            // Even voices are released and the odd ones next to them killed after block 25,
            // leaving 24 blocks in which both kinds are still asked for controls.
            if (b == 25)
                for (int v = 0; v < 24; v += 2)
                    q.releaseVoice (v), q.killVoice (v + 1);
        }
    });
}
