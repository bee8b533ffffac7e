#pragma once

// The two short lines of the flanger and the choruses: one write position for
// both channels, an LFO phase in cycles, and the linear tap they all read.

#include "engine/SynthModule.h"
#include "modules/fx/DelayLine.h"

#include <vector>

namespace brimvale::fxdsp
{
struct SweptDelay
{
    std::vector<float> left, right;
    int writeIndex = 0;
    double phase = 0.0;

    void allocate (int length)
    {
        left.assign ((size_t) length, 0.0f);
        right.assign ((size_t) length, 0.0f);
        writeIndex = 0;
        phase = 0.0;
    }

    void clear() noexcept
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        writeIndex = 0;
        phase = 0.0;
    }

    int length() const noexcept { return (int) left.size(); }

    void advancePhase (double cyclesPerSample) noexcept
    {
        phase += cyclesPerSample;
        phase -= std::floor (phase);
        if (! std::isfinite (phase))
            phase = 0.0;
    }

    // Delays below one sample read the newest, above the line its far end.
    double clampDelay (double d) const noexcept
    {
        if (! (d >= 1.0))
            return 1.0;
        return std::min (d, (double) (length() - 2));
    }

    static float tap (const std::vector<float>& line, int writeIndex, double delay) noexcept
    {
        return readLinearWrapped (line, writeIndex, delay);
    }

    void advanceWrite() noexcept { writeIndex = writeIndex + 1 == length() ? 0 : writeIndex + 1; }
};

// The module side shared by the three: lines sized in prepare, cleared by
// reset, and the input passed through until they exist.
class SweptDelayEffect : public SynthModule
{
public:
    SweptDelayEffect (double lineSeconds, int minLength, int minUsable)
        : seconds (lineSeconds), shortest (minLength), usable (minUsable)
    {
    }

    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        lines.allocate (std::max (shortest, (int) (seconds * newSampleRate)));
    }

    void reset() override { lines.clear(); }

protected:
    bool passThrough (const StereoFrame* in, StereoFrame* out) const noexcept
    {
        if (lines.length() >= usable)
            return false;
        out[0] = in[0];
        return true;
    }

    SweptDelay lines;

private:
    double seconds;
    int shortest, usable;
};

inline double lfoSine (double phase) noexcept { return (double) (float) std::sin (twoPi * phase); }
} // namespace brimvale::fxdsp
