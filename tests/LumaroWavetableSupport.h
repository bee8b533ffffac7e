/*
 * Builds input for the wavetable tests and checks what comes out. A cycle is encoded into a
 * keyframe, keyframes belong in a component supplied by the caller, and that component is wrapped
 * into a whole document. The comparisons then work on the frames held by memory sinks, or on two
 * plain runs of samples.
 */
#pragma once

// Cycles, documents and frame comparisons shared by the wavetable tests.

#include "hosted/lumaro/wavetable/WavetableData.h"
#include "hosted/lumaro/wavetable/WavetableModel.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace brvl_lumaro::test
{
// A whole harmonic fits that many periods into the frame, so the cycle loops without a jump; phase
// is in radians.
inline std::vector<float> sineCycle (float harmonic, float level, float phase = 0.0f)
{
    std::vector<float> cycle (kWaveFrameSize);
    for (int i = 0; i < kWaveFrameSize; ++i)
        cycle[(size_t) i] = level * std::sin (6.2831853f * harmonic * (float) i / kWaveFrameSize + phase);
    return cycle;
}

inline nlohmann::json waveKeyframe (int position, const std::vector<float>& cycle)
{
    return { { "position", position }, { "wave_data", wavetable_data::toBase64 (cycle) } };
}

// One group holding one component, in a current document.
inline nlohmann::json oneComponentDocument (nlohmann::json component, bool fullNormalize = true)
{
    return { { "version", "1.5.5" },
             { "name", "Test" },
             { "full_normalize", fullNormalize },
             { "groups", { { { "components", { std::move (component) } } } } } };
}

// Compares bits, so 0.0 and -0.0 differ. The byte count comes from a alone: b must hold as many
// frames.
inline bool sameFrames (const MemoryFrameSink& a, const MemoryFrameSink& b)
{
    return a.frameCount == b.frameCount
           && std::memcmp (a.frames.data(), b.frames.data(), a.frames.size() * sizeof (a.frames[0])) == 0;
}

template <typename A, typename B>
float maxDifference (const A& a, const B& b, size_t count = (size_t) kWaveFrameSize)
{
    float e = 0.0f;
    for (size_t i = 0; i < count; ++i)
        e = std::max (e, std::abs (a[i] - b[i]));
    return e;
}

inline bool allFinite (const MemoryFrameSink& sink)
{
    for (const auto& frame : sink.frames)
        for (float s : frame)
            if (! std::isfinite (s))
                return false;
    return true;
}
} // namespace brvl_lumaro::test
