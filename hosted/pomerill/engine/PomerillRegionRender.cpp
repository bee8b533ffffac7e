// The region render: the loop region (or the whole song) played twice on a
// private copy of the workspace, the second pass kept, so tails that ring
// past the region's end are already there at its start.

#include "hosted/pomerill/engine/FixedTempoHead.h"
#include "hosted/pomerill/engine/PomerillProcessor.h"

#include <cmath>

namespace brvl_pomerill
{

juce::AudioBuffer<float> PomerillProcessor::renderRegion (double& sampleRateOut)
{
    const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    sampleRateOut = rate;
    if (song.clips.empty() && song.autos.empty())
        return {};
    const double from = song.hasLoop() ? song.loopStart : 0.0;
    const double to = song.hasLoop() ? song.loopEnd : song.lengthBeats();
    const double tempo = hostTempo.load();
    // In double and tested before it becomes a count: a long region must
    // not wrap an int on its way to the 30-minute test.
    const double frames = std::round ((to - from) * 60.0 / tempo * rate);
    if (! std::isfinite (frames) || frames <= 15.0 || frames > rate * 1800.0)
        return {};
    const int g = (int) frames;

    try
    {
        juce::MemoryBlock state;
        getStateInformation (state);
        auto copy = std::make_unique<PomerillProcessor>();
        copy->setStateInformation (state.getData(), (int) state.getSize());
        for (auto& s : copy->song.samples)
            if (s.synced && std::abs (s.stretchedBpm - tempo) > 0.005)
                s.restretch (tempo);
        copy->publishSong();

        FixedTempoHead head;
        head.tempo = tempo;
        copy->setPlayHead (&head);
        copy->setRateAndBufferSizeDetails (rate, 256);
        copy->prepareToPlay (rate, 256);
        copy->transportCommand.store (2);

        juce::AudioBuffer<float> result (2, g);
        juce::AudioBuffer<float> work (2, 256);
        juce::MidiBuffer midi;
        for (juce::int64 i = 0; i < 2 * (juce::int64) g;)
        {
            const int n = (int) juce::jmin ((juce::int64) 256, 2 * (juce::int64) g - i);
            work.clear();
            midi.clear();
            juce::AudioBuffer<float> view (work.getArrayOfWritePointers(), 2, n);
            copy->processBlock (view, midi);
            for (int k = 0; k < n; ++k)
                if (i + k >= g)
                    for (int ch = 0; ch < 2; ++ch)
                        result.setSample (ch, (int) (i + k - g), view.getSample (ch, k));
            i += n;
        }
        copy->setPlayHead (nullptr);
        return result;
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}
} // namespace brvl_pomerill
