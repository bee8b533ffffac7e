/*
 * Shapes a source signal into an offset for one control, and wires such links in and out of a
 * running engine. A link's processor takes the source through the line map, the bipolar offset,
 * the power curve, the amount and the destination's range, either once a block or per sample with
 * ramps. ModulationLinks picks the mono or per-voice destination, sets the rate, and flips the
 * switches that go with the destination. Disconnecting repeats the choice made when connecting, so
 * both calls need the same source and destinations.
 */
#include "hosted/lumaro/engine/ModulationConnection.h"

#include "hosted/lumaro/engine/Operators.h"
#include "hosted/lumaro/engine/Smoothing.h"
#include "hosted/lumaro/engine/VoiceHandler.h"
#include "hosted/lumaro/state/LineGenerator.h"

#include <algorithm>
#include <cmath>

namespace brvl_lumaro::rozoz
{
namespace
{
constexpr float kLinearPower = 0.005f;

float sign (float v) { return v < 0.0f ? -1.0f : 1.0f; }

// e^z as 2^y, y = z · log2(e): the integer part of y goes into the exponent
// field, the fraction g in [0, 1) into the polynomial.
float curveExp (float z)
{
    // For z = 1, y is 1.4427, so whole is 1 and g is 0.4427; the polynomial gives about 1.359 and
    // ldexp doubles it to 2.718. The clamp keeps the result within the normal float range.
    const float y = std::clamp (z * 1.442695f, -126.0f, 126.0f);
    const float whole = std::floor (y);
    const float g = y - whole;
    const float poly = 1.0f + g * (0.693134f + g * (0.24016665f + g * (0.05554875f + g * (0.0098027205f + g * 0.0013070294f))));
    return std::ldexp (poly, (int) whole);
}

// (e^(-p·|e|) - 1) / (e^(-p) - 1), kept signed; a near-zero power is linear.
float powerCurve (float e, float negatedPower)
{
    // Near zero the divisor below would vanish. The test is negated so that a NaN power also takes
    // the linear way out.
    if (! (std::abs (negatedPower) >= kLinearPower))
        return e;
    // With negatedPower = -2, an e of 0.5 becomes 0.731 and -0.5 becomes -0.731; with +2 the curve
    // bends the other way and 0.5 becomes 0.269. The ends 0 and ±1 stay where they are.
    return sign (e) * (curveExp (negatedPower * std::abs (e)) - 1.0f) / (curveExp (negatedPower) - 1.0f);
}

float finiteOr (float v, float fallback) { return std::isfinite (v) ? v : fallback; }
} // namespace

// The range and the line map are held by shared pointers, so clones made by copying see the same
// ones: setting the range or redrawing the map once reaches them too.
ModulationConnectionProcessor::ModulationConnectionProcessor (int i)
    : SynthModule (4, 3), index (i), destinationScale (std::make_shared<float> (0.0f)),
      lineMap (std::make_shared<LineGenerator> (kLineMapResolution))
{
    // The outputs keep their full block size (made before the rate flag), so a
    // switch to audio rate never writes past a one-sample buffer.
    lineMap->initLinear();
    lineMap->render();
    state->controlRate = true;
}

void ModulationConnectionProcessor::init()
{
    // Control names count from 1, so index 0 reads "modulation_1_bipolar" and its siblings.
    const std::string prefix = "modulation_" + std::to_string (index + 1);
    bipolarControl = makeControlValue (prefix + "_bipolar", false, false);
    stereoControl = makeControlValue (prefix + "_stereo", false, false);
    bypassControl = makeControlValue (prefix + "_bypass", false, false);
    SynthModule::init();
}

// The control pointers are null until init has run; a missing one reads as off here and in the
// stereo and bipolar reads.
bool ModulationConnectionProcessor::isBypassed() const { return bypassControl != nullptr && bypassControl->getValue()[0] != 0.0f; }

poly_float ModulationConnectionProcessor::stereoSign() const
{
    const bool stereo = stereoControl != nullptr && stereoControl->getValue()[0] != 0.0f;
    return stereo ? poly_float (1.0f, -1.0f, 1.0f, -1.0f) : poly_float (1.0f);
}

float ModulationConnectionProcessor::mapped (float x) const
{
    const float v = x >= 0.0f ? std::min (x, 1.0f) : 0.0f;   // NaN reads 0
    // Cubic interpolation can overshoot the drawn points, so the result is limited again.
    return std::clamp (lineMap->publishedCubicValueAt (v), -1.0f, 1.0f);
}

void ModulationConnectionProcessor::process (int n)
{
    const Output* src = source (kModulationInput);
    outputBuffer (kModulationSource)[0] = src->triggerValue;
    // lastAmount already includes the old range, so after a range change the audio-rate ramp
    // starts from zero instead of from a value in the wrong units.
    if (*destinationScale != lastDestinationScale)
        lastAmount = 0.0f;
    lastDestinationScale = *destinationScale;
    // The audio-rate path reads one source value per sample, so a control-rate source has to take
    // the other path even when this processor runs at audio rate.
    if (isControlRate() || src->isControlRate())
        processControlRate (src);
    else
        processAudioRate (std::max (1, n), src);
}

void ModulationConnectionProcessor::processControlRate (const Output* src)
{
    Output* out = output (kModulationOutput);
    if (isBypassed())
    {
        out->buffer[0] = 0.0f;
        out->triggerValue = 0.0f;
        return;
    }
    const float bipolar = bipolarControl != nullptr ? bipolarControl->getValue()[0] : 0.0f;
    const poly_float amount = inputValue (kModulationAmount), power = inputValue (kModulationPower);
    const poly_float lanes = stereoSign();
    const float scale = *destinationScale;
    poly_float y;
    for (int l = 0; l < 4; ++l)
    {
        float x = src->buffer[0][l];
        x = x >= 0.0f ? std::min (x, 1.0f) : 0.0f;
        if (! lineMap->isPublishedLinear())
            x = mapped (x);
        // Bipolar 1 stretches 0..1 to -1..1, and the last factor below halves it again so that the
        // total span stays 1. For x = 0.75 and amount 1 with no curve, e is 0.5 and the result
        // 0.25.
        const float e = (bipolar + 1.0f) * x - bipolar;
        const float a = std::clamp (finiteOr (amount[l], 0.0f), -1.0f, 1.0f);
        y.set (l, a * powerCurve (e, -finiteOr (power[l], 0.0f)) * lanes[l] * (1.0f - 0.5f * bipolar));
    }
    outputBuffer (kModulationPreScale)[0] = y;
    out->buffer[0] = y * scale;
}

void ModulationConnectionProcessor::processAudioRate (int n, const Output* src)
{
    Output* out = output (kModulationOutput);
    if (isBypassed())
    {
        std::fill (out->buffer, out->buffer + out->bufferSize, poly_float (0.0f));
        out->triggerValue = 0.0f;
        return;
    }
    const float bipolar = bipolarControl != nullptr ? bipolarControl->getValue()[0] : 0.0f;
    const poly_float lanes = stereoSign();
    const float scale = *destinationScale;
    const bool linearMap = lineMap->isPublishedLinear();
    poly_float amount, negatedPower;
    for (int l = 0; l < 4; ++l)
    {
        amount.set (l, std::clamp (finiteOr (inputValue (kModulationAmount)[l], 0.0f), -1.0f, 1.0f));
        negatedPower.set (l, -finiteOr (inputValue (kModulationPower)[l], 0.0f));
    }
    // Lanes whose reset trigger equals 2 jump straight to the new amount and power; the others
    // ramp from the last block's.
    const poly_lane_mask starting = poly_lane_mask::equal (source (kReset)->triggerValue, 2.0f);
    // The short path needs zero power in all lanes both now and in the last block, so a power that
    // has just gone to zero still gets one block to ramp out.
    const bool linear = ! (~poly_lane_mask::equal (negatedPower, 0.0f)).any() && ! (~poly_lane_mask::equal (lastNegatedPower, 0.0f)).any();

    const poly_float target = linear ? amount * lanes * scale : amount * scale;
    poly_float running = select (starting, target, lastAmount);
    // The step is added before each use, so the last sample lands on the target: from 0 to 1 over
    // four samples gives 0.25, 0.5, 0.75, 1.
    const poly_float step = (target - running) * (1.0f / (float) n);
    lastAmount = target;
    const float* raw = reinterpret_cast<const float*> (src->buffer);
    auto read = [&] (int i, int l) {
        const float x = raw[4 * i + l];
        return linearMap ? x : mapped (x);
    };

    if (linear)
    {
        // Without a curve, ((1 + b)x - b)(1 - 0.5b) reduces to x - 0.5b when b is 0 or 1, which
        // saves the curve's work per sample.
        const float o = -0.5f * bipolar;
        for (int i = 0; i < n; ++i)
        {
            running = running + step;
            poly_float v;
            for (int l = 0; l < 4; ++l)
                v.set (l, running[l] * (read (i, l) + o));
            out->buffer[i] = v;
        }
        outputBuffer (kModulationPreScale)[0] = lanes * amount * (src->buffer[0] + o);
    }
    else
    {
        poly_float q = select (starting, negatedPower, lastNegatedPower);
        const poly_float qStep = (negatedPower - q) * (1.0f / (float) n);
        for (int i = 0; i < n; ++i)
        {
            running = running + step;
            q = q + qStep;
            poly_float v;
            for (int l = 0; l < 4; ++l)
            {
                const float e = (1.0f + bipolar) * read (i, l) - bipolar;
                v.set (l, running[l] * powerCurve (e, q[l]) * lanes[l] * (1.0f - 0.5f * bipolar));
            }
            out->buffer[i] = v;
        }
        // A zero range would turn the shown amount into inf or NaN.
        outputBuffer (kModulationPreScale)[0] = scale != 0.0f ? out->buffer[0] * (1.0f / scale) : poly_float (0.0f);
    }
    // Stored after both paths, since the next block's choice of path and its power ramp start from
    // it.
    lastNegatedPower = negatedPower;
    out->triggerValue = out->buffer[0];
}

ModulationConnection::ModulationConnection (int i) : processor (std::make_unique<ModulationConnectionProcessor> (i)) {}
ModulationConnection::~ModulationConnection() = default;

void ModulationLinks::connect (const modulation_change& change)
{
    ModulationConnectionProcessor* p = change.processor;
    // Connecting a processor that is already active does nothing, so it can't be plugged in or
    // listed twice.
    if (p == nullptr || change.source == nullptr || change.monoDestination == nullptr || active.contains (p))
        return;
    p->plug (change.source, ModulationConnectionProcessor::kModulationInput);
    p->setDestinationScale (change.destinationScale);
    Processor* owner = change.source->owner;
    const bool perVoice = owner != nullptr && owner->runsPerVoice() && change.polyDestination != nullptr;
    p->setPolyphonicModulation (perVoice);
    voiceList.push_back (p);

    Processor* target = perVoice ? change.polyDestination : change.monoDestination;
    if (perVoice && voiceHandler != nullptr)
        voiceHandler->enableLastVoiceOutput (change.polyDestination->output (0));
    // The link runs at audio rate only if both ends do; the source's owner is then switched too so
    // that it fills whole blocks.
    if (! target->isControlRate() && ! change.source->isControlRate())
    {
        if (owner != nullptr)
            owner->markControlRate (false);
        p->markControlRate (false);
    }
    if (owner != nullptr)
        owner->setEnabled (true);
    p->setEnabled (true);
    target->plugNext (p->output (ModulationConnectionProcessor::kModulationOutput));
    // One sample is run through the link and then the destination, in that order, so that the
    // destination's output already includes the link before the switches turn it on.
    p->process (1);
    target->process (1);
    if (change.monoSwitch != nullptr)
        change.monoSwitch->set (1.0f);
    if (change.polySwitch != nullptr)
        change.polySwitch->set (1.0f);
    active.push_back (p);
}

void ModulationLinks::disconnect (const modulation_change& change)
{
    ModulationConnectionProcessor* p = change.processor;
    if (p == nullptr || change.monoDestination == nullptr || ! active.contains (p))
        return;
    // Clones share this range, so a copy that still runs heads for zero.
    p->setDestinationScale (0.0f);
    Processor* owner = change.source != nullptr ? change.source->owner : nullptr;
    const bool perVoice = owner != nullptr && owner->runsPerVoice() && change.polyDestination != nullptr;
    Processor* target = perVoice ? change.polyDestination : change.monoDestination;
    target->disconnectSource (p->output (ModulationConnectionProcessor::kModulationOutput));
    voiceList.remove (p);

    const bool polyFree = change.polyDestination == nullptr || change.polyDestination->connectedInputCount() == 0;
    // Counted after the link is unplugged. The mono destination is free when one input remains,
    // the per-voice one when none does; the switches go off only if both are free, as another link
    // may still need them.
    if (change.monoDestination->connectedInputCount() == 1 && polyFree)
    {
        if (change.monoSwitch != nullptr)
            change.monoSwitch->set (0.0f);
        if (change.polySwitch != nullptr)
        {
            change.polySwitch->set (0.0f);
            if (voiceHandler != nullptr)
                voiceHandler->disableLastVoiceOutput (change.polyDestination->output (0));
        }
    }
    p->setEnabled (false);
    p->markControlRate (true);
    // The source drops back to control rate only when the change reports no remaining audio-rate
    // users.
    if (change.numAudioRateUsers == 0 && owner != nullptr)
        owner->markControlRate (true);
    active.remove (p);
}
} // namespace brvl_lumaro::rozoz
