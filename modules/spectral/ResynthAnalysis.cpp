/*
 * Analyses a whole sound for resynthesis in two ways. analyseBins stores encoded magnitudes and
 * phases of overlapping FFT frames for each channel, and analysePartials reduces a mono mix to
 * spectral peaks and noise band levels per frame. Both end with a root pitch: each examined
 * frame's peaks, loudest first, go through estimateFramePitch, and combineRootPitch weighs the
 * confident results by energy. Both ask control.publish at intervals whether to stop, and return
 * null when told to or when memory runs out.
 */
#include "modules/spectral/ResynthAnalysis.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace brimvale::spectral
{
namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

// Sums the power series of the modified Bessel function, making each term from the one before, so
// no factorial is computed. For x = 9, q is 20.25 and the terms run 1, 20.25, 102.5 and so on;
// they rise at first and then fall fast enough to end the loop well before k = 40.
double besselI0 (double x) noexcept
{
    double sum = 1.0, term = 1.0;
    const double q = x * x / 4.0;
    for (int k = 1; k <= 40; ++k)
    {
        term *= q / ((double) k * k);
        sum += term;
        if (term < 1e-12 * sum)
            break;
    }
    return sum;
}

float powerOf (float db) noexcept { return std::pow (10.0f, db / 10.0f); }

// A sample that is not a number is analysed as silence, as a loaded file's is.
float finiteOrSilence (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }
} // namespace

double analysisWindowValue (int window, double i, int n) noexcept
{
    // The cosine windows divide by n and so are periodic, with their peak of 1 at i = n / 2. The
    // Kaiser window divides by n - 1 and is symmetric about the middle of the frame. Values of
    // window outside 1..3 give Hann.
    const double x = 2.0 * pi * i / n;
    switch (window)
    {
        case 1: return 0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2 * x) - 0.01168 * std::cos (3 * x);
        case 2: return 0.3635819 - 0.4891775 * std::cos (x) + 0.1365995 * std::cos (2 * x) - 0.0106411 * std::cos (3 * x);
        case 3:
        {
            const double y = 2.0 * i / (n - 1) - 1.0;
            return besselI0 (9.0 * std::sqrt (std::max (0.0, 1.0 - y * y))) / besselI0 (9.0);
        }
        default: return 0.5 * (1.0 - std::cos (x));
    }
}

// Half the width of the window's main lobe in bins, rounded to a whole number. analysePartials
// uses it both to limit how far a bin may move and to mark the bins a peak covers.
int analysisWindowHalfWidth (int window) noexcept { return window == 0 ? 2 : (window == 3 ? 3 : 4); }

