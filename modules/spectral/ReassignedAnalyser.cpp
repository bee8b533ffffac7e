/*
 * Finds spectral points placed more finely than the FFT bins, and carries audio to the thread that
 * does so. An analyser is prepared, then configured, then fed by pushSample, whose true result
 * means that a frame is due for analyse. In the module, process puts a mono mix of each connected
 * input into that channel's SampleFifo, and the time slices run on the shared analysis thread. The
 * fifos are the link between the two sides, so process does no transform itself.
 */
#include "modules/spectral/ReassignedAnalyser.h"

#include <cmath>
#include <type_traits>

namespace brimvale::spectral
{
namespace
{
// Power series of the modified Bessel function of order zero. Each term is made from the one
// before, and the loop ends once a term no longer matters. For z = 0 the sum stays 1.
double besselI0 (double z)
{
    const double q = z * z / 4.0;
    double sum = 1.0, term = 1.0;
    for (int k = 1; k <= 39; ++k)
    {
        term *= q / ((double) k * (double) k);
        if (term < 1e-12 * sum)
            break;
        sum += term;
    }
    return sum;
}

// The small offset keeps a zero bin finite, at -240 dB plus the gain. An infinite or NaN bin still
// gives a non-finite level, which analyse tests for.
float levelOf (std::complex<float> bin, float gainDb) noexcept
{
    return 20.0f * std::log10 (std::hypot (bin.real(), bin.imag()) + 1e-12f) + gainDb;
}
} // namespace

//==============================================================================
template <typename Point, int pointCapacity>
BasicReassignedAnalyser<Point, pointCapacity>::BasicReassignedAnalyser() = default;
template <typename Point, int pointCapacity>
BasicReassignedAnalyser<Point, pointCapacity>::~BasicReassignedAnalyser() = default;

// Sizes the buffers for the largest order, so configure can change the frame size without
// allocating. Clearing configured makes the next configure rebuild everything, even for an equal
// Config, because the filters depend on the sample rate. The transforms depend on the order alone
// and are kept.
template <typename Point, int pointCapacity>
void BasicReassignedAnalyser<Point, pointCapacity>::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    for (int o = minOrder; o <= maxOrder; ++o)
        if (ffts[(size_t) (o - minOrder)] == nullptr)
            ffts[(size_t) (o - minOrder)] = std::make_unique<RealFft> (o);
    ring.assign (maxFrame, 0.0f);
    frame.assign (maxFrame, 0.0f);
    window.assign (maxFrame, 0.0f);
    dWindow.assign (maxFrame, 0.0f);
    tWindow.assign (maxFrame, 0.0f);
    work.assign (maxFrame, 0.0f);
    for (auto* v : { &fftA, &fftB, &fftC })
        v->assign (maxFrame / 2 + 1, {});
    spectrumDb.assign (maxFrame / 2, noLevelDb);
    points.assign ((size_t) pointCapacity, {});
    pointCount = 0;
    configured = false;
}

