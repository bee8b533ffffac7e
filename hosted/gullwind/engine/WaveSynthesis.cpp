/*
 * Turns a WaveSpec into audio, one zone at a time. buildWave picks the root pitches and calls
 * renderZone for each. That renders tone, noise and events into separate buffers, in this order
 * because the tone's loop RMS is the reference level for the other two, then sums them, fades them
 * in, closes the loop or applies the one-shot decay, and normalises. A zone draws its random
 * numbers from one seeded sequence, so adding, removing or reordering a draw changes what is
 * rendered after it. A stop request abandons the zone and makes buildWave return null.
 */
#include "hosted/gullwind/engine/WaveSynthesis.h"

#include <algorithm>
#include <cmath>

namespace brvl_gullwind::gwnd
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;
// Shared by the tone frames and the noise frames. It is a quarter of the 2048-point frame, so the
// overlapping Hann windows in renderNoise add up to a constant 2; a hop that breaks this makes the
// noise level ripple.
constexpr int frameHop = 512;

float dbToGain (double db) { return (float) std::pow (10.0, db / 20.0); }

// Nearest integer, halves away from zero.
double rnd (double x) { return std::round (x); }

struct FftTables
{
    std::array<float, Fft::size / 2> cosTable {}, sinTable {};
    std::array<int, Fft::size> bitReverse {};

    FftTables()
    {
        for (int k = 0; k < Fft::size / 2; ++k)
        {
            cosTable[(size_t) k] = (float) std::cos (twoPi * k / Fft::size);
            sinTable[(size_t) k] = (float) std::sin (twoPi * k / Fft::size);
        }
        for (int i = 0; i < Fft::size; ++i)
        {
            int r = 0;
            // Eleven bits index 2048 entries, so this loop and the shift by 10 - b are tied to
            // Fft::size. Index 1 maps to 1024, index 3 to 1536.
            for (int b = 0; b < 11; ++b)
                if (i & (1 << b))
                    r |= 1 << (10 - b);
            bitReverse[(size_t) i] = r;
        }
    }
};

const FftTables& fftTables()
{
    // A function-local static is initialised once even when several threads arrive together, and
    // is only read afterwards, so renders can share it.
    static const FftTables tables;
    return tables;
}

//==============================================================================
// The pitch movement of one zone: vibrato, three drift sines and the pitch
// envelope, in cents.
struct PitchModulation
{
    struct Drift
    {
        double rate = 0.0, phase = 0.0, weight = 0.0;
    };
    const WaveSpec& spec;
    std::array<Drift, 3> drift {};
    double vibratoRate = 0.0;

    explicit PitchModulation (const WaveSpec& s) : spec (s) {}

    double centsAt (double t) const
    {
        double cents = 0.0;
        // The sine is 0 at the loop start. renderZone rounds vibratoRate to whole cycles per loop,
        // so it is 0 again at the loop end and the pitch does not jump.
        if (spec.vibratoDepth != 0.0f && vibratoRate > 0.0)
            cents += spec.vibratoDepth * std::sin (twoPi * vibratoRate * (t - spec.loopStart));
        if (spec.driftDepth != 0.0f)
        {
            double sum = 0.0, weights = 0.0;
            for (const auto& d : drift)
            {
                sum += d.weight * std::sin (twoPi * (d.rate * t + d.phase));
                weights += d.weight;
            }
            // A weighted mean of sines stays within -1 to 1, so the drift never exceeds
            // driftDepth. maximumPitchRatio relies on that bound.
            if (weights > 0.0)
                cents += spec.driftDepth * sum / weights;
        }
        // The 5 ms floor keeps the division valid when pitchEnvTime is 0. At the default 0.1 s the
        // time constant is 33 ms.
        if (spec.pitchEnvDepth != 0.0f)
            cents += spec.pitchEnvDepth * std::exp (-t / std::max (0.33 * spec.pitchEnvTime, 0.005));
        return cents;
    }
};

// Everything one zone render shares between its layers.
struct Zone
{
    // The spec, the stop check and the spec inside the pitch modulation are held by reference, so
    // the caller's objects must outlive the Zone.
    const WaveSpec& spec;
    const double sr;
    const StopCheck& shouldStop;
    ZoneRandom random;
    SpectralShape shape;
    PitchModulation pitch;
    // In samples. total is attack + loop, and the loop occupies attack up to total; loopRms and
    // the loop crossfade depend on this.
    int attack = 1, loop = 64, total = 65;
    double loopSeconds = 0.0;
    int voices = 1;
    std::array<double, 5> detune {}, startPhase {};
    double maxRatio = 1.0;

    Zone (const WaveSpec& s, double rate, const StopCheck& stop)
        : spec (s), sr (rate), shouldStop (stop), random (s.seed), shape (s), pitch (s)
    {
    }

    // An empty stop check means the render is never cancelled.
    bool stopped() const { return shouldStop && shouldStop(); }

    double loopPhase (double t) const { return (t - spec.loopStart) / std::max (spec.loopLength, 0.05f); }

    // Measures the loop only, so a loud or quiet attack does not shift the balance between the
    // layers. The divisor matches the range because total - attack equals loop.
    double loopRms (const std::vector<float>& x) const
    {
        double sum = 0.0;
        for (int i = attack; i < total; ++i)
            sum += (double) x[(size_t) i] * x[(size_t) i];
        return std::sqrt (sum / loop);
    }
};

