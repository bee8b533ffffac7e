/*
 * Runs the modulator, mixed to mono, and both carrier channels through the same bank of band-pass
 * filters, and scales each carrier band by the level followed in the matching modulator band.
 * prepare and setParameter do not compute the bank: they raise a flag, and the next beginBlock
 * rebuilds it, so the coefficients stay fixed from one beginBlock to the next. After the first
 * prepare, beginBlock therefore has to run before process.
 */
#include "engine/ModuleRegistry.h"
#include "modules/filter/FilterMath.h"

#include <atomic>

namespace brimvale
{
using namespace filtermath;

namespace
{
enum Param
{
    pBands,
    pAttack,
    pRelease,
    pBright,
    pLevel
};
constexpr int maxBands = 32;

using Section = BiquadCoefficients<float>;

// Two identical band-pass sections in series.
struct BandSlot
{
    // Shared by both sections, while each section has its own history. clear leaves the
    // coefficients alone, so reset does not undo a rebuild.
    Section coefficients;
    BiquadState<float> first, second;

    float process (float x) noexcept { return second.process (coefficients, first.process (coefficients, x)); }
    void clear() noexcept { first = second = {}; }
};
} // namespace

static ModuleInfo makeVocoderInfo()
{
    ModuleInfo m;
    m.id = "fx.voxmire";
    m.name = "Vocoder";
    m.description =
        "The Mod In signal's per-band envelope shapes the same bands of the Carrier In signal, in 8, 16 or 32 "
        "bands. Carrier In wants something bright and harmonically rich (a saw Oscillator); Mod In wants speech "
        "from Audio In, or drums for rhythmic pads. Bright tilts the bands toward the highs for intelligibility.";
    m.category = effects;
    m.sortOrder = 15;
    m.ports = { PortInfo::audioIn ("carrierIn", "Carrier In"), PortInfo::audioIn ("modIn", "Mod In"),
                PortInfo::audioOut ("audioOut", "Audio Out") };
    m.params.push_back (ParamInfo::makeChoice ("bands", "Bands", { "8", "16", "32" }, 1, 0, 1));
    m.params.push_back (ParamInfo ("attack", "Attack", 0.1f, 100.0f, 3.0f, 0, "ms", true));
    m.params.push_back (ParamInfo ("release", "Release", 1.0f, 500.0f, 40.0f, 0, "ms", true));
    m.params.push_back (ParamInfo ("bright", "Bright", 0.0f, 100.0f, 40.0f, 0, "%"));
    m.params.push_back (ParamInfo ("level", "Level", 0.0f, 4.0f, 1.0f, 1, {}, true));
    return m;
}

namespace
{
class VocoderModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        rebuildRequested.store (true);
        // The cached coefficients depend on sampleRate, which is not part of the key passed to
        // get, so a new rate has to void them.
        attackCache.valid = releaseCache.valid = false;
        reset();
    }

    void reset() override
    {
        for (int i = 0; i < maxBands; ++i)
        {
            modulator[i].clear();
            carrierLeft[i].clear();
            carrierRight[i].clear();
            envelopes[i] = 0.0f;
        }
    }

    void setParameter (const juce::String& id, float value) override
    {
        // The value is handed on before the flag goes up, because rebuild reads pBands once it
        // sees the flag.
        SynthModule::setParameter (id, value);
        if (id == "bands")
            rebuildRequested.store (true);
    }

