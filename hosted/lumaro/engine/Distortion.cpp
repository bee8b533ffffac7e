/*
 * Shapes audio with a drive-dependent curve or a sample-and-hold, then blends the result with the
 * input. The shaper packs two stereo samples into each vector, works on them inside its output
 * buffer and unpacks from the end backwards, so it can run in place. The module first runs its
 * router to bring the controls up to date, then calls shaper and filter by hand in the chosen
 * order; both write the module's one output buffer. Hold state and the last mix value carry over
 * between blocks.
 */
#include "hosted/lumaro/engine/Distortion.h"

#include "hosted/lumaro/engine/EffectParts.h"
#include "hosted/lumaro/engine/Operators.h"

#include <algorithm>
#include <cmath>

namespace brvl_lumaro::rozoz
{
namespace
{
// Lower limit for values that are later divided by, so the bottom of the crush range and the top
// of the hold range stay finite.
constexpr float kMinimumStep = 1.0f / 67108864.0f; // 2^-26

poly_float floorLanes (poly_float x)
{
    poly_float r;
    for (int k = 0; k < 4; ++k)
        r.set (k, std::floor (x[k]));
    return r;
}

poly_float driveGain (poly_float db) { return decibelsToGain (poly_float::clamp (db, -30.0f, 30.0f)); }

// Squared position in the range -30 to +30 dB: 0 dB gives 0.5 squared, a step of 0.25, and +30 dB
// gives 1.
poly_float crushStep (poly_float db)
{
    const poly_float a = poly_float::max (db + 30.0f, 0.0f) * (1.0f / 60.0f);
    return poly_float::clamp (a * a, kMinimumStep, 1.0f);
}

// Down-sampling period in pairs at 88.2 kHz.
poly_float holdPeriodAt88k (poly_float db)
{
    // More drive means a longer hold: -30 dB gives 1 pair, 0 dB gives 0.99 / 0.25 = 3.96 pairs,
    // and +30 dB about 66 million, which is in effect a freeze.
    const poly_float a = 1.0f - poly_float::max (db + 30.0f, 0.0f) * (1.0f / 60.0f);
    return poly_float::max (0.99f / poly_float::clamp (a * a, kMinimumStep, 1.0f), 1.0f);
}

// Rounds to the nearest multiple of step, halves upwards: 0.3 with a step of 0.25 becomes 0.25.
poly_float quantise (poly_float x, poly_float step) { return step * floorLanes (x / step + 0.5f); }

poly_float shape (int type, poly_float x, poly_float g)
{
    switch (type)
    {
        case Distortion::kSoftClip: return Distortion::tanhApprox (g * x);
        case Distortion::kHardClip: return poly_float::clamp (g * x, -1.0f, 1.0f);
        case Distortion::kLinearFold:
        {
            // A triangle that follows g * x from -1 to 1 and folds back beyond: 1 gives 1, 2 gives
            // 0 and 3 gives -1.
            const poly_float a = 0.75f + 0.25f * g * x;
            return poly_float::abs (2.0f - 4.0f * (a - floorLanes (a))) - 1.0f;
        }
        case Distortion::kSineFold:
        {
            // Taking the fraction keeps the sine's argument above -0.5 and at most 0.5 however
            // large the drive.
            const poly_float a = 0.5f - 0.25f * g * x;
            return fastSine (0.5f - (a - floorLanes (a)));
        }
        // Here g is a step size and not a gain.
        case Distortion::kBitCrush: return quantise (x, g);
        default: return x;
    }
}

// Lanes 0–1 of a and lanes 0–1 of b.
poly_float packPair (poly_float a, poly_float b) { return _mm_shuffle_ps (a.value, b.value, _MM_SHUFFLE (1, 0, 1, 0)); }

// With n = 5, packed[0] and packed[1] hold two samples each and packed[2] the last one by itself.
// Input and output may be the same buffer, because the write position never passes a sample still
// to be read.
void pack (const poly_float* in, poly_float* packed, int n)
{
    const int half = n / 2;
    for (int k = 0; k < half; ++k)
        packed[k] = packPair (in[2 * k], in[2 * k + 1]);
    if (n % 2)
        packed[half] = in[n - 1];
}
} // namespace

poly_float Distortion::tanhApprox (poly_float u)
{
    // The quotient is odd in u and its denominator is at least 2.445, so it cannot divide by zero.
    // It gives about 0.762 at 1 and levels off near 1.008, slightly above 1.
    const poly_float a = poly_float::abs (u);
    const poly_float u2 = u * u;
    const poly_float numerator = u * (2.4555075f + 2.4555075f * a + u2 * (0.89322984f + 0.82122666f * a));
    return numerator / (2.4450665f + (2.4450665f + u2) * poly_float::abs (u + 0.8146427f * u * a));
}

poly_float Distortion::driveParameter (int type, poly_float driveDb)
{
    // The unit depends on the type: a step for bit crush, a hold time in seconds for
    // down-sampling, a linear gain otherwise. shapeValue expects a value made for the same type.
    if (type == kBitCrush)
        return crushStep (driveDb);
    if (type == kDownSample)
        return (1.0f / 88200.0f) * holdPeriodAt88k (driveDb);
    return driveGain (driveDb);
}

poly_float Distortion::shapeValue (int type, poly_float x, poly_float v)
{
    if (type >= kSoftClip && type <= kBitCrush)
        return shape (type, x, v);
    // A curve cannot show a hold in time, so it is drawn as steps that widen with the period: 1
    // pair gives 0.001, 3.96 pairs about 0.748.
    if (type == kDownSample)
        return quantise (x, 1.001f - (1.0f / 88200.0f) / v);
    return x;
}

void Distortion::processInput (const poly_float* audio, int n)
{
    if (n <= 0)
        return;
    // Values out of range land on -1 or kNumTypes, which both pass the signal through below.
    const int type = toIndex (inputValue (kType)[0], -1, kNumTypes);
    poly_float* out = outputBuffer (0);
    // Any change of type (one that passes the signal through too) starts the
    // down-sampler's hold afresh.
    if (type != lastType)
    {
        lastType = type;
        held = counter = 0.0f;
    }
    if (type < 0 || type >= kNumTypes)
    {
        if (audio != out)
            std::copy (audio, audio + n, out);
        return;
    }

    const int half = n / 2, pairs = half + n % 2;
    pack (audio, out, n);
    // The second output serves as scratch space for the packed drive.
    poly_float* drive = outputBuffer (1);
    pack (inputBuffer (kDrive), drive, n);

    if (type == kDownSample)
    {
        // rate / 88200 rather than rate · (1 / 88200): exactly 1 at 88.2 kHz.
        const float ratio = (float) std::max (1, getSampleRate()) / 88200.0f;
        for (int k = 0; k < pairs; ++k)
        {
            counter += 1.0f;
            const poly_float period = ratio * holdPeriodAt88k (drive[k]);
            const poly_lane_mask due = poly_lane_mask::greaterOrEqual (counter, period);
            // Takes the first sample of the pair twice, so both samples of a held pair are equal.
            const poly_float first = packPair (out[k], out[k]);
            held = select (due, first, held);
            // Subtracting the period keeps the fraction: with 3.96 the fourth pair is due and 0.04
            // carries over, so the average rate stays right.
            counter = select (due, counter - period, counter);
            out[k] = held;
        }
    }
    else
    {
        for (int k = 0; k < pairs; ++k)
            out[k] = shape (type, out[k], type == kBitCrush ? crushStep (drive[k]) : driveGain (drive[k]));
    }

    // The odd sample moves first, since the loop below overwrites out[half]. Going downwards keeps
    // pairs not yet unpacked intact: for n = 5, out[2] goes to 4, then pair 1 to 2 and 3, then
    // pair 0 to 0 and 1.
    if (n % 2)
        out[n - 1] = out[half];
    for (int k = half - 1; k >= 0; --k)
    {
        const poly_float p = out[k];
        out[2 * k] = p;
        out[2 * k + 1] = poly_float::swapVoices (p);
    }
}

void DistortionModule::init()
{
    distortion = new Distortion();
    distortion->replaceOutput (output (0), 0);
    holdProcessor (distortion);

    distortion->plug (makeControlValue ("distortion_type", false, false)->output(), Distortion::kType);
    distortion->plug (makeMonoControl ("distortion_drive", true, true), Distortion::kDrive);
    mixControl = makeMonoControl ("distortion_mix", false, false);
    filterOrder = makeControlValue ("distortion_filter_order", false, false);
    const Output* cutoff = makeMonoControl ("distortion_filter_cutoff", true, true);
    const Output* resonance = makeMonoControl ("distortion_filter_resonance", false, false);
    const Output* blend = makeMonoControl ("distortion_filter_blend", false, false);

    // Without a maker the filter stays null and processInput uses the shaper alone.
    if (auto make = EffectParts::get().makeDigitalSvf)
        filter = make (true, false);
    if (filter != nullptr)
    {
        filter->replaceOutput (output (0), 0);
        filter->plug (cutoff, filter_input::kCutoff);
        filter->plug (resonance, filter_input::kResonance);
        filter->plug (blend, filter_input::kBlend);
        holdProcessor (filter);
    }
    SynthModule::init();
}

void DistortionModule::processInput (const poly_float* audio, int n)
{
    ProcessorRouter::process (n);
    poly_float* out = outputBuffer();
    // Below 1 the filter is skipped, exactly 1 puts it before the shaper, and above 1 after it.
    const float order = filterOrder->getValue()[0];
    if (filter == nullptr || order < 1.0f)
        distortion->processInput (audio, n);
    else if (order > 1.0f)
    {
        distortion->processInput (audio, n);
        filter->processInput (out, n);
    }
    else
    {
        filter->processInput (audio, n);
        distortion->processInput (out, n);
    }

    const poly_float target = poly_float::clamp (mixControl->buffer[0], 0.0f, 1.0f);
    // One mix value per block, reached in a straight line: from 0 to 1 over four samples m is
    // 0.25, 0.5, 0.75 and 1.
    const poly_float step = (target - currentMix) * (1.0f / (float) std::max (1, n));
    poly_float m = currentMix;
    for (int i = 0; i < n; ++i)
    {
        m += step;
        // The dry signal is read here after out was written, so audio must not be the module's own
        // output buffer.
        out[i] = audio[i] + m * (out[i] - audio[i]);
    }
    currentMix = target;
}

void DistortionModule::resetAll()
{
    // The filter keeps its state (it clears itself of anything non-finite);
    // only the down-sampler's hold is let go.
    distortion->resetAll();
}

void DistortionModule::setSampleRate (int rate)
{
    ProcessorRouter::setSampleRate (rate);
    // The shaper needs the rate for its hold period.
    distortion->setSampleRate (rate);
    if (filter != nullptr)
        filter->setSampleRate (rate);
}
} // namespace brvl_lumaro::rozoz
