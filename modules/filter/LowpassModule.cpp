/*
 * Declares the lowpass module: makeLowpassInfo supplies its text and parameters, while the audio
 * work is inherited from ButterworthPassFilter<false>, to which LowpassModule adds nothing.
 */
#include "modules/filter/SimpleFilterBase.h"

ModuleInfo makeLowpassInfo()
{
    auto info = brimvale::makeSimpleFilterInfo (
        "filter.lowpass", "Lowpass", 20,
        "A clean, stable lowpass: 12 dB/oct (Butterworth at Resonance 0) or a steeper 24 dB/oct. Mod In sweeps the "
        "cutoff exponentially, +-5 octaves at 100% Mod Depth - an ADSR or LFO, or KeyTrack for exact tracking. Per "
        "voice when fed per voice.");
    // Replaces the whole list in the info the helper returned, so anything it held before is
    // dropped; Slope starts at index 0, 12 dB/oct.
    info.params = { ParamInfo ("cutoff", "Cutoff", 20.0f, 20000.0f, 2000.0f, 0, "Hz", true),
                    ParamInfo ("resonance", "Resonance", 0.0f, 1.0f, 0.0f, 0),
                    ParamInfo::makeChoice ("slope", "Slope", { "12 dB/oct", "24 dB/oct" }, 0, 1, 2),
                    brimvale::makeModDepthParam() };
    return info;
}

namespace brimvale
{
class LowpassModule : public ButterworthPassFilter<false>
{
};
} // namespace brimvale

using brimvale::LowpassModule;
BRIMVALE_REGISTER_MODULE (LowpassModule, makeLowpassInfo)
