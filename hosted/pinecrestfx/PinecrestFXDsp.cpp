/*
 * Runs stereo audio through a drive, a resonant filter and a chorus, each in a native or an
 * original model picked by a flag. Both stages expect prepare, then apply at control steps, then
 * process; apply compares the flag with lastMode and clears only the model being entered. The
 * filter stage works sample by sample, and its envelope bends the cutoff before the filter runs.
 * The chorus stage takes whole blocks and hands them to one of its two models.
 */
#include "hosted/pinecrestfx/PinecrestFXDsp.h"

#include <cmath>

namespace brvl_pinecrestfx
{
namespace
{
float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

// Reads between two neighbouring samples of a circular line by linear interpolation. The line must
// not be empty, since its size is the divisor. With 100 samples, position -2.75 wraps to 97.25 and
// blends 0.75 of sample 97 with 0.25 of sample 98.
float readLine (const std::vector<float>& line, double position) noexcept
{
    const auto n = (double) line.size();
    // Converting a NaN or an infinity to an integer index is undefined, so such a position reads
    // from the start.
    if (! std::isfinite (position))
        position = 0.0;
    else if (position < 0.0)
        position += n * std::ceil (-position / n);
    // The modulo also catches a tiny negative position that rounds up to exactly n when wrapped.
    const auto i = (size_t) position % line.size();
    const auto j = (i + 1) % line.size();
    const double t = position - std::floor (position);
    return (float) (line[i] + (line[j] - line[i]) * t);
}
} // namespace

//==============================================================================
void FxChorus::prepare (double rate)
{
    sampleRate = (float) rate;
    // The sweep reaches 1.35 times the delay, so 0.12 s of line holds delays up to about 88 ms; a
    // longer one would wrap round to newer samples.
    const auto length = (size_t) (8 + (int) (0.12 * rate));
    left.assign (length, 0.0f);
    right.assign (length, 0.0f);
    phase = 0.0f;
    writeIndex = 0;
}

void FxChorus::clear() noexcept
{
    std::fill (left.begin(), left.end(), 0.0f);
    std::fill (right.begin(), right.end(), 0.0f);
    phase = 0.0f;
    writeIndex = 0;
}

void FxChorus::process (float* l, float* r, int count) noexcept
{
    // The negated test also returns on a NaN wet. On this path neither the lines nor the phase
    // advance.
    if (left.empty() || right.size() != left.size() || ! (wet >= 0.0001f))
        return;
    const int n = (int) left.size();
    // The tap swings between 0.65 and 1.35 times the delay: 480 samples sweep from 312 to 648.
    const float depth = 0.35f * delay;
    for (int i = 0; i < count; ++i)
    {
        const float sL = std::sin (juce::MathConstants<float>::twoPi * phase);
        // The right sweep runs a quarter turn ahead, so the sides differ: at phase 0 the left tap
        // sits at the delay itself and the right one at 1.35 times it.
        const float sR = std::sin (juce::MathConstants<float>::twoPi * (phase + 0.25f));
        phase += increment;
        if (phase >= 1.0f)
            phase -= 1.0f;
        // One subtraction is enough for increments below 1; any other result, NaN included,
        // restarts the sweep.
        if (! (phase >= 0.0f && phase < 1.0f))
            phase = 0.0f;
        // A non-finite sample would stay in the line for good.
        const float inL = finiteOrZero (l[i]), inR = finiteOrZero (r[i]);
        // Written before the read, so a tap at zero delay returns the current sample. Only input
        // goes in, so there is no feedback.
        left[(size_t) writeIndex] = inL;
        right[(size_t) writeIndex] = inR;
        const float tapL = readLine (left, writeIndex - (sL * depth + delay));
        const float tapR = readLine (right, writeIndex - (sR * depth + delay));
        l[i] = (1.0f - wet) * inL + wet * tapL;
        r[i] = (1.0f - wet) * inR + wet * tapR;
        writeIndex = (writeIndex + 1) % n;
    }
}

//==============================================================================
void OrigChorus::prepare (double rate)
{
    leftLine.prepare (rate);
    rightLine.prepare (rate);
}

void OrigChorus::reset (double rateHz) noexcept
{
    leftLine.reset (rateHz);
    rightLine.reset (rateHz);
}

void OrigChorus::process (float* l, float* r, int count, double wet, double timeMs, double rateHz) noexcept
{
    if (leftLine.buffer.empty() || rightLine.buffer.empty())
        return;
    // Each line's own side: the left line's first two taps make the left
    // output, the right line's last two the right; the two run in step.
    for (int i = 0; i < count; ++i)
    {
        float a = l[i], unusedRight = 0.0f;
        leftLine.process (&a, &unusedRight, 1, wet, timeMs, rateHz);
        float b = r[i], right = 0.0f;
        rightLine.process (&b, &right, 1, wet, timeMs, rateHz);
        l[i] = a;
        r[i] = right;
    }
}

//==============================================================================
void FxFilterEnvelope::prepare (double rate) noexcept
{
    sampleRate = (float) rate;
    // One-pole coefficients: after 3 ms of a steady input the follower has covered all but 1/e of
    // the distance. The release set here lasts until setRetrigger replaces it.
    followerAttack = std::exp (-1.0f / (sampleRate * 0.003f));
    followerRelease = std::exp (-1.0f / (sampleRate * 0.08f));
    level = follower = 0.0f;
    velocityScale = 1.0f;
    stage = 0;
    gate = false;
}

void FxFilterEnvelope::setTimes (float a, float d, float s, float r) noexcept
{
    // A time of 0.01 s at 44100 Hz gives exp(-1/441), about 0.9977 per sample. Times of 1 ms or
    // less give 0, which completes the stage in one sample.
    const auto coefficient = [this] (float t) { return t > 0.001f ? std::exp (-1.0f / (t * sampleRate)) : 0.0f; };
    attack = coefficient (a);
    decay = coefficient (d);
    release = coefficient (r);
    sustain = juce::jlimit (0.0f, 1.0f, s);
}

void FxFilterEnvelope::setRetrigger (float milliseconds) noexcept
{
    // A longer release keeps the gate open across short gaps, so the next hit starts no new
    // attack.
    const float t = juce::jlimit (0.005f, 1.0f, milliseconds * 0.001f);
    followerRelease = std::exp (-1.0f / (t * sampleRate));
}

void FxFilterEnvelope::noteOn (float velocity) noexcept
{
    // The level is kept, so a repeated note attacks from where the envelope stands. Velocity 0
    // still gives a scale of 0.3, and 0.5 gives 0.65.
    stage = 1;
    gate = true;
    velocityScale = velocity * 0.7f + 0.3f;
}

void FxFilterEnvelope::noteOff() noexcept
{
    // A second note-off must not send an idle or releasing envelope back into release.
    if (! gate)
        return;
    stage = 4;
    gate = false;
}

float FxFilterEnvelope::tick (float x) noexcept
{
    x = finiteOrZero (x);
    const float c = x > follower ? followerAttack : followerRelease;
    follower = (1.0f - c) * x + c * follower;
    if (! midiMode)
    {
        // One attack per crossing: the follower must fall back to the threshold before another can
        // start. From 0.8 with an 80 ms release that takes about 0.55 s of silence.
        if (follower > 0.0008f)
        {
            if (! gate)
            {
                stage = 1;
                gate = true;
                velocityScale = 1.0f;
            }
        }
        else if (gate)
        {
            if (stage != 0)
                stage = 4;
            gate = false;
        }
    }
    switch (stage)
    {
        case 1:
            // The distance to 1 shrinks by a constant factor and would never reach zero, so the
            // stage ends at 0.999, about 6.9 time constants after a start from 0.
            level = 1.0f - (1.0f - level) * attack;
            if (level >= 0.999f)
            {
                level = 1.0f;
                stage = 2;
            }
            break;
        case 2:
            level = (level - sustain) * decay + sustain;
            if (std::abs (level - sustain) < 0.0003f)
            {
                level = sustain;
                stage = 3;
            }
            break;
        // Read afresh each sample, so a changed sustain setting takes effect while the note holds.
        case 3: level = sustain; break;
        case 4:
            level *= release;
            if (level < 0.0001f)
            {
                level = 0.0f;
                stage = 0;
            }
            break;
        default: level = 0.0f; break;
    }
    return velocityScale * level;
}
//==============================================================================
void FxFilterStage::prepare (double sampleRate) noexcept
{
    rate = sampleRate;
    for (int c = 0; c < 2; ++c)
        ladder[c].sampleRate = svf[c].sampleRate = (float) sampleRate;
    envelope.prepare (sampleRate);
    reset();
    // Impossible values, so the next apply enters its model afresh and the coefficient is worked
    // out for the new rate.
    lastCutoff = -1.0;
    lastMode = -1;
}

void FxFilterStage::reset() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        ladder[c].clear();
        svf[c].clear();
        origFilter[c].clear();
    }
    envelope.level = envelope.follower = 0.0f;
    envelope.velocityScale = 1.0f;
    envelope.stage = 0;
    envelope.gate = false;
}

