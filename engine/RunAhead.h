#pragma once

// Global modules the engine may run a stretch of samples at a time.
//
// A global module whose process depends on nothing but its inputs, its knobs
// and the MIDI it is handed may also derive from RunsAhead. Where every input
// of such a node is known ahead (the audio input, or nodes already worked out
// for the run) and no modulation link or feedback reaches it, the engine
// hands it the stretch up to the next MIDI event in one processRun call; it
// must give the samples that many process calls give, bit for bit, with its
// knobs as they stand for the whole stretch.

#include "engine/SynthModule.h"

namespace brimvale
{
class RunsAhead
{
public:
    virtual ~RunsAhead() = default;

    // Sample s reads in + s * inStride onwards and writes out + s * outStride
    // onwards (the frames process reads and writes).
    virtual void processRun (const StereoFrame* in, int inStride, StereoFrame* out, int outStride,
                             int numSamples) = 0;
};

inline RunsAhead* runsAheadOf (SynthModule& module) noexcept { return dynamic_cast<RunsAhead*> (&module); }

// A stretch through the module's run entry when it has one, else sample by
// sample through process.
inline void processRunOf (SynthModule& module, const StereoFrame* in, int inStride, StereoFrame* out, int outStride,
                          int numSamples)
{
    if (auto* r = runsAheadOf (module))
    {
        r->processRun (in, inStride, out, outStride, numSamples);
        return;
    }
    for (int s = 0; s < numSamples; ++s)
        module.process (in + s * inStride, out + s * outStride);
}
} // namespace brimvale
