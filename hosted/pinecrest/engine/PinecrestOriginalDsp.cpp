/*
 * Computes the modelled engine's signals sample by sample, with the state held in the structs.
 * Envelopes draw their curves as short straight pieces, and the LFO yields its value before it
 * advances. The drive shaper is tabulated once per drive amount and then read by interpolation,
 * while the filter types update shared integrators in place. The chorus reads four moving taps
 * from a ring buffer and the limiter follows the louder channel. Envelope, chorus and limiter
 * derive lengths or coefficients from the sample rate, so their prepare has to run before
 * processing and again when the rate changes.
 */
#include "hosted/pinecrest/engine/PinecrestOriginalDsp.h"

#include <cmath>

namespace brvl_pinecrest
{
int samplesOf (double seconds, double rate) noexcept
{
    const double n = std::round (seconds * rate);
    // NaN fails this comparison and gives 1, while positive infinity passes it and is held by the
    // cap below.
    if (! (n >= 1.0))
        return 1;
    return n >= 1073741824.0 ? 1073741824 : (int) n;
}

//==============================================================================
void PinecrestEnvelope::prepare (double rate) noexcept
{
    sampleRate = rate;
    // Scaled so that a piece lasts about 13 ms at any rate: 48000 Hz gives 627 samples.
    period = juce::jmax ((int) std::round (rate * 576.0 / 44100.0), 1);
}

void PinecrestEnvelope::start (const PinecrestEnvelopeParams& p) noexcept
{
    // The attack climbs from the present level, so a retriggered envelope does not jump. The zero
    // pieceLeft makes the next process call work out a fresh piece.
    startLevel = level;
    stage = 1;
    position = 0;
    pieceLeft = 0;
    fadeLength = 0;
    length = samplesOf (p.attack, sampleRate);
}

// The curve is evaluated once per piece and approached in equal steps, which spares a pow on each
// sample. Stage lengths are fixed when a stage begins, so a time changed in p counts from the next
// stage on.
double PinecrestEnvelope::process (const PinecrestEnvelopeParams& p) noexcept
{
    if (stage == 0)
        return 0.0;
    // Without a fade the sustain is read from p on each call, so moving it is heard at once.
    if (stage == 3 && fadeLength == 0)
    {
        level = p.sustain;
        return level;
    }

    if (pieceLeft <= 0)
    {
        // The last piece is cut short to end exactly on the stage's length.
        const int n = juce::jmin (length - position, period);
        const double u = juce::jlimit (0.0, 1.0, (double) (position + n) / (double) length);
        const double g = 1.0 - u;
        double target = 0.0;
        switch (stage)
        {
            // Halfway through an attack from 0, g is 0.5 and the level about 0.62: fast at first,
            // then flattening.
            case 1: target = startLevel + (1.0 - startLevel) * (1.0 - std::pow (g, 1.41)); break;
            // The larger exponent drops quickly: halfway to a sustain of 0.5 the level is already
            // about 0.56.
            case 2: target = sustainLevel + (1.0 - sustainLevel) * std::pow (g, 3.03); break;
            case 3: target = fadeTarget - std::pow (g, 1.1) * (fadeTarget - startLevel); break;
            default:
                // A release from sustain scales the whole curve by the level it left. One that
                // cuts an attack or decay short joins the curve from 1 partway down, at g *
                // releaseScale.
                target = releasedFromSustain ? startLevel * std::pow (g, 3.03)
                                             : std::pow (juce::jmax (g * releaseScale, 0.0), 3.03);
                break;
        }
        // Measured from the actual level, not the previous target, so rounding errors do not pile
        // up from piece to piece.
        increment = (target - level) / (double) juce::jmax (n, 1);
        pieceLeft = juce::jmax (n, 1);
    }

    level += increment;
    ++position;
    --pieceLeft;

    if (position >= length)
    {
        switch (stage)
        {
            case 1:
                stage = 2;
                // The stage ends on the exact value, whatever the added increments came to.
                level = startLevel = 1.0;
                position = pieceLeft = fadeLength = 0;
                sustainLevel = p.sustain;
                length = samplesOf (p.decay, sampleRate);
                break;
            case 2:
                stage = 3;
                level = startLevel = p.sustain;
                position = pieceLeft = fadeLength = 0;
                // With fadeLength left at 0, the early return at the top of process holds the
                // sustain from here on.
                if (std::abs (p.fade) < 0.000001)
                {
                    length = 1;
                }
                else
                {
                    // A fade of -4 falls to 0 in 6 seconds and one of 4 rises to 1 in the same
                    // time. At +-10 the time is 0, which samplesOf turns into one sample.
                    fadeTarget = p.fade > 0.0 ? 1.0 : 0.0;
                    fadeLength = length = samplesOf (10.0 - std::abs (p.fade), sampleRate);
                }
                break;
            case 3:
                level = fadeTarget;
                // The finished fade parks here: a zero increment keeps the level, and each later
                // call comes back to this case and resets the position, so the counter does not
                // grow.
                increment = 0.0;
                position = length;
                pieceLeft = 1 << 30;
                break;
            default:
                stage = 0;
                level = 0.0;
                break;
        }
    }
    return level;
}

void PinecrestEnvelope::noteOff (const PinecrestEnvelopeParams& p) noexcept
{
    // A second note-off must not restart a release that is already running.
    if (stage == 0 || stage == 4)
        return;
    startLevel = level;
    // Has to be read before stage is overwritten on the next line.
    releasedFromSustain = stage == 3;
    stage = 4;
    position = pieceLeft = fadeLength = 0;
    if (releasedFromSustain)
    {
        length = samplesOf (p.release, sampleRate);
    }
    else
    {
        // The release curve is close to a cube, so the cube root tells how much of it is left. A
        // level of 0.125 gives 0.5, and a release of 2 seconds then takes 1.
        releaseScale = std::cbrt (juce::jmax (level, 0.0));
        length = samplesOf (p.release * releaseScale, sampleRate);
    }
}

//==============================================================================
namespace
{
// The upper 24 bits fit a float exactly and map to -1 up to just below 1.
float randomValue (std::uint32_t s) noexcept { return (float) (s >> 8) * (1.0f / 8388608.0f) - 1.0f; }
std::uint32_t nextRandom (std::uint32_t s) noexcept { return 1664525u * s + 1013904223u; }

// nextRandom applied `count` times, in as many steps as `count` has bits.
std::uint32_t advanceRandom (std::uint32_t s, std::uint64_t count) noexcept
{
    // The pair (a, c) stands for 1, 2, 4, 8... steps of the generator, doubled on each pass, and
    // the totals collect the pairs whose bit is set. A count of 5 combines the pairs for 1 and 4
    // steps.
    std::uint32_t a = 1664525u, c = 1013904223u, totalA = 1u, totalC = 0u;
    for (; count != 0; count >>= 1)
    {
        if ((count & 1u) != 0)
        {
            totalA *= a;
            totalC = totalC * a + c;
        }
        // Needs the multiplier from before its squaring, so it must come first.
        c *= a + 1u;
        a *= a;
    }
    return totalA * s + totalC;
}
} // namespace

// The sequence depends on the counter alone: equal counters give equal random shapes, and the
// first glide starts from 0. The unsigned arithmetic also takes a negative counter and wraps.
void PinecrestLfo::seed (std::int32_t noteCounter) noexcept
{
    phase = 0.0;
    time = 0.0;
    step = 0;
    noiseFrom = 0.0f;
    const std::uint32_t s0 = 12345u + 2654435761u * (std::uint32_t) noteCounter;
    const std::uint32_t s1 = nextRandom (s0), s2 = nextRandom (s1);
    noiseTo = randomValue (s1);
    held = randomValue (s2);
    randomState = s2;
}

void PinecrestLfo::drawEighth() noexcept
{
    // The new glide begins where the last one ended, which keeps the random curve free of jumps.
    noiseFrom = noiseTo;
    const std::uint32_t s1 = nextRandom (randomState);
    noiseTo = randomValue (s1);
    // One eighth uses exactly two draws, and the skip in process counts on that number.
    const std::uint32_t s2 = nextRandom (s1);
    held = randomValue (s2);
    randomState = s2;
}

float PinecrestLfo::process (int wave, double rate, double attack, double dt) noexcept
{
    const double p = phase;
    float value;
    switch (wave)
    {
        case 0: value = (float) std::sin (juce::MathConstants<double>::twoPi * p); break;
        case 1: value = (float) (p < 0.25 ? 4.0 * p : p < 0.75 ? 2.0 - 4.0 * p : 4.0 * p - 4.0); break;
        case 2: value = (float) (1.0 - 2.0 * p); break;
        case 3: value = p < 0.5 ? 1.0f : -1.0f; break;
        case 4:
        {
            const double eighth = 8.0 * p;
            value = (float) (noiseFrom + (noiseTo - noiseFrom) * (eighth - std::floor (eighth)));
            break;
        }
        default: value = held; break;
    }
    // Fades the LFO in linearly. The time is still that of the current sample, so the first value
    // after a seed is 0.
    if (attack > 0.000001)
        value *= (float) juce::jmin (time / attack, 1.0);

    // A zero, negative, NaN or infinite rate freezes the phase, while the fade-in time runs on.
    if (! (rate > 0.0) || ! std::isfinite (rate))
        rate = 0.0;

    time += dt;
    phase += rate * dt;
    const double k = std::floor (8.0 * phase);
    // Eleven matrix routes onto the speed can ask for 1e14 Hz, billions of
    // eighths in one sample: all but the last two are stepped over at once.
    const double behind = k - step;
    if (behind > 2.0)
    {
        // Five eighths behind means ten draws: six are skipped here and the two real calls below
        // make the other four. Two calls are enough because noiseFrom is the noiseTo of the eighth
        // before.
        randomState = advanceRandom (randomState, 2u * ((std::uint64_t) behind - 2u));
        // Past the first cycle the wrap below sets the step anew.
        step = k < 2147483647.0 ? (int) k : 0;
        for (int i = 0; i < 2; ++i)
            drawEighth();
    }
    else
    {
        while (step < (int) k)
        {
            ++step;
            drawEighth();
        }
    }
    if (phase >= 1.0)
    {
        // A fast rate can pass several cycles in one step, hence floor and not a single
        // subtraction. The step is then counted from the wrapped phase, so the wrap itself does
        // not look like missed eighths.
        phase -= std::floor (phase);
        step = (int) std::floor (8.0 * phase);
    }
    return value;
}

//==============================================================================
namespace
{
// Positions of the correction points, rising and unevenly spaced. Each pairs by index with a
// correction in semitones in pitchT, so the two tables must change together.
const double pitchX[25] = { -1.0, -0.9, -0.85, -0.75, -0.6, -0.5, -0.4, -0.3, -0.25, -0.2, -0.1, 0.0, 0.1,
                            0.2,  0.25, 0.3,   0.4,   0.5,  0.6,  0.7,  0.75, 0.85,  0.9,  0.95, 1.0 };
const double pitchT[25] = { 0.073,  0.196,  0.225,  0.24,  0.196,  0.149,  0.101, 0.059, 0.042,
                            0.028,  0.009,  0.0,    0.0,   0.006,  0.01,   0.013, 0.017, 0.014,
                            -0.003, -0.037, -0.062, -0.13, -0.174, -0.227, -0.287 };
} // namespace

double originalPitchCurve (double x) noexcept
{
    if (! (x == x))
        x = 0.0;
    x = juce::jlimit (-1.0, 1.0, x);
    int k = 0;
    // Stops at 23 so that k + 1 stays inside the tables. The negated test puts a value lying on a
    // point at the end of the interval below it.
    while (k < 23 && ! (x <= pitchX[k + 1]))
        ++k;
    const double t = (x - pitchX[k]) / (pitchX[k + 1] - pitchX[k]);
    // An amount of 0.5 gives 24.09 + 0.014 = 24.104 semitones.
    return 48.18 * x + pitchT[k] + t * (pitchT[k + 1] - pitchT[k]);
}

double pitchToConstantAmount (double semitones) noexcept
{
    // Bisection relies on the curve rising throughout. Forty halvings shrink the interval from 2
    // to about 2e-12, and semitones beyond the curve's ends settle at -1 or 1.
    double lo = -1.0, hi = 1.0;
    for (int i = 0; i < 40; ++i)
    {
        const double mid = (lo + hi) / 2.0;
        if (semitones > originalPitchCurve (mid))
            lo = mid;
        else
            hi = mid;
    }
    return (lo + hi) / 2.0;
}

int bandIndexForFrequency (double f) noexcept
{
    if (! std::isfinite (f))
        return 31;
    if (f < 109.99999989)
        return 0;
    // 110 Hz falls in band 1 and 440 Hz, two octaves up, in band 9. The small addend keeps a
    // frequency on a band's edge from slipping into the band below through rounding.
    return juce::jmin ((int) std::floor (4.0 * std::log2 (f / 110.0) + 0.000001) + 1, 31);
}

double cutoffCoefficient44k (double x) noexcept
{
    if (! (x > 0.0))
        return 0.00116;
    if (x >= 0.992)
        return 1.0;
    // The polynomial yields the base-2 logarithm of the coefficient.
    const double p =
        ((((((-25.9538068 * x + 70.6251571) * x - 78.5133028) * x + 43.8277998) * x - 12.4606743) * x + 11.5334146) * x
         - 9.04474143);
    return juce::jmin (std::pow (2.0, p), 1.0);
}

double cutoffCoefficient (double x, double sampleRate) noexcept
{
    const double c = cutoffCoefficient44k (x);
    if (std::abs (sampleRate - 44100.0) < 1.0 || x >= 0.992)
        return c;
    // Undoes c = 2 sin(pi fc / 44100) to find the frequency, then applies the same formula at the
    // new rate. A c of 0.5 is about 3547 Hz and becomes about 0.252 at 88200 Hz.
    double fc = std::asin (juce::jmin (0.5 * c, 1.0)) * 14037.465980705168;
    fc = juce::jmin (fc, 0.24 * sampleRate);
    return juce::jmin (2.0 * std::sin (juce::MathConstants<double>::pi * fc / sampleRate), 1.0);
}

//==============================================================================
namespace
{
inline double clampUnit (double v) noexcept { return v < -1.0 ? -1.0 : (v > 1.0 ? 1.0 : v); }
// A NaN fails the comparison, so it counts as not tame.
inline bool tame (double v) noexcept { return std::abs (v) <= 1.0e4; }
} // namespace

// Each step moves band with the old low and then low with the new band; swapping the two lines
// would change the response. The clamp on low bounds the resonance. A smaller q means less
// damping.
double PinecrestFilter::process (int type, double v, double f, double q, double r) noexcept
{
    switch (type)
    {
        case 1:
            band += f * (v - low - q * band);
            low = clampUnit (low + f * band);
            // The second stage has a fixed damping of 1, so the resonance comes from the first
            // stage alone.
            band2 += f * (low - low2 - band2);
            low2 += f * band2;
            return low2;
        case 2: return processLp24Plus (plus, v, f, r);
        case 3:
        {
            band += f * (v - low - q * band);
            const double out = 0.995 * band;
            low = clampUnit (low + f * band);
            return out;
        }
        case 4:
        {
            const double h = (v - low - q * band) * (1.0 - 0.5 * f);
            band += f * h;
            low = clampUnit (low + f * band);
            return h;
        }
        default:
            band += f * (v - low - q * band);
            low = clampUnit (low + f * band);
            return low;
    }
}

double PinecrestFilter::processLp24Plus (Lp24Plus& s, double v, double f, double r) noexcept
{
    // Both polynomials start near 0.38 f, well below f, because the loop below runs the filter
    // twice per sample.
    const double f1 = ((0.2933 * f + 0.4771) * f + 0.379) * f;
    const double f2 = ((0.1064 * f - 0.0012) * f + 0.3792) * f;
    const double rr = juce::jlimit (0.0, 1.0, r);
    // Slightly negative at full resonance: the modelled self-oscillation.
    const double d = (std::pow (1.0 - rr, 1.9) - 0.02 * std::pow (rr, 8.0)) * (1.0 - 0.2384 * f);
    for (int i = 0; i < 2; ++i)
    {
        s.band1 += f1 * (v - s.low1 - d * s.band1);
        s.low1 = clampUnit (s.low1 + f1 * s.band1);
        s.band2 += f2 * (s.low1 - s.low2 - s.band2);
        s.low2 += f2 * s.band2;
    }
    return s.low2;
}

bool PinecrestFilter::hasRunAway() const noexcept
{
    return ! (tame (low) && tame (band) && tame (low2) && tame (band2) && tame (plus.low1) && tame (plus.band1)
              && tame (plus.low2) && tame (plus.band2));
}

//==============================================================================
namespace
{
struct DriveRow
{
    float c, b, d;
};
// Row i belongs to a drive of 0.05 * (i + 1), so the last one is a drive of 1.
const DriveRow driveRows[20] = {
    { 10.0f, 0.0969049037f, 0.533104002f },      { 10.0f, 0.102688998f, 0.497949988f },
    { 9.9983902f, 0.111133002f, 0.462498993f },  { 8.39270973f, 0.143555999f, 0.448406011f },
    { 6.07512999f, 0.214479998f, 0.452933013f }, { 4.32726002f, 0.330141008f, 0.461151004f },
    { 3.05947995f, 0.519553006f, 0.473634005f }, { 2.16983008f, 0.827944994f, 0.490969986f },
    { 1.56141996f, 1.32205999f, 0.513710022f },  { 1.15271997f, 2.09471989f, 0.542300999f },
    { 0.881147981f, 3.26944995f, 0.577005029f }, { 0.701794028f, 5.01176977f, 0.617812991f },
    { 0.583958983f, 7.56436014f, 0.664363027f }, { 0.507255018f, 11.3432999f, 0.715875983f },
    { 0.458308011f, 17.1865005f, 0.771109998f }, { 0.428285003f, 27.0389996f, 0.828356028f },
    { 0.411177993f, 46.2164993f, 0.885550022f }, { 0.402664989f, 93.2148972f, 0.940982997f },
    { 0.399390012f, 259.255005f, 0.998995006f }, { 0.398714006f, 672.658997f, 1.08374f },
};
} // namespace

PinecrestDriveCurve::PinecrestDriveCurve (double drive) noexcept
{
    if (! (drive > 0.0))
        return;
    bypass = false;
    // Turns the drive into a row position: 0.125 gives 1.5, halfway between rows 1 and 2.
    const double y = juce::jmin (drive, 1.0) / 0.05 - 1.0;
    if (y < 0.0)
    {
        // Below the first measured amount the first curve fades in linearly
        // over the dry signal, so 0 (bypass) and 0.05 (the curve alone) meet.
        c = driveRows[0].c;
        b = driveRows[0].b;
        d = driveRows[0].d;
        // A drive of 0.02 leaves a dry share of 0.6.
        dryBlend = 1.0 - drive / 0.05;
        return;
    }
    const int i = (int) std::floor (y);
    const double t = y - i;
    const auto& lo = driveRows[juce::jmin (juce::jmax (i, 0), 19)];
    const auto& hi = driveRows[juce::jmin (i + 1, 19)];
    // The gain and scale are blended through logarithms because they change by ratios from row to
    // row, b from about 0.1 to over 670. The exponent d moves little and is blended linearly.
    c = std::exp ((1.0 - t) * std::log ((double) lo.c) + t * std::log ((double) hi.c));
    b = std::exp ((1.0 - t) * std::log ((double) lo.b) + t * std::log ((double) hi.b));
    d = (1.0 - t) * lo.d + t * hi.d;
}

double PinecrestDriveCurve::shape (double x) const noexcept
{
    if (bypass)
        return x;
    // The table ends at an input magnitude of 4 and holds its last point.
    const double s = std::copysign (at (juce::jmin (std::abs (x), 4.0)), x);
    if (! std::isfinite (s))
        return 0.0;
    return dryBlend > 0.0 ? (1.0 - dryBlend) * s + dryBlend * x : s;
}

void PinecrestDrive::prepare (double drive) noexcept
{
    // Filling the table costs several pow calls per entry, so an unchanged drive leaves it as it
    // is.
    if (prepared && std::abs (drive - lastDrive) < 1e-9)
        return;
    prepared = true;
    lastDrive = drive;
    if (! (drive > 0.0))
    {
        bypass = true;
        return;
    }
    bypass = false;
    const PinecrestDriveCurve curve (drive);
    dryBlend = curve.dryBlend;
    // The point at 2048 closes the last interval, so process can read index i + 1 for i up to
    // 2047.
    for (int k = 0; k <= 2048; ++k)
        table[(size_t) k] = (float) curve.at (4.0 * k / 2048.0);
}

double PinecrestDrive::curveAt (double drive, double x) noexcept { return PinecrestDriveCurve (drive).shape (x); }

double PinecrestDrive::process (double x) const noexcept
{
    if (bypass)
        return x;
    // 2048 intervals over magnitudes 0 to 4 make 512 per unit: an input of -0.5 reads entry 256
    // and gets its sign back below.
    const double m = std::abs (x) * 512.0;
    double s;
    // Written so that a NaN input reads the last point, not table[INT_MIN].
    if (! (m < 2048.0))
    {
        s = table[2048];
    }
    else
    {
        const int i = (int) m;
        s = table[(size_t) i] + (table[(size_t) i + 1] - table[(size_t) i]) * (m - i);
    }
    s = std::copysign (s, x);
    return dryBlend > 0.0 ? (1.0 - dryBlend) * s + dryBlend * x : s;
}

//==============================================================================
namespace
{
const double tapMin[4] = { 0.3335, 0.3424, 0.142, 0.3336 };
const double tapMax[4] = { 1.667, 2.3962, 0.9942, 1.6669 };
const float tapFactor[4] = { 1.0f, 0.7f, 1.3f, 1.0f };
const double tapStart[4] = { 0.25, 0.75, 0.25, 0.75 };
} // namespace

void PinecrestChorus::prepare (double rate)
{
    sampleRate = rate;
    // Rounded up to a power of two so that a mask can wrap the indices. At 44100 Hz 685 samples
    // are wanted and 1024 allocated.
    const auto wanted = (std::int64_t) (rate * 15.0 / 1000.0 + 8.0) + 16;
    std::int64_t length = 1;
    while (length < wanted)
        length <<= 1;
    buffer.assign ((size_t) length, 0.0f);
    mask = length - 1;
    writeIndex = 0;
    const double defaults[4] = { 0.5, 0.35, 0.65, 0.5 };
    for (int j = 0; j < 4; ++j)
        increment[j] = defaults[j] / rate;
    reset (-1.0);
}

double PinecrestChorus::tapIncrement (int tap, double rateHz) const noexcept
{
    // The product is formed in 32-bit floats: a rate of 0.5 gives 50, 35, 65
    // and 50 hundredths.
    const float hundredthsFloat = (float) rateHz * tapFactor[tap] * 100.0f;
    const double hundredths = (double) hundredthsFloat;
    // The range is checked before the cast because converting a NaN or an oversized double to an
    // integer is undefined. Such a value becomes 0, and the next line raises it to 0.01 Hz.
    const double whole = hundredths > 0.0 && hundredths < 1.0e9 ? (double) (std::int64_t) hundredths : 0.0;
    return juce::jmax (whole / 100.0, 0.01) / sampleRate;
}

void PinecrestChorus::reset (double rate) noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    for (int j = 0; j < 4; ++j)
    {
        phase[j] = tapStart[j];
        // A rate of 0 or below, as prepare passes, keeps the increments already set.
        if (rate > 0.0)
            increment[j] = tapIncrement (j, rate);
    }
}

