// Tailwright's forge thread: the raw response from the source's averaged
// spectrum, then the final stereo response from the raw one.

#include "modules/fx/TailwrightModule.h"

#include <cmath>
#include <complex>

namespace brimvale
{
namespace
{
using Complex = juce::dsp::Complex<float>;

constexpr double pi = juce::MathConstants<double>::pi;

// Samples [destStart, destStart + count) of every channel from the source,
// starting at sourceStart; zeros past its end.
void readSourceRange (juce::AudioFormatReader* reader, const TailwrightModule::Source& src, juce::AudioBuffer<float>& buffer,
                      int destStart, int count, juce::int64 sourceStart)
{
    // A null reader means the source is held in memory; analyseRange has then already checked that
    // src.audio is not null.
    if (reader != nullptr)
    {
        reader->read (&buffer, destStart, count, sourceStart, true, buffer.getNumChannels() > 1);
        return;
    }
    const auto& audio = *src.audio;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        // A source with fewer channels than the buffer repeats its last channel.
        const int from = juce::jmin (c, audio.getNumChannels() - 1);
        for (int i = 0; i < count; ++i)
        {
            const juce::int64 at = sourceStart + i;
            buffer.setSample (c, destStart + i, at < audio.getNumSamples() ? audio.getSample (from, (int) at) : 0.0f);
        }
    }
}

// The coefficients must already be divided by a0, which is passed as 1. A new filter per channel
// starts from zero state, so nothing leaks between channels or passes.
void applyBiquad (juce::AudioBuffer<float>& buffer, double b0, double b1, double b2, double a1, double a2)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        juce::IIRFilter filter;
        filter.setCoefficients (juce::IIRCoefficients (b0, b1, b2, 1.0, a1, a2));
        filter.processSamples (buffer.getWritePointer (c), buffer.getNumSamples());
    }
}

void applyShelf (juce::AudioBuffer<float>& buffer, bool high, double frequency, double gainDb, double rate)
{
    const double g = gainDb <= -100.0 ? 0.0 : std::pow (10.0, gainDb / 20.0);
    // The shelf formulas reach a squared on the shelf side, so a is the square root of the linear
    // gain. At -6 dB, g is about 0.5 and a about 0.71. The floor keeps a above zero.
    const double a = std::sqrt (juce::jmax (g, 1.0e-15));
    const double w0 = 2.0 * pi * frequency / rate, cs = std::cos (w0);
    const double beta = std::sqrt (a) * std::sin (w0) / 0.707;
    if (! high)
    {
        const double a0 = (a + 1) + (a - 1) * cs + beta;
        applyBiquad (buffer, a * ((a + 1) - (a - 1) * cs + beta) / a0, 2 * a * ((a - 1) - (a + 1) * cs) / a0,
                     a * ((a + 1) - (a - 1) * cs - beta) / a0, -2 * ((a - 1) + (a + 1) * cs) / a0,
                     ((a + 1) + (a - 1) * cs - beta) / a0);
    }
    else
    {
        const double a0 = (a + 1) - (a - 1) * cs + beta;
        applyBiquad (buffer, a * ((a + 1) + (a - 1) * cs + beta) / a0, -2 * a * ((a - 1) + (a + 1) * cs) / a0,
                     a * ((a + 1) + (a - 1) * cs - beta) / a0, 2 * ((a - 1) - (a + 1) * cs) / a0,
                     ((a + 1) - (a - 1) * cs - beta) / a0);
    }
}

// One gain is used for all channels, so their balance survives. A practically silent buffer is
// left as it is, which avoids a division by zero.
void normaliseToPeak (juce::AudioBuffer<float>& buffer, float target)
{
    float peak = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        peak = juce::jmax (peak, buffer.getMagnitude (c, 0, buffer.getNumSamples()));
    if (peak > 1.0e-12f)
        buffer.applyGain (target / peak);
}

// The tolerance is absolute. Above 16, neighbouring floats lie further apart than this, so such
// values must match exactly.
bool near (float a, float b) noexcept { return std::abs (a - b) <= 1.0e-6f; }
} // namespace

