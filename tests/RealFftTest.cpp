// The one real FFT: scaling, round trips and agreement between its engines.

#include "engine/RealFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using brimvale::RealFft;

namespace
{
// Two tones that fit no bin exactly plus a constant offset, so that bin 0 and many others carry
// energy.
std::vector<float> testSignal (int n)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = std::sin ((float) i * 0.37f) + 0.5f * std::cos ((float) i * 2.1f) + 0.1f;
    return x;
}
} // namespace

TEST (RealFft, UsesFftwWhenTheBuildHasIt)
{
    // The default engine is FFTW exactly when the build offers it; asking for the JUCE engine must
    // avoid it in either build.
    EXPECT_EQ (RealFft (10).usesFftw(), RealFft::fftwAvailable());
    EXPECT_FALSE (RealFft (10, RealFft::Engine::juce).usesFftw());
}

TEST (RealFft, ForwardIsUnscaledAndInverseDividesByN)
{
    for (auto engine : { RealFft::Engine::best, RealFft::Engine::juce })
    {
        // Order 6 means 64 samples and 33 bins, so the cosine on bin 5 should read 32.
        RealFft fft (6, engine);
        const int n = fft.getSize();
        std::vector<float> x ((size_t) n), y ((size_t) n);
        std::vector<std::complex<float>> bins ((size_t) fft.getNumBins());
        // A cosine on bin 5 of amplitude 1: bin 5 reads n/2, every other bin 0.
        for (int i = 0; i < n; ++i)
            x[(size_t) i] = std::cos (6.2831853f * 5.0f * (float) i / (float) n);
        fft.forward (x.data(), bins.data());
        for (int k = 0; k < fft.getNumBins(); ++k)
            EXPECT_NEAR (std::abs (bins[(size_t) k]), k == 5 ? n / 2.0 : 0.0, 1e-3) << k;
        fft.inverse (bins.data(), y.data());
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR (y[(size_t) i], x[(size_t) i], 1e-5);
    }
}

TEST (RealFft, EnginesAgreeAndInPlaceMatchesOutOfPlace)
{
    // From the smallest transform, 2 samples, up to 16384.
    for (int order : { 1, 9, 12, 14 })
    {
        RealFft best (order), juceFft (order, RealFft::Engine::juce);
        const int n = best.getSize();
        const auto x = testSignal (n);
        std::vector<std::complex<float>> a ((size_t) best.getNumBins()), b (a.size());
        best.forward (x.data(), a.data());
        juceFft.forward (x.data(), b.data());
        // The forward transform is unscaled, so its rounding error grows with the size and the
        // tolerance grows with n.
        for (size_t k = 0; k < a.size(); ++k)
            ASSERT_NEAR (std::abs (a[k] - b[k]), 0.0, 1e-5 * n) << "order " << order << " bin " << k;

        // The n / 2 + 1 bins are stored as real and imaginary pairs, which takes n + 2 floats: 514
        // for 512 samples.
        std::vector<float> inPlace ((size_t) n + 2);
        std::copy (x.begin(), x.end(), inPlace.begin());
        best.forwardInPlace (inPlace.data());
        // Exact equality is intended: working in place must give the very same bits as working out
        // of place.
        for (size_t k = 0; k < a.size(); ++k)
            ASSERT_EQ (std::complex<float> (inPlace[2 * k], inPlace[2 * k + 1]), a[k]);
        best.inverseInPlace (inPlace.data());
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (inPlace[(size_t) i], x[(size_t) i], 1e-5f * (float) order) << "order " << order;
    }
}
