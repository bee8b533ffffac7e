// Jaggle's audio path neither allocates nor frees, while the message thread
// swaps the sample a hundred times under sixteen sounding notes: the voices
// take each new sample at a block's start, and every sample they let go of
// is freed on the message thread.
#include "AllocationCounting.h"

#include "engine/ModuleRegistry.h"
#include "hosted/jaggle/JaggleOscModule.h"
#include "hosted/jaggle/JaggleProcessor.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Gives sounding notes a new sample a hundred times and counts heap use in the audio calls between
// the swaps. The first test does it through the whole processor, block by block, and the second
// through the oscillator module, voice by voice. Swaps and blocks take turns on one thread, so a
// swap lands between blocks and not inside one. Samples are made outside the counted calls, so
// their own memory does not count.
void setJaggle (brvl_jaggle::JaggleAudioProcessor& p, const juce::String& id, float plain)
{
    auto* parameter = p.getValueTreeState().getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// k sets both length and pitch: sampleNumber (0) has 2000 samples at 0.01 radians a step,
// sampleNumber (6) has 2060 at 0.07. Going from 6 back to 0 gives sounding notes a shorter sample,
// where a stale length would read past its end.
std::shared_ptr<juce::AudioBuffer<float>> sampleNumber (int k)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (1, 2000 + 10 * k);
    for (int i = 0; i < b->getNumSamples(); ++i)
        b->setSample (0, i, 0.5f * std::sin (0.01f * (float) (i * (k + 1))));
    return b;
}
} // namespace

TEST (AudioThread, JaggleSampleSwapsUnderSixteenNotesNeitherAllocateNorFree)
{
    brvl_jaggle::JaggleAudioProcessor jaggle;
    jaggle.prepareToPlay (48000.0, 32);
    setJaggle (jaggle, "mode", 4.0f);
    setJaggle (jaggle, "nyquistLimit", 1000.0f);

    std::vector<juce::MidiBuffer> blocks (4);
    for (auto& midi : blocks)
        midi.ensureSize (2048);
    for (int n = 0; n < 16; ++n)
        blocks[0].addEvent (juce::MidiMessage::noteOn (1, 40 + 3 * n, (juce::uint8) 100), n);
    blocks[2].addEvent (juce::MidiMessage::noteOn (1, 100, (juce::uint8) 90), 4); // steals a voice
    blocks[3].addEvent (juce::MidiMessage::noteOff (1, 43), 7);

    juce::AudioBuffer<float> buffer (2, 32);
    int taken = 0;
    for (int swap = 0; swap < 100; ++swap)
    {
        // The message thread's part.
        ASSERT_TRUE (jaggle.setSample (sampleNumber (swap % 7), 44100.0 + swap));
        if (swap == 50)
            setJaggle (jaggle, "mode", 1.0f); // the additive saw, folded at 1000 Hz
        for (int b = 0; b < 4; ++b)
        {
            // The chord is struck once, in the first swap; later swaps get an empty buffer in its
            // place, so the old notes go on under new samples. Blocks 1 to 3 repeat each time,
            // with key 100 struck and key 43 let go.
            auto midi = swap == 0 || b != 0 ? blocks[(size_t) b] : juce::MidiBuffer();
            if (swap > 0 && b == 0)
                midi.ensureSize (2048);
            // Reset for each block so that a failure names its swap and block. The inner braces
            // end the counting before the checks run.
            audioThreadAllocations = 0;
            audioThreadFrees = 0;
            audioThreadMallocs = 0;
            {
                CountingScope counting;
                jaggle.processBlock (buffer, midi);
            }
            ASSERT_EQ (audioThreadAllocations.load(), 0) << swap << " " << b;
            ASSERT_EQ (audioThreadFrees.load(), 0) << swap << " " << b;
            ASSERT_EQ (audioThreadMallocs.load(), 0) << swap << " " << b;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 32; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
        }
        taken += jaggle.getSampleView().length > 0 ? 1 : 0;
    }
    EXPECT_EQ (taken, 100);
    double rate = 0.0;
    jaggle.getSample (rate);
    // By here 99 samples have been replaced; they would pile up if nothing freed them along the
    // way.
    EXPECT_LE (jaggle.getNumRetiredSamples(), 1u) << "let-go samples are freed on the message thread";
}

TEST (AudioThread, JaggleOscillatorModuleSampleSwapsNeitherAllocateNorFree)
{
    auto module = createModule (getModuleRegistry(), "plugin.jaggle.osc");
    ASSERT_NE (module, nullptr);
    module->prepare (48000.0);
    module->setParameter ("mode", 1.0f);
    module->setParameter ("nyquistLimit", 1000.0f);
    for (int v = 0; v < maxVoices; ++v)
        module->noteOn (v, 40 + v, false);
    StereoFrame in[2] {}, out[1] {};
    for (int swap = 0; swap < 100; ++swap)
    {
        module->setEmbeddedSample (sampleNumber (swap % 5), 48000.0);
        if (swap == 50)
            module->setParameter ("mode", 4.0f);
        expectNoAudioThreadAllocations ([&] {
            // Kept inside the count, as the work of taking up a new sample may fall here rather
            // than in processVoice.
            module->beginBlock();
            for (int i = 0; i < 32; ++i)
                for (int v = 0; v < maxVoices; ++v)
                {
                    module->processVoice (v, in, out);
                    if (! std::isfinite (out[0].left))
                        ADD_FAILURE() << "not finite";
                }
        });
    }
}
