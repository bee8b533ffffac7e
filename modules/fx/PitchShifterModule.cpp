/*
 * Changes pitch by writing the input to a ring and reading it back in short overlapping grains at
 * a different speed. For each sample, process() smooths the ratio, low-passes the input by need,
 * writes it, and lets one engine play both channels or two engines play one each; runEngine()
 * starts grains, reads them and evens out their level. In Correlated mode spliceSearch() first
 * shifts a new grain to match the waveform of the last one. The wet result feeds back into the
 * next sample and is mixed with a dry signal delayed to suit. prepare() sizes the buffers and must
 * come before any shifting.
 */
#include "engine/ModuleRegistry.h"
#include "modules/fx/DelayLine.h"

#include <array>
#include <cstdint>
#include <limits>

#include <emmintrin.h>

namespace brimvale
{
using namespace fxdsp;

namespace
{
enum Param { pPitch, pFine, pGrain, pJitter, pMix, pAlgorithm, pFeedback, pStereo, pDryDelay, pXfade };

// The row count is 1024 + 1 because sincAt() rounds the fraction to the nearest row, and a
// fraction just below 1 rounds up to row 1024.
constexpr int tableRows = 1025, taps = 16, maxGrains = 8, aaSections = 4;
// Each divisor stands where 2Q does in the usual low-pass biquad, so the last section is the most
// resonant, with a Q of about 2.56.
constexpr double aaAlphaDivisors[aaSections] = { 1.0196, 1.2026, 1.7998, 5.1258 };

// The modified Bessel function of the first kind, order 0, by its power series.
double besselI0 (double x) noexcept
{
    // Each term follows from the one before by a factor of q / k^2, which avoids large powers and
    // factorials. The loop ends once a term no longer matters to double precision.
    const double q = x * x / 4.0;
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50; ++k)
    {
        term *= q / ((double) k * (double) k);
        sum += term;
        if (term < 1e-14 * sum)
            break;
    }
    return sum;
}

long long roundHalfAway (double x) noexcept { return (long long) std::llround (x); }

// The windowed-sinc interpolator's rows, 1024 fractions and one more, each
// tap written twice so that one load gives it to both channels of a frame.
struct SincRows
{
    float row[tableRows][2 * taps];
};

const SincRows& sincRows()
{
    static const SincRows rows = [] {
        SincRows r {};
        for (int i = 0; i < tableRows; ++i)
        {
            const double a = (double) i / 1024.0;
            double sum = 0.0;
            float row[taps];
            for (int t = 0; t < taps; ++t)
            {
                // b is the distance from the read point to tap t, so tap 7 is the sample at or
                // just before it and the taps reach from 7 samples behind to 8 ahead. The window
                // is zero from a distance of 8 on.
                const double b = t - 7 - a;
                const double s = std::abs (b) < 1e-9 ? 1.0 : std::sin (0.94 * pi * b) / (0.94 * pi * b);
                const double window =
                    std::abs (b / 8.0) < 1.0 ? besselI0 (8.0 * std::sqrt (1.0 - (b / 8.0) * (b / 8.0))) / besselI0 (8.0) : 0.0;
                row[t] = (float) (s * window);
                sum += s * window;
            }
            // Dividing by the row's own sum gives each fraction the same gain for a steady level;
            // without it the level would ripple as a grain moves through the fractions.
            for (int t = 0; t < taps; ++t)
                r.row[i][2 * t] = r.row[i][2 * t + 1] = (float) (row[t] / sum);
        }
        return r;
    }();
    return rows;
}
} // namespace

