/*
 * Builds a chord wavetable from a seed and a few settings. It picks a chord and a number of keys,
 * draws one sparse harmonic spectrum per key, blends the keys over the frames, applies a morph
 * over the steps and turns each result into band-limited cycles by inverse FFT. All random choices
 * come from generators started from the seed, so equal arguments give equal tables. The order and
 * number of draws are therefore part of the sound: an added, dropped or moved draw changes what
 * existing seeds produce.
 */
#include "modules/osc/ChordWavetableModule.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

using brimvale::Lcg48;
using Table = ChordWavetableModule::Table;

namespace
{
// Notes are semitones within one octave, so a ninth is stored as 2, and just the first count
// entries are valid. Saw and Square have no notes; makeChordSpectrum handles them by row number.
struct ChordRow
{
    const char* name;
    int notes[6];
    int count;
};

const ChordRow chordRows[10] = {
    { "Minor 9", { 0, 3, 7, 10, 2 }, 5 }, { "Minor 7", { 0, 3, 7, 10 }, 4 }, { "Minor", { 0, 3, 7 }, 3 },
    { "Major 9", { 0, 4, 7, 11, 2 }, 5 }, { "Major 7", { 0, 4, 7, 11 }, 4 }, { "Sus 2", { 0, 2, 7 }, 3 },
    { "Sus 4", { 0, 5, 7, 10 }, 4 },      { "Power", { 0, 7 }, 2 },          { "Saw", {}, 0 },
    { "Square", {}, 0 },
};

constexpr float twoPi = 6.28318530717958647692f;

// Takes one draw and walks along the weights until it is used up. With weights 0.6, 0.1, 0.1, 0.1,
// 0.1 a draw of 0.65 leaves 0.05 after the first and goes below zero at index 1. The last return
// catches rounding leftovers.
int pickWeighted (Lcg48& rng, const float* weights, int count)
{
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
        sum += weights[i];
    float r = rng.nextFloat() * sum;
    for (int i = 0; i < count; ++i)
    {
        r -= weights[i];
        if (r <= 0.0f)
            return i;
    }
    return count - 1;
}

float chordDistance (float pc, const ChordRow& row)
{
    float best = 12.0f;
    for (int i = 0; i < row.count; ++i)
    {
        const float d = std::abs (pc - (float) row.notes[i]);
        // Distance runs round the octave: 11.9 is 0.1 away from note 0, not 11.9.
        best = std::min (best, std::min (d, 12.0f - d));
    }
    return best;
}

int nearestChordNote (float pc, const ChordRow& row)
{
    float best = 99.0f;
    int index = 0;
    for (int i = 0; i < row.count; ++i)
    {
        const float d = std::abs (pc - (float) row.notes[i]);
        const float dist = std::min (d, 12.0f - d);
        // The strict comparison gives a tie to the note listed first.
        if (dist < best)
        {
            best = dist;
            index = i;
        }
    }
    return index;
}

float smoothStep (float x)
{
    const float c = juce::jlimit (0.0f, 1.0f, x);
    return (3.0f - 2.0f * c) * c * c;
}

float gaussianDraw (Lcg48& rng)
{
    const float u1 = rng.nextFloat();
    const float u2 = rng.nextFloat();
    // Box-Muller transform from two uniform draws to one normal value; the floor keeps the
    // logarithm finite when the first draw is zero.
    return std::sqrt (-2.0f * std::log (std::max (u1, 0.0000001f))) * std::cos (twoPi * u2);
}

bool isPowerOfTwo (int x) { return x > 0 && (x & (x - 1)) == 0; }

std::vector<float> makeChordSpectrum (Lcg48& rng, int rowIndex, int H, float T, float d)
{
    std::vector<float> amp ((size_t) H + 1, 0.0f);
    const auto& row = chordRows[rowIndex];

    if (rowIndex == 8 || rowIndex == 9)
    {
        const float u = rng.nextFloat();
        // The slope varies between k^-0.9 and k^-1.15, around the 1/k of a plain saw or square.
        const float e = -(0.25f * u + 0.9f);
        for (int k = 1; k <= H; ++k)
            if (rowIndex == 8 || (k % 2) == 1)
                amp[(size_t) k] = std::pow ((float) k, e);
        return amp;
    }

    static const float rootWeights[] = { 0.6f, 0.1f, 0.1f, 0.1f, 0.1f };
    static const int rootMultiples[] = { 1, 2, 3, 4, 6 };
    // The harmonic that serves as the root and as the 0 dB reference for the rest.
    const int o = rootMultiples[pickWeighted (rng, rootWeights, 5)];

    float offset[6];
    // Six offsets in dB are drawn whatever the chord size, so the number of draws here does not
    // depend on the chord. The first is 0 to 3 dB, the others -5 to 3 dB.
    for (int i = 0; i < 6; ++i)
    {
        const float u = rng.nextFloat();
        offset[i] = i == 0 ? std::max (0.0f, 8.0f * u - 5.0f) : 8.0f * u - 5.0f;
    }

    const float v = rng.nextFloat();
    // Up to this harmonic the spectrum is dense. The base runs from 16 at H = 48 to 64 at H = 200,
    // then varies by 30 % either way.
    const float R = (16.0f + (float) (H - 48) * 48.0f / 152.0f) * (0.6f * v + 0.7f);

    if (o > H)
        return amp;

    for (int k = o; k <= H; ++k)
    {
        // Pitch class of harmonic k relative to harmonic 1: k = 3 gives 19.02 semitones, so 7.02,
        // a fifth.
        const float pc = std::fmod (12.0f * std::log2 ((float) k), 12.0f);
        const float e = chordDistance (pc, row);
        // Higher harmonics lie closer together, about 0.43 semitones apart at 40, so a tighter
        // window stops neighbours from both passing as one note. The root multiples have pitch
        // class 0 or 7.02, which every chord row contains, so the root itself always passes.
        if (k > 40 ? e > 0.21f : e > 0.33f)
            continue;

        if (k != o)
        {
            // With d = 0.5 a harmonic up to R is kept with a chance of 0.775; 60 above R the
            // chance is about 0.06.
            const float P = R >= (float) k ? 0.55f + 0.45f * d : std::exp (-((float) k - R) / 60.0f) * (0.35f * d);
            if (rng.nextFloat() > P)
                continue;
        }

        // Level in dB: T is the fall per octave above the root. The random draw is also taken for
        // the root, whose level is then replaced by 0 dB.
        float A = -T * std::log2 ((float) k / (float) o) + offset[nearestChordNote (pc, row)] + 2.0f * gaussianDraw (rng);
        if (k == o)
        {
            A = 0.0f;
        }
        else
        {
            // Mistuned harmonics are turned down: harmonic 5 is 0.14 semitones off a major third
            // and loses about 2.5 dB.
            A -= 18.0f * e;
            if (k % o == 0 && isPowerOfTwo (k / o))
                A += 2.0f;
        }
        // The cap at 0 dB keeps every harmonic at or below the root.
        amp[(size_t) k] = std::pow (10.0f, std::min (A, 0.0f) / 20.0f);
    }
    return amp;
}

// One cycle of n samples holding harmonics 1..maxHarmonic of (a, phi).
void synthesizeCycle (const float* a, const float* phi, float* out, int n, int maxHarmonic)
{
    constexpr int size = 2048;
    thread_local juce::dsp::FFT fft (11);
    // Kept per thread, so repeated calls need no new buffers and tables can be built on several
    // threads at once.
    thread_local std::vector<juce::dsp::Complex<float>> bins ((size_t) size), time ((size_t) size);

    std::fill (bins.begin(), bins.end(), juce::dsp::Complex<float>());
    // Stopping at 1023 leaves the DC bin and the middle bin 1024 empty.
    const int K = std::min (maxHarmonic, 1023);
    for (int b = 1; b <= K; ++b)
    {
        if (a[b] > 0.0f)
        {
            const juce::dsp::Complex<float> x (a[b] * std::cos (phi[b]), -a[b] * std::sin (phi[b]));
            bins[(size_t) b] = x;
            // The mirrored conjugate makes the output real; each pair becomes a cosine delayed by
            // phi.
            bins[(size_t) (size - b)] = std::conj (x);
        }
    }
    // The library's inverse includes the 1/2048 the levels are defined with.
    fft.perform (bins.data(), time.data(), true);

    // Shorter cycles take every stride-th sample, so n must divide 2048 and maxHarmonic must stay
    // below n / 2, or the dropped samples would cause aliasing.
    const int stride = size / n;
    for (int t = 0; t < n; ++t)
        out[t] = time[(size_t) (t * stride)].real();
}
} // namespace