//==============================================================================
// The tone layer from 2048-point frames, one per 512 samples, crossfaded.
bool renderWavetableTone (Zone& z, std::vector<float>& tone)
{
    const auto& spec = z.spec;
    const int harmonics = wavetableHarmonicCount (spec, z.sr);
    // One random phase per harmonic, kept for all frames. With fresh phases per frame, the
    // crossfade between two frames would partly cancel the harmonics.
    std::vector<float> phases ((size_t) harmonics + 1);
    for (auto& phi : phases)
        phi = (float) (twoPi * z.random.uniform());

    std::vector<float> re (Fft::size), im (Fft::size);
    std::array<std::vector<float>, 2> frames { std::vector<float> (Fft::size + 1), std::vector<float> (Fft::size + 1) };
    auto buildFrame = [&] (int j, std::vector<float>& frame) {
        // Formants and sweeps are sampled once per frame, at the time where the frame has full
        // weight in the crossfade.
        z.shape.update (j * (double) frameHop / z.sr);
        std::fill (re.begin(), re.end(), 0.0f);
        std::fill (im.begin(), im.end(), 0.0f);
        for (int k = 1; k <= harmonics; ++k)
        {
            const float f = (float) k * spec.frequency;
            const float level = z.shape.sweepResponse (f) + partialLevel (spec, k) + z.shape.formantResponse (f);
            if (level >= -100.0f)
            {
                // Half the amplitude goes to bin k and half to its mirrored conjugate, so the
                // transform, which does not scale, gives a real cosine of the full amplitude.
                const float a = 0.5f * dbToGain (level);
                re[(size_t) k] = a * std::cos (phases[(size_t) k]);
                im[(size_t) k] = a * std::sin (phases[(size_t) k]);
                re[(size_t) (Fft::size - k)] = re[(size_t) k];
                im[(size_t) (Fft::size - k)] = -im[(size_t) k];
            }
        }
        Fft::perform (re.data(), im.data());
        std::copy (re.begin(), re.end(), frame.begin());
        frame[Fft::size] = re[0];
    };

    buildFrame (0, frames[0]);
    buildFrame (1, frames[1]);
    int pair = 0;     // frames pair and pair + 1 are alive
    int older = 0;    // the slot of frame `pair`

    std::array<double, 5> position {}, increment {};
    for (int v = 0; v < z.voices; ++v)
        position[(size_t) v] = Fft::size * z.startPhase[(size_t) v];
    // Table steps per output sample, as one table holds one cycle of the fundamental. 261.63 Hz at
    // 48 kHz gives about 11.16.
    const double base = spec.frequency * Fft::size / z.sr;
    // The voices start at random phases, so their powers add rather than their amplitudes;
    // dividing by the square root keeps the loudness about equal for 1 to 5 voices.
    const float norm = 1.0f / std::sqrt ((float) z.voices);

    for (int i = 0; i < z.total; ++i)
    {
        if (i >= (pair + 1) * frameHop)
        {
            if (z.stopped())
                return false;
            // The older slot is no longer needed and takes the next frame. At i = 512, frame 2
            // replaces frame 0 and frame 1 becomes the older one. The blend had just reached frame
            // 1, so the switch is not heard.
            buildFrame (pair + 2, frames[(size_t) older]);
            older ^= 1;
            ++pair;
        }
        // The power function is costly, so the pitch is refreshed every 32 samples and held in
        // between.
        if (i % 32 == 0)
        {
            const double cents = z.pitch.centsAt (i / z.sr);
            for (int v = 0; v < z.voices; ++v)
                increment[(size_t) v] = base * std::pow (2.0, (cents + z.detune[(size_t) v]) / 1200.0);
        }
        const auto& a = frames[(size_t) older];
        const auto& b = frames[(size_t) (older ^ 1)];
        const float blend = (float) (i - frameHop * pair) / (float) frameHop;
        float sum = 0.0f;
        for (int v = 0; v < z.voices; ++v)
        {
            auto& p = position[(size_t) v];
            const int n = (int) p;
            const float x = (float) (p - n);
            // The mask works because the size is a power of two, and it also wraps -1 to 2047 when
            // n is 0.
            const int i0 = (n - 1) & (Fft::size - 1), i1 = n & (Fft::size - 1);
            const int i2 = (n + 1) & (Fft::size - 1), i3 = (n + 2) & (Fft::size - 1);
            const float va = catmullRom (a[(size_t) i0], a[(size_t) i1], a[(size_t) i2], a[(size_t) i3], x);
            const float vb = catmullRom (b[(size_t) i0], b[(size_t) i1], b[(size_t) i2], b[(size_t) i3], x);
            sum += va + (vb - va) * blend;
            p += increment[(size_t) v];
            while (p >= Fft::size)
                p -= Fft::size;
        }
        tone[(size_t) i] = sum * norm;
    }
    return true;
}

