/*
 * Renders a monophonic synth voice: a band-limited wavetable oscillator runs through a saturating
 * four-stage low-pass with feedback, then an amplitude envelope and a high-pass. prepare has to
 * come first, since it loads the constants and sets the quadrupled rate that the other
 * calculations divide by; it ends in reset, which leaves the voice idle. startNote sets pitch and
 * envelopes, and each render call then advances them by four inner steps and decimates these to
 * one output sample. The setters and startNote clear tableValid, so the wavetable is chosen again
 * inside render, which also recomputes control values when they differ from its cached copy.
 */
#include "modules/osc/AcidVoice.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace brimvale
{

namespace
{
// Fitted model constants (see the roles listed with the voice's coefficients).
constexpr double fitted[38] = { 7.281478,  7.290111,  8.088975,  9.554228,  10.092037, 1.639841,  1.953953, 0.61676,
                                4.806389,  1.739078,  -2.869067, 3.751929,  -0.824276, -2.482411, -6.091737, 1.851564,
                                3.04707,   -3.62265,  -2.881624, 2.989498,  2.127997,  -2.721133, 15.078055, 0.831702,
                                0.727996,  4.897997,  -1.572136, -2.604369, 0.021302,  0.682854,  0.628383,  -4.879813,
                                -5.115996, 5.642687,  -1.503425, -1.443252, 16.0,      0.05936 };

// Row i - 1 holds the real and imaginary parts of harmonic i, relative to a fundamental of 1 + 0j.
constexpr double measuredSquare[36][2] = {
    { 1, 0 },                { -0.099549, 0.110916 }, { -0.335324, 0.08639 },  { 0.081637, -0.084398 },
    { 0.164982, -0.086955 }, { -0.06504, 0.082604 },  { -0.086251, 0.070395 }, { 0.047449, -0.08237 },
    { 0.043431, -0.05135 },  { -0.029968, 0.0802 },   { -0.019055, 0.032743 }, { 0.013333, -0.075128 },
    { 0.006261, -0.015593 }, { 0.001561, 0.066715 },  { -0.001749, 0.000983 }, { -0.013377, -0.055171 },
    { 0.00291, 0.009934 },   { 0.021495, 0.041898 },  { -0.007863, -0.016778 }, { -0.024781, -0.027746 },
    { 0.014401, 0.018957 },  { 0.023852, 0.014642 },  { -0.020684, -0.016884 }, { -0.019586, -0.003822 },
    { 0.024794, 0.011732 },  { 0.012384, -0.003705 }, { -0.025878, -0.004662 }, { -0.004255, 0.007706 },
    { 0.025035, -0.002623 }, { -0.003342, -0.007229 }, { -0.021078, 0.008577 }, { 0.009119, 0.00417 },
    { 0.014177, -0.012876 }, { -0.01142, 0.000767 },  { -0.006409, 0.014351 }, { 0.01163, -0.005067 },
};

// One cycle over 0..1 in two segments: a curve falling from 1.0655 to about 0.7045, a jump to
// -0.9195 at x = m, then a straight rise to -0.7128.
double squareShape (double x)
{
    constexpr double m = 0.5359;
    if (x < m)
    {
        const double o = x / m;
        return 1.0655 - 0.6505 * o + 0.28 * o * o + 0.0095 * o * o * o;
    }
    return (x - m) * 0.2067 / 0.4641 - 0.9195;
}

// floor makes negative phases wrap upwards, so -0.25 gives 0.75. A tiny negative x can round to
// exactly 1.0, which the index clamp in render absorbs.
double frac (double x) { return x - std::floor (x); }

// Builds both spectra first, then sums each into one table per level with fewer or more harmonics.
// FFT order 12 means 4096 points, so AcidWavetables::size must agree with it.
std::unique_ptr<AcidWavetables> buildAcidWavetables()
{
    using Complex = std::complex<float>;
    constexpr int N = AcidWavetables::size;
    auto tables = std::make_unique<AcidWavetables>();
    juce::dsp::FFT fft (12);

    std::vector<Complex> saw (2048), square (2048);
    for (int i = 1; i < 2048; ++i)
    {
        // -j^(i+1) / i
        static const Complex powers[4] = { { 1, 0 }, { 0, 1 }, { -1, 0 }, { 0, -1 } };
        // Gives 1, j/2, -1/3, -j/4 and so on: a sawtooth shifted by a quarter cycle, so that its
        // fundamental is a cosine of height 1, the same alignment the square gets below.
        saw[(size_t) i] = -powers[(i + 1) % 4] / (float) i;
    }

    std::vector<Complex> time ((size_t) N), freq ((size_t) N);
    for (int i = 0; i < N; ++i)
    {
        const double x = (double) i / N;
        double v = squareShape (x);
        // Close to the jump, the shape is replaced by a raised-cosine average of 65 points
        // spanning 0.0086 of a cycle to either side, which rounds the edge and weakens the upper
        // harmonics.
        if (std::abs (x - 0.5359) <= 0.0258)
        {
            double sum = 0.0, weights = 0.0;
            for (int j = -32; j <= 32; ++j)
            {
                const double w = 0.5 + 0.5 * std::cos (juce::MathConstants<double>::pi * j / 32.0);
                sum += w * squareShape (frac (x + j * 0.0086 / 32.0));
                weights += w;
            }
            v = sum / weights;
        }
        time[(size_t) i] = Complex ((float) v, 0.0f);
    }
    fft.perform (time.data(), freq.data(), false);

    const double fundamentalMagnitude = std::abs (freq[1]);
    const double fundamentalPhase = std::arg (freq[1]);
    for (int i = 1; i < 2048; ++i)
    {
        const std::complex<double> x (freq[(size_t) i].real(), freq[(size_t) i].imag());
        // Turning harmonic i by i times the fundamental's phase is a pure time shift, so the wave
        // keeps its shape while harmonic 1 lands on 1 + 0j. Without it the computed harmonics
        // would not line up with the measured ones they are blended with.
        auto v = x / fundamentalMagnitude * std::polar (1.0, -i * fundamentalPhase);
        if (i <= 36)
        {
            // Measured values count fully up to harmonic 28 and then fade out: the weight is 0.5
            // at 32 and 0 at 36, so the join to the computed spectrum has no step.
            const double weight = i <= 28 ? 1.0 : 0.5 + 0.5 * std::cos ((i - 28) * juce::MathConstants<double>::pi / 8.0);
            const std::complex<double> measured (measuredSquare[i - 1][0], measuredSquare[i - 1][1]);
            v = weight * measured + (1.0 - weight) * v;
        }
        square[(size_t) i] = Complex ((float) v.real(), (float) v.imag());
    }

    for (int wave = 0; wave < 2; ++wave)
    {
        const auto& spectrum = wave == 0 ? saw : square;
        for (int level = 0; level < AcidWavetables::numLevels; ++level)
        {
            // The buffer still holds the previous spectrum, so bins above this level's count would
            // leak in. Bin 0 stays zero, which keeps the tables free of DC.
            std::fill (freq.begin(), freq.end(), Complex());
            const int count = AcidWavetables::harmonicCount (level);
            // Filling just the positive-frequency bins is enough because the real part of the
            // result is kept.
            for (int i = 1; i <= count && i < 2048; ++i)
                freq[(size_t) i] = spectrum[(size_t) i];
            fft.perform (freq.data(), time.data(), true);

            // The library's inverse divides by N; these tables are the plain sum.
            float* dest = tables->table[wave][level];
            for (int i = 0; i < N; ++i)
                dest[i] = time[(size_t) i].real() * (float) N;
            // The extra guard sample lets render interpolate from the last entry to n + 1 without
            // wrapping.
            dest[N] = dest[0];
        }
    }
    return tables;
}
} // namespace

// Built once on first use and shared by all voices. prepare calls this so that the costly build
// does not fall into a render call.
const AcidWavetables& getAcidWavetables()
{
    static const std::unique_ptr<AcidWavetables> tables = buildAcidWavetables();
    return *tables;
}

//==============================================================================
double AcidVoice::timeCoefficient (double seconds) const noexcept
{
    // Per-step multiplier that decays to 1/e after `seconds` at the quadrupled rate. For 0.01 s at
    // 48 kHz that is 1920 steps and about 0.99948. Callers use it directly for decays, or 1 minus
    // it as the step of a smoother.
    return std::exp (-1.0 / (std::max (seconds, 0.000001) * rate4));
}

void AcidVoice::prepare (double sampleRate)
{
    std::copy (std::begin (fitted), std::end (fitted), c);
    rate = sampleRate;
    rate4 = 4.0 * sampleRate;

    // A 31-tap Blackman-windowed half-band low-pass, scaled to unity gain at DC. Its cutoff is
    // relative to the input rate, so the same taps serve both halvings in render.
    double sum = 0.0;
    for (int i = 0; i < 31; ++i)
    {
        const double f = i - 15;
        const double sinc = f == 0.0 ? 0.5 : std::sin (f * juce::MathConstants<double>::pi / 2.0) / (f * juce::MathConstants<double>::pi);
        const double window = 0.42 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / 30.0)
                              + 0.08 * std::cos (4.0 * juce::MathConstants<double>::pi * i / 30.0);
        fir[i] = sinc * window;
        sum += fir[i];
    }
    for (auto& f : fir)
        f /= sum;

    // Cutoff of each filter stage relative to the common one: about 0.074, 1, 1.02 and 1.98.
    r1 = std::exp (c[27]);
    r2 = 1.0;
    r3 = std::exp (c[28]);
    r4 = std::exp (c[29]);

    // The times are stored as natural logs of seconds, so exp keeps them positive; the amplitude
    // release, for example, comes to about 6 ms.
    envSmoothCoef = 1.0 - timeCoefficient (std::exp (c[14]));
    accentRise = 1.0 - timeCoefficient (std::exp (c[17]));
    accentFall = 1.0 - timeCoefficient (std::exp (c[18]));
    vcaAttackCoef = 1.0 - timeCoefficient (std::exp (c[31]));
    vcaDecayMul = timeCoefficient (std::exp (c[30]));
    vcaReleaseMul = timeCoefficient (std::exp (c[32]));
    accentAmpMul = timeCoefficient (std::exp (c[21]));

    // Gain of a trapezoidal one-pole filter with its frequency prewarped. The cap at 0.45 of the
    // inner rate keeps tan away from its pole.
    auto prewarped = [this] (double hz) {
        const double G = std::tan (std::min (0.45 * rate4, hz) * juce::MathConstants<double>::pi / rate4);
        return G / (1.0 + G);
    };
    feedbackHpCoef = prewarped (std::exp (c[25]));
    outHpCoef = prewarped (std::exp (c[33]));

    driveBase = std::max (std::exp (c[26]), 0.0001);
    sawGain = std::pow (10.0, c[34] / 20.0);
    squareGain = std::pow (10.0, c[35] / 20.0);
    // slideTime survives a prepare, but its coefficient depends on the rate and must be derived
    // again.
    slideCoef = 1.0 - std::exp (-1.0 / (std::max (slideTime, 0.000001) * rate4));

    getAcidWavetables();
    reset();
}

