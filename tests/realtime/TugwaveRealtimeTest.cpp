// Tugwave's audio path neither allocates nor frees: playing a stereo render
// to its end, looping across blocks, longer host blocks, a mono render on a
// stereo output, a block that finds the render lock taken, and the card's
// block while its render plays.
#include "AllocationCounting.h"

#include "engine/ModuleRegistry.h"
#include "hosted/tugwave/TugwaveProcessor.h"
#include "hosting/HostedPluginModule.h"

#include <cmath>

namespace
{
std::shared_ptr<juce::AudioBuffer<float>> tone (int channels, int frames)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            b->setSample (c, i, std::sin (0.05f * (float) (i + 7 * c)));
    return b;
}
} // namespace

TEST (AudioThread, TugwaveBlocksNeitherAllocateNorFree)
{
    brvl_tugwave::TugwaveAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    p.setTrack (tone (2, 4800), 44100.0, 24, "t.wav", ".wav");
    ASSERT_TRUE (p.prerenderSelection());
    juce::AudioBuffer<float> buffer (2, 32), longer (2, 700), mono (1, 32);
    juce::MidiBuffer midi;
    p.startPlayback();
    expectNoAudioThreadAllocations ([&] {
        for (int b = 0; b < 200; ++b)
            p.processBlock (buffer, midi); // past the end: it stops
        p.looping = true;
        p.startPlayback();
        for (int b = 0; b < 400; ++b)
            p.processBlock (buffer, midi);
        p.processBlock (longer, midi);
        p.processBlock (mono, midi);
        {
            const juce::SpinLock::ScopedLockType held (p.renderLock);
            p.processBlock (buffer, midi); // silent, not waiting
        }
    });

    brvl_tugwave::TugwaveAudioProcessor single;
    single.prepareToPlay (48000.0, 32);
    single.setTrack (tone (1, 2400), 48000.0, 24, "m.wav", ".wav");
    ASSERT_TRUE (single.prerenderSelection());
    single.looping = true;
    single.startPlayback();
    expectNoAudioThreadAllocations ([&] {
        for (int b = 0; b < 300; ++b)
            single.processBlock (buffer, midi);
    });
}

TEST (AudioThread, TugwaveCardBlocksNeitherAllocateNorFree)
{
    auto module = createModule (getModuleRegistry(), "plugin.tugwave");
    auto* card = dynamic_cast<brimvale::plugins::HostedPluginModule*> (module.get());
    ASSERT_NE (card, nullptr);
    card->prepare (48000.0);
    auto* p = dynamic_cast<brvl_tugwave::TugwaveAudioProcessor*> (card->getHostedProcessor().get());
    ASSERT_NE (p, nullptr);
    p->setTrack (tone (2, 9600), 48000.0, 24, "t.wav", ".wav");
    ASSERT_TRUE (p->prerenderSelection());
    p->looping = true;
    p->startPlayback();
    std::vector<StereoFrame> in (4), out (4);
    for (int i = 0; i < 64; ++i)
        card->process (in.data(), out.data());
    expectNoAudioThreadAllocations ([&] {
        for (int i = 0; i < 24000; ++i)
            card->process (in.data(), out.data());
    });
}