// The tone layer summed partial by partial (stretched partials only).
bool renderAdditiveTone (Zone& z, std::vector<float>& tone)
{
    const auto& spec = z.spec;
    struct Partial
    {
        double frequency = 0.0, phase = 0.0;
        float level = 0.0f;
    };
    std::vector<Partial> partials;
    const double b = spec.inharmonicity;
    const int count = std::min (spec.maxPartials, 64);
    for (int n = 1; n <= count; ++n)
    {
        // Stretches the upper partials: with an inharmonicity of 0.001, partial 10 lies at 10 *
        // sqrt(1.1), about 10.49 times the fundamental.
        const double f = n * (double) spec.frequency * std::sqrt (1.0 + b * n * n);
        // Frequencies rise with n for a positive inharmonicity, so nothing above this partial fits
        // either. The negated test also stops on a NaN. maxRatio leaves room for the highest pitch
        // the modulation can reach.
        if (! (f * z.maxRatio <= 0.46 * z.sr))
            break;
        const float level = partialLevel (spec, n);
        // Skipped before the random draw, so muting a partial also shifts the phases of the later
        // ones.
        if (level < -90.0f)
            continue;
        Partial p;
        p.frequency = f;
        p.phase = twoPi * z.random.uniform();
        p.level = level;
        partials.push_back (p);
    }

    std::vector<double> running (partials.size());
    std::vector<float> amplitude (partials.size());
    constexpr int block = 256;
    for (int v = 0; v < z.voices; ++v)
    {
        for (size_t k = 0; k < partials.size(); ++k)
            running[k] = twoPi * z.startPhase[(size_t) v] + partials[k].phase;
        for (int start = 0; start < z.total; start += block)
        {
            if (z.stopped())
                return false;
            const double t = start / z.sr;
            // Formants, sweeps and pitch are held for each block of 256 samples.
            z.shape.update (t);
            const double ratio = std::pow (2.0, (z.pitch.centsAt (t) + z.detune[(size_t) v]) / 1200.0);
            for (size_t k = 0; k < partials.size(); ++k)
            {
                const auto f = (float) partials[k].frequency;
                amplitude[k] = dbToGain (z.shape.formantResponse (f) + partials[k].level + z.shape.sweepResponse (f));
            }
            const int end = std::min (z.total, start + block);
            for (size_t k = 0; k < partials.size(); ++k)
            {
                const double advance = twoPi * partials[k].frequency * ratio / z.sr;
                double phase = running[k];
                const float a = amplitude[k];
                for (int i = start; i < end; ++i)
                {
                    tone[(size_t) i] += a * (float) std::sin (phase);
                    phase += advance;
                }
                // The phase is carried into the next block so the sine continues without a click.
                // Reducing it to one turn keeps it small and precise over long renders.
                running[k] = std::fmod (phase, twoPi);
            }
        }
    }
    const float norm = 1.0f / std::sqrt ((float) z.voices);
    for (auto& s : tone)
        s *= norm;
    return true;
}

// A periodic dip of `depth` dB at `rate`, with its phase 0 at the loop start.
float dip (double rate, double depth, double t, double loopStart)
{
    // The gain is 1 at the loop start and lowest half a cycle later: a depth of 6 gives about 0.5
    // there. With a loop-locked rate it is back at 1 at the loop end.
    return dbToGain ((0.5 - 0.5 * std::cos (twoPi * rate * (t - loopStart))) * -depth);
}

//==============================================================================
bool renderNoise (Zone& z, double reference, std::vector<float>& noise)
{
    const auto& spec = z.spec;
    // The buffer stays at zero and no random numbers are drawn, so switching the noise on also
    // changes the events that follow.
    if (! (spec.noiseLevel > -90.0f || spec.breathLevel > -90.0f))
        return true;

    std::vector<float> window (Fft::size), magnitude (Fft::size / 2), re (Fft::size), im (Fft::size);
    for (int n = 0; n < Fft::size; ++n)
        window[(size_t) n] = (float) (0.5 - 0.5 * std::cos (twoPi * n / Fft::size));

    // Starts before sample 0 so that the first output samples already get the full overlap of
    // windows; starting at 0 would fade the noise in.
    for (int p = -Fft::size; p < z.total; p += frameHop)
    {
        if (z.stopped())
            return false;
        // The spectrum is taken at the middle of the frame, where the window peaks.
        z.shape.update (std::max ((p + 1024) / z.sr, 0.0));
        for (int k = 1; k < Fft::size / 2; ++k)
        {
            const double f = k * z.sr / Fft::size;
            double level = std::log2 (f / 1000.0) * spec.noiseSlope;
            // Both cuts fall by 24 dB per octave: with a low cut of 100 Hz, a bin at 50 Hz loses
            // 24 dB.
            if (f < spec.noiseLowCut)
                level -= 24.0 * std::log2 (spec.noiseLowCut / f);
            if (f > spec.noiseHighCut)
                level -= 24.0 * std::log2 (f / spec.noiseHighCut);
            if (spec.noiseFormants)
                level += z.shape.formantResponse ((float) f);
            if (spec.noiseSweeps)
                level += z.shape.sweepResponse ((float) f);
            double mag = std::pow (10.0, level / 20.0);
            if (spec.noisePitched > 0.0f)
            {
                // The nearest harmonic, at least the first, so bins below the fundamental are
                // measured against it rather than against 0 Hz.
                const double h = std::max (1.0, rnd (f / spec.frequency));
                const double d = (f - h * spec.frequency) / (std::max (spec.noisePitchWidth, 0.005f) * spec.frequency);
                // Mixes plain noise with Gaussian peaks at the harmonics. At noisePitched 0.5 the
                // factor is 2 on a harmonic and close to 0.5 between harmonics when the peaks are
                // narrow.
                mag *= std::exp (-d * d / 2.0) * 3.0 * spec.noisePitched + (1.0 - spec.noisePitched);
            }
            magnitude[(size_t) k] = (float) mag;
        }
        std::fill (re.begin(), re.end(), 0.0f);
        std::fill (im.begin(), im.end(), 0.0f);
        for (int k = 1; k < Fft::size / 2; ++k)
        {
            // Fresh phases in every frame make this noise; repeated ones would make it a periodic
            // tone. The mirrored conjugate keeps the result real.
            const double phase = twoPi * z.random.uniform();
            re[(size_t) k] = magnitude[(size_t) k] * (float) std::cos (phase);
            im[(size_t) k] = magnitude[(size_t) k] * (float) std::sin (phase);
            re[(size_t) (Fft::size - k)] = re[(size_t) k];
            im[(size_t) (Fft::size - k)] = -im[(size_t) k];
        }
        Fft::perform (re.data(), im.data());
        const int from = std::max (0, -p), to = std::min (Fft::size, z.total - p);
        for (int n = from; n < to; ++n)
            noise[(size_t) (p + n)] += re[(size_t) n] * window[(size_t) n];
    }

    // The filters change the loudness, so the gains are set from the measured RMS. The floor
    // avoids a division by zero if the filters leave silence.
    const double noiseRms = std::max (z.loopRms (noise), 1e-9);
    const double steady = spec.noiseLevel > -90.0f ? dbToGain (spec.noiseLevel) * reference / noiseRms : 0.0;
    const double burst = spec.breathLevel > -90.0f ? dbToGain (spec.breathLevel) * reference / noiseRms : 0.0;
    const double rate = loopLockedRate (spec.noiseTremoloRate, (float) z.loopSeconds);
    const double burstDecay = std::max (spec.breathDecay, 0.005f);
    for (int i = 0; i < z.total; ++i)
    {
        const double t = i / z.sr;
        double g = steady;
        if (rate > 0.0 && spec.noiseTremoloDepth != 0.0f)
            g *= dip (rate, spec.noiseTremoloDepth, t, spec.loopStart);
        // The breath is the same noise with a decaying gain on top of the steady one. The tremolo
        // acts on the steady part only.
        if (burst > 0.0)
            noise[(size_t) i] *= (float) (std::exp (-t / burstDecay) * burst + g);
        else
            noise[(size_t) i] *= (float) g;
    }
    return true;
}

