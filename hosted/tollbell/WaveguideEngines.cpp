/*
 * Computes the tuning of delay-line resonators and runs a bank of them in two variants that differ
 * in how they read a fractional delay. computeWaveguideLoop turns note, decay and colour into
 * delay, gain and filter coefficients, and setTuning splits the delay into a whole tap and a
 * fraction. Per sample, a resonator writes input plus feedback, reads the line and keeps the
 * filtered result as the next feedback. The bank needs prepare first, then update, then process,
 * because tuning depends on the stored sample rate and processing on the tuned loops.
 */
#include "hosted/tollbell/WaveguideEngines.h"

#include <cmath>

namespace brvl_tollbell
{
namespace
{
constexpr double pi = juce::MathConstants<double>::pi;
// The longest delay, 65532, makes the dark resonator read up to tap 65535, so this length and the
// cap in computeWaveguideLoop must change together.
constexpr int lineLength = 65536;

// Coefficients of the terms 1, x, y, x^2, xy, y^2, x^3, x^2 y, x y^2, y^3,
// x^4, x^5 of the four fitted surfaces.
constexpr double fitA[12] = { -2.90221071, 1.82227628,   1.00875786,    7.18037179,    -0.837008126, 0.0339687581,
                              -22.2239368, -0.164835064, -0.04363341,   -0.0199878702, 27.2553931,   -11.2300086 };
constexpr double fitB[12] = { -2.74484746, 0.759024831,   0.907980079,  10.3842906,    -0.390989387, -0.0846904618,
                              -28.5140545, -0.749522417, 0.00668891571, 0.0593447467, 34.9858411,   -14.7284851 };
constexpr double fitC[12] = { 0.807818202, -3.38623323,   -0.524719465, 18.6455095,     1.0518945,   0.0702800675,
                              -57.1460665, -0.728007247, -0.209760468,  0.00342133193, 72.1570035,  -31.4256017 };
constexpr double fitD[12] = { 1.02823056,  -5.32898675,  -0.729976558, 23.1404255,    2.1624347,   0.000416408549,
                              -62.9026696, -1.89499033, -0.273943789,  0.0799862128, 78.9726392,  -34.940829 };

double surface (const double (&c)[12], double x, double y) noexcept
{
    const double x2 = x * x, y2 = y * y;
    return c[0] + c[1] * x + c[2] * y + c[3] * x2 + c[4] * x * y + c[5] * y2 + c[6] * x2 * x + c[7] * x2 * y
           + c[8] * x * y2 + c[9] * y2 * y + c[10] * x2 * x2 + c[11] * x2 * x2 * x;
}

struct FitPoint
{
    double x, y;
};

FitPoint fitPoint (double colour, double note) noexcept
{
    // Colour 0 to 100 becomes 0 to 1, and notes 24 to 84 become -1 to 1.5, so note 60 gives 0.5.
    // Clamping matters because the surfaces contain powers up to the fifth and grow quickly
    // outside this range.
    return { juce::jlimit (0.0, 100.0, colour) / 100.0, (juce::jlimit (24.0, 84.0, note) - 48.0) / 24.0 };
}

double decayPolynomial (double l) noexcept
{
    // A fifth-degree polynomial in Horner form; l is the natural logarithm of the decay value, so
    // callers must pass a positive one through log first.
    return ((((-0.00962237535 * l + 0.170228349) * l - 1.1263012) * l + 3.24781787) * l - 5.1040708) * l
           + 4.43158024;
}

// A fitted value u scaled from the 48 kHz fit to the running rate, then held
// inside the range where the one-pole loop filters stay stable at any rate
// (below about 38 kHz a negative fit times 48000 / rate would pass -1).
double scaledLoopCoefficient (double u, double q) noexcept
{
    // The power keeps a filter's time constant when the rate changes: at 96 kHz q is 0.5, and 0.81
    // becomes 0.9. A negative value has no real fractional power, so it is scaled linearly.
    const double k = u >= 0.0 ? std::pow (std::max (u, 1e-12), q) : q * u;
    return juce::jlimit (-0.95, 0.99999, k);
}

// Delay in samples that a one-pole lowpass with feedback k adds at angular frequency w, which must
// not be 0. With k = 0 it is 0; with k = 0.5 it nears 1 sample at low frequencies.
double phaseDelay (double k, double w) noexcept { return std::atan2 (k * std::sin (w), 1.0 - k * std::cos (w)) / w; }
} // namespace

double decayToLoopGain (double x) noexcept
{
    // Negated so that NaN also ends here with gain 0.
    if (! (x > 0.0))
        return 0.0;
    if (x < 10.0)
    {
        // c is the middle branch's value at 10. There x * x is 100 and the quotient reduces to c,
        // so the curves meet; below, the gain falls smoothly to 0.
        const double c = std::exp (-std::exp (decayPolynomial (std::log (10.0))));
        return x * x / ((1.0 - c) * 100.0 / c + x * x);
    }
    if (x <= 200.0)
        return std::exp (-std::exp (decayPolynomial (std::log (x))));
    // Continues the middle branch from 200, where the factor is 1. At 400 it is 0.25, so the gain
    // creeps towards 1 without passing it.
    return std::exp (-std::exp (decayPolynomial (std::log (200.0))) * 40000.0 / (x * x));
}

LoopFilterFit modelledLoopFilterFit (double colour, double note) noexcept
{
    const auto [x, y] = fitPoint (colour, note);
    const double s = juce::jlimit (0.0, 1.0, (colour - 40.0) / 30.0);
    // A smooth crossfade between two pairs of surfaces: up to colour 40 b is 0, from 70 it is 1,
    // and at 55 s and b are both 0.5.
    const double b = s * s * (3.0 - 2.0 * s);
    return { (1.0 - std::exp (surface (fitA, x, y))) * (1.0 - b) + (1.0 - std::exp (surface (fitB, x, y))) * b,
             std::tanh (surface (fitC, x, y)) * (1.0 - b) + std::tanh (surface (fitD, x, y)) * b };
}

LoopFilterFit darkLoopFilterFit (double colour, double note) noexcept
{
    // Uses the first pair of surfaces at every colour, so up to colour 40 it agrees with the
    // modelled fit.
    const auto [x, y] = fitPoint (colour, note);
    return { 1.0 - std::exp (surface (fitA, x, y)), std::tanh (surface (fitC, x, y)) };
}

WaveguideLoop computeWaveguideLoop (bool dark, double sr, double n, double decay, double colour, bool constDecay,
                                    bool odd) noexcept
{
    WaveguideLoop loop;
    double freq = 440.0 * std::pow (2.0, (n - 69.0) / 12.0);
    // Held between 1 Hz and 0.45 of the rate, so the period stays finite and above two samples.
    freq = freq < 1.0 ? 1.0 : std::min (freq, 0.45 * sr);
    loop.period = sr / freq;

    const auto fit = dark ? darkLoopFilterFit (colour, n) : modelledLoopFilterFit (colour, n);
    const double q = 48000.0 / sr;
    loop.k1 = scaledLoopCoefficient (fit.u, q);
    loop.k2 = scaledLoopCoefficient (fit.v, q);

    // Higher notes go round the loop more often per second and need more gain per pass to ring as
    // long. Without constDecay the value doubles every 48 semitones, so at note 72 a decay of 50
    // counts as 100; with it, it doubles about every 24.
    const double d = juce::jlimit (0.0, 100.0, decay);
    if (constDecay)
    {
        const double h = decayToLoopGain (d * std::pow (2.0, (n - 37.3212314) / 24.0 * 0.997710281));
        loop.g = h > 0.0 ? std::pow (h, 0.975009167) : 0.0;
    }
    else
    {
        loop.g = decayToLoopGain (d * std::pow (2.0, (n - 24.0) / 48.0));
    }
    // With -1 the signal flips on each pass and repeats after two, which puts the resonances near
    // odd multiples of half the note's frequency.
    loop.polarity = odd ? -1.0 : 1.0;

    const double w = 2.0 * pi / loop.period;
    const double t1 = phaseDelay (loop.k1, w), t2 = phaseDelay (loop.k2, w);
    // The loop is the line, the fractional read, the three-tap smoother (one
    // sample), the two lowpasses and the sample the feedback waits: together
    // exactly one period, so the note sounds at its own frequency.
    const double delay = loop.period - 1.0 - (1.0 + t1) - t2;
    // The lower limit keeps the whole tap usable: the dark read starts at tap m and needs m to be
    // at least 1, while the modelled one may have m = 0. Ignoring the lowpasses, note 69 at 48 kHz
    // has a period of 109.09 and a delay of 107.09.
    loop.delay = juce::jlimit (dark ? 1.0 : 0.5, 65532.0, delay);
    return loop;
}

//==============================================================================
void WaveguideResonatorState::prepare (double rate)
{
    // Stored for setTuning, which must run again after a rate change. The line is allocated here,
    // so tuning and processing allocate nothing.
    sampleRate = rate;
    line.allocate (lineLength);
    clearState();
}

void WaveguideResonatorState::clearState() noexcept
{
    line.clear();
    p1 = p2 = y1 = y2 = feedback = 0.0;
}

double WaveguideResonatorState::loopFilter (double r) noexcept
{
    // Weights 1, 2, 1 over 4 pass a constant unchanged and delay by one sample. Both lowpasses
    // also have unity gain at 0 Hz, which leaves the level there to loop.g.
    const double s = (r + 2.0 * p1 + p2) * 0.25;
    p2 = p1;
    p1 = r;
    y1 = loop.k1 * y1 + (1.0 - loop.k1) * s;
    y2 = (1.0 - loop.k2) * y1 + loop.k2 * y2;
    // Kept for the next call's write; this is the one-sample wait that the delay formula
    // subtracts.
    feedback = y2;
    return y2;
}

void ModelledResonator::setTuning (double n, double decay, double colour, bool constDecay, bool odd) noexcept
{
    loop = computeWaveguideLoop (false, sampleRate, n, decay, colour, constDecay, odd);
    // Subtracting 0.5 leaves the allpass a fraction d from 0.5 up to 1.5, which keeps its
    // coefficient between 1/3 and -0.2. A delay of 107.09 gives m = 106, d = 1.09 and about
    // -0.043.
    m = (int) (loop.delay - 0.5);
    const double d = loop.delay - m;
    allpass = (1.0 - d) / (1.0 + d);
}

void ModelledResonator::clear() noexcept
{
    clearState();
    previousRead = previousOutput = 0.0;
}

double ModelledResonator::process (double x) noexcept
{
    line.write ((float) (loop.polarity * loop.g * feedback + x));
    const double r = line.tap (m + 1);
    // A first-order allpass supplies the fractional delay without changing the level of any
    // frequency, but it needs its previous input and output, which clear therefore resets too.
    const double p = allpass * r + previousRead - allpass * previousOutput;
    previousRead = r;
    previousOutput = p;
    return loopFilter (p);
}

void DarkResonator::setTuning (double n, double decay, double colour, bool constDecay, bool odd) noexcept
{
    loop = computeWaveguideLoop (true, sampleRate, n, decay, colour, constDecay, odd);
    m = (int) loop.delay;
    const double a = loop.delay - m;
    // Cubic Lagrange weights for a point a of the way from tap m + 1 to tap m + 2. They sum to 1:
    // a = 0 gives 0, 1, 0, 0 and a = 0.5 gives -0.0625, 0.5625, 0.5625, -0.0625.
    c0 = -a * (a - 1.0) * (a - 2.0) / 6.0;
    c1 = (a + 1.0) * (a - 1.0) * (a - 2.0) / 2.0;
    c2 = -(a + 1.0) * a * (a - 2.0) / 2.0;
    c3 = (a + 1.0) * a * (a - 1.0) / 6.0;
}

float DarkResonator::processSample (float x) noexcept
{
    line.write ((float) (loop.polarity * loop.g * feedback + x));
    // After the write, tap (k) is the sample written k - 1 steps ago.
    const double r = line.tap (m) * c0 + line.tap (m + 1) * c1 + line.tap (m + 2) * c2 + line.tap (m + 3) * c3;
    return (float) loopFilter (r);
}

//==============================================================================
brimvale::filtermath::BiquadCoefficients<double> waveguideInputFilter (int type, double frequency,
                                                                       double sampleRate) noexcept
{
    const double f = juce::jlimit (10.0, 0.45 * sampleRate, frequency);
    const double w = 2.0 * pi * f / sampleRate, c = std::cos (w);
    const double q = type <= 1 ? 0.70710678 : 2.0 / 3.0;
    const double alpha = std::sin (w) / (2.0 * q);
    // These starting values form a notch, which the default case keeps for types other than 0
    // (lowpass), 1 (highpass) and 2 (bandpass).
    double b0 = 1.0, b1 = -2.0 * c, b2 = 1.0;
    switch (type)
    {
        case 0: b0 = (1.0 - c) / 2.0; b1 = 1.0 - c; b2 = b0; break;
        case 1: b0 = (1.0 + c) / 2.0; b1 = -(1.0 + c); b2 = b0; break;
        case 2: b0 = alpha; b1 = 0.0; b2 = -alpha; break;
        default: break;
    }
    // Dividing by a0 makes the leading feedback coefficient 1, so it need not be stored.
    const double a0 = 1.0 + alpha;
    brimvale::filtermath::BiquadCoefficients<double> k;
    k.b0 = b0 / a0;
    k.b1 = b1 / a0;
    k.b2 = b2 / a0;
    k.a1 = -2.0 * c / a0;
    k.a2 = (1.0 - alpha) / a0;
    return k;
}

template <class Resonator>
void WaveguideBank<Resonator>::prepare (double rate)
{
    for (auto& r : resonators)
        r.prepare (rate);
    const double t = std::tan (pi * 327.0 / rate);
    // Coefficient of a first-order highpass at 327 Hz, about 0.958 at 48 kHz. process derives the
    // matching input gain, (k + 1) / 2, from it.
    highpassK = (1.0 - t) / (1.0 + t);
    clear();
}

template <class Resonator>
void WaveguideBank<Resonator>::clear() noexcept
{
    for (auto& r : resonators)
        r.clear();
    highpassIn = {};
    highpassOut = {};
    filterState = {};
}

template <class Resonator>
void WaveguideBank<Resonator>::update (const ResonatorBankSettings& s, const MidiNotes& midiNotes, double rate) noexcept
{
    filterOn = s.filterOn;
    if (filterOn)
        filter = waveguideInputFilter (s.filterType, s.filterFrequency, rate);
    width = s.width;
    s.computePanGains (panLeft.data(), panRight.data());
    for (int i = 0; i < numResonators; ++i)
    {
        const auto& r = s.resonators[(size_t) i];
        enabled[(size_t) i] = r.enabled;
        // At -100 dB or below the gain is exactly 0 rather than a very small number.
        gains[(size_t) i] = r.gain <= -100.0 ? 0.0f : (float) decibelsToGain (r.gain);
        if (! r.enabled)
            continue;
        // Fine tuning is in hundredths of a semitone: note 60 with fine -25 gives 59.75. The limit
        // applies to the sum.
        const double n = juce::jlimit (0.0, 135.0, resonatorNote (s, midiNotes, i) + r.fine / 100.0);
        resonators[(size_t) i].setTuning (n, s.decayOf (i), s.colourOf (i), s.constOf (i), s.shapeMode == 1);
    }
}

template <class Resonator>
void WaveguideBank<Resonator>::process (const float* const* input, int numSamples, int numInputs, int numOutputs,
                                        float* left, float* right) noexcept
{
    // At most two inputs are read. With one, resonators assigned to the second channel are skipped
    // below; with none, just resonator 0 runs, fed with silence.
    const int ni = juce::jlimit (0, 2, numInputs);
    const bool stereo = ni >= 2 && numOutputs >= 2;
    const double hpGain = (highpassK + 1.0) * 0.5;
    for (int n = 0; n < numSamples; ++n)
    {
        double e[2] = { 0.0, 0.0 };
        for (int c = 0; c < ni; ++c)
        {
            double x = input[c][n];
            if (filterOn)
                x = filterState[(size_t) c].process (filter, x);
            const double y = (x - highpassIn[(size_t) c]) * hpGain + highpassK * highpassOut[(size_t) c];
            highpassIn[(size_t) c] = x;
            highpassOut[(size_t) c] = y;
            e[c] = y * 0.25;
        }
        const double mono = ni >= 2 ? (e[0] + e[1]) * 0.5 : e[0];
        // The first resonator hears the mean of both channels. Its output stays out of l and r so
        // that the width stage leaves it alone.
        const double out1 = enabled[0] ? resonators[0].process (mono) * gains[0] : 0.0;

        double l = 0.0, r = 0.0;
        for (int i = 1; i < numResonators; ++i)
        {
            const int c = resonatorChannel (i);
            if (! enabled[(size_t) i] || c >= ni)
                continue;
            const double v = resonators[(size_t) i].process (e[c]) * gains[(size_t) i];
            l += v * panLeft[(size_t) i];
            r += v * panRight[(size_t) i];
        }
        float fl = (float) l, fr = (float) r;
        if (stereo)
            applyWidth (fl, fr, width);
        // Output is assigned, not added. Both inputs of this sample have been read by now, so the
        // outputs may share the input buffers. left must be valid, while right may be null.
        left[n] = fl + (float) (out1 * panLeft[0]);
        if (right != nullptr)
            right[n] = fr + (float) (out1 * panRight[0]);
    }
}

// The bank's template bodies are in this source file, so a further resonator type needs its own
// instantiation here to link elsewhere.
template class WaveguideBank<ModelledResonator>;
template class WaveguideBank<DarkResonator>;
} // namespace brvl_tollbell