static ModuleInfo makePitchShifterInfo()
{
    ModuleInfo m;
    m.id = "fx.pitchshift";
    m.name = "Pitch Shifter";
    m.description =
        "Shifts the pitch by up to two octaves either way with overlapping grains read from a delay line. Correlated "
        "splices a new grain in every quarter Grain Size, lined up with the one before it (clean, steady tones; "
        "Crossfade: short is punchier, long is smoother), Grains lets four overlapping grains fall at random (airy, "
        "shimmering). Grain Size trades smoothness for delay, Jitter randomises the grains, Feedback sends the shift "
        "back in for rising or falling shimmers, Stereo Wide runs the sides apart, and Dry Delay Match keeps Mix from "
        "combing.";
    m.category = effects;
    m.sortOrder = 60;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    auto& p = m.params;
    p.push_back (ParamInfo ("pitch", "Pitch", -24.0f, 24.0f, 0.0f, 0, "st", false, 1.0f));
    p.push_back (ParamInfo ("fine", "Fine", -100.0f, 100.0f, 0.0f, 0, "ct"));
    p.push_back (ParamInfo ("grain", "Grain Size", 20.0f, 200.0f, 80.0f, 0, "ms", true));
    p.push_back (ParamInfo ("jitter", "Jitter", 0.0f, 100.0f, 0.0f, 1, "%", false, 1.0f));
    p.push_back (ParamInfo ("mix", "Mix", 0.0f, 100.0f, 100.0f, 0, "%", false, 1.0f));
    p.push_back (ParamInfo::makeChoice ("algorithm", "Algorithm", { "Grains", "Correlated" }, 1, 1, 2));
    p.push_back (ParamInfo ("feedback", "Feedback", 0.0f, 95.0f, 0.0f, 1, "%", false, 1.0f));
    p.push_back (ParamInfo::makeChoice ("stereo", "Stereo", { "Linked", "Wide" }, 0, 2, 2));
    p.push_back (ParamInfo::makeChoice ("dryDelay", "Dry Delay", { "Off", "Match" }, 1, 2, 2));
    p.push_back (ParamInfo ("xfade", "Crossfade", 2.0f, 40.0f, 10.0f, 0, "ms", true).showWhen ("algorithm", 1.0f));
    return m;
}

namespace
{
class PitchShifterModule : public SynthModule
{
public:
    // Taking the table here means its rows exist before the first process() call; all instances
    // share them.
    PitchShifterModule() : table (sincRows()) {}

    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        // The length has to be a power of two, because positions are wrapped with & mask. At 48
        // kHz, 105600 frames become 131072.
        const int n = nextPowerOfTwo ((int) (2.2 * newSampleRate));
        mask = n - 1;
        ring.assign ((size_t) (2 * n), 0.0f);
        for (int c = 0; c < 2; ++c)
            dry[c].assign ((size_t) n, 0.0f);
        // The sinc reads up to 8 frames past its position. Staying 20 frames behind the write
        // position keeps these taps on frames already written.
        guard = 20;
        maxSearchRadius = (int) (0.02 * newSampleRate);
        reference.assign ((size_t) (8 + (int) (0.016 * newSampleRate)), 0.0f);
        ratioCoef = 1.0 - std::exp (-1.0 / (0.008 * newSampleRate));
        dryDelayCoef = 1.0 - std::exp (-1.0 / (0.05 * newSampleRate));
        // NaN equals nothing, so the next process() call sees a change and works out ratioTarget.
        ratioCents = std::numeric_limits<double>::quiet_NaN();
        // The coarse splice search: a score per offset, and the span of the
        // ring it reads, four phases of every fourth sample per channel.
        spliceScores.assign ((size_t) (maxSearchRadius / 2 + 8), 0.0);
        spanCapacity = (int) (0.2 * newSampleRate) + 64;
        for (auto& channel : spanSamples)
            for (auto& part : channel)
                part.assign ((size_t) (spanCapacity + 64), 0.0f);
        spanSteps.assign ((size_t) (spanCapacity / 4 + 8), {});
        fadeTable.assign ((size_t) (0.2 * newSampleRate) + 64, 0.0);
        fadeTableLength = -1;
        const unsigned long long seeds[3] = { 388817, 388818, 388819 };
        // Different seeds keep the grains of the two Wide engines from falling in the same
        // pattern.
        for (int e = 0; e < 3; ++e)
            engines[e].random = Lcg48 (seeds[e]);
        reset();
    }

