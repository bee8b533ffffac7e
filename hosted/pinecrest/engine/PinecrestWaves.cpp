/*
 * Two separate wave sources meet here. For the native set, a per-harmonic recipe goes through
 * frameFromSpectrum, which inverse-transforms it into one 2048-sample cycle, and makeWavetable
 * turns each cycle into a normalised one-frame table. For the modelled set, stored spectra are
 * summed into one flat block of floats per rounded sample rate. Both results sit in function-level
 * statics filled on first request, so the first caller pays for the build and what is returned
 * stays valid until exit.
 */
#include "hosted/pinecrest/engine/PinecrestWaves.h"

#include "engine/Lcg48.h"
#include "engine/RealFft.h"

#include <cmath>
#include <complex>
#include <map>
#include <memory>
#include <mutex>

namespace brvl_pinecrest
{
const juce::StringArray& getWaveNames()
{
    // A name's position is also the recipe number builtInWaveFrame switches on, so the two must be
    // reordered together: names 18 to 25 pair with the eight rows of its corner table.
    static const juce::StringArray names { "Square2",  "Square3",  "Organ1",   "Organ2",   "Organ3",   "Spectra1",
                                           "Spectra2", "Spectra3", "Spectra4", "RichSaw1", "RichSaw2", "RichSaw3",
                                           "RichSaw4", "SawSpec1", "SawSpec2", "VintSaw1", "VintSaw2", "VintSaw3",
                                           "SawBass1", "SawBass2", "SawBass3", "SawBass4", "SawBass5", "SawBass6",
                                           "SawBass7", "SawBass8" };
    return names;
}

namespace
{
constexpr int frameSize = Wavetable::frameSize;
constexpr int maxHarmonic = frameSize / 2 - 1;

// Reading past the end gives 0, so a caller may pass a short list, or an empty one as pulseFrame
// does for its cosine parts.
float partAt (const std::vector<float>& parts, int h) { return h < (int) parts.size() ? parts[(size_t) h] : 0.0f; }
} // namespace

std::vector<float> frameFromSpectrum (const std::vector<float>& cosParts, const std::vector<float>& sinParts)
{
    brimvale::RealFft fft (11);
    std::vector<std::complex<float>> bins ((size_t) frameSize / 2 + 1);
    // The sine part becomes the real half of the bin and the negated cosine part the imaginary
    // half. Bins 0 and 1024 keep their zeros, so the frame has no constant offset.
    for (int h = 1; h <= maxHarmonic; ++h)
        bins[(size_t) h] = { partAt (sinParts, h), -partAt (cosParts, h) };
    std::vector<float> frame ((size_t) frameSize);
    fft.inverse (bins.data(), frame.data());
    return frame;
}

std::vector<float> frameFromHarmonics (const std::function<float (int)>& amplitudeOf, float phaseSpread, int seed)
{
    brimvale::Lcg48 random ((std::uint64_t) (std::int64_t) seed);
    std::vector<float> cosParts ((size_t) maxHarmonic + 1), sinParts ((size_t) maxHarmonic + 1);
    for (int h = 1; h <= maxHarmonic; ++h)
    {
        const float a = amplitudeOf (h);
        // One value is drawn per harmonic even when its amplitude is 0, so the draw for harmonic h
        // depends on the seed and h alone, not on the recipe.
        const float u = brimvale::Lcg48::toFloat (random.nextBits());
        // Maps u to an offset around 0: u = 0.75 with a spread of 0.6 gives 0.3. A spread of 0
        // gives phase 0 whatever was drawn.
        const float phi = (2.0f * u - 1.0f) * phaseSpread;
        cosParts[(size_t) h] = std::cos (phi) * a;
        sinParts[(size_t) h] = std::sin (phi) * a;
    }
    return frameFromSpectrum (cosParts, sinParts);
}

std::vector<float> pulseFrame (float width)
{
    std::vector<float> sinParts ((size_t) maxHarmonic + 1);
    // A width of 0.25 makes sin (h pi / 4) vanish, up to rounding, at h = 4, 8, 12 and so on; a
    // width of 0.1 does so at each tenth harmonic.
    for (int h = 1; h <= maxHarmonic; ++h)
        sinParts[(size_t) h] = std::sin ((float) h * juce::MathConstants<float>::pi * width) / (float) h;
    return frameFromSpectrum ({}, sinParts);
}

std::vector<float> builtInWaveFrame (int index)
{
    const auto gauss = [] (float h, float centre, float width) {
        return std::exp (-std::pow ((h - centre) / width, 2.0f));
    };
    // Lets recipes work on a float h, so that 1 / h is not an integer division. Only recipes 16
    // and 17 pass a spread and a seed; the others stay at phase 0.
    const auto harmonics = [] (std::function<float (float)> a, float spread = 0.0f, int seed = 1) {
        return frameFromHarmonics ([a] (int h) { return a ((float) h); }, spread, seed);
    };
    const auto odd = [] (float h) { return ((int) h & 1) != 0; };
    switch (index)
    {
        case 0: return pulseFrame (0.25f);
        case 1: return pulseFrame (0.1f);
        case 2:
            return harmonics ([] (float h) {
                return h == 1 ? 1.0f : h == 2 ? 0.7f : h == 3 ? 0.5f : h == 4 ? 0.15f : 0.0f;
            });
        case 3:
            return harmonics ([] (float h) {
                return h == 1 ? 1.0f : h == 3 ? 0.6f : h == 5 ? 0.35f : h == 8 ? 0.25f : 0.0f;
            });
        case 4:
            return harmonics ([] (float h) {
                return (h >= 1 && h <= 6) || h == 8 ? 0.8f : (h == 10 || h == 12) ? 0.3f : 0.0f;
            });
        case 5: return harmonics ([=] (float h) { return (gauss (h, 6.0f, 2.5f) + 0.25f) * std::pow (h, -0.6f); });
        case 6:
            return harmonics ([=] (float h) {
                return (std::exp (-std::pow ((h - 11.0f) * 0.5f, 2.0f)) + 0.15f / h) * (odd (h) ? 1.0f : 0.25f);
            });
        case 7: return harmonics ([] (float h) { return (int) h % 3 != 0 ? 1.0f / h : 0.0f; });
        case 8:
            return harmonics (
                [=] (float h) { return gauss (h, 3.0f, 1.2f) + 0.3f / h + 0.6f * gauss (h, 10.0f, 2.5f); });
        case 9: return harmonics ([=] (float h) { return odd (h) ? 1.0f / h : 1.8f / h; });
        case 10: return harmonics ([=] (float h) { return (0.8f * gauss (h, 4.0f, 1.5f) + 1.0f) / h; });
        case 11: return harmonics ([] (float h) { return std::pow (h, -0.85f) * (h > 300.0f ? 300.0f / h : 1.0f); });
        case 12: return harmonics ([=] (float h) { return odd (h) ? 1.6f / h : 1.0f / h; });
        case 13: return harmonics ([] (float h) { return h >= 5.0f && h <= 9.0f ? 0.15f / h : 1.0f / h; });
        case 14: return harmonics ([=] (float h) { return (3.0f * gauss (h, 18.0f, 3.0f) + 1.0f) / h; });
        case 15: return harmonics ([] (float h) { return (1.0f / h) / (std::pow (h / 40.0f, 2.0f) + 1.0f); });
        case 16:
            return harmonics ([=] (float h) { return odd (h) ? 1.0f / h : h == 2.0f ? 0.52f : 0.8f / h; }, 0.3f, 7);
        case 17:
            return harmonics ([] (float h) { return (1.0f / h) / std::sqrt (std::pow (h / 15.0f, 2.0f) + 1.0f); }, 0.6f,
                              11);
        default: break;
    }
    static const float corner[8][2] = { { 2.5f, 0.8f },  { 3.5f, 1.0f },  { 5.0f, 1.3f },  { 7.0f, 1.6f },
                                        { 10.0f, 1.9f }, { 14.0f, 2.2f }, { 20.0f, 2.6f }, { 28.0f, 3.0f } };
    // Index 18 picks row 0 and index 25 row 7. Indices that match no case also land here, which is
    // why the clamp is needed: -1 gives row 0 and 40 gives row 7.
    const auto& row = corner[juce::jlimit (0, 7, index - 18)];
    const float f = row[0], q = row[1];
    // A 1 / h slope times the response of a resonant low-pass with corner f and resonance q. At h
    // = f the second term is 0 and the gain is q: row 2 at h = 5 gives 1.3 / 5 = 0.26, while h =
    // 10 is down to about 0.03.
    return harmonics ([f, q] (float h) {
        return (1.0f / h) / std::sqrt (std::pow (h / (f * q), 2.0f) + std::pow (1.0f - std::pow (h / f, 2.0f), 2.0f));
    });
}

std::vector<Wavetable::Ptr> buildBuiltInWavetables()
{
    std::vector<Wavetable::Ptr> set;
    const auto& names = getWaveNames();
    for (int k = 0; k < names.size(); ++k)
        set.push_back (makeWavetable (names[k], builtInWaveFrame (k)));
    return set;
}

const std::vector<Wavetable::Ptr>& getBuiltInWavetables()
{
    static const std::vector<Wavetable::Ptr> set = buildBuiltInWavetables();
    return set;
}

//==============================================================================
namespace original
{
const int bandLimits[numBands] = { 238, 168, 141, 118, 99, 83, 70, 58, 49, 41, 34, 28, 24, 20, 16, 13,
                                   11,  9,   7,   6,   5,  4,  3,  2,  2,  2,  1,  1,  1,  1,  1,  0 };
} // namespace original

namespace
{
// The stored limits hold at 44.1 kHz. At other rates the limit is recomputed, except for band 0,
// which keeps its 238, and band 31, which stays silent at every rate.
int harmonicLimit (int band, double sampleRate)
{
    const int stored = original::bandLimits[band];
    if (stored <= 0)
        return 0;
    if (band == 0 || std::abs (sampleRate - 44100.0) < 1.0)
        return stored;
    const double lowest = 110.0 * std::pow (2.0, (band - 1) * 0.25);
    // For band 1 at 48 kHz, 0.4225 * 48000 / 110 - 1 gives 183 harmonics where the stored limit is
    // 168. Band 30 comes out at 0 there and is raised to 1; the top of 511 stays below half of the
    // 1024-sample table.
    const int limit = (int) std::floor (0.4225 * sampleRate / lowest - 1.0);
    return juce::jlimit (1, 511, limit);
}

// Each table is the sum of A cos (2 pi h k / 1024 + phi) over the harmonics
// the band keeps, accumulated in doubles over one cosine and one sine table.
// Every table is brought to a peak of 1 on its own, so a wave whose first
// harmonic is faint plays as a full-level sine in the top bands, where
// nothing else is left: that jump is part of the modelled engine's sound.
std::unique_ptr<std::vector<float>> buildCache (double sampleRate)
{
    using namespace original;
    auto cache = std::make_unique<std::vector<float>> ((size_t) cacheSize, 0.0f);
    std::vector<double> cosTable ((size_t) tableLength), sinTable ((size_t) tableLength), sum ((size_t) tableLength);
    for (int i = 0; i < tableLength; ++i)
    {
        const double angle = juce::MathConstants<double>::twoPi * i / tableLength;
        cosTable[(size_t) i] = std::cos (angle);
        sinTable[(size_t) i] = std::sin (angle);
    }
    for (int w = 0; w < numWaves; ++w)
    {
        for (int r = 0; r < numBands; ++r)
        {
            const int count = juce::jmin (harmonicCounts[w], harmonicLimit (r, sampleRate));
            // A skipped table keeps the zeros it was created with.
            if (count <= 0)
                continue;
            std::fill (sum.begin(), sum.end(), 0.0);
            for (int h = 1; h <= count; ++h)
            {
                const float a = amplitudes[w][h - 1];
                if (a == 0.0f)
                    continue;
                const double c = std::cos (phases[w][h - 1]) * a, s = std::sin (phases[w][h - 1]) * a;
                for (int k = 0; k < tableLength; ++k)
                {
                    // The angle is reduced to a table index by the remainder: h = 3, k = 400 gives
                    // 1200 % 1024 = 176. With h at most 511 the product fits an int.
                    const auto i = (size_t) ((h * k) % tableLength);
                    sum[(size_t) k] += c * cosTable[i] - s * sinTable[i];
                }
            }
            double peak = 0.0;
            for (double v : sum)
                peak = juce::jmax (peak, std::abs (v));
            const double gain = peak > 0.0 ? 1.0 / peak : 0.0;
            float* table = cache->data() + ((size_t) w * numBands + (size_t) r) * tableStride;
            for (int k = 0; k < tableLength; ++k)
                table[k] = (float) (sum[(size_t) k] * gain);
            table[tableLength] = table[0];
        }
    }
    return cache;
}
} // namespace

const float* getBandLimitedWaves (double sampleRate)
{
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<std::vector<float>>> caches;
    const std::lock_guard<std::mutex> lock (mutex);
    // Rates that round to the same integer share the cache of whichever was asked for first.
    const int key = (int) std::lround (sampleRate);
    auto& entry = caches[key];
    // The lock is held through the build, so a second caller waits instead of building the same
    // cache. The vector sits behind a unique_ptr and its entry is not erased, so the returned
    // pointer outlives later insertions.
    if (entry == nullptr)
        entry = buildCache (sampleRate);
    return entry->data();
}
} // namespace brvl_pinecrest
