#include "modules/spectral/SincResampler.h"

#include <algorithm>
#include <cmath>

namespace brimvale::spectral
{
const std::vector<float>& SincResampler::table()
{
    static const std::vector<float> kernel = [] {
        std::vector<float> t ((size_t) tableSize, 0.0f);
        const double pi = 3.14159265358979323846;
        for (int k = 0; k <= 9900; ++k)
        {
            const double x = k / 99.0;
            const double sinc = k == 0 ? 1.0 : std::sin (pi * x) / (pi * x);
            t[(size_t) k] = (float) (sinc * (0.5 + 0.5 * std::cos (pi * k / 9900.0)));
        }
        return t;
    }();
    return kernel;
}

namespace
{
// The weight over the table `t`: the resampler's inner loop takes the table
// once, not at every tap (its guard and the call cost more than the sum).
inline float weightFrom (const float* t, double distance, double cutoff) noexcept
{
    const double p = std::abs (distance) * cutoff * SincResampler::entriesPerSample;
    if (p >= (double) (SincResampler::tableSize - 1))
        return 0.0f;
    const int k = (int) p;
    const float part = (float) (p - k);
    return (float) cutoff * (t[k] + (t[k + 1] - t[k]) * part);
}
} // namespace

float SincResampler::weight (double distance, double cutoff) noexcept
{
    return weightFrom (table().data(), distance, cutoff);
}

void SincResampler::process (const float* input, int inputCount, double step, float* output, int outputCount,
                             int firstOutput)
{
    const double cutoff = step > 1.0 ? 1.0 / step : 1.0;
    const double reach = 100.0 / cutoff;
    const float* const t = table().data();
    for (int j = 0; j < outputCount; ++j)
    {
        const double centre = (double) (j + firstOutput) * step;
        // Limited in double first: near the end of a very long input the
        // kernel's reach lies past what an int holds.
        const int first = (int) std::max (0.0, std::ceil (centre - reach));
        const int last = (int) std::min ((double) inputCount - 1.0, std::floor (centre + reach));
        double sum = 0.0;
        for (int i = first; i <= last; ++i)
            sum += (double) weightFrom (t, i - centre, cutoff) * input[i];
        output[j] = (float) sum;
    }
}
} // namespace brimvale::spectral