// Turns a natural-log magnitude spectrum into an impulse response by way of its cepstrum. Keeping
// the first few cepstral coefficients smooths the spectrum, so a small lifter gives a broad
// outline and a large one keeps fine detail. The result has 1 << order samples, with its main peak
// at the start for minimum phase or in the middle when linear.
std::vector<float> TailwrightModule::irFromLogSpectrum (const std::vector<float>& s, int order, int lifter, bool linear)
{
    const int n = 1 << order, h = n / 2;
    juce::dsp::FFT fft (order);
    std::vector<Complex> x ((size_t) n), c ((size_t) n);
    for (int k = 0; k <= h; ++k)
        x[(size_t) k] = { k < (int) s.size() ? s[(size_t) k] : 0.0f, 0.0f };
    // The upper half mirrors the lower, which makes the inverse transform real apart from
    // rounding.
    for (int k = h + 1; k < n; ++k)
        x[(size_t) k] = x[(size_t) (n - k)];
    fft.perform (x.data(), c.data(), true);

    const int q = lifter < 2 ? 2 : juce::jmin (lifter, h);
    std::fill (x.begin(), x.end(), Complex {});
    x[0] = { c[0].real(), 0.0f };
    for (int k = 1; k < q; ++k)
    {
        // The linear case keeps both mirrored halves, so the log spectrum stays real and the phase
        // zero. Otherwise the negative half is dropped and the positive half doubled: the
        // magnitude is unchanged, and the imaginary part becomes the matching minimum phase.
        if (linear)
        {
            x[(size_t) k] = { c[(size_t) k].real(), 0.0f };
            x[(size_t) (n - k)] = { c[(size_t) (n - k)].real(), 0.0f };
        }
        else
            x[(size_t) k] = { 2.0f * c[(size_t) k].real(), 0.0f };
    }
    // Bin h is its own mirror, like bin 0, so it is copied once and not doubled.
    if (q >= h)
        x[(size_t) h] = { c[(size_t) h].real(), 0.0f };

    fft.perform (x.data(), c.data(), false);
    for (int k = 0; k < n; ++k)
    {
        // The real part is log magnitude and the imaginary part is phase. The limit keeps exp
        // within float range, as e^60 is about 1e26.
        const float a = juce::jlimit (-60.0f, 60.0f, c[(size_t) k].real());
        const float b = c[(size_t) k].imag();
        x[(size_t) k] = std::polar (std::exp (a), b);
    }
    fft.perform (x.data(), c.data(), true);

    std::vector<float> z ((size_t) n);
    // A zero-phase response wraps around index 0, so it is rotated by half the length. With n =
    // 4096, the peak at c[0] lands at z[2048].
    for (int k = 0; k < n; ++k)
        z[(size_t) k] = c[(size_t) (linear ? (k + h) % n : k)].real();
    return z;
}

