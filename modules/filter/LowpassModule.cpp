#include "modules/filter/SimpleFilterBase.h"

ModuleInfo makeLowpassInfo()
{
    auto info = brimvale::makeSimpleFilterInfo (
        "filter.lowpass", "Lowpass", 20,
        "A clean, stable lowpass: 12 dB/oct (Butterworth at Resonance 0) or a steeper 24 dB/oct. Mod In sweeps the "
        "cutoff exponentially, +-5 octaves at 100% Mod Depth - an ADSR or LFO, or KeyTrack for exact tracking. Per "
        "voice when fed per voice.");
    info.params = { ParamInfo ("cutoff", "Cutoff", 20.0f, 20000.0f, 2000.0f, 0, "Hz", true),
                    ParamInfo ("resonance", "Resonance", 0.0f, 1.0f, 0.0f, 0),
                    ParamInfo::makeChoice ("slope", "Slope", { "12 dB/oct", "24 dB/oct" }, 0, 1, 2),
                    brimvale::makeModDepthParam() };
    return info;
}

namespace brimvale
{
class LowpassModule : public SimpleFilterBase
{
public:
    enum Param
    {
        cutoffParam,
        resonanceParam,
        slopeParam
    };

    float filterSample (float x, float g, ChannelState& c) override
    {
        ChannelState unused;
        StereoFrame y;
        filterFrame (0, { x, 0.0f }, g, c, unused, y);
        return y.left;
    }

    void filterFrame (int voice, const StereoFrame& in, float g, ChannelState& l, ChannelState& r,
                      StereoFrame& out) override
    {
        const bool steep = ! (getParamValue (slopeParam) < 0.5f);
        const auto c = butterworthSections (voice, g, getParamValue (resonanceParam), steep);
        // The memories run in locals: nothing else can touch them meanwhile.
        const bool mono = isMono (in, l, r);
        ChannelState a = l;
        out.left = steep ? runSection (runSection (in.left, c.first, a.s1, a.s2).low, c.second, a.s3, a.s4).low
                         : runSection (in.left, c.first, a.s1, a.s2).low;
        if (mono)
        {
            out.right = out.left;
            l = r = a;
            return;
        }
        ChannelState b = r;
        out.right = steep ? runSection (runSection (in.right, c.first, b.s1, b.s2).low, c.second, b.s3, b.s4).low
                          : runSection (in.right, c.first, b.s1, b.s2).low;
        l = a;
        r = b;
    }

    std::complex<double> prototypeResponse (std::complex<double> s) const override
    {
        const double r = getKnobValueAt (resonanceParam);
        if (getKnobValueAt (slopeParam) < 0.5f)
            return 1.0 / damped (s, (1.0 - r) * 1.4142 + 0.02 * r);
        return 1.0 / damped (s, (1.0 - r) * 0.7654 + 0.02 * r) / damped (s, 1.8478);
    }
};
} // namespace brimvale

using brimvale::LowpassModule;
BRIMVALE_REGISTER_MODULE (LowpassModule, makeLowpassInfo)
