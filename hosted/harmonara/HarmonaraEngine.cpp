/*
 * Turns a played note into samples by summing up to 63 sine partials, with the slower values
 * (envelopes, cutoff, pitch, formant lookup) worked out once per chunk. Settings enter through
 * apply and notes through noteOn and noteOff; renderChunk then advances the envelopes, derives a
 * target amplitude for each harmonic and adds the result to the caller's buffer. Phases and last
 * amplitudes carry over between chunks so that partials join without a step. prepare has to set
 * the rate before notes start, since segment lengths are counted in samples.
 */
#include "hosted/harmonara/HarmonaraEngine.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brvl_harmonara
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

const std::array<float, numHarmonics + 1>& log2Table()
{
    static const auto table = [] {
        std::array<float, numHarmonics + 1> t {};
        for (int n = 1; n <= numHarmonics; ++n)
            t[(size_t) n] = (float) std::log2 ((double) n);
        return t;
    }();
    return table;
}

const std::array<float, 2049>& sineTable()
{
    static const auto table = [] {
        std::array<float, 2049> t {};
        for (int i = 0; i <= 2048; ++i)
            t[(size_t) i] = (float) std::sin (twoPi * i / 2048.0);
        return t;
    }();
    return table;
}

float readSine (const std::array<float, 2049>& t, float phase) noexcept
{
    const float pos = phase * 2048.0f;
    const int whole = (int) pos;
    const float frac = pos - (float) whole;
    const int i = whole & 2047;
    return t[(size_t) i] + frac * (t[(size_t) i + 1] - t[(size_t) i]);
}

float fractionOf (float x) noexcept
{
    return x - std::floor (x);
}
} // namespace

//==============================================================================
void HarmonaraEnvelope::setAdsr (float attack, float decay, float sustain, float release) noexcept
{
    // Only the segment lists change here: a segment already running keeps its target and length,
    // and new values count from the next startSegment.
    segments[0] = { std::max (attack, 0.0005f), 1.0f };
    segments[1] = { std::max (decay, 0.0005f), juce::jlimit (0.0f, 1.0f, sustain) };
    segmentCount = 2;
    releaseSegments[0] = { std::max (release, 0.0005f), 0.0f };
    releaseCount = 1;
}

int HarmonaraEnvelope::lengthInSamples (float seconds) const noexcept
{
    const float samples = (float) sampleRate * seconds;
    // Times come through parameter ranges, but a huge one must not overflow.
    const int length = samples < 2.0e9f ? (int) samples : 2000000000;
    return std::max (length, 1);
}

// Leaves value alone, so the curve heads for the new target from wherever it stands; a note
// retriggered during its release rises without a jump.
void HarmonaraEnvelope::startSegment (const Segment& s) noexcept
{
    target = s.level;
    samplesLeft = segmentLength = lengthInSamples (s.time);
}

void HarmonaraEnvelope::noteOn() noexcept
{
    active = true;
    releasing = false;
    segmentIndex = 0;
    if (segmentCount > 0)
        startSegment (segments[0]);
    else
        samplesLeft = 0;
}

void HarmonaraEnvelope::noteOff() noexcept
{
    if (! active)
        return;
    releasing = true;
    segmentIndex = 0;
    if (releaseCount > 0)
        startSegment (releaseSegments[0]);
    else
        samplesLeft = 0;
}

void HarmonaraEnvelope::stop() noexcept
{
    active = false;
    releasing = false;
    segmentIndex = 0;
    value = 0.0f;
}

// Moves n samples along, across several segments if need be, and returns the value at the end.
// Once attack and decay are done, segmentIndex equals count and the value holds at the sustain
// level until noteOff. A release that ends exactly on the last sample returns 0 with active still
// set; the next call clears it.
float HarmonaraEnvelope::advance (int n) noexcept
{
    if (! active)
        return 0.0f;
    if (n <= 0)
        return value;
    const auto& list = releasing ? releaseSegments : segments;
    const int count = releasing ? releaseCount : segmentCount;
    while (segmentIndex < count)
    {
        const int step = std::min (samplesLeft, n);
        // Over a full segment the exponential covers 1 - exp(-4.6), about 99 percent of the
        // distance, and the snap to target below closes the rest. A 0.1 s segment at 44100 Hz has
        // 4410 samples and a tau near 959.
        const float tau = std::max ((float) segmentLength / 4.6f, 1.0f);
        samplesLeft -= step;
        value += (1.0f - std::exp (-(float) step / tau)) * (target - value);
        if (samplesLeft <= 0)
        {
            value = target;
            ++segmentIndex;
            if (segmentIndex < count)
                startSegment (list[(size_t) segmentIndex]);
            else
                samplesLeft = 0;
        }
        n -= step;
        if (n <= 0)
            return value;
    }
    if (releasing)
    {
        value = 0.0f;
        active = false;
    }
    return value;
}

