/*
 * Steps the envelopes, LFOs and filters that shape a sound, keeping all state in the objects
 * themselves. An envelope runs through straight segments, each set up as a target and a rate, and
 * holds at sustain until release takes it from its current level to idle. An LFO has its fields
 * set, then reset, then next per step; fixed shapes depend on the phase alone, while the random
 * ones draw from the LFO's own generator, so a given seed repeats its sequence. The layer filter
 * needs its type and setup before process, which passes each sample through two stages in series.
 */
#include "hosted/gullwind/engine/Modulators.h"

#include <algorithm>
#include <cmath>

namespace brvl_gullwind::gwnd
{
namespace
{
constexpr float pi = 3.14159265358979f;

// Times up to half a millisecond get a rate so high that an ordinary step completes the segment,
// which also avoids dividing by zero.
float segmentRate (float seconds) noexcept { return seconds > 0.0005f ? 1.0f / seconds : 1000000.0f; }
} // namespace

void Envelope::start() noexcept
{
    stage = attacking;
    level = segmentStart = startLevel;
    target = peakLevel;
    progress = 0.0f;
    rate = segmentRate (attackTime);
}

void Envelope::release (float scale) noexcept
{
    if (stage == idle || stage == releasing)
        return;
    // Starting from the current level avoids a jump when the key goes up during attack or decay.
    segmentStart = level;
    stage = releasing;
    target = endLevel;
    progress = 0.0f;
    rate = segmentRate (scale * releaseTime);
}

float Envelope::next (float seconds) noexcept
{
    // The factor is 1/99, turning panel units into -1..1.
    if (stage == idle || stage == sustaining)
        return level * 0.01010101f;
    progress += seconds * rate;
    if (progress < 1.0f)
    {
        level = segmentStart + (target - segmentStart) * progress;
    }
    else
    {
        // At most one segment ends per call and time left over is dropped, so even with all times
        // at zero it takes three calls to get from start to sustain.
        level = target;
        progress = 0.0f;
        segmentStart = level;
        switch (stage)
        {
            case attacking:
                stage = decaying;
                target = kneeLevel;
                rate = segmentRate (decayTime);
                break;
            case decaying:
                stage = settling;
                target = sustainLevel;
                rate = segmentRate (settleTime);
                break;
            case settling:
                stage = sustaining;
                level = sustainLevel;
                break;
            // Only releasing gets here; idle and sustaining returned above.
            default:
                stage = idle;
                level = endLevel;
                break;
        }
    }
    return level * 0.01010101f;
}

//==============================================================================
float Lfo::draw() noexcept
{
    randomState = randomState * 1664525u + 1013904223u;
    // The upper 24 bits are scaled to 0..2 and shifted, giving -1 up to just below 1.
    return (float) (randomState >> 8) * (1.0f / 8388608.0f) - 1.0f;
}

void Lfo::reset (float startPhase) noexcept
{
    // Without restart the phase runs on from where it was, but the timing and random values are
    // still renewed.
    if (restart)
        phase = startPhase - std::floor (startPhase);
    elapsed = 0.0f;
    held = previousGlide = draw();
    nextGlide = draw();
    drift[0] = draw();
    drift[1] = draw();
    driftTarget[0] = draw();
    driftTarget[1] = draw();
}

float lfoShapeValue (int shape, float p) noexcept
{
    switch (shape)
    {
        case 0: return p < 0.25f ? 4.0f * p : (p < 0.75f ? 2.0f - 4.0f * p : 4.0f * p - 4.0f);
        case 1: return 1.0f - 2.0f * p;
        case 2: return p < 0.5f ? 1.0f : -1.0f;
        case 3: return std::sin (2.0f * pi * p);
        case 4: return 2.0f * std::abs (std::sin (pi * p)) - 1.0f;
        case 5:
        {
            const float t = p < 0.5f ? 2.0f * p : 2.0f - 2.0f * p;
            return 2.0f * t * t - 1.0f;
        }
        case 6: return 2.0f * (1.0f - p) * (1.0f - p) - 1.0f;
        case 7: return 2.0f * p * p - 1.0f;
        case 8:
        case 9:
        {
            // A triangle in 2n steps: with n = 4, p = 0.3 is rounded down to 0.25 and gives 0.
            const float n = shape == 8 ? 4.0f : 6.0f;
            const float q = std::floor (2.0f * n * p) / (2.0f * n);
            return q < 0.5f ? 4.0f * q - 1.0f : 3.0f - 4.0f * q;
        }
        case 10:
        case 11:
        {
            // A falling staircase of n levels; n = 4 gives 1, 1/3, -1/3 and -1.
            const float n = shape == 10 ? 4.0f : 6.0f;
            return 1.0f - 2.0f * std::floor (n * p) / (n - 1.0f);
        }
        default: return 0.0f;
    }
}

float Lfo::next (float seconds) noexcept
{
    elapsed += seconds;
    phase += frequency * seconds;
    bool wrapped = false;
    if (phase >= 1.0f)
    {
        // Removing the whole part also copes with a step longer than one cycle, though it still
        // counts as a single wrap.
        phase -= std::floor (phase);
        wrapped = true;
    }
    if (! std::isfinite (phase))
        phase = 0.0f;

    float v = 0.0f;
    switch (shape)
    {
        case 12:
            if (wrapped)
                held = draw();
            v = held;
            break;
        case 13:
            if (wrapped)
            {
                previousGlide = nextGlide;
                nextGlide = draw();
            }
            v = previousGlide + (nextGlide - previousGlide) * (0.5f - 0.5f * std::cos (pi * phase));
            break;
        case 14:
            // Each new cycle takes a new value with a chance of about 65%, otherwise the old one
            // is held on.
            if (wrapped && draw() > -0.3f)
                held = draw();
            v = held;
            break;
        case 15:
        case 16:
        case 17:
        {
            if (wrapped)
            {
                driftTarget[0] = draw();
                driftTarget[1] = draw();
            }
            const float s = shape == 15 ? 3.0f : (shape == 16 ? 6.0f : 12.0f);
            // Smoothing follows cycles rather than seconds: with s = 3 about 5% of the distance is
            // left after one cycle, whatever the frequency or step length.
            const float c = std::exp (-s * frequency * seconds);
            for (int i = 0; i < 2; ++i)
                drift[i] += (driftTarget[i] - drift[i]) * (1.0f - c);
            v = shape == 17 ? drift[1] : drift[0];
            break;
        }
        default: v = lfoShapeValue (shape, phase); break;
    }

    float fade = 1.0f;
    if (elapsed < delayTime)
        fade = 0.0f;
    else if (fadeTime > 0.0f)
        fade = std::min (1.0f, (elapsed - delayTime) / fadeTime);
    // The offset is added before the limit, so it can flatten peaks: 0.8 + 0.5 becomes 1. The fade
    // comes last and scales the offset too.
    return std::clamp (v + offset, -1.0f, 1.0f) * fade;
}

//==============================================================================
void SvfState::setup (float cutoff, float q, double sampleRate) noexcept
{
    const auto sr = (float) sampleRate;
    // Written so that NaN fails the comparison and becomes 10 Hz. The upper limit keeps tan away
    // from its pole at half the sample rate.
    const float fc = cutoff >= 10.0f ? std::min (cutoff, 0.45f * sr) : 10.0f;
    setCoefficients (std::tan (pi * fc / sr), 1.0f / std::max (q, 0.3f));
}

void SvfState::setCoefficients (float newG, float newK) noexcept
{
    g = newG;
    k = newK;
    // Computed here once so that tick needs no division.
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
}

SvfOutputs SvfState::tick (float x) noexcept
{
    const float d = x - ic2eq;
    const float band = a1 * ic1eq + a2 * d;
    const float low = ic2eq + a2 * ic1eq + a3 * d;
    // Both integrators are updated only after band and low have been worked out from their old
    // values.
    ic1eq = 2.0f * band - ic1eq;
    ic2eq = 2.0f * low - ic2eq;
    return { low, band, x - k * band - low };
}

bool SvfState::isFinite() const noexcept { return std::isfinite (ic1eq) && std::isfinite (ic2eq); }

void Filter::setup (float cutoffA, float cutoffB, float resonance, double sampleRate) noexcept
{
    if (type == 0)
    {
        // Type 0 ignores cutoffB. The square gives fine control at low resonance, with Q running
        // from 0.6 to 22.6.
        stageA.setup (cutoffA, 0.54f, sampleRate);
        stageB.setup (cutoffA, 0.6f + 22.0f * resonance * resonance, sampleRate);
    }
    else
    {
        // Q runs from 0.707 to 6.707 here, much lower than for type 0.
        stageA.setup (cutoffA, 0.707f + 6.0f * resonance * resonance, sampleRate);
        stageB.setup (cutoffB, 0.707f, sampleRate);
    }
}

float Filter::process (float x) noexcept
{
    const float y = stageA.tick (x).low;
    const auto out = stageB.tick (y);
    return type == 0 ? out.low : out.high;
}
} // namespace brvl_gullwind::gwnd