// Clears the signal state and invalidates the caches, so the next sounding render recomputes
// controls and, with the countdown at zero, the filter gains before they are used.
void AcidVoice::reset()
{
    phase = 0.0;
    s1 = s2 = s3 = s4 = feedbackLow = outLow = 0.0;
    filterEnv = filterEnvSmooth = accentEnv = 0.0;
    vcaAttack = 0.0;
    vcaDecay = vcaRelease = 1.0;
    accentAmp = 0.0;
    sliding = gate = false;
    std::fill (std::begin (history1), std::end (history1), 0.0);
    std::fill (std::begin (history2), std::end (history2), 0.0);
    index1 = index2 = 0;
    idle = true;
    controlsValid = false;
    cachedDecay = cachedAccentDecay = -1.0;
    tableValid = false;
    updateCountdown = 0;
}

void AcidVoice::setWaveform (int newWaveform) noexcept
{
    waveform = std::clamp (newWaveform, 0, 1);
    tableValid = false;
}

void AcidVoice::setTune (double octaves) noexcept
{
    if (octaves != tune)
    {
        tune = octaves;
        tableValid = false;
    }
}

// Uses rate4, so it needs a prior prepare; the lower bound avoids a division by zero.
void AcidVoice::setSlideTime (double seconds) noexcept
{
    slideTime = std::max (0.0001, seconds);
    slideCoef = 1.0 - std::exp (-1.0 / (slideTime * rate4));
}

