/*
 * Stereo audio is processed in place by one of seventeen effect units that createEffect builds
 * from a type number. prepare stores the sample rate and sizes the delay lines, reset empties them
 * and the filters, setParams cleans the five values and the tempo, and process turns these into
 * rates, gains and cutoffs before its sample loop. Phases, filter memories, feedback samples and
 * line contents live in the unit and carry over from block to block, so one unit serves one stereo
 * stream. Units built on delay lines leave the audio untouched until prepare has run. The tempo
 * shapes the sound in SequenceDelay, RandomFilter and AutoPan.
 */
#include "hosted/gullwind/engine/Effects.h"

#include <algorithm>
#include <cmath>

namespace brvl_gullwind::gwnd
{
namespace
{
constexpr float pi = 3.14159265358979f;
constexpr float twoPi = 2.0f * pi;

// Phases count cycles, not radians. The wrap keeps them below 1 so that float precision does not
// fade over a long run, and floor also handles a step of more than one cycle: 2.25 becomes 0.25.
void advance (float& phase, double hz, double sampleRate) noexcept
{
    phase += (float) (hz / sampleRate);
    if (phase >= 1.0f)
        phase -= std::floor (phase);
}

float msToSamples (double ms, double sampleRate) noexcept { return (float) (ms * sampleRate / 1000.0); }

// An SVF set inline with g and k worked out here (no 10 Hz floor).
void setInline (SvfState& s, double hz, double k, double sampleRate) noexcept
{
    // The tangent maps the wanted frequency onto the filter's g. It grows without bound as hz
    // nears half the sample rate, so callers cap hz at 0.45 of the rate first.
    s.setCoefficients (std::tan (pi * (float) (hz / sampleRate)), (float) k);
}

double clampedCutoff (double hz, double sampleRate) noexcept
{
    // A NaN fails the comparison and yields 10 Hz, so a bad modulation value cannot reach the
    // tangent.
    return hz >= 10.0 ? std::min (hz, 0.45 * sampleRate) : 10.0;
}
} // namespace

void Effect::setParams (const float* values, double bpm) noexcept
{
    // The finite test comes first because std::clamp hands a NaN straight back, and a NaN that
    // enters a feedback path or filter memory stays there until reset.
    for (int i = 0; i < 5; ++i)
        params[i] = std::isfinite (values[i]) ? std::clamp (values[i], 0.0f, 1.0f) : 0.0f;
    tempo = std::isfinite (bpm) && bpm > 0.0 ? bpm : 120.0;
}

//==============================================================================
void DelayLine::prepare (double seconds, double sampleRate)
{
    // The four extra samples match the margin that read keeps when it limits the delay, so the
    // full requested time stays reachable. For 0.06 s at 44100 Hz, 2646 + 4 = 2650 samples round
    // up to a line of 4096.
    const auto wanted = 4 + (long long) std::floor (seconds * sampleRate);
    int size = 1;
    while (size < wanted)
        size <<= 1;
    buffer.assign ((size_t) size, 0.0f);
    write = 0;
    // With a power-of-two size, masking an index equals taking it modulo the size, which is what
    // push and read rely on to wrap.
    mask = size - 1;
}

void DelayLine::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    write = 0;
}

float DelayLine::read (double delaySamples) const noexcept
{
    if (buffer.empty())
        return 0.0f;
    // A delay below zero becomes the newest sample, one that is too long becomes size - 4, and one
    // that is not finite becomes 0, so modulation may overshoot without reading outside the line.
    const double d = std::isfinite (delaySamples) ? std::clamp (delaySamples, 0.0, (double) buffer.size() - 4.0) : 0.0;
    // write points at the next free slot, so write - 1 is the newest sample. A delay of 2.25 with
    // write at 10 gives position 6.75: slots 6 and 7 are blended with f = 0.75.
    const double position = (double) (write - 1) - d;
    const auto i = (int) std::floor (position);
    const auto f = (float) (position - i);
    // The index can be negative just after write wraps; the mask folds -1 onto the last slot.
    const float a = buffer[(size_t) (i & mask)];
    const float b = buffer[(size_t) ((i + 1) & mask)];
    return a + (b - a) * f;
}

//==============================================================================
void Phaser::reset()
{
    for (auto& channel : allpass)
        std::fill (std::begin (channel), std::end (channel), 0.0f);
    lastOut[0] = lastOut[1] = 0.0f;
}

