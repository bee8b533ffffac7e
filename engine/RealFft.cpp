/*
 * Turns blocks of n = 2^order real samples into n/2 + 1 complex bins and back, through FFTW where
 * it is built in, asked for and able to plan, and through JUCE otherwise. The engine is settled
 * once, at construction, and the public methods pass straight to it. The forward transform is
 * unscaled and the inverse divides by n, so a round trip restores the input's level. Each object
 * works in its own buffers, which both directions share, so calls on one object must not overlap.
 */
#include "engine/RealFft.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#if BRIMVALE_HAVE_FFTW
 #include <fftw3.h>
#endif

namespace brimvale
{
namespace
{
#if BRIMVALE_HAVE_FFTW
// FFTW's planner and plan destruction share global state.
std::mutex& plannerMutex()
{
    static std::mutex m;
    return m;
}
#endif
} // namespace

struct RealFft::Impl
{
    int n = 0;
    float scale = 1.0f;

#if BRIMVALE_HAVE_FFTW
    float* real = nullptr;
    fftwf_complex* spectrum = nullptr;
    fftwf_plan forwardPlan = nullptr;
    fftwf_plan inversePlan = nullptr;
#endif

    // JUCE engine: one buffer of 2n floats, as its real-only transforms want.
    std::unique_ptr<juce::dsp::FFT> juceFft;
    std::vector<float> work;

    Impl (int order, Engine engine)
        : n (1 << order), scale (1.0f / (float) (1 << order))
    {
#if BRIMVALE_HAVE_FFTW
        if (engine == Engine::best)
        {
            const std::lock_guard<std::mutex> lock (plannerMutex());
            real = fftwf_alloc_real ((size_t) n);
            spectrum = fftwf_alloc_complex ((size_t) n / 2 + 1);
            // A failed allocation leaves both plans null, which leads to the JUCE engine below.
            if (real != nullptr && spectrum != nullptr)
            {
                // Estimated plans take milliseconds and run within about 15 % of
                // measured ones, which would hold the message thread for
                // seconds at the first use of each size.
                forwardPlan = fftwf_plan_dft_r2c_1d (n, real, spectrum, FFTW_ESTIMATE);
                inversePlan = fftwf_plan_dft_c2r_1d (n, spectrum, real, FFTW_ESTIMATE);
            }
            if (forwardPlan != nullptr && inversePlan != nullptr)
                return;
            // One plan may exist without the other, so both are dropped: either pointer being set
            // then means that both directions run on FFTW.
            releaseFftw();
        }
#endif
        juceFft = std::make_unique<juce::dsp::FFT> (order);
        work.assign ((size_t) n * 2, 0.0f);
    }

    ~Impl()
    {
#if BRIMVALE_HAVE_FFTW
        const std::lock_guard<std::mutex> lock (plannerMutex());
        releaseFftw();
#endif
    }

#if BRIMVALE_HAVE_FFTW
    // Caller holds the planner mutex.
    void releaseFftw()
    {
        if (forwardPlan != nullptr)
            fftwf_destroy_plan (forwardPlan);
        if (inversePlan != nullptr)
            fftwf_destroy_plan (inversePlan);
        fftwf_free (real);
        fftwf_free (spectrum);
        forwardPlan = inversePlan = nullptr;
        real = nullptr;
        spectrum = nullptr;
    }
#endif

    bool fftw() const noexcept
    {
#if BRIMVALE_HAVE_FFTW
        return forwardPlan != nullptr;
#else
        return false;
#endif
    }

    void forward (const float* in, float* outInterleaved) noexcept
    {
        // The output needs room for n + 2 floats: at n = 8 there are 5 bins, hence 10 floats.
        const size_t bins = (size_t) n / 2 + 1;
#if BRIMVALE_HAVE_FFTW
        if (forwardPlan != nullptr)
        {
            // The plan is tied to the arrays it was made with, so the samples must go through
            // them.
            std::memcpy (real, in, sizeof (float) * (size_t) n);
            fftwf_execute (forwardPlan);
            std::memcpy (outInterleaved, spectrum, sizeof (float) * 2 * bins);
            return;
        }
#endif
        std::memcpy (work.data(), in, sizeof (float) * (size_t) n);
        // Clears what the previous call left in the upper half.
        std::fill (work.begin() + n, work.end(), 0.0f);
        juceFft->performRealOnlyForwardTransform (work.data(), true);
        std::memcpy (outInterleaved, work.data(), sizeof (float) * 2 * bins);
    }

    void inverse (const float* inInterleaved, float* out) noexcept
    {
        const size_t bins = (size_t) n / 2 + 1;
#if BRIMVALE_HAVE_FFTW
        if (inversePlan != nullptr)
        {
            // The complex-to-real transform overwrites its input: it works on our copy.
            std::memcpy (spectrum, inInterleaved, sizeof (float) * 2 * bins);
            // The first and last bins of a real signal's spectrum are purely real, so any
            // imaginary part the caller left there is discarded. At n = 8 these are bins 0 and 4.
            spectrum[0][1] = 0.0f;
            spectrum[bins - 1][1] = 0.0f;
            fftwf_execute (inversePlan);
            // FFTW leaves its inverse unnormalised: at n = 8 the samples come back 8 times too
            // large and scale is 0.125.
            for (int i = 0; i < n; ++i)
                out[i] = real[i] * scale;
            return;
        }
#endif
        std::memcpy (work.data(), inInterleaved, sizeof (float) * 2 * bins);
        work[1] = 0.0f;
        work[2 * bins - 1] = 0.0f;
        std::fill (work.begin() + (std::ptrdiff_t) (2 * bins), work.end(), 0.0f);
        // Fills the mirrored half itself and divides by n.
        juceFft->performRealOnlyInverseTransform (work.data());
        std::memcpy (out, work.data(), sizeof (float) * (size_t) n);
    }
};

// Impl takes the clamped member, not the argument, so order must be declared before impl. An o of
// 0 becomes 1, giving n = 2.
RealFft::RealFft (int o, Engine engine)
    : order (std::clamp (o, 1, maxOrder)), impl (std::make_unique<Impl> (order, engine))
{
}

RealFft::~RealFft() = default;

bool RealFft::usesFftw() const noexcept { return impl->fftw(); }

bool RealFft::fftwAvailable() noexcept
{
#if BRIMVALE_HAVE_FFTW
    return true;
#else
    return false;
#endif
}

void RealFft::forward (const float* in, std::complex<float>* out) noexcept
{
    // The standard lays out std::complex<float> as two adjacent floats, real part first, which
    // makes this cast valid.
    impl->forward (in, reinterpret_cast<float*> (out));
}

void RealFft::inverse (const std::complex<float>* in, float* out) noexcept
{
    impl->inverse (reinterpret_cast<const float*> (in), out);
}

void RealFft::forwardInPlace (float* data) noexcept
{
    // Both engines copy into their own buffers first, so in and out may alias.
    impl->forward (data, data);
}

// Reads n + 2 floats but writes n, so the last two keep their spectrum values.
void RealFft::inverseInPlace (float* data) noexcept { impl->inverse (data, data); }
} // namespace brimvale