// Averages the power of Hann-windowed, half-overlapping frames over [s, e) and leaves the log
// magnitudes in logSpectra, with bins spaced for the target rate. It returns false if the source
// can't be opened or holds no audio.
bool TailwrightModule::analyseRange (const Source& src, juce::int64 s, juce::int64 e, int order, int channels, double rate)
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    if (src.fileData != nullptr)
    {
        reader = createSourceReader (*src.fileData);
        if (reader == nullptr)
            return false;
    }
    else if (src.audio == nullptr)
        return false;

    const int n = 1 << order, h = n / 2;
    juce::dsp::FFT fft (order);
    std::vector<std::vector<double>> power ((size_t) channels, std::vector<double> ((size_t) h + 1, 0.0));
    juce::AudioBuffer<float> frame (channels, n);
    frame.clear();
    std::vector<float> window;
    std::vector<Complex> in ((size_t) n), out ((size_t) n);

    const auto accumulate = [&] (int count) {
        // The window spans count samples rather than n, so a short range still fades out at both
        // ends before the zero padding. It is rebuilt when count changes.
        if ((int) window.size() != count)
        {
            window.resize ((size_t) count);
            for (int j = 0; j < count; ++j)
                window[(size_t) j] = (float) (0.5 - 0.5 * std::cos (2.0 * pi * j / juce::jmax (count - 1, 1)));
        }
        for (int ch = 0; ch < channels; ++ch)
        {
            const float* x = frame.getReadPointer (ch);
            for (int j = 0; j < n; ++j)
                in[(size_t) j] = { j < count ? x[j] * window[(size_t) j] : 0.0f, 0.0f };
            fft.perform (in.data(), out.data(), false);
            for (int k = 0; k <= h; ++k)
                power[(size_t) ch][(size_t) k] += (double) std::norm (out[(size_t) k]);
        }
    };

    int frames = 0;
    // A range that fits in one frame is read once and zero-padded.
    if (e - s <= n)
    {
        readSourceRange (reader.get(), src, frame, 0, (int) (e - s), s);
        accumulate ((int) (e - s));
        frames = 1;
    }
    else
    {
        readSourceRange (reader.get(), src, frame, 0, n, s);
        // pos is the next unread source sample. A tail shorter than half a frame is skipped: with
        // n = 4096 and 10000 samples, three frames cover the first 8192.
        juce::int64 pos = s + n;
        for (;;)
        {
            accumulate (n);
            ++frames;
            if (pos + h > e || threadShouldExit())
                break;
            // The newer half moves down and h new samples fill the upper half, so each source
            // sample is read once.
            for (int ch = 0; ch < channels; ++ch)
                frame.copyFrom (ch, 0, frame, ch, h, h);
            readSourceRange (reader.get(), src, frame, h, h, pos);
            pos += h;
        }
    }

    const double sr = src.sampleRate;
    for (int ch = 0; ch < 2; ++ch)
    {
        // A mono source fills both log spectra from its single channel.
        const auto& p = power[(size_t) juce::jmin (ch, channels - 1)];
        std::vector<float> l ((size_t) h + 1);
        float m = 1.0e9f;
        for (int k = 0; k <= h; ++k)
        {
            // Half the log of the power is the log of the magnitude. The small offset keeps silent
            // bins finite, at about -16.1.
            l[(size_t) k] = (float) (0.5 * std::log (p[(size_t) k] / frames + 1.0e-14));
            m = juce::jmin (m, l[(size_t) k]);
        }
        auto& target = logSpectra[ch];
        target.assign ((size_t) h + 1, m);
        for (int j = 0; j <= h; ++j)
        {
            // Bin j of the target rate has the same frequency as bin j * rate / sr of the source.
            // At a 96 kHz target and 48 kHz source, bin 100 reads bin 200. Targets at or past the
            // source's Nyquist bin keep the minimum m.
            const double x = j * rate / sr;
            if (x >= h)
                continue;
            const int i = (int) x;
            target[(size_t) j] = l[(size_t) i] + (l[(size_t) juce::jmin (i + 1, h)] - l[(size_t) i]) * (float) (x - i);
        }
    }
    return true;
}

// Builds the raw response in two stages: analyseRange fills logSpectra, then irFromLogSpectrum
// turns them into samples. Each stage is skipped when its inputs are unchanged.
void TailwrightModule::forge()
{
    const auto src = getSource();
    if (src == nullptr || src->numSamples < 16)
        return;
    const double r = currentRate.load();
    const auto [t0, t1] = getSelectedRange();
    const double sr = src->sampleRate;
    const juce::int64 len = src->numSamples;
    // The start leaves at least 16 samples before the end, so the fallback end of s + 16 below
    // stays inside the source.
    const juce::int64 s = juce::jlimit<juce::int64> (0, len - 16, (juce::int64) (sr * t0));
    const juce::int64 u = (juce::int64) (sr * t1);
    const juce::int64 e = u >= s + 16 ? juce::jmin (u, len) : s + 16;

    int order = juce::jlimit (12, 19, (int) std::round (knob (pFft)) + 12);
    // The FFT grows until it can hold the requested length, up to order 19. At 48 kHz, 1000 ms
    // needs 48000 samples, which raises order 12 to 16.
    while (knob (pLength) * 0.001 * r > (double) (1 << order) && order < 19)
        ++order;
    const float c = juce::jlimit (0.0f, 1.0f, knob (pCharacter) * 0.01f);
    const bool linear = knob (pLinear) > 0.5f;

    if (lastForge.sourceSerial == src->serial && lastForge.rangeStart == s && lastForge.rangeEnd == e
        && lastForge.fftOrder == order && lastForge.linear == linear && std::abs (lastForge.character - c) <= 1.0e-6f
        && std::abs (lastForge.sampleRate - r) <= 1.0e-6)
        return;

    // Set after the early return, so from here on each exit has to clear it again.
    forging = true;
    const int n = 1 << order, h = n / 2;
    const int channels = juce::jmin (src->numChannels, 2);
    // Character and linear are left out because they act after the analysis. Changing them reuses
    // the stored spectra.
    const juce::String key = juce::String (src->serial) + ":" + juce::String (s) + ":" + juce::String (e) + ":"
                             + juce::String (order) + ":" + juce::String ((juce::int64) r);
    if (key != spectrumKey)
    {
        if (! analyseRange (*src, s, e, order, channels, r))
        {
            forging = false;
            return;
        }
        spectrumKey = key;
    }
    if (threadShouldExit())
    {
        forging = false;
        return;
    }

    // Character moves the lifter geometrically from 4 to h. With h = 2048, a character of 0.5
    // gives 91 coefficients.
    int q = (int) std::round (4.0 * std::pow (h * 0.25, (double) c));
    q = q < 4 ? 4 : juce::jmin (q, h);
    // The raw response is at most four seconds long.
    const int g = juce::jmin ((int) (r * 4.0), n);
    auto buffer = std::make_shared<juce::AudioBuffer<float>> (channels, g);
    for (int ch = 0; ch < channels; ++ch)
    {
        const auto z = irFromLogSpectrum (logSpectra[ch], order, q, linear);
        // The linear response peaks at h, so starting at h - g / 2 puts the peak at g / 2, where
        // shape() expects it.
        const int o = linear ? juce::jmin (n - g, h - g / 2) : 0;
        buffer->copyFrom (ch, 0, z.data() + o, g);
    }
    normaliseToPeak (*buffer, 0.99f);

    // If the source was replaced during the work, the result is dropped and lastForge stays as it
    // was, so the next call does not take it as current.
    if (sourceSerial.load() == src->serial)
    {
        storeRawIr (std::move (buffer), r, linear);
        lastForge = { src->serial, s, e, order, c, linear, r };
    }
    forging = false;
}