void Phaser::process (float* left, float* right, int n) noexcept
{
    const float rate = 0.02f * std::pow (400.0f, params[0]);
    const float centre = 120.0f * std::pow (40.0f, params[2]);
    // The middle of the control means no feedback; the ends give -0.85 and +0.85, short of the
    // unity gain at which the loop would stop decaying.
    const float feedback = (2.0f * params[3] - 1.0f) * 0.85f;
    const float depth = params[1];
    float* channels[2] = { left, right };
    for (int i = 0; i < n; ++i)
    {
        advance (phase, rate, sampleRate);
        for (int ch = 0; ch < 2; ++ch)
        {
            const float p = ch == 0 ? phase : phase + 0.5f * params[4];
            // The raised cosine minus 0.5 runs from -0.5 to 0.5, so at full depth the cutoff moves
            // 2.5 octaves either side of the centre.
            float cutoff = centre * std::pow (2.0f, ((0.5f - 0.5f * std::cos (twoPi * p)) - 0.5f) * depth * 5.0f);
            cutoff = std::clamp (cutoff, 40.0f, 0.4f * (float) sampleRate);
            const float t = std::tan (pi * cutoff / (float) sampleRate);
            // Coefficient of a first-order allpass. The cutoff limits above keep t positive, so a
            // stays between -1 and 1 and the stages remain stable.
            const float a = (t - 1.0f) / (t + 1.0f);
            const float x = channels[ch][i];
            float u = x + feedback * lastOut[ch];
            // Eight stages in series, each with a single memory value. They shift phase without
            // changing level; the notches appear when the result is averaged with the dry input
            // below.
            for (auto& s : allpass[ch])
            {
                const float y = a * u + s;
                s = u - a * y;
                u = y;
            }
            lastOut[ch] = u;
            channels[ch][i] = (u + x) * 0.5f;
        }
    }
}

//==============================================================================
void ChorusBase::prepare (double newSampleRate)
{
    Effect::prepare (newSampleRate);
    // 60 ms covers the longest read of the derived units: 8 + 24 = 32 ms in Chorus, and a little
    // over 15 ms in Ensemble.
    for (auto& line : lines)
        line.prepare (0.06, sampleRate);
}

void ChorusBase::reset()
{
    for (auto& line : lines)
        line.clear();
    lastWet[0] = lastWet[1] = 0.0f;
    for (auto& f : filters)
        f.clear();
}

void Chorus::process (float* left, float* right, int n) noexcept
{
    // push writes to the buffer without a check, so an unprepared, empty line must not get that
    // far.
    if (lines[0].size() == 0)
        return;
    const float rate = 0.03f * std::pow (200.0f, params[0]);
    float depthMs = 0.0f, baseMs = 0.0f, feedback = 0.0f;
    if (mode == 2)
    {
        depthMs = 4.0f * params[1];
        baseMs = 0.3f + 6.0f * params[2];
        // The flanger's feedback is bipolar, from -0.92 to 0.92, whereas the other two modes use 0
        // to 0.6.
        feedback = (2.0f * params[3] - 1.0f) * 0.92f;
    }
    else
    {
        depthMs = 8.0f * params[1];
        feedback = 0.6f * params[3];
        // Mode 1 has a fixed 7 ms base because params[2] sets its split frequency instead, from
        // 120 to 3000 Hz.
        baseMs = mode == 0 ? 2.0f + 22.0f * params[2] : 7.0f;
        if (mode == 1)
            for (int ch = 0; ch < 2; ++ch)
                filters[ch].setup (120.0f * std::pow (25.0f, params[2]), 0.6f, sampleRate);
    }
    for (int i = 0; i < n; ++i)
    {
        advance (phase, rate, sampleRate);
        const float mL = 0.5f + 0.5f * std::sin (twoPi * phase);
        // params[4] shifts the right sweep by up to half a cycle; at 1 one side is at its longest
        // delay while the other is at its shortest.
        const float mR = 0.5f + 0.5f * std::sin (twoPi * (phase + 0.5f * params[4]));
        const float L = left[i], R = right[i];
        float feedL = L, feedR = R, lowL = 0.0f, lowR = 0.0f;
        if (mode == 1)
        {
            lowL = filters[0].tick (L).low;
            lowR = filters[1].tick (R).low;
            // Subtracting the low band leaves its exact complement, so low plus remainder adds
            // back up to the input. Only the remainder enters the delay, which keeps the bass free
            // of modulation.
            feedL = L - lowL;
            feedR = R - lowR;
        }
        // The push comes before the read, so a delay of 0 would return this very sample; the
        // feedback is the wet value of the previous sample.
        lines[0].push (feedL + feedback * lastWet[0]);
        lines[1].push (feedR + feedback * lastWet[1]);
        const float wetL = lines[0].read (msToSamples (mL * depthMs + baseMs, sampleRate));
        const float wetR = lines[1].read (msToSamples (mR * depthMs + baseMs, sampleRate));
        lastWet[0] = wetL;
        lastWet[1] = wetR;
        if (mode == 1)
        {
            // The wet signals cross over here, left taking the right line and the reverse, while
            // the low band returns to its own side at full level.
            left[i] = (wetR + feedL) * 0.5f + lowL;
            right[i] = (wetL + feedR) * 0.5f + lowR;
        }
        else
        {
            left[i] = (wetL + L) * 0.5f;
            right[i] = (wetR + R) * 0.5f;
        }
    }
}

