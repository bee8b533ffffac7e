#pragma once

// The settings Tesselwave gives JUCE's reverb, shared by the card's output
// stage and the Reverb stage module so that both mix alike.
//
// JUCE's reverb doubles its dry level inside (a dry level of 0.5 passes the
// input at unity), so the dry share 1 - wet is halved on the way in: Wet 0
// then passes the signal at its own level rather than 6 dB above it, and the
// soft clipper's bound before the reverb still holds after it.
//
// Threads: a pure function, called on the audio thread.

#include <juce_audio_basics/juce_audio_basics.h>

namespace brvl_tesselwave
{
inline juce::Reverb::Parameters reverbParametersFor (float size, float damp, float wet) noexcept
{
    juce::Reverb::Parameters p;
    p.roomSize = size;
    p.damping = damp;
    p.wetLevel = wet;
    p.dryLevel = 0.5f * (1.0f - wet);
    p.width = 1.0f;
    p.freezeMode = 0.0f;
    return p;
}
} // namespace brvl_tesselwave