template <typename Point, int pointCapacity>
void BasicReassignedAnalyser<Point, pointCapacity>::configure (const Config& requested)
{
    Config c = requested;
    c.fftOrder = juce::jlimit (minOrder, maxOrder, c.fftOrder);
    // When the structure is unchanged, only the settings are replaced, so the collected samples,
    // filter states and tables survive. Any other change starts again with an empty ring.
    if (configured && c.sameStructure (config))
    {
        config = c;
        return;
    }

    config = c;
    const int n = 1 << config.fftOrder;
    frameLength = n;
    // The frame length is a power of two, so a bitwise and wraps the ring index.
    mask = n - 1;
    writePos = hopCounter = filled = decimationCounter = 0;
    // With 4096 samples and an overlap of 4, a frame falls due every 1024 samples.
    hop = std::max (1, n / std::max (1, config.overlap));
    if (! ring.empty())
        std::fill (ring.begin(), ring.end(), 0.0f);
    if ((int) window.size() < n)
        return; // not prepared: nothing to build yet

    double windowSum = 0.0;
    const double i0Of9 = besselI0 (9.0);
    for (int i = 0; i < n; ++i)
    {
        const double theta = 2.0 * juce::MathConstants<double>::pi * i / n;
        double w;
        switch (config.window)
        {
            case 0: w = 0.5 * (1.0 - std::cos (theta)); break;
            case 1: w = 0.35875 - 0.48829 * std::cos (theta) + 0.14128 * std::cos (2 * theta) - 0.01168 * std::cos (3 * theta); break;
            case 2: w = 0.3635819 - 0.4891775 * std::cos (theta) + 0.1365995 * std::cos (2 * theta) - 0.0106411 * std::cos (3 * theta); break;
            default:
            {
                // Here x runs from -1 to 1 across the frame. The maximum keeps rounding at the
                // ends from putting a negative number under the root, and dividing by i0Of9 scales
                // the peak to 1.
                const float x = 2.0f * (float) i / (float) (n - 1) - 1.0f;
                const float s = std::sqrt (std::max (0.0f, 1.0f - x * x));
                w = besselI0 ((double) (9.0f * s)) / i0Of9;
                break;
            }
        }
        window[(size_t) i] = (float) w;
        windowSum += w;
    }
    for (int i = 0; i < n; ++i)
    {
        const float prev = window[(size_t) std::max (i - 1, 0)], next = window[(size_t) std::min (i + 1, n - 1)];
        // Slope of the window per sample. Inner samples span two steps, hence the half; the two
        // ends have a neighbour on one side only and span one step.
        dWindow[(size_t) i] = (i == 0 || i == n - 1) ? next - prev : (next - prev) * 0.5f;
        // The window times the distance from the frame centre in samples, used for the time
        // offset.
        tWindow[(size_t) i] = (float) (i - n / 2) * window[(size_t) i];
    }
    // Undoes the sum of the window and the half of a sine's amplitude that goes to the negative
    // frequency. With an unscaled transform, a sine of amplitude 1 centred on a bin reads about 0
    // dB.
    gainDb = (float) (20.0 * std::log10 (2.0 / std::max (windowSum, 1e-9)));

    // Level lost, in dB, when a tone lies t / 50 bins away from the bin centre. Entry 0 is 0 dB,
    // and with the window of case 0 entry 50, one full bin away, is about 6 dB. The direct sum is
    // needed because these offsets lie between the FFT bins.
    for (int t = 0; t < (int) attenuationTable.size(); ++t)
    {
        const double offset = t / 50.0;
        double re = 0.0, im = 0.0;
        for (int j = 0; j < n; ++j)
        {
            const double a = -2.0 * juce::MathConstants<double>::pi * offset * j / n;
            re += window[(size_t) j] * std::cos (a);
            im += window[(size_t) j] * std::sin (a);
        }
        const double h = std::sqrt (re * re + im * im);
        attenuationTable[(size_t) t] = (float) juce::jlimit (0.0, 40.0, -20.0 * std::log10 (std::max (h / windowSum, 1e-6)));
    }

    const double fs = sampleRate;
    // Stays 10 percent below the Nyquist frequency after decimation: 48000 Hz with a decimation of
    // 4 leaves 6000 Hz, so the cutoff is 5400 Hz.
    const double fc = std::min (0.45 * fs, fs / (2.0 * std::max (1, config.decimation)) * 0.9);
    const double w0 = 2.0 * juce::MathConstants<double>::pi * fc / fs;
    // Q values that make four second-order sections into one eighth-order Butterworth low pass.
    const double q[4] = { 0.5098, 0.6013, 0.8999, 2.5629 };
    for (int s = 0; s < 4; ++s)
    {
        const double alpha = std::sin (w0) / (2.0 * q[s]);
        const double a0 = 1.0 + alpha;
        auto& b = lowPass[(size_t) s];
        b = {};
        b.b0 = b.b2 = (float) ((1.0 - std::cos (w0)) / 2.0 / a0);
        b.b1 = (float) ((1.0 - std::cos (w0)) / a0);
        b.a1 = (float) (-2.0 * std::cos (w0) / a0);
        b.a2 = (float) ((1.0 - alpha) / a0);
    }
    configured = true;
}