void FxFilterStage::apply (const FxFilterSettings& s) noexcept
{
    settings = s;
    if ((s.original ? 1 : 0) != lastMode)
    {
        // Only the model being entered starts from rest.
        for (int c = 0; c < 2; ++c)
        {
            if (s.original)
            {
                origFilter[c].clear();
            }
            else
            {
                ladder[c].clear();
                svf[c].clear();
            }
        }
        // Forces the original model to recompute its coefficient at the next sample.
        lastCutoff = -1.0;
        lastMode = s.original ? 1 : 0;
    }
    for (int c = 0; c < 2; ++c)
        ladder[c].resCurve = svf[c].resCurve = s.curve;
    envelope.setTimes (s.attack, s.decay, s.sustain, s.release);
    envelope.midiMode = s.midiMode;
    envelope.setRetrigger (s.retriggerMs);
    if (s.original)
        driveTable.prepare (s.drive);
    const double r = juce::jlimit (0.0, 1.0, (double) s.resonance);
    // Squared so that damping falls fast but never to zero: resonance 0 gives 1, 0.5 gives 0.3025
    // and 1 gives 0.01.
    damping = (1.0 - 0.9 * r) * (1.0 - 0.9 * r);
}

float FxFilterStage::process (float& left, float& right) noexcept
{
    const auto& s = settings;
    // Fed with the mean level before the drive, and ticked even with the envelope switched off, so
    // its state stays current.
    const float e = envelope.tick ((std::abs (left) + std::abs (right)) * 0.5f);
    float cutoff = s.cutoff;
    // Amount 1 at full envelope opens three octaves; amount 0.5 takes 2000 Hz to about 5657 Hz.
    if (s.envelopeOn && e > 0.0001f)
        cutoff = juce::jlimit (20.0f, 20000.0f, s.cutoff * std::exp2 (3.0f * s.amount * e));

    if (s.original)
    {
        // The logarithm and coefficient are costly, so they are redone only when the cutoff moves.
        if ((double) cutoff != lastCutoff)
        {
            // Maps eight octaves onto 0 to 1: 78.125 Hz gives 0, 1250 Hz gives 0.5 and 20000 Hz
            // gives 1. Lower cutoffs go negative.
            const double p = std::log2 (juce::jmax ((double) cutoff, 1.0) / 78.125) * 0.125;
            coefficient = brvl_pinecrest::cutoffCoefficient (p, rate);
            lastCutoff = cutoff;
        }
        const double x[2] = { driveTable.process (finiteOrZero (left) * 0.35),
                              driveTable.process (finiteOrZero (right) * 0.35) };
        double y[2];
        for (int c = 0; c < 2; ++c)
        {
            y[c] = origFilter[c].process (s.type, x[c], coefficient, damping, s.resonance);
            // The full-resonance LP24+ driven hot runs away within a second;
            // it starts again from rest and the effect plays on.
            if (! std::isfinite (y[c]) || origFilter[c].hasRunAway())
            {
                origFilter[c].clear();
                // A runaway output that is still finite is passed on; only a non-finite one
                // becomes silence.
                if (! std::isfinite (y[c]))
                    y[c] = 0.0;
            }
        }
        // The factor is 1 / 0.35, undoing the scaling ahead of the drive table.
        left = (float) (y[0] * 2.857142857142857);
        right = (float) (y[1] * 2.857142857142857);
        return e;
    }
    const float x[2] = { nativeDrive (finiteOrZero (left), s.drive), nativeDrive (finiteOrZero (right), s.drive) };
    float y[2];
    for (int c = 0; c < 2; ++c)
    {
        y[c] = (s.type == 3 || s.type == 4) ? svf[c].process (x[c], cutoff, s.resonance, s.type == 4)
                                            : ladder[c].process (x[c], cutoff, s.resonance, s.type);
        if (! std::isfinite (y[c]))
        {
            // Both filters keep state between samples, so a bad value left there would spoil every
            // later output of this side.
            ladder[c].clear();
            svf[c].clear();
            y[c] = 0.0f;
        }
    }
    left = y[0];
    right = y[1];
    return e;
}

