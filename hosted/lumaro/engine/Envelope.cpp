/*
 * Runs a stage machine on four independent lanes, whose stage, phase from 0 to 1 and start level
 * carry over between blocks. A block reads its controls once, applies triggers, turns the current
 * stage's time into a phase step, renders, and then moves lanes whose phase reached 1 to their
 * next stage. The audio-rate path repeats this for sections cut at triggers and attack ends, while
 * the control-rate path does it once for a single value. EnvelopeModule supplies the named
 * controls and decides which path may run.
 */
#include "hosted/lumaro/engine/Envelope.h"

#include "hosted/lumaro/engine/Operators.h"

#include <algorithm>
#include <cmath>

namespace brvl_lumaro::rozoz
{
namespace
{
// The floors keep 1 / time finite, so a time of zero means a huge step that the phase clamp turns
// into a stage finished after one sample.
constexpr float kMinStageTime = 1e-7f;   // delay and hold
constexpr float kMinCurveTime = 1e-9f;   // attack, decay, release
constexpr float kKillSpeed = 20.0f;      // a 50 ms fade

// Maps 0..1 onto 0..1 as (e^(P·t) - 1) / (e^P - 1), since 1.442695 is 1 / ln 2. A positive power
// starts slowly and a negative one quickly: at t = 0.5, P = 2 gives about 0.27 and P = -2 about
// 0.73.
poly_float curve (poly_float t, poly_float power)
{
    const poly_lane_mask linear = poly_lane_mask::lessThan (poly_float::abs (power), 0.005f);
    // Both branches are computed for every lane, so a near-zero power is swapped for 1 to avoid 0
    // / 0 in the lanes that end up linear.
    const poly_float safePower = select (linear, 1.0f, power);
    const poly_float bent = (fastPow2 (t * safePower * 1.442695f) - 1.0f) / (fastPow2 (safePower * 1.442695f) - 1.0f);
    return select (linear, t, bent);
}

int laneStage (poly_float stage, int lane) { return (int) stage[lane]; }

poly_lane_mask laneBit (int lane) { return poly_lane_mask (lane == 0, lane == 1, lane == 2, lane == 3); }

// A control read that never feeds a NaN into the stage arithmetic.
float finiteOr (float v, float fallback) { return std::isfinite (v) ? v : fallback; }

poly_float finiteLanes (poly_float v)
{
    // v - v is 0 for a finite number but NaN for NaN and infinity, so the compare singles out the
    // finite lanes.
    const poly_float d = v - v;
    return select (poly_lane_mask::equal (d, 0.0f), v, 0.0f);
}

// Beyond this the curve's 2^(P / ln 2) overflows a float.
poly_float finitePower (poly_float v) { return poly_float::clamp (finiteLanes (v), -80.0f, 80.0f); }
} // namespace

Envelope::Envelope() : Processor (kNumInputs, 2, false) {}

void Envelope::process (int numSamples)
{
    if (isControlRate())
        runControlRate (numSamples);
    else
        runAudioRate (numSamples);
}

Envelope::Targets Envelope::readTargets() const
{
    Targets t;
    const poly_float delay = inputValue (kDelay), attack = inputValue (kAttack), hold = inputValue (kHold);
    const poly_float decay = inputValue (kDecay), release = inputValue (kRelease);
    for (int lane = 0; lane < 4; ++lane)
    {
        // Delay and hold are also kept from going negative, because later code takes any non-zero
        // value to mean that the stage exists. The other three times only need to be finite, as
        // incrementsPerSample puts a floor under them.
        t.delay[lane] = std::max (finiteOr (delay[lane], 0.0f), 0.0f);
        t.hold[lane] = std::max (finiteOr (hold[lane], 0.0f), 0.0f);
        t.attack[lane] = finiteOr (attack[lane], 0.0f);
        t.decay[lane] = finiteOr (decay[lane], 0.0f);
        t.release[lane] = finiteOr (release[lane], 0.0f);
    }
    // Negated, so the same control value bends the attack the opposite way: at 2 the attack is
    // about 0.73 of the way up at half phase, where a decay at 2 has covered about 0.27 of its
    // fall.
    t.attackPower = -finitePower (inputValue (kAttackPower));
    t.decayPower = finitePower (inputValue (kDecayPower));
    t.releasePower = finitePower (inputValue (kReleasePower));
    t.sustain = finiteLanes (inputValue (kSustain));
    return t;
}

// Gives the part of the current stage that one sample covers: an attack of 0.01 s at 48000 Hz is
// 100 / 48000, or 1/480. An idle lane gets 0 and keeps its phase. The result depends on stage, so
// it must be taken again after any stage change.
poly_float Envelope::incrementsPerSample (const Targets& t) const
{
    const float rate = (float) std::max (1, getSampleRate());
    poly_float inc;
    for (int lane = 0; lane < 4; ++lane)
    {
        float speed = 0.0f;
        switch (laneStage (stage, lane))
        {
            case kDelaying:  speed = 1.0f / std::max (t.delay[lane], kMinStageTime); break;
            case kAttacking: speed = 1.0f / std::max (t.attack[lane], kMinCurveTime); break;
            case kHolding:   speed = 1.0f / std::max (t.hold[lane], kMinStageTime); break;
            case kDecaying:  speed = 1.0f / std::max (t.decay[lane], kMinCurveTime); break;
            case kReleasing: speed = 1.0f / std::max (t.release[lane], kMinCurveTime); break;
            case kKilling:   speed = kKillSpeed; break;
            default: break;
        }
        inc.set (lane, speed / rate);
    }
    return inc;
}

poly_lane_mask Envelope::applyTrigger (poly_lane_mask mask, poly_float trigger, const Targets& t)
{
    // The trigger value is the stage entered (a note on enters the delay
    // when there is one). A value that is not a number, or too large to be
    // a stage number, is no event: it would make the stage arithmetic
    // undefined.
    poly_lane_mask acted;
    for (int lane = 0; lane < 4; ++lane)
    {
        const float s = trigger[lane];
        // Written as a negated <= so that NaN, which fails every comparison, is turned away too.
        if (! mask.lane (lane) || ! (std::abs (s) <= 16777216.0f))
            continue;
        // 2 is kAttacking; other accepted values are entered as they are, so 5 goes straight to
        // release.
        stage.set (lane, s == 2.0f && t.delay[lane] != 0.0f ? (float) kDelaying : s);
        acted = acted | laneBit (lane);
    }
    phase = select (acted, 0.0f, phase);
    // value still holds the last level produced, so a release that arrives at 0.4 fades from 0.4
    // and not from full level.
    stageStartValue = select (acted, value, stageStartValue);
    return acted;
}

// Moves on the lanes whose phase is full. A decay has no case here: it stays in its stage at phase
// 1, which is how the sustain level is held until a trigger comes.
void Envelope::applyTransitions (const Targets& t)
{
    for (int lane = 0; lane < 4; ++lane)
    {
        if (phase[lane] < 1.0f)
            continue;
        switch (laneStage (stage, lane))
        {
            case kDelaying:  stage.set (lane, kAttacking); phase.set (lane, 0.0f); break;
            case kAttacking: stage.set (lane, t.hold[lane] != 0.0f ? kHolding : kDecaying); phase.set (lane, 0.0f); break;
            case kHolding:   stage.set (lane, kDecaying); phase.set (lane, 0.0f); break;
            // The phase is left at 1, so after a finished release the kill stage is already at its
            // end and stays at zero; only a trigger starts a kill from phase 0.
            case kReleasing: stage.set (lane, kKilling); break;
            default: break;
        }
    }
}

// Renders samples start to end - 1, during which the stages are fixed. It works on a copy of the
// phase, and the caller must advance the member itself.
void Envelope::renderSection (int start, int end, int n, const Targets& t, poly_float increment)
{
    poly_float startValue, endValue, powerFrom, powerTo;
    poly_lane_mask isDecay;
    for (int lane = 0; lane < 4; ++lane)
    {
        const int s = laneStage (stage, lane);
        startValue.set (lane, (s == kHolding || s == kDecaying) ? 1.0f : stageStartValue[lane]);
        endValue.set (lane, (s == kHolding || s == kAttacking) ? 1.0f : 0.0f);
        // Stages without a curve of their own also land on the release power here, but bent then
        // sets both ends to 0, which makes curve() linear.
        const poly_float& from = s == kAttacking ? attackPowerState : s == kDecaying ? decayPowerState : releasePowerState;
        const poly_float& to = s == kAttacking ? t.attackPower : s == kDecaying ? t.decayPower : t.releasePower;
        const bool bent = s == kAttacking || s == kDecaying || s == kReleasing;
        powerFrom.set (lane, bent ? from[lane] : 0.0f);
        powerTo.set (lane, bent ? to[lane] : 0.0f);
    }
    for (int lane = 0; lane < 4; ++lane)
        if (laneStage (stage, lane) == kDecaying)
            isDecay = isDecay | laneBit (lane);

    // The targets carry the sustain as read, merely made finite, so its range is enforced here at
    // both ends of the glide.
    const poly_float sustainTarget = poly_float::clamp (t.sustain, 0.0f, 1.0f);
    const poly_float sustainFrom = poly_float::clamp (sustainState, 0.0f, 1.0f);
    const float invN = 1.0f / (float) std::max (1, n);
    poly_float* out = outputBuffer (kValue);
    poly_float p = phase;
    for (int i = start; i < end; ++i)
    {
        // Measured from the start of the block, not of the section, so power and sustain follow
        // one unbroken ramp however many sections the block is cut into.
        const float along = (float) i * invN;
        const poly_float power = powerFrom + (powerTo - powerFrom) * along;
        const poly_float sustain = sustainFrom + (sustainTarget - sustainFrom) * along;
        const poly_float target = select (isDecay, sustain, endValue);
        out[i] = startValue + (target - startValue) * curve (p, power);
        // Advancing after the write puts the first sample after a trigger exactly on the start
        // level.
        p = poly_float::clamp (p + increment, 0.0f, 1.0f);
    }
}

// Splits the block where a lane's course changes. With n = 64, a trigger to attack at 10, no delay
// and a step of 1/32, the sections are 0-10, 10-11, 11-42 and 42-64; the single sample comes from
// ceil (0) - 0 being 0. Only attacks are cut at their end: another stage that runs out holds phase
// 1 until its section is over.
void Envelope::runAudioRate (int n)
{
    const Targets t = readTargets();
    const Output* trig = source (kTrigger);
    poly_lane_mask pending = trig->triggerMask;
    const poly_float trigValue = trig->triggerValue;
    const poly_lane_int offsets = trig->triggerOffset;

    int at = 0;
    while (at < n)
    {
        poly_lane_mask now;
        for (int lane = 0; lane < 4; ++lane)
            if (pending.lane (lane) && offsets[lane] <= at)
                now = now | laneBit (lane);
        if (now.any())
        {
            // Lanes that start a stage take the new powers and sustain at once, while the others
            // go on gliding from the last block's values.
            const poly_lane_mask acted = applyTrigger (now, trigValue, t);
            attackPowerState = select (acted, t.attackPower, attackPowerState);
            decayPowerState = select (acted, t.decayPower, decayPowerState);
            releasePowerState = select (acted, t.releasePower, releasePowerState);
            sustainState = select (acted, t.sustain, sustainState);
            // Cleared for refused triggers as well; left pending, their past offset would cut
            // every later section to one sample.
            pending = pending & ~now;
        }

        const poly_float increment = incrementsPerSample (t);
        float end = (float) n;
        for (int lane = 0; lane < 4; ++lane)
        {
            if (laneStage (stage, lane) == kAttacking && increment[lane] > 0.0f)
            {
                const float ph = phase[lane];
                end = std::min (end, (float) at + (std::ceil (ph) - ph) / increment[lane]);
            }
            if (pending.lane (lane))
                end = std::min (end, (float) offsets[lane]);
        }
        // At least one sample is taken each time, which guarantees that the loop ends even when
        // the computed end is not past at.
        const int sectionEnd = std::min (n, std::max (at + 1, (int) end));

        renderSection (at, sectionEnd, n, t, increment);
        phase = poly_float::clamp (phase + increment * (float) (sectionEnd - at), 0.0f, 1.0f);
        // Stored for applyTrigger, which uses it as the start level if the next section opens with
        // a trigger.
        value = outputBuffer (kValue)[sectionEnd - 1];
        applyTransitions (t);
        at = sectionEnd;
    }

    attackPowerState = t.attackPower;
    decayPowerState = t.decayPower;
    releasePowerState = t.releasePower;
    sustainState = t.sustain;
    // Stage and phase share one number: 4.25 is a quarter of the way through the decay. A held
    // sustain reads 5, the same as a release at phase 0.
    outputBuffer (kPhase)[0] = stage + phase;
    if (n > 0)
        output (kValue)->triggerValue = outputBuffer (kValue)[0];
}

// Advances the phase by the whole block and evaluates the curves once at its end, without the
// power and sustain glides of the audio-rate path. The attack here rises from 0, not from
// stageStartValue.
void Envelope::runControlRate (int n)
{
    const Targets t = readTargets();
    const Output* trig = source (kTrigger);
    const poly_lane_mask triggered = applyTrigger (trig->triggerMask, trig->triggerValue, t);

    const float rate = (float) std::max (1, getSampleRate());
    poly_float elapsed;
    // A lane triggered in this block has run only since its offset: with n = 64 and an offset of
    // 48 it advances 16 samples.
    for (int lane = 0; lane < 4; ++lane)
        elapsed.set (lane, (float) (triggered.lane (lane) ? n - trig->triggerOffset[lane] : n) / rate);
    // incrementsPerSample gives speed / rate, so the elapsed samples scale it.
    phase = poly_float::clamp (phase + elapsed * rate * incrementsPerSample (t), 0.0f, 1.0f);

    poly_float v;
    const poly_float attack = curve (phase, t.attackPower);
    // With sustain 0.5 and the curve at 0.5 this gives 1 - 0.5 · 0.5 = 0.75.
    const poly_float decay = 1.0f - (1.0f - t.sustain) * curve (phase, t.decayPower);
    const poly_float release = stageStartValue * (1.0f - curve (phase, t.releasePower));
    const poly_float kill = stageStartValue * (1.0f - phase);
    for (int lane = 0; lane < 4; ++lane)
    {
        float x = 0.0f;
        switch (laneStage (stage, lane))
        {
            case kAttacking: x = attack[lane]; break;
            case kHolding:   x = 1.0f; break;
            case kDecaying:  x = decay[lane]; break;
            case kReleasing: x = release[lane]; break;
            case kKilling:   x = kill[lane]; break;
            default: break;
        }
        v.set (lane, x);
    }
    // This clamp also covers the sustain, which was used above without a range limit.
    value = poly_float::clamp (v, 0.0f, 1.0f);
    outputBuffer (kValue)[0] = value;
    output (kValue)->triggerValue = value;
    outputBuffer (kPhase)[0] = stage + phase;
    // Comes last, so both outputs describe the stage just evaluated and a new stage first shows in
    // the next block.
    applyTransitions (t);
}

// The envelope takes the module's input 0 as its trigger, and its two outputs replace the module's
// at the same indices. It starts at control rate unless audio rate is forced.
EnvelopeModule::EnvelopeModule (const std::string& p, bool force)
    : SynthModule (1, 2), prefix (p), envelope (new Envelope()), forceAudioRate (force)
{
    envelope->replaceInput (input (0), Envelope::kTrigger);
    replaceOutput (envelope->output (Envelope::kValue), Envelope::kValue);
    replaceOutput (envelope->output (Envelope::kPhase), Envelope::kPhase);
    addProcessor (envelope);
    if (! forceAudioRate)
        envelope->markControlRate (true);
}

// Builds each control name from the prefix, so "env" would give "env_attack". Times and sustain
// are poly controls, while the three curve powers are single values shared by the voices.
void EnvelopeModule::init()
{
    const struct { const char* suffix; int input; bool poly; } controls[] = {
        { "_delay", Envelope::kDelay, true },       { "_attack", Envelope::kAttack, true },
        { "_hold", Envelope::kHold, true },         { "_decay", Envelope::kDecay, true },
        { "_sustain", Envelope::kSustain, true },   { "_release", Envelope::kRelease, true },
        { "_attack_power", Envelope::kAttackPower, false }, { "_decay_power", Envelope::kDecayPower, false },
        { "_release_power", Envelope::kReleasePower, false },
    };
    for (const auto& c : controls)
    {
        const std::string name = prefix + c.suffix;
        if (c.poly)
            envelope->plug (makePolyControl (name, false, false), c.input);
        else
            envelope->plug (makeControlValue (name, false, false)->output(), c.input);
    }
    SynthModule::init();
}

// With audio rate forced, requests are ignored in both directions; otherwise they go to the
// envelope alone.
void EnvelopeModule::markControlRate (bool controlRate)
{
    if (! forceAudioRate)
        envelope->markControlRate (controlRate);
}
} // namespace brvl_lumaro::rozoz