void Ensemble::process (float* left, float* right, int n) noexcept
{
    if (lines[0].size() == 0)
        return;
    const float rate = 0.05f * std::pow (60.0f, params[0]);
    // Filters 2 and 3 belong to this unit's output; Chorus uses 0 and 1 for its split.
    for (int ch = 0; ch < 2; ++ch)
        filters[2 + ch].setup (2000.0f * std::pow (8.0f, params[3]), 0.6f, sampleRate);
    for (int i = 0; i < n; ++i)
    {
        advance (phase, rate, sampleRate);
        advance (phase2, 7.3 * rate, sampleRate);
        const float L = left[i], R = right[i];
        // The three voices read one mono line, so the stereo image comes entirely from the panning
        // below.
        lines[0].push ((L + R) * 0.5f);
        float sumL = 0.0f, sumR = 0.0f;
        for (int v = 0; v < 3; ++v)
        {
            const float o = (float) v / 3.0f;
            // A slow sine plus a quarter-depth one 7.3 times faster. With params[2] at 1, m runs
            // slightly past 0..1, from -0.125 to 1.125; the 8 ms base keeps the delay well above
            // zero even then.
            const float m = (std::sin (twoPi * (phase2 + o)) * 0.25f * params[2] + std::sin (twoPi * (phase + o))) * 0.5f + 0.5f;
            const float value = lines[0].read (msToSamples (m * (6.0f * params[1] + 0.5f) + 8.0f, sampleRate));
            // With params[4] at 1, g is -0.5, 0 and 0.5: voice 0 goes fully left, voice 1 to the
            // middle and voice 2 fully right. The two weights add up to 1 for each voice.
            const float g = (float) (v - 1) * 0.5f * params[4];
            sumL += (0.5f - g) * value;
            sumR += (0.5f + g) * value;
        }
        left[i] = L * 0.5f + 0.66f * filters[2].tick (sumL).low;
        right[i] = R * 0.5f + 0.66f * filters[3].tick (sumR).low;
    }
}

//==============================================================================
void ModDelay::prepare (double newSampleRate)
{
    Effect::prepare (newSampleRate);
    for (auto& line : lines)
        line.prepare (lineSeconds, sampleRate);
}

void ModDelay::reset()
{
    for (auto& line : lines)
        line.clear();
    feedback[0] = feedback[1] = 0.0f;
    for (auto& f : damping)
        f.clear();
}

void ModDelay::process (float* left, float* right, int n) noexcept
{
    if (lines[0].size() == 0)
        return;
    // 10 ms to 1.5 s on an exponential scale.
    const double time = 0.01 * std::pow (150.0, (double) params[0]);
    const float fb = 0.9f * params[2];
    const double modDepth = 0.006 * params[3];
    const double modRate = 0.05 * std::pow (100.0, (double) params[4]);
    for (auto& f : damping)
        f.setup (6500.0f, 0.6f, sampleRate);
    for (int i = 0; i < n; ++i)
    {
        advance (phase, modRate, sampleRate);
        const double m = std::sin (twoPi * phase) * modDepth;
        lines[0].push (left[i] + fb * feedback[0]);
        lines[1].push (right[i] + fb * feedback[1]);
        const float wetL = lines[0].read ((time + m) * sampleRate);
        // The right time is 0.5 to 1.5 times the left and is modulated in the opposite direction.
        // At the shortest settings 5 ms less 6 ms goes negative, and read then holds it at 0.
        const float wetR = lines[1].read (((params[1] + 0.5) * time - m) * sampleRate);
        // The low-pass sits inside the loop, so each repeat is duller than the one before, while
        // the output takes the undamped wet signal.
        feedback[0] = damping[0].tick (wetL).low;
        feedback[1] = damping[1].tick (wetR).low;
        left[i] = wetL;
        right[i] = wetR;
    }
}

//==============================================================================
namespace
{
struct Tap
{
    float gain, pan;
};
// One row for each pattern, one entry for each of four steps. A gain of 0 marks a silent step, and
// pan runs from -1 (left) to 1 (right).
const Tap patternTaps[8][4] = {
    { { 1.0f, -1.0f }, { 0.8f, 1.0f }, { 0.6f, -0.5f }, { 0.45f, 0.5f } },
    { { 1.0f, 0.0f }, { 0.0f, 0.0f }, { 0.7f, -1.0f }, { 0.5f, 1.0f } },
    { { 0.9f, -1.0f }, { 0.9f, 1.0f }, { 0.0f, 0.0f }, { 0.6f, 0.0f } },
    { { 0.0f, 0.0f }, { 1.0f, -0.7f }, { 0.0f, 0.0f }, { 0.8f, 0.7f } },
    { { 1.0f, 1.0f }, { 0.5f, -1.0f }, { 0.8f, 1.0f }, { 0.4f, -1.0f } },
    { { 0.8f, -0.3f }, { 0.6f, 0.3f }, { 0.4f, -0.6f }, { 0.25f, 0.6f } },
    { { 1.0f, -1.0f }, { 0.0f, 0.0f }, { 0.0f, 0.0f }, { 0.9f, 1.0f } },
    { { 0.7f, 0.0f }, { 0.9f, -1.0f }, { 0.5f, 1.0f }, { 0.9f, 0.0f } },
};
} // namespace

