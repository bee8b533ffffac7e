#pragma once

// A play head that only says "playing at this tempo": the region render's
// and any other private run of the workspace that has no host.

#include <juce_audio_processors/juce_audio_processors.h>

namespace brvl_pomerill
{
struct FixedTempoHead : juce::AudioPlayHead
{
    double tempo = 120.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (tempo);
        info.setIsPlaying (true);
        return info;
    }
};
} // namespace brvl_pomerill
