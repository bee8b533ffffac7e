/*
 * Pulls back bands that stand out from their neighbours. For each sample, process feeds a mono key
 * to the analysis filters, follows the power of each band and runs the active bell cuts over the
 * stereo input. Once in 16 samples controlUpdate turns those powers into cut depths and sets the
 * bell filters that process uses. The drawn curve comes in through atomics and is copied there,
 * and the cut depths go out the same way.
 */
#include "modules/filter/ResonanceSuppressorModule.h"
#include "engine/StateText.h"

#include "engine/ModuleRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brimvale
{
// The push order must match Param in the header, by which the values are read.
static ModuleInfo makeResonanceSuppressorInfo()
{
    ModuleInfo m;
    m.id = "filter.resonance";
    m.name = "Resonance Suppressor";
    m.description = "Tames resonances as they happen, with no latency: 32 (or 64) bands from Low to High listen to "
                    "the sound (or to Side In while it is patched), and wherever one stands out above its neighbours "
                    "by more than Selectivity allows, a bell cut pulls it back - as far as Depth says, following "
                    "Attack and Release. What has no resonances passes unchanged. Removed Out (and Delta) is what "
                    "was taken away.";
    m.category = filters;
    m.sortOrder = 14;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioIn ("sideIn", "Side In"),
                PortInfo::audioOut ("audioOut", "Audio Out"), PortInfo::audioOut ("removedOut", "Removed Out") };
    m.params.push_back (ParamInfo ("depth", "Depth", 0.0f, 100.0f, 50.0f, 0, "%"));
    m.params.push_back (ParamInfo ("sharpness", "Sharpness", 0.0f, 100.0f, 50.0f, 0, "%"));
    m.params.push_back (ParamInfo ("selectivity", "Selectivity", 0.0f, 100.0f, 50.0f, 0, "%"));
    m.params.push_back (ParamInfo ("mix", "Mix", 0.0f, 100.0f, 100.0f, 0, "%"));
    auto delta = ParamInfo::makeChoice ("delta", "Delta", { "Off", "On" }, 0, 0, 1);
    delta.modulatable = false;
    m.params.push_back (delta);
    m.params.push_back (ParamInfo ("attack", "Attack", 0.2f, 50.0f, 3.0f, 1, "ms", true));
    m.params.push_back (ParamInfo ("release", "Release", 5.0f, 500.0f, 80.0f, 1, "ms", true));
    m.params.push_back (ParamInfo ("low", "Low", 20.0f, 2000.0f, 80.0f, 1, "Hz", true));
    m.params.push_back (ParamInfo ("high", "High", 1000.0f, 20000.0f, 16000.0f, 1, "Hz", true));
    auto bands = ParamInfo::makeChoice ("bands", "Bands", { "32", "64" }, 0, 1, 1);
    bands.modulatable = false;
    m.params.push_back (bands);
    auto reactance = ParamInfo::makeChoice ("reactance", "Reactance", { "Off", "On" }, 0, 2, 1);
    reactance.modulatable = false;
    reactance.hidden = true;
    m.params.push_back (reactance);
    return m;
}

// A weight of 1 leaves the cuts as computed, so the curve has no effect until it is edited or
// restored.
ResonanceSuppressorModule::ResonanceSuppressorModule()
{
    for (auto& c : reactanceCurve)
        c.store (1.0f);
    for (auto& d : shownDepth)
        d.store (0.0f);
    std::fill (std::begin (curve), std::end (curve), 1.0f);
}

// Spaces the bands evenly in pitch, with centres half a band in from the ends: 80 Hz to 16 kHz in
// 32 bands puts band 0 at about 87 Hz. controlUpdate uses the same spacing, then caps it for the
// sample rate.
float ResonanceSuppressorModule::bandCentre (float low, float high, int band, int count) noexcept
{
    const float ratio = juce::jmax (high, 1.5f * low) / low;
    return low * std::pow (ratio, ((float) band + 0.5f) / (float) juce::jmax (count, 1));
}

void ResonanceSuppressorModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // No parameter range here includes -1, so the next control update recomputes all that depends
    // on these.
    cachedLow = cachedHigh = cachedSharpness = cachedAttack = cachedRelease = -1.0f;
    bandCount = knobs[(size_t) pBands] >= 0.5f ? 64 : 32;
    reset();
}

// Clears all 64 bands whatever the current count, so bands no longer in use show no cut. The zero
// countdown makes the next sample run a control update.
void ResonanceSuppressorModule::reset()
{
    for (int i = 0; i < maxBands; ++i)
    {
        analysis[i].reset();
        cutLeft[i].reset();
        cutRight[i].reset();
        bandPower[i] = 1.0e-12f;
        cutDepth[i] = 0.0f;
        bandActive[i] = false;
        shownDepth[(size_t) i].store (0.0f, std::memory_order_relaxed);
    }
    controlCountdown = 0;
}