    void beginBlock() override
    {
        // exchange lowers the flag before the work starts, so a request that arrives during
        // rebuild stays raised for the next call.
        if (rebuildRequested.exchange (false))
            rebuild();
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        const float m = (finite (in[1].left) + finite (in[1].right)) * 0.5f;
        const float carrierL = finite (in[0].left), carrierR = finite (in[0].right);
        const float ca = attackCache.get (juce::jmax (getParamValue (pAttack), 0.1f), [this] (float ms) {
            return (float) (1.0 - std::exp (-1.0 / (ms * 0.001 * sampleRate)));
        });
        const float cr = releaseCache.get (juce::jmax (getParamValue (pRelease), 1.0f), [this] (float ms) {
            return (float) (1.0 - std::exp (-1.0 / (ms * 0.001 * sampleRate)));
        });
        updateBandGains (getParamValue (pBright) * 0.01f * 12.0f);

        float sumLeft = 0.0f, sumRight = 0.0f;
        for (int i = 0; i < bandCount; ++i)
        {
            const float e = std::abs (modulator[i].process (m));
            // Rises at the Attack rate and falls at the Release rate. At 48 kHz an attack of 3 ms
            // closes about 0.7% of the gap per sample.
            envelopes[i] += (e - envelopes[i]) * (envelopes[i] < e ? ca : cr);
            const float weight = bandGains[i] * envelopes[i];
            sumLeft += weight * carrierLeft[i].process (carrierL);
            sumRight += weight * carrierRight[i].process (carrierR);
        }

        // A non-finite value would stay in the bank: clear what holds it.
        if (! std::isfinite (sumLeft) || ! std::isfinite (sumRight))
        {
            reset();
            out[0] = {};
            return;
        }

        // tanh holds the output within -1..1 however many bands add up; Level 1 means a drive of
        // 2.
        const float drive = 2.0f * getParamValue (pLevel);
        out[0] = { std::tanh (drive * sumLeft), std::tanh (drive * sumRight) };
    }

private:
    static float finite (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

    void rebuild() noexcept
    {
        static constexpr int counts[3] = { 8, 16, 32 };
        bandCount = counts[juce::jlimit (0, 2, (int) getParamValue (pBands))];
        // Centres run geometrically from 90 Hz to 90 * 83.33 = 7500 Hz. With 16 bands q is about
        // 1.34 and quality about 3.4; with 32 they are about 1.15 and 7. Bands narrow as their
        // number grows, so neighbours still meet about midway between centres.
        const float q = std::pow (83.333336f, 1.0f / (float) (bandCount - 1));
        const float k = std::sqrt (q);
        const float quality = 1.0f / (k - 1.0f / k);
        const float divisor = juce::jmax (quality, 0.05f) * 2.0f;

        float centre = 90.0f;
        for (int i = 0; i < bandCount; ++i)
        {
            // Only f is limited, to stay below Nyquist at low rates; centre keeps its own
            // progression.
            const float f = juce::jlimit (20.0f, (float) (0.49 * sampleRate), centre);
            const float w = 2.0f * piF * f / (float) sampleRate;
            const float alpha = std::sin (w) / divisor;
            const float a0 = 1.0f + alpha;
            const Section c { alpha / a0, 0.0f, -alpha / a0, -2.0f * std::cos (w) / a0, (1.0f - alpha) / a0 };
            modulator[i].coefficients = carrierLeft[i].coefficients = carrierRight[i].coefficients = c;
            envelopes[i] = 0.0f;
            centre *= q;
        }
        // Bright yields a tilt of 0 to 12 dB, so -1 matches no setting and makes updateBandGains
        // compute the gains again.
        gainsTilt = -1.0f;
        reset();
    }

    // Band gains change only with Bright or the band count: not per sample.
    void updateBandGains (float tiltDb) noexcept
    {
        if (tiltDb == gainsTilt && bandCount == gainsCount)
            return;
        gainsTilt = tiltDb;
        gainsCount = bandCount;
        // The tilt is linear in decibels over the band index. Bright at 40% is 4.8 dB, so the
        // lowest band keeps a gain of 1 and the highest gets about 1.74.
        for (int i = 0; i < bandCount; ++i)
            bandGains[i] = std::pow (10.0f, tiltDb * (float) i / (float) (bandCount - 1) / 20.0f);
    }

    std::atomic<bool> rebuildRequested { true };
    int bandCount = 16;
    BandSlot modulator[maxBands], carrierLeft[maxBands], carrierRight[maxBands];
    float envelopes[maxBands] = {};
    float bandGains[maxBands] = {};
    float gainsTilt = -1.0f;
    int gainsCount = 0;
    OneEntryCache attackCache, releaseCache;
};

} // namespace

BRIMVALE_REGISTER_MODULE (VocoderModule, makeVocoderInfo)

} // namespace brimvale