float chordFrameGain (const float* cycle)
{
    float peak = 0.0f, sumSq = 0.0f;
    for (int t = 0; t < 2048; ++t)
    {
        peak = std::max (peak, std::abs (cycle[t]));
        sumSq += cycle[t] * cycle[t];
    }
    peak = std::max (peak, 0.000000001f);
    const float rms = std::sqrt (sumSq / 2048.0f);
    // The stricter of a 0.97 peak and a 0.3 RMS wins. A sine of peak 1 gets about 0.42 from the
    // RMS rule, while a spiky cycle is held by its peak. The small floors prevent division by zero
    // on silence.
    return std::min (0.97f / peak, 0.3f / (rms + 0.000000001f));
}

const juce::StringArray& ChordWavetableModule::getChordNames()
{
    // The order must be that of chordRows shifted by one, because buildChordTable uses the chord
    // index minus 1 as the row.
    static const juce::StringArray names { "Auto",    "Minor 9", "Minor 7", "Minor", "Major 9", "Major 7",
                                           "Sus 2",   "Sus 4",   "Power",   "Saw",   "Square" };
    return names;
}

std::shared_ptr<const Table> buildChordTable (std::uint32_t seed, int chord, int keys, int morphType, int bright,
                                              int density)
{
    const std::uint32_t h = (seed * 0x9E3779B1u) ^ (seed >> 15) ^ 0xC0B5u;
    Lcg48 rng (h);

    int row;
    if (chord - 1 >= 0 && chord - 1 <= 9)
    {
        row = chord - 1;
    }
    else
    {
        // Auto picks among the eight chords; Saw and Square have weight zero. This costs a draw
        // that a fixed chord does not, so the same seed sounds different when the chosen chord is
        // set by hand.
        static const float weights[] = { 1, 1, 1, 1, 1, 1, 1, 1, 0, 0 };
        row = pickWeighted (rng, weights, 10);
    }

    static const int keyCounts[] = { 0, 1, 2, 3, 4, 6 };
    int keyCount = keyCounts[juce::jlimit (0, 5, keys)];
    if (keyCount == 0)
    {
        static const float weights[] = { 1, 1, 1, 1 };
        keyCount = pickWeighted (rng, weights, 4) + 1;
    }
    if (row == 8 || row == 9)
        keyCount = 1;

    const float b = juce::jlimit (0.0f, 1.0f, (float) bright / 100.0f);
    const float d = juce::jlimit (0.05f, 1.0f, (float) density / 100.0f);
    // Brightness raises the top harmonic from 48 to 200 and eases the slope from 12 to 3 dB per
    // octave; at 50 that is 124 and 7.5 dB.
    const int H = (int) std::nearbyint (48.0f + 152.0f * b);
    const float T = 12.0f - 9.0f * b;

    std::vector<std::vector<float>> spectra;
    for (int i = 0; i < keyCount; ++i)
    {
        auto s = makeChordSpectrum (rng, row, H, T, d);
        s.resize (1024, 0.0f);
        spectra.push_back (std::move (s));
    }

    std::vector<float> phases (1024, 0.0f);
    const float r1 = rng.nextFloat();
    // Drawn before the branch, so both paths use it up.
    const std::uint32_t r2Bits = rng.nextBits();
    if (r1 < 0.6f)
    {
        const float constant = (r2Bits & (1u << 30)) != 0 ? juce::MathConstants<float>::pi : 0.0f;
        for (int k = 1; k < 1024; ++k)
            phases[(size_t) k] = constant;
    }
    else
    {
        for (int k = 1; k < 1024; ++k)
            phases[(size_t) k] = twoPi * rng.nextFloat();
    }

    // A generator of its own keeps the morph values independent of how many draws the chord
    // needed. Each harmonic gets four values.
    Lcg48 morphRng (seed ^ 0x0C0B0A55u);
    std::vector<float> morphValues (1024 * 4);
    for (auto& m : morphValues)
        m = morphRng.nextFloat();

    auto table = std::make_shared<Table>();
    table->frameCount = keyCount == 1 ? 1 : 16;
    table->stepCount = morphType == 0 ? 1 : 9;
    table->samples.assign ((size_t) (table->frameCount * table->stepCount * Table::blockSize), 0.0f);
    table->seed = seed;
    table->chordRow = row;
    table->keyCount = keyCount;
    table->chord = chord;
    table->keys = keys;
    table->morphType = morphType;
    table->bright = bright;
    table->density = density;
    // Counts the first key's harmonics above -80 dB, not those of the other keys.
    for (int k = 1; k < 1024; ++k)
        if (spectra[0][(size_t) k] > 0.0001f)
            ++table->partialCount;

    std::vector<float> E (1024, 0.0f), amp (1024, 0.0f), phi (1024, 0.0f), cycle (2048);
    for (int n = 0; n < table->frameCount; ++n)
    {
        // Position among the keys. With four keys, frame 7 gives p = 1.4, so it blends keys 1 and
        // 2 with a smoothed weight of 0.352. The last frame lands on the last key, where i1 is
        // clamped to i0.
        const float p = keyCount == 1 ? 0.0f : ((float) n / 15.0f) * (float) (keyCount - 1);
        const int i0 = juce::jlimit (0, keyCount - 1, (int) p);
        const int i1 = std::min (i0 + 1, keyCount - 1);
        const float w = smoothStep (p - (float) i0);
        for (int k = 1; k < 1024; ++k)
            E[(size_t) k] = (1.0f - w) * spectra[(size_t) i0][(size_t) k] + w * spectra[(size_t) i1][(size_t) k];

        float gain = 1.0f;
        for (int j = 0; j < table->stepCount; ++j)
        {
            const float x = table->stepCount == 1 ? 0.0f : (float) j / 8.0f;
            for (int k = 1; k < 1024; ++k)
            {
                float a = E[(size_t) k];
                float ph = phases[(size_t) k];
                const float kf = (float) k;
                switch (morphType)
                {
                    case 1:
                    {
                        // The random gains fade in over the first half of the morph. q walks
                        // through the four values: x = 0.5 gives q = 1.5, halfway between the
                        // second and third.
                        const float m = std::min (2.0f * x, 1.0f);
                        const float q = 3.0f * x;
                        const int i = juce::jlimit (0, 2, (int) q);
                        const float s = smoothStep (q - (float) i);
                        const float* mv = &morphValues[(size_t) k * 4];
                        const float v = mv[i] + s * (mv[i + 1] - mv[i]);
                        a *= 2.2f * v * v * m + (1.0f - m);
                        break;
                    }
                    case 2:
                    {
                        // A low-pass whose corner falls from harmonic 362 to 1; a harmonic at the
                        // corner is halved.
                        const float c = std::exp2 ((1.0f - x) * 8.5f);
                        const float y = kf / std::max (c, 1.0f);
                        a *= 1.0f / (y * y * y * y + 1.0f);
                        break;
                    }
                    case 3:
                        // At x = 0 the corner would be harmonic 1 and halve it, so the first step
                        // skips the high-pass.
                        if (x > 0.0f)
                        {
                            const float c = std::exp2 (6.5f * x);
                            const float y = kf / c;
                            const float y4 = y * y * y * y;
                            a *= y4 / (y4 + 1.0f);
                        }
                        break;
                    // A phase growing with k squared delays higher harmonics more, without
                    // changing their levels: at x = 1 harmonic 12 is delayed by half a cycle.
                    case 4: ph += kf * kf * (twoPi * x) / 48.0f; break;
                    default: break;
                }
                amp[(size_t) k] = a;
                phi[(size_t) k] = ph;
            }

            // Steps lie next to each other within a frame, and each block holds all band levels.
            float* dest = table->samples.data() + (size_t) (n * table->stepCount + j) * Table::blockSize;
            for (int L = 0; L < Table::numLevels; ++L)
            {
                const int size = Table::levelSize[L];
                synthesizeCycle (amp.data(), phi.data(), cycle.data(), size, Table::levelHarmonics[L]);
                // Measured on the largest level of the first step and reused for the rest of the
                // frame, so morphing and band switching keep their relative loudness. It needs L
                // and j to start at zero, and a first level of 2048 samples.
                if (L == 0 && j == 0)
                    gain = chordFrameGain (cycle.data());
                float* level = dest + Table::levelOffset[L];
                // A morph can raise peaks above those the gain was measured on, so samples are
                // limited to 1.5.
                for (int t = 0; t < size; ++t)
                    level[t] = juce::jlimit (-1.5f, 1.5f, gain * cycle[(size_t) t]);
            }
        }
    }
    return table;
}
