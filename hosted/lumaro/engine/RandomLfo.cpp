/*
 * Produces random modulation that restarts per note or, when synced, follows a shared time.
 * RandomLfo::process gathers the inputs into a Block and hands it, with either the copy's own
 * state or the shared one, to runStyle. That moves the phase on and shapes the two random values
 * around it, or integrates a Lorenz system instead. In synced mode only the first copy to run
 * after the time changes does any work. TriggerRandom is simpler: it draws a value per voice at a
 * note-on and holds it.
 */
#include "hosted/lumaro/engine/RandomLfo.h"

#include <algorithm>
#include <cmath>

namespace brvl_lumaro::rozoz
{
namespace
{
// Replaces NaN and infinity, which would otherwise stay in the phase or make the style's
// conversion to int undefined.
float finiteOr (float v, float fallback) { return std::isfinite (v) ? v : fallback; }

poly_lane_mask laneBit (int lane) { return poly_lane_mask (lane == 0, lane == 1, lane == 2, lane == 3); }

// Gradient noise: a and b are slopes at the two ends, blended by a smoothstep weight. The result
// is 0.5 at t = 0 and t = 1 whatever the slopes; a = 1, b = -1, t = 0.5 gives 1.0.
float perlin (float a, float b, float t)
{
    const float s = (3.0f - 2.0f * t) * t * t;
    return 0.5f + 0.5f * 2.0f * (a * t + s * (b * (t - 1.0f) - a * t));
}

// Eases from a to b along a parabolic approximation of a sine. At t = 0, u is -0.25 and y is -1,
// giving 0.5 + 0.5a; t = 0.5 gives the midpoint, and t = 1 gives 0.5 + 0.5b.
float sineEased (float a, float b, float t)
{
    const float u = 0.5f * t - 0.25f;
    const float y0 = u * (8.0f - 16.0f * std::abs (u));
    const float y = y0 * (0.776f + 0.224f * std::abs (y0));
    return 0.5f + 0.5f * (a + (b - a) * (0.5f + 0.5f * y));
}

// Lanes 0 and 1 overwrite lanes 2 and 3, so both voices of the pair carry the same synced signal.
void copyVoiceA (Output* out, int samples)
{
    for (int i = 0; i < samples; ++i)
    {
        const poly_float v = out->buffer[i];
        out->buffer[i] = poly_float (v[0], v[1], v[0], v[1]);
    }
    const poly_float t = out->triggerValue;
    out->triggerValue = poly_float (t[0], t[1], t[0], t[1]);
}
} // namespace

RandomLfo::RandomLfo()
    : Processor (kNumInputs, 1, false), sharedState (std::make_shared<RandomState>()),
      syncTime (std::make_shared<double> (0.0)), lastSyncTime (std::make_shared<double> (0.0))
{
}

// Copies keep a separate ownState but point to the same shared state and times, which is what lets
// one copy advance the synced LFO for the others.
RandomLfo::RandomLfo (const RandomLfo& other)
    : Processor (other), ownState (other.ownState), sharedState (other.sharedState), random (other.random),
      lastOutput (other.lastOutput), syncTime (other.syncTime), lastSyncTime (other.lastSyncTime)
{
}

// In mono both lanes of a voice get the same draw. The draws go through named locals because C++
// leaves the evaluation order of function arguments unspecified.
poly_float RandomLfo::drawSet (bool stereo)
{
    if (stereo)
    {
        const float a = random.next(), b = random.next(), c = random.next(), d = random.next();
        return poly_float (a, b, c, d);
    }
    const float a = random.next(), c = random.next();
    return poly_float (a, a, c, c);
}

void RandomLfo::advance (RandomState& r, const Block& b)
{
    const float rate = (float) std::max (1, getSampleRate());
    poly_lane_mask wrapped;
    if (b.synced)
    {
        for (int l = 0; l < 4; ++l)
        {
            // The phase is derived from the time instead of being accumulated, so it cannot drift.
            // The product stays in double until its whole cycles are removed, which keeps the
            // fraction precise at large times.
            const double cycles = (double) b.frequency[l] * *syncTime;
            const float next = (float) (cycles - std::floor (cycles));
            // A fall from the upper half to the lower counts as a wrap. At frequency 2, moving
            // from time 1.3 to 1.55 takes the phase from 0.6 to 0.1 and triggers a draw.
            if (next < 0.5f && r.phase[l] >= 0.5f)
                wrapped = wrapped | laneBit (l);
            r.phase.set (l, next);
        }
    }
    else
    {
        if (b.noteOn.any())
        {
            // Starts below zero so that adding the whole block below leaves just the part after
            // the note. With offset 16, 64 samples, 100 Hz and a rate of 48000, -0.033 + 0.133
            // gives 0.1.
            poly_float restart;
            for (int l = 0; l < 4; ++l)
                restart.set (l, -(float) b.offset[l] * b.frequency[l] / rate);
            r.phase = select (b.noteOn, restart, r.phase);
            r.previousValue = select (b.noteOn, drawSet (b.stereo), r.previousValue);
            r.nextValue = select (b.noteOn, drawSet (b.stereo), r.nextValue);
            // Makes the ramp in writeRamp start from the new note's value, not from where the
            // previous note ended.
            lastOutput = select (b.noteOn, 0.5f + 0.5f * r.previousValue, lastOutput);
        }
        for (int l = 0; l < 4; ++l)
        {
            const float p = r.phase[l] + (float) b.n * b.frequency[l] / rate;
            if (p >= 1.0f)
                wrapped = wrapped | laneBit (l);
            r.phase.set (l, p - std::floor (p));
        }
    }
    if (wrapped.any())
    {
        // The old target becomes the new start, so the curve stays continuous across the wrap. A
        // block spanning several cycles still shifts only once.
        r.previousValue = select (wrapped, r.nextValue, r.previousValue);
        r.nextValue = select (wrapped, drawSet (b.stereo), r.nextValue);
    }
}

void RandomLfo::writeRamp (poly_float out, const Block& b)
{
    output()->triggerValue = out;
    poly_float* buffer = outputBuffer();
    // At audio rate the block slides linearly from the last output and reaches out on its final
    // sample, so lastOutput may be updated only after the loop.
    if (isControlRate())
        buffer[0] = out;
    else
        for (int i = 0; i < b.n; ++i)
            buffer[i] = lastOutput + (out - lastOutput) * ((float) (i + 1) / (float) b.n);
    lastOutput = out;
}

void RandomLfo::runLorenz (RandomState& r, const Block& b)
{
    // The sides as the block found them: identical ones would stay identical
    // for ever, so the left one is nudged (its new draw, after a note-on).
    const poly_float x0 = r.lorenzX;
    // Synced state is shared by all voices, so a single note must not reseed it.
    if (! b.synced && b.noteOn.any())
    {
        const poly_float x = drawSet (b.stereo), y = drawSet (b.stereo), z = drawSet (b.stereo);
        r.lorenzX = select (b.noteOn, x, r.lorenzX);
        r.lorenzY = select (b.noteOn, y, r.lorenzY);
        r.lorenzZ = select (b.noteOn, 37.6f + z, r.lorenzZ);
    }
    if (b.stereo)
    {
        for (int l = 0; l < 4; l += 2)
            if (x0[l] == x0[l + 1])
                r.lorenzX.set (l, 0.5f * r.lorenzX[l]);
    }
    else
    {
        // Mono copies the left lane of each voice to the right. Returning to stereo therefore
        // finds equal sides, and the halving above separates them.
        auto leftOnly = [] (poly_float v) { return poly_float (v[0], v[0], v[2], v[2]); };
        r.lorenzX = leftOnly (r.lorenzX);
        r.lorenzY = leftOnly (r.lorenzY);
        r.lorenzZ = leftOnly (r.lorenzZ);
    }

    const float rate = (float) std::max (1, getSampleRate());
    poly_float dt;
    // The cap bounds the Euler step, since large steps make the integration diverge. At a rate of
    // 48000 it is reached at frequency 960; higher values run no faster.
    for (int l = 0; l < 4; ++l)
        dt.set (l, std::clamp (0.5f * b.frequency[l] / rate, 0.0f, 0.01f));
    poly_float x = r.lorenzX, y = r.lorenzY, z = r.lorenzZ;
    poly_float* buffer = outputBuffer();
    const bool controlRate = isControlRate();
    for (int i = 0; i < b.n; ++i)
    {
        // All three derivatives use the old x, y and z, so the new values are held back until each
        // is computed. Control rate still takes b.n steps, so its speed matches audio rate, but
        // writes only the last result.
        const poly_float nx = x + 10.0f * (y - x) * dt;
        const poly_float ny = y + (x * (28.0f - z) - y) * dt;
        const poly_float nz = z + (x * y - 2.6666667f * z) * dt;
        x = nx; y = ny; z = nz;
        if (! controlRate)
            buffer[i] = 0.5f + 0.025f * x;
    }
    r.lorenzX = x; r.lorenzY = y; r.lorenzZ = z;
    const poly_float out = 0.5f + 0.025f * x;
    if (controlRate)
        buffer[0] = out;
    output()->triggerValue = out;
    lastOutput = out;
}

void RandomLfo::runStyle (RandomState& r, const Block& b, int style)
{
    if (style == kLorenzAttractor)
    {
        runLorenz (r, b);
        return;
    }
    // Must be read before advance, which may replace previousValue; sample and hold needs the old
    // value for the samples ahead of the change.
    const poly_float before = 0.5f + 0.5f * r.previousValue;
    advance (r, b);
    if (style == kSampleAndHold)
    {
        const poly_float after = 0.5f + 0.5f * r.previousValue;
        output()->triggerValue = after;
        poly_float* buffer = outputBuffer();
        if (isControlRate())
            buffer[0] = after;
        else
        {
            // The new value takes over at the sample the phase wrapped (or the note started).
            const float rate = (float) std::max (1, getSampleRate());
            int from[4];
            for (int l = 0; l < 4; ++l)
            {
                const float perSample = b.frequency[l] / rate;
                const float since = perSample > 0.0f ? r.phase[l] / perSample : 0.0f;
                // Counts back from the block's end. With 64 samples, a phase of 0.1 and 0.01 per
                // sample, the wrap was 10 samples ago, so the new value starts at 54. Without a
                // wrap both values are equal and the position has no effect.
                const int wrapAt = b.n - (int) std::floor (since + 0.5f);
                from[l] = b.noteOn.lane (l) && ! b.synced ? b.offset[l] : std::clamp (wrapAt, 0, b.n);
            }
            for (int i = 0; i < b.n; ++i)
            {
                poly_float v;
                for (int l = 0; l < 4; ++l)
                    v.set (l, i >= from[l] ? after[l] : before[l]);
                buffer[i] = v;
            }
        }
        lastOutput = after;
        return;
    }
    poly_float out;
    for (int l = 0; l < 4; ++l)
    {
        const float a = r.previousValue[l], bv = r.nextValue[l], t = r.phase[l];
        out.set (l, style == kPerlin ? perlin (a, bv, t) : sineEased (a, bv, t));
    }
    writeRamp (out, b);
}

void RandomLfo::process (int n)
{
    Block b;
    // At least one sample, because writeRamp divides by the count.
    b.n = std::max (1, n);
    const poly_float freq = inputValue (kFrequency);
    for (int l = 0; l < 4; ++l)
        b.frequency[l] = std::max (finiteOr (freq[l], 0.0f), 0.0f);
    const Output* trig = source (kReset);
    // Only triggers whose value is exactly 2.0 restart the LFO; others are ignored.
    b.noteOn = trig->triggerMask & poly_lane_mask::equal (trig->triggerValue, 2.0f);
    b.offset = trig->triggerOffset;
    b.synced = inputValue (kSync)[0] != 0.0f;
    b.stereo = inputValue (kStereo)[0] != 0.0f;
    const float styleIn = finiteOr (inputValue (kStyle)[0], 0.0f);
    const int style = (int) std::nearbyint (std::clamp (styleIn, 0.0f, (float) (kNumStyles - 1)));

    if (! b.synced)
    {
        runStyle (ownState, b, style);
        return;
    }
    // One shared state for all voices, advanced by whichever voice copy runs
    // first after the host time moved; the others see the value it wrote.
    if (*lastSyncTime == *syncTime)
        return;
    // Both times start at 0.0, so nothing is computed until syncTime changes. lastSyncTime is
    // updated last, marking this time as done for the other copies.
    runStyle (*sharedState, b, style);
    copyVoiceA (output(), isControlRate() ? 1 : b.n);
    *lastSyncTime = *syncTime;
}

RandomLfoModule::RandomLfoModule (const std::string& p, const Output* bps)
    : SynthModule (2, 1), prefix (p), lfo (new RandomLfo()), beatsPerSecond (bps)
{
    // The LFO takes the module's trigger input as its own reset and its output serves as the
    // module's output.
    lfo->replaceInput (input (kNoteTrigger), RandomLfo::kReset);
    replaceOutput (lfo->output (0), 0);
    addProcessor (lfo);
}

void RandomLfoModule::init()
{
    Output* frequency = makePolyControl (prefix + "_frequency", false, false);
    lfo->plug (makeControlValue (prefix + "_style", false, false)->output(), RandomLfo::kStyle);
    lfo->plug (makeControlValue (prefix + "_stereo", false, false)->output(), RandomLfo::kStereo);
    lfo->plug (makeControlValue (prefix + "_sync_type", false, false)->output(), RandomLfo::kSync);
    lfo->plug (makeTempoSwitch (prefix, frequency->owner, beatsPerSecond, true, input (kMidi)), RandomLfo::kFrequency);
    SynthModule::init();
}

TriggerRandom::TriggerRandom() : Processor (1, 1, true) {}

void TriggerRandom::process (int)
{
    const Output* trig = source (0);
    const poly_lane_mask on = trig->triggerMask & poly_lane_mask::equal (trig->triggerValue, 2.0f);
    if (on.any())
    {
        for (int voice = 0; voice < 2; ++voice)
        {
            // A voice occupies two lanes, and its even lane decides for both. A voice without a
            // note-on keeps its earlier value.
            if (! on.lane (2 * voice))
                continue;
            const float v = random.next();
            value.set (2 * voice, v);
            value.set (2 * voice + 1, v);
        }
    }
    outputBuffer()[0] = value;
}
} // namespace brvl_lumaro::rozoz
