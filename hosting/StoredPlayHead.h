#pragma once

// The play head a hosted processor sees inside a card or a stage module: one
// stored position, always present, filled before each block; it cannot move
// the transport.

#include <juce_audio_basics/juce_audio_basics.h>

namespace brimvale::plugins
{
class StoredPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    PositionInfo position;
};

// The position counted by the module itself when the host gives none: sample
// `t` at `rate`, `bpm`, 4/4, playing as the patch's transport says.
inline juce::AudioPlayHead::PositionInfo makeCountedPosition (juce::int64 t, double rate, double bpm, bool playing)
{
    juce::AudioPlayHead::PositionInfo p;
    p.setTimeInSamples (t);
    p.setTimeInSeconds ((double) t / rate);
    p.setBpm (bpm);
    p.setPpqPosition (bpm * ((double) t / rate) / 60.0);
    p.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    p.setIsPlaying (playing);
    return p;
}
// The host's position moved by `offset` samples at `rate`: what a block that
// starts `offset` samples after the host block's first sample sees.
inline juce::AudioPlayHead::PositionInfo shiftedPosition (juce::AudioPlayHead::PositionInfo p, int offset, double rate)
{
    if (auto t = p.getTimeInSamples())
        p.setTimeInSamples (*t + offset);
    if (auto t = p.getTimeInSeconds())
        p.setTimeInSeconds (*t + offset / rate);
    if (auto ppq = p.getPpqPosition())
        if (auto bpm = p.getBpm())
            p.setPpqPosition (*ppq + offset / rate * *bpm / 60.0);
    return p;
}
} // namespace brimvale::plugins