    void reset() override
    {
        std::fill (ring.begin(), ring.end(), 0.0f);
        for (int c = 0; c < 2; ++c)
        {
            std::fill (dry[c].begin(), dry[c].end(), 0.0f);
            for (auto& s : aa[c])
                s.clearState();
            feedbackState[c] = 0.0f;
        }
        for (auto& e : engines)
        {
            for (auto& g : e.grains)
                g = {};
            e.mostRecent = -1;
            // runEngine() counts down before it tests, so zero starts a grain on the very next
            // sample.
            e.countdown = 0;
        }
        // Counting starts one full ring in, so that the first grains, which begin far behind the
        // write position, still get positive positions.
        writeCounter = (long long) ring.size() / 2;
        designAntiAlias (1.0);
        aaAmount = 0.0f;
        ratio = 1.0;
        dryDelaySmoothed = 0.0;
        filterCounter = 0;
        mixSmoothed = getParamValue (pMix) / 100.0f;
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        const float input[2] = { finiteOrZero (in[0].left), finiteOrZero (in[0].right) };
        if (ring.empty())
        {
            out[0] = { input[0], input[1] };
            return;
        }
        const double sr = sampleRate;
        // Despite its name, cents holds semitones: Pitch 7 with Fine 50 gives 7.5 and a ratio of
        // 2^(7.5 / 12) = 1.542.
        const double cents = std::clamp ((double) std::round (getParamValue (pPitch)) + getParamValue (pFine) / 100.0, -48.0, 48.0);
        if (! (cents == ratioCents))
        {
            ratioCents = cents;
            ratioTarget = std::pow (2.0, cents / 12.0);
        }
        ratio += ratioCoef * (ratioTarget - ratio);

        const int grain = std::max (64, (int) (getParamValue (pGrain) * 0.001 * sr));
        const double jitter = std::clamp (getParamValue (pJitter) / 100.0, 0.0, 1.0);
        const bool correlated = getParamValue (pAlgorithm) > 0.5f;
        const bool wide = getParamValue (pStereo) > 0.5f;
        const float fb = std::clamp (getParamValue (pFeedback) / 100.0f, 0.0f, 0.95f);
        // crossfadeLength() and runEngine() read this member, so it has to be set before the
        // engines run.
        xfadeMs = getParamValue (pXfade);

        // The filter is redesigned at most once in 32 samples, and then only if the ratio has
        // moved by more than 0.2 %, which keeps a pitch glide cheap.
        if (++filterCounter >= 32)
        {
            filterCounter = 0;
            if (std::abs (ratio - designRatio) > 0.002 * designRatio)
                designAntiAlias (ratio);
        }

        ++writeCounter;
        const size_t i = (size_t) (writeCounter & mask);
        // Only upward shifts can alias, so the filter fades in from ratio 1 and is fully in at
        // 1.0595, one semitone up.
        aaAmount += ((float) std::clamp ((ratio - 1.0) / 0.0595, 0.0, 1.0) - aaAmount) * 0.001f;
        for (int c = 0; c < 2; ++c)
        {
            const float x = fb * feedbackState[c] + input[c];
            float y = x;
            // The sections run even while aaAmount is 0, so their states are up to date when the
            // filtered signal fades in.
            for (auto& s : aa[c])
                y = s.process (y);
            ring[2 * i + (size_t) c] = x + (y - x) * aaAmount;
            dry[c][i] = input[c];
        }

        float wet[2];
        // Linked plays the same grains for both channels, which keeps their timing to each other.
        // Wide gives each side its own engine, with a 7 % longer grain on the right, so the
        // splices drift apart.
        if (wide)
        {
            runEngine (engines[1], 0, 1, grain, correlated, jitter, wet);
            runEngine (engines[2], 1, 1, (int) (grain * 1.07), correlated, jitter, wet + 1);
        }
        else
        {
            runEngine (engines[0], 0, 2, grain, correlated, jitter, wet);
        }

        for (int c = 0; c < 2; ++c)
        {
            if (! std::isfinite (wet[c]))
                wet[c] = 0.0f;
            // The soft limit holds the level that goes round the loop. The value is used on the
            // next sample, as this one is already in the ring.
            feedbackState[c] = rationalTanh (wet[c]);
        }

        int e;
        double extra;
        if (correlated)
        {
            // These lines repeat the hop and fade that runEngine() picks without jitter, so a
            // change there has to be made here too.
            const int q = grain / 4;
            e = q + std::min (std::max (16, (int) (xfadeMs * 0.001 * sr)), q);
            extra = 0.0;
        }
        else
        {
            e = grain;
            // The average of the random start offset in Grains mode without jitter: half of a
            // quarter grain.
            extra = grain * 0.125;
        }
        // While a grain plays, its delay changes by e * (ratio - 1), so the middle of that path is
        // taken. Example at 48 kHz, Correlated, ratio 2, 80 ms grain, 10 ms crossfade: e = 960 +
        // 480 = 1440, the nominal delay is 20 + 960 + 1440 = 2420, and the result is 2420 - 720 =
        // 1700 samples.
        const double latency = nominalDelay (ratio, e, grain, correlated) - e * (ratio - 1.0) * 0.5 + extra;
        dryDelaySmoothed += dryDelayCoef * (latency - dryDelaySmoothed);
        mixSmoothed += (getParamValue (pMix) / 100.0f - mixSmoothed) * 0.002f;

        const bool match = getParamValue (pDryDelay) > 0.5f;
        float result[2];
        for (int c = 0; c < 2; ++c)
        {
            const float d = match ? linearRead (dry[c], (double) writeCounter - dryDelaySmoothed) : input[c];
            result[c] = (1.0f - mixSmoothed) * d + mixSmoothed * wet[c];
        }
        out[0] = { result[0], result[1] };
    }

private:

