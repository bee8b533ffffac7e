#pragma once

#include <vector>

namespace brvl_kestrel
{
// Modified Bessel function of the first kind, order zero (power series).
double besselI0 (double x);

// Stereo reverb: eight damped combs and four all-passes per channel, the right
// channel's lines 23 samples longer, fed by one mono predelay line.
class KestrelReverb
{
public:
    KestrelReverb() { prepare (44100.0); }

    // Sizes and clears every line; message thread, never while processing.
    void prepare (double sampleRate);
    void clear();

    void process (double inLeft, double inRight, int preDelaySamples, float feedback, float damp,
                  double& outLeft, double& outRight) noexcept;

    int combLength (int channel, int index) const { return (int) combs[channel][index].buffer.size(); }
    int preDelayLength() const { return (int) preDelay.size(); }

private:
    struct Line
    {
        std::vector<float> buffer;
        int position = 0;
        float store = 0.0f;
    };

    Line combs[2][8];
    Line allpasses[2][4];
    std::vector<float> preDelay;
    int preDelayWrite = 0;
};
} // namespace brvl_kestrel