//==============================================================================
void FormantTable::rebuild() noexcept
{
    // An entry starts at 1 and gains a bell around each band with gain, measured in octaves. A q
    // of 0.6 gives a width of 0.4 * 1.6 + 0.35 = 0.99, a q of 0.99 about 0.37.
    for (int k = 0; k < formantCurveSize; ++k)
    {
        const float x = formantLog2Low + ((float) k / (float) formantCurveSize) * formantLog2Span;
        float value = 1.0f;
        for (const auto& band : bands)
            if (band.gain > 0.0f)
            {
                const float d = (x - std::log2 (band.frequency)) / ((1.0f - band.q) * 1.6f + 0.35f);
                value += 4.0f * band.gain * std::exp (-d * d);
            }
        curve[(size_t) k] = value;
    }
    float largest = 1.0f;
    for (float v : curve)
        largest = std::max (largest, v);
    // Strong or overlapping bands scale the whole curve to a peak of 2, so one band at gain 1,
    // peaking near 5, also lowers the flat parts from 1 to about 0.4.
    if (largest > 2.0f)
        for (auto& v : curve)
            v *= 2.0f / largest;
}

// 440 Hz has a log2 of about 8.78 and falls on entry 458. The negated test sends NaN to entry 0
// too, and both ends are clamped before the cast to int.
int FormantTable::indexOf (float log2Frequency) noexcept
{
    const float position = (log2Frequency - formantLog2Low) / formantLog2Span * (float) formantCurveSize;
    if (! (position > 0.0f))
        return 0;
    return position >= (float) (formantCurveSize - 1) ? formantCurveSize - 1 : (int) position;
}

//==============================================================================
bool harmonicPassesMode (int n, int mode) noexcept
{
    // n has to be 1 or more: 0 would loop forever in mode 4. There, 12 reduces to 1 and passes,
    // while 10 stops at 5 and does not. Mode 2 keeps the fundamental along with the even
    // harmonics.
    switch (mode)
    {
        case 1: return (n & 1) != 0;
        case 2: return n == 1 || (n & 1) == 0;
        case 3: return (n & (n - 1)) == 0;
        case 4:
            while (n % 2 == 0)
                n /= 2;
            while (n % 3 == 0)
                n /= 3;
            return n == 1;
        default: return true;
    }
}

void SourceEngine::prepare (double rate) noexcept
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    for (auto* e : { &busEnvelopes[0], &busEnvelopes[1], &busEnvelopes[2], &busEnvelopes[3], &filterEnvelope,
                     &ampEnvelope, &pitchEnvelope })
        e->setSampleRate (sampleRate);
}

void SourceEngine::apply (const SourceSettings& s) noexcept
{
    level = s.level;
    detuneRatio = s.detuneRatio;
    pitchDepth = s.pitchDepth;
    pitchEnvelope.setAdsr (s.pitch.a, s.pitch.d, s.pitch.s, s.pitch.r);
    ampEnvelope.setAdsr (s.amp.a, s.amp.d, s.amp.s, s.amp.r);
    filterEnvelope.setAdsr (s.filter.a, s.filter.d, s.filter.s, s.filter.r);
    cutoff = s.cutoff;
    resonance = s.resonance;
    filterEnvAmount = s.filterEnvAmount;
    slope24 = s.slope24;
    for (int b = 0; b < numBuses; ++b)
        busEnvelopes[(size_t) b].setAdsr (s.bus[(size_t) b].a, s.bus[(size_t) b].d, s.bus[(size_t) b].s,
                                          s.bus[(size_t) b].r);
    harmonicMode = s.harmonicMode;
    levels = s.levels;
    buses = s.buses;
    levelsChanged = true;
}

