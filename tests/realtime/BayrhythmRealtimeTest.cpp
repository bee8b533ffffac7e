// Bayrhythm's audio path: ten seconds of play with the clock running, every
// sound of every lane in turn, keys, auditions, chokes, a host transport that
// starts and stops, and new patterns, programs, lane samples and curves handed
// over between blocks (those run outside the count, as the message thread).

#include "AllocationCounting.h"
#include "hosted/bayrhythm/engine/BayrhythmProcessor.h"

#include <cmath>

using namespace brvl_bayrhythm;

namespace
{
// The test keeps a reference to this object's info field and rewrites it between blocks.
// getPosition hands out a copy, so the position stays fixed while one block runs.
struct Transport : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};
} // namespace

TEST (AudioThread, BayrhythmTenSecondsOfPlayNeitherAllocateNorFree)
{
    BayrhythmProcessor groove;
    groove.prepareToPlay (48000.0, 32);
    groove.setParameterPlain ("run", 1.0f);
    groove.setParameterPlain ("tempo", 174.0f);
    Transport transport;
    transport.info.setBpm (128.0);
    groove.setPlayHead (&transport);

    juce::AudioBuffer<float> audio (2, 32);
    juce::MidiBuffer midi;
    // Room for the events is set aside before the loop. clear() keeps that storage, so refilling
    // the buffer for each block reuses it.
    midi.ensureSize (4096);
    juce::AudioBuffer<float> sound (2, 4800);
    for (int i = 0; i < sound.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            sound.setSample (c, i, 0.5f * std::sin ((float) i * (0.03f + 0.01f * (float) c)));

    // 48000 * 10 / 32 gives 15000 blocks, so b runs from 0 to 14999 and all the block numbers
    // below lie inside that range.
    const int blocks = 48000 * 10 / 32;
    long allocations = 0, frees = 0;
    for (int b = 0; b < blocks; ++b)
    {
        // Message thread work between blocks.
        if (b % 500 == 0)
        {
            // step runs from 0 to 29. Adding the lane number keeps neighbouring lanes on different
            // models, and each lane moves on by one model every 500 blocks.
            const int step = b / 500;
            for (int lane = 0; lane < numLanes; ++lane)
                groove.setParameterPlain (laneParameterId (lane, "model"), (float) ((step + lane) % numModels));
            groove.setParameterPlain ("driveMode", (float) (step % 4));
            groove.setParameterPlain ("filterShape", (float) (step % 3));
            groove.setParameterPlain ("filterMix", 60.0f);
            groove.regenerateLanes (255);
        }
        // True at blocks 700, 2200 and so on up to 14200, ten times in all. The curve goes to a
        // lane three further on than the sample, so the two handovers hit different lanes. The
        // sample is marked 44100 Hz while the processor runs at 48000.
        if (b % 1500 == 700)
        {
            groove.setLaneSample ((b / 1500) % numLanes, SampleData::fromAudio (sound, 44100.0, false), "tone");
            groove.setLaneCurve ((b / 1500 + 3) % numLanes, Curve::makePreset (b / 1500));
        }
        // Block 5000 is also a multiple of 500, so the program is applied after that block's model
        // and filter settings, not before them.
        if (b == 5000)
            groove.applyProgram (30);
        if (b == 9000)
            groove.randomize (0);
        transport.info.setIsPlaying (b > 6000 && b < 11000);
        // Quarter notes counted from block 6000: block 7000 is 1000 * 32 / 48000 = 0.667 s later,
        // which at 128 BPM is 1.42. Earlier blocks get negative positions while the transport is
        // stopped.
        transport.info.setPpqPosition ((double) (b - 6000) * 32.0 / 48000.0 * 128.0 / 60.0);
        midi.clear();
        if (b % 37 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36 + (b / 37) % 20, (juce::uint8) (20 + b % 100)), b % 32);
        if (b % 211 == 0)
            groove.audition (0xff);

        // Zeroing here drops whatever was counted between blocks; the totals below gather the
        // figures of the processBlock calls alone.
        audioThreadAllocations = 0;
        audioThreadFrees = 0;
        {
            CountingScope counting;
            groove.processBlock (audio, midi);
        }
        allocations += audioThreadAllocations.load();
        frees += audioThreadFrees.load();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 32; ++i)
                ASSERT_TRUE (std::isfinite (audio.getSample (c, i)));
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
    // transport is declared after groove and is therefore destroyed first, so the processor must
    // let go of it here.
    groove.setPlayHead (nullptr);
}
