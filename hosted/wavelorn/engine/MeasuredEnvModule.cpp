/*
 * Produces a control level one sample per call: a linear attack, then a decay and a release that
 * multiply the level by a factor per sample. One stage runs per call, so a stage change takes
 * effect on the next sample. noteOff sends a sounding voice to release from whatever level it has,
 * and releaseSeconds tells how long that fall takes from full level. The ids in the module info
 * have to match those that cacheParameterIndices looks up.
 */
#include "hosted/wavelorn/engine/LornwaveEnvelopes.h"

#include "hosted/wavelorn/model/ModuleFactory.h"

#include <cmath>

namespace brvl_wavelorn::wavelorn
{
using brimvale::ParamInfo;
using brimvale::PortInfo;

MeasuredEnvModule::MeasuredEnvModule() = default;

// iModulator and iRelease are tested for a negative index where releaseSeconds and the sustain
// stage use them; attack, decay and sustain are read unchecked, so those ids must exist in the
// parameter list.
void MeasuredEnvModule::cacheParameterIndices() noexcept
{
    iAttack = getParameterIndex ("attack");
    iDecay = getParameterIndex ("decay");
    iSustain = getParameterIndex ("sustain");
    iRelease = getParameterIndex ("release");
    iSustainTime = getParameterIndex ("sustainTime");
    iModulator = getParameterIndex ("modulator");
    indicesCached = true;
}

void MeasuredEnvModule::processVoice (int v, const brimvale::StereoFrame*, brimvale::StereoFrame* out)
{
    followSampleRate();
    auto& e = voices[v];
    const double sr = sampleRate;
    // A fall of `rate` dB per second, as a factor per sample.
    auto perSample = [sr] (float dbPerSecond) { return std::pow (10.0, (double) dbPerSecond / (20.0 * sr)); };
    const float s = juce::jlimit (0.0f, 1.0f, getModulated (iSustain));

    switch (e.stage)
    {
        case EnvelopeStage::attack:
            // 5 ms at 48 kHz is 240 samples, so 1/240 is added per sample. An attack entered above
            // 0 ends sooner.
            e.level += (float) (1.0 / (std::max ((double) getModulated (iAttack), 0.01) * 0.001 * sr));
            if (e.level >= 1.0f)
            {
                e.level = 1.0f;
                e.stage = EnvelopeStage::decay;
            }
            break;
        case EnvelopeStage::decay:
            e.level = (float) (e.level * e.decay.get (std::max (getModulated (iDecay), 0.01f), [&] (float r) {
                return perSample (-r);
            }));
            // Multiplying never reaches 0, so the margin ends a decay toward sustain 0 at one
            // millionth, 120 dB down: 4.8 s at 25 dB/s.
            if (e.level <= s + 0.000001f)
            {
                e.level = s;
                e.stage = EnvelopeStage::sustain;
            }
            break;
        case EnvelopeStage::sustain:
        {
            // With the modulator on, t is a linear change per second; otherwise it is dB per
            // second, where the 0.0000001 floor lets a positive rate lift a silent level.
            const float t = getModulated (iSustainTime);
            if (iModulator >= 0 && getModulated (iModulator) > 0.5f)
                e.level = juce::jlimit (0.0f, 1.0f, e.level + (float) (t / sr));
            else if (std::abs (t) > 0.0001f)
                e.level = (float) std::min (std::max (e.level, 0.0000001f) * e.sustain.get (t, perSample), 1.16);
            else
            {
                // Without drift the level follows a moved sustain, closing 0.2 % of the gap per
                // sample, a time constant of about 500 samples.
                e.level += (s - e.level) * 0.002f;
            }
            break;
        }
        case EnvelopeStage::release:
            e.level = (float) (e.level * e.release.get (std::max (getModulated (iRelease), 0.01f), [&] (float r) {
                return perSample (-r);
            }));
            if (e.level < 0.0001f)
            {
                e.level = 0.0f;
                e.stage = EnvelopeStage::idle;
            }
            break;
        case EnvelopeStage::idle: e.level = 0.0f; break;
    }
    out[0] = { e.level, e.level };
}

void MeasuredEnvModule::noteOff (int v)
{
    if (voices[v].stage != EnvelopeStage::idle)
        voices[v].stage = EnvelopeStage::release;
}

double MeasuredEnvModule::releaseSeconds() const
{
    // 80 dB is the fall from 1 to the 0.0001 where release turns idle: 3.2 s at 25 dB/s. The floor
    // of 1 caps the result at 80 s.
    return 80.0 / std::max ((double) (iRelease >= 0 ? getModulated (iRelease) : 25.0f), 1.0);
}

namespace
{
brimvale::ModuleInfo makeMeasuredEnvInfo()
{
    brimvale::ModuleInfo m;
    m.id = "util.measuredenv";
    m.name = "Measured Envelope";
    m.description = "The Original engine's envelope: linear attack, exponential (dB-linear) decay and release, and a "
                    "sustain that drifts at a set rate in dB per second.";
    m.category = 4;
    m.order = 2;
    m.ports = { PortInfo::output ("modOut", "Mod Out", 1) };
    m.params = {
        ParamInfo::continuous ("attack", "Attack", 0.05f, 60000.0f, 5.0f, 0, "ms", true),
        ParamInfo::continuous ("decay", "Decay", 0.01f, 100000.0f, 25.0f, 0, "dB/s", true),
        ParamInfo::continuous ("sustain", "Sustain", 0.0f, 1.0f, 1.0f, 0),
        ParamInfo::continuous ("release", "Release", 0.01f, 100000.0f, 25.0f, 0, "dB/s", true),
        ParamInfo::continuous ("sustainTime", "Sustain Time", -100000.0f, 100000.0f, 0.0f, 1, "dB/s"),
        ParamInfo::continuous ("modulator", "Modulator", 0.0f, 1.0f, 0.0f, 0),
    };
    return m;
}
} // namespace

} // namespace brvl_wavelorn::wavelorn

BRVL_WAVELORN_REGISTER_MODULE (measuredEnvRegistered, ::brvl_wavelorn::wavelorn::MeasuredEnvModule,
                               ::brvl_wavelorn::wavelorn::makeMeasuredEnvInfo)