void SequenceDelay::prepare (double newSampleRate)
{
    Effect::prepare (newSampleRate);
    // Four steps of at most 1.45 s make 5.8 s, which 6 s holds. Raising the step limit means
    // raising this too.
    for (auto& line : lines)
        line.prepare (6.0, sampleRate);
}

void SequenceDelay::reset()
{
    for (auto& line : lines)
        line.clear();
    feedback[0] = feedback[1] = 0.0f;
    for (auto& f : damping)
        f.clear();
}

double SequenceDelay::stepSeconds (float p2, double bpm) noexcept
{
    static const double beats[6] = { 0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 0.75, 1.0 };
    // The factor 5.99 keeps a value of 1 at index 5. For p2 = 0.5, 2.995 truncates to 2, half a
    // beat, which is 0.25 s at 120 bpm.
    const int division = std::clamp ((int) (p2 * 5.99f), 0, 5);
    return std::clamp (beats[division] * 60.0 / std::max (bpm, 30.0), 0.03, 1.45);
}

void SequenceDelay::process (float* left, float* right, int n) noexcept
{
    if (lines[0].size() == 0)
        return;
    const int pattern = std::clamp ((int) (params[0] * 7.99f), 0, 7);
    const double step = stepSeconds (params[1], tempo) * sampleRate;
    const float fb = 0.75f * params[2];
    for (auto& f : damping)
        f.setup (1500.0f * std::pow (10.0f, 1.0f - params[3]), 0.6f, sampleRate);
    for (int i = 0; i < n; ++i)
    {
        lines[0].push (left[i] + fb * feedback[0]);
        lines[1].push (right[i] + fb * feedback[1]);
        float sumL = 0.0f, sumR = 0.0f;
        for (int j = 0; j < 4; ++j)
        {
            const auto& tap = patternTaps[pattern][j];
            if (tap.gain <= 0.0f)
                continue;
            const double d = (j + 1) * step;
            // Taps read the average of both lines, so a pattern's panning does not depend on where
            // the input sat in the stereo field.
            const float v = (lines[0].read (d) + lines[1].read (d)) * 0.5f * tap.gain;
            const float w = params[4] * tap.pan * 0.5f;
            sumL += (0.5f - w) * v;
            sumR += (0.5f + w) * v;
        }
        // Feedback is taken at the end of the four-step pattern, so the whole pattern repeats
        // rather than single taps. Each side feeds its own line, so the stored signal stays
        // stereo.
        feedback[0] = damping[0].tick (lines[0].read (4.0 * step)).low;
        feedback[1] = damping[1].tick (lines[1].read (4.0 * step)).low;
        left[i] = 0.6f * left[i] + 0.8f * sumL;
        right[i] = 0.6f * right[i] + 0.8f * sumR;
    }
}

//==============================================================================
void Multitap::prepare (double newSampleRate)
{
    Effect::prepare (newSampleRate);
    chorus.prepare (newSampleRate);
    delay.prepare (newSampleRate);
}

void Multitap::reset()
{
    chorus.reset();
    delay.reset();
}

void Multitap::process (float* left, float* right, int n) noexcept
{
    // The inner units have their own parameter order. The fixed values give the chorus a base
    // delay of 10.8 ms, feedback of 0.12 and a quarter-cycle offset between sides.
    const float chorusParams[5] = { params[3], params[2], 0.4f, 0.2f, 0.5f };
    // The second value makes the right delay 1 to 1.5 times the left; the two zeros switch off the
    // depth of the delay's modulation.
    const float delayParams[5] = { params[0], 0.5f + 0.5f * params[4], params[1], 0.0f, 0.0f };
    chorus.setParams (chorusParams, tempo);
    delay.setParams (delayParams, tempo);
    chorus.process (left, right, n);
    // The delay replaces its input with its wet signal, so what comes out is the delayed chorus
    // without a dry part.
    delay.process (left, right, n);
}

//==============================================================================
void RandomFilter::reset()
{
    for (auto& f : filters)
        f.clear();
}

double RandomFilter::rateHz (float p1, double bpm) noexcept
{
    static const double beats[5] = { 0.125, 0.25, 0.5, 1.0, 2.0 };
    // The lower half follows the tempo, the upper half runs freely from 0.1 to 10 Hz. At 120 bpm,
    // p1 = 0 picks 2 beats, giving 1 Hz, and p1 just under 0.5 picks an eighth of a beat, giving
    // 16 Hz.
    if (p1 < 0.5f)
        return (bpm / 60.0) / beats[std::clamp (4 - (int) (p1 * 9.99f), 0, 4)];
    return 0.1 * std::pow (100.0, (p1 - 0.5) * 2.0);
}

