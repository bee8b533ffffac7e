#include "engine/ModuleRegistry.h"
#include "modules/filter/FilterMath.h"
#include "modules/fx/DelayLine.h"

namespace brimvale
{
using namespace fxdsp;

namespace
{
enum Param
{
    pTime,
    pPreDelay,
    pHighDamp,
    pLowGain,
    pHighGain,
    pDryWet
};

constexpr double lineMs[8] = { 29.7, 37.1, 41.1, 43.7, 53.3, 61.0, 71.9, 86.9 };
constexpr double diffuserMs[4] = { 4.7, 3.6, 12.7, 9.3 };
constexpr float diffuserGain[4] = { 0.7f, 0.7f, 0.62f, 0.62f };
} // namespace

static ModuleInfo makeSmoothHallInfo()
{
    ModuleInfo m;
    m.id = "fx.smoothhall";
    m.name = "Smooth Hall";
    m.description =
        "A smooth hall reverb: an 8-line feedback network with gently moving line lengths, so long pads decay without "
        "metallic ringing. Reverb Time is the RT60; Low and High Gain shelve what goes in, as on classic studio "
        "reverbs. At 100 % wet it works as a send effect fed from a Volume.";
    m.category = effects;
    m.sortOrder = 43;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    auto& p = m.params;
    p.push_back (ParamInfo ("time", "Reverb Time", 0.3f, 10.0f, 2.5f, 0, "s", true));
    p.push_back (ParamInfo ("preDelay", "Pre Delay", 0.0f, 200.0f, 20.0f, 0, "ms"));
    p.push_back (ParamInfo ("highDamp", "High Damp", 1000.0f, 20000.0f, 8000.0f, 0, "Hz", true));
    p.push_back (ParamInfo ("lowGain", "Low Gain", -15.0f, 15.0f, 0.0f, 1, "dB"));
    p.push_back (ParamInfo ("highGain", "High Gain", -15.0f, 15.0f, 0.0f, 1, "dB"));
    p.push_back (ParamInfo ("dryWet", "Dry/Wet", 0.0f, 100.0f, 30.0f, 1, "%"));
    return m;
}

namespace
{
class SmoothHallModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = rate = newSampleRate;
        for (int i = 0; i < 8; ++i)
        {
            baseDelay[i] = lineMs[i] * 0.001 * newSampleRate;
            lines[i].allocate ((int) (0.01 * newSampleRate + baseDelay[i]) + 4);
            modPhase[i] = i * 0.125;
        }
        gainsForRt = -1.0;
        dampCache = {};
        shelfLowG = (float) std::tan (pi * std::min (250.0, 0.45 * rate) / rate);
        shelfHighG = (float) std::tan (pi * std::min (4000.0, 0.45 * rate) / rate);
        preDelay.allocate (4 + (int) (0.25 * newSampleRate));
        for (int k = 0; k < 4; ++k)
        {
            diffuserDelay[k] = diffuserMs[k] * 0.001 * newSampleRate;
            diffusers[k].allocate (12 + (int) diffuserDelay[k]);
        }
        reset();
    }

    // Silences the tail; the line modulation runs on.
    void reset() override
    {
        for (auto& line : lines)
            line.clear();
        preDelay.clear();
        for (auto& d : diffusers)
            d.clear();
        std::fill (std::begin (dampState), std::end (dampState), 0.0f);
        std::fill (std::begin (shelfLow), std::end (shelfLow), 0.0f);
        std::fill (std::begin (shelfHigh), std::end (shelfHigh), 0.0f);
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        if (preDelay.empty())
        {
            out[0] = in[0];
            return;
        }
        const float W = getParamValue (pDryWet) * 0.01f;
        auto boost = [] (float db) { return std::pow (10.0f, db / 20.0f) - 1.0f; };
        const float lowBoost = lowBoostCache.get (getParamValue (pLowGain), boost);
        const float highBoost = highBoostCache.get (getParamValue (pHighGain), boost);
        const float input[2] = { in[0].left, in[0].right };
        float shaped = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
        {
            const float x = finiteOrZero (input[ch]);
            const float low = onePoleLowPass (shelfLow[ch], x, shelfLowG);
            const float top = onePoleLowPass (shelfHigh[ch], x, shelfHighG);
            shaped += x + lowBoost * low + highBoost * (x - top);
        }
        preDelay.write (shaped * 0.5f);

        float m = preDelay.readCubic (std::max (getParamValue (pPreDelay) * 0.001 * rate, 1.0));
        for (int k = 0; k < 4; ++k)
        {
            const float d = diffusers[k].readCubic (diffuserDelay[k]);
            const float w = m + diffuserGain[k] * d;
            diffusers[k].write (w);
            m = d - diffuserGain[k] * w;
        }

        float v[8], sum = 0.0f;
        for (int i = 0; i < 8; ++i)
        {
            modPhase[i] += (0.11 + 0.037 * i) / rate;
            modPhase[i] -= std::floor (modPhase[i]);
            v[i] = lines[i].readCubic (baseDelay[i] + 0.0003 * rate * std::sin (twoPi * modPhase[i]));
            sum += v[i];
        }
        const float s = sum * 0.25f;
        const double rt = std::max ((double) getParamValue (pTime), 0.1) * 1.06;
        if (rt != gainsForRt)
        {
            gainsForRt = rt;
            for (int i = 0; i < 8; ++i)
                lineGain[i] = (float) std::pow (10.0, -3.0 * (baseDelay[i] / rate) / rt); // -60 dB after rt
        }
        const float g = dampCache.get (getParamValue (pHighDamp), [this] (float f) { return prewarp (f, rate); });
        for (int i = 0; i < 8; ++i)
        {
            const float y = onePoleLowPass (dampState[i], lineGain[i] * (v[i] - s), g);
            lines[i].write ((i & 1) != 0 ? y + 0.35f * m : y - 0.35f * m);
        }

        const float wetL = 0.6f * (v[0] - v[2] + v[4] - v[6]) + 0.2f * (v[1] - v[5]);
        const float wetR = 0.6f * (v[1] - v[3] + v[5] - v[7]) + 0.2f * (v[2] - v[6]);
        out[0] = { (1.0f - W) * input[0] + W * wetL, (1.0f - W) * input[1] + W * wetR };
    }

private:
    DelayLine lines[8], preDelay, diffusers[4];
    double baseDelay[8] = {}, diffuserDelay[4] = {}, modPhase[8] = {};
    float dampState[8] = {}, shelfLow[2] = {}, shelfHigh[2] = {};
    float lineGain[8] = {};
    double gainsForRt = -1.0;
    filtermath::OneEntryCache lowBoostCache, highBoostCache, dampCache;
    float shelfLowG = 0.0f, shelfHighG = 0.0f;
    double rate = 48000.0;
};
} // namespace

BRIMVALE_REGISTER_MODULE (SmoothHallModule, makeSmoothHallInfo)

} // namespace brimvale