void ResonanceSuppressorModule::controlUpdate()
{
    const float sr = (float) sampleRate;
    const float lo = getParamValue (pLow);
    const float hi = juce::jmax (getParamValue (pHigh), 1.5f * lo);
    const float s = getParamValue (pSharpness) * 0.01f;
    const int n = getParamValue (pBands) >= 0.5f ? 64 : 32;
    if (n != bandCount)
    {
        bandCount = n;
        reset(); // the next sample runs a control update again
        // The centres depend on the band count too, so the block below has to run even though Low,
        // High and Sharpness stand still.
        cachedLow = -1.0f;
    }

    if (lo != cachedLow || hi != cachedHigh || s != cachedSharpness)
    {
        cachedLow = lo;
        cachedHigh = hi;
        cachedSharpness = s;
        timesStale = true;
        const float bw = std::log2 (hi / lo) / (float) n;
        // The Q at which a band is as wide as the spacing: 80 Hz to 16 kHz in 32 bands is 0.239
        // octaves each, Q about 6. Sharpness then scales it from half at 0 % through unchanged at
        // 50 % to double at 100 %.
        const float q0 = 1.0f / (2.0f * std::sinh (bw * std::log (2.0f) * 0.5f));
        bandQ = std::pow (2.0f, 2.0f * s - 1.0f) * q0;
        for (int i = 0; i < n; ++i)
        {
            // The cap keeps the tangent below finite and positive when High comes near half the
            // sample rate.
            const float fc = juce::jmin (lo * std::pow (hi / lo, ((float) i + 0.5f) / (float) n), 0.45f * sr);
            const float g = std::tan (juce::MathConstants<float>::pi * fc / sr);
            centre[i] = fc;
            bandG[i] = g;
            analysis[i].set (g, 1.0f / bandQ);
        }
    }

    const float attack = getParamValue (pAttack), release = getParamValue (pRelease);
    if (attack != cachedAttack || release != cachedRelease || timesStale)
    {
        cachedAttack = attack;
        cachedRelease = release;
        timesStale = false;
        for (int i = 0; i < n; ++i)
        {
            const float r = juce::jmax (centre[i], 10.0f);
            // The times cannot be shorter than two periods of the band's centre for attack and six
            // for release, or the follower would track the wave itself. At 100 Hz that means at
            // least 20 ms and 60 ms.
            attackCoefficient[i] = 1.0f - std::exp (-1.0f / (sr * juce::jmax (2.0f / r, attack * 0.001f)));
            releaseCoefficient[i] = 1.0f - std::exp (-1.0f / (sr * juce::jmax (6.0f / r, release * 0.001f)));
        }
    }

    float level[maxBands];
    for (int i = 0; i < n; ++i)
        level[i] = 10.0f * std::log10 (bandPower[i] + 1.0e-12f);

    for (int i = 0; i < curvePoints; ++i)
        curve[i] = reactanceCurve[(size_t) i].load (std::memory_order_relaxed);

    // The decibels a band may stand out before it is cut: 1 at Selectivity 0, 6.5 at 50 and 12 at
    // 100.
    const float margin = 1.0f + 0.11f * getParamValue (pSelectivity);
    const float amount = getParamValue (pDepth) * 0.01f;
    const bool weighted = getParamValue (pReactance) >= 0.5f;
    // With 64 bands the distances double, so neighbours are taken from about the same span in
    // pitch. The nearest bands are left out because a resonance also leaks into them.
    const int spread = n / 32;
    for (int j = 0; j < n; ++j)
    {
        float neighbours[14];
        int count = 0;
        // 64 bands fill the list exactly; the bound only tells the compiler so.
        for (int l = 2 * spread; l <= 5 * spread && count + 2 <= (int) std::size (neighbours); ++l)
        {
            // Bands near either end have neighbours on one side only, so the count varies.
            if (j - l >= 0)
                neighbours[count++] = level[j - l];
            if (j + l < n)
                neighbours[count++] = level[j + l];
        }
        // The reference is the mean of the quieter half, so a second peak close by does not lift
        // it and hide this one.
        std::sort (neighbours, neighbours + count);
        const int used = juce::jmax (count / 2, 1);
        float reference = 0.0f;
        for (int k = 0; k < used && k < count; ++k)
            reference += neighbours[k];
        reference /= (float) used;

        // Bands at or below -90 dB are left alone. Otherwise a band at -20 dB over a reference of
        // -32 dB with a margin of 6.5 has an excess of 5.5, which Depth 50 % turns into a cut of
        // 2.75 dB.
        const float excess = level[j] > -90.0f ? level[j] - reference - margin : 0.0f;
        float weight = 1.0f;
        if (weighted)
        {
            // Places the centre on the curve's logarithmic axis: 20 Hz is point 0, 20 kHz point
            // 63, and 632 Hz falls midway between points 31 and 32. Limiting m to 62 keeps m + 1
            // inside the array.
            const float u = std::log (juce::jlimit (20.0f, 20000.0f, centre[j]) / 20.0f) / std::log (1000.0f) * 63.0f;
            const int m = juce::jlimit (0, 62, (int) u);
            weight = curve[m] + (u - (float) m) * (curve[m + 1] - curve[m]);
        }
        const float w = juce::jlimit (0.0f, 24.0f, excess * amount * weight);
        cutDepth[j] = w;
        shownDepth[(size_t) j].store (w, std::memory_order_relaxed);

        const bool active = w > 0.02f;
        // An idle cut filter is not ticked, so its state is stale; starting from zero keeps old
        // audio from coming back.
        if (active && ! bandActive[j])
        {
            cutLeft[j].reset();
            cutRight[j].reset();
        }
        bandActive[j] = active;
        if (active)
        {
            const float a = std::pow (10.0f, -w / 40.0f);
            const float k = 1.0f / (a * bandQ);
            cutLeft[j].set (bandG[j], k);
            cutRight[j].set (bandG[j], k);
            // At the centre the band output is x / k, so adding it times this factor leaves a * a
            // of the input, the wanted cut of w dB.
            bellFactor[j] = (a * a - 1.0f) * k;
        }
    }
}

