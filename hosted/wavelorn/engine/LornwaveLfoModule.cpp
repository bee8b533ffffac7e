/*
 * Turns a phase per voice, or one phase shared by the voices, into a control signal. processVoice
 * advances the voice's own phase or reads the shared one, bends it by the symmetry into S, and
 * looks the shape up at S; a fall in S is what tells the random shapes that a cycle has begun. The
 * shared phase moves in advanceSharedPhase and not in processVoice, so in mono mode the voices
 * stand still unless that is called too.
 */
#include "hosted/wavelorn/engine/LornwaveLfoModule.h"

#include "hosted/wavelorn/model/ModuleFactory.h"

#include <cmath>

namespace brvl_wavelorn::wavelorn
{
using brimvale::ParamInfo;
using brimvale::PortInfo;

namespace
{
constexpr double twoPi = 6.283185307179586;

// The skew of a cycle: the first half takes the fraction c of the period.
double skew (double p, double c) noexcept { return p < c ? 0.5 * p / c : (p - c) * 0.5 / (1.0 - c) + 0.5; }

double wrapPhase (double p) noexcept
{
    const double r = p - std::floor (p);
    return std::isfinite (r) && r < 1.0 ? r : 0.0;
}
} // namespace

LornwaveLfoModule::LornwaveLfoModule()
{
    random.setSeedRandomly();
    buildWaveformTables();
}

void LornwaveLfoModule::cacheParameterIndices() noexcept
{
    iRate = getParameterIndex ("rate");
    iShape = getParameterIndex ("shape");
    iSymmetry = getParameterIndex ("symmetry");
    iMode = getParameterIndex ("mode");
    iEnvMode = getParameterIndex ("envMode");
    iKeytrigger = getParameterIndex ("keytrigger");
    iPhaseSpread = getParameterIndex ("phaseSpread");
    indicesCached = true;
}

void LornwaveLfoModule::reset()
{
    // A fixed seed makes the random shapes repeat after a reset; the voices' own phases are left
    // alone.
    random.setSeed (496);
    sharedPhase = 0.0;
}

void LornwaveLfoModule::advanceSharedPhase() noexcept
{
    if (! indicesCached)
        cacheParameterIndices();
    sharedPhase = wrapPhase (sharedPhase + std::max ((double) getModulated (iRate), 0.001) / sampleRate);
}

void LornwaveLfoModule::noteOn (int v, int, bool legato)
{
    if (! indicesCached)
        cacheParameterIndices();
    auto& voice = voices[v];
    voice.oneShotDone = false;
    const float keytrigger = getModulated (iKeytrigger);
    // The modelled one-shot restarts at 0 even when the keytrigger is negative, which otherwise
    // means that the phase runs on across notes.
    if (modelledEnvMode && getModulated (iEnvMode) > 0.5f && ! legato)
        voice.phase = std::max (keytrigger, 0.0f);
    if (keytrigger >= 0.0f && ! legato)
        voice.phase = keytrigger;
    const float spread = getModulated (iPhaseSpread);
    // The spread is in sixteenths of a cycle per voice number: at 1.0, voice 8 is moved by half a
    // cycle.
    if (spread > 0.0f)
        voice.phase = wrapPhase (v * spread * 0.0625 + voice.phase);
}

void LornwaveLfoModule::processVoice (int v, const brimvale::StereoFrame*, brimvale::StereoFrame* out)
{
    if (! indicesCached)
        cacheParameterIndices();
    auto& voice = voices[v];
    const int shape = juce::jlimit (0, 67, (int) getModulated (iShape));
    const float y = juce::jlimit (-0.95f, 0.95f, getModulated (iSymmetry));
    const bool mono = getModulated (iMode) > 0.5f;
    const bool envMode = getModulated (iEnvMode) > 0.5f;

    double inc = std::max ((double) getModulated (iRate), 0.001) / sampleRate;
    if (envMode && modelledEnvMode)
        inc *= 1.75;

    double P;
    if (mono)
        P = sharedPhase;
    else
    {
        // The shared phase skips this block, so a one-shot does not stop in mono mode.
        if (! (envMode && voice.oneShotDone))
        {
            const double next = voice.phase + inc;
            if (next >= 1.0)
            {
                if (envMode)
                {
                    // The phase is parked at 1.0 rather than wrapped, so the shape holds its end
                    // value: the triangle stays at -1, or at 0 once the modelled offset is added.
                    voice.phase = 1.0;
                    voice.oneShotDone = true;
                }
                else
                    voice.phase = wrapPhase (next);
            }
            else
                voice.phase = std::isfinite (next) ? next : 0.0;
        }
        P = voice.phase;
    }

    const double S = y == 0.0f ? P : skew (P, juce::jlimit (0.02, 0.98, 0.5 * y + 0.5));
    // The skew rises with P, so at a steady symmetry S falls just when the phase wraps or a key
    // restarts it. Standing still at 1.0 does not count as a new cycle.
    const bool newCycle = S < voice.lastSkewedPhase;
    float value = 0.0f;
    switch (shape)
    {
        case 0:
            if (! modelledShapes)
                value = (float) std::sin (twoPi * S);
            else
            {
                const float w = (float) -std::cos (twoPi * P);
                const float tri = P < 0.5 ? (float) (4.0 * P - 1.0) : (float) (3.0 - 4.0 * P);
                // Here symmetry changes the form and not the timing, hence P instead of S.
                // Negative values blend the cosine into a triangle; positive ones overdrive it,
                // 0.475 giving k = 0.5 and a gain of 2 before clipping. The cap of 0.95 keeps the
                // divisor above zero.
                const float k = std::min (y / 0.95f, 0.95f);
                value = k < 0.0f ? w + (tri - w) * -k : juce::jlimit (-1.0f, 1.0f, w / (1.0f - k));
            }
            break;
        case 1: value = S < 0.5 ? (float) (4.0 * S - 1.0) : (float) (3.0 - 4.0 * S); break;
        case 2: value = modelledShapes ? (float) (1.0 - 2.0 * S) : (float) (2.0 * S - 1.0); break;
        case 3: value = S < 0.5 ? 1.0f : -1.0f; break;
        case 4:
            if (newCycle)
                voice.randomValue = nextRandom();
            value = voice.randomValue;
            break;
        case 5:
            if (newCycle)
                voice.randomTarget = nextRandom();
            // Scaling by inc ties the glide to the cycle, so at low rates it covers nearly the
            // whole distance within one cycle whatever the rate.
            voice.randomValue += (voice.randomTarget - voice.randomValue) * 8.0f * (float) inc;
            value = voice.randomValue;
            break;
        default:
        {
            double Q = S;
            if (modelledShapes)
            {
                Q = P;
                if (y < 0.0f)
                {
                    const double e = juce::jlimit (0.0, 1.0, -y / 0.95);
                    // The first half of the wave is stretched, the second squeezed: y = -0.2375
                    // gives e = 0.25 and f of about 0.68. From y = -0.475 downwards f stays at
                    // 0.995, which keeps 1 - f above zero in skew. Positive symmetry leaves the
                    // phase as it is.
                    const double f = std::min (std::min (std::pow (2.0 * e, 1.5), 1.0) * 0.5 + 0.5, 0.995);
                    Q = skew (P, f);
                }
            }
            // Shapes 6 to 67 map to waves 2 to 63.
            const int wave = juce::jlimit (0, 63, shape - 4);
            // The pointer is used without a lock, so its owner must keep the table alive while
            // voices may still read it. Sampled waves are read with inverted sign, the built-in
            // ones are not.
            if (auto* sampled = waveTable.load (std::memory_order_relaxed))
                value = -readWaveform (*sampled, wave, Q, 0);
            else
                value = readWaveform (*buildWaveformTables(), wave, Q, 0);
            break;
        }
    }
    voice.lastSkewedPhase = S;
    // Lifts the range from -1..1 to 0..2, so that the one-shot acts as an envelope that starts or
    // ends at zero for shapes touching -1.
    if (envMode && modelledEnvMode)
        value += 1.0f;
    out[0] = { value, value };
}

namespace
{
brimvale::ModuleInfo makeLornwaveLfoInfo()
{
    brimvale::ModuleInfo m;
    m.id = "util.lornwavelfo";
    m.name = "Lornwave LFO";
    m.description = "An LFO with the hardware's full shape list - the usual five plus the oscillator wave table - and "
                    "the four controls that make it behave like the hardware's: Symmetry skews the cycle itself, Mode "
                    "shares one phase across voices or gives each its own, Keytrigger restarts it at a chosen phase, "
                    "and Env Mode runs a single cycle so the LFO becomes an extra envelope.";
    m.category = 4;
    m.order = 2;
    m.ports = { PortInfo::output ("modOut", "Mod Out", 1) };
    m.params = {
        ParamInfo::continuous ("rate", "Rate", 0.001f, 200.0f, 2.0f, 0, "Hz", true),
        ParamInfo::continuous ("shape", "Shape", 0.0f, 67.0f, 0.0f, 0, {}, false, 1.0f),
        ParamInfo::continuous ("symmetry", "Symmetry", -0.95f, 0.95f, 0.0f, 1),
        ParamInfo::choice ("mode", "Mode", { "Poly", "Mono" }, 0, 1),
        ParamInfo::choice ("envMode", "Env Mode", { "Off", "One Shot" }, 0, 1),
        ParamInfo::continuous ("keytrigger", "Keytrigger", -1.0f, 1.0f, -1.0f, 2),
        ParamInfo::continuous ("phaseSpread", "Phase Spread", 0.0f, 1.0f, 0.0f, 2),
    };
    return m;
}
} // namespace

} // namespace brvl_wavelorn::wavelorn

BRVL_WAVELORN_REGISTER_MODULE (lornwaveLfoRegistered, ::brvl_wavelorn::wavelorn::LornwaveLfoModule,
                               ::brvl_wavelorn::wavelorn::makeLornwaveLfoInfo)