// Returns true once per hop, but not before the ring is full. With 4096 samples and a hop of 1024,
// the first true comes at the 4096th stored sample. Samples dropped by decimation do not count.
template <typename Point, int pointCapacity>
bool BasicReassignedAnalyser<Point, pointCapacity>::pushSample (float x) noexcept
{
    if (ring.empty())
        return false;
    if (config.decimation > 1)
    {
        // The filters run for dropped samples too, since their state needs the full-rate input.
        for (auto& b : lowPass)
        {
            const float y = b.b0 * x + b.b1 * b.x1 + b.b2 * b.x2 - b.a1 * b.y1 - b.a2 * b.y2;
            b.x2 = b.x1;
            b.x1 = x;
            b.y2 = b.y1;
            b.y1 = y;
            x = y;
        }
        // A sample too large for the filters in single precision would leave
        // them holding infinity (and then NaN) for the rest of the input.
        if (! std::isfinite (x))
        {
            for (auto& b : lowPass)
                b.x1 = b.x2 = b.y1 = b.y2 = 0.0f;
            x = 0.0f;
        }
        if (++decimationCounter < config.decimation)
            return false;
        decimationCounter = 0;
    }
    ring[(size_t) writePos] = x;
    writePos = (writePos + 1) & mask;
    filled = std::min (filled + 1, frameLength);
    if (++hopCounter < hop)
        return false;
    hopCounter = 0;
    return filled == frameLength;
}

// Bins are visited from low to high, so when pointLimit is reached the upper bins give no points,
// though their spectrum levels are still written. pointLimit must not exceed pointCapacity, the
// size of points.
template <typename Point, int pointCapacity>
void BasicReassignedAnalyser<Point, pointCapacity>::analyse (int pointLimit) noexcept
{
    const int n = frameLength;
    if (ring.empty() || (int) window.size() < n)
        return;
    auto& fft = *ffts[(size_t) (config.fftOrder - minOrder)];

    // In a full ring writePos is the oldest sample, so the copy starts there and comes out in time
    // order.
    for (int i = 0; i < n; ++i)
        frame[(size_t) i] = ring[(size_t) ((writePos + i) & mask)];
    auto transform = [&] (const std::vector<float>& w, std::vector<std::complex<float>>& out) {
        for (int i = 0; i < n; ++i)
            work[(size_t) i] = w[(size_t) i] * frame[(size_t) i];
        fft.forward (work.data(), out.data());
    };
    transform (window, fftA);
    transform (dWindow, fftB);
    if (config.timeReassign)
        transform (tWindow, fftC);

    const double r = getEffectiveRate();
    const double binHz = r / n;
    const int half = n / 2;

    double power = 0.0;
    for (int k = 1; k < half; ++k)
        power += (double) std::norm (fftA[(size_t) k]);
    power /= half;
    // The floor follows the mean power of the frame: a mean of -50 dB with a floorDb of -30 gives
    // -80 dB. It does not go below -140 dB.
    const float floorLevel = std::max (-140.0f, gainDb + (float) (10.0 * std::log10 (power + 1e-20)) + config.floorDb);

    // A frame whose samples overflow the transform holds NaN or infinite
    // bins. Their level reads as no level, and no point comes of them: a
    // frequency, time or window loss that is not a number is never used.
    pointCount = 0;
    const double shiftScale = r / (2.0 * juce::MathConstants<double>::pi);
    const double maxShiftHz = config.maxShiftBins * binHz;
    for (int k = 1; k <= half - 2; ++k)
    {
        const auto A = fftA[(size_t) k];
        const float level = levelOf (A, gainDb);
        const bool measured = std::isfinite (level);
        if (config.keepSpectrum)
            spectrumDb[(size_t) k] = measured ? level : noLevelDb;
        if (! measured || level < floorLevel || pointCount >= pointLimit)
            continue;

        // Keeps a zero bin from causing a division by zero.
        const std::complex<float> denominator (A.real() + 1e-12f, A.imag());
        const auto z = fftB[(size_t) k] / denominator;
        // The ratio of the slope-window transform to the plain one gives, in its imaginary part,
        // the distance from the bin centre in radians per sample; shiftScale turns that into Hz.
        const double shift = -shiftScale * (double) z.imag();
        if (! (std::abs (shift) <= maxShiftHz))
            continue;
        const double f = k * binHz + shift;
        if (! (f >= 1.0 && f <= r / 2.0))
            continue;
        float t = 0.0f;
        if (config.timeReassign)
        {
            // The real part is an offset from the frame centre in samples, stored in hops: 512
            // samples at a hop of 1024 is 0.5.
            t = (fftC[(size_t) k] / denominator).real() / (float) hop;
            if (! (std::abs (t) <= 2.0f))
                continue;
        }
        // Table position: a shift of half a bin gives 25, and fractions are interpolated between
        // two entries. The loss is added back to the level, so a tone between bins is not read too
        // low; above 12 dB the point is dropped instead.
        const double offset = std::abs (shift / binHz) * 50.0;
        const float p = offset < 200.0 ? (float) offset : 200.0f; // NaN reads as the table's end
        const int p0 = (int) p;
        const int p1 = std::min (p0 + 1, 201);
        const float loss = attenuationTable[(size_t) p0] + (attenuationTable[(size_t) p1] - attenuationTable[(size_t) p0]) * (p - (float) p0);
        if (loss > 12.0f)
            continue;
        auto& point = points[(size_t) pointCount++];
        point.frequencyHz = (float) f;
        point.levelDb = level + loss;
        point.timeOffset = t;
        if constexpr (std::is_same_v<Point, BinnedReassignedPoint>)
            point.bin = k;
    }
    // The loop above covers bins 1 to half - 2, so the two outer bins get their levels here and
    // give no points.
    if (config.keepSpectrum)
        for (const int k : { 0, half - 1 })
        {
            const float level = levelOf (fftA[(size_t) k], gainDb);
            spectrumDb[(size_t) k] = std::isfinite (level) ? level : noLevelDb;
        }
}

