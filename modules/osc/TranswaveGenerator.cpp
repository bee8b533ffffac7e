/*
 * Turns a seed, an archetype choice and a frame choice into a finished wavetable. The seed drives
 * one random stream that draws a set of partial parameters per keyframe; each set becomes a
 * spectrum, and every frame blends the spectra of two neighbouring keyframes. Frames go one by one
 * to a callback, which turns the spectrum into cycles of several lengths by inverse FFT and levels
 * them with one gain. The order and number of draws are part of the result: an added, dropped or
 * moved draw changes the table a stored seed gives.
 */
#include "modules/osc/TranswaveModule.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace brimvale::transwave
{
struct Range
{
    float lo, hi;
};

struct IntRange
{
    // Both ends can be drawn, unlike a half-open index range.
    int lo, hi;
};

// The ranges and constants that give a family of tables its character. The rows below fill it by
// position, so the member order has to match their columns.
struct Archetype
{
    Range rolloff, evenGain, cutoff;
    float combChance;
    Range combPeriod, combDepth;
    IntRange bumps;
    Range bumpPosition, bumpWidth, bumpGain;
    // Drawn from only when the caller asks for fewer than one frame.
    Range autoFrames;
    IntRange keyframes;
    // Morph is how far later keyframes may move from the first (1 is all the way); phaseSpread is
    // the random part of each phase, in turns.
    Range morph, phaseSpread;
    int sparseCount;
    bool sweep;
    // A negative tilt is a slope in dB per octave above the cutoff; 0 selects the exponential fall
    // instead. Grit is a deviation in dB.
    float tilt, grit, gritGrowth, stretch, floor;
};

namespace
{
// clang-format off
const Archetype archetypes[12] = {
    // roll-off     even        cutoff        comb  period      depth         bumps   position      width         gain          frames        keys      morph          spread       sparse sweep tilt grit growth stretch floor
    { { 0.2f, 0.9f }, { 0.4f, 1.0f }, { 220, 512 }, 0.85f, { 2, 9 },  { 0.5f, 0.9f },  { 1, 2 }, { 0.5f, 8.0f }, { 1.2f, 2.6f }, { 6, 20 }, { 96, 200 }, { 3, 5 },   { 0.85f, 1.0f }, { 0.0f, 0.2f }, 0,  true,  0,   0,   0,   0,      0 },
    { { 2.0f, 2.5f }, { 0.6f, 1.0f }, { 24, 90 },   0.2f,  { 3, 12 }, { 0.2f, 0.5f },  { 2, 3 }, { 1.5f, 5.5f }, { 0.4f, 1.0f }, { 4, 12 }, { 96, 140 }, { 4, 7 },   { 0.5f, 0.9f },  { 0.0f, 0.3f }, 0,  true,  0,   0,   0,   0,      0 },
    { { 0.4f, 1.2f }, { 0.3f, 1.0f }, { 40, 200 },  0.1f,  { 2, 7 },  { 0.3f, 0.7f },  { 2, 3 }, { 2.0f, 7.0f }, { 0.5f, 1.6f }, { 3, 10 }, { 120, 200 }, { 5, 9 },  { 0.4f, 0.8f },  { 0.3f, 0.9f }, 14, false, 0,   0,   0,   0,      0 },
    { { 1.4f, 2.0f }, { 0.0f, 1.0f }, { 6, 20 },    0.15f, { 2, 6 },  { 0.2f, 0.5f },  { 1, 1 }, { 0.0f, 3.0f }, { 0.6f, 1.4f }, { 2, 6 },  { 96, 140 }, { 3, 4 },   { 0.15f, 0.45f }, { 0.0f, 0.2f }, 0, false, 0,   0,   0,   0,      0 },
    { { 0.7f, 2.0f }, { 0.2f, 1.0f }, { 30, 300 },  0.6f,  { 2, 14 }, { 0.3f, 0.9f },  { 1, 3 }, { 0.0f, 7.0f }, { 0.25f, 1.2f }, { 4, 18 }, { 96, 200 }, { 30, 60 }, { 1.0f, 1.0f }, { 0.2f, 0.8f }, 0,  false, 0,   0,   0,   0,      0 },
    { { 1.4f, 2.2f }, { 0.0f, 0.05f }, { 20, 160 }, 0.5f,  { 2, 10 }, { 0.3f, 0.8f },  { 1, 2 }, { 0.5f, 6.0f }, { 0.3f, 1.0f }, { 5, 16 }, { 96, 140 }, { 3, 5 },   { 0.6f, 1.0f },  { 0.0f, 0.3f }, 0,  true,  0,   0,   0,   0,      0 },
    { { 1.5f, 2.3f }, { 0.4f, 1.0f }, { 30, 200 },  1.0f,  { 2, 6 },  { 0.6f, 0.95f }, { 1, 2 }, { 1.0f, 6.5f }, { 0.3f, 0.8f }, { 4, 14 }, { 120, 200 }, { 8, 16 }, { 0.8f, 1.0f },  { 0.1f, 0.5f }, 0,  false, 0,   0,   0,   0,      0 },
    { { 0.6f, 1.2f }, { 0.5f, 1.0f }, { 8, 24 },    0.0f,  { 0, 0 },  { 0.0f, 0.0f },  { 1, 2 }, { 0.0f, 4.0f }, { 0.5f, 1.2f }, { 2, 7 },  { 96, 140 }, { 3, 5 },   { 0.2f, 0.5f },  { 0.0f, 0.15f }, 9, false, 0,   0,   0,   0,      0 },
    { { 1.0f, 1.6f }, { 0.5f, 1.0f }, { 420, 900 }, 0.1f,  { 3, 11 }, { 0.2f, 0.5f },  { 2, 2 }, { 2.0f, 8.5f }, { 1.0f, 2.2f }, { 8, 26 }, { 120, 209 }, { 4, 6 },  { 0.7f, 1.0f },  { 0.0f, 0.25f }, 0, true,  -11, 3.5f, 2.0f, 0,     0 },
    { { 1.7f, 2.3f }, { 0.3f, 1.0f }, { 260, 620 }, 0.15f, { 2, 8 },  { 0.3f, 0.7f },  { 3, 3 }, { 2.5f, 7.0f }, { 0.7f, 1.8f }, { 4, 14 }, { 96, 200 }, { 6, 8 },   { 0.5f, 0.9f },  { 0.2f, 0.7f }, 0,  false, -9,  9,   3,   0.0016f, 0 },
    { { 1.5f, 2.1f }, { 0.4f, 1.0f }, { 420, 860 }, 0.3f,  { 2, 9 },  { 0.3f, 0.8f },  { 2, 2 }, { 1.5f, 7.5f }, { 0.5f, 1.5f }, { 5, 18 }, { 120, 209 }, { 8, 12 }, { 0.7f, 1.0f },  { 0.2f, 0.6f }, 0,  false, -7,  11,  1.2f, 0,     0.006f },
    { { 1.2f, 1.7f }, { 0.6f, 1.0f }, { 200, 420 }, 0.1f,  { 3, 12 }, { 0.2f, 0.5f },  { 3, 3 }, { 1.5f, 6.0f }, { 0.35f, 0.9f }, { 6, 20 }, { 96, 174 }, { 6, 8 },  { 0.5f, 0.9f },  { 0.0f, 0.3f }, 0,  false, -13, 2.5f, 1.5f, 0,    0.01f },
};
// clang-format on

constexpr int spectrumSize = 1024;
// 2^11 = 2048 points, the length of level 0; shorter levels are picked out of the same transform.
constexpr int fftOrder = 11;
constexpr int fftSize = 1 << fftOrder;

// Takes a draw even when lo equals hi, so a fixed range still advances the stream.
float uniform (Lcg48& r, Range range) noexcept { return range.lo + (range.hi - range.lo) * r.nextFloat(); }

int wholeNumber (Lcg48& r, IntRange range) noexcept
{
    // The high half of draw * span falls in 0..span - 1 without a modulo. For { 3, 5 } the span is
    // 3, and a draw of 0x80000000 gives 1, so 4.
    const auto span = (std::uint64_t) (std::int64_t) (range.hi - range.lo + 1);
    return range.lo + (int) (((std::uint64_t) r.nextBits() * span) >> 32);
}

juce::dsp::FFT& threadFft()
{
    // Made on a thread's first use and kept, so tables built at the same time on different threads
    // share no FFT object.
    thread_local juce::dsp::FFT fft (fftOrder);
    return fft;
}
} // namespace

const Archetype& getArchetype (int index) { return archetypes[juce::jlimit (0, 11, index)]; }

// Draws one keyframe's parameters. The number of draws varies with the comb and the bump count, so
// each set shifts where the next one starts in the stream.
PartialSet makePartialSet (Lcg48& r, const Archetype& a)
{
    PartialSet p;
    p.rolloff = uniform (r, a.rolloff);
    p.evenGain = uniform (r, a.evenGain);
    p.cutoff = uniform (r, a.cutoff);
    if (a.combChance > r.nextFloat())
    {
        // The period divides inside a cosine later, so it must stay clear of 0.
        p.combPeriod = juce::jmax (2.0f, uniform (r, a.combPeriod));
        p.combDepth = uniform (r, a.combDepth);
    }
    p.bumpCount = juce::jlimit (0, 3, wholeNumber (r, a.bumps));
    for (int b = 0; b < p.bumpCount; ++b)
    {
        p.bumps[b].position = uniform (r, a.bumpPosition);
        p.bumps[b].width = uniform (r, a.bumpWidth);
        p.bumps[b].gain = uniform (r, a.bumpGain);
    }
    return p;
}

// Writes the amplitude of harmonic i to out[i]; out[0] stays 0, so there is no DC. A negative
// overridePosition keeps the first bump where it was drawn. The random stream is used only for
// sparse picking.
void renderPartialSpectrum (const PartialSet& p, std::vector<float>& out, float overridePosition, int sparseCount,
                            Lcg48* random, const Archetype& a, const std::vector<float>* grit, int harmonics)
{
    const int size = juce::jlimit (1, spectrumSize - 1, harmonics) + 1;
    out.assign ((size_t) size, 0.0f);
    for (int i = 1; i < size; ++i)
    {
        const float fi = (float) i;
        const float octaves = std::log2 (fi);
        // Stretch shifts where the envelope is read, not the partial's pitch: at 0.0016, harmonic
        // 512 is shaped as if it were about 519 but stays in bin 512.
        const float t = a.stretch > 0.0f ? fi * std::pow (1.0f + a.stretch, octaves) : fi;
        const float octavesOfT = a.stretch > 0.0f ? std::log2 (t) : octaves;
        float amp = std::pow (t, -p.rolloff);
        if (i % 2 == 0)
            amp *= p.evenGain;
        for (int b = 0; b < p.bumpCount; ++b)
        {
            // Positions are in octaves above the fundamental, so 3 is harmonic 8. Only the first
            // bump follows a sweep; the others stay put.
            const float centre = (b == 0 && overridePosition >= 0.0f) ? overridePosition : p.bumps[b].position;
            const float d = (octavesOfT - centre) / p.bumps[b].width;
            amp *= 1.0f + p.bumps[b].gain * std::exp (-d * d);
        }
        // With period 4 and depth 0.5, harmonic 4 is scaled by 1.5 and harmonic 2 by 0.5.
        if (p.combDepth > 0.0f)
            amp *= juce::jmax (0.0f,
                               1.0f + p.combDepth * std::cos (juce::MathConstants<float>::twoPi * fi / p.combPeriod));
        // Comes before the cutoff and grit, which may therefore still push a partial below the
        // floor.
        if (a.floor > 0.0f)
            amp = juce::jmax (amp, a.floor * std::pow (t, -0.55f));
        if (a.tilt < 0.0f)
        {
            // With cutoff 500 and tilt -11, harmonic 1000 lies one octave above and loses 11 dB;
            // at or below the cutoff r is 1 and nothing changes.
            const float r = juce::jmax (fi / p.cutoff, 1.0f);
            if (std::log2 (r) > 0.0f)
                amp *= std::pow (10.0f, std::log2 (r) * a.tilt / 20.0f);
        }
        else if (fi > p.cutoff)
        {
            // With cutoff 20 the fall length is 10 harmonics, so harmonic 30 keeps about 37
            // percent.
            amp *= std::exp (-(fi - p.cutoff) / (0.3f * p.cutoff + 4.0f));
        }
        if (grit != nullptr && i < (int) grit->size())
            amp *= (*grit)[(size_t) i];
        out[(size_t) i] = amp;
    }

    // Keeps a few partials, louder ones being likelier. Picks may repeat, so sparseCount is an
    // upper limit on how many survive.
    if (sparseCount > 0 && random != nullptr)
    {
        double total = 0.0;
        for (int i = 1; i < size; ++i)
            total += out[(size_t) i];
        if (total > 1e-9)
        {
            std::vector<float> picked ((size_t) size, 0.0f);
            for (int n = 0; n < sparseCount; ++n)
            {
                // Walks the running sum up to a random point of the total: amplitudes 3 and 1 give
                // total 4, where a target of 2 picks harmonic 1 and 3.5 picks harmonic 2.
                const double target = (double) random->nextBits() / 4294967296.0 * total;
                double sum = 0.0;
                for (int i = 1; i < size; ++i)
                {
                    sum += out[(size_t) i];
                    if (sum >= target)
                    {
                        picked[(size_t) i] = out[(size_t) i];
                        break;
                    }
                }
            }
            out.swap (picked);
        }
    }
}

// Renders one cycle of `size` samples without normalising it. Size should divide 2048, or the
// samples taken do not span exactly one cycle; renderCycle handles other lengths. A negative
// maxHarmonic sets no extra limit.
void buildMipCycle (const std::vector<float>& amplitudes, const std::vector<float>& phases, std::vector<float>& output,
                    int size, int maxHarmonic)
{
    const int count = (int) amplitudes.size();
    // Stays below half the cycle length, so picking every stride-th sample later cannot alias:
    // 2048 samples carry up to 1023 harmonics, 64 carry 31.
    int K = juce::jmin (juce::jlimit (1, 1023, size / 2 - 1), count - 1);
    if (maxHarmonic >= 0)
        K = juce::jmin (K, maxHarmonic);

    // Bins 0..N/2 as interleaved complex values; the real-only inverse mirrors them.
    std::vector<float> data ((size_t) fftSize * 2, 0.0f);
    for (int k = 1; k <= K; ++k)
    {
        const float a = amplitudes[(size_t) k];
        // Written this way round so that a NaN amplitude is skipped as well.
        if (! (a > 0.0f))
            continue;
        const float phi = k < (int) phases.size() ? phases[(size_t) k] : 0.0f;
        data[(size_t) (2 * k)] = a * std::cos (phi);
        // The minus sign makes each partial a cosine delayed by phi.
        data[(size_t) (2 * k + 1)] = -a * std::sin (phi);
    }
    threadFft().performRealOnlyInverseTransform (data.data());

    output.resize ((size_t) size);
    // For size 256 the stride is 8.
    const int stride = fftSize / juce::jmax (1, size);
    for (int n = 0; n < size; ++n)
        output[(size_t) n] = data[(size_t) ((n * stride) % fftSize)];
}

// Renders at the full 2048 points and resamples linearly, so any cycle length works; the harmonics
// are already limited to what that length can hold.
void renderCycle (const std::vector<float>& amplitudes, const std::vector<float>& phases, std::vector<float>& out,
                  int cycleSize)
{
    cycleSize = std::max (1, cycleSize);
    std::vector<float> x;
    buildMipCycle (amplitudes, phases, x, fftSize, juce::jlimit (1, 1023, cycleSize / 2 - 1));
    if (cycleSize == fftSize)
    {
        out = std::move (x);
        return;
    }
    out.resize ((size_t) cycleSize);
    for (int i = 0; i < cycleSize; ++i)
    {
        const double pos = (double) i * fftSize / cycleSize;
        const int k = (int) pos;
        const float fr = (float) (pos - k);
        // The index wraps, so the last samples interpolate towards the start of the cycle.
        out[(size_t) i] = (1.0f - fr) * x[(size_t) (k % fftSize)] + fr * x[(size_t) ((k + 1) % fftSize)];
    }
}

void normaliseCycle (std::vector<float>& frame)
{
    double squares = 0.0;
    float peak = 1e-9f;
    for (float v : frame)
    {
        squares += (double) v * v;
        peak = juce::jmax (peak, std::abs (v));
    }
    const float rms = (float) std::sqrt (squares / (double) juce::jmax<size_t> (1, frame.size()));
    // The smaller gain wins: RMS 0.2 and peak 0.8 allow 1.5 and about 1.21, so the peak decides.
    // The tiny offsets keep a silent frame's gain finite, and it stays silent.
    const float gain = juce::jmin (0.3f / (rms + 1e-9f), 0.97f / peak);
    for (auto& v : frame)
        v *= gain;
}

// Calls frameDone in ascending frame order on the calling thread. The magnitudes passed are a
// buffer reused for the next frame, so the callback must use or copy them before it returns.
SpectraPlan generateSpectra (std::uint64_t seed, int archetype, int frames, int harmonics, const FrameSink& frameDone)
{
    SpectraPlan plan;
    const int n = juce::jlimit (1, spectrumSize - 1, harmonics);
    Lcg48 s (seed);
    int e = archetype;
    if (e < 0 || e > 11)
    {
        // This draw moves the stream on, so a seed that draws archetype 3 gives a different table
        // from the same seed with 3 chosen outright. The drawn frame count below has the same
        // effect.
        e = wholeNumber (s, { 0, 11 });
        plan.archetypeDrawn = true;
    }
    plan.archetype = e;
    const Archetype& A = archetypes[e];

    int M = frames;
    if (M < 1)
    {
        M = (int) std::nearbyint (uniform (s, A.autoFrames));
        plan.framesDrawn = true;
    }
    M = juce::jlimit (4, 256, M);
    plan.frames = M;

    const int K = juce::jlimit (2, 64, wholeNumber (s, A.keyframes));
    plan.keyframes = K;
    const float morph = uniform (s, A.morph);
    const float spread = uniform (s, A.phaseSpread);

    std::vector<PartialSet> sets ((size_t) K);
    sets[0] = makePartialSet (s, A);
    for (int k = 1; k < K; ++k)
    {
        auto& pk = sets[(size_t) k];
        pk = makePartialSet (s, A);
        // Pulls these three values towards the first set: at morph 0.5 a roll-off of 2 against a
        // first of 1 becomes 1.5. Comb and bumps keep their own draws.
        pk.rolloff = sets[0].rolloff + (pk.rolloff - sets[0].rolloff) * morph;
        pk.evenGain = sets[0].evenGain + (pk.evenGain - sets[0].evenGain) * morph;
        pk.cutoff = sets[0].cutoff + (pk.cutoff - sets[0].cutoff) * morph;
    }

    float s0 = 0.0f, s1 = 0.0f;
    if (A.sweep)
    {
        s0 = uniform (s, A.bumpPosition);
        s1 = uniform (s, A.bumpPosition);
        const float lo = A.bumpPosition.lo, hi = A.bumpPosition.hi;
        // A sweep should travel at least 2.5 octaves. In 0.5..8, a start at 7 and end at 7.5 first
        // try 9.5, held at 8, then turn back to 4.5. A narrow range can leave less: in 1.5..5.5 a
        // start at 3.5 reaches only 2 octaves.
        if (std::abs (s1 - s0) < 2.5f)
        {
            const float d = s1 < s0 ? -1.0f : 1.0f;
            s1 = juce::jlimit (lo, hi, s0 + 2.5f * d);
            if (std::abs (s1 - s0) < 2.5f)
                s1 = juce::jlimit (lo, hi, s0 - 2.5f * d);
        }
    }

    std::vector<float> grit;
    if (A.grit > 0.0f)
    {
        grit.assign ((size_t) n + 1, 1.0f);
        // A generator of its own keeps these draws out of the main stream. The curve is made once,
        // so all frames share the same roughness.
        Lcg48 g (seed ^ 0x5EED6047u);
        for (int i = 1; i <= n; ++i)
        {
            const float f1 = g.nextFloat(), f2 = g.nextFloat();
            // Box-Muller: two uniform draws give one normally distributed value. The lower bound
            // keeps log away from 0.
            const float z = std::sqrt (-2.0f * std::log (juce::jmax (f1, 1e-7f)))
                            * std::cos (juce::MathConstants<float>::twoPi * f2);
            // The spread widens with pitch: grit 3.5 and growth 2 give 3.5 dB at harmonic 1 and
            // 9.8 dB at harmonic 512.
            const float dB =
                juce::jlimit (-22.0f, 10.0f, A.grit * z * (std::log2 ((float) i) * A.gritGrowth / 10.0f + 1.0f));
            grit[(size_t) i] = std::pow (10.0f, dB / 20.0f);
        }
    }
    const std::vector<float>* gritCurve = grit.empty() ? nullptr : &grit;

    plan.phases.assign ((size_t) n + 1, 0.0f);
    // The quadratic term staggers the partials so their crests do not pile up into one peak. All
    // frames use these phases, so a harmonic keeps its alignment from frame to frame.
    for (int k = 1; k <= n; ++k)
        plan.phases[(size_t) k] = (float) (k * k) * juce::MathConstants<float>::pi / 1024.0f
                                  + s.nextFloat() * spread * juce::MathConstants<float>::twoPi;

    // One selection stream per keyframe: the seed plus k * 977 (a 32-bit product).
    auto stateFor = [seed] (int k) { return Lcg48 (seed + (std::uint64_t) (std::int64_t) (std::int32_t) (977 * k)); };

    std::vector<std::vector<float>> keyframes;
    // Without a sweep a keyframe's spectrum is the same for every frame, so it is rendered once
    // here; a sweep moves the bump and needs a fresh render per frame.
    if (! A.sweep)
    {
        keyframes.resize ((size_t) K);
        for (int k = 0; k < K; ++k)
        {
            auto r = stateFor (k);
            renderPartialSpectrum (sets[(size_t) k], keyframes[(size_t) k], -1.0f, A.sparseCount, &r, A, gritCurve, n);
        }
    }

    std::vector<float> a, b, mag ((size_t) n + 1, 0.0f);
    for (int i = 0; i < M; ++i)
    {
        // Spreads the keyframes evenly over the table: with 5 frames and 3 keyframes, frame 1 sits
        // at 0.5, halfway between keyframes 0 and 1. With fewer frames than keyframes some
        // keyframes are passed over.
        const float x = M == 1 ? 0.0f : (float) i / (float) (M - 1) * (float) (K - 1);
        const int k0 = juce::jlimit (0, K - 1, (int) x);
        const int k1 = juce::jmin (k0 + 1, K - 1);
        const float w = juce::jlimit (0.0f, 1.0f, x - (float) k0);
        // Smoothstep: the blend eases in and out at each keyframe, so 0.25 becomes about 0.16
        // while 0.5 stays 0.5.
        const float weight = (3.0f - 2.0f * w) * w * w;

        const std::vector<float>* spectrumA;
        const std::vector<float>* spectrumB;
        if (A.sweep)
        {
            const float o = s0 + (float) i * (s1 - s0) / (float) juce::jmax (1, M - 1);
            auto ra = stateFor (k0);
            renderPartialSpectrum (sets[(size_t) k0], a, o, A.sparseCount, &ra, A, gritCurve, n);
            auto rb = stateFor (k1);
            renderPartialSpectrum (sets[(size_t) k1], b, o, A.sparseCount, &rb, A, gritCurve, n);
            spectrumA = &a;
            spectrumB = &b;
        }
        else
        {
            spectrumA = &keyframes[(size_t) k0];
            spectrumB = &keyframes[(size_t) k1];
        }

        mag[0] = 0.0f;
        for (int j = 1; j <= n; ++j)
        {
            // Blending logarithms makes the fade even in dB: halfway between 1 and 0.01 is 0.1.
            // The offset keeps log finite for partials that are 0.
            const float la = std::log ((*spectrumA)[(size_t) j] + 1e-7f);
            const float lb = std::log ((*spectrumB)[(size_t) j] + 1e-7f);
            mag[(size_t) j] = std::exp (la + (lb - la) * weight);
        }
        frameDone (i, mag, plan.phases);
    }
    return plan;
}

// Builds the whole table before returning it as const. The choices are stored as given, and
// archetypeIndex and frameCount record what was actually used.
std::shared_ptr<const TranswaveModule::Table> generateTable (std::uint32_t seed, int archetypeChoice, int framesChoice)
{
    using Table = TranswaveModule::Table;
    auto table = std::make_shared<Table>();
    table->seed = seed;
    table->archetype = archetypeChoice;
    table->frames = framesChoice;

    static constexpr int frameChoices[] = { 0, 16, 32, 64, 128, 256 };
    // Choices 1..12 name an archetype; any other value leaves it to the seed. Frame choice 0 does
    // the same for the frame count.
    const int archetype = archetypeChoice >= 1 && archetypeChoice <= 12 ? archetypeChoice - 1 : -1;
    const auto frameDone = [&table] (int i, const std::vector<float>& mag, const std::vector<float>& phases) {
        // The frame count may be drawn inside generateSpectra, so the list grows as frames arrive.
        if ((int) table->frameData.size() <= i)
            table->frameData.resize ((size_t) i + 1);
        auto& frame = table->frameData[(size_t) i];
        buildMipCycle (mag, phases, frame.levels[0], 2048);
        float peak = 1e-9f;
        double squares = 0.0;
        for (float v : frame.levels[0])
        {
            peak = juce::jmax (peak, std::abs (v));
            squares += (double) v * v;
        }
        const float rms = (float) std::sqrt (squares / (double) juce::jmax<size_t> (1, frame.levels[0].size()));
        // Measured on level 0 and applied to every level, so changing level does not change the
        // gain of the harmonics they share.
        const float gain = juce::jmin (0.97f / peak, 0.3f / (rms + 1e-9f));

        // Each level is rendered from the spectrum again, with only the harmonics its length can
        // hold.
        for (int j = 1; j < Table::numLevels; ++j)
            buildMipCycle (mag, phases, frame.levels[(size_t) j], Table::lengthOfLevel (j));
        for (auto& level : frame.levels)
            for (auto& v : level)
                v *= gain;
    };
    const auto plan = generateSpectra (seed, archetype, frameChoices[juce::jlimit (0, 5, framesChoice)],
                                       spectrumSize - 1, frameDone);
    table->archetypeIndex = plan.archetype;
    table->frameCount = plan.frames;
    return table;
}
} // namespace brimvale::transwave

std::shared_ptr<const TranswaveModule::Table> generateTranswaveTable (std::uint32_t seed, int archetypeChoice,
                                                                      int framesChoice)
{
    return brimvale::transwave::generateTable (seed, archetypeChoice, framesChoice);
}
