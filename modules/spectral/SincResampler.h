#pragma once

// Windowed-sinc rate conversion of a whole sound (worker thread). The kernel
// is sinc with zero crossings every 0.99 input samples under a raised-cosine
// window reaching 99 crossings either side; when the output rate is lower
// than the input's, the kernel is widened by the ratio so that it cuts at the
// output's Nyquist frequency instead of the input's (no aliasing).

#include <vector>

namespace brimvale::spectral
{
class SincResampler
{
public:
    static constexpr int tableSize = 10001;
    static constexpr int entriesPerSample = 100;

    // The kernel table: entry k = sinc (k / 99) * (0.5 + 0.5 cos (pi k / 9900)),
    // 0 from entry 9901 on.
    static const std::vector<float>& table();

    // The weight of an input sample `distance` input samples from the output
    // position, for a kernel scaled by `cutoff` (0 < cutoff <= 1).
    static float weight (double distance, double cutoff) noexcept;

    // `step` input samples per output sample (input rate / output rate); output
    // sample j sits on input position j * step. Samples outside the input count
    // as silence. Writes outputs firstOutput .. firstOutput + outputCount - 1
    // to output[0 ..], so a long sound can go in pieces.
    static void process (const float* input, int inputCount, double step, float* output, int outputCount,
                         int firstOutput = 0);
};
} // namespace brimvale::spectral
