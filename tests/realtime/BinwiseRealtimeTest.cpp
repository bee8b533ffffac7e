// Binwise's and Binspread's audio paths neither allocate nor free: Binwise
// with the side input wired and every switch on (reassigned points and the
// monitor included), at every FFT size, and Binspread at its sizes with
// Side In and a curve edit picked up.
#include "AllocationCounting.h"

#include "hosted/binspread/BinspreadProcessor.h"
#include "hosted/binwise/BinwiseProcessor.h"

#include <cmath>

namespace
{
// Only a Binwise may be passed here: the cast to a reference throws std::bad_cast for another
// processor. The value is given in the parameter's own units and normalised before it is set.
void setBinwise (juce::AudioProcessor& p, const juce::String& id, float plain)
{
    auto* parameter = dynamic_cast<brvl_binwise::BinwiseAudioProcessor&> (p).getValueTreeState().getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// offset is the caller's and is carried from call to call, so the sine runs on without a jump when
// a setting changes. Channel c runs at 1 + c times the base rate, so no two channels carry the
// same signal.
void playBlocks (juce::AudioProcessor& p, juce::AudioBuffer<float>& buffer, int blocks, int& offset)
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

TEST (AudioThread, BinwiseBlocksNeitherAllocateNorFreeWithEverythingOn)
{
    brvl_binwise::BinwiseAudioProcessor p;
    // The second input bus is switched on before prepareToPlay, and the four-channel buffer below
    // has room for it.
    ASSERT_TRUE (p.getBus (true, 1)->enable (true));
    for (auto* id : { "reassign", "monitorSide", "gateEnable", "enhanceEnable", "smoothMainAudio", "smoothSideAudio",
                      "smoothDeltaAudio" })
        setBinwise (p, id, 1.0f);
    setBinwise (p, "morph", 1.0f);
    p.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> buffer (4, 32);
    int offset = 0;
    p.setMainCurveRange (0, 300, -3.0f, 2.0f);
    p.setSideCurveRange (0, 300, -6.0f, 0.0f);
    expectNoAudioThreadAllocations ([&] { playBlocks (p, buffer, 300, offset); });
    setBinwise (p, "hearDelta", 1.0f);
    expectNoAudioThreadAllocations ([&] { playBlocks (p, buffer, 200, offset); });
    // 600 blocks of 32 are 19200 samples, more than twice the largest size here, so full frames
    // are processed after each change.
    for (int size : { 8192, 1024, 4096 })
    {
        // The new size and the curve edit are made outside the measured call and without another
        // prepareToPlay; the blocks that follow have to take them up without touching the heap.
        p.setFftSize (size);
        p.setGateCurveRange (10, 200, -70.0f, -50.0f);
        expectNoAudioThreadAllocations ([&] { playBlocks (p, buffer, 600, offset); });
    }
    // Each of these blocks is 4096 samples long, 128 times the length given to prepareToPlay.
    juce::AudioBuffer<float> longBlock (4, 4096);
    expectNoAudioThreadAllocations ([&] { playBlocks (p, longBlock, 3, offset); });
}

TEST (AudioThread, BinspreadBlocksNeitherAllocateNorFree)
{
    brvl_binspread::BinspreadAudioProcessor p;
    ASSERT_TRUE (p.getBus (true, 1)->enable (true));
    p.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> buffer (4, 32);
    int offset = 0;
    // The sizes go both up and down, and 32 is exactly one block long.
    for (int size : { 2048, 8192, 32, 512 })
    {
        p.setFftSize (size);
        p.setCurveRange (0, 100, 0.0f, 2.0f);
        expectNoAudioThreadAllocations ([&] { playBlocks (p, buffer, 600, offset); });
    }
}
