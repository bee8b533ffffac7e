/*
 * Moves the modulation sources forward in time: the knob-driven envelopes, a simpler internal
 * envelope, and the pages that act as LFO, stepper or performer. Each advance function takes the
 * state left by the previous call, steps it by one `dt` or one block of n samples, and leaves a
 * single new value in it. The time functions turn 0..1 knobs into seconds through tables, and
 * `pageFrequency` gives the rate at which a page's position grows. Knobs are read on every call,
 * so modulated times and levels take effect while a stage is running.
 */
#include "hosted/stormhold/engine/Modulation.h"

#include "hosted/stormhold/engine/Curves.h"
#include "hosted/stormhold/engine/Interpolation.h"

#include <algorithm>
#include <cmath>

namespace brvl_stormhold::stormhold
{
namespace
{
// Fraction of a stage covered in `dt`. The stage lasts 9.2 * v^4 seconds: 0.5 gives 0.575 s and 1
// gives 9.2 s. The floor avoids dividing by zero, and at v = 0 any ordinary `dt` completes the
// stage at once.
float timedStep (float dt, float v) noexcept
{
    const float v2 = v * v;
    return dt / std::max (9.2f * v2 * v2, 0.000001f);
}
} // namespace

// Interpolates geometrically between eleven points spaced 0.1 apart: 0.25 falls halfway between
// 0.021 and 0.0559 and gives about 0.034 s.
float decayReleaseTime (float v) noexcept
{
    static const float table[] = { 0.0007f, 0.0073f, 0.021f,  0.0559f, 0.1197f, 0.2823f,
                                   0.6291f, 1.4142f, 3.1768f, 7.1634f, 16.03f };
    v = clampUnit (v);
    // Held to 9 so that v = 1 uses the last pair with t = 1 instead of reading past the table.
    const int i = std::min ((int) (10.0f * v), 9);
    const float t = 10.0f * v - (float) i;
    return table[i] * std::pow (table[i + 1] / table[i], t);
}

float loopTime (float v) noexcept
{
    static const float xs[] = { 0.0f, 0.1f, 0.3f, 0.5f, 0.7f, 0.85f, 0.92f, 1.0f };
    static const float ys[] = { 0.002f, 0.012f, 0.119f, 0.42f, 1.54f, 3.87f, 6.0f, 10.0f };
    return logInterpolate (xs, ys, clampUnit (v));
}

float internalEnvelopeTime (float v) noexcept
{
    static const float xs[] = { 0.0f, 0.1f, 0.25f, 0.4f, 0.5f, 0.6f, 0.7f, 0.75f, 0.85f, 0.95f, 1.0f };
    static const float ys[] = { 0.002f, 0.0557f, 0.113f, 0.278f, 0.542f, 1.238f, 3.076f, 4.785f, 8.79f, 9.9f, 10.0f };
    return logInterpolate (xs, ys, clampUnit (v));
}

float stepperGlideTime (float v) noexcept
{
    static const float xs[] = { 0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 1.0f };
    static const float ys[] = { 0.0003f, 0.002f, 0.011f, 0.052f, 0.285f, 0.348f };
    return logInterpolate (xs, ys, clampUnit (v));
}

// Advances envelope `j` by one step. `progress` runs from 0 within each stage and `startLevel` is
// where a linear ramp begins, so both must be set when a stage is entered. Time left over at the
// end of a stage is dropped, so even a very short stage takes up a call.
void advanceEnvelope (EnvelopeState& e, const EnvelopeSettings& settings, const float* knobs, int j, float dt) noexcept
{
    const bool oneShot = settings.mode == 1;
    switch (e.stage)
    {
        case EnvelopeState::delay:
            e.value = e.startLevel;
            e.progress += timedStep (dt, knobs[knob::envDelay + j]);
            if (e.progress >= 1.0f)
            {
                e.stage = EnvelopeState::attack;
                e.progress = 0.0f;
            }
            break;

        case EnvelopeState::attack:
        {
            const float target = knobs[knob::envAttackLevel + j];
            e.progress += timedStep (dt, knobs[knob::envAttack + j]);
            if (e.progress >= 1.0f)
            {
                // `startLevel` is moved along too, because a linear decay ramps from it.
                e.value = e.startLevel = target;
                e.progress = 0.0f;
                e.stage = EnvelopeState::decay;
            }
            else
            {
                e.value = e.startLevel + (target - e.startLevel) * e.progress;
            }
            break;
        }

        case EnvelopeState::decay:
        {
            const float d = knobs[knob::envDecayLevel + j];
            bool ended = false;
            if (settings.linearDecay)
            {
                e.progress += timedStep (dt, knobs[knob::envDecay + j]);
                ended = e.progress >= 1.0f;
                if (! ended)
                    e.value = e.startLevel + (d - e.startLevel) * e.progress;
            }
            else
            {
                // Time constant of the exponential fall. A knob at 0.5 gives 0.2823 * 1.06 /
                // 1.1513, about 0.26 s.
                const float tau = std::max (decayReleaseTime (knobs[knob::envDecay + j]) * 1.06f / 1.1513f, 0.00001f);
                e.value = d + (e.value - d) * std::exp (-dt / tau);
                e.progress += dt / tau;
                // `progress` counts time constants here. After 6.9 about 0.1% of the distance is
                // left, so the snap to d is tiny. Ahead of a loop it stops at 3, with about 5%
                // left.
                ended = e.progress > (settings.loopCount > 0 ? 3.0f : 6.9f);
            }
            if (ended)
            {
                e.value = e.startLevel = d;
                e.progress = 0.0f;
                e.stage = settings.loopCount > 0 ? EnvelopeState::loop : EnvelopeState::sustain;
            }
            break;
        }

        case EnvelopeState::loop:
        {
            const float d = knobs[knob::envDecayLevel + j];
            const float s = knobs[knob::envSustainLevel + j];
            e.progress += dt / std::max (loopTime (knobs[knob::envLoopTime + j]), 0.000001f);
            const float t = std::min (e.progress, 1.0f);
            // Alternate passes run the curve backwards, so the value swings between the decay and
            // sustain levels without a jump at the turn.
            const float x = e.forward ? t : 1.0f - t;
            float o = evaluateLoopCurve (settings.loopShapeA, x);
            // With equal shapes the morph has no effect, so the second evaluation is skipped.
            if (settings.loopShapeB != settings.loopShapeA)
                o += (evaluateLoopCurve (settings.loopShapeB, x) - o) * knobs[knob::envMorph + j];
            e.value = d + (s - d) * o;
            if (e.progress >= 1.0f)
            {
                const bool finishedForward = e.forward;
                e.progress = 0.0f;
                ++e.loopsDone;
                e.forward = ! e.forward;
                // Each single pass counts as a loop, forward or back. Counts above 32 never end
                // here, so the loop goes on until something outside this function changes the
                // stage.
                if (settings.loopCount <= 32 && e.loopsDone >= settings.loopCount)
                {
                    // Lands on the end the last pass reached. Starting forward, a count of 3 ends
                    // on s and a count of 2 on d.
                    e.value = finishedForward ? s : d;
                    if (oneShot)
                        e.enterRelease();
                    else
                        e.stage = EnvelopeState::sustain;
                }
            }
            break;
        }

        case EnvelopeState::sustain:
            // The value is simply held, so without one-shot mode the envelope stays here until it
            // is released from outside.
            if (oneShot)
                e.enterRelease();
            break;

        case EnvelopeState::release:
        {
            const float tau = std::max (decayReleaseTime (knobs[knob::envRelease + j]) * 1.007f / 1.1513f, 0.00001f);
            e.value *= std::exp (-dt / tau);
            // Ends at 0.0001 of full scale, about 9.2 time constants down from 1. The negated test
            // also ends the envelope on NaN, which would otherwise never fall below a threshold.
            if (! (e.value >= 0.0001f))
            {
                e.value = 0.0f;
                e.stage = EnvelopeState::idle;
            }
            break;
        }

        default:
            e.stage = EnvelopeState::idle;
            e.value = 0.0f;
            break;
    }
}

// Linear rise to 1 in stage 0, linear fall to 0 in stage 1, finished in stage 2. With the release
// knob at 0.999 or more the fall never starts and the value stays at 1.
void advanceInternalEnvelope (InternalEnvelope& e, float attackKnob, float releaseKnob, float dt) noexcept
{
    if (e.stage == 0)
    {
        e.value += dt / std::max (internalEnvelopeTime (attackKnob), 0.0001f);
        if (e.value >= 1.0f)
        {
            e.value = 1.0f;
            e.stage = 1;
        }
    }
    else if (e.stage == 1 && releaseKnob < 0.999f)
    {
        e.value -= dt / std::max (internalEnvelopeTime (releaseKnob), 0.0001f);
        if (e.value <= 0.0f)
        {
            e.value = 0.0f;
            e.stage = 2;
        }
    }
}

namespace
{
// The step a stepper or performer page is on; `q` the place within its loop.
// The loop points are used as they are stored (in doubles, so that no stored
// pair overflows); only the step read is held within the sixteen.
int pageStep (double position, std::int32_t loopStart, std::int32_t loopEnd, double& q) noexcept
{
    const double start = loopStart;
    // The end step is included, hence the + 1. An end before the start gives a loop of one step.
    const double length = std::max ((double) loopEnd - start + 1.0, 1.0);
    // Positions before the start wait on the first step. With a loop from 4 to 7, position 10.5
    // gives q = 2.5 and step 6.
    q = std::fmod (std::max (position - start, 0.0), length);
    return (int) std::clamp (start + std::floor (q), 0.0, (double) (numPageSteps - 1));
}
} // namespace

// Cycles or steps per second. Synced, 1/4 is one beat, so 120 bpm gives 2 per second. Free, the
// knob covers six octaves either way around 1.0221, from about 0.016 to 65.
double pageFrequency (const SoundParams& sound, const float* knobs, int j, double bpm) noexcept
{
    if (knobs[knob::modSync + j] > 0.5f)
    {
        const double numerator = std::max (sound.syncNumerator[(size_t) j], 1);
        const double denominator = std::max (sound.syncDenominator[(size_t) j], 1);
        const double period = numerator * 4.0 / denominator;
        return (bpm / 60.0) / std::max (period, 0.001);
    }
    return std::exp2 ((knobs[knob::modRate + j] - 0.5) * 12.0) * 1.0221;
}

void advancePage (PageState& page, const SoundParams& sound, const float* knobs, int j, int n, float sampleRate,
                  double bpm) noexcept
{
    // Grows without wrapping, because its whole part counts cycles for the LFO seed and picks the
    // step for the other types.
    page.position += pageFrequency (sound, knobs, j, bpm) * n / (double) sampleRate;
    if (! std::isfinite (page.position))
        page.position = 0.0;

    const float m = clampUnit (knobs[knob::modMorph + j]);
    // Squared, so half the knob gives a quarter of the depth.
    const float a = knobs[knob::modAmp + j] * knobs[knob::modAmp + j];
    const float e = clampUnit (knobs[knob::modEnvLevel + j]);

    switch (sound.modType[(size_t) j])
    {
        case 0:
        {
            const double c = std::floor (page.position);
            const double p = page.position - c;
            const auto& lfo = sound.lfo[(size_t) j];
            // Both curves get the same seed, which changes with each cycle. The remainder keeps a
            // very large cycle count within 32 bits before the cast.
            const auto cycleSeed = page.seed + (std::uint32_t) (std::uint64_t) std::fmod (c, 4294967296.0);
            const float B = evaluateLfoShape (lfo.curveB, p + lfo.phaseB, cycleSeed);
            const float A = evaluateLfoShape (lfo.curveA, p + lfo.phaseA, cycleSeed);
            page.output = (B + (A - B) * m) * a;
            break;
        }

        case 1:
        {
            const auto& steps = sound.step[(size_t) j];
            double q = 0.0;
            const int s = pageStep (page.position, steps.loopStart, steps.loopEnd, q);
            const float v = steps.values[(size_t) s];
            // A `previousStep` of -1 means no step has played yet, so the first one takes its
            // value directly instead of gliding from an old one.
            if (steps.glide[(size_t) s] && page.previousStep != -1)
            {
                const float g = stepperGlideTime (m);
                // The morph knob sets the glide time here. The exponential takes the block length
                // into account, so the glide lasts equally long with short and long blocks.
                page.stepValue += (v - page.stepValue) * (1.0f - std::exp (-(float) n / (g * sampleRate)));
            }
            else
            {
                page.stepValue = v;
            }
            page.previousStep = s;
            page.output = (steps.ampMod[(size_t) s] ? e : 1.0f) * a * page.stepValue;
            break;
        }

        case 2:
        {
            const auto& perf = sound.perf[(size_t) j];
            double q = 0.0;
            const int s = pageStep (page.position, perf.loopStart, perf.loopEnd, q);
            // Position within the step, 0 to 1, along which the curves are read.
            const float f = (float) (q - std::floor (q));
            float G = evaluatePerformerCurve (perf.curveA[(size_t) s], f) * perf.levelA[(size_t) s];
            if (perf.xfade[(size_t) s])
            {
                const float H = evaluatePerformerCurve (perf.curveB[(size_t) s], f) * perf.levelB[(size_t) s];
                // A morph of 1 keeps curve A and 0 gives curve B. Without `xfade` the step plays A
                // alone.
                G = H + (G - H) * m;
            }
            page.output = (perf.ampMod[(size_t) s] ? e : 1.0f) * a * G;
            break;
        }

        default:
            page.output = 0.0f;
            break;
    }
}
} // namespace brvl_stormhold::stormhold