//==============================================================================
void FxChorusStage::prepare (double r)
{
    sampleRate = r;
    native.prepare (r);
    original.prepare (r);
    original.reset (origRate);
    // Makes the next apply clear the model it enters. That apply is also needed because the native
    // delay and increment still hold values for the old rate.
    lastMode = -1;
}

void FxChorusStage::reset() noexcept
{
    native.clear();
    original.reset (origRate);
}

void FxChorusStage::apply (bool originalModel, float wetAmount, float timeMs, float rateHz, float origTimeMs,
                           float origRateHz) noexcept
{
    isOriginal = originalModel;
    wet = wetAmount;
    time = timeMs;
    rate = rateHz;
    origTime = origTimeMs;
    origRate = origRateHz;
    if ((isOriginal ? 1 : 0) != lastMode)
    {
        if (isOriginal)
            original.reset (origRate);
        else
            native.clear();
        lastMode = isOriginal ? 1 : 0;
    }
    native.wet = wet;
    // The native model counts in samples and cycles per sample: 15 ms at 44100 Hz is 661.5
    // samples. The original takes milliseconds and hertz directly.
    native.delay = (float) (time * 0.001 * sampleRate);
    native.increment = (float) (rate / sampleRate);
}

void FxChorusStage::process (float* left, float* right, int count) noexcept
{
    if (isOriginal)
        original.process (left, right, count, wet, origTime, origRate);
    else
        native.process (left, right, count);
}
} // namespace brvl_pinecrestfx