void SourceEngine::noteOn (float frequency, float velocityGain) noexcept
{
    noteFrequency = frequency;
    velocity = velocityGain;
    // With the last amplitudes at zero, the first chunk ramps each partial in from silence.
    phases.fill (0.0f);
    lastAmplitudes.fill (0.0f);
    for (auto& e : busEnvelopes)
        e.noteOn();
    filterEnvelope.noteOn();
    ampEnvelope.noteOn();
    pitchEnvelope.noteOn();
}

void SourceEngine::noteOff() noexcept
{
    for (auto& e : busEnvelopes)
        e.noteOff();
    filterEnvelope.noteOff();
    ampEnvelope.noteOff();
    pitchEnvelope.noteOff();
}

void SourceEngine::reset() noexcept
{
    for (auto& e : busEnvelopes)
        e.stop();
    filterEnvelope.stop();
    ampEnvelope.stop();
    pitchEnvelope.stop();
    phases.fill (0.0f);
    lastAmplitudes.fill (0.0f);
}

// At x = 2 the shallow curve gives 1 / sqrt(17), about 0.24, and the steep one 1 / sqrt(257),
// about 0.06. The bump's d is 0 at the cutoff, where resonance 0.1 multiplies by 1.3; an octave
// higher the factor is only about 1.02.
float SourceEngine::filterGain (float x, bool slope24, float resonance) noexcept
{
    const float x2 = x * x, x4 = x2 * x2;
    float m = slope24 ? 1.0f / std::sqrt (1.0f + x4 * x4) : 1.0f / std::sqrt (1.0f + x4);
    if (resonance > 0.0f)
    {
        const float d = x - 1.0f / std::max (x, 0.000001f);
        m *= 1.0f + 3.0f * resonance / (8.0f * d * d + 1.0f);
    }
    return m;
}