void PinecrestChorus::process (float* left, float* right, int count, double wet, double timeMs, double rateHz) noexcept
{
    if (buffer.empty())
        return;
    // Full wet gives 0.38 for both gains. At wet 0 the dry gain is 1 and both sides carry the
    // plain input.
    const double dry = 1.0 - 0.62 * wet;
    const double wetGain = dry * wet;
    const double scale = sampleRate * timeMs / 1000.0;
    const double length = (double) buffer.size();
    for (int i = 0; i < count; ++i)
    {
        // A non-finite sample would stay in the line for good.
        const float x = std::isfinite (left[i]) ? left[i] : 0.0f;
        buffer[(size_t) writeIndex] = x;
        double tap[4];
        for (int j = 0; j < 4; ++j)
        {
            const double tri = phase[j] < 0.5 ? 2.0 * phase[j] : 2.0 - 2.0 * phase[j];
            // Each tap's delay sweeps between its own minimum and maximum, as multiples of timeMs.
            // With a time of 0 or more the extra 8 samples keep the read point and its right
            // neighbour behind the write position.
            double readPos = (double) writeIndex - ((tapMax[j] - tapMin[j]) * tri + tapMin[j]) * scale - 8.0;
            if (! std::isfinite (readPos))
                readPos = 0.0;
            else if (readPos < 0.0)
                readPos += length * std::ceil (-readPos / length);
            const auto k = (std::int64_t) readPos;
            const float a = buffer[(size_t) (k & mask)], b = buffer[(size_t) ((k + 1) & mask)];
            tap[j] = a + (b - a) * (readPos - (double) k);
        }
        for (int j = 0; j < 4; ++j)
        {
            const double before = phase[j];
            phase[j] += increment[j];
            if (phase[j] >= 1.0)
            {
                phase[j] -= 1.0;
                // A new rate is taken up at the triangle's two turning points, here and in the
                // middle of the cycle, so a sweep under way keeps its speed.
                increment[j] = tapIncrement (j, rateHz);
            }
            else if (before < 0.5 && phase[j] >= 0.5)
            {
                increment[j] = tapIncrement (j, rateHz);
            }
        }
        // The input was copied to x beforehand, so overwriting left does not disturb the right
        // side.
        left[i] = (float) ((tap[0] + tap[1]) * wetGain + x * dry);
        right[i] = (float) ((tap[2] + tap[3]) * wetGain + x * dry);
        writeIndex = (writeIndex + 1) & mask;
    }
}

//==============================================================================
void PinecrestLimiter::prepare (double rate) noexcept
{
    // One-pole coefficients for time constants of 0.7 ms and 80 ms.
    attack = 1.0 - std::exp (-1.0 / (rate * 0.0007));
    release = 1.0 - std::exp (-1.0 / (rate * 0.08));
    envelope = 0.0;
}

void PinecrestLimiter::process (float* left, float* right, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        // A non-finite sample is silence for that sample, never the envelope.
        if (! std::isfinite (left[i]))
            left[i] = 0.0f;
        if (! std::isfinite (right[i]))
            right[i] = 0.0f;
        const double peak = juce::jmax (std::abs ((double) left[i]), std::abs ((double) right[i]));
        envelope += (peak - envelope) * (peak > envelope ? attack : release);
        // Above 1.05 the excess is halved in decibels: an envelope of 4.2 gives a gain of 0.5 and
        // so a level of 2.1. Both sides share the gain, which keeps the stereo balance.
        const double gain = envelope > 1.05 ? 1.05 * std::sqrt (envelope / 1.05) / envelope : 1.0;
        left[i] = (float) (left[i] * gain);
        right[i] = (float) (right[i] * gain);
    }
}
} // namespace brvl_pinecrest
