// Penstroke's audio path neither allocates nor frees, also in the blocks that
// take a newly published image, and never waits while the render thread
// holds the image lock.
#include "AllocationCounting.h"

#include "ConditionWait.h"
#include "hosted/penstroke/PenstrokeProcessor.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace
{
void playPenstroke (juce::AudioProcessor& p, juce::AudioBuffer<float>& buffer, int blocks)
{
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
        p.processBlock (buffer, midi);
}

// Until the published image holds every request made so far, which the
// audio thread then takes at its next block.
bool waitForImage (const brvl_penstroke::PenstrokeAudioProcessor& p)
{
    return brimvale::test::waitUntil ([&p] { return p.isImageCurrent(); });
}
} // namespace

TEST (AudioThread, PenstrokeBlocksNeitherAllocateNorWait)
{
    brvl_penstroke::PenstrokeAudioProcessor p;
    p.addEvents ({ { 0.01, 440.0, 0.5, false, 0.0f } });
    p.prepareToPlay (48000.0, 32);
    ASSERT_TRUE (waitForImage (p));
    juce::AudioBuffer<float> buffer (2, 32);
    p.setPlaying (true);
    // The first block swaps in the image; later ones copy from it.
    expectNoAudioThreadAllocations ([&] { playPenstroke (p, buffer, 1); });
    float loudest = 0.0f;
    expectNoAudioThreadAllocations ([&] {
        for (int b = 0; b < 30; ++b)
        {
            playPenstroke (p, buffer, 1);
            loudest = std::max (loudest, buffer.getMagnitude (0, 32));
        }
    });
    EXPECT_GT (loudest, 0.0f) << "the grain at 10 ms sounds";
    expectNoAudioThreadAllocations ([&] { playPenstroke (p, buffer, 300); });

    // A new image while the render thread holds the lock: the blocks go on
    // with the old one and take the new one once the lock is free.
    const int before = p.getImagesPublished();
    p.addEvents ({ { 1.0, 880.0, 0.5, false, 0.0f } });
    p.requestIncrementalRender();
    ASSERT_TRUE (waitForImage (p));
    ASSERT_GT (p.getImagesPublished(), before);
    std::atomic<bool> holding { false }, release { false };
    std::thread render ([&] {
        const juce::ScopedLock held (p.getSwapLockForTests());
        holding = true;
        while (! release)
            std::this_thread::yield();
    });
    while (! holding)
        std::this_thread::yield();
    expectNoAudioThreadAllocations ([&] { playPenstroke (p, buffer, 100); });
    release = true;
    render.join();
    expectNoAudioThreadAllocations ([&] { playPenstroke (p, buffer, 100); });
    p.seekTo (29.9);
    expectNoAudioThreadAllocations ([&] { playPenstroke (p, buffer, 200); });
    EXPECT_FALSE (p.isPlaying());
}