//==============================================================================
bool renderPulses (Zone& z, std::vector<float>& events)
{
    const auto& spec = z.spec;
    const double T = z.loopSeconds;
    // Rounds to a multiple of eight pulses per loop, so the eight-step accent pattern repeats
    // across the loop point. A 2 s loop at 3 per second gives 0.75, rounded to 1, hence 8 pulses
    // 0.25 s apart.
    double count = 8.0 * rnd (T * spec.eventRate / 8.0);
    if (count < 1.0)
        count = 8.0;
    const double period = T / count;
    const double decay = std::max (spec.eventDecay, 0.002f);
    const double hold = spec.eventHold > 0.0f ? spec.eventHold : 7.0 * decay;
    const double pitch = spec.frequency * (double) spec.eventRatio;
    std::array<double, 12> amplitude {};
    for (int k = 1; k <= 12; ++k)
        amplitude[(size_t) k - 1] = k * pitch < 0.45 * z.sr ? dbToGain (spec.eventHarmonics[(size_t) k - 1]) : 0.0;
    const double click = spec.clickLevel > -90.0f ? dbToGain (spec.clickLevel) : 0.0;
    const double thump = spec.thumpLevel > -90.0f ? dbToGain (spec.thumpLevel) : 0.0;

    // Steps back from the loop start in whole periods, so that a pulse falls on the loop start.
    // With a start of 0.4 s and a period of 0.25 s the first pulse is at 0.15 s.
    double tau = spec.loopStart - std::floor (spec.loopStart / period) * period;
    std::array<double, 12> phases {};
    for (int p = 0; tau * z.sr < z.total; ++p)
    {
        if (z.stopped())
            return false;
        const auto s0 = (std::int64_t) rnd (tau * z.sr);
        const double accent = (spec.accentMask >> (p % 8)) & 1 ? 1.0 : 0.5;
        const double amp = (z.random.uniform() * 0.15 + 0.85) * accent;
        for (auto& phi : phases)
            phi = twoPi * z.random.uniform();
        const auto length = std::min<std::int64_t> ((std::int64_t) (z.sr * hold), z.total);
        for (std::int64_t j = 0; j < length && s0 + j < z.total; ++j)
        {
            const double t = (double) j / z.sr;
            double env = std::exp (-t / decay) * std::min (t / 0.0008, 1.0);
            if (spec.eventHold > 0.0f)
                env *= std::min ((hold - t) / 0.003, 1.0);
            double h = 0.0;
            for (int k = 1; k <= 12; ++k)
                if (amplitude[(size_t) k - 1] != 0.0)
                    h += amplitude[(size_t) k - 1] * std::sin (twoPi * k * pitch * t + phases[(size_t) k - 1]);
            // The envelope multiplies the whole sum below, so click and thump are divided by it to
            // keep their own decays of 4 and 30 ms. The floor of 0.05 bounds that division once
            // the envelope is nearly gone.
            const double e = std::max (env, 0.05);
            if (click > 0.0)
                h += std::exp (-t / 0.004) * (2.0 * z.random.uniform() - 1.0) * click / e;
            if (thump > 0.0)
                h += std::sin (twoPi * pitch * spec.thumpRatio * t) * thump * std::exp (-t / 0.03) / e;
            if (s0 + j >= 0)
                events[(size_t) (s0 + j)] += (float) (env * amp * h);
        }
        tau += period;
    }
    return true;
}