void SourceEngine::renderChunk (float* out, int n, const FormantTable& formant, float vibratoRatio, float tremoloGain,
                                float filterOctaves) noexcept
{
    n = juce::jlimit (0, maxChunk, n);
    // The envelopes run before the early returns below, so they keep time even in chunks that add
    // no sound. Each yields its value at the chunk's end.
    const float a = ampEnvelope.advance (n);
    const float p = pitchEnvelope.advance (n);
    const float f = filterEnvelope.advance (n);
    // Amount 1 with a full envelope opens the filter by six octaves. A 4000 Hz cutoff with amount
    // 0.5 and f at 1 would reach 32000 Hz and is held at 20000.
    const float fc = juce::jlimit (20.0f, 20000.0f, cutoff * std::exp2 (f * filterEnvAmount * 6.0f + filterOctaves));

    float busValue[numBuses];
    for (int b = 0; b < numBuses; ++b)
        busValue[b] = busEnvelopes[(size_t) b].advance (n);

    if ((! ampEnvelope.active && a <= 0.0f) || n == 0)
        return;

    const float f0 = noteFrequency * detuneRatio * vibratoRatio * std::exp2 (p * pitchDepth / 12.0f) * bendRatio;
    if (! std::isfinite (f0))
    {
        // Nothing sensible can be heard; the phases must not carry the fault on.
        phases.fill (0.0f);
        return;
    }
    const float l = std::log2 (std::max (f0, 1.0f));

    if (levelsChanged)
    {
        levelSum = 0.0f;
        for (int h = 1; h <= numHarmonics; ++h)
            if (harmonicPassesMode (h, harmonicMode))
                levelSum += levels[(size_t) h - 1];
        levelsChanged = false;
    }
    // Dividing by the sum evens out loudness between drawings; the floor of 0.25 limits the boost
    // for faint ones to a factor of 4.
    const float gain = a * level * tremoloGain * velocity / std::max (levelSum, 0.25f);

    const auto& logs = log2Table();
    const auto& sines = sineTable();
    // Kept in double because the rotation for each harmonic is built from the one before, and
    // rounding would add up along the chain.
    const double w = twoPi * (double) f0 / sampleRate;
    const double cw = std::cos (w), sw = std::sin (w);
    double rc = 1.0, rs = 0.0;

    // At most 63 partials are gathered and padding brings them to 64, so the arrays suffice. The
    // aligned loads below need the 16-byte alignment.
    alignas (16) float amp[64], inc[64], sv[64], cv[64], rcos[64], rsin[64];
    int members = 0;
    const float nyquistLimit = (float) (0.45 * sampleRate);
    const float invN = 1.0f / (float) n;
    const double phaseScale = (double) n / sampleRate;

    for (int h = 1; h <= numHarmonics; ++h)
    {
        // (cos hw, sin hw) from the previous harmonic's by one complex step.
        const double nc = rc * cw - rs * sw;
        rs = rc * sw + rs * cw;
        rc = nc;

        const size_t i = (size_t) h - 1;
        const float fn = (float) h * f0;
        const float drawn = harmonicPassesMode (h, harmonicMode) ? busValue[buses[i] & 3] * levels[i] : 0.0f;
        float t = 0.0f;
        // At 44100 Hz the limit is 19845 Hz: for a 440 Hz note harmonic 45 (19800 Hz) sounds and
        // 46 does not. A partial that crosses the limit gets t = 0 and fades out over one chunk.
        if (fn < nyquistLimit && drawn > 0.0f)
        {
            const int k = FormantTable::indexOf (l + logs[(size_t) h]);
            t = drawn * filterGain (fn / fc, slope24, resonance) * formant.curve[(size_t) k] * gain;
        }
        const float start = lastAmplitudes[i];
        if (start > 0.0000001f || t > 0.0000001f)
        {
            const float phase = phases[i];
            amp[members] = start;
            inc[members] = (t - start) * invN;
            sv[members] = readSine (sines, phase);
            cv[members] = readSine (sines, fractionOf (phase + 0.25f));
            rcos[members] = (float) rc;
            rsin[members] = (float) rs;
            ++members;
        }
        lastAmplitudes[i] = t;
        const double advanced = (double) phases[i] + (double) fn * phaseScale;
        // Silent partials advance too, so one that returns is at its proper place in the cycle.
        // Starting the oscillators afresh from this phase keeps their rounding error from building
        // up beyond one chunk.
        phases[i] = (float) (advanced - std::floor (advanced));
    }
    if (members == 0)
        return;

    // Silent members fill the last group of four.
    while ((members & 3) != 0)
    {
        amp[members] = inc[members] = sv[members] = rsin[members] = 0.0f;
        cv[members] = rcos[members] = 1.0f;
        ++members;
    }

#if defined(__SSE2__)
    __m128 acc[maxChunk];
    for (int s = 0; s < n; ++s)
        acc[s] = _mm_setzero_ps();
    for (int g = 0; g < members; g += 4)
    {
        __m128 va = _mm_load_ps (amp + g), vi = _mm_load_ps (inc + g);
        __m128 vs = _mm_load_ps (sv + g), vc = _mm_load_ps (cv + g);
        const __m128 rc4 = _mm_load_ps (rcos + g), rs4 = _mm_load_ps (rsin + g);
        for (int s = 0; s < n; ++s)
        {
            // Rotates (sine, cosine) of four partials by one sample. The new sine waits in ns
            // because the cosine update still needs the old one.
            acc[s] = _mm_add_ps (acc[s], _mm_mul_ps (va, vs));
            const __m128 ns = _mm_add_ps (_mm_mul_ps (rc4, vs), _mm_mul_ps (rs4, vc));
            vc = _mm_sub_ps (_mm_mul_ps (rc4, vc), _mm_mul_ps (rs4, vs));
            vs = ns;
            va = _mm_add_ps (va, vi);
        }
    }
    for (int s = 0; s < n; ++s)
    {
        alignas (16) float lanes[4];
        _mm_store_ps (lanes, acc[s]);
        out[s] += (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    }
#else
    float acc[maxChunk][4] = {};
    for (int g = 0; g < members; g += 4)
        for (int lane = 0; lane < 4; ++lane)
        {
            float va = amp[g + lane], vs = sv[g + lane], vc = cv[g + lane];
            const float c4 = rcos[g + lane], s4 = rsin[g + lane], vi = inc[g + lane];
            for (int s = 0; s < n; ++s)
            {
                acc[s][lane] += va * vs;
                const float ns = c4 * vs + s4 * vc;
                vc = c4 * vc - s4 * vs;
                vs = ns;
                va += vi;
            }
        }
    for (int s = 0; s < n; ++s)
        out[s] += (acc[s][0] + acc[s][1]) + (acc[s][2] + acc[s][3]);
#endif
}
} // namespace brvl_harmonara
