#include "hosted/starwell/StarwellVoiceDsp.h"

#include "modules/fx/DelayLine.h"
#include "modules/osc/OscVoiceHelpers.h"

#include <algorithm>
#include <cmath>

namespace brvl_starwell::starwell
{
namespace
{
constexpr float twoPi = 6.28318530717958647692f;

float onePoleCoefficient (double fc) noexcept { return std::exp (-twoPi * (float) fc); }
} // namespace

float polyBlep (float t, float dt) noexcept
{
    return dt > 0.0f ? (float) brimvale::polyBlepResidual (t, dt) : 0.0f;
}

//==============================================================================
float StarwellOscillator::wave (float p, float dt, int type, float width) noexcept
{
    if (type == 1)
        return 2.0f * p - 1.0f - polyBlep (p, dt);
    if (type == 2 || type == 3)
        return 0.0f;
    if (type == 4)
    {
        secondPhase += 2.0f * dt;
        while (secondPhase >= 1.0f)
            secondPhase -= 1.0f;
        const float q = secondPhase;
        return 0.6f * (0.7f * (2.0f * q - 1.0f - polyBlep (q, 2.0f * dt)) + (2.0f * p - 1.0f - polyBlep (p, dt)));
    }
    const float w = std::clamp (width, 0.02f, 0.98f);
    float d = p - w;
    if (d < 0.0f)
        d += 1.0f;
    return ((p < w ? 1.0f : -1.0f) + polyBlep (p, dt) - polyBlep (d, dt)) / (1.0f + 2.0f * std::abs (w - 0.5f));
}

float StarwellOscillator::tick (float f, int type, float w, float sync, float skew, float formant, float soften) noexcept
{
    float inc = (float) (f / sampleRate);
    inc = inc > 0.0f ? std::min (inc, 0.49f) : 0.0f; // also catches NaN
    float s = inc, r = 0.0f;
    bool fired = false;
    if (sync > 0.0005f)
    {
        masterPhase += inc;
        if (masterPhase >= 1.0f)
        {
            masterPhase -= 1.0f;
            fired = true;
            r = masterPhase / std::max (inc, 1.0e-9f);
        }
        s = (sync * 23.0f + 1.0f) * inc * (formant * 1.75f + 0.25f);
        phase += s;
        if (phase >= 1.0f)
            phase -= 1.0f;
    }
    else
    {
        phase += inc;
        if (phase >= 1.0f)
            phase -= 1.0f;
        masterPhase = phase;
    }
    // A slave increment above 1 could leave the phase past 1 after one wrap.
    if (phase >= 1.0f)
        phase -= std::floor (phase);

    float y;
    if (fired)
    {
        phase = skew * 0.999f;
        y = wave (phase, s, type, w) - 0.5f * polyBlep (std::clamp (r, 0.0f, 1.0f), s);
    }
    else
        y = wave (phase, s, type, w);

    if (soften >= 0.999f)
        return y;
    const float fc = std::clamp ((soften * soften * 6.0f + 0.02f) * inc, 0.0005f, 0.45f);
    if (fc != softenCutoff)
    {
        softenCutoff = fc;
        softenCoefficient = 1.0f - onePoleCoefficient (fc);
    }
    softenState += softenCoefficient * (y - softenState);
    return softenState * ((1.0f - soften) * 0.6f + 1.0f);
}

float StarwellNoise::tick (float soften) noexcept
{
    const float x = bipolarDraw (random);
    if (soften >= 0.999f)
        return x;
    const float fc = std::clamp ((float) ((soften * soften * 18000.0f + 20.0f) / sampleRate), 0.0005f, 0.45f);
    softenState += (1.0f - onePoleCoefficient (fc)) * (x - softenState);
    return softenState * ((1.0f - soften) * 2.0f + 1.0f);
}

//==============================================================================
float StarwellSvf::tick (float x, int response) noexcept
{
    float band = 0.0f;
    const float low = brimvale::fxdsp::svfStep (ic1, ic2, x, g, k, nullptr, &band);
    switch (response)
    {
        case 1: return band;
        case 2: return x - k * band - low;
        case 3: return x - k * band;
        default: return low;
    }
}

void StarwellFilter::reset() noexcept
{
    for (auto* chain : { &a, &b })
    {
        chain->first.reset();
        chain->second.reset();
        chain->onePole = 0.0f;
        chain->cachedCutoff = -1.0;
    }
}

float StarwellFilter::processStage (Chain& chain, float x, float fc, float k, int response, int slope) noexcept
{
    if (! (chain.cachedCutoff > 0.0) || std::abs (fc - chain.cachedCutoff) >= 0.004 * chain.cachedCutoff)
    {
        chain.cachedCutoff = fc;
        chain.g = (float) std::tan (3.14159265358979323846 * fc / sampleRate);
        chain.p = onePoleCoefficient (std::clamp (fc / sampleRate, 0.0005, 0.49));
    }
    chain.first.setCoefficients (chain.g, k);
    const float y = chain.first.tick (x, response);
    if (slope == 1)
    {
        chain.onePole = chain.p * chain.onePole + (1.0f - chain.p) * y;
        return response == 2 ? y - chain.onePole : chain.onePole;
    }
    if (slope == 2)
    {
        chain.second.setCoefficients (chain.g, 1.4f);
        return chain.second.tick (y, response);
    }
    return y;
}

float StarwellFilter::process (float x, float fc, float res, int type, int slope, float qNorm, float drive, float width,
                               float curve) noexcept
{
    if (drive > 0.0005f)
    {
        const float d = (drive * 24.0f + 1.0f) * x;
        const float c = std::clamp (curve, 0.0f, 1.0f);
        x = (c * std::sin (std::clamp (d, -6.0f, 6.0f)) + (1.0f - c) * std::tanh (d)) / (2.0f * drive + 1.0f);
    }
    const float r = std::clamp (res, 0.0f, 0.995f);
    float k = 2.0f - 1.96f * r;
    if (type >= 3 && type <= 5)
        k *= 0.55f;

    const float nyquistLimit = (float) (0.49 * sampleRate);
    auto lim = [nyquistLimit] (float v) { return v < 15.0f ? 15.0f : std::min (v, nyquistLimit); };
    const bool dual = type >= 7 && type <= 11;
    const float m = width * 3.0f + 1.0f;
    const float fA = dual ? lim (fc / m) : lim (fc);

    int responseA = 0;
    if (type == 1 || type == 4 || type == 8 || type == 11)
        responseA = 1;
    else if (type == 2 || type == 5 || type == 9)
        responseA = 2;
    else if (type == 6)
        responseA = 3;

    float y = processStage (a, x, fA, k, responseA, slope);
    if (dual)
    {
        const int responseB = (type == 8 || type == 10) ? 1 : (type == 9 || type == 11) ? 2 : 0;
        y = 0.7f * (y + processStage (b, x, lim (fc * m), k, responseB, slope));
    }
    if (qNorm > 0.0f)
        y *= 1.0f + qNorm * (1.0f / (1.0f + 2.5f * r) - 1.0f);
    return y;
}

//==============================================================================
std::uint32_t StarwellEnvelope::stageSamples (int t) const noexcept
{
    const double x = std::clamp (t, 0, 127) / 127.0;
    return (std::uint32_t) (std::pow (20000.0, x) * 0.001 * timeScale * sampleRate);
}

float StarwellEnvelope::stageCoefficient (int t) const noexcept
{
    const double x = std::clamp (t, 0, 127) / 127.0;
    const double n = std::pow (20000.0, x) * 0.001 * timeScale * sampleRate * 0.4;
    return (float) std::clamp (1.0 / std::max (n, 1.0), 0.0, 1.0);
}

void StarwellEnvelope::start (const StarwellEnvelopeSettings& s, float velocity, int note, bool restart) noexcept
{
    settings = s;
    velocityLevel = 1.0f - (1.0f - velocity) * s.velocity;
    timeScale = std::clamp (1.0f / ((float) (note - 60) / 60.0f * s.keyTrack + 1.0f), 0.15f, 6.0f);
    repeatsLeft = s.adRepeat < 127 ? s.adRepeat : -1;
    delaySamples = stageSamples (s.delay);
    sustainSamples = stageSamples (s.sustainTime);
    attackCoefficient = stageCoefficient (s.attack);
    decayCoefficient = stageCoefficient (s.decay);
    releaseCoefficient = stageCoefficient (s.release);
    if (restart)
        level = 0.0f;
    delayCounter = 0;
    stage = s.delay < 1 ? attackStage : delayStage;
}

float StarwellEnvelope::tick() noexcept
{
    switch (stage)
    {
        case idle: return 0.0f;
        case delayStage:
            if (++delayCounter >= delaySamples)
            {
                stage = attackStage;
                delayCounter = 0;
            }
            break;
        case attackStage:
            level += attackCoefficient * (1.05f - level);
            if (level >= 0.999f || settings.attack == 0)
            {
                level = 1.0f;
                stage = decayStage;
            }
            break;
        case decayStage:
        {
            const float target = (float) settings.sustain / 127.0f;
            level += decayCoefficient * (target - level - 0.001f);
            if (level <= target + 0.001f)
            {
                level = target;
                if (repeatsLeft != 0)
                {
                    if (repeatsLeft > 0)
                        --repeatsLeft;
                    stage = attackStage;
                    level = 0.0f;
                }
                else
                {
                    stage = sustainStage;
                    sustainCounter = 0;
                }
            }
            break;
        }
        case sustainStage:
            if (std::abs (settings.sustainRate) > 0.001f)
                level = std::clamp (level + settings.sustainRate * 0.00002f, 0.0f, 1.0f);
            if (settings.sustainTime < 127 && ++sustainCounter >= sustainSamples)
                stage = releaseStage;
            break;
        default:
            level -= releaseCoefficient * (level + 0.001f);
            if (level <= 0.0005f || settings.release == 0)
            {
                stage = idle;
                level = 0.0f;
            }
            break;
    }
    return stage == idle ? 0.0f : velocityLevel * level;
}

//==============================================================================
float lfoRateHz (int speed, int range) noexcept
{
    const double x = std::clamp (speed, 0, 127) / 127.0;
    if (range == 0)
        return (float) (0.01 * std::pow (1000.0, x));
    if (range == 2)
        return (float) std::pow (4000.0, x);
    return (float) (0.1 * std::pow (1000.0, x));
}

float StarwellLfo::tick (float rate, int wave, int delay, bool fade, float offset, float soften) noexcept
{
    float inc = (float) (rate / sampleRate);
    inc = inc > 0.0f ? std::min (inc, 0.49f) : 0.0f;
    phase += inc;
    const bool wrapped = phase >= 1.0f;
    if (wrapped)
        phase -= 1.0f;

    float value;
    if (wave == 1)
        value = 1.0f - 2.0f * phase;
    else if (wave == 2)
        value = 4.0f * std::abs (phase - 0.5f) - 1.0f;
    else if (wave == 3)
    {
        if (wrapped || fresh)
        {
            heldValue = bipolarDraw (random);
            fresh = false;
        }
        value = heldValue;
    }
    else
        value = phase < 0.5f ? 1.0f : -1.0f;

    if (soften > 0.001f)
        value = output + (value - output) * std::clamp (1.0f - soften * 0.9995f, 0.00002f, 1.0f);
    output = value;

    float gain = 1.0f;
    if (delay > 0)
    {
        const auto n = (std::uint32_t) (std::pow (10000.0, delay / 127.0) * 0.001 * sampleRate);
        if (fade)
        {
            if (fadeLevel < 1.0f)
                fadeLevel += 1.0f / (float) std::max (n, 1u);
            gain = std::clamp (fadeLevel, 0.0f, 1.0f);
        }
        else if (delayCounter < n)
        {
            ++delayCounter;
            gain = 0.0f;
        }
    }
    return std::clamp (gain * value + offset, -1.0f, 1.0f);
}
} // namespace brvl_starwell::starwell