bool renderBubbles (Zone& z, std::vector<float>& events)
{
    const auto& spec = z.spec;
    const double rate = std::max (spec.eventRate, 0.2f);
    // Exponential gaps give independent, irregular bubbles averaging rate per second. The floor of
    // 1e-6 avoids the logarithm of 0 and limits a gap to about 13.8 / rate.
    double tau = -std::log (std::max (z.random.uniform(), 1e-6)) / rate;
    auto s0 = (std::int64_t) (tau * z.sr);
    while (s0 < z.total)
    {
        if (z.stopped())
            return false;
        const double x = z.random.uniform();
        double ratio = 0.0;
        if (spec.bubbleHarmonic)
        {
            const double lo = std::max (1.0, rnd (spec.bubbleMinRatio));
            const double hi = std::max (1.0, rnd (spec.bubbleMaxRatio));
            // Picks a whole ratio from lo to hi with equal chance. For 2 to 8, x is scaled to just
            // under 7 and truncated to 0 to 6; the 0.99999 stops an x near 1 from giving 9.
            ratio = lo + std::trunc (x * (hi - lo + 1.0) * 0.99999);
        }
        else
        {
            const double lo = spec.bubbleMinRatio;
            ratio = lo * std::pow (std::max ((double) spec.bubbleMaxRatio, 1.01 * lo) / lo, x);
        }
        const double fd = ratio * spec.frequency;
        if (fd <= 0.4 * z.sr && fd > 0.0)
        {
            // Higher bubbles ring shorter: at 4 times the zone frequency the decay equals
            // eventDecay, at 16 times it is half.
            const double d = std::clamp (std::sqrt (4.0 * spec.frequency / fd) * spec.eventDecay, 0.003, 0.6);
            const auto length = std::min<std::int64_t> ((std::int64_t) (d * 6.0 * z.sr), z.total - s0);
            const double glide = (z.random.uniform() + 0.5) * spec.bubbleGlide;
            const double amp = z.random.uniform() * 0.75 + 0.25;
            double theta = 0.0;
            for (std::int64_t j = 0; j < length; ++j)
            {
                const double t = (double) j / z.sr;
                const double env = std::exp (-t / d);
                // The pitch rises from fd towards fd * (1 + glide) as the envelope falls. The
                // phase is summed step by step because the frequency changes with each sample.
                theta += twoPi * fd * ((1.0 - env) * glide + 1.0) / z.sr;
                if (s0 + j >= 0)
                    events[(size_t) (s0 + j)] += (float) (env * amp * std::min (t / 0.0005, 1.0) * std::sin (theta));
            }
        }
        tau -= std::log (std::max (z.random.uniform(), 1e-6)) / rate;
        s0 = (std::int64_t) (tau * z.sr);
    }
    return true;
}

bool renderCalls (Zone& z, std::vector<float>& events)
{
    const auto& spec = z.spec;
    const double k = spec.frequency / 261.63;
    const double callPitch = spec.callPitch * std::pow (k, (double) spec.callPitchTracking);
    const double syllableRate = spec.eventRate * std::pow (k, (double) spec.callRateTracking);
    const double decay = std::max (spec.eventDecay, 0.0015f);
    const double hold = spec.eventHold > 0.0f ? spec.eventHold : 4.0 * decay;
    const int phrases = std::max (1, spec.callPhrases);
    // The crossfade length is left out of the slots to keep phrases away from the loop end. With
    // the defaults, a 2 s loop gives two slots of 0.85 s.
    const double slot = (z.loopSeconds - std::max (spec.loopXfade, 0.0f)) / phrases;
    // A rate of 0 or less could not advance the syllable walk below, so the layer stays silent.
    if (! (syllableRate > 0.0))
        return true;

    std::array<double, 12> phases {};
    for (int q = 0; q < phrases; ++q)
    {
        const double len = std::min (0.9 * slot, (z.random.uniform() * 0.6 + 0.7) * spec.callLength);
        const double start = z.random.uniform() * std::max (slot - len, 0.0) + q * slot + spec.loopStart;
        const double contour = (2.0 * z.random.uniform() - 1.0) * spec.callContour;
        const double loudness = z.random.uniform() * 0.4 + 0.6;
        if (! (len > 0.0))
            continue;
        for (double x = 0.0; x < len;)
        {
            if (z.stopped())
                return false;
            // Syllables start at about twice the normal spacing and close up to 1 / syllableRate
            // within a few tenths of a second, each with 15 % random variation.
            const double step = (z.random.uniform() * 0.3 + 0.85) * (std::exp (-x / 0.12) + 1.0) / syllableRate;
            const double b = x / len;
            const double fade = b > 0.7 ? std::exp (-(b - 0.7) * 9.0) : 1.0;
            // Leaves out about 8 % of the syllables while the time still advances, which makes
            // small gaps in the phrase.
            if (z.random.uniform() >= 0.08)
            {
                // The phrase bends smoothly by contour octaves from start to end, and each
                // syllable is off by up to 0.04 octave, or 48 cents.
                const double r = std::pow (2.0, (3.0 - 2.0 * b) * b * b * contour + (2.0 * z.random.uniform() - 1.0) * 0.04);
                const double B = z.random.uniform();
                for (auto& phi : phases)
                    phi = twoPi * z.random.uniform();
                const auto s0 = (std::int64_t) rnd ((x + start) * z.sr);
                const auto length = (std::int64_t) (z.sr * hold);
                const double a = (B * 0.3 + 0.7) * std::min (x / 0.04, 1.0) * fade * loudness;
                int harmonics = 0;
                while (harmonics < 12 && (harmonics + 1) * r * callPitch <= 0.45 * z.sr)
                    ++harmonics;
                for (std::int64_t j = 0; j < length && s0 + j < z.total; ++j)
                {
                    const double t = (double) j / z.sr;
                    const double env = std::exp (-t / decay) * std::min (t / 0.0006, 1.0) * std::min ((hold - t) / 0.002, 1.0);
                    double s = 0.0;
                    for (int h = 1; h <= harmonics; ++h)
                        if (spec.eventHarmonics[(size_t) h - 1] > -90.0f)
                            s += std::sin (twoPi * r * callPitch * h * t + phases[(size_t) h - 1])
                                 * dbToGain (spec.eventHarmonics[(size_t) h - 1]);
                    if (s0 + j >= 0)
                        events[(size_t) (s0 + j)] += (float) (env * a * s);
                }
            }
            x += step;
        }
    }
    return true;
}

bool renderEvents (Zone& z, double reference, std::vector<float>& events)
{
    bool ok = true;
    switch (z.spec.eventMode)
    {
        case 1: ok = renderPulses (z, events); break;
        case 2: ok = renderBubbles (z, events); break;
        case 3: ok = renderCalls (z, events); break;
        default: break;
    }
    if (! ok)
        return false;
    if (z.spec.eventMode != 0)
    {
        // Brings the loop RMS of the events to eventLevel relative to the tone. An all-zero buffer
        // stays zero, since the floor keeps the gain finite.
        const double gain = dbToGain (z.spec.eventLevel) * reference / std::max (z.loopRms (events), 1e-9);
        for (auto& s : events)
            s *= (float) gain;
    }
    return true;
}
} // namespace