void RandomFilter::process (float* left, float* right, int n) noexcept
{
    const double rate = rateHz (params[0], tempo);
    const float depth = 5.0f * params[1];
    const float q = 0.7f + 12.0f * params[2] * params[2];
    const float centre = 150.0f * std::pow (40.0f, params[3]);
    // One-pole glide towards the target with a time constant of 1 to 201 ms.
    const float c = (float) std::exp (-1.0 / ((0.2 * params[4] + 0.001) * sampleRate));
    float* channels[2] = { left, right };
    for (int i = 0; i < n; ++i)
    {
        // Stepped here rather than through advance because the wrap itself is the event that draws
        // new targets.
        phase += (float) (rate / sampleRate);
        if (phase >= 1.0f)
        {
            phase -= std::floor (phase);
            target[0] = random.q();
            target[1] = random.q();
        }
        for (int ch = 0; ch < 2; ++ch)
            current[ch] = (current[ch] - target[ch]) * c + target[ch];
        // The tangent and power are costly, so the cutoff is refreshed every eighth sample.
        // Counting from the block start means the first sample of a block has coefficients set
        // before its tick.
        if (i % 8 == 0)
            for (int ch = 0; ch < 2; ++ch)
                setInline (filters[ch], clampedCutoff (centre * std::pow (2.0f, current[ch] * depth), sampleRate),
                           1.0 / std::max (q, 0.3f), sampleRate);
        for (int ch = 0; ch < 2; ++ch)
            channels[ch][i] = 1.4f * filters[ch].tick (channels[ch][i]).band;
    }
}

//==============================================================================
void AutoPan::process (float* left, float* right, int n) noexcept
{
    // Synced, params[0] chooses 0.25, 0.5, 1, 2 or 4 beats per cycle, so raising it slows the pan;
    // in the free range raising it speeds the pan up, from 0.05 to 10 Hz.
    const double rate = params[3] > 0.5f ? (tempo / 60.0) / std::pow (2.0, std::round (4.0f * params[0]) - 2.0)
                                         : 0.05 * std::pow (200.0, (double) params[0]);
    for (int i = 0; i < n; ++i)
    {
        advance (phase, rate, sampleRate);
        // Overdriving the sine by up to 7 and clipping it flattens the sweep towards a square,
        // which jumps between sides.
        const float l = std::clamp (std::sin (twoPi * (phase + 0.25f * params[4])) * (1.0f + 6.0f * params[2]), -1.0f, 1.0f);
        // The 0.9 keeps both gains between 0.1 and 1.9, so neither side is fully muted or
        // inverted.
        const float g = 0.9f * params[1] * l;
        left[i] *= 1.0f - g;
        right[i] *= 1.0f + g;
    }
}

//==============================================================================
void Decimator::reset()
{
    heldValue[0] = heldValue[1] = 0.0f;
    clock = 0.0f;
    for (auto& f : tone)
        f.clear();
}

void Decimator::process (float* left, float* right, int n) noexcept
{
    const double rate = 1000.0 * std::pow (44.0, (double) params[0]);
    const float levels = std::pow (2.0f, 12.0f * params[1] + 3.0f);
    const float drive = 1.0f + 6.0f * params[3];
    for (auto& f : tone)
        f.setup (1500.0f * std::pow (12.0f, params[2]), 0.6f, sampleRate);
    for (int i = 0; i < n; ++i)
    {
        clock += (float) (rate / sampleRate);
        // Keeping the fraction makes the average capture rate right: at 1000 Hz and 44100 Hz a
        // value is held for 44 samples, now and then 45. A rate above the sample rate still
        // captures at most once per sample.
        if (clock >= 1.0f)
        {
            clock -= std::floor (clock);
            // tanh bounds the value to -1..1 before rounding. With 8 levels, a driven value of 0.3
            // becomes 2.4, rounds to 2 and is held as 0.25.
            heldValue[0] = std::round (std::tanh (drive * left[i]) * levels) / levels;
            heldValue[1] = std::round (std::tanh (drive * right[i]) * levels) / levels;
        }
        left[i] = tone[0].tick (heldValue[0]).low;
        right[i] = tone[1].tick (heldValue[1]).low;
    }
}

//==============================================================================
void TiltEq::reset()
{
    for (auto& channel : filters)
        for (auto& f : channel)
            f.clear();
}