    // readPosition is on the unwrapped scale of writeCounter and is wrapped only when the ring is
    // read. fade counts the samples at either end, so age and length together give the weight.
    struct Grain
    {
        bool active = false;
        double readPosition = 0.0;
        int age = 0, length = 1, fade = 1;
    };

    struct GrainEngine
    {
        Grain grains[maxGrains];
        int mostRecent = -1;
        int countdown = 0;
        Lcg48 random { 0 };
    };

    void designAntiAlias (double r) noexcept
    {
        // Reading r times as fast moves a frequency up by r. At 48 kHz and ratio 2 the cutoff is
        // 11280 Hz, which lands at 22560 Hz, still under half the sample rate. Ratios below 1 use
        // the same cutoff as 1.
        const double fc = 0.47 * sampleRate / std::max (r, 1.0);
        const double w = twoPi * fc / sampleRate, cw = std::cos (w), sw = std::sin (w);
        for (int s = 0; s < aaSections; ++s)
        {
            const double alpha = sw / aaAlphaDivisors[s];
            for (int c = 0; c < 2; ++c)
                aa[c][(size_t) s].set ((1.0 - cw) * 0.5, 1.0 - cw, (1.0 - cw) * 0.5, 1.0 + alpha, -2.0 * cw, 1.0 - alpha);
        }
        designRatio = r;
    }

    int crossfadeLength (int g) const noexcept
    {
        // The length of waveform the splice search compares: the crossfade or an eighth of the
        // grain, whichever is longer, held between 4 and 15 ms. prepare() sizes reference for 16
        // ms, so a higher limit here needs more room there.
        int x = std::max ({ 16, (int) (xfadeMs * 0.001 * sampleRate), g / 8 });
        const int lower = (int) (0.004 * sampleRate);
        return x < lower ? lower : std::min (x, (int) (0.015 * sampleRate));
    }

    int searchRadius (int g) const noexcept
    {
        // A quarter of the grain, but no less than 5 ms and no more than the 20 ms for which
        // spliceScores is sized.
        const int q = g / 4, lower = (int) (0.005 * sampleRate);
        return q < lower ? lower : std::min (maxSearchRadius, q);
    }

    // How far behind the write position a new grain starts so that it never
    // overtakes the writing while it plays.
    double nominalDelay (double r, int length, int g, bool correlated) const noexcept
    {
        // The search may move the start forward by its radius, so that comes on top of the guard.
        // The larger of two needs is then added: the distance a fast grain gains over its life, or
        // the stretch the search reads ahead at once, which must already be in the ring.
        if (correlated)
            return guard + searchRadius (g) + std::max ((r - 1.0) * length, crossfadeLength (g) * r);
        // A grain at ratio 2 gains one frame per sample, so it has to start its whole length
        // behind. At ratios up to 1 it never catches up and the guard is enough.
        return guard + std::max ((r - 1.0) * length, 0.0);
    }

    // Where a grain's windowed-sinc read starts and the taps of its fraction.
    struct SincRead
    {
        long long base = 0;
        const float* row = nullptr;
    };

    SincRead sincAt (double p) const noexcept
    {
        const double n = floorOf (p);
        return { (long long) n - 7, table.row[(size_t) (int) ((p - n) * 1024.0 + 0.5)] };
    }