//==============================================================================
void Fft::perform (float* re, float* im) noexcept
{
    const auto& t = fftTables();
    for (int i = 0; i < size; ++i)
    {
        const int j = t.bitReverse[(size_t) i];
        // Each pair is swapped only once; without this test the second visit would undo the first.
        if (j > i)
        {
            std::swap (re[i], re[j]);
            std::swap (im[i], im[j]);
        }
    }
    for (int span = 2; span <= size; span <<= 1)
    {
        const int half = span >> 1;
        const int stride = size / span;
        for (int start = 0; start < size; start += span)
            for (int j = 0; j < half; ++j)
            {
                // The positive sine makes this the inverse direction, and nothing divides by the
                // size, so a bin value reaches the output at its full amplitude.
                const float wr = t.cosTable[(size_t) (j * stride)], wi = t.sinTable[(size_t) (j * stride)];
                const int a = start + j, b = a + half;
                const float br = re[b] * wr - im[b] * wi;
                const float bi = re[b] * wi + im[b] * wr;
                re[b] = re[a] - br;
                im[b] = im[a] - bi;
                re[a] += br;
                im[a] += bi;
            }
    }
}

// Has to run before formantResponse and sweepResponse, which read the morph and centres stored
// here. q is 0 at the loop start, 1 one loopLength later and negative during the attack.
void SpectralShape::update (double t)
{
    const double q = (t - spec.loopStart) / std::max (spec.loopLength, 0.05f);
    morph = spec.formantMorphRate > 0.0f ? (float) (0.5 - 0.5 * std::cos (twoPi * spec.formantMorphRate * q)) : 0.0f;
    for (int k = 0; k < std::min (spec.sweepCount, WaveSpec::maxSweeps); ++k)
    {
        const auto& sweep = spec.sweeps[(size_t) k];
        const double s = lfoShape (sweep.shape, q * sweep.rate + sweep.phase);
        // Interpolates by ratio, so equal steps of s are equal intervals: from 200 to 3200 Hz, the
        // midpoint is 800 Hz.
        centres[(size_t) k] = (float) (sweep.from * std::pow (sweep.to / std::max (sweep.from, 1.0f), s));
    }
}

float SpectralShape::formantResponse (float f) const
{
    const int count = std::min (spec.formantCount, WaveSpec::maxFormants);
    // No formants means a flat 0 dB, not the floor level.
    if (count < 1)
        return 0.0f;
    double sum = std::pow (10.0, spec.formantFloor / 20.0);
    for (int k = 0; k < count; ++k)
    {
        const auto i = (size_t) k;
        double centre = spec.formantFreq[i], width = spec.formantWidth[i], gain = spec.formantGain[i];
        if (spec.formantFreqTo[i] > 0.0f)
        {
            centre += (spec.formantFreqTo[i] - spec.formantFreq[i]) * morph;
            gain += (spec.formantGainTo[i] - spec.formantGain[i]) * morph;
        }
        if (spec.formantWidthTo[i] > 0.0f)
            width += (spec.formantWidthTo[i] - spec.formantWidth[i]) * morph;
        // The width is the full width of the peak: half of it away from the centre, d is 1 and the
        // peak has dropped to half its amplitude. The 20 Hz minimum prevents a division by zero.
        const double d = (f - centre) / (std::max (width, 20.0) / 2.0);
        sum += std::pow (10.0, gain / 20.0) / (d * d + 1.0);
    }
    return (float) (20.0 * std::log10 (std::max (sum, 1e-9)));
}

float SpectralShape::sweepResponse (float f) const
{
    double sum = 0.0;
    for (int k = 0; k < std::min (spec.sweepCount, WaveSpec::maxSweeps); ++k)
    {
        const auto& sweep = spec.sweeps[(size_t) k];
        const double x = std::log2 (std::max (f, 1.0f) / std::max (centres[(size_t) k], 1.0f))
                         / std::max (sweep.width, 0.02f);
        // A Gaussian over octaves, summed in dB, so overlapping sweeps multiply their gains. A 12
        // dB sweep still adds about 7.3 dB one width from its centre.
        sum += sweep.gain * std::exp (-0.5 * x * x);
    }
    return (float) sum;
}

float partialLevel (const WaveSpec& spec, int n)
{
    // Above the table the level continues from entry 32 by partialSlope per octave: with the
    // defaults, partial 64 is at -6 dB. Even partials get evenOffset in both ranges.
    float level = n <= WaveSpec::numPartialLevels
                      ? spec.partialLevels[(size_t) std::max (n, 1) - 1]
                      : spec.partialLevels[WaveSpec::numPartialLevels - 1] + spec.partialSlope * std::log2 (n / 32.0f);
    if (n % 2 == 0)
        level += spec.evenOffset;
    return level;
}

float loopLockedRate (float rate, float loopSeconds)
{
    if (! (rate > 0.0f) || ! (loopSeconds > 0.0f))
        return 0.0f;
    // Rounds to a whole number of cycles per loop, at least one, so the movement ends where it
    // began. 5.3 Hz over 2 s is 10.6 cycles, rounded to 11, which gives 5.5 Hz.
    return (float) (std::max (1.0, rnd ((double) rate * loopSeconds)) / loopSeconds);
}

float lfoShape (int shape, double x)
{
    // Subtracting the floor keeps negative positions in range too: -0.25 becomes 0.75.
    const double f = x - std::floor (x);
    switch (shape)
    {
        case 1: return (float) f;
        case 2: return (float) (1.0 - f);
        case 3: return (float) (0.5 - 0.5 * std::cos (twoPi * f));
        default: return (float) (f < 0.5 ? 2.0 * f : 2.0 - 2.0 * f);
    }
}

