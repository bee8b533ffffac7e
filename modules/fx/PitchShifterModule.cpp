#include "engine/ModuleRegistry.h"
#include "modules/fx/DelayLine.h"

#include <array>
#include <cstdint>

namespace brimvale
{
using namespace fxdsp;

namespace
{
enum Param { pPitch, pFine, pGrain, pJitter, pMix, pAlgorithm, pFeedback, pStereo, pDryDelay, pXfade };

constexpr int tableRows = 1025, taps = 16, maxGrains = 8, aaSections = 4;
constexpr double aaAlphaDivisors[aaSections] = { 1.0196, 1.2026, 1.7998, 5.1258 };

// The modified Bessel function of the first kind, order 0, by its power series.
double besselI0 (double x) noexcept
{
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
    PitchShifterModule()
    {
        for (int i = 0; i < tableRows; ++i)
        {
            const double a = (double) i / 1024.0;
            double sum = 0.0;
            for (int t = 0; t < taps; ++t)
            {
                const double b = t - 7 - a;
                const double s = std::abs (b) < 1e-9 ? 1.0 : std::sin (0.94 * pi * b) / (0.94 * pi * b);
                const double window =
                    std::abs (b / 8.0) < 1.0 ? besselI0 (8.0 * std::sqrt (1.0 - (b / 8.0) * (b / 8.0))) / besselI0 (8.0) : 0.0;
                table[(size_t) i][(size_t) t] = (float) (s * window);
                sum += s * window;
            }
            for (auto& v : table[(size_t) i])
                v = (float) (v / sum);
        }
    }

    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        const int n = nextPowerOfTwo ((int) (2.2 * newSampleRate));
        mask = n - 1;
        for (int c = 0; c < 2; ++c)
        {
            shift[c].assign ((size_t) n, 0.0f);
            dry[c].assign ((size_t) n, 0.0f);
        }
        guard = 20;
        maxSearchRadius = (int) (0.02 * newSampleRate);
        reference.assign ((size_t) (8 + (int) (0.016 * newSampleRate)), 0.0f);
        const unsigned long long seeds[3] = { 388817, 388818, 388819 };
        for (int e = 0; e < 3; ++e)
            engines[e].random = Lcg48 (seeds[e]);
        reset();
    }

    void reset() override
    {
        for (int c = 0; c < 2; ++c)
        {
            std::fill (shift[c].begin(), shift[c].end(), 0.0f);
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
            e.countdown = 0;
        }
        writeCounter = (long long) shift[0].size();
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
        if (shift[0].empty())
        {
            out[0] = { input[0], input[1] };
            return;
        }
        const double sr = sampleRate;
        const double cents = std::clamp ((double) std::round (getParamValue (pPitch)) + getParamValue (pFine) / 100.0, -48.0, 48.0);
        ratio += (1.0 - std::exp (-1.0 / (0.008 * sr))) * (std::pow (2.0, cents / 12.0) - ratio);

        const int grain = std::max (64, (int) (getParamValue (pGrain) * 0.001 * sr));
        const double jitter = std::clamp (getParamValue (pJitter) / 100.0, 0.0, 1.0);
        const bool correlated = getParamValue (pAlgorithm) > 0.5f;
        const bool wide = getParamValue (pStereo) > 0.5f;
        const float fb = std::clamp (getParamValue (pFeedback) / 100.0f, 0.0f, 0.95f);
        xfadeMs = getParamValue (pXfade);

        if (++filterCounter >= 32)
        {
            filterCounter = 0;
            if (std::abs (ratio - designRatio) > 0.002 * designRatio)
                designAntiAlias (ratio);
        }

        ++writeCounter;
        const size_t i = (size_t) (writeCounter & mask);
        aaAmount += ((float) std::clamp ((ratio - 1.0) / 0.0595, 0.0, 1.0) - aaAmount) * 0.001f;
        for (int c = 0; c < 2; ++c)
        {
            const float x = fb * feedbackState[c] + input[c];
            float y = x;
            for (auto& s : aa[c])
                y = s.process (y);
            shift[c][i] = x + (y - x) * aaAmount;
            dry[c][i] = input[c];
        }

        float wet[2];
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
            feedbackState[c] = rationalTanh (wet[c]);
        }

        int e;
        double extra;
        if (correlated)
        {
            const int q = grain / 4;
            e = q + std::min (std::max (16, (int) (xfadeMs * 0.001 * sr)), q);
            extra = 0.0;
        }
        else
        {
            e = grain;
            extra = grain * 0.125;
        }
        const double latency = nominalDelay (ratio, e, grain, correlated) - e * (ratio - 1.0) * 0.5 + extra;
        dryDelaySmoothed += (1.0 - std::exp (-1.0 / (0.05 * sr))) * (latency - dryDelaySmoothed);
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
        int x = std::max ({ 16, (int) (xfadeMs * 0.001 * sampleRate), g / 8 });
        const int lower = (int) (0.004 * sampleRate);
        return x < lower ? lower : std::min (x, (int) (0.015 * sampleRate));
    }

