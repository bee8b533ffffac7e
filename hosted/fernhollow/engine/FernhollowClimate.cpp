/*
 * Makes a slowly moving gust value, a stereo reverb, and pitch factors that spread neighbouring
 * slots apart. The reverb must be prepared before it makes sound, and its parameters set after
 * that, because prepare puts the delay lengths and damping back to fixed starting values. For each
 * sample it reads all its lines, mixes them through a matrix, damps and scales the result and
 * writes it back together with the new input.
 */
#include "hosted/fernhollow/engine/FernhollowClimate.h"

#include <cmath>

namespace brvl_fernhollow
{
namespace
{
// The finite test comes first because a clamp alone would not reliably turn a not-a-number into
// something usable.
float clamp01 (float v) noexcept { return std::isfinite (v) ? juce::jlimit (0.0f, 1.0f, v) : 0.0f; }
} // namespace

void WeatherGust::prepare (double sampleRate) noexcept
{
    // A one-pole smoother with its corner at 1 Hz.
    coefficient = (float) std::exp (-juce::MathConstants<double>::twoPi / sampleRate);
    state = 0.0f;
    value = 0.4f;
    target = 0.4f;
}

void WeatherGust::advance (int samples, double sampleRate) noexcept
{
    // The countdown starts at 0, so the first call draws a target at once. Later targets change
    // only at the start of a call, whatever the number of samples in it.
    countdown -= samples;
    if (countdown <= 0)
    {
        const float u1 = rng.nextFloat();
        const float u2 = rng.nextFloat();
        // The exponent pulls draws downwards: 0.5 becomes about 0.38, while 0 and 1 stay put.
        target = std::pow (u1, 1.4f);
        countdown = (int) ((u2 * 4.5f + 0.8f) * sampleRate);
    }
    for (int i = 0; i < samples; ++i)
        state = coefficient * state + (1.0f - coefficient) * target;
    value = juce::jlimit (0.0f, 1.0f, state);
}

void HabitatReverb::prepare (double sr, int)
{
    sampleRate = sr;
    const float c = (float) std::exp (-juce::MathConstants<double>::twoPi * std::min (0.49 * sr, 4000.0) / sr);
    for (int i = 0; i < numLines; ++i)
    {
        const int length = (int) (baseDelays[(size_t) i] * sr / 44100.0);
        delays[(size_t) i] = length;
        lines[(size_t) i].assign ((size_t) std::max (16, 3 * length), 0.0f);
        writeIndex[(size_t) i] = 0;
        dampCoefficient[(size_t) i] = c;
    }
    mixSmoother.reset ((int) std::floor (0.05 * sr));
    mixSmoother.setCurrentAndTargetValue (mixSmoother.getTargetValue());
}

// The write positions stay where they are, since in a ring full of zeros any position is as good
// as another.
void HabitatReverb::reset() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);
    dampState.fill (0.0f);
}

void HabitatReverb::setParameters (float size, float damping, float newMix) noexcept
{
    size = clamp01 (size);
    damping = clamp01 (damping);
    newMix = clamp01 (newMix);
    // Runs from 0.35 to 0.90. It has to stay below 1, because the matrix in process keeps the
    // energy and this factor is what makes the tail die away.
    feedback = 0.35f + 0.55f * size;
    const double cutoff = 1200.0 + 8000.0 * (1.0 - damping);
    const float c = (float) std::exp (-juce::MathConstants<double>::twoPi * std::min (0.49 * sampleRate, cutoff) / sampleRate);
    dampCoefficient.fill (c);
    mix = newMix;
    mixSmoother.setTargetValue (newMix);
    const float scale = 0.45f + 1.35f * size;
    for (int i = 0; i < numLines; ++i)
    {
        const int length = (int) (baseDelays[(size_t) i] * scale * sampleRate / 44100.0);
        const int ring = (int) lines[(size_t) i].size();
        // Keeps the read position inside the ring and at least 8 samples behind the write
        // position.
        delays[(size_t) i] = length <= 7 ? 8 : std::min (length, ring - 2);
    }
}

void HabitatReverb::process (float* left, float* right, int numSamples) noexcept
{
    if (left == nullptr || lines[0].empty())
        return;
    if (right == nullptr)
        right = left;
    const float norm = 1.0f / std::sqrt (8.0f);
    for (int n = 0; n < numSamples; ++n)
    {
        // Both inputs are read before either output is written, which the case of one shared
        // channel relies on.
        const float inL = left[n], inR = right[n];
        const float mono = (inL + inR) * 0.5f;
        std::array<float, numLines> y;
        for (int i = 0; i < numLines; ++i)
        {
            const auto& line = lines[(size_t) i];
            const int size = (int) line.size();
            int read = writeIndex[(size_t) i] - delays[(size_t) i];
            if (read < 0)
                read += size;
            y[(size_t) i] = line[(size_t) read];
        }
        // A Hadamard matrix: the sign is the parity of the bits i and j have in common. For i = 3,
        // j = 1 one bit is shared, giving minus; for i = 3, j = 3 two are, giving plus.
        for (int j = 0; j < numLines; ++j)
        {
            float p = 0.0f;
            for (int i = 0; i < numLines; ++i)
                p += (__builtin_popcount ((unsigned) (i & j)) & 1) ? -y[(size_t) i] : y[(size_t) i];
            p *= norm;
            const float c = dampCoefficient[(size_t) j];
            dampState[(size_t) j] = (1.0f - c) * p + c * dampState[(size_t) j];
            auto& line = lines[(size_t) j];
            int& w = writeIndex[(size_t) j];
            line[(size_t) w] = dampState[(size_t) j] * feedback + mono;
            if (++w >= (int) line.size())
                w = 0;
        }
        const float wetL = 0.5775f * (y[0] + y[2] + y[4] + y[6]);
        const float wetR = 0.5775f * (y[1] + y[3] + y[5] + y[7]);
        // An equal-power crossfade: mix 0 gives sine 0 and cosine 1, all dry, and mix 1 gives the
        // reverse.
        const float a = mixSmoother.getNextValue() * juce::MathConstants<float>::halfPi;
        const float s = std::sin (a), c = std::cos (a);
        left[n] = wetL * s + inL * c;
        right[n] = wetR * s + inR * c;
    }
}

// Knobs 0.3 and 0.2 give centres of 2000 and 1400 Hz, 0.51 octaves apart. Each contributes 0.49 to
// the other with opposite sign, so at niche 1 the factors are about 1.29 and 0.78. Slots that are
// off neither push nor count.
std::array<float, 3> nicheFactors (float niche, const std::array<float, 3>& firstKnobs, const std::array<bool, 3>& on)
{
    std::array<float, 3> factors { 1.0f, 1.0f, 1.0f };
    if (! (niche > 0.001f))
        return factors;
    std::array<float, 3> centre;
    for (int s = 0; s < 3; ++s)
        centre[(size_t) s] = 200.0f + 6000.0f * firstKnobs[(size_t) s];
    for (int s = 0; s < 3; ++s)
    {
        float sum = 0.0f;
        for (int o = 0; o < 3; ++o)
        {
            if (o == s || ! on[(size_t) o])
                continue;
            const float r = std::log2 (std::max (centre[(size_t) s] / std::max (centre[(size_t) o], 20.0f), 0.01f));
            if (std::abs (r) < 1.0f)
                sum += (1.0f - std::abs (r)) * (r >= 0.0f ? 1.0f : -1.0f);
        }
        factors[(size_t) s] = std::exp2 (juce::jlimit (-1.0f, 1.0f, sum) * 0.75f * niche);
    }
    return factors;
}
} // namespace brvl_fernhollow
