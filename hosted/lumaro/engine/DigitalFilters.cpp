/*
 * Filters audio through a two-stage state-variable filter, and builds a vowel filter from four
 * such filters fed the same input and summed. Controls and sound take separate paths:
 * applyControls turns a set of controls into target coefficients, and processInput reads the
 * coefficients as ramp values advanced once per sample. The stage integrators carry state from
 * block to block until a reset. FormantFilter drives its bands in two ways, through a graph of
 * interpolators wired in init or through applyControls, which does the same sums directly, so a
 * change to one formula needs the same change in the other.
 */
#include "hosted/lumaro/engine/DigitalFilters.h"

#include <cmath>
#include <memory>

namespace brvl_lumaro::rozoz
{
// ------------------------------------------------------------ digital SVF

DigitalSvf::DigitalSvf() : RampedFilter (kNumTargets, 0)
{
    resetAll();
}

void DigitalSvf::reset (poly_lane_mask mask)
{
    // Clears the integrators in the lanes the mask selects and leaves the other lanes ringing.
    for (auto& s : stages)
    {
        s.ic1 = select (mask, 0.0f, s.ic1);
        s.ic2 = select (mask, 0.0f, s.ic2);
    }
}

void DigitalSvf::resetAll()
{
    reset (poly_lane_mask::all());
    for (auto& t : targets)
        t = 0.0f;
    targets[kDamping] = 1.0f;
    lowAmount = bandAmount = highAmount = 0.0f;
}

void DigitalSvf::applyControls (const FilterControls& c)
{
    cutoffTarget = c.cutoff;
    // Decibels to linear gain: +6 gives about 1.995, and the clamp keeps amp between about 0.178
    // and 5.62.
    const poly_float g = poly_float::clamp (c.gain, -15.0f, 15.0f);
    poly_float amp;
    for (int l = 0; l < 4; ++l)
        amp.set (l, std::pow (10.0f, g[l] / 20.0f));
    const poly_float r = poly_float::clamp (c.resonance, 0.0f, 1.0f);
    // Cubing spreads the low resonances over more of the range. With the default bounds 0.5 and
    // 16, r = 0.5 gives t = 0.125, q = 2.4375 and k of about 0.41.
    const poly_float t = r * r * r;
    const poly_float q = minResonance + t * (maxResonance - minResonance);
    const poly_float k = 1.0f / q;
    targets[kDamping] = k;
    // Compensation divides the drive by 1 at zero resonance and by 3 at full. The output gain
    // divides by the root of the uncompensated drive, so c.drive has to be above zero.
    poly_float drive = driveCompensation ? c.drive / (2.0f * t + 1.0f) : c.drive;
    poly_float output = amp / poly_float::sqrt (c.drive);
    const poly_float b = poly_float::clamp (c.blend - 1.0f, -1.0f, 1.0f);
    if (c.style != 5)
    {
        const ModeMix mix = modeMix (c.style, b);
        lowAmount = mix.low;
        bandAmount = mix.band;
        highAmount = mix.high;
    }
    // Stays at 1 while b is at or below 0, then falls to 0 at b = 1, where styles 3 and 4 are back
    // at plain c.drive.
    const poly_float notch = poly_float::min (1.0f - b, 1.0f);
    switch (c.style)
    {
        // Compensation fades towards the middle of the blend: none at b = 0, the full amount at
        // either end.
        case 2: drive = (drive - c.drive) * poly_float::abs (b) + c.drive; break;
        case 3: drive = ((2.0f - lowAmount) * drive - c.drive) * notch + c.drive; break;
        case 4: drive = (drive - c.drive) * notch + c.drive; break;
        case 5:
        {
            // Shelving puts the gain into the mix amounts, so drive and output stay at 1. At b =
            // -1 the low amount is amp, at b = 1 the high amount is, and at b = 0 both are 1 while
            // the band amount is amp * k, which gives a bell.
            drive = 1.0f;
            output = 1.0f;
            const poly_float s = poly_float::sqrt (amp);
            lowAmount = (1.0f - amp) * poly_float::max (poly_float::min (b + 1.0f, 1.0f), 0.0f) + amp;
            highAmount = (amp - 1.0f) * poly_float::max (poly_float::min (b, 1.0f), 0.0f) + 1.0f;
            bandAmount = s * k * ((1.0f - b * b) * (s - 1.0f) + 1.0f);
            // shift is amp to the power b / 4, and 17.31234 is 12 / ln 2, so the cutoff moves by 3
            // * b * log2(amp): +12 dB at b = 1 raises it by about 6, and b = 0 leaves it alone.
            const poly_float shift = fastPow2 (b * fastLog2 (poly_float::sqrt (s)));
            for (int l = 0; l < 4; ++l)
                cutoffTarget.set (l, cutoffTarget[l] + 17.31234f * std::log (shift[l]));
            break;
        }
        default: break;
    }
    targets[kDriveGain] = drive;
    targets[kOutputGain] = output;
    // The stage computes no high-pass signal; it equals x - k * band - low. Putting that into the
    // wanted sum of high, band and low gives these weights for x, band and low. The swapped set is
    // the same with low and high exchanged.
    targets[kMix0] = highAmount;
    targets[kMix1] = bandAmount - k * highAmount;
    targets[kMix2] = lowAmount - highAmount;
    targets[kSwapped0] = lowAmount;
    targets[kSwapped1] = bandAmount - k * lowAmount;
    targets[kSwapped2] = highAmount - lowAmount;
}

// Solves both integrators together for the current sample, so the feedback has no one-sample
// delay. With g and d not negative the denominator is at least 1. From a cleared state, x = g = d
// = 1 gives h = band = low = 1/3 and leaves 2/3 in both memories.
poly_float DigitalSvf::Stage::tick (poly_float x, poly_float g, poly_float d, poly_float a0, poly_float a1, poly_float a2)
{
    const poly_float h = 1.0f / (g * g + g * d + 1.0f);
    const poly_float band = h * g * (x - ic2) + h * ic1;
    const poly_float low = h * g * g * (x - ic2) + h * g * ic1 + ic2;
    // Both outputs above read the old memories, so these updates have to come after them.
    ic1 = 2.0f * band - ic1;
    ic2 = 2.0f * low - ic2;
    return a0 * x + a1 * band + a2 * low;
}

void DigitalSvf::processInput (const poly_float* audio, int n)
{
    if (n <= 0)
        return;
    beginBlock (n);
    CutoffCoefficient coefficient;
    coefficient.begin (controls, getSampleRate(), 1.0f, svfTangentTable());
    // A block handed in by a caller is read one vector per sample; the filter's own input moves by
    // audioStep.
    const int step = audio == inputBuffer (kFilterAudio) ? audioStep() : 1;
    const int style = controls.style;
    poly_float* out = outputBuffer();
    for (int i = 0; i < n; ++i)
    {
        const poly_float g = coefficient.at (controls, i);
        stepRamps();
        const poly_float x = audioAt (audio, step, i) * ramp[kDriveGain];
        const poly_float k = ramp[kDamping];
        poly_float y;
        // The single-stage paths use the second stage, and the first keeps whatever it last held
        // until a two-stage style runs again.
        if (style == 5 || basic)
            y = stages[1].tick (x, g, k, ramp[kMix0], ramp[kMix1], ramp[kMix2]);
        else if (style == 0)
            y = softClip (stages[1].tick (x, g, k, ramp[kMix0], ramp[kMix1], ramp[kMix2]));
        else
        {
            // The first stage has its damping fixed at 1, while the second takes it from the
            // resonance. Style 3 gives the second stage the swapped weights, so one stage's low
            // amount is the other's high amount.
            const poly_float first = softClip (stages[0].tick (x, g, 1.0f, ramp[kMix0], ramp[kMix1], ramp[kMix2]));
            y = style == 3 ? softClip (stages[1].tick (first, g, k, ramp[kSwapped0], ramp[kSwapped1], ramp[kSwapped2]))
                           : softClip (stages[1].tick (first, g, k, ramp[kMix0], ramp[kMix1], ramp[kMix2]));
        }
        out[i] = y * ramp[kOutputGain];
    }
    silenceNonFinite (out, n);
}

// -------------------------------------------------------- formant manager

FormantManager::FormantManager() : ProcessorRouter (0, 1)
{
    for (int i = 0; i < kNumBands; ++i)
    {
        auto* band = new DigitalSvf();
        // Sharper peaks than the default bounds give: a resonance of 0.5 becomes q = 4 + 0.125 *
        // 26 = 7.25.
        band->setResonanceBounds (4.0f, 30.0f);
        bands.push_back (band);
        addProcessor (band);
    }
}

void FormantManager::init()
{
    auto* sum = new VariableAdd (kNumBands);
    for (DigitalSvf* band : bands)
        sum->plugNext (band->output (0));
    // The sum writes straight into the manager's output.
    sum->replaceOutput (output (0), 0);
    addProcessor (sum);
    ProcessorRouter::init();
}

void FormantManager::reset (poly_lane_mask mask)
{
    // A clone's copied vector still points at the original's bands. localCopyOf finds this
    // router's own copy, and a band without one is skipped.
    for (DigitalSvf* band : bands)
        if (Processor* local = localCopyOf (band))
            local->reset (mask);
}

void FormantManager::resetAll()
{
    for (DigitalSvf* band : bands)
        if (Processor* local = localCopyOf (band))
            local->resetAll();
}

void VocalTract::process (int n)
{
    // Nothing is modelled here: silence, never a stale block.
    poly_float* out = outputBuffer();
    for (int i = 0; i < n; ++i)
        out[i] = 0.0f;
}

// --------------------------------------------------------- formant filter

namespace
{
// Corners are v[0] at (0, 0), v[1] at (1, 0), v[2] at (0, 1) and v[3] at (1, 1). For 0, 10, 20, 30
// at x = y = 0.5, top is 5, bottom is 25 and the result 15.
poly_float bilinear (const float v[4], poly_float x, poly_float y)
{
    const poly_float top = v[0] + (v[1] - v[0]) * x;
    const poly_float bottom = v[2] + (v[3] - v[2]) * x;
    return top + (bottom - top) * y;
}
} // namespace

FormantFilter::FormantFilter (int s) : ProcessorRouter (kNumFilterInputs, 1), style (std::clamp (s, 0, 1)), manager (new FormantManager())
{
    addProcessor (manager);
}

void FormantFilter::init()
{
    const FormantVowel* const* corners = formantVowelOrder (style);
    auto* eighty = new Value (80.0f);
    addProcessor (eighty);
    for (int j = 0; j < FormantManager::kNumBands; ++j)
    {
        auto* gains = new cr::BilinearInterpolate();
        auto* resonances = new cr::BilinearInterpolate();
        auto* centres = new BilinearInterpolate();
        for (int c = 0; c < 4; ++c)
        {
            const FormantBand& corner = corners[c]->bands[j];
            gains->plug (corner.gain->output(), c);
            resonances->plug (corner.resonance->output(), c);
            centres->plug (corner.centre->output(), c);
        }
        for (Processor* p : { (Processor*) gains, (Processor*) resonances, (Processor*) centres })
        {
            // Slots 0 to 3 hold the corners plugged above, in the order bilinear uses, so the
            // position goes into 4 and 5.
            p->replaceInput (input (kFilterFormantX), 4);
            p->replaceInput (input (kFilterFormantY), 5);
            addProcessor (p);
        }
        auto* spread = new Interpolate();
        spread->plug (centres->output(), Interpolate::kFrom);
        spread->plug (eighty->output(), Interpolate::kTo);
        spread->replaceInput (input (kFilterSpread), Interpolate::kFraction);
        spread->replaceInput (input (kFilterReset), Interpolate::kReset);
        addProcessor (spread);
        auto* cutoff = new Add();
        cutoff->replaceInput (input (kFilterTranspose), 0);
        cutoff->plug (spread->output(), 1);
        addProcessor (cutoff);
        auto* resonance = new cr::Multiply();
        resonance->replaceInput (input (kFilterResonance), 0);
        resonance->plug (resonances->output(), 1);
        addProcessor (resonance);

        // The bands run in parallel on the same audio. Style and blend are fixed, so the bands
        // differ in cutoff, resonance and gain alone.
        DigitalSvf* band = manager->band (j);
        band->replaceInput (input (kFilterAudio), kFilterAudio);
        band->replaceInput (input (kFilterReset), kFilterReset);
        band->plug (cutoff->output(), kFilterCutoff);
        band->plug (resonance->output(), kFilterResonance);
        band->plug (gains->output(), kFilterGain);
        band->plug (constantZero().output(), kFilterStyle);
        band->plug (constantOne().output(), kFilterBlend);
    }
    // FormantManager::init hands its sum whatever output it has at that moment, so this
    // replacement comes before the base init.
    manager->replaceOutput (output (0), 0);
    ProcessorRouter::init();
}

void FormantFilter::reset (poly_lane_mask mask)
{
    if (Processor* local = localCopyOf (manager))
        local->reset (mask);
}

void FormantFilter::resetAll()
{
    if (Processor* local = localCopyOf (manager))
        local->resetAll();
}

void FormantFilter::applyControls (const FilterControls& c)
{
    const FormantVowel* const* corners = formantVowelOrder (std::clamp (c.style, 0, 1));
    for (int j = 0; j < FormantManager::kNumBands; ++j)
    {
        float notes[4], resonances[4], gains[4];
        for (int corner = 0; corner < 4; ++corner)
        {
            const FormantBand& f = corners[corner]->bands[j];
            // Lane 0 alone is read; bilinear then spreads the corner values over the lanes of the
            // position.
            notes[corner] = f.centre->getValue()[0];
            resonances[corner] = f.resonance->getValue()[0];
            gains[corner] = f.gain->getValue()[0];
        }
        const poly_float m = bilinear (notes, c.formantX, c.formantY);
        FilterControls band;
        // With m = 60, blend 0.5 and transpose 3 the cutoff is 60 + 10 + 3 = 73. At blend 1 the
        // four bands meet at 80 plus the transpose.
        band.cutoff = m + (80.0f - m) * c.blend + c.transpose;
        band.resonance = bilinear (resonances, c.formantX, c.formantY) * c.resonance;
        band.gain = bilinear (gains, c.formantX, c.formantY);
        band.drive = 1.0f;
        band.style = 0;
        band.blend = 1.0f;
        // The controls are stored as well as applied, because processInput takes the style and
        // cutoff from the stored set and the rest from the targets.
        manager->band (j)->getControls() = band;
        manager->band (j)->applyControls (band);
    }
}
} // namespace brvl_lumaro::rozoz