void ResonanceSuppressorModule::process (const StereoFrame* in, StereoFrame* out)
{
    // Non-finite samples count as silence, so they reach neither the filters nor the dry path.
    const float dL = std::isfinite (in[0].left) ? in[0].left : 0.0f;
    const float dR = std::isfinite (in[0].right) ? in[0].right : 0.0f;
    float keySum = dL + dR;
    if (inputConnected[1])
        keySum = (std::isfinite (in[1].left) ? in[1].left : 0.0f) + (std::isfinite (in[1].right) ? in[1].right : 0.0f);
    const float x = keySum * 0.5f;

    if (controlCountdown-- < 1)
    {
        // Set before the call, because a change of band count resets the countdown to 0 inside it
        // and must not be overwritten.
        controlCountdown = 15;
        controlUpdate();
    }

    const int n = bandCount;
    for (int i = 0; i < n; ++i)
    {
        // Multiplying by k brings the band-pass to unity gain at its centre, so levels compare
        // fairly at any Sharpness.
        const float b = analysis[i].tick (x) * analysis[i].k;
        const float p = b * b;
        bandPower[i] += (p - bandPower[i]) * (p > bandPower[i] ? attackCoefficient[i] : releaseCoefficient[i]);
        if (! std::isfinite (bandPower[i]))
        {
            analysis[i].reset();
            bandPower[i] = 1.0e-12f;
        }
    }

    float yL = dL, yR = dR;
    // The cuts run in series: each active bell works on the output of the one before.
    for (int i = 0; i < n; ++i)
        if (bandActive[i])
        {
            yL += cutLeft[i].tick (yL) * bellFactor[i];
            yR += cutRight[i].tick (yR) * bellFactor[i];
        }
    if (! std::isfinite (yL) || ! std::isfinite (yR))
    {
        for (int i = 0; i < maxBands; ++i)
        {
            cutLeft[i].reset();
            cutRight[i].reset();
        }
        yL = dL;
        yR = dR;
    }

    const float mix = getParamValue (pMix) * 0.01f;
    const float oL = dL + (yL - dL) * mix, oR = dR + (yR - dR) * mix;
    // The removed part is the difference from the mixed output, so Audio Out plus Removed Out
    // gives back the input while Delta is off.
    const float rL = dL - oL, rR = dR - oR;
    if (getParamValue (pDelta) >= 0.5f)
        out[0] = { rL, rR };
    else
        out[0] = { oL, oR };
    out[1] = { rL, rR };
}

// A flat curve is saved as empty text, which restoreExtraState reads back as all ones.
juce::String ResonanceSuppressorModule::saveExtraState() const
{
    bool flat = true;
    for (const auto& c : reactanceCurve)
        flat = flat && std::abs (c.load() - 1.0f) <= 0.0001f;
    if (flat)
        return {};
    juce::StringArray values;
    for (const auto& c : reactanceCurve)
        values.add (juce::String (c.load(), 3));
    return "curve:" + values.joinIntoString (",");
}

void ResonanceSuppressorModule::restoreExtraState (const juce::String& text)
{
    juce::StringArray tokens;
    // Skips the six characters of the prefix. Without it the token list stays empty and the points
    // return to 1.
    if (const char* at = std::strstr (text.toRawUTF8(), "curve:"))
        tokens = brimvale::splitStateText (at + 6, ',', curvePoints);
    for (int i = 0; i < curvePoints; ++i)
    {
        float v = 1.0f;
        if (i < tokens.size())
        {
            const double parsed = tokens[i].trim().getDoubleValue();
            // "inf" is limited like any number; a "nan" would pass the limit and
            // stay in the curve, so it reads as a missing value.
            v = std::isnan (parsed) ? 1.0f : (float) juce::jlimit (0.0, 2.0, parsed);
        }
        reactanceCurve[(size_t) i].store (v);
    }
}

BRIMVALE_REGISTER_MODULE (ResonanceSuppressorModule, makeResonanceSuppressorInfo)

} // namespace brimvale