void TiltEq::process (float* left, float* right, int n) noexcept
{
    const double limit = 0.45 * sampleRate;
    for (auto& channel : filters)
    {
        setInline (channel[0], std::min (220.0, limit), 1.6666666, sampleRate);
        setInline (channel[1], std::min (3500.0, limit), 1.6666666, sampleRate);
        setInline (channel[2], std::min (2500.0, limit), 0.8333333, sampleRate);
        setInline (channel[3], std::min (11000.0, limit), 1.6666666, sampleRate);
    }
    // A control at 0.5 gives a gain of 1. The ends give 12 dB either way here and for high, 9 dB
    // for presence and air.
    const float low = std::pow (10.0f, (params[0] - 0.5f) * 24.0f / 20.0f);
    const float high = std::pow (10.0f, (params[1] - 0.5f) * 24.0f / 20.0f);
    const float presence = std::pow (10.0f, (params[2] - 0.5f) * 18.0f / 20.0f);
    const float air = std::pow (10.0f, (params[4] - 0.5f) * 18.0f / 20.0f);
    float* channels[2] = { left, right };
    for (int ch = 0; ch < 2; ++ch)
    {
        auto& f = filters[ch];
        for (int i = 0; i < n; ++i)
        {
            const float x = channels[ch][i];
            // Each stage adds (gain - 1) times its band to the signal, so a gain of 1 adds
            // nothing. The filters tick regardless, which keeps their memories current when a
            // control moves.
            const float y1 = x + (low - 1.0f) * f[0].tick (x).low;
            const float y2 = y1 + (high - 1.0f) * f[1].tick (y1).high;
            const float y3 = y2 + (presence - 1.0f) * f[2].tick (y2).band;
            const float h = f[3].tick (y3).high;
            // params[3] adds a saturated copy of the top band, so it brings in harmonics even when
            // air is flat.
            channels[ch][i] = y3 + (air - 1.0f) * h + 0.5f * params[3] * std::tanh (4.0f * h);
        }
    }
}

//==============================================================================
void Reverb::prepare (double newSampleRate)
{
    Effect::prepare (newSampleRate);
    preDelay.prepare (0.25, sampleRate);
    // The longest tank delay is 1.6 * 79.3 = 127 ms plus up to 12 samples of modulation, so 0.25 s
    // leaves room.
    for (auto& line : tank)
        line.prepare (0.25, sampleRate);
    for (auto& line : diffusers)
        line.prepare (0.03, sampleRate);
}

void Reverb::reset()
{
    preDelay.clear();
    for (auto& line : tank)
        line.clear();
    for (auto& line : diffusers)
        line.clear();
    std::fill (std::begin (damping), std::end (damping), 0.0f);
    for (auto& f : lowCut)
        f.clear();
}

void Reverb::process (float* left, float* right, int n) noexcept
{
    if (preDelay.size() == 0)
        return;
    static const double tankBase[8] = { 29.7, 37.1, 41.1, 43.7, 53.9, 61.3, 67.1, 79.3 };
    static const double diffuserMs[4] = { 4.7, 3.6, 12.7, 9.3 };
    const double sr = sampleRate;
    const double t60 = mode == 2 ? 0.4 * std::pow (12.0, (double) params[0]) : 0.6 * std::pow (16.0, (double) params[0]);
    const double pre = std::max (1.0, 0.18 * params[1] * sr);
    const double cutoff = std::min (0.45 * sr, 20000.0 * (mode == 2 ? 1.3 : 1.0) * std::pow (0.08, (double) params[2]));
    const auto a = (float) std::exp (-2.0 * 3.14159265358979 * cutoff / sr);
    const double size = params[3] + 0.6;
    const double scale = mode == 2 ? 0.55 : 1.0;
    double delays[8];
    float gains[8];
    for (int i = 0; i < 8; ++i)
    {
        delays[i] = size * tankBase[i] * scale * sr / 1000.0;
        // Gain per pass that brings a line down 60 dB after t60 seconds, whatever its length. A 60
        // ms line with t60 = 0.6 s gets about 0.501, and ten passes of that give 0.001.
        gains[i] = (float) std::pow (10.0, -3.0 * delays[i] / (sr * t60));
    }
    for (auto& f : lowCut)
        f.setup (20.0f * std::pow (25.0f, params[4]), 0.6f, sr);
    const float g = mode == 0 ? 0.6f : (mode == 1 ? 0.7f : 0.75f);
    const float modulation = mode == 1 ? 12.0f : 4.0f;
    double diffuserDelays[4];
    for (int d = 0; d < 4; ++d)
        diffuserDelays[d] = diffuserMs[d] * (mode == 2 ? 0.7 : 1.0) * sr / 1000.0;

    for (int s = 0; s < n; ++s)
    {
        advance (phase, 0.37, sr);
        preDelay.push ((left[s] + right[s]) * 0.5f);
        float u = preDelay.read (pre);
        // Four allpass stages in series smear the input into a dense burst before it reaches the
        // tank. The read must precede the push, since y depends on the old content and the pushed
        // value depends on y.
        for (int d = 0; d < 4; ++d)
        {
            const float delayed = diffusers[d].read (diffuserDelays[d]);
            const float y = delayed - g * u;
            diffusers[d].push (u + g * y);
            u = y;
        }
        float y[8];
        float sum = 0.0f;
        for (int i = 0; i < 8; ++i)
        {
            double d = delays[i];
            // Only odd lines are modulated, each at its own phase, to break up ringing. The depth
            // is in samples, so it lasts less time at higher sample rates.
            if (i % 2 == 1)
                d += std::sin (twoPi * (phase + (float) i / 8.0f)) * modulation;
            const float v = tank[i].read (d);
            damping[i] = (damping[i] - v) * a + v;
            y[i] = damping[i] * gains[i];
            sum += y[i];
        }
        // This is twice the average of the eight values. Subtracting it from each mixes the lines
        // without changing their total energy: a lone 1 becomes 0.75 and seven times -0.25, whose
        // squares add up to 1. Another factor would alter the decay or make the tank grow.
        const float mean = sum * 0.25f;
        for (int i = 0; i < 8; ++i)
            tank[i].push (y[i] - mean + (i < 4 ? 0.5f : -0.5f) * u);
        // Even lines feed the left and odd lines the right, which turns the mono input into a wide
        // tail.
        left[s] = lowCut[0].tick ((y[0] + y[2] + y[4] + y[6]) * 0.5f).high;
        right[s] = lowCut[1].tick ((y[1] + y[3] + y[5] + y[7]) * 0.5f).high;
    }
}

