/*
 * Makes a notch by subtracting a section's band output, scaled by its damping k, from the input;
 * prototypeResponse repeats the same width-to-k rule in double.
 */
#include "modules/filter/SimpleFilterBase.h"

ModuleInfo makeNotchInfo()
{
    auto info = brimvale::makeSimpleFilterInfo ("filter.notch", "Notch", 22,
                                                "Cuts a narrow band out and leaves the rest untouched. Width is the "
                                                "notch in octaves; an LFO on Mod In sweeps it "
                                                "for a phaser-like single notch.");
    info.params = { ParamInfo ("freq", "Freq", 20.0f, 20000.0f, 1000.0f, 0, "Hz", true),
                    ParamInfo ("width", "Width", 0.05f, 4.0f, 1.0f, 0, "oct", true), brimvale::makeModDepthParam() };
    return info;
}

namespace brimvale
{
class NotchModule : public SimpleFilterBase
{
public:
    // These values index info.params above, so both must keep one order; Mod Depth comes after
    // these two.
    enum Param
    {
        freqParam,
        widthParam
    };

    float filterSample (float x, float g, ChannelState& c) override
    {
        // 0.3465736 is ln 2 / 2, which turns a width in octaves into Q: one octave gives Q 1.414
        // and k 0.707. The floor of 0.05 on Q holds k to 20 at most.
        const float qn = 1.0f / (2.0f * std::sinh (0.3465736f * getParamValue (widthParam)));
        const float k = 1.0f / juce::jmax (qn, 0.05f);
        const auto s = runSection (x, g, k, c.s1, c.s2);
        return x - k * s.band;
    }

    std::complex<double> prototypeResponse (std::complex<double> s) const override
    {
        const double w = getKnobValueAt (widthParam);
        const double k = 1.0 / juce::jmax (1.0 / (2.0 * std::sinh (0.34657359 * w)), 0.05);
        return 1.0 - k * s / damped (s, k);
    }
};
} // namespace brimvale

using brimvale::NotchModule;
BRIMVALE_REGISTER_MODULE (NotchModule, makeNotchInfo)