//==============================================================================
PitchEstimate estimateFramePitch (const std::vector<SpectralPeak>& sorted)
{
    // The peaks must come sorted loudest first, since only the first 24 are weighed and only the
    // first 8 propose a fundamental.
    const size_t count = std::min<size_t> (sorted.size(), 24);
    double total = 0.0;
    for (size_t i = 0; i < count; ++i)
        total += sorted[i].amplitude;
    // The negated comparison also turns away a total that is not a number.
    if (count == 0 || ! (total > 0.0))
        return {};

    float bestScore = -1e9f;
    struct Candidate
    {
        float hz, score, raw;
    };
    std::vector<Candidate> candidates;
    for (size_t p = 0; p < std::min<size_t> (count, 8); ++p)
        for (int j = 1; j <= 6; ++j)
        {
            // Each strong peak is tried as harmonic 1 to 6 of a fundamental, so a missing or weak
            // fundamental can still be found: a peak at 440 Hz proposes 440, 220, 146.7, 110, 88
            // and 73.3 Hz.
            const float f0 = sorted[p].frequency / (float) j;
            if (f0 < 25.0f || f0 > 3000.0f)
                continue;
            double sum = 0.0;
            bool present[65] = {};
            int highest = 0;
            for (size_t i = 0; i < count; ++i)
            {
                const float f = sorted[i].frequency;
                const int h = (int) std::lround (f / f0);
                if (h < 1 || h > 64)
                    continue;
                // A peak counts in full when it lies exactly on a harmonic, half at 15 cents off
                // and not at all from 30 cents. The limit of 64 harmonics above keeps h inside the
                // array.
                const float cents = std::abs (1200.0f * std::log2 (f / (h * f0)));
                if (cents >= 30.0f)
                    continue;
                sum += (1.0 - cents / 30.0) * sorted[i].amplitude;
                present[h] = true;
                highest = std::max (highest, h);
            }
            // Without this penalty each subharmonic would explain the peaks as well as the true
            // pitch. Equal peaks at 200, 400 and 600 Hz give both 200 and 100 Hz a raw score of 1,
            // but 100 Hz lacks harmonics 1, 3 and 5 and falls to 0.85.
            int missing = 0;
            for (int h = 1; h <= std::min (highest, 8); ++h)
                missing += present[h] ? 0 : 1;
            const float raw = (float) (sum / total);
            const float score = raw - 0.05f * (float) missing;
            candidates.push_back ({ f0, score, raw });
            bestScore = std::max (bestScore, score);
        }
    // Among the candidates within 0.02 of the best score the highest frequency wins, which settles
    // near ties against the lower octave. The confidence is the share of amplitude explained,
    // without the penalty.
    PitchEstimate result;
    for (const auto& c : candidates)
        if (c.score >= bestScore - 0.02f && c.hz > result.hz)
            result = { c.hz, juce::jlimit (0.0f, 1.0f, c.raw) };
    return result;
}

// The root is the energy-weighted median, so a few frames an octave off do not pull it as they
// would a mean. The confidence is the energy within 50 cents of it over totalEnergy, which also
// counts frames without a clear pitch. With energies 1 at 100 Hz, 3 at 220 and 2 at 221 and a
// total of 10, the running sum reaches half of 6 at 220 Hz, and the confidence is 5 / 10.
PitchEstimate combineRootPitch (const std::vector<PitchEnergy>& pairs, double totalEnergy)
{
    if (pairs.empty() || ! (totalEnergy > 0.0))
        return {};
    auto sorted = pairs;
    std::sort (sorted.begin(), sorted.end(), [] (const PitchEnergy& a, const PitchEnergy& b) { return a.hz < b.hz; });
    double sum = 0.0;
    for (const auto& p : sorted)
        sum += p.energy;
    double running = 0.0;
    float median = sorted.back().hz;
    for (const auto& p : sorted)
    {
        running += p.energy;
        if (running >= sum * 0.5)
        {
            median = p.hz;
            break;
        }
    }
    double near = 0.0;
    for (const auto& p : sorted)
        if (median > 0.0f && p.hz > 0.0f && std::abs (1200.0 * std::log2 (p.hz / median)) <= 50.0)
            near += p.energy;
    return { median, juce::jlimit (0.0f, 1.0f, (float) (near / totalEnergy)) };
}

