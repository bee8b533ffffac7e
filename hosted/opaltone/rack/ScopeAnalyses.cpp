/*
 * Computes the figures and texts the rack's displays show: a delay's echoes, a reverb's decay time
 * and spectrogram, a chord's notes, and chorus and phaser sweeps. For delay and reverb it runs a
 * unit offline: parameters are clamped, the unit is prepared, forced fully wet, settled on
 * silence, then excited and its output measured. Each such run builds its own unit, so calls share
 * no changing state. A stop request ends a run without a result, passed up as nullopt, nullptr or
 * -1. The chord, chorus and phaser functions calculate directly from their arguments.
 */
#include "hosted/opaltone/rack/ScopeAnalyses.h"

#include "hosted/opaltone/rack/RackText.h"
#include "hosted/opaltone/fx/FxRack.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <complex>

namespace brvl_opaltone::opltui
{
namespace
{
namespace units = brvl_opaltone::opltfx;
constexpr int blockSize = 512;
constexpr double twoPi = 6.283185307179586;

juce::String enDash() { return juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x93")); }

// The rack's rule for one block: process while on or fading, else reset once.
void drive (units::FxBase& unit, float* left, float* right, int count) { brvl_opaltone::runUnit (unit, left, right, count); }

// Runs `samples` of silence through the unit, asking `stop` every block.
bool settle (units::FxBase& unit, int samples, const StopCheck& stop)
{
    float left[blockSize], right[blockSize];
    // Only whole blocks run, so the silence is rounded up: 2880 samples become six blocks, 3072
    // samples.
    for (int s = 0; s < samples; s += blockSize)
    {
        // An empty stop check is skipped, and the run then goes to its end.
        if (stop && stop())
            return false;
        std::fill (left, left + blockSize, 0.0f);
        std::fill (right, right + blockSize, 0.0f);
        drive (unit, left, right, blockSize);
    }
    return true;
}

// Sets current value and target together, so neither gain ramps during a measurement. Both callers
// do this after prepare and before settling.
void makeFullyWet (units::FxBase& unit)
{
    unit.onGain.setCurrentAndTargetValue (1.0f);
    unit.mix.setCurrentAndTargetValue (1.0f);
}

// A finite rate in the range the units are prepared for.
double usableRate (double sr) noexcept { return std::isfinite (sr) && sr >= 8000.0 ? juce::jmin (sr, 768000.0) : 48000.0; }
// jlimit lets a NaN through because its comparisons are false, so parameters pass through here
// before they are clamped.
float finiteOr (float v, float fallback) noexcept { return std::isfinite (v) ? v : fallback; }
} // namespace

// The largest gain of one trip round the delay loop over 512 frequencies up to half the sample
// rate: feedback times the high-pass times the loss from reading between two samples. With no
// high-pass and a delay of whole samples both factors are 1, so a feedback of -0.5 gives 0.5.
float peakLoopGain (float feedback, float highPassHz, float timeMs, double sampleRate)
{
    const double sr = usableRate (sampleRate);
    const double D = juce::jmax (0.0, (double) finiteOr (timeMs, 0.0f)) * 0.001 * sr;
    // The fractional part of the delay sets the interpolation loss: 0 loses nothing, 0.5 cancels
    // the highest frequency completely.
    const double f = D - std::floor (D);
    const double a = std::exp (-twoPi * (double) finiteOr (highPassHz, 0.0f) / sr);
    double largest = 0.0;
    // Starts at 1 because at zero frequency the high-pass passes nothing, and with a cutoff of 0
    // the quotient would be 0/0.
    for (int i = 1; i <= 512; ++i)
    {
        const double w = juce::MathConstants<double>::pi * i / 512.0;
        const std::complex<double> z = std::polar (1.0, -w);
        const double highPass = std::abs (a * (1.0 - z) / (1.0 - a * z));
        const double interpolation = std::abs ((1.0 - f) + f * z);
        largest = juce::jmax (largest, highPass * interpolation);
    }
    return (float) (std::abs ((double) finiteOr (feedback, 0.0f)) * largest);
}

float cappedDelayFeedback (float feedback, bool selfFeedback) noexcept
{
    return selfFeedback ? feedback : juce::jmin (feedback, 1.0f);
}

// Counts the echoes down to 60 dB below the first, the first included. For g = 0.5, ln 0.001 / ln
// 0.5 is 9.97, so nine further trips fit and the count is 10. A gain of 1 or more, or NaN, gives
// -1: the echoes do not die away.
int echoCountOf (float g) noexcept
{
    if (! (g < 1.0f))
        return -1;
    // Keeps zero and negative gains away from the logarithm.
    if (g < 0.0001f)
        return 1;
    const double trips = std::floor (std::log (0.001) / std::log ((double) g));
    return (int) juce::jmin (trips, 1000000.0) + 1;
}

juce::String echoCountText (int count)
{
    if (count < 0)
        return "runaway";
    if (count == 1)
        return "1 echo";
    if (count > 999)
        return "999+ echoes";
    return juce::String (count) + " echoes";
}

// Sends one impulse through a fully wet delay and reads each echo's level from the output around
// the time it is due.
std::optional<EchoAnalysis> analyseDelay (const DelayAnalysisParams& p, const StopCheck& stop)
{
    const double sr = usableRate (p.sampleRate);
    const float tL = juce::jlimit (0.0f, 2000.0f, finiteOr (p.timeLeftMs, 0.0f));
    const float tR = juce::jlimit (0.0f, 2000.0f, finiteOr (p.timeRightMs, 0.0f));
    const float fb = juce::jlimit (-4.0f, 4.0f, finiteOr (p.feedback, 0.0f));
    const float hp = juce::jlimit (0.0f, 20000.0f, finiteOr (p.highPassHz, 0.0f));

    EchoAnalysis result;
    // Both channels share one count, taken from the loop with the higher gain.
    result.loopGain = juce::jmax (peakLoopGain (fb, hp, tR, sr), peakLoopGain (fb, hp, tL, sr));
    result.echoCount = echoCountOf (result.loopGain);
    const int simulated = result.echoCount < 0 ? 10 : juce::jlimit (1, 10, result.echoCount);
    // The extra 0.35 leaves room after the last simulated echo: ten echoes at 250 ms give 10.35 x
    // 0.25 = 2.59 s.
    result.span = juce::jlimit (0.3f, 8.0f, (float) ((simulated + 0.35) * juce::jmax (tL, tR) * 0.001));

    units::Delay unit;
    unit.enabled = true;
    unit.timeLeftMs = tL;
    unit.timeRightMs = tR;
    unit.feedback = fb;
    unit.highPassHz = hp;
    unit.prepare (sr, blockSize);
    makeFullyWet (unit);
    // One second of silence brings the unit's gliding delay times to the set ones.
    if (! settle (unit, (int) sr, stop))
        return std::nullopt;

    const int N = juce::jmax (512, (int) (result.span * sr));
    // Output within 1 ms of an echo's due time counts towards it, 48 samples at 48 kHz and never
    // less than one.
    const double tol = juce::jmax (sr * 0.001, 1.0);
    const double widths[2] = { tL * 0.001 * sr, tR * 0.001 * sr };
    int slots[2];
    std::vector<double> energy[2];
    for (int c = 0; c < 2; ++c)
    {
        // A time under one sample has no echoes to look for (and nothing to divide by).
        slots[c] = widths[c] >= 1.0 ? (int) std::floor (((N - 1) - tol) / widths[c]) : -1;
        // Slot 0 stays empty because echoes count from 1. The extra slot at the end collects an
        // echo too late to fit whole, which the tap loop leaves out.
        energy[c].assign ((size_t) (juce::jmax (slots[c], 0) + 2), 0.0);
    }

    float buffers[2][blockSize];
    for (int b = 0; b < N; b += blockSize)
    {
        if (stop && stop())
            return std::nullopt;
        std::fill (buffers[0], buffers[0] + blockSize, 0.0f);
        std::fill (buffers[1], buffers[1] + blockSize, 0.0f);
        // The impulse sits at sample 0, so echo k is due at k times the channel's width.
        if (b == 0)
            buffers[0][0] = buffers[1][0] = 1.0f;
        const int m = juce::jmin (N - b, blockSize);
        drive (unit, buffers[0], buffers[1], m);
        for (int c = 0; c < 2; ++c)
        {
            if (slots[c] < 0)
                continue;
            for (int j = 0; j < m; ++j)
            {
                const double s = b + j;
                // Rounding gives a sample to its nearest echo alone, so energy is not counted
                // twice when short times make the windows overlap.
                const double k = std::round (s / widths[c]);
                if (k >= 1.0 && k < (double) energy[c].size() && std::abs (s - k * widths[c]) <= tol)
                    energy[c][(size_t) k] += (double) buffers[c][j] * buffers[c][j];
            }
        }
    }
    for (int c = 0; c < 2; ++c)
    {
        auto& taps = c == 0 ? result.left : result.right;
        // The root of the summed energy joins an echo spread over several samples: 0.6 and 0.8
        // read as 1.0. The cap bounds the levels of a loop that grows.
        for (int i = 1; i <= slots[c] && i < (int) energy[c].size(); ++i)
            taps.push_back ({ (float) (i * widths[c] / sr), (float) juce::jmin (std::sqrt (energy[c][(size_t) i]), 4.0) });
    }
    return result;
}

//==============================================================================
namespace
{
// Builds a settled, fully wet reverb at the given rate, which measureRt60 chooses for itself and
// analyseReverbTail takes from the parameters. The caller owns the unit; nullptr means the run was
// stopped while settling.
std::unique_ptr<units::Reverb> makeAnalysisReverb (const ReverbAnalysisParams& p, double rate, const StopCheck& stop)
{
    auto unit = std::make_unique<units::Reverb>();
    unit->enabled = true;
    unit->size = juce::jlimit (0.1f, 8.0f, finiteOr (p.size, 1.0f));
    unit->feedback = juce::jlimit (0.0f, 1.2f, finiteOr (p.feedback, 0.7f));
    unit->damping = juce::jlimit (0.0f, 1.0f, finiteOr (p.damping, 40.0f) * 0.01f);
    unit->modRateHz = juce::jlimit (0.0f, 8.0f, finiteOr (p.modRateHz, 0.25f));
    // Scaled with the rate, so a depth of 4 at 48 kHz becomes 8 at 96 kHz.
    unit->modDepth = juce::jlimit (0.0f, 50.0f, finiteOr (p.modDepth, 4.0f)) * (float) (rate / 48000.0);
    unit->freeze = false;
    unit->prepare (rate, blockSize);
    makeFullyWet (*unit);
    if (! settle (*unit, (int) (rate * 0.06), stop))
        return nullptr;
    return unit;
}

// A 2048-point forward transform, in place (no scaling).
void fftInPlace (juce::dsp::FFT& fft, std::vector<std::complex<float>>& x, std::vector<std::complex<float>>& scratch)
{
    // The transform writes to a second buffer, and the swap then puts the result in x without
    // copying. Both vectors must hold 2048 values, since scratch may be the next call's input.
    fft.perform (x.data(), scratch.data(), false);
    x.swap (scratch);
}
} // namespace

// A decay time from the loop gain alone, used to size the measurement and as its fallback.
// Feedback 0.7 at size 1 gives g = 0.56, a loss of 5.04 dB per pass, so 60 dB take 11.9 passes of
// 0.0522 s, about 0.62 s.
float estimatedRt60 (const ReverbAnalysisParams& p) noexcept
{
    const double g = juce::jlimit (0.0, 0.98, (double) finiteOr (p.feedback, 0.7f) * 0.8);
    const double loop = juce::jlimit (0.1, 8.0, (double) finiteOr (p.size, 1.0f)) * 0.0522;
    // A gain near zero would make the logarithm run away, so a fixed 1.5 passes stands in.
    const double passes = g > 0.001 ? 60.0 / (-20.0 * std::log10 (g)) : 1.5;
    return (float) (passes * loop);
}

// Measures the decay from an impulse response by backward integration. Returns -1 when stopped,
// and the estimate when the response is silent or falls too little to fit a slope.
float measureRt60 (const ReverbAnalysisParams& p, const StopCheck& stop)
{
    const float estimate = estimatedRt60 (p);
    const double size = juce::jlimit (0.1, 8.0, (double) finiteOr (p.size, 1.0f));
    const double len = juce::jlimit (0.25, 30.0, size * 0.08 + estimate * 1.25 + 0.05);
    // Long tails run at a lower rate, which holds the work to about 400000 samples: 30 s run at
    // 13333 Hz, while anything up to 12.5 s gets the full 32000 Hz.
    const double r = juce::jlimit (8000.0, 32000.0, 400000.0 / len);
    auto unit = makeAnalysisReverb (p, r, stop);
    if (unit == nullptr)
        return -1.0f;

    const int count = juce::jmax ((int) (len * r), 512);
    const int bins = (count + 31) / 32;
    std::vector<double> energy ((size_t) bins, 0.0);
    float left[blockSize], right[blockSize];
    for (int off = 0; off < count; off += blockSize)
    {
        if (stop && stop())
            return -1.0f;
        std::fill (left, left + blockSize, 0.0f);
        std::fill (right, right + blockSize, 0.0f);
        if (off == 0)
            left[0] = right[0] = 1.0f;
        const int m = juce::jmin (count - off, blockSize);
        drive (*unit, left, right, m);
        for (int i = 0; i < m; ++i)
            energy[(size_t) ((off + i) / 32)] += (double) left[i] * left[i] + (double) right[i] * right[i];
    }

    // S[i] is the energy from bin i to the end, so the curve never rises, however uneven the
    // single bins are. The extra last entry is the zero the sum starts from.
    std::vector<double> S ((size_t) bins + 1, 0.0);
    for (int i = bins - 1; i >= 0; --i)
        S[(size_t) i] = S[(size_t) i + 1] + energy[(size_t) i];
    const double total = S[0];
    if (! (total > 0.0))
        return estimate;
    const auto L = [&] (int i) { return 10.0 * std::log10 (juce::jmax (S[(size_t) i] / total, 1.0e-30)); };
    // The sum lacks whatever rings on after the end, which bends its last part down too steeply,
    // so the fit stops at 60 % of the length.
    const int limit = (int) (bins * 0.6);
    int w = -1, e = -1;
    for (int i = 0; i < bins; ++i)
    {
        // The fit starts 5 dB down, past the first sound, and ends 35 dB down or at the limit,
        // whichever comes first.
        if (w < 0 && L (i) <= -5.0)
            w = i;
        if (w >= 0 && (L (i) <= -35.0 || i >= limit))
        {
            e = i;
            break;
        }
    }
    if (w < 0 || e < 0 || e <= w)
        return estimate;
    const double end = L (e);
    // With less than 5 dB of fall after the starting point the slope would mean little.
    if (! (end < -10.0))
        return estimate;
    // Extends the slope to 60 dB. From -5 to -35 dB over 500 bins at 32000 Hz is 30 dB in 0.5 s,
    // so the result is 1.0 s.
    return (float) (-60.0 / ((end + 5.0) / ((e - w) * 32.0 / r)));
}

// Measures the decay time first, as it decides how much tail to render, then plays a 10 ms noise
// burst through a second unit at the display's rate and turns the output into the grid.
std::optional<ReverbAnalysis> analyseReverbTail (const ReverbAnalysisParams& p, const StopCheck& stop)
{
    ReverbAnalysis result;
    result.rt60 = measureRt60 (p, stop);
    if (result.rt60 < 0.0f)
        return std::nullopt;
    const double sr = usableRate (p.sampleRate);
    result.sampleRate = sr;
    result.displaySeconds = juce::jlimit (0.25f, 4.0f, result.rt60);
    auto unit = makeAnalysisReverb (p, sr, stop);
    if (unit == nullptr)
        return std::nullopt;

    const int burst = (int) (sr * 0.01);
    // At least one full transform frame, so the burst spectrum and the first grid row can be read
    // without running past the buffers.
    const int n = juce::jmax ((int) (result.displaySeconds * sr) + burst, 2048);
    std::vector<float> left ((size_t) n, 0.0f), right ((size_t) n, 0.0f);
    // A fixed seed makes the noise, and so the picture, repeat for the same settings. The upper 24
    // bits are scaled to the range from -1 up to just under 1.
    uint32_t state = 625341585u;
    for (int i = 0; i < burst && i < n; ++i)
    {
        state = state * 1664525u + 1013904223u;
        left[(size_t) i] = right[(size_t) i] = (float) (state >> 8) * (1.0f / 8388608.0f) - 1.0f;
    }
    constexpr int N = 2048;
    juce::dsp::FFT fft (11);
    std::vector<std::complex<float>> frame (N), scratch (N);
    // The burst's spectrum has to be taken now, because the unit then overwrites these buffers
    // with its output.
    for (int i = 0; i < N; ++i)
        frame[(size_t) i] = { i < burst ? left[(size_t) i] : 0.0f, 0.0f };
    fftInPlace (fft, frame, scratch);
    result.burstSpectrum.resize (N / 2 + 1);
    for (int k = 0; k <= N / 2; ++k)
        result.burstSpectrum[(size_t) k] = std::norm (frame[(size_t) k]);

    for (int off = 0; off < n; off += blockSize)
    {
        if (stop && stop())
            return std::nullopt;
        drive (*unit, left.data() + off, right.data() + off, juce::jmin (blockSize, n - off));
    }

    // A reassigned spectrogram: each bin's power moves to the frequency and
    // time its phase derivatives point at (the derivative and time-ramped
    // windows beside the Hann window), so the tail's lines stay sharp.
    std::vector<float> hann (N), slope (N), ramp (N);
    // slope is the Hann window's change per sample, and ramp weights the window by the distance
    // from its centre in samples. The shifts dk and df depend on these units.
    for (int j = 0; j < N; ++j)
    {
        hann[(size_t) j] = (float) ((1.0 - std::cos (twoPi * j / N)) * 0.5);
        slope[(size_t) j] = (float) (std::sin (twoPi * j / N) * juce::MathConstants<double>::pi / N);
        ramp[(size_t) j] = (float) (j - N / 2) * hann[(size_t) j];
    }
    // Aims at about 160 steps whatever the length: a 1 s tail at 48 kHz has 48480 samples, giving
    // a hop of 290 and 161 rows. A tail of exactly one frame gives one row.
    const int hop = juce::jmax ((n - N) / 160, 64);
    const int frames = (n - N) / hop;
    result.grid.assign ((size_t) juce::jmax (frames + 1, 1), std::vector<float> (N / 2 + 1, 0.0f));
    std::vector<std::complex<float>> withSlope (N), withRamp (N);
    for (int F = 0; F <= frames; ++F)
    {
        if (stop && stop())
            return std::nullopt;
        // Both channels add their power to the same grid.
        for (const auto* channel : { &left, &right })
        {
            for (int j = 0; j < N; ++j)
            {
                const float s = (*channel)[(size_t) (F * hop + j)];
                frame[(size_t) j] = { s * hann[(size_t) j], 0.0f };
                withSlope[(size_t) j] = { s * slope[(size_t) j], 0.0f };
                withRamp[(size_t) j] = { s * ramp[(size_t) j], 0.0f };
            }
            fftInPlace (fft, frame, scratch);
            fftInPlace (fft, withSlope, scratch);
            fftInPlace (fft, withRamp, scratch);
            double mean = 0.0;
            for (int k = 1; k < N / 2; ++k)
                mean += (double) std::norm (frame[(size_t) k]);
            // Bins more than 60 dB below the frame's mean power stay where they are, as their
            // phase is too uncertain to move them by.
            const auto threshold = (float) (1.0e-6 * mean / (N / 2 + 1));
            for (int k = 1; k < N / 2; ++k)
            {
                const float P = std::norm (frame[(size_t) k]);
                if (! (P > 0.0f))
                    continue;
                int bin = k, at = F;
                if (P > threshold)
                {
                    const std::complex<float> D = frame[(size_t) k] + std::complex<float> (1.0e-9f, 0.0f);
                    // The factor is 2048 / (2 pi), from radians per sample to bins. A shift beyond
                    // 4 bins is ignored: k = 100 with dk = 1.3 lands in bin 101, with dk = 6 it
                    // stays at 100.
                    const float dk = -325.9493f * (withSlope[(size_t) k] / D).imag();
                    if (std::abs (dk) <= 4.0f)
                        bin = juce::jlimit (1, N / 2 - 1, (int) std::nearbyint ((float) k + dk));
                    // The ratio is a time offset in samples, so dividing by the hop gives rows.
                    // Beyond two rows it is ignored, independently of the frequency shift.
                    const float df = (withRamp[(size_t) k] / D).real() / (float) hop;
                    if (std::abs (df) <= 2.0f)
                        at = juce::jlimit (0, frames, (int) std::nearbyint ((float) F + df));
                }
                // Adding rather than assigning keeps the power of bins that move to the same
                // place.
                result.grid[(size_t) at][(size_t) bin] += P;
            }
        }
    }
    return result;
}

juce::String rt60Text (float rt60, bool frozen)
{
    return frozen ? juce::String ("FROZEN") : "RT60 " + formatSeconds (rt60);
}

//==============================================================================
ChordPicture chordOnC3 (const float* values, int count)
{
    // Zero and non-finite values count as no interval, and repeats merge. Values 7, 0, 7 and -12
    // give intervals -12 and 7, notes 48, 60 and 67, and a keyboard from 48 to 71.
    ChordPicture chord;
    for (int i = 0; i < count; ++i)
    {
        const float v = values[i];
        // The first limit keeps the float within what the integer cast can take, the second sets
        // the range of three octaves either way.
        const int interval = std::isfinite (v) ? juce::jlimit (-36, 36, (int) std::nearbyint (juce::jlimit (-100.0f, 100.0f, v))) : 0;
        if (interval != 0)
            chord.intervals.push_back (interval);
    }
    std::sort (chord.intervals.begin(), chord.intervals.end());
    chord.intervals.erase (std::unique (chord.intervals.begin(), chord.intervals.end()), chord.intervals.end());
    chord.notes.push_back (60);
    for (const int interval : chord.intervals)
        chord.notes.push_back (juce::jlimit (0, 127, 60 + interval));
    std::sort (chord.notes.begin(), chord.notes.end());
    chord.notes.erase (std::unique (chord.notes.begin(), chord.notes.end()), chord.notes.end());
    chord.low = 12 * (chord.notes.front() / 12);
    chord.high = 12 * (chord.notes.back() / 12) + 11;
    // Notes within one octave still get two octaves of keys: 60 alone shows 60 to 83.
    if (chord.high - chord.low + 1 < 24)
        chord.high = chord.low + 23;
    return chord;
}

// Octaves are numbered so that note 60 is C3, which makes note 0 C-2. Notes outside 0 to 127 take
// the name of the nearest end.
juce::String noteName (int note)
{
    static const char* const names[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const int n = juce::jlimit (0, 127, note);
    return juce::String (names[n % 12]) + juce::String (n / 12 - 2);
}

juce::String chordNamesText (const ChordPicture& chord)
{
    juce::StringArray names;
    for (const int note : chord.notes)
        names.add (noteName (note));
    return names.joinIntoString ("  ");
}

// The count includes the played note, so "1 note" means no interval is on.
juce::String chordReadoutText (const ChordPicture& chord, bool hold)
{
    const auto n = (int) chord.notes.size();
    return juce::String (n) + (n == 1 ? " note" : " notes") + (hold ? "  hold" : "");
}

juce::String chordIntervalText (const ChordPicture& chord)
{
    if (chord.intervals.empty())
        return "every interval off";
    juce::StringArray steps;
    for (const int interval : chord.intervals)
        steps.add ((interval > 0 ? "+" : "") + juce::String (interval));
    return steps.joinIntoString (" ") + " st";
}

bool isBlackKey (int note) noexcept
{
    // The second remainder brings negative notes into 0 to 11: -2 becomes 10, a black key.
    const int pc = ((note % 12) + 12) % 12;
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

//==============================================================================
juce::String chorusRangeText (float delayMs, float depth)
{
    if (! (depth > 0.0f))
        return formatFixed (delayMs, 1) + " ms";
    // The delay swings by up to 90 % of itself, and the lower end stops at 0.5 ms. 10 ms at depth
    // 0.5 reads 5.5 to 14.5 ms.
    const double lo = juce::jmax (0.5, (1.0 - 0.9 * depth) * delayMs), hi = (1.0 + 0.9 * depth) * delayMs;
    return formatFixed (lo, 1) + enDash() + formatFixed (hi, 1) + " ms";
}

// The greatest pitch shift of a sine sweep, from the steepest change of its delay. 10 ms at depth
// 0.5 and 1 Hz swings 4.5 ms, a slope of 0.0283, so 1200 x log2(1.0283) is about 48 cents. A ratio
// that has no usable logarithm gives 0.
double chorusDetuneCents (float delayMs, float depth, float rateHz) noexcept
{
    const double x = 1.0 + delayMs * 0.001 * 0.9 * depth * twoPi * rateHz;
    return x > 0.0 && std::isfinite (x) ? 1200.0 * std::log2 (x) : 0.0;
}

juce::String chorusDetuneText (float delayMs, float depth, float rateHz)
{
    const double c = chorusDetuneCents (delayMs, depth, rateHz);
    const juce::String plusMinus (juce::CharPointer_UTF8 ("\xc2\xb1"));
    // Below half a cent the number would round to 0.
    if (c < 0.5)
        return "no detune";
    if (c < 100.0)
        return "detune " + plusMinus + formatNearest (c) + " ct";
    return "detune " + plusMinus + formatFixed (c / 100.0, 1) + " st";
}

juce::String chorusReadoutText (int voices, float rateHz)
{
    return voices >= 2 ? juce::String (voices) + " voices  " + formatHertz (rateHz) : formatHertz (rateHz);
}

//==============================================================================
PhaserSweep phaserSweep (float centreHz, float depth, double sampleRate) noexcept
{
    const double top = usableRate (sampleRate) * 0.45;
    // Sweep ends stay between 30 Hz and 0.45 of the rate, 21600 Hz at 48 kHz; a non-finite one
    // becomes 30 Hz.
    const auto held = [top] (double f) { return (float) (f < 30.0 || ! std::isfinite (f) ? 30.0 : juce::jmin (f, top)); };
    const double d = finiteOr (depth, 0.0f);
    // Full depth reaches two octaves either way; 1000 Hz at depth 0.5 sweeps from 500 to 2000 Hz.
    return { held (centreHz * std::exp2 (-2.0 * d)), held (centreHz * std::exp2 (2.0 * d)) };
}

juce::String phaserSweepText (float centreHz, float depth, double sampleRate)
{
    if (! (depth > 0.0f))
        return "fixed at " + formatHertz (centreHz);
    const auto sweep = phaserSweep (centreHz, depth, sampleRate);
    return "sweep " + formatHertz (sweep.lo) + " " + enDash() + " "
           + formatHertz (sweep.hi);
}

int phaserStagesOf (float choiceIndex) noexcept
{
    static constexpr int counts[6] = { 2, 4, 6, 8, 10, 12 };
    // Limited before rounding so the cast stays in range. Index 2 gives 6 stages, and NaN counts
    // as index 0, giving 2.
    const float index = std::isfinite (choiceIndex) ? std::nearbyint (juce::jlimit (-1.0f, 6.0f, choiceIndex)) : 0.0f;
    return counts[juce::jlimit (0, 5, (int) index)];
}

juce::String phaserNotchText (int stages)
{
    // Each pair of first-order all-pass stages adds one notch, so 4 stages read "2 notches".
    return juce::String (stages / 2) + (stages == 2 ? " notch" : " notches");
}

juce::String phaserReadoutText (int stages, float rateHz)
{
    return juce::String (stages) + " stages  " + formatHertz (rateHz);
}
} // namespace brvl_opaltone::opltui