// The template bodies live in this source file, so other sources can link only the types
// instantiated here. The second capacity, 8192, allows one point per bin of a 16384-sample frame.
template class BasicReassignedAnalyser<ReassignedPoint, 3072>;
template class BasicReassignedAnalyser<BinnedReassignedPoint, (1 << 14) / 2>;

//==============================================================================
void SampleFifo::reset (int newCapacity)
{
    // One slot stays empty to tell full from empty, so a capacity of 2 holds one sample. Neither
    // push nor read may run during a reset.
    capacity = std::max (2, newCapacity);
    buffer.assign ((size_t) capacity, 0.0f);
    readPos.store (0);
    writePos.store (0);
}

// For one writing thread. A full queue drops the new sample. The release store comes after the
// write, so a reader that sees the new position also sees the sample.
void SampleFifo::push (float x) noexcept
{
    const int w = writePos.load (std::memory_order_relaxed);
    const int next = w + 1 == capacity ? 0 : w + 1;
    if (next == readPos.load (std::memory_order_acquire))
        return;
    buffer[(size_t) w] = x;
    writePos.store (next, std::memory_order_release);
}

int SampleFifo::available() const noexcept
{
    const int w = writePos.load (std::memory_order_acquire), r = readPos.load (std::memory_order_acquire);
    // Adding capacity handles a wrapped writer: with capacity 8, write 2 and read 6 there are 4
    // samples.
    return (w - r + capacity) % capacity;
}

int SampleFifo::read (float* dest, int maxCount) noexcept
{
    const int r = readPos.load (std::memory_order_relaxed);
    const int w = writePos.load (std::memory_order_acquire);
    const int count = std::min ((w - r + capacity) % capacity, std::max (0, maxCount));
    // Copies in up to two pieces: 4 samples from position 6 of 8 are two at the end and two at the
    // start. readPos moves only afterwards, so push cannot reuse slots still being copied.
    const int first = std::min (count, capacity - r);
    std::copy (buffer.begin() + r, buffer.begin() + r + first, dest);
    std::copy (buffer.begin(), buffer.begin() + (count - first), dest + first);
    readPos.store ((r + count) % capacity, std::memory_order_release);
    return count;
}