// Finds the local maxima of one stored frame, all channels taken together, and returns them
// loudest first as estimateFramePitch needs them. model.peakDb must already be set, as the floor
// is measured from it. A bad index or an empty slot gives no peaks.
std::vector<SpectralPeak> binFramePeaks (const BinModel& model, int frameIndex)
{
    std::vector<SpectralPeak> result;
    if (frameIndex < 0 || frameIndex >= (int) model.frames.size() || model.frames[(size_t) frameIndex] == nullptr)
        return result;
    const auto& f = *model.frames[(size_t) frameIndex];
    const int nb = model.numBins;
    std::vector<float> db ((size_t) nb);
    for (int k = 0; k < nb; ++k)
    {
        double power = 0.0;
        for (int c = 0; c < model.numChannels; ++c)
        {
            const float m = decodeMagnitude (f.magnitudes[(size_t) (c * nb + k)]);
            power += (double) m * m;
        }
        // The mean power over the channels is used, so a tone in one of two channels reads 3 dB
        // lower. The small constant holds an empty bin at -200 dB instead of minus infinity.
        db[(size_t) k] = (float) (10.0 * std::log10 (power / model.numChannels + 1e-20));
    }
    // Bins 2 .. K - 3: a peak is higher than the bin below it and not lower
    // than the bin above, at most 75 dB under the loudest frame.
    const float floor = model.peakDb - 75.0f;
    const double binHz = model.sampleRate / model.fftSize;
    for (int k = 2; k + 3 <= nb; ++k)
    {
        const float a = db[(size_t) k - 1], b = db[(size_t) k], c = db[(size_t) k + 1];
        if (b < floor || ! (b > a) || b < c)
            continue;
        // A parabola through the three levels places the peak between bins. With -6, 0 and -3 dB
        // the denominator is -9, the offset 1/6 of a bin towards the louder neighbour, and the
        // peak level 0.125 dB.
        const float denom = a - 2.0f * b + c;
        const float offset = std::abs (denom) > 1e-9f ? juce::jlimit (-0.5f, 0.5f, 0.5f * (a - c) / denom) : 0.0f;
        const float peakDb = b - 0.25f * (a - c) * offset;
        // A Hann window sums to N / 2 and a sine puts half its amplitude into a positive bin, so
        // this factor of 4 / N gives the sine's amplitude back: at N = 4096 a magnitude of 1024
        // becomes 1.
        const float amplitude = std::pow (10.0f, peakDb / 20.0f) * 2.0f / (model.fftSize / 2.0f);
        result.push_back ({ (float) ((k + offset) * binHz), amplitude });
    }
    std::sort (result.begin(), result.end(), [] (const SpectralPeak& x, const SpectralPeak& y) { return x.amplitude > y.amplitude; });
    return result;
}

