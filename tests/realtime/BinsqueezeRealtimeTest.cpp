// Binsqueeze's audio path neither allocates nor frees, with the side input
// wired, morph and every mode, and just after a change of FFT size.
#include "AllocationCounting.h"

#include "hosted/binsqueeze/BinsqueezeProcessor.h"

#include <cmath>

namespace
{
using brvl_binsqueeze::BinsqueezeAudioProcessor;

void setBinsqueeze (BinsqueezeAudioProcessor& p, const juce::String& id, float plain)
{
    auto* parameter = p.getValueTreeState().getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

void playBlocks (BinsqueezeAudioProcessor& p, juce::AudioBuffer<float>& buffer, int blocks, int& offset)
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

TEST (AudioThread, BinsqueezeBlocksNeitherAllocateNorFreeAcrossModesAndSizes)
{
    BinsqueezeAudioProcessor p;
    ASSERT_TRUE (p.getBus (true, 1)->enable (true));
    setBinsqueeze (p, "morphAmount", 1.0f);
    setBinsqueeze (p, "upRatio", 3.0f);
    p.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> buffer (4, 32);
    int offset = 0;
    for (int mode = 0; mode < 3; ++mode)
    {
        setBinsqueeze (p, "mode", (float) mode);
        expectNoAudioThreadAllocations ([&] { playBlocks (p, buffer, 200, offset); });
    }
    // The size changes on the message thread; the blocks right after it
    // find every buffer ready.
    for (auto [size, overlap] : { std::pair { 8192, 16 }, { 512, 2 }, { 4096, 8 } })
    {
        p.applyFftConfig (size, overlap);
        expectNoAudioThreadAllocations ([&] { playBlocks (p, buffer, 300, offset); });
    }
    // A host block longer than prepared.
    juce::AudioBuffer<float> longBlock (4, 4096);
    expectNoAudioThreadAllocations ([&] { playBlocks (p, longBlock, 3, offset); });
}
