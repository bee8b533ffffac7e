// Lookwell's audio path neither allocates nor frees, even in the first block
// after a prepare and after a size or window change, and a frame store never
// waits for a copy of the history that holds the ring.
#include "AllocationCounting.h"

#include "hosted/lookwell/LookwellProcessor.h"

#include <cmath>
#include <thread>

namespace
{
void setLookwell (brvl_lookwell::LookwellAudioProcessor& p, const char* id, float plain)
{
    auto* parameter = p.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

void playLookwell (juce::AudioProcessor& p, juce::AudioBuffer<float>& buffer, int blocks, int& offset)
{
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b, offset += buffer.getNumSamples())
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, 0.3f * (float) std::sin (0.031 * (offset + i) * (1 + c)));
        p.processBlock (buffer, midi);
    }
}
} // namespace

TEST (AudioThread, LookwellBlocksNeitherAllocateNorFreeAfterPrepareOrChanges)
{
    brvl_lookwell::LookwellAudioProcessor p;
    juce::AudioBuffer<float> buffer (2, 32);
    int offset = 0;
    p.prepareToPlay (48000.0, 32);
    expectNoAudioThreadAllocations ([&] { playLookwell (p, buffer, 1, offset); });
    expectNoAudioThreadAllocations ([&] { playLookwell (p, buffer, 200, offset); });
    for (float size : { 4.0f, 0.0f, 3.0f })
        for (float window : { 4.0f, 1.0f })
        {
            setLookwell (p, "AN_FFT_SIZE", size);
            setLookwell (p, "AN_WINDOW", window);
            setLookwell (p, "AN_OVERLAP", 3.0f);
            expectNoAudioThreadAllocations ([&] { playLookwell (p, buffer, 1, offset); });
            expectNoAudioThreadAllocations ([&] { playLookwell (p, buffer, 300, offset); });
        }
    p.prepareToPlay (44100.0, 32);
    expectNoAudioThreadAllocations ([&] { playLookwell (p, buffer, 1, offset); });
}

TEST (AudioThread, LookwellFrameStoresDoNotWaitForTheHistoryCopy)
{
    brvl_lookwell::LookwellAudioProcessor p;
    setLookwell (p, "AN_FFT_SIZE", 0.0f);
    setLookwell (p, "AN_OVERLAP", 3.0f);
    p.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> buffer (2, 32);
    int offset = 0;
    // A frame every 64 samples: two blocks hold one. A copier that never lets
    // the ring go must not stall them; the parked frames arrive afterwards.
    std::atomic<bool> holding { false }, release { false };
    auto& lock = p.getFrameLockForTests();
    std::thread editor ([&] {
        const juce::ScopedLock held (lock);
        holding = true;
        while (! release)
            std::this_thread::yield();
    });
    while (! holding)
        std::this_thread::yield();
    const auto before = p.getFramesStored();
    playLookwell (p, buffer, 64, offset);
    EXPECT_EQ (p.getFramesStored(), before);
    release = true;
    editor.join();
    playLookwell (p, buffer, 2, offset);
    EXPECT_EQ (p.getFramesStored(), before + 2);
}