//==============================================================================
std::shared_ptr<BinModel> analyseBins (const AnalysisSettings& settings, const juce::AudioBuffer<float>& sound,
                                       double soundRate, float& rootHz, float& rootConfidence,
                                       const AnalysisControl& control)
{
    // Cleared first, so the caller reads a root of 0 with confidence 0 whenever null is returned.
    rootHz = rootConfidence = 0.0f;
    try
    {
        const double target = settings.sampleRate > 0.0 ? settings.sampleRate : soundRate;
        const int channels = juce::jlimit (1, 2, sound.getNumChannels());
        const int numSamples = sound.getNumSamples();

        // The sound at the target rate, through JUCE's windowed-sinc
        // interpolator: its 100 source samples of delay stay in the frames.
        std::vector<std::vector<float>> signal ((size_t) channels);
        if (std::abs (target - soundRate) < 0.5)
        {
            for (int c = 0; c < channels; ++c)
            {
                signal[(size_t) c].assign (sound.getReadPointer (c), sound.getReadPointer (c) + numSamples);
                for (auto& x : signal[(size_t) c])
                    x = finiteOrSilence (x);
            }
        }
        else
        {
            // Source samples per output sample: 96000 Hz to 48000 Hz gives 2 and half as many
            // samples.
            const double ratio = soundRate / target;
            // A sound at a very low rate is long at the playback rate: one
            // past what a buffer can index is more than memory holds.
            const double stretched = std::ceil (numSamples / ratio);
            if (! (stretched < (double) std::numeric_limits<int>::max()))
                return nullptr;
            const auto newLength = (int) stretched;
            // Each output sample takes about `ratio` input samples into the
            // interpolator: the pieces between two looks at the abandon test
            // are that much shorter, so a stop is as quick at any rate.
            const int piece = std::max (1, (int) ((1 << 15) / std::max (1.0, std::ceil (ratio))));
            constexpr int tail = 256;
            std::vector<float> padded ((size_t) numSamples + tail);
            juce::WindowedSincInterpolator interpolator;
            for (int c = 0; c < channels; ++c)
            {
                // A sample that is not a number would spread over the whole
                // kernel: the copy reads it as silence.
                const float* source = sound.getReadPointer (c);
                for (int i = 0; i < numSamples; ++i)
                    padded[(size_t) i] = finiteOrSilence (source[i]);
                std::fill (padded.begin() + numSamples, padded.end(), 0.0f);
                signal[(size_t) c].assign ((size_t) newLength, 0.0f);
                // The interpolator keeps its history and fractional position from piece to piece,
                // and used carries on where the last piece stopped reading. Both start afresh for
                // each channel; a reset between pieces would break the signal at their joins.
                interpolator.reset();
                int used = 0;
                for (int first = 0; first < newLength; first += piece)
                {
                    if (control.publish (0.0f))
                        return nullptr;
                    // Past the padded copy the interpolator reads silence.
                    float* out = signal[(size_t) c].data() + first;
                    const int count = std::min (piece, newLength - first);
                    const int left = (int) padded.size() - used;
                    if (left > 0)
                        used += interpolator.process (ratio, padded.data() + used, out, count, left, 0);
                    else
                    {
                        // One zero with a wrap length of one is read over and over, so the output
                        // can be completed without reading past the padded copy.
                        const float silence = 0.0f;
                        interpolator.process (ratio, &silence, out, count, 1, 1);
                    }
                }
            }
        }
        const int length = (int) signal[0].size();

        auto model = std::make_shared<BinModel>();
        model->fftSize = 1 << juce::jlimit (10, 14, settings.log2FftSize);
        model->hopSize = model->fftSize / 4;
        model->numBins = model->fftSize / 2 + 1;
        model->numChannels = channels;
        model->sampleRate = target;
        // Frame i is centred on sample i * hop, and the last centre lies past the end of the
        // sound. A length of 10000 with a hop of 1024 gives 9 + 2 = 11 frames, the last centred on
        // 10240.
        model->numFrames = length / model->hopSize + 2;
        const int n = model->fftSize, hop = model->hopSize, nb = model->numBins;

        std::vector<float> window ((size_t) n), block ((size_t) n);
        for (int k = 0; k < n; ++k)
            window[(size_t) k] = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) k / (float) n);
        RealFft fft (juce::jlimit (10, 14, settings.log2FftSize));
        std::vector<std::complex<float>> spectrum ((size_t) nb);
        float largest = 0.0f;
        model->frames.reserve ((size_t) model->numFrames);

        // The extra turn at -1 makes the pre-roll, a frame centred one hop before the sound
        // starts, which is kept apart so that frames[0] stays the one centred on sample 0.
        for (int i = -1; i < model->numFrames; ++i)
        {
            if (i >= 0 && i % 64 == 0 && control.publish ((float) i / (float) model->numFrames))
                return nullptr;
            auto frame = std::make_shared<BinFrame>();
            frame->magnitudes.resize ((size_t) (channels * nb));
            frame->phases.resize ((size_t) (channels * nb));
            const int first = i * hop - n / 2;
            for (int c = 0; c < channels; ++c)
            {
                const auto& s = signal[(size_t) c];
                for (int k = 0; k < n; ++k)
                {
                    const int at = first + k;
                    block[(size_t) k] = at >= 0 && at < length ? window[(size_t) k] * s[(size_t) at] : 0.0f;
                }
                fft.forward (block.data(), spectrum.data());
                for (int m = 0; m < nb; ++m)
                {
                    const auto v = spectrum[(size_t) m];
                    const float mag = std::sqrt (v.real() * v.real() + v.imag() * v.imag());
                    // A magnitude that overflowed is left out, or it would make peakDb infinite
                    // and put the floor of binFramePeaks out of reach of every peak.
                    if (std::isfinite (mag))
                        largest = std::max (largest, mag);
                    frame->magnitudes[(size_t) (c * nb + m)] = encodeMagnitude (mag);
                    frame->phases[(size_t) (c * nb + m)] = encodePhase (std::atan2 (v.imag(), v.real()));
                }
            }
            if (i < 0)
                model->preRoll = std::move (frame);
            else
                model->frames.push_back (std::move (frame));
        }
        // Set before the pitch pass below, because binFramePeaks measures its floor from it.
        // Silence gives -400 dB, not minus infinity.
        model->peakDb = 20.0f * std::log10 (largest + 1e-20f);

        std::vector<PitchEnergy> pairs;
        double total = 0.0;
        // Neighbouring frames share three quarters of their samples, so every second one is enough
        // for the root. Its energy joins the total even when no pitch is trusted, which lowers the
        // confidence of a mostly unpitched sound.
        for (int f = 0; f < model->numFrames; f += 2)
        {
            const auto peaks = binFramePeaks (*model, f);
            double energy = 0.0;
            for (const auto& p : peaks)
                energy += (double) p.amplitude * p.amplitude;
            total += energy;
            const auto pitch = estimateFramePitch (peaks);
            if (pitch.confidence >= 0.6f && energy > 0.0)
                pairs.push_back ({ pitch.hz, (float) energy });
        }
        const auto root = combineRootPitch (pairs, total);
        rootHz = root.hz;
        rootConfidence = root.confidence;
        return model;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