void AcidVoice::updateControls (const AcidVoiceControls& in)
{
    const double cutoff = std::clamp (in.cutoff, 0.0, 1.0);
    const double resonance = std::clamp (in.resonance, 0.0, 1.0);
    const double envMod = std::clamp (in.envMod, 0.0, 1.0);
    const double accent = std::clamp (in.accent, 0.0, 1.0);
    const double driveAmount = std::clamp (in.drive, 0.0, 1.0);

    // Cutoff is interpolated between five points in log2 Hz. A setting of 0.6 gives u = 2.4, k = 2
    // and about 8.675, or 409 Hz before the other terms. Capping k at 3 makes 1.0 the end of the
    // last segment instead of reading past the fifth point.
    const double u = cutoff * 4.0;
    const int k = std::min ((int) u, 3);
    // Raising envMod lowers the base by up to 1.64 octaves while envDepth grows from 0.62 to 5.42,
    // so the sweep widens in both directions.
    cutoffBase = c[k] + (c[k + 1] - c[k]) * (u - k) - std::pow (envMod, c[6]) * c[5] + resonance * c[24];
    envDepth = std::pow (envMod, c[9]) * c[8] + c[7];
    accentToCutoff = std::pow (accent, c[16]) * c[15];
    accentToAmp = std::pow (accent, c[20]) * c[19];
    resonanceGain = std::pow (resonance, c[23]) * c[22];
    keyTrack = std::isfinite (in.keyTrack) ? in.keyTrack : 0.0;
    // Full drive is 32 times the base. It must stay above zero because render divides by it.
    drive = std::exp2 (5.0 * driveAmount) * driveBase;

    // Stretches or shortens the accent sweep, replacing the unscaled values from prepare.
    const double w = std::max (std::isfinite (in.sweep) ? in.sweep : 1.0, 0.05);
    accentRise = 1.0 - timeCoefficient (std::exp (c[17]) * w);
    accentFall = 1.0 - timeCoefficient (std::exp (c[18]) * w);

    cached = in;
    controlsValid = true;
}