//==============================================================================
void Undertow::prepare (double newSampleRate)
{
    Effect::prepare (newSampleRate);
    for (auto& line : lines)
        line.prepare (0.05, sampleRate);
}

void Undertow::reset()
{
    for (auto& line : lines)
        line.clear();
    for (auto& f : filters)
        f.clear();
}

void Undertow::process (float* left, float* right, int n) noexcept
{
    if (lines[0].size() == 0)
        return;
    const double rate = 0.03 * std::pow (40.0, (double) params[1]);
    const float sweep = -6.0f * params[0];
    const float q = 0.7f + 6.0f * params[3];
    const float wobbleMs = 6.0f * params[2];
    const float drift = 0.3f * params[4];
    for (int i = 0; i < n; ++i)
    {
        advance (phase, rate, sampleRate);
        advance (phase2, 0.37 * rate, sampleRate);
        const float s = std::sin (twoPi * phase2);
        if (i % 8 == 0)
        {
            // The cosine moves between 0.4 and 1 of the sweep. With params[0] at 1 that is 2.4 to
            // 6 octaves below 18000 Hz, about 3410 down to 281 Hz; at 0 the base stays at 18000
            // Hz.
            const double base = 18000.0 * std::pow (2.0, ((0.5 - 0.5 * std::cos (twoPi * phase)) * 0.6 + 0.4) * sweep);
            setInline (filters[0], clampedCutoff ((1.0 + drift * s) * base, sampleRate), 1.0 / std::max (q, 0.3f), sampleRate);
            setInline (filters[1], clampedCutoff ((1.0 - drift * s) * base, sampleRate), 1.0 / std::max (q, 0.3f), sampleRate);
        }
        lines[0].push (left[i]);
        lines[1].push (right[i]);
        const float s2 = s + 1.0f;
        const float vL = lines[0].read (msToSamples (s2 * wobbleMs * 0.5f + 1.0f, sampleRate));
        // The right delay mirrors the left: their sum stays at wobbleMs + 2 ms, so one side rises
        // in pitch while the other falls. The longest is 7 ms, well inside the 50 ms line.
        const float vR = lines[1].read (msToSamples ((2.0f - s2) * wobbleMs * 0.5f + 1.0f, sampleRate));
        left[i] = filters[0].tick (vL).low;
        right[i] = filters[1].tick (vR).low;
    }
}

//==============================================================================
void BreezeBands::prepare (double newSampleRate)
{
    Effect::prepare (newSampleRate);
    // Homes, speeds and first targets are set in reset, so prepare runs it to leave the bands
    // usable.
    reset();
}

void BreezeBands::reset()
{
    for (int i = 0; i < numBands; ++i)
    {
        auto& band = bands[i];
        band.filter[0].clear();
        band.filter[1].clear();
        // Spreads the homes evenly over -1..1, from about -0.917 for band 0 to 0.917 for band 11.
        band.home = ((i + 0.5f) / 12.0f) * 2.0f - 1.0f;
        // Speeds fall between 0.6 and 1.4 and phases start at random, so the bands do not turn
        // together. The generator is not reseeded, so another reset gives other values.
        band.speed = (random.r() * 0.5f + 0.5f) * 0.8f + 0.6f;
        band.phase = random.r() * 0.5f + 0.5f;
        band.current[0] = band.previous[0] = band.home;
        band.next[0] = random.r();
        band.current[1] = band.previous[1] = band.home;
        band.next[1] = random.r();
    }
    inputPower = outputPower = 0.000001f;
    gain = 1.0f;
    // Zero makes the first sample run the update below, which sets the filter coefficients before
    // the first tick.
    countdown = 0;
}