    int searchRadius (int g) const noexcept
    {
        const int q = g / 4, lower = (int) (0.005 * sampleRate);
        return q < lower ? lower : std::min (maxSearchRadius, q);
    }

    // How far behind the write position a new grain starts so that it never
    // overtakes the writing while it plays.
    double nominalDelay (double r, int length, int g, bool correlated) const noexcept
    {
        if (correlated)
            return guard + searchRadius (g) + std::max ((r - 1.0) * length, crossfadeLength (g) * r);
        return guard + std::max ((r - 1.0) * length, 0.0);
    }

    float sincRead (int c, double p) const noexcept
    {
        const double n = std::floor (p);
        const auto& row = table[(size_t) (int) ((p - n) * 1024.0 + 0.5)];
        const long long base = (long long) n - 7;
        float sum = 0.0f;
        for (int t = 0; t < taps; ++t)
            sum += shift[c][(size_t) ((base + t) & mask)] * row[(size_t) t];
        return sum;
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
        float v = 0.0f;
        for (int c = first; c < first + count; ++c)
            v += linearRead (shift[c], p);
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
        return cross / std::sqrt (power * energy / stride + 1e-20);
    }

    // Moves a new grain's start so that it lines up with what the previous
    // grain would have played next.
    double spliceSearch (const Grain& previous, double start, double nominal, int g, int first, int count, double r) noexcept
    {
        const int radius = searchRadius (g);
        const int k = std::min ({ crossfadeLength (g), (int) ((writeCounter - previous.readPosition - guard) / r) - 2,
                                  (int) ((nominal - radius - guard) / r) - 2, (int) reference.size() - 1 });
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
        double score = correlation (start, 0, 4, k, first, count, r, energy) + 0.001;
        for (int o = -radius; o <= radius; o += 4)
        {
            const double s = correlation (start, o, 4, k, first, count, r, energy);
            if (s > score)
            {
                score = s;
                best = o;
            }
        }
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
        if (std::abs (best) < radius)
        {
            const double a = correlation (start, best - 1, 1, k, first, count, r, energy);
            const double b = correlation (start, best, 1, k, first, count, r, energy);
            const double c = correlation (start, best + 1, 1, k, first, count, r, energy);
            const double den = a - 2.0 * b + c;
            if (den < -1e-12 && b < 0.99999)
                delta = std::clamp (0.5 * (a - c) / den, -0.5, 0.5);
        }
        return start + best + delta;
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
            const double f = 1.0 + 0.8 * j * (engine.random.next() - 0.5);
            int hop, fade, length;
            double start;
            if (correlated)
            {
                hop = std::max (32, (int) (g * 0.25 * f));
                fade = std::min (std::max (16, (int) (xfadeMs * 0.001 * sampleRate)), hop);
                length = hop + fade;
                const double nominal = nominalDelay (r, length, g, true);
                start = (double) (writeCounter - roundHalfAway (nominal));
                if (engine.mostRecent >= 0 && engine.grains[engine.mostRecent].active)
                    start = spliceSearch (engine.grains[engine.mostRecent], start, nominal, g, first, count, r);
            }
            else
            {
                length = std::max (64, (int) (g * f));
                const double u2 = engine.random.next();
                hop = std::max (16, (int) (length * 0.25 * (1.0 + 0.8 * j * (u2 - 0.5))));
                const double nominal = nominalDelay (r, length, g, false);
                const double u3 = engine.random.next();
                start = (double) (writeCounter - roundHalfAway (nominal + u3 * g * (0.25 + 0.25 * j)));
                fade = length / 2;
            }
            engine.grains[slot] = { true, start, 0, length, std::max (fade, 1) };
            engine.mostRecent = slot;
            engine.countdown = hop;
        }

        float sums[2] = {};
        double weightSum = 0.0, powerSum = 0.0;
        const double newest = (double) (writeCounter - guard);
        for (auto& grain : engine.grains)
        {
            if (! grain.active)
                continue;
            const int e = std::min (grain.age, grain.length - grain.age - 1);
            const double w = e < grain.fade ? 0.5 - 0.5 * std::cos ((e + 0.5) * pi / grain.fade) : 1.0;
            if (grain.readPosition > newest)
                grain.readPosition = newest;
            for (int c = 0; c < count; ++c)
                sums[c] += sincRead (first + c, grain.readPosition) * (float) w;
            ++grain.age;
            grain.readPosition += r;
            weightSum += w;
            powerSum += w * w;
            if (grain.age >= grain.length)
                grain.active = false;
        }
        const double gain = correlated ? 1.0 / std::max (weightSum, 0.05) : 0.94 / std::sqrt (std::max (powerSum, 0.0025));
        for (int c = 0; c < count; ++c)
            result[c] = (float) (sums[c] * gain);
    }

    std::vector<std::array<float, taps>> table = std::vector<std::array<float, taps>> ((size_t) tableRows);
    std::vector<float> shift[2], dry[2], reference;
    long long mask = 0;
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
