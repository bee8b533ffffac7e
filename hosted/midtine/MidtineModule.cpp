/*
 * Turns six knob values into a chain of biquad peaks and runs a stereo signal through it one frame
 * at a time. beginBlock compares the values with those of the last design and calls designStages
 * only when one differs; process then sends each channel through the same stages with its own
 * memory. The response curve takes the same design function but starts from the knobs and a local
 * stage list, so drawing never touches the running coefficients. After prepare, a beginBlock has
 * to come before process for the stages to fit the new sample rate.
 */
#include "hosted/midtine/MidtineModule.h"

#include "engine/ModuleRegistry.h"
#include "modules/filter/FilterMath.h"

#include <cmath>

namespace brvl_midtine
{
namespace
{
// These are indices into info.params, so both lists must keep the same order. dampParam has to
// stay last, because the parameter count guards compare against it.
enum Param
{
    freqParam,
    gainParam,
    countParam,
    spreadParam,
    qParam,
    dampParam
};

// The cast drops the fraction, so 3.9 gives 3. The upper limit of 16 keeps 2 x count + 1 within
// the 33 stages.
int countFrom (float value) noexcept { return std::isfinite (value) ? std::clamp ((int) value, 0, 16) : 0; }
} // namespace

ModuleInfo makeMidtineModuleInfo()
{
    ModuleInfo info;
    info.id = "fx.midtine";
    info.name = "Midtine";
    info.category = filters;
    info.sortOrder = 2;
    info.description = "A bank of peaking filters spread symmetrically around a centre frequency, with Damp thinning "
                       "the outer peaks. It has no delay line, so it colours rather than rings - for the ringing, "
                       "pitched kind reach for Comb Filter instead.";
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params = { ParamInfo ("freq", "Center", 20.0f, 20000.0f, 1000.0f, 0, "Hz", true),
                    ParamInfo ("gain", "Gain", -24.0f, 24.0f, 6.0f, 0, "dB"),
                    ParamInfo ("count", "Count", 0.0f, 16.0f, 2.0f, 0, {}, false, 1.0f),
                    ParamInfo ("spread", "Spread", 10.0f, 2000.0f, 100.0f, 0, "Hz", true),
                    ParamInfo ("q", "Q", 0.5f, 100.0f, 10.0f, 0, {}, true),
                    ParamInfo ("damp", "Damp", 0.0f, 100.0f, 50.0f, 1, "%") };
    return info;
}

// Stage i sits (i - count) spreads from the centre: centre 1000, spread 100 and count 2 give 800,
// 900, 1000, 1100 and 1200 Hz. All 33 entries are rewritten, so nothing of an earlier design
// survives.
int MidtineModule::designStages (float centre, float gainDb, int count, float spread, float q, float damp,
                                 double sampleRate, MidtineStages& out) noexcept
{
    const float top = (float) (sampleRate * 0.475);
    const int used = 2 * count + 1;
    for (int i = 0; i < midtineModuleStages; ++i)
    {
        auto& s = out[(size_t) i];
        s = MidtineStage {};
        if (i >= used)
            continue;
        const float f = (float) (i - count) * spread + centre;
        // Written as a negated range test so that a NaN frequency is dropped too. Low stages can
        // fall below zero: centre 1000, spread 2000 and count 1 put the first at -1000 Hz.
        if (! (f >= 20.0f && f <= top))
            continue;
        // With count 2 and damp 0.5 the weights run 0.67, 0.83, 1, 0.83, 0.67. Dividing by count +
        // 1 keeps count 0 valid and leaves the outermost pair some gain even at full damp.
        const float w = std::max (0.0f, 1.0f - (float) std::abs (i - count) / (float) (count + 1) * damp);
        if (! (w > 0.001f))
            continue;
        // The weight scales decibels, not amplitude. Dividing by 40 makes a the square root of the
        // peak's linear gain, which comes out as a x a at the centre.
        const float a = std::pow (10.0f, w * gainDb / 40.0f);
        const float omega = f * 6.2831855f / (float) sampleRate;
        const float alpha = std::sin (omega) / (2.0f * std::max (q, 0.1f));
        const float a0 = 1.0f + alpha / a;
        const float cosTerm = -2.0f * std::cos (omega) / a0;
        s.b0 = (1.0f + alpha * a) / a0;
        s.b1 = cosTerm;
        s.b2 = (1.0f - alpha * a) / a0;
        s.a1 = cosTerm;
        s.a2 = (1.0f - alpha / a) / a0;
        s.active = std::isfinite (s.b0) && std::isfinite (s.b2) && std::isfinite (s.a2) && std::isfinite (cosTerm);
    }
    return used;
}

void MidtineModule::prepare (double newSampleRate)
{
    SynthModule::prepare (newSampleRate);
    // Lies outside the knob's 20 to 20000 range, so the next beginBlock redesigns for the new rate
    // even if no knob moved.
    cachedCentre = -1.0f;
    reset();
}

void MidtineModule::reset()
{
    for (auto& channel : memory)
        channel.fill ({});
}

void MidtineModule::beginBlock()
{
    if (getNumParams() <= dampParam)
        return;
    const float centre = getParamValue (freqParam);
    const float gain = getParamValue (gainParam);
    const int count = countFrom (getParamValue (countParam));
    const float spread = getParamValue (spreadParam);
    const float q = getParamValue (qParam);
    const float damp = getParamValue (dampParam) * 0.01f;
    if (centre == cachedCentre && gain == cachedGain && count == cachedCount && spread == cachedSpread
        && q == cachedQ && damp == cachedDamp)
        return;
    cachedCentre = centre;
    cachedGain = gain;
    cachedCount = count;
    cachedSpread = spread;
    cachedQ = q;
    cachedDamp = damp;
    stageCount = designStages (centre, gain, count, spread, q, damp, sampleRate, stages);
}

// Each stage's output becomes the next one's input, and an inactive stage passes the sample on
// unchanged.
float MidtineModule::runChannel (float x, std::array<Memory, midtineModuleStages>& mem) noexcept
{
    // One NaN from upstream would otherwise stay in the memory for good and
    // mute the module until the patch is rebuilt.
    if (! std::isfinite (x))
        x = 0.0f;
    for (int i = 0; i < stageCount; ++i)
    {
        const auto& s = stages[(size_t) i];
        if (! s.active)
            continue;
        auto& m = mem[(size_t) i];
        float y = s.b0 * x + s.b1 * m.x1 + s.b2 * m.x2 - s.a1 * m.y1 - s.a2 * m.y2;
        if (! std::isfinite (y))
        {
            // The whole channel is cleared, not just this stage, and the sample is muted, so the
            // chain restarts from silence.
            mem.fill ({});
            return 0.0f;
        }
        m.x2 = m.x1;
        m.x1 = x;
        m.y2 = m.y1;
        // Clamped before it is stored, so the feedback memory and the next stage both see the
        // bounded value.
        y = juce::jlimit (-8.0f, 8.0f, y);
        m.y1 = y;
        x = y;
    }
    return x;
}

void MidtineModule::process (const StereoFrame* in, StereoFrame* out)
{
    out[0].left = runChannel (in[0].left, memory[0]);
    out[0].right = runChannel (in[0].right, memory[1]);
}

bool MidtineModule::getFilterResponse (const float* frequenciesHz, float* levelsDb, int count)
{
    if (getNumParams() <= dampParam)
        return false;
    MidtineStages shown {};
    const int used = designStages (knobs[freqParam], knobs[gainParam], countFrom (knobs[countParam]),
                                   knobs[spreadParam], knobs[qParam], knobs[dampParam] * 0.01f, sampleRate, shown);
    for (int k = 0; k < count; ++k)
    {
        const double w = 2.0 * brimvale::filtermath::pi * frequenciesHz[k] / sampleRate;
        brimvale::filtermath::Complex h (1.0);
        // Stages in series multiply their complex responses, which adds their levels in dB.
        for (int i = 0; i < used; ++i)
            if (const auto& s = shown[(size_t) i]; s.active)
                h *= brimvale::filtermath::BiquadCoefficients<float> { s.b0, s.b1, s.b2, s.a1, s.a2 }.response (w);
        levelsDb[k] = brimvale::filtermath::levelDb (std::abs (h));
    }
    return true;
}
} // namespace brvl_midtine

namespace
{
using brvl_midtine::makeMidtineModuleInfo;
using brvl_midtine::MidtineModule;
} // namespace

BRIMVALE_REGISTER_MODULE (MidtineModule, makeMidtineModuleInfo)
