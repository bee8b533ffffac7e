/*
 * Defines and registers a one-band peaking EQ that adds a scaled band-pass signal to the input.
 * filterSample does this for audio, and prototypeResponse expresses the same formula over complex
 * s, so a change to one must be repeated in the other.
 */
#include "modules/filter/SimpleFilterBase.h"

ModuleInfo makeBellInfo()
{
    auto info = brimvale::makeSimpleFilterInfo (
        "filter.bell", "Bell", 23,
        "A single peaking EQ band: boosts or cuts Gain dB around Freq, as wide as Q says. One band you can sweep per "
        "voice - Mod In moves its frequency.");
    info.params = { ParamInfo ("freq", "Freq", 20.0f, 20000.0f, 1000.0f, 0, "Hz", true),
                    ParamInfo ("gain", "Gain", -24.0f, 24.0f, 6.0f, 0, "dB"),
                    ParamInfo ("q", "Q", 0.1f, 16.0f, 1.0f, 0, {}, true), brimvale::makeModDepthParam() };
    return info;
}

namespace brimvale
{
class BellModule : public SimpleFilterBase
{
public:
    enum Param
    {
        freqParam,
        gainParam,
        qParam
    };

    float filterSample (float x, float g, ChannelState& c) override
    {
        const float key = getParamValue (gainParam) / 40.0f;
        // The power is recomputed only when the gain changes. The valid flag matters at 0 dB: key
        // 0 equals the initial cache key, and the initial value 0 would then be divided by below.
        if (! gainCacheValid || gainCacheKey != key)
        {
            gainCacheKey = key;
            gainCacheValue = std::pow (10.0f, key);
            gainCacheValid = true;
        }
        // At 6 dB the key is 0.15, a is about 1.41 and a * a about 2, the linear gain. At 0 dB a
        // is 1 and the band term vanishes.
        const float a = gainCacheValue;
        const float k = 1.0f / (juce::jmax (getParamValue (qParam), 0.05f) * a);
        const auto s = runSection (x, g, k, c.s1, c.s2);
        return x + (a * a - 1.0f) * k * s.band;
    }

    std::complex<double> prototypeResponse (std::complex<double> s) const override
    {
        const double a = std::pow (10.0, getKnobValueAt (gainParam) / 40.0);
        const double k = 1.0 / (juce::jmax ((double) getKnobValueAt (qParam), 0.05) * a);
        return 1.0 + (a * a - 1.0) * k * s / damped (s, k);
    }

private:
    float gainCacheKey = 0.0f, gainCacheValue = 0.0f;
    bool gainCacheValid = false;
};
} // namespace brimvale

using brimvale::BellModule;
BRIMVALE_REGISTER_MODULE (BellModule, makeBellInfo)