// Derives the stereo response from the raw one: trim, decay and fades, reverse, stretch, filters,
// predelay, width and level. It then hands the result to the convolution and publishes a view of
// it. The raw buffer is copied and not changed, so a knob move needs no new forge().
void TailwrightModule::shape()
{
    std::shared_ptr<juce::AudioBuffer<float>> raw;
    double rate = 0.0;
    bool rawLinear = false;
    int gen = 0;
    {
        // The lock covers just these reads. The shared pointer keeps the buffer alive if rawIr is
        // replaced while shaping runs.
        const juce::SpinLock::ScopedLockType lock (stateLock);
        raw = rawIr;
        rate = rawIrRate;
        rawLinear = rawIrLinear;
        gen = rawGeneration.load();
    }
    if (raw == nullptr || ! (rate > 0.0) || ! prepared.load())
        return;

    const ShapeKey settings { gen, knob (pLength), knob (pDecay) * 0.01f, knob (pStretch), knob (pPredelay),
                              knob (pLowCut), knob (pHighCut), knob (pTilt), knob (pWidth) * 0.01f, knob (pReverse) > 0.5f };
    // The request is consumed before the work starts, so one that arrives during shaping stays set
    // for the next call.
    const bool requested = reshapeRequested.exchange (false);
    if (! requested && lastShape.rawGeneration == gen && lastShape.reverse == settings.reverse
        && near (lastShape.lengthMs, settings.lengthMs) && near (lastShape.decay, settings.decay)
        && near (lastShape.stretch, settings.stretch) && near (lastShape.predelayMs, settings.predelayMs)
        && near (lastShape.lowCut, settings.lowCut) && near (lastShape.highCut, settings.highCut)
        && near (lastShape.tiltDb, settings.tiltDb) && near (lastShape.width, settings.width))
        return;

    forging = true;
    const int p = raw->getNumSamples(), channels = juce::jmin (raw->getNumChannels(), 2);
    int n = (int) (settings.lengthMs * 0.001 * rate);
    n = n < 16 ? 16 : juce::jmin (n, p);
    int o = 0;
    if (rawLinear)
        o = juce::jlimit (0, juce::jmax (p - n, 0), p / 2 - n / 2);
    n = juce::jmin (n, p - o);
    juce::AudioBuffer<float> work (channels, n);
    for (int c = 0; c < channels; ++c)
        work.copyFrom (c, 0, *raw, c, o, n);

    // Fades last 10 ms, or a quarter of a short response so that two of them can't overlap.
    const int fade = juce::jmin ((int) (rate * 0.01), n / 4);
    const float d = settings.decay;
    for (int c = 0; c < channels; ++c)
    {
        float* x = work.getWritePointer (c);
        if (rawLinear)
        {
            if (d > 0.001f)
            {
                // Decay runs outwards from the centre here and from the start in the other branch.
                // At d = 1 both reach 12.5 time constants at the far end, about -109 dB.
                const double tau = n / (24.0 * d + 1.0);
                for (int k = 0; k < n; ++k)
                    x[k] *= (float) std::exp (-std::abs (k - n / 2) / tau);
            }
            for (int k = 0; k < fade; ++k)
            {
                const float w = (float) (0.5 - 0.5 * std::cos (pi * k / fade));
                x[k] *= w;
                x[n - 1 - k] *= w;
            }
        }
        else
        {
            if (d > 0.001f)
            {
                const double tau = n / (12.0 * d + 0.5);
                for (int k = 0; k < n; ++k)
                    x[k] *= (float) std::exp (-k / tau);
            }
            // Just the tail is faded, since a minimum-phase response has its attack at the very
            // start and a fade-in would remove it.
            for (int k = 0; k < fade; ++k)
                x[n - 1 - k] *= (float) (0.5 - 0.5 * std::cos (pi * k / fade));
        }
        // Reversing comes after the decay and fades, so they are turned round with the sound and
        // the faded tail becomes the start.
        if (settings.reverse)
            std::reverse (x, x + n);
    }

    const double stretch = juce::jlimit (0.25, 4.0, (double) settings.stretch);
    if (std::abs (stretch - 1.0) >= 1.0e-4)
    {
        // Stretching resamples by linear interpolation, so it shifts the frequencies as well as
        // the length. At a stretch of 2, y[3] reads position 1.5, halfway between x[1] and x[2].
        // The length is held between 16 samples and 12 seconds.
        const int m = (int) (n * stretch);
        const int stretched = m <= 15 ? 16 : juce::jmin (m, (int) (rate * 12.0));
        juce::AudioBuffer<float> longer (channels, stretched);
        for (int c = 0; c < channels; ++c)
        {
            const float* x = work.getReadPointer (c);
            float* y = longer.getWritePointer (c);
            for (int j = 0; j < stretched; ++j)
            {
                const double position = j / stretch;
                const int i = (int) position;
                const float a = i < n ? x[i] : 0.0f, b = i + 1 < n ? x[i + 1] : 0.0f;
                y[j] = a + (b - a) * (float) (position - i);
            }
        }
        work = std::move (longer);
    }

    if (settings.lowCut > 21.0f)
    {
        const double k = std::tan (pi * juce::jmin ((double) settings.lowCut, 0.45 * rate) / rate);
        const double norm = 1.0 / (1.0 + k / 0.707 + k * k);
        // Two passes of the second-order highpass give a slope of 24 dB per octave; the high cut
        // below runs once, for 12.
        for (int pass = 0; pass < 2; ++pass)
            applyBiquad (work, norm, -2.0 * norm, norm, 2.0 * (k * k - 1.0) * norm, (1.0 - k / 0.707 + k * k) * norm);
    }
    if (settings.highCut < 19500.0f && settings.highCut < 0.45 * rate)
    {
        const double k = 1.0 / std::tan (pi * settings.highCut / rate);
        const double norm = 1.0 / (1.0 + k / 0.707 + k * k);
        applyBiquad (work, norm, 2.0 * norm, norm, 2.0 * (1.0 - k * k) * norm, (1.0 - k / 0.707 + k * k) * norm);
    }
    if (std::abs (settings.tiltDb) > 0.01f)
    {
        // The shelves move in opposite directions: a tilt of 2 gives -3 dB in the lows and +3 dB
        // in the highs.
        applyShelf (work, false, 250.0, -1.5 * settings.tiltDb, rate);
        applyShelf (work, true, juce::jmax (2.0, juce::jmin (0.45 * rate, 4000.0)), 1.5 * settings.tiltDb, rate);
    }

    int pd = (int) (settings.predelayMs * 0.001 * rate);
    pd = pd < 0 ? 0 : juce::jmin (pd, (int) (0.25 * rate));
    const int length = work.getNumSamples();
    juce::AudioBuffer<float> final (2, length + pd);
    // Clearing first leaves the pd samples of predelay silent.
    final.clear();
    final.copyFrom (0, pd, work, 0, 0, length);
    // A mono response is copied to both sides. Its side signal is then zero, so width has no
    // effect on it.
    final.copyFrom (1, pd, work, juce::jmin (1, channels - 1), 0, length);

    if (std::abs (settings.width - 1.0f) > 0.001f)
        for (int i = 0; i < final.getNumSamples(); ++i)
        {
            const float l = final.getSample (0, i), rr = final.getSample (1, i);
            const float mid = (l + rr) * 0.5f, side = (l - rr) * 0.5f * settings.width;
            final.setSample (0, i, mid + side);
            final.setSample (1, i, mid - side);
        }
    normaliseToPeak (final, 0.99f);

    double energy = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < final.getNumSamples(); ++i)
            energy += (double) final.getSample (c, i) * final.getSample (c, i);
    // The mean energy of the two channels. Its inverse square root is the gain that brings it to
    // one, so an energy of 4 gives 0.5.
    energy *= 0.5;
    const float match = energy > 1.0e-12 ? (float) (1.0 / std::sqrt (energy)) : 1.0f;

    // The card's picture of the final response.
    auto newView = std::make_shared<IRView>();
    const int t = final.getNumSamples();
    newView->seconds = t / rate;
    {
        // The picture's FFT covers the response rounded up to a power of two, from 256 to 65536
        // points. A longer response shows its first 65536 samples.
        const int v = juce::jlimit (8, 16, (int) std::ceil (std::log2 ((double) juce::jmax (t, 256))));
        const int size = 1 << v;
        // The frequency-only transform works in place and needs twice the FFT size.
        std::vector<float> spectrumData ((size_t) size * 2, 0.0f);
        for (int i = 0; i < juce::jmin (t, size); ++i)
            spectrumData[(size_t) i] = (final.getSample (0, i) + final.getSample (1, i)) * 0.5f;
        juce::dsp::FFT (v).performFrequencyOnlyForwardTransform (spectrumData.data());
        float loudest = -200.0f;
        for (int band = 0; band < 160; ++band)
        {
            // The 160 bands are spaced evenly in pitch, with lower edges from 20 Hz to 20 kHz.
            const double f0 = 20.0 * std::pow (1000.0, band / 159.0), f1 = f0 * std::pow (1000.0, 1.0 / 159.0);
            int lo = (int) (size * f0 / rate);
            const int hi = juce::jmax ((int) (size * f1 / rate), lo + 1);
            lo = lo < 1 ? 1 : juce::jmin (lo, size / 2);
            // A band narrower than one bin still reads one. With 256 points at 48 kHz, the first
            // band reads bin 1, which also skips DC.
            const int end = hi >= lo + 1 ? juce::jmin (hi, size / 2 + 1) : lo + 1;
            float peak = 0.0f;
            for (int k = lo; k < end; ++k)
                peak = juce::jmax (peak, spectrumData[(size_t) k]);
            newView->spectrum[band] = peak > 0.0f ? juce::jmax (20.0f * std::log10 (peak), -200.0f) : -200.0f;
            loudest = juce::jmax (loudest, newView->spectrum[band]);
        }
        for (auto& value : newView->spectrum)
            value -= loudest;
    }
    for (int i = 0; i < 160; ++i)
    {
        const int start = (int) ((juce::int64) t * i / 160);
        // Responses shorter than 160 samples would give empty slices, so a slice spans at least
        // one sample.
        const int end = juce::jmin (t, juce::jmax ((int) ((juce::int64) t * (i + 1) / 160), start + 1));
        float peak = 0.0f;
        for (int c = 0; c < 2; ++c)
            if (end > start)
                peak = juce::jmax (peak, final.getMagnitude (c, start, end - start));
        newView->envelope[i] = peak > 0.0f ? juce::jmax (20.0f * std::log10 (peak), -90.0f) : -90.0f;
    }

    // A raw response replaced during the work makes this result stale, so it is not loaded. The
    // load moves final away, so the view and match had to be computed first.
    if (rawGeneration.load() == gen)
    {
        gainMatchFactor = match;
        convolution.load (std::move (final), rate);
        // Published only if nothing replaced or cleared the raw response meanwhile.
        const juce::SpinLock::ScopedLockType lock (stateLock);
        if (rawGeneration.load() == gen)
        {
            view = std::move (newView);
            irLoaded = true;
        }
    }
    // The key carries gen, so a raw response that arrived meanwhile still differs from it and is
    // shaped on the next call.
    lastShape = settings;
    forging = false;
}
} // namespace brimvale
