/*
 * Plays a drawn shape as a modulation source, with a separate phase, fade and smoothing state for
 * each lane. Each block reads the controls, applies note events, renders samples if the LFO runs
 * at audio rate, and then evaluates one value for the block at either rate. The two paths keep
 * separate state; the control-rate set always advances and seeds the audio set when the rate
 * changes. LfoModule makes the controls and wires them in.
 */
#include "hosted/lumaro/engine/Lfo.h"

#include "hosted/lumaro/engine/Operators.h"
#include "hosted/lumaro/state/LineGenerator.h"

#include <algorithm>
#include <cmath>

namespace brvl_lumaro::rozoz
{
namespace
{
constexpr float kMinSmoothTime = 0.0002f;
// Half the spread goes up on lanes 0 and 2 and half goes down on 1 and 3.
constexpr float kStereoSign[4] = { 0.5f, -0.5f, 0.5f, -0.5f };

float finiteOr (float v, float fallback) { return std::isfinite (v) ? v : fallback; }
float frac (float v) { return v - std::floor (v); }
bool lane (poly_lane_mask m, int i) { return m.lane (i); }

float exp2Lane (float x) { return fastPow2 (poly_float (x))[0]; }

// 0.2 T > 0.0002 is T > 0.001, tested on T itself: the product rounds 1 ms
// itself above the bound in single precision.
float smoothingFactor (float seconds, float smoothTime)
{
    // The factor is the share of the old value kept after the given time, halving every t seconds.
    // For 0.01 s and a smooth time of 0.1, t is 0.02 and the factor 2^-0.5, about 0.71. A factor
    // of 0 means no smoothing.
    const float t = 0.2f * smoothTime;
    return smoothTime > 0.001f ? exp2Lane (-seconds / std::max (t, kMinSmoothTime)) : 0.0f;
}
} // namespace

// The finished copy the shape last handed over: an edit in progress on the
// message thread is never read half done.
float SynthLfo::lookUp (const LineGenerator& shape, float x) { return shape.publishedCubicValueAt (x); }

SynthLfo::SynthLfo (LineGenerator* shape)
    : Processor (kNumInputs, kNumOutputs, false), lineGenerator (shape), syncTime (std::make_shared<double> (0.0))
{
}

SynthLfo::Controls SynthLfo::readControls() const
{
    Controls c;
    const poly_float freq = inputValue (kFrequency), phaseIn = inputValue (kPhase), spread = inputValue (kStereoPhase);
    const poly_float fadeIn = inputValue (kFadeTime), smoothIn = inputValue (kSmoothTime), delayIn = inputValue (kDelayTime);
    for (int i = 0; i < 4; ++i)
    {
        c.frequency[i] = finiteOr (freq[i], 0.0f);
        // Phase 0.25 with spread 0.2 gives offsets 0.35, 0.15, 0.35, 0.15.
        c.offset[i] = finiteOr (phaseIn[i], 0.0f) + finiteOr (spread[i], 0.0f) * kStereoSign[i];
        // Only exactly 0 skips the fade; a time modulated below zero fades
        // in within a sample once the delay is over.
        c.fadeTime[i] = finiteOr (fadeIn[i], 0.0f);
        c.smoothTime[i] = finiteOr (smoothIn[i], 0.0f);
        // A delay modulated below zero moves the delay end before the note.
        c.delay[i] = finiteOr (delayIn[i], 0.0f);
    }
    // Truncated toward zero; out-of-range types (and NaN) fall to the "read
    // position 0" branch.
    const float type = inputValue (kSyncType)[0];
    // The range is tested before the cast, since converting NaN or an out-of-range float to int is
    // undefined.
    c.syncType = type > -1.0f && type < (float) kNumSyncTypes ? (int) type : kNumSyncTypes;
    c.smooth = inputValue (kSmoothMode)[0] != 0.0f;
    return c;
}

// Trigger value 2 starts a note and 5 releases it; other values are ignored. A release only clears
// held, while time and phase run on, so the sync type decides what it changes.
void SynthLfo::applyNotes (const Controls& c, poly_lane_mask& noteOn, poly_lane_mask& eventLanes)
{
    const Output* trig = source (kNoteTrigger);
    const float rate = (float) std::max (1, getSampleRate());
    for (int i = 0; i < 4; ++i)
    {
        if (! lane (trig->triggerMask, i))
            continue;
        const float v = trig->triggerValue[i];
        const bool on = v == 2.0f, off = v == 5.0f;
        if (! on && ! off)
            continue;
        const poly_lane_mask bit (i == 0, i == 1, i == 2, i == 3);
        eventLanes = eventLanes | bit;
        eventOffset = select (bit, trig->triggerOffset, eventOffset);
        if (off)
        {
            held = held & ~bit;
            continue;
        }
        noteOn = noteOn | bit;
        held = held | bit;
        // Both state sets restart, because either path may be the one read later.
        crTime.set (i, 0.0f); crFade.set (i, 0.0f); crSmoothed.set (i, 0.0f);
        time.set (i, 0.0f); fade.set (i, 0.0f); smoothed.set (i, 0.0f);
        // The audio path counts time from the start of the block, so the note's sample offset is
        // kept in seconds and added to the delay. Offset 48 at 48000 Hz is 0.001 s.
        triggerTime.set (i, (float) trig->triggerOffset[i] / rate);
        // Sync starts where a free-running cycle would be by now: 2 Hz at 10.3 s is 20.6 cycles,
        // so phase 0.6. The product is taken in double, which keeps the fraction accurate at large
        // times. Other types start at 0.
        const float start = c.syncType == kSync ? (float) (c.frequency[i] * *syncTime - std::floor (c.frequency[i] * *syncTime)) : 0.0f;
        phase.set (i, start);
        crPhase.set (i, start);
    }
}

void SynthLfo::process (int n)
{
    const bool controlRate = isControlRate();
    // Going from control to audio rate continues from the control-rate state. The way back needs
    // no copy, as evaluateControlRate runs in both cases. This precedes applyNotes so that a note
    // starting in this block overrides the copied values.
    if (wasControlRate && ! controlRate)
    {
        time = crTime; fade = crFade; smoothed = crSmoothed; phase = crPhase;
        lastOffset = 0.0f;
    }
    wasControlRate = controlRate;

    const Controls c = readControls();
    poly_lane_mask noteOn, eventLanes;
    applyNotes (c, noteOn, eventLanes);
    // Without a shape, notes still update the state but no output is written.
    if (lineGenerator == nullptr)
        return;
    if (! controlRate)
        renderAudioRate (n, c, noteOn, eventLanes);
    evaluateControlRate (n, c);
}

void SynthLfo::renderAudioRate (int n, const Controls& c, poly_lane_mask noteOn, poly_lane_mask eventLanes)
{
    const float rate = (float) std::max (1, getSampleRate());
    const float dt = 1.0f / rate;
    poly_float* out = outputBuffer (kValue);
    for (int l = 0; l < 4; ++l)
    {
        const float u = c.offset[l];
        // The offset glides over the block from its last value, so a modulated phase does not
        // step. A new note takes the current offset at once, except in the sustain envelope, where
        // the offset is the hold level and rises from 0.
        const float v = lane (noteOn, l) ? (c.syncType == kSustainEnvelope ? 0.0f : u) : lastOffset[l];
        lastOffset.set (l, u);
        const float offsetStep = (u - v) / (float) std::max (1, n);
        const float increment = c.frequency[l] / rate;
        const float delayEnd = triggerTime[l] + c.delay[l];
        // A fade time of zero or less, or shorter than a sample, gives a step of 1, so the fade
        // completes in one sample.
        const float fadeStep = dt / std::max (dt, c.fadeTime[l]);
        const float factor = c.smooth ? smoothingFactor (dt, c.smoothTime[l]) : 0.0f;
        const bool isHeld = lane (held, l);
        const bool eventHere = lane (eventLanes, l);
        // First sample at which the lane counts as held, used by the sustain envelope. A note
        // starting at sample 20 holds from 20, one held from before holds from 0, and n means not
        // at all. After a release the whole block counts as released.
        const int heldFrom = eventHere ? (isHeld ? eventOffset[l] : n) : (isHeld ? 0 : n);

        // In smooth mode the fade sits at 1, so smoothing alone shapes the start of the note.
        float t = time[l], f = c.smooth ? 1.0f : fade[l], s = smoothed[l], p = phase[l];
        for (int i = 0; i < n; ++i)
        {
            const float o = v + (float) i * offsetStep;
            t += dt;
            const bool running = t >= delayEnd;
            if (running)
                f = std::min (f + fadeStep, 1.0f);
            float x = 0.0f;
            switch (c.syncType)
            {
                case kTrigger:
                case kSync:
                    // The shape is read at the current phase before it advances. The offset is
                    // added for reading only and never stored in p.
                    x = frac (o + p);
                    if (running) p = frac (p + increment);
                    break;
                case kEnvelope:
                    x = std::min (o + p, 1.0f);
                    if (running) p = std::min (p + increment, 1.0f);
                    break;
                case kSustainEnvelope:
                    x = p;
                    if (running) p += increment;
                    // While held, the phase stops at the offset; once released it may run on to
                    // the end of the shape.
                    p = std::min (p, i >= heldFrom ? o : 1.0f);
                    break;
                case kLoopPoint:
                    if (running) p += increment;
                    // Wraps from the end to the loop start and keeps the overshoot: with o = 0.3,
                    // p = 1.02 becomes 0.32.
                    if (p >= 1.0f) p = p - 1.0f + o;
                    p = std::min (p, 1.0f);
                    x = p;
                    break;
                case kLoopHold:
                    if (running) p += increment;
                    // While held it loops between 0 and the offset: with o = 0.5, p = 0.52 becomes
                    // 0.02. After release it runs on to 1 and stays there.
                    if (isHeld && p >= o) p -= o;
                    p = std::min (p, 1.0f);
                    x = p;
                    break;
                default: break;
            }
            const float k = lookUp (*lineGenerator, x);
            s = factor * (s - k) + k;
            out[i].set (l, s * f);
        }
        time.set (l, t); fade.set (l, f); smoothed.set (l, s); phase.set (l, p);
    }
}

void SynthLfo::evaluateControlRate (int n, const Controls& c)
{
    const float rate = (float) std::max (1, getSampleRate());
    const float blockTime = (float) n / rate;
    poly_float result, status;
    const poly_float noteCount = inputValue (kNoteCount);
    for (int l = 0; l < 4; ++l)
    {
        const float ct = crTime[l] + blockTime;
        crTime.set (l, ct);
        // The part of this block that lies after the delay. With a 0.01 s block, ct = 0.015 and
        // delay 0.01, the phase advances by 0.005 s; during the delay it stands still.
        const float a = std::clamp (ct - c.delay[l], 0.0f, blockTime);
        const float before = crPhase[l];
        const float p = before + c.frequency[l] * a;
        const float o = c.offset[l];
        const bool isHeld = lane (held, l);
        // x is read from the phase at the start of the block, and next is stored for the following
        // one. An unknown type reads position 0 while its phase keeps adding up.
        float next = p, x = 0.0f;
        switch (c.syncType)
        {
            case kTrigger:
            case kSync:            next = frac (p); x = frac (before + o); break;
            case kEnvelope:        next = std::min (p, 1.0f); x = std::min (before + o, 1.0f); break;
            case kSustainEnvelope: next = std::min (p, isHeld ? o : 1.0f); x = before; break;
            case kLoopPoint:       next = p >= 1.0f ? o + (p - 1.0f) : p; x = std::min (before, 1.0f); break;
            case kLoopHold:
                next = std::min (isHeld && p >= o ? p - o : p, 1.0f);
                x = isHeld ? std::min (before, o) : before;
                break;
            default: break;
        }

        const float fadeTime = c.fadeTime[l];
        // Including a in the divisor keeps the step at 1 or below, and one sample's length keeps
        // the divisor above zero even for negative fade times.
        const float fadeNow = fadeTime == 0.0f ? 1.0f : std::min (crFade[l] + a / std::max ({ 1.0f / rate, a, fadeTime }), 1.0f);
        crFade.set (l, fadeNow);

        const float k = lookUp (*lineGenerator, x);
        float value;
        if (c.smooth)
        {
            // During the delay a is 0, the factor is about 1 and the smoothed value holds still.
            const float factor = smoothingFactor (a, c.smoothTime[l]);
            value = (crSmoothed[l] - k) * factor + k;
            crSmoothed.set (l, value);
        }
        else
        {
            // Here the fade starts from the shape's value at the offset, not from 0 as at audio
            // rate. With a start of 0.2, a current value of 0.8 and the fade at 0.5, the result is
            // 0.5.
            const float startValue = lookUp (*lineGenerator, o);
            value = startValue + fadeNow * (k - startValue);
        }
        result.set (l, std::clamp (value, -1.0f, 1.0f));

        // The low four bits of the rounded note id (two's complement), taken
        // without an integer conversion so that any count keeps them.
        const double id = std::nearbyint ((double) finiteOr (noteCount[l], 0.0f));
        // floor rounds down for negative ids too, so 19 gives 3 and -1 gives 15.
        const double lowBits = id - 16.0 * std::floor (id / 16.0);
        // Packs note and position into one number: id 19 at x = 0.5 gives 4.45. The factor 0.9
        // keeps the position part below 1 for x up to 1, so it cannot spill into the note part.
        status.set (l, (float) (lowBits + 1.0) + 0.9f * x);
        crPhase.set (l, next);
    }

    output (kValue)->triggerValue = result;
    // At audio rate the buffer already holds the rendered samples and must not be overwritten; the
    // block value is then available through triggerValue only.
    if (isControlRate())
        outputBuffer (kValue)[0] = result;
    outputBuffer (kOscPhase)[0] = status;
    outputBuffer (kOscFrequency)[0] = inputValue (kFrequency);
}

LfoModule::LfoModule (const std::string& p, LineGenerator* shape, const Output* bps)
    : SynthModule (3, 3), prefix (p), lfo (new SynthLfo (shape)), beatsPerSecond (bps)
{
    // Wired now, so that the outputs can be published before init.
    lfo->replaceInput (input (kNoteTrigger), SynthLfo::kNoteTrigger);
    lfo->replaceInput (input (kNoteCount), SynthLfo::kNoteCount);
    // The module's outputs become the LFO's own, so nothing has to be copied after processing.
    for (int i = 0; i < SynthLfo::kNumOutputs; ++i)
        replaceOutput (lfo->output (i), i);
    addProcessor (lfo);
    SynthModule::markControlRate (true);
    lfo->markControlRate (true);
}

void LfoModule::init()
{
    Output* frequency = makePolyControl (prefix + "_frequency", false, false);
    lfo->plug (makePolyControl (prefix + "_phase", false, false), SynthLfo::kPhase);
    lfo->plug (makePolyControl (prefix + "_fade_time", false, false), SynthLfo::kFadeTime);
    lfo->plug (makePolyControl (prefix + "_delay_time", false, false), SynthLfo::kDelayTime);
    lfo->plug (makePolyControl (prefix + "_stereo", false, false), SynthLfo::kStereoPhase);
    // Sync type and smooth mode are plain values, not polyphonic controls, as readControls looks
    // at lane 0 only.
    lfo->plug (makeControlValue (prefix + "_sync_type", false, false)->output(), SynthLfo::kSyncType);
    lfo->plug (makeControlValue (prefix + "_smooth_mode", false, false)->output(), SynthLfo::kSmoothMode);
    lfo->plug (makePolyControl (prefix + "_smooth_time", false, false), SynthLfo::kSmoothTime);

    // The frequency control is not plugged in directly. It goes through the tempo switch, whose
    // output drives the LFO.
    Output* hertz = makeTempoSwitch (prefix, frequency->owner, beatsPerSecond, true, input (kMidi));
    lfo->plug (hertz, SynthLfo::kFrequency);
    SynthModule::init();
}

// The LFO picks its path from its own flag, so the module's flag and the LFO's must change
// together.
void LfoModule::markControlRate (bool controlRate)
{
    SynthModule::markControlRate (controlRate);
    lfo->markControlRate (controlRate);
}
} // namespace brvl_lumaro::rozoz
