// Tollbell's audio path neither allocates nor frees.
#include "AllocationCounting.h"

#include "engine/ModuleRegistry.h"
#include "hosted/tollbell/TollbellParameters.h"
#include "hosted/tollbell/TollbellProcessor.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
void setTollbell (brvl_tollbell::TollbellAudioProcessor& p, const juce::String& id, float plain)
{
    auto* parameter = p.getValueTreeState().getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

void fillInput (juce::AudioBuffer<float>& buffer, int offset)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, 0.3f * (float) std::sin (0.031 * (offset + i) + c));
}
} // namespace

// Every engine in turn, all seven resonators on, with notes arriving, engines
// switched while the old one still rings (so two run at once), a NaN at the
// input, and Crisp oversampled: blocks of the prepared 32 samples and one
// host block of 4096, which is rendered in prepared pieces.
TEST (AudioThread, TollbellBlocksNeitherAllocateNorFree)
{
    brvl_tollbell::TollbellAudioProcessor tollbell;
    for (int engine = 0; engine < 4; ++engine)
    {
        const auto prefix = brvl_tollbell::engineIdPrefix (engine);
        for (int r = 2; r <= 7; ++r)
            setTollbell (tollbell, prefix + "res" + juce::String (r) + "_enabled", 1.0f);
        setTollbell (tollbell, prefix + "filter_enabled", 1.0f);
    }
    setTollbell (tollbell, "crs_oversample_2x", 1.0f);
    setTollbell (tollbell, "crs_chorus", 40.0f);
    tollbell.prepareToPlay (48000.0, 32);

    std::vector<juce::MidiBuffer> notes (8);
    for (int b = 0; b < 8; ++b)
    {
        notes[(size_t) b].ensureSize (1024);
        for (int n = 0; n < 9; ++n)
            notes[(size_t) b].addEvent (juce::MidiMessage::noteOn (1, 40 + (b * 9 + n) % 60, (juce::uint8) 100), n);
        notes[(size_t) b].addEvent (juce::MidiMessage::noteOff (1, 40 + (b * 9) % 60), 20);
        if (b == 7)
            notes[(size_t) b].addEvent (juce::MidiMessage::allNotesOff (1), 30);
    }

    juce::AudioBuffer<float> buffer (2, 4096);
    int offset = 0;
    audioThreadAllocations = 0;
    audioThreadFrees = 0;
    for (int round = 0; round < 8; ++round)
    {
        // The message thread's part: the next engine, the old one still ringing.
        setTollbell (tollbell, "engine", (float) (round % 4));
        for (int b = 0; b < 40; ++b)
        {
            const int n = b == 39 ? 4096 : 32;
            buffer.setSize (2, n, false, false, true);
            fillInput (buffer, offset);
            if (b == 10)
                buffer.setSample (0, 3, std::numeric_limits<float>::quiet_NaN());
            offset += n;
            auto midi = notes[(size_t) (b % 8)];
            CountingScope counting;
            tollbell.processBlock (buffer, midi);
        }
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << round;
    }
    EXPECT_EQ (audioThreadAllocations.load(), 0);
    EXPECT_EQ (audioThreadFrees.load(), 0);
}

// The canvas modules' routes: engine switches (with their pins and the full
// resend) and cable-moved knobs, every block, through all four engines.
TEST (AudioThread, TollbellModuleRoutesNeitherAllocateNorFree)
{
    for (const char* typeId : { "fx.tollbell", "fx.tollbell5" })
    {
        auto module = createModule (getModuleRegistry(), typeId);
        ASSERT_NE (module, nullptr) << typeId;
        module->prepare (48000.0);
        const int note = module->findParamIndex ("note");
        std::vector<StereoFrame> in ((size_t) module->getNumInputFrames()), out ((size_t) module->getNumOutputFrames());

        audioThreadAllocations = 0;
        audioThreadFrees = 0;
        for (int round = 0; round < 8; ++round)
        {
            module->setParameter ("engine", (float) (round % 4));
            CountingScope counting;
            for (int i = 0; i < 32 * 24; ++i)
            {
                module->modulation[(size_t) note] = (float) ((i / 32) % 5);
                in[0].left = in[0].right = 0.2f * (float) std::sin (0.05 * i);
                module->process (in.data(), out.data());
            }
        }
        EXPECT_EQ (audioThreadAllocations.load(), 0) << typeId;
        EXPECT_EQ (audioThreadFrees.load(), 0) << typeId;
    }
}
