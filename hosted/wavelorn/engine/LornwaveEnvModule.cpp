/*
 * Runs a per-voice ADSR, one sample per call, as a small state machine. noteOn and noteOff choose
 * the stage to enter; processVoice moves the level and makes the remaining stage changes itself,
 * ending at idle. Decay and release share one exponential law whose factors are cached per voice.
 * Those caches are keyed on the time alone, so followSampleRate has to run before they are read.
 */
#include "hosted/wavelorn/engine/LornwaveEnvelopes.h"

#include "hosted/wavelorn/model/ModuleFactory.h"

#include <cmath>

namespace brvl_wavelorn::wavelorn
{
using brimvale::ParamInfo;
using brimvale::PortInfo;

void EnvelopeModuleBase::noteOn (int v, int, bool legato)
{
    if (! indicesCached)
        cacheParameterIndices();
    voices[v].stage = EnvelopeStage::attack;
    // A legato note attacks from the level it already has: from 0.6 the linear attack takes 40 %
    // of its time.
    if (! legato)
        voices[v].level = 0.0f;
}

void EnvelopeModuleBase::resetVoice (int v) { voices[v] = Voice {}; }

void EnvelopeModuleBase::followSampleRate() noexcept
{
    if (! indicesCached)
        cacheParameterIndices();
    if (sampleRate == cachedRate)
        return;
    cachedRate = sampleRate;
    // An empty cache holds NaN as its rate, which is unequal to the next time asked for and so
    // forces a recompute. Without this a factor made for 44.1 kHz would stay in use at 96 kHz.
    for (auto& v : voices)
        v.decay = v.release = v.sustain = RateCache {};
}

//==============================================================================
LornwaveEnvModule::LornwaveEnvModule() = default;

void LornwaveEnvModule::cacheParameterIndices() noexcept
{
    iAttack = getParameterIndex ("attack");
    iDecay = getParameterIndex ("decay");
    iSustain = getParameterIndex ("sustain");
    iRelease = getParameterIndex ("release");
    iSustainTime = getParameterIndex ("sustainTime");
    indicesCached = true;
}

void LornwaveEnvModule::processVoice (int v, const brimvale::StereoFrame*, brimvale::StereoFrame* out)
{
    followSampleRate();
    auto& e = voices[v];
    const float sr = (float) sampleRate;
    // After ms milliseconds exp(-4.6), about 1 %, of the distance is left. 100 ms at 48 kHz is
    // 4800 samples, a factor of about 0.99904 per sample.
    auto msCoefficient = [sr] (float ms) { return std::exp (-4.6 / ((double) ms * 0.001 * sr)); };
    const float s = juce::jlimit (0.0f, 1.0f, getModulated (iSustain));

    switch (e.stage)
    {
        case EnvelopeStage::attack:
            e.level += 1.0f / (std::max (getModulated (iAttack), 0.1f) * 0.001f * sr);
            if (e.level >= 1.0f)
            {
                e.level = 1.0f;
                e.decayLevel = 1.0;
                e.stage = EnvelopeStage::decay;
            }
            break;
        case EnvelopeStage::decay:
        {
            const double k = e.decay.get (std::max (getModulated (iDecay), 0.1f), msCoefficient);
            e.decayLevel = (e.decayLevel - s) * k + s;
            e.level = (float) e.decayLevel;
            // The approach does not land on s by itself, so the stage ends within 0.0001 of it:
            // from 1 to 0.7 with a 100 ms decay, after about 174 ms.
            if (std::abs (e.decayLevel - s) < 0.0001)
            {
                e.level = s;
                e.stage = EnvelopeStage::sustain;
            }
            break;
        }
        case EnvelopeStage::sustain:
        {
            const float t = getModulated (iSustainTime);
            if (std::abs (t) > 0.01f)
            {
                // A full sweep takes 0.02 s at t = 1 or -1, 3.77 s at 0.5 and close to 30 s near
                // the centre.
                const float u = 1.0f - std::abs (t);
                const float step = 1.0f / ((30.0f * u * u * u + 0.02f) * sr);
                e.level = juce::jlimit (0.0f, 1.0f, e.level + (t > 0.0f ? step : -step));
            }
            else
            {
                // Closes 0.2 % of the gap per sample, so a modulated sustain level is followed
                // without a jump.
                e.level += (s - e.level) * 0.002f;
            }
            break;
        }
        case EnvelopeStage::release:
            e.level = (float) (e.level * e.release.get (std::max (getModulated (iRelease), 0.1f), msCoefficient));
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

// Release multiplies the current level down, so a key let go during the attack fades from where it
// was.
void LornwaveEnvModule::noteOff (int v)
{
    voices[v].releaseStart = std::max (voices[v].level, 0.001f);
    voices[v].stage = EnvelopeStage::release;
}

// Before the indices are cached this answers with 300 ms, the parameter's default.
double LornwaveEnvModule::releaseSeconds() const
{
    return std::max ((double) (iRelease >= 0 ? getModulated (iRelease) : 300.0f), 0.1) * 0.001;
}

namespace
{
brimvale::ModuleInfo makeLornwaveEnvInfo()
{
    brimvale::ModuleInfo m;
    m.id = "util.lornwaveenv";
    m.name = "Lornwave Envelope";
    m.description = "An ADSR whose sustain is not flat. Sustain Time runs from Fall through Infinite to Rise: at the "
                    "centre the sustain holds, to the left it keeps decaying while the key is held, to the right it "
                    "climbs back up. Pads that bloom and plucks that keep dying away both come from that one control.";
    m.category = 4;
    m.order = 1;
    m.ports = { PortInfo::output ("modOut", "Mod Out", 1) };
    m.params = {
        ParamInfo::continuous ("attack", "Attack", 0.1f, 20000.0f, 10.0f, 0, "ms", true),
        ParamInfo::continuous ("decay", "Decay", 0.1f, 20000.0f, 100.0f, 0, "ms", true),
        ParamInfo::continuous ("sustain", "Sustain", 0.0f, 1.0f, 0.7f, 0),
        ParamInfo::continuous ("release", "Release", 0.1f, 20000.0f, 300.0f, 0, "ms", true),
        ParamInfo::continuous ("sustainTime", "Sustain Time", -1.0f, 1.0f, 0.0f, 1),
    };
    return m;
}
} // namespace

} // namespace brvl_wavelorn::wavelorn

BRVL_WAVELORN_REGISTER_MODULE (lornwaveEnvRegistered, ::brvl_wavelorn::wavelorn::LornwaveEnvModule,
                               ::brvl_wavelorn::wavelorn::makeLornwaveEnvInfo)