void AcidVoice::updateDecay (const AcidVoiceControls& x)
{
    const double d = std::isfinite (x.decay) ? x.decay : 0.0;
    const double ad = std::isfinite (x.accentDecay) ? x.accentDecay : 1.0;
    // An accented note ignores the decay control and uses about 84 ms times accentDecay. Otherwise
    // the time runs from about 57 ms at d = 0 to 1.06 s at d = 1.
    const double T = accented ? std::exp (c[13]) * std::max (ad, 0.05) : std::exp (c[10] + c[11] * d + c[12] * d * d);
    decayMul = std::exp (-1.0 / (T * rate4));
    cachedDecay = x.decay;
    cachedAccentDecay = x.accentDecay;
}

void AcidVoice::startNote (double frequencyHz, bool accent, bool slide, const AcidVoiceControls& controls)
{
    targetPitch = std::log2 (std::max (1.0, std::isfinite (frequencyHz) ? frequencyHz : 1.0));
    // A slide needs a held, sounding note. It changes the target pitch and accent but leaves the
    // envelopes running; otherwise the note retriggers.
    if (slide && gate && ! idle)
    {
        sliding = true;
        tableValid = false;
        accented = accent;
        return;
    }

    pitch = targetPitch;
    sliding = false;
    tableValid = false;
    accented = accent;
    updateDecay (controls);
    filterEnv = 1.0;
    // The attack resumes from the present level, for example 1 * 0.8 * 0.5 = 0.4, so resetting the
    // other two factors to 1 causes no jump. It must therefore be computed before they are reset.
    vcaAttack = idle ? 0.0 : vcaDecay * vcaAttack * vcaRelease;
    vcaDecay = 1.0;
    vcaRelease = 1.0;
    if (accented)
        accentAmp = 1.0;
    gate = true;
    idle = false;
}