float smoothstep (double x)
{
    x = std::clamp (x, 0.0, 1.0);
    return (float) ((3.0 - 2.0 * x) * x * x);
}

namespace
{
// The highest pitch factor the zone's modulation can reach.
double maximumPitchRatio (const WaveSpec& spec, const std::array<double, 5>& detune, int voices)
{
    double ratio = 1.0;
    // Adds the largest upward shifts as if they happened together, so the result is an upper
    // bound. A falling envelope counts as 0 because it never raises the pitch.
    for (int v = 0; v < voices; ++v)
        ratio = std::max (ratio, std::pow (2.0, (std::abs (spec.vibratoDepth) + detune[(size_t) v] + std::abs (spec.driftDepth)
                                                  + std::max (spec.pitchEnvDepth, 0.0f))
                                                     / 1200.0));
    return ratio;
}

int unisonVoices (const WaveSpec& spec) { return std::clamp (spec.unison, 1, 5); }

std::array<double, 5> unisonDetunes (const WaveSpec& spec)
{
    std::array<double, 5> d {};
    const int n = unisonVoices (spec);
    // Spreads the voices evenly from -unisonDetune to +unisonDetune: three voices at 12 cents get
    // -12, 0 and 12. A single voice is left at 0, which also avoids dividing by n - 1 = 0.
    for (int v = 0; v < n && n > 1; ++v)
        d[(size_t) v] = (2.0 * v / (n - 1) - 1.0) * spec.unisonDetune;
    return d;
}
} // namespace

int wavetableHarmonicCount (const WaveSpec& spec, double sampleRate)
{
    const double ratio = maximumPitchRatio (spec, unisonDetunes (spec), unisonVoices (spec));
    // Keeps the top harmonic below 0.46 of the sample rate even at the highest modulated pitch.
    // Without modulation, 261.63 Hz at 48 kHz fits 84. The cap of 1023 is the last bin below the
    // middle of the transform.
    const double fit = 0.46 * sampleRate / (ratio * spec.frequency);
    const int count = fit < 1024.0 ? (int) std::trunc (fit) : 1023;
    return std::max (1, std::min ({ spec.maxPartials, 1023, count }));
}

std::optional<WaveZone> renderZone (const WaveSpec& spec, double sr, const StopCheck& shouldStop)
{
    Zone z (spec, sr, shouldStop);
    z.attack = (int) std::max (1.0, rnd (spec.loopStart * sr));
    z.loop = (int) std::max (64.0, rnd (spec.loopLength * sr));
    z.total = z.attack + z.loop;
    z.loopSeconds = z.loop / sr;
    const auto T = (float) z.loopSeconds;

    for (int i = 0; i < 3; ++i)
    {
        auto& d = z.pitch.drift[(size_t) i];
        const double u = z.random.uniform();
        // The three sines get base factors of 0.6, 1.1 and 1.6, varied at random, then whole
        // cycles per loop. At the default 0.3 Hz on a 2 s loop, all three end up at 0.5 Hz.
        d.rate = loopLockedRate ((float) ((u * 0.45 + 0.8) * (0.6 + 0.5 * i) * spec.driftRate), T);
        d.phase = z.random.uniform();
        d.weight = z.random.uniform() * 0.5 + 0.5;
    }
    z.pitch.vibratoRate = loopLockedRate (spec.vibratoRate, T);

    z.voices = unisonVoices (spec);
    z.detune = unisonDetunes (spec);
    for (int v = 0; v < z.voices; ++v)
        z.startPhase[(size_t) v] = z.random.uniform();
    z.maxRatio = maximumPitchRatio (spec, z.detune, z.voices);

    const auto n = (size_t) z.total;
    std::vector<float> tone (n, 0.0f), noise (n, 0.0f), events (n, 0.0f);
    const bool toneOn = spec.toneLevel > -90.0f && ! spec.noTone;
    if (toneOn)
    {
        const bool ok = spec.inharmonicity != 0.0f ? renderAdditiveTone (z, tone) : renderWavetableTone (z, tone);
        if (! ok)
            return std::nullopt;
        if (spec.tremoloDepth != 0.0f && spec.tremoloRate > 0.0f)
        {
            const double r = loopLockedRate (spec.tremoloRate, T);
            for (size_t i = 0; i < n; ++i)
                tone[i] *= dip (r, spec.tremoloDepth, (double) i / sr, spec.loopStart);
        }
    }
    // Without a tone there is nothing to measure, so a fixed 0.1 takes its place. Noise and events
    // keep their relative balance, and the final normalisation sets the overall loudness.
    const double reference = toneOn ? std::max (1e-6, z.loopRms (tone)) : 0.1;

    if (! renderNoise (z, reference, noise) || ! renderEvents (z, reference, events))
        return std::nullopt;

    double ampRate = 0.0;
    // Whole cycles per loop, at least one, for the same seamless return as the other rates.
    if (spec.ampLfoCycles > 0.0f && T > 0.0f)
        ampRate = std::max (1.0, rnd (T * spec.ampLfoCycles / std::max (T, 0.05f))) / T;
    const double fade = std::max (spec.fadeIn, 0.001f);
    std::vector<float> out (n);
    for (size_t i = 0; i < n; ++i)
    {
        const double t = (double) i / sr;
        double s = (toneOn ? tone[i] : 0.0f) + noise[i] + events[i];
        s *= smoothstep (t / fade);
        if (spec.ampLfoDepth != 0.0f && ampRate > 0.0)
            s *= dip (ampRate, spec.ampLfoDepth, t, spec.loopStart);
        out[i] = (float) s;
    }

    WaveZone zone;
    const int N = z.total, A = z.attack, L = z.loop;
    if (spec.oneShot)
    {
        // Chosen so that the decay reaches 1/1000, or -60 dB, at decayTime after the fade-in.
        const double k = std::log (1000.0) / std::max (spec.decayTime, 0.05f);
        for (int i = 0; i < N; ++i)
        {
            double g = std::exp (-std::max ((double) i / sr - spec.fadeIn, 0.0) * k);
            // A linear ramp over the last 256 samples, so that a decay longer than the buffer does
            // not end in a click.
            if (i >= N - 256)
                g *= (double) (N - i) / 256.0;
            out[(size_t) i] *= (float) g;
        }
        // Both loop points at the end leave an empty loop.
        zone.loopStart = zone.loopEnd = N;
    }
    else
    {
        // The crossfade reads c samples before the loop start, so it cannot exceed the attack, and
        // it is held to half the loop. The defaults at 48 kHz give 14400. Very short settings use
        // 16 samples where they fit.
        const auto x = (std::int64_t) (spec.loopXfade * sr);
        int c = x >= 16 ? (int) std::min<std::int64_t> ({ x, (std::int64_t) (L / 2), (std::int64_t) A })
                        : std::min ({ 16, L / 2, A });
        for (int k = 0; k < c; ++k)
        {
            const double w = ((double) k / c) * pi / 2.0;
            // Fades the loop's tail into the audio just before the loop start. The last sample
            // then leads on to sample A as it did in the original attack. Cosine and sine weights
            // keep the power steady for unrelated signals such as noise.
            out[(size_t) (N - c + k)] = (float) (std::cos (w) * out[(size_t) (N - c + k)] + std::sin (w) * out[(size_t) (A - c + k)]);
        }
        zone.loopStart = A;
        zone.loopEnd = N;
    }

    // Normalise the loop (the whole one-shot) to -18 dBFS RMS, the peak to 0.98 at most.
    float peak = 0.0f;
    for (auto& s : out)
    {
        // Has to come before the sums: a single NaN would spread through the RMS into the gain and
        // from there into each sample.
        if (! std::isfinite (s))
            s = 0.0f;
        peak = std::max (peak, std::abs (s));
    }
    const int s0 = spec.oneShot ? 0 : A, e0 = zone.loopEnd;
    double sum = 0.0;
    for (int i = s0; i < e0; ++i)
        sum += (double) out[(size_t) i] * out[(size_t) i];
    const double rms = std::sqrt (sum / std::max (1, e0 - s0));
    double gain = std::pow (10.0, (spec.outputLevel - 18.0) / 20.0) / std::max (rms, 1e-9);
    // The peak covers the attack as well, so a sharp attack can hold the loop below its target.
    // With an RMS of 0.05 and a peak of 0.5, the gain of 2.52 is cut to 1.96. Silence has a peak
    // of 0 and never reaches the division.
    if (peak * gain > 0.98)
        gain = 0.98 / peak;
    for (auto& s : out)
        s = (float) (s * gain);

    zone.rootFrequency = spec.frequency;
    zone.topNote = 127.0f;
    zone.levels.push_back (std::move (out));
    appendMipLevels (zone, ! spec.oneShot);
    return zone;
}