// Feeds the mono mix sample by sample through a reassigning analyser, and for each completed hop
// keeps the accepted peaks and one level per noise band. Bands, peaks and pitch all work on the
// same frame, in that dependence: the peaks found first decide which bins count as noise.
std::shared_ptr<PeakBase> analysePartials (const AnalysisSettings& settings, const juce::AudioBuffer<float>& sound,
                                           double soundRate, const AnalysisControl& control)
{
    try
    {
        const int H = sound.getNumSamples();
        const double a = soundRate;
        std::vector<float> mono ((size_t) H, 0.0f);
        const int numChannels = std::max (1, sound.getNumChannels());
        for (int c = 0; c < sound.getNumChannels(); ++c)
            for (int i = 0; i < H; ++i)
                mono[(size_t) i] += finiteOrSilence (sound.getSample (c, i)) / (float) numChannels;

        const int log2N = juce::jlimit (10, 14, settings.log2FftSize);
        const int N = 1 << log2N;
        // The hop counts samples after decimation, so in time it lasts decimation * hop / a. At
        // 48000 Hz with N = 4096, divisor 8 and decimation 2 it is 512 samples or 21.3 ms, and a
        // bin is 24000 / 4096 = 5.86 Hz wide.
        const int hop = std::max (1, N / std::max (1, settings.hopDivisor));
        const int decimation = std::max (1, settings.decimation);
        const double u = a / decimation;
        const int n = N / 2;
        const int halfWidth = analysisWindowHalfWidth (settings.window);
        const int maxPeaks = juce::jlimit (4, 256, settings.maxPeaks);

        // Frames of reassigned points, each with its time offset measured and
        // the bin it came from.
        PartialsFrameAnalyser analyser;
        analyser.prepare (a);
        PartialsFrameAnalyser::Config frameSettings;
        frameSettings.fftOrder = log2N;
        frameSettings.overlap = std::max (1, settings.hopDivisor);
        frameSettings.window = settings.window;
        frameSettings.decimation = decimation;
        frameSettings.timeReassign = true;
        // Wide enough for the bins across a main lobe to move onto their tone, 3.5 bins for
        // Kaiser. The agreement test below relies on those neighbours being there.
        frameSettings.maxShiftBins = halfWidth + 0.5f;
        frameSettings.floorDb = (float) settings.floorDb;
        frameSettings.keepSpectrum = true;
        analyser.configure (frameSettings);
        // One point for each bin, so none is dropped for lack of room.
        analyser.maxPoints = N / 2;

        auto base = std::make_shared<PeakBase>();
        base->hopSeconds = decimation * hop / a;
        base->durationSeconds = H / a;
        base->sampleRate = a;
        base->maxFrequency = (float) (0.5 * u * (decimation > 1 ? 0.88 : 0.98));
        base->binWidth = (float) (u / N);
        base->minLength = juce::jlimit (1, 32, settings.minLength);
        base->frameStart = { 0 };
        const float topEdge = std::min (base->maxFrequency, 18000.0f);
        for (int k = 0; k <= numNoiseBands; ++k)
            base->bandEdges[(size_t) k] = 40.0f * std::pow (topEdge / 40.0f, (float) k / numNoiseBands);

        double s1 = 0.0, s2 = 0.0;
        for (int i = 0; i < N; ++i)
        {
            const double w = analysisWindowValue (settings.window, i, N);
            s1 += w;
            s2 += w * w;
        }
        // One over twice the window's noise bandwidth in bins. The window spreads noise over
        // neighbouring bins, so a plain sum would count it several times, and the half turns
        // squared amplitude into mean square. For Hann, s1 is N / 2 and s2 is 3 N / 8, which gives
        // 1/3.
        const double noiseScale = s1 * s1 / (2.0 * N * s2);

        // Half a frame of silence, in input samples, goes before the sound, so the first full
        // frame is centred on its start. As much follows it, plus two hops, so that frames reach
        // past the end. The 64-bit types keep the products from overflowing.
        const juce::int64 G = (juce::int64) decimation * N / 2;
        const juce::int64 total = (juce::int64) decimation * hop * 2 + H + 2 * G;
        std::vector<int> peakAtBin ((size_t) n + 1);
        std::vector<SpectralPeak> accepted;
        std::vector<unsigned char> marked ((size_t) n);
        std::vector<float> bandPowers;
        std::vector<PitchEnergy> pairs;
        double totalEnergy = 0.0;

        for (juce::int64 idx = 0; idx < total; ++idx)
        {
            if (idx % 65536 == 0 && control.publish ((float) ((double) idx / (double) total)))
                return nullptr;
            const float in = idx >= G && idx < G + H ? mono[(size_t) (idx - G)] : 0.0f;
            if (! analyser.pushSample (in))
                continue;

            analyser.analyseFrame();
            const float* s = analyser.getSpectrumDb();
            // The floor follows the frame's own mean power but does not sink under -110 dB: with
            // floorDb at -60, a mean of -30 dB gives -90, and a mean of -70 dB gives -110 instead
            // of -130.
            double mean = 0.0;
            for (int k = 1; k < n; ++k)
                mean += powerOf (s[(size_t) k]);
            mean /= n;
            const float floor = std::max (10.0f * (float) std::log10 (mean + 1e-20) + (float) settings.floorDb, -110.0f);

            // Maps a bin to the point that started there, wherever reassignment moved it; -1 means
            // that the bin kept no point.
            std::fill (peakAtBin.begin(), peakAtBin.end(), -1);
            const auto* peaks = analyser.getPoints();
            for (int p = 0; p < analyser.getPointCount(); ++p)
                if (peaks[p].bin > 0 && peaks[p].bin < n)
                    peakAtBin[(size_t) peaks[p].bin] = p;

            accepted.clear();
            for (int j = 2; j <= n - 3; ++j)
            {
                if (s[(size_t) j] < floor || ! (s[(size_t) j] > s[(size_t) j - 1]) || s[(size_t) j] < s[(size_t) j + 1]
                    || peakAtBin[(size_t) j] < 0)
                    continue;
                const auto& pk = peaks[peakAtBin[(size_t) j]];
                const float g = pk.frequencyHz, h = pk.levelDb;
                const int below = peakAtBin[(size_t) j - 1], above = peakAtBin[(size_t) j + 1];
                const bool lonely = below < 0 && above < 0;
                // The bins around a steady tone all move to its frequency, while those around a
                // noise peak scatter. One neighbour within a bin width is enough, and a peak whose
                // neighbours kept no points passes as well. The negated comparisons below also
                // reject values that are not numbers.
                const bool agreed = (below >= 0 && std::abs (peaks[below].frequencyHz - g) < base->binWidth)
                                    || (above >= 0 && std::abs (peaks[above].frequencyHz - g) < base->binWidth);
                if (! (lonely || agreed) || ! (g > 15.0f && g < base->maxFrequency) || ! (h > -110.0f))
                    continue;
                const float amplitude = h > -100.0f ? std::pow (10.0f, h / 20.0f) : 0.0f;
                if (std::isfinite (amplitude))
                    accepted.push_back ({ g, amplitude });
            }
            // Loudest first, both for the cut to maxPeaks and for estimateFramePitch. The stable
            // sort keeps equal amplitudes in order of bin, so the same sound gives the same peaks.
            std::stable_sort (accepted.begin(), accepted.end(),
                              [] (const SpectralPeak& x, const SpectralPeak& y) { return x.amplitude > y.amplitude; });
            if ((int) accepted.size() > maxPeaks)
                accepted.resize ((size_t) maxPeaks);

            // Bins under an accepted peak are kept out of the noise measure. With bins of 11.72 Hz
            // a peak at 440 Hz rounds to bin 38, and Kaiser's half width of 3 marks bins 35 to 41.
            // Peaks cut by maxPeaks are not marked and count as noise.
            std::fill (marked.begin(), marked.end(), 0);
            for (const auto& p : accepted)
            {
                const int c = (int) std::nearbyint (p.frequency / base->binWidth);
                for (int b = std::max (0, c - halfWidth); b <= std::min (n - 1, c + halfWidth); ++b)
                    marked[(size_t) b] = 1;
            }
            // Each frame appends exactly numNoiseBands levels, in band order, so a band's place
            // follows from the frame number. A low band too narrow to hold a bin has lo above hi
            // and gets 0.
            for (int k = 0; k < numNoiseBands; ++k)
            {
                const int lo = std::max (1, (int) std::ceil (base->bandEdges[(size_t) k] / base->binWidth));
                const int hi = std::min (n - 1, (int) std::floor (base->bandEdges[(size_t) k + 1] / base->binWidth));
                bandPowers.clear();
                for (int b = lo; b <= hi; ++b)
                    if (! marked[(size_t) b])
                        bandPowers.push_back (powerOf (s[(size_t) b]));
                double P = 0.0;
                if (lo > hi || bandPowers.empty())
                    P = 0.0;
                else if (bandPowers.size() <= 2)
                    P = *std::min_element (bandPowers.begin(), bandPowers.end());
                else
                {
                    // The median is hardly moved by what is left of a tone. The power of noise in
                    // a bin is spread exponentially, and the median of that is ln 2 times the
                    // mean, so the division restores the mean. It is then multiplied by all bins
                    // of the band, marked ones included, to fill in the noise beneath the peaks.
                    auto mid = bandPowers.begin() + (std::ptrdiff_t) (bandPowers.size() / 2);
                    std::nth_element (bandPowers.begin(), mid, bandPowers.end());
                    P = *mid / 0.6931;
                }
                // A band past what a float holds (a frame of samples some
                // 300 dB over full scale) plays nothing.
                const auto level = lo > hi ? 0.0f : (float) ((hi - lo + 1) * P * noiseScale);
                base->noise.push_back (std::isfinite (level) ? level : 0.0f);
            }

            const auto pitch = estimateFramePitch (accepted);
            double energy = 0.0;
            for (const auto& p : accepted)
                energy += (double) p.amplitude * p.amplitude;
            totalEnergy += energy;
            // An energy too large for a float stays out of the pairs, where an infinite weight
            // would spoil the median.
            if (pitch.confidence >= 0.6f && energy > 0.0 && std::isfinite ((float) energy))
                pairs.push_back ({ pitch.hz, (float) energy });

            // The peaks of all frames lie in one array, and frameStart holds one entry more than
            // there are frames: with 3 and then 5 peaks it reads 0, 3, 8, so frame f runs from
            // frameStart[f] up to frameStart[f + 1].
            base->peaks.insert (base->peaks.end(), accepted.begin(), accepted.end());
            base->frameStart.push_back ((int) base->peaks.size());
            ++base->numFrames;
        }
        const auto root = combineRootPitch (pairs, totalEnergy);
        base->rootHz = root.hz;
        base->rootConfidence = root.confidence;
        return base;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
} // namespace brimvale::spectral
