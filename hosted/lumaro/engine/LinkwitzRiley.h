#pragma once

// A fourth-order crossover: two cascaded Butterworth sections per band.
// Low and high band sum to an all-pass of the input.

#include "hosted/lumaro/engine/Processor.h"

namespace brvl_lumaro::rozoz
{
class LinkwitzRileyFilter : public Processor
{
public:
    explicit LinkwitzRileyFilter (float cutoffHz);

    Processor* clone() const override { return new LinkwitzRileyFilter (*this); }
    void process (int numSamples) override { processInput (inputBuffer (0), std::min (numSamples, source (0)->bufferSize)); }
    void processInput (const poly_float* audio, int numSamples) override;
    void reset (poly_lane_mask mask) override;
    void setSampleRate (int rate) override;
    void setOversampleAmount (int amount) override;

    float getCutoff() const { return cutoff; }

private:
    struct Section
    {
        poly_float x1, x2, y1, y2;
    };
    struct Coefficients
    {
        float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    };
    void computeCoefficients();
    static void run (const Coefficients& c, Section& s, const poly_float* in, poly_float* out, int n);

    float cutoff;
    Coefficients low, high;
    Section sections[4];
};
} // namespace brvl_lumaro::rozoz