void BreezeBands::process (float* left, float* right, int n) noexcept
{
    const float rate = 0.02f * std::pow (100.0f, params[0]);
    const float span = 0.3f + 3.7f * params[1];
    const float q = 1.5f * std::pow (16.0f, params[2]);
    const float k = 1.0f / std::max (q, 0.3f);
    const float centre = 200.0f * std::pow (30.0f, params[3]);
    const float spread = params[4];
    const auto cs = (float) std::exp (-1.0 / (0.35 * sampleRate));
    const auto cf = (float) std::exp (-1.0 / (0.015 * sampleRate));
    for (int i = 0; i < n; ++i)
    {
        if (countdown < 1)
        {
            // The update sample plus 31 countdown samples make a period of 32, the figure used in
            // the phase step below; change the two together. The count carries over between
            // blocks, so block size does not affect the motion.
            countdown = 31;
            for (auto& band : bands)
            {
                band.phase += (float) (32.0 / sampleRate) * rate * band.speed;
                if (band.phase >= 1.0f)
                {
                    band.phase -= std::floor (band.phase);
                    // The old target becomes the new start as the easing curve returns to the
                    // beginning, so the position does not jump.
                    band.previous[0] = band.next[0];
                    band.previous[1] = band.next[1];
                    const float r1 = random.r();
                    band.next[0] = std::clamp (0.5f * band.home + 0.7f * r1, -1.0f, 1.0f);
                    const float r2 = random.r();
                    // At spread 0 both sides reuse r1 and move to the same target; at 1 the right
                    // side follows its own draw. Half the home value keeps a band near its region.
                    band.next[1] = std::clamp (0.5f * band.home + 0.7f * (spread * r2 + (1.0f - spread) * r1), -1.0f, 1.0f);
                }
                const float e = 0.5f - 0.5f * std::cos (pi * band.phase);
                for (int ch = 0; ch < 2; ++ch)
                {
                    band.current[ch] = band.previous[ch] + (band.next[ch] - band.previous[ch]) * e;
                    setInline (band.filter[ch], clampedCutoff (centre * std::pow (2.0f, band.current[ch] * span * 0.5f), sampleRate),
                               k, sampleRate);
                }
            }
            // Powers are compared, so the square root gives an amplitude gain. The floor prevents
            // division by zero in silence, and the limits on the target stop quiet passages from
            // being boosted without end.
            const float ratio = inputPower / std::max (outputPower, 0.000000001f);
            const float target = std::clamp (std::sqrt (ratio), 0.25f, 8.0f);
            gain += (target - gain) * 0.05f;
        }
        else
        {
            --countdown;
        }

        const float L = left[i], R = right[i];
        float sumL = 0.0f, sumR = 0.0f;
        for (auto& band : bands)
        {
            sumL += k * band.filter[0].tick (L).band;
            sumR += k * band.filter[1].tick (R).band;
        }
        inputPower = inputPower * cs + (1.0f - cs) * 0.5f * (L * L + R * R);
        const float e2 = sumL * sumL + sumR * sumR;
        // The output level rises with a 15 ms constant and falls with 350 ms, so a sudden
        // resonance lowers the gain target quickly. It is measured before gain is applied, so the
        // correction does not chase itself.
        const float coef = outputPower < 0.5f * e2 ? cf : cs;
        outputPower = outputPower * coef + (1.0f - coef) * 0.5f * e2;
        left[i] = gain * sumL;
        right[i] = gain * sumR;
    }
}

//==============================================================================
std::unique_ptr<Effect> createEffect (int type)
{
    // The unit comes back unprepared. Chorus and Reverb each serve three types through their mode
    // argument, and type 0 or an unknown number gives a null pointer that the caller must handle.
    switch (type)
    {
        case 1: return std::make_unique<Phaser>();
        case 2: return std::make_unique<Chorus> (0);
        case 3: return std::make_unique<Ensemble>();
        case 4: return std::make_unique<Chorus> (1);
        case 5: return std::make_unique<Chorus> (2);
        case 6: return std::make_unique<ModDelay>();
        case 7: return std::make_unique<SequenceDelay>();
        case 8: return std::make_unique<Multitap>();
        case 9: return std::make_unique<RandomFilter>();
        case 10: return std::make_unique<AutoPan>();
        case 11: return std::make_unique<Decimator>();
        case 12: return std::make_unique<TiltEq>();
        case 13: return std::make_unique<Reverb> (0);
        case 14: return std::make_unique<Reverb> (1);
        case 15: return std::make_unique<Reverb> (2);
        case 16: return std::make_unique<Undertow>();
        case 17: return std::make_unique<BreezeBands>();
        default: return nullptr;
    }
}
} // namespace brvl_gullwind::gwnd