//==============================================================================
juce::String formatFrequency (float hz)
{
    // Fewer decimals as the number grows within each unit: 12345 gives 12.3 kHz, 1234 gives 1.23
    // kHz, 440.4 gives 440 Hz.
    if (hz >= 10000.0f)
        return juce::String (hz / 1000.0f, 1) + " kHz";
    if (hz >= 1000.0f)
        return juce::String (hz / 1000.0f, 2) + " kHz";
    if (hz >= 100.0f)
        return juce::String (juce::roundToInt (hz)) + " Hz";
    return juce::String (hz, 1) + " Hz";
}

juce::String formatLevel (float db)
{
    if (db <= -399.0f)
        return "-";
    return juce::String (db, 1) + " dB";
}

ParamInfo analysisChoice (const juce::String& id, const juce::String& name, const juce::StringArray& options,
                          int defaultIndex, int group, int width)
{
    auto p = ParamInfo::makeChoice (id, name, options, defaultIndex, group, width);
    p.modulatable = false;
    return p;
}

ParamInfo withAbsentValue (ParamInfo p, float value)
{
    p.hasMissingValue = true;
    p.missingValue = value;
    return p;
}

const juce::StringArray& analysisFftSizeNames()
{
    // Entry i stands for an FFT order of 10 + i, so the order of the list matters.
    static const juce::StringArray names { "1024", "2048", "4096", "8192", "16384" };
    return names;
}

std::shared_ptr<AnalysisThread> sharedAnalysisThread() { return getAnalysisThread(); }

//==============================================================================
ReassignedAnalysisModule::ReassignedAnalysisModule() : juce::TimeSliceClient(), analysisThread (sharedAnalysisThread()) {}

ReassignedAnalysisModule::~ReassignedAnalysisModule() { detachFromAnalysis(); }

// Removing the client waits for a slice in progress, so afterwards no slice uses this object.
void ReassignedAnalysisModule::detachFromAnalysis()
{
    if (analysisThread != nullptr)
        analysisThread->removeTimeSliceClient (this);
}

void ReassignedAnalysisModule::prepare (double newSampleRate)
{
    // Off the thread first, because the buffers below are replaced, and back on only when
    // everything is reset.
    detachFromAnalysis();
    sampleRate = newSampleRate;
    for (auto& f : fifos)
        f.reset (fifoCapacity);
    for (auto& a : analysers)
        a.prepare (newSampleRate);
    for (auto& s : scratch)
        s.assign (chunk, 0.0f);
    resetResults();
    analysisThread->addTimeSliceClient (this);
}

void ReassignedAnalysisModule::process (const StereoFrame* in, StereoFrame* out)
{
    for (int i = 0; i < numChannels; ++i)
        if (inputConnected[i])
        {
            // A non-finite sample would stay in the decimation filters.
            const float mono = (in[i].left + in[i].right) * 0.5f;
            fifos[(size_t) i].push (std::isfinite (mono) ? mono : 0.0f);
        }
    // The first input passes through unchanged; other inputs are only analysed.
    out[0] = in[0];
}

int ReassignedAnalysisModule::useTimeSlice()
{
    const int wait = analyseSlice();
    // Counted after the work, so a higher count means that a whole slice has finished.
    slicesServed.fetch_add (1);
    return wait;
}

int ReassignedAnalysisModule::getSamplesWaiting() const noexcept
{
    int waiting = 0;
    for (const auto& f : fifos)
        waiting += f.available();
    return waiting;
}

// One bit per input: channels 0 and 2 connected give 5.
int ReassignedAnalysisModule::connectedMask() const noexcept
{
    int mask = 0;
    for (int i = 0; i < numChannels; ++i)
        if (inputConnected[i])
            mask |= 1 << i;
    return mask;
}

// Throws away waiting samples by reading them into scratch until none are left. It moves the read
// position, so it belongs on the reading side of the fifo.
void ReassignedAnalysisModule::drain (int channel) noexcept
{
    auto& s = scratch[(size_t) channel];
    if (s.empty())
        return;
    while (fifos[(size_t) channel].read (s.data(), (int) s.size()) > 0)
    {
    }
}
} // namespace brimvale::spectral