    // Both channels of two reads in one register, each lane's taps summed in
    // order as one read alone would.
    void sincReadPair (const SincRead& a, const SincRead& b, float* out) const noexcept
    {
        __m128 sum = _mm_setzero_ps();
        const float* frames = ring.data();
        for (int t = 0; t < taps; ++t)
        {
            // One 64-bit load takes a whole left and right frame. The wrap is applied per frame,
            // so a read may run across the end of the ring. The output order is a left, a right, b
            // left, b right.
            const __m64* fa = (const __m64*) (frames + 2 * ((a.base + t) & mask));
            const __m64* fb = (const __m64*) (frames + 2 * ((b.base + t) & mask));
            const __m128 x = _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), fa), fb);
            const __m128 h = _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), (const __m64*) (a.row + 2 * t)),
                                           (const __m64*) (b.row + 2 * t));
            sum = _mm_add_ps (sum, _mm_mul_ps (x, h));
        }
        _mm_storeu_ps (out, sum);
    }

    float shiftRead (int c, double p) const noexcept
    {
        // Linear interpolation takes two samples where the sinc takes 16, which matters because
        // the search reads thousands of positions for one grain.
        const double n = floorOf (p);
        const long long k = (long long) n;
        const float a = ring[(size_t) (2 * (k & mask) + c)];
        return a + (ring[(size_t) (2 * ((k + 1) & mask) + c)] - a) * (float) (p - n);
    }

    float linearRead (const std::vector<float>& buffer, double p) const noexcept
    {
        const double n = std::floor (p);
        const long long k = (long long) n;
        const float a = buffer[(size_t) (k & mask)];
        return a + (buffer[(size_t) ((k + 1) & mask)] - a) * (float) (p - n);
    }

    float channelSum (int first, int count, double p) const noexcept
    {
        // With two channels the search compares their sum, so one offset is found for both and
        // they stay aligned.
        float v = 0.0f;
        for (int c = first; c < first + count; ++c)
            v += shiftRead (c, p);
        return v;
    }

    double correlation (double start, int offset, int stride, int k, int first, int count, double r, double energy) const noexcept
    {
        double cross = 0.0, power = 0.0;
        for (int j = 0; j < k; j += stride)
        {
            const double v = channelSum (first, count, start + offset + j * r);
            cross += reference[(size_t) j] * v;
            power += v * v;
        }
        // cross and power cover every stride-th sample while energy covers all k, hence the
        // division by stride. A perfect match scores about 1 whatever the level, and the tiny
        // constant avoids dividing by zero in silence.
        return cross / std::sqrt (power * energy / stride + 1e-20);
    }

    // The coarse search's correlations (offsets -radius, -radius + 4, ..,
    // every fourth sample) into spliceScores, each as correlation() works it
    // out. Where every position of the search lies in one binade, a
    // position's fraction and its floor past the offset depend on the sample
    // index alone: worked out once per index, the reads of four offsets are
    // then four neighbours in a copy of the ring kept in four phases. False
    // (nothing written) where that does not hold.
    bool coarseCorrelations (double start, int radius, int k, int first, int count, double r, double energy) noexcept
    {
        // Steps of 4 from -radius to radius make radius / 2 + 1 offsets: a radius of 960 gives
        // 481.
        const int numOffsets = radius / 2 + 1;
        const int steps = (k + 3) / 4;
        if ((size_t) numOffsets > spliceScores.size() || (size_t) steps > spanSteps.size() || count < 1 || count > 2)
            return false;
        const double lowest = start - radius, highest = lowest + 4.0 * (numOffsets - 1);
        if (! (lowest >= 1.0))
            return false;
        int e = 0;
        std::frexp (lowest, &e); // lowest in [2^(e-1), 2^e)
        const double top = std::ldexp (1.0, e);
        // Doubles are evenly spaced within one binade, so adding an offset rounds the same way for
        // each position. The limit on e leaves bits for the fraction.
        if (e > 50 || ! (highest + (double) (4 * (steps - 1)) * r + 2.0 < top))
            return false;

        const size_t phaseLength = (size_t) (spanCapacity / 4 + 16);
        long long reach = 0;
        for (int m = 0; m < steps; ++m)
        {
            // The distance is measured from lowest, so that its floor and fraction hold for all
            // the offsets.
            const double rest = (lowest + (double) (4 * m) * r) - lowest;
            const double whole = std::floor (rest);
            const auto w = (long long) whole;
            // The phase is w & 3 and the place within it w >> 2. Example: w = 10 lies at place 2
            // of phase 2, and the same sample for the next three offsets, 14, 18 and 22, is at
            // places 3, 4 and 5.
            spanSteps[(size_t) m] = { (size_t) (w & 3) * phaseLength + (size_t) (w >> 2), (float) (rest - whole),
                                      reference[(size_t) (4 * m)] };
            reach = std::max (reach, w);
        }
        // The 2 is for the neighbour that interpolation needs; the 16 covers the last group of
        // four, which may read up to three offsets past the end.
        const long long span = 4 * (numOffsets - 1) + reach + 2 + 16;
        if (span > spanCapacity)
            return false;

        // start is a whole number here, as runEngine() rounds it, so this cast loses nothing.
        const long long base = (long long) lowest;
        const int perPhase = (int) (span / 4) + 2;
        for (int c = 0; c < count; ++c)
        {
            const float* frames = ring.data() + first + c;
            for (int ph = 0; ph < 4; ++ph)
            {
                float* value = spanSamples[c][0].data() + (size_t) ph * phaseLength;
                float* step = spanSamples[c][1].data() + (size_t) ph * phaseLength;
                for (int n = 0; n < perPhase; ++n)
                {
                    const long long at = base + ph + 4 * n;
                    const float a = frames[2 * (at & mask)];
                    value[n] = a;
                    // Storing the step to the next sample turns each interpolation into one
                    // multiply and one add.
                    step[n] = frames[2 * ((at + 1) & mask)] - a;
                }
            }
        }

        for (int i0 = 0; i0 < numOffsets; i0 += 4)
        {
            __m128d crossLo = _mm_setzero_pd(), crossHi = _mm_setzero_pd();
            __m128d powerLo = _mm_setzero_pd(), powerHi = _mm_setzero_pd();
            for (int m = 0; m < steps; ++m)
            {
                const auto& st = spanSteps[(size_t) m];
                const size_t part = st.start + (size_t) i0;
                const __m128 t = _mm_set1_ps (st.fraction);
                __m128 v = _mm_setzero_ps();
                for (int c = 0; c < count; ++c)
                {
                    const __m128 a = _mm_loadu_ps (spanSamples[c][0].data() + part);
                    const __m128 d = _mm_loadu_ps (spanSamples[c][1].data() + part);
                    v = _mm_add_ps (v, _mm_add_ps (a, _mm_mul_ps (d, t)));
                }
                const __m128d ref = _mm_set1_pd ((double) st.reference);
                // The sums are kept in double as in correlation(), so the four float lanes are
                // split into two pairs.
                const __m128d lo = _mm_cvtps_pd (v), hi = _mm_cvtps_pd (_mm_movehl_ps (v, v));
                crossLo = _mm_add_pd (crossLo, _mm_mul_pd (ref, lo));
                crossHi = _mm_add_pd (crossHi, _mm_mul_pd (ref, hi));
                powerLo = _mm_add_pd (powerLo, _mm_mul_pd (lo, lo));
                powerHi = _mm_add_pd (powerHi, _mm_mul_pd (hi, hi));
            }
            alignas (16) double cross[4], power[4];
            _mm_store_pd (cross, crossLo);
            _mm_store_pd (cross + 2, crossHi);
            _mm_store_pd (power, powerLo);
            _mm_store_pd (power + 2, powerHi);
            // The last group may have lanes beyond numOffsets, which are dropped. The 4 under
            // energy is the stride.
            for (int j = 0; j < 4 && i0 + j < numOffsets; ++j)
                spliceScores[(size_t) (i0 + j)] = cross[j] / std::sqrt (power[j] * energy / 4 + 1e-20);
        }
        return true;
    }

    // Moves a new grain's start so that it lines up with what the previous
    // grain would have played next.
    double spliceSearch (const Grain& previous, double start, double nominal, int g, int first, int count, double r) noexcept
    {
        const int radius = searchRadius (g);
        // The compared length is cut so that neither the old grain's continuation nor the latest
        // candidate reads past the guard: the frames left are divided by r, less 2 to spare.
        const int k = std::min ({ crossfadeLength (g), (int) ((writeCounter - previous.readPosition - guard) / r) - 2,
                                  (int) ((nominal - radius - guard) / r) - 2, (int) reference.size() - 1 });
        // Fewer than 32 samples are too short to compare, so the start stays where it was; silence
        // below does the same.
        if (k < 32)
            return start;
        double energy = 0.0;
        for (int j = 0; j < k; ++j)
        {
            const float v = channelSum (first, count, previous.readPosition + j * r);
            reference[(size_t) j] = v;
            energy += (double) v * v;
        }
        if (energy <= 1e-12)
            return start;

        int best = 0;
        // The extra 0.001 favours offset 0, so the start moves only for a match that is clearly
        // better.
        double score = correlation (start, 0, 4, k, first, count, r, energy) + 0.001;
        const bool batched = coarseCorrelations (start, radius, k, first, count, r, energy);
        for (int i = 0, o = -radius; o <= radius; ++i, o += 4)
        {
            const double s = batched ? spliceScores[(size_t) i] : correlation (start, o, 4, k, first, count, r, energy);
            if (s > score)
            {
                score = s;
                best = o;
            }
        }
        // The winner is scored again with stride 2, because the fine search below uses that stride
        // and scores of different strides do not compare.
        score = correlation (start, best, 2, k, first, count, r, energy);
        const int coarse = best;
        for (int o = coarse - 3; o <= coarse + 3; ++o)
        {
            if (o == coarse || std::abs (o) > radius)
                continue;
            const double s = correlation (start, o, 2, k, first, count, r, energy);
            if (s > score)
            {
                score = s;
                best = o;
            }
        }
        double delta = 0.0;
        // At the edge of the range one neighbour would lie outside it, so the offset stays whole.
        if (std::abs (best) < radius)
        {
            const double a = correlation (start, best - 1, 1, k, first, count, r, energy);
            const double b = correlation (start, best, 1, k, first, count, r, energy);
            const double c = correlation (start, best + 1, 1, k, first, count, r, energy);
            const double den = a - 2.0 * b + c;
            // A negative den means the three scores form a peak, and the parabola through them
            // puts its top between samples. Example: 0.90, 0.98 and 0.94 give den = -0.12 and
            // delta = 0.5 * -0.04 / -0.12 = 0.17. A nearly perfect match needs no such step.
            if (den < -1e-12 && b < 0.99999)
                delta = std::clamp (0.5 * (a - c) / den, -0.5, 0.5);
        }
        return start + best + delta;
    }

    // The rising and falling halves add up to 1: for a fade of 4 the weights are 0.04, 0.31, 0.69
    // and 0.96. The 0.5 centres the steps, which makes them symmetric.
    static double fadeWeight (int e, int fade) noexcept { return 0.5 - 0.5 * std::cos ((e + 0.5) * pi / fade); }

    // The weights of a new grain's fade, worked out once for all the grains
    // that share its length.
    void prepareFade (int fade) noexcept
    {
        // The table holds one fade length for all engines. A grain with another length, or one too
        // long for the table, gets its weights straight from fadeWeight().
        if (fade == fadeTableLength || fade > (int) fadeTable.size())
            return;
        for (int e = 0; e < fade; ++e)
            fadeTable[(size_t) e] = fadeWeight (e, fade);
        fadeTableLength = fade;
    }

    void runEngine (GrainEngine& engine, int first, int count, int g, bool correlated, double j, float* result) noexcept
    {
        const double r = ratio;
        if (--engine.countdown < 1)
        {
            int slot = -1;
            for (int s = 0; s < maxGrains && slot < 0; ++s)
                if (! engine.grains[s].active)
                    slot = s;
            // With all slots busy, the grain that has played the largest part of its length gives
            // way, as it is nearest to its end.
            if (slot < 0)
            {
                slot = 0;
                double oldest = -1.0;
                for (int s = 0; s < maxGrains; ++s)
                {
                    const double progress = (double) engine.grains[s].age / engine.grains[s].length;
                    if (progress > oldest)
                    {
                        oldest = progress;
                        slot = s;
                    }
                }
            }
            // At full jitter a draw from 0 to 1 gives a factor from 0.6 to 1.4; at zero jitter it
            // is 1.
            const double f = 1.0 + 0.8 * j * (engine.random.next() - 0.5);
            int hop, fade, length;
            double start;
            if (correlated)
            {
                hop = std::max (32, (int) (g * 0.25 * f));
                fade = std::min (std::max (16, (int) (xfadeMs * 0.001 * sampleRate)), hop);
                // The next grain comes hop samples later, just as this one begins to fade out, so
                // the two fades cross exactly while hop and fade stay the same. An 80 ms grain at
                // 48 kHz with a 10 ms crossfade has hop 960, fade 480 and length 1440.
                length = hop + fade;
                const double nominal = nominalDelay (r, length, g, true);
                start = (double) (writeCounter - roundHalfAway (nominal));
                // mostRecent still names the previous grain here and is replaced only after the
                // search. If that grain has ended, there is nothing to line up with.
                if (engine.mostRecent >= 0 && engine.grains[engine.mostRecent].active)
                    start = spliceSearch (engine.grains[engine.mostRecent], start, nominal, g, first, count, r);
            }
            else
            {
                length = std::max (64, (int) (g * f));
                const double u2 = engine.random.next();
                // A quarter of the length between starts keeps about four grains sounding. The
                // random offset added to start below keeps them from lining up into a steady
                // pattern.
                hop = std::max (16, (int) (length * 0.25 * (1.0 + 0.8 * j * (u2 - 0.5))));
                const double nominal = nominalDelay (r, length, g, false);
                const double u3 = engine.random.next();
                start = (double) (writeCounter - roundHalfAway (nominal + u3 * g * (0.25 + 0.25 * j)));
                // With half the length on either side the fades meet in the middle, which makes
                // the whole grain one smooth bell.
                fade = length / 2;
            }
            engine.grains[slot] = { true, start, 0, length, std::max (fade, 1) };
            prepareFade (std::max (fade, 1));
            engine.mostRecent = slot;
            engine.countdown = hop;
        }

        double weightSum = 0.0, powerSum = 0.0;
        const double newest = (double) (writeCounter - guard);
        SincRead reads[maxGrains];
        double weights[maxGrains];
        int numReads = 0;
        for (auto& grain : engine.grains)
        {
            if (! grain.active)
                continue;
            // The distance to the nearer end of the grain, so one fade curve serves both the start
            // and the finish.
            const int e = std::min (grain.age, grain.length - grain.age - 1);
            const double w =
                e < grain.fade ? (grain.fade == fadeTableLength ? fadeTable[(size_t) e] : fadeWeight (e, grain.fade)) : 1.0;
            // The delay was chosen for the ratio at the start of the grain. If the ratio rises
            // while it plays, the grain could run past the guard, so it is held there.
            if (grain.readPosition > newest)
                grain.readPosition = newest;
            reads[numReads] = sincAt (grain.readPosition);
            weights[numReads++] = w;
            ++grain.age;
            grain.readPosition += r;
            weightSum += w;
            powerSum += w * w;
            if (grain.age >= grain.length)
                grain.active = false;
        }

        // The grains' reads two at a time, then summed grain by grain.
        float read[maxGrains + 1][2];
        // A pair fills read[g] and read[g + 1]. An odd last grain is paired with itself, and its
        // second copy goes unused.
        for (int g = 0; g < numReads; g += 2)
            sincReadPair (reads[g], reads[g + 1 < numReads ? g + 1 : g], read[g]);
        float sums[2] = {};
        // The reads hold both channels, so first picks the side that a Wide engine plays, while
        // the result always starts at index 0.
        for (int g = 0; g < numReads; ++g)
            for (int c = 0; c < count; ++c)
                sums[c] += read[g][first + c] * (float) weights[g];
        // Aligned grains add like one waveform and are divided by the sum of their weights. Random
        // ones add in power, so the root of the squared weights is used: four even overlaps give a
        // powerSum of 1.5 and a gain of 0.77. The lower limits keep the gain from soaring when
        // little is sounding.
        const double gain = correlated ? 1.0 / std::max (weightSum, 0.05) : 0.94 / std::sqrt (std::max (powerSum, 0.0025));
        for (int c = 0; c < count; ++c)
            result[c] = (float) (sums[c] * gain);
    }

    const SincRows& table;
    std::vector<float> ring; // the shifted input, frames of two channels
    std::vector<float> dry[2], reference;
    struct SpanStep
    {
        size_t start = 0; // where in spanSamples the read of the first offset lies
        float fraction = 0.0f, reference = 0.0f;
    };
    std::vector<double> spliceScores;
    std::vector<float> spanSamples[2][2]; // per channel: samples, steps to the next; four phases each
    std::vector<SpanStep> spanSteps;
    int spanCapacity = 0;
    std::vector<double> fadeTable; // a grain's fade weights for one fade length
    int fadeTableLength = -1;
    double ratioCoef = 0.0, dryDelayCoef = 0.0, ratioCents = 0.0, ratioTarget = 1.0;
    // The ring length in frames less one; it wraps positions in ring and in dry, which have the
    // same number of frames.
    long long mask = 0;
    // Engine 0 plays Linked; engines 1 and 2 play left and right in Wide.
    GrainEngine engines[3];
    long long writeCounter = 0;
    int maxSearchRadius = 400, guard = 16;
    std::array<Biquad, aaSections> aa[2];
    double designRatio = 1.0;
    float aaAmount = 0.0f;
    double ratio = 1.0, dryDelaySmoothed = 0.0;
    float mixSmoothed = 1.0f;
    float feedbackState[2] = {};
    int filterCounter = 0;
    float xfadeMs = 10.0f;
};
} // namespace

BRIMVALE_REGISTER_MODULE (PitchShifterModule, makePitchShifterInfo)
} // namespace brimvale