double AcidVoice::stage (double* history, int& index, double a, double b) const noexcept
{
    // Each sample is written twice, 31 places apart, so the sum can read 31 consecutive entries
    // from index without wrapping. history therefore needs 62 entries.
    for (const double x : { a, b })
    {
        history[index] = history[index + 31] = x;
        index = index == 30 ? 0 : index + 1;
    }
    double sum = 0.0;
    for (int j = 0; j < 31; ++j)
        sum += fir[j] * history[index + j];
    return sum;
}

float AcidVoice::render (const AcidVoiceControls& x, double pm)
{
    if (idle)
        return 0.0f;

    if (! controlsValid || x.cutoff != cached.cutoff || x.resonance != cached.resonance || x.envMod != cached.envMod
        || x.accent != cached.accent || x.sweep != cached.sweep || x.keyTrack != cached.keyTrack
        || x.drive != cached.drive)
        updateControls (x);
    if (x.decay != cachedDecay || x.accentDecay != cachedAccentDecay)
        updateDecay (x);

    const auto& tables = getAcidWavetables();
    const double pmPhase = std::isfinite (pm) ? pm : 0.0;
    double y[4];

    for (int i = 0; i < 4; ++i)
    {
        if (sliding)
        {
            // Glides exponentially in octaves, and snaps to the target once close so that the
            // table lookup below can stop repeating.
            pitch += (targetPitch - pitch) * slideCoef;
            if (std::abs (targetPitch - pitch) < 1e-7)
            {
                pitch = targetPitch;
                sliding = false;
            }
        }
        if (sliding || ! tableValid)
        {
            increment = std::exp2 (pitch + tune) / rate4;
            // Harmonics that fit below half the inner rate: 440 Hz at 48 kHz allows 218. The first
            // level within the limit wins, with the last level as fallback.
            const double limit = 0.5 / std::max (increment, 1e-9);
            int level = AcidWavetables::numLevels - 1;
            for (int k = 0; k < AcidWavetables::numLevels; ++k)
            {
                if (AcidWavetables::harmonicCount (k) <= limit)
                {
                    level = k;
                    break;
                }
            }
            table = tables.table[waveform][level];
            tableValid = true;
        }

        // pm is in cycles and shifts just the read position; the running phase is not altered.
        const double p = frac (phase + pmPhase) * AcidWavetables::size;
        const int n = std::clamp ((int) p, 0, AcidWavetables::size - 1);
        const double s = table[n] + (table[n + 1] - table[n]) * (p - n);
        phase = frac (phase + increment);

        filterEnv *= decayMul;
        filterEnvSmooth += (filterEnv - filterEnvSmooth) * envSmoothCoef;

        const double target = accented ? filterEnvSmooth : 0.0;
        // startNote does not clear this envelope, so an accent that follows closely on another
        // starts from what is left of it.
        accentEnv += (target - accentEnv) * (target > accentEnv ? accentRise : accentFall);

        if (gate)
        {
            vcaAttack += (1.0 - vcaAttack) * vcaAttackCoef;
            vcaDecay *= vcaDecayMul;
        }
        else
        {
            vcaRelease *= vcaReleaseMul;
        }
        accentAmp *= accentAmpMul;
        const double amp = vcaDecay * vcaAttack * vcaRelease * (accentAmp * accentToAmp + 1.0);

        // The gains need costly tan and exp2 calls, so they are refreshed on every second output
        // sample and held in between.
        if (i == 0 && --updateCountdown <= 0)
        {
            updateCountdown = 2;
            double P = filterEnvSmooth * envDepth + cutoffBase + accentEnv * accentToCutoff;
            if (keyTrack != 0.0)
                P += (tune + pitch - 6.0313) * keyTrack;
            // Adds the periods of the wanted cutoff and of 2^16 Hz, a soft ceiling: P = 10 gives
            // about 1008 Hz instead of 1024, and P = 16 gives 32768. -Q is the resulting log2
            // cutoff.
            const double Q = std::log2 (std::exp2 (-P) + std::exp2 (-c[36]));
            const double k = (std::max (-Q - 10.0, 0.0) * c[37] + 1.0) * resonanceGain;
            const double fc = std::exp2 (-Q);
            auto gain = [this, fc] (double ratio) {
                const double G = std::tan (std::min (0.45 * rate4, fc * ratio) * juce::MathConstants<double>::pi / rate4);
                return G / (1.0 + G);
            };
            g1 = gain (r1);
            g2 = gain (r2);
            g3 = gain (r3);
            g4 = gain (r4);
            feedbackGain = k;
        }

        const double a = feedbackHpCoef;
        const double k = feedbackGain;
        // q1 to q4 are the stage outputs that the stored states alone would give. With them the
        // feedback loop, which depends on its own output in the same step, is solved by the
        // division below, treating the saturation as linear.
        const double q1 = s1 * (1.0 - g1);
        const double q2 = q1 * g2 + s2 * (1.0 - g2);
        const double q3 = q2 * g3 + s3 * (1.0 - g3);
        const double q4 = q3 * g4 + s4 * (1.0 - g4);
        double v = drive * (s - (q4 - feedbackLow) * (1.0 - a) * k) / ((1.0 - a) * k * g1 * g2 * g3 * g4 + 1.0);
        // The shaper approximates tanh and reaches exactly 1 at 3, since 3 * 36 / 108 = 1. Beyond
        // that it would grow again, hence the clamp.
        v = std::clamp (v, -3.0, 3.0);
        const double shaped = v * (v * v + 27.0) / (9.0 * v * v + 27.0);
        const double y1 = s1 * (1.0 - g1) + g1 * shaped / drive;
        // Trapezoidal state update. Each stage needs the previous stage's output from this same
        // step, so the order is fixed.
        s1 = 2.0 * y1 - s1;
        const double y2 = s2 * (1.0 - g2) + g2 * y1;
        s2 = 2.0 * y2 - s2;
        const double y3 = s3 * (1.0 - g3) + g3 * y2;
        s3 = 2.0 * y3 - s3;
        const double y4 = s4 * (1.0 - g4) + g4 * y3;
        s4 = 2.0 * y4 - s4;
        feedbackLow = 2.0 * ((1.0 - a) * feedbackLow + a * y4) - feedbackLow;

        const double b = outHpCoef;
        // The high-pass follows the amplitude envelope, so it also thins out the low-frequency
        // thump of level changes.
        const double l = (1.0 - b) * outLow + b * (y4 * amp);
        outLow = 2.0 * l - outLow;
        y[i] = (y4 * amp - l) * (waveform == 1 ? squareGain : sawGain);
    }

    // Four steps become two, then one. o1 must be computed before o2, because both push into
    // history1 in time order.
    const double o1 = stage (history1, index1, y[0], y[1]);
    const double o2 = stage (history1, index1, y[2], y[3]);
    const double result = stage (history2, index2, o1, o2);

    // At 1e-5, or -100 dB, the release counts as finished, roughly 70 ms after the gate drops.
    // From then on render returns early, and the next note attacks from zero.
    if (! gate && vcaRelease < 0.00001)
        idle = true;

    return (float) result;
}

} // namespace brimvale