// A null result means the render was stopped; a wave without zones means there was nothing to
// render. Callers need to tell the two apart.
WavePtr buildWave (const WaveSpec& original, double sampleRate, const StopCheck& shouldStop)
{
    auto wave = std::make_shared<Wave>();
    wave->sampleRate = sampleRate;
    wave->oneShot = original.oneShot;

    const WaveSpec& spec = original;
    // A pitch that is not a positive number has no zone to render, and its
    // zone walk would never end: the wave keeps no zones and plays silence.
    if (! std::isfinite (spec.frequency) || spec.frequency <= 0.0f)
        return wave;

    if (spec.zoneSpacing <= 0)
    {
        auto zone = renderZone (spec, sampleRate, shouldStop);
        if (! zone)
            return nullptr;
        wave->zones.push_back (std::move (*zone));
        return wave;
    }

    const double s = spec.zoneSpacing;
    // Bounds the downward walk: an infinite value would never end it, and a NaN falls back to 24.
    const double lowest = std::isfinite (spec.lowestNote) ? std::clamp ((double) spec.lowestNote, -64.0, 200.0) : 24.0;
    double c = 12.0 * std::log2 (spec.frequency / 440.0) + 69.0;
    // Steps down from the recipe's own note, so the zones stay aligned with it. From note 60 with
    // a spacing of 12 and a lowest note of 24, the roots are 24, 36 and so on up to 96. The 0.01
    // margins absorb rounding in the logarithm.
    while (c - s >= lowest - 0.01)
        c -= s;
    while (c <= 96.01)
    {
        if (shouldStop && shouldStop())
            return nullptr;
        WaveSpec copy = spec;
        copy.frequency = (float) (440.0 * std::pow (2.0, (c - 69.0) / 12.0));
        // Gives each zone its own random sequence while the same spec yields the same seeds.
        // Unsigned arithmetic lets large products wrap instead of overflowing a signed integer.
        copy.seed = (int) ((std::uint32_t) (std::int64_t) rnd (c) * 7919u + (std::uint32_t) spec.seed);
        auto zone = renderZone (copy, sampleRate, shouldStop);
        if (! zone)
            return nullptr;
        // The zone reaches halfway to the next root: a root of 60 with a spacing of 12 ends at 66.
        zone->topNote = (float) (c + s / 2.0);
        wave->zones.push_back (std::move (*zone));
        c += s;
    }
    // Extends the last zone to the top of the keyboard. The list can be empty when the lowest root
    // reached is already above 96.
    if (! wave->zones.empty())
        wave->zones.back().topNote = 127.0f;
    return wave;
}
} // namespace brvl_gullwind::gwnd
