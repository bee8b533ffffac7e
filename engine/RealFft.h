#pragma once

// The one real FFT of the system: every spectral module, analyser and frame
// renderer transforms through it.
//
// Sizes are powers of two, 2^1 .. 2^maxOrder. A spectrum is n/2 + 1 complex
// bins (bin 0 up to the Nyquist bin), stored as std::complex<float>, which is
// the same memory as interleaved (re, im) float pairs.
//
// Scaling: forward is unscaled, X[k] = sum x[j] e^(-2 pi i jk / n); inverse
// divides by n, so forward followed by inverse gives the input back.
//
// Threads: construction and destruction plan and free (FFTW's planner is not
// thread-safe: every planning call in the process goes through one mutex);
// make them off the audio thread. forward/inverse allocate nothing, lock
// nothing and may run on any thread, but one object serves one thread at a
// time (it owns its work buffers).
//
// Engines: FFTW3 single precision when the build found it, JUCE's own
// transform otherwise (or when asked for, which the bench does).

#include <complex>
#include <memory>

namespace brimvale
{
class RealFft
{
public:
    enum class Engine
    {
        best, // FFTW when built in, else JUCE
        juce
    };

    static constexpr int maxOrder = 16;

    // Order clamped to 1..maxOrder.
    explicit RealFft (int order, Engine engine = Engine::best);
    ~RealFft();

    RealFft (const RealFft&) = delete;
    RealFft& operator= (const RealFft&) = delete;

    int getOrder() const noexcept { return order; }
    int getSize() const noexcept { return 1 << order; }
    int getNumBins() const noexcept { return (1 << order) / 2 + 1; }
    bool usesFftw() const noexcept;

    // n real samples in, n/2 + 1 bins out. `in` and `out` must not overlap.
    void forward (const float* in, std::complex<float>* out) noexcept;

    // n/2 + 1 bins in (the imaginary parts of bins 0 and n/2 are ignored),
    // n real samples out, divided by n. `in` is left unchanged.
    void inverse (const std::complex<float>* in, float* out) noexcept;

    // In place: `data` holds at least n + 2 floats. Forward reads n real
    // samples from it and leaves n/2 + 1 interleaved bins; inverse reads the
    // bins and leaves n samples (divided by n).
    void forwardInPlace (float* data) noexcept;
    void inverseInPlace (float* data) noexcept;

    // True when this build links FFTW.
    static bool fftwAvailable() noexcept;

private:
    struct Impl;
    int order;
    std::unique_ptr<Impl> impl;
};
} // namespace brimvale
