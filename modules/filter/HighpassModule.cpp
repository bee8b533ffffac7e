/*
 * Describes the highpass module and registers it, with all of its processing inherited from
 * ButterworthPassFilter<true>.
 */
#include "modules/filter/SimpleFilterBase.h"

ModuleInfo makeHighpassInfo()
{
    auto info = brimvale::makeSimpleFilterInfo (
        "filter.highpass", "Highpass", 21,
        "A clean, stable highpass: 12 dB/oct (Butterworth at Resonance 0) or 24 dB/oct. Thins a sound from below; Mod "
        "In sweeps the cutoff, +-5 octaves at 100% Mod Depth.");
    // This assignment replaces the whole parameter list, so every knob the module offers has to
    // appear here.
    info.params = { ParamInfo ("cutoff", "Cutoff", 20.0f, 20000.0f, 200.0f, 0, "Hz", true),
                    ParamInfo ("resonance", "Resonance", 0.0f, 1.0f, 0.0f, 0),
                    ParamInfo::makeChoice ("slope", "Slope", { "12 dB/oct", "24 dB/oct" }, 0, 1, 2),
                    brimvale::makeModDepthParam() };
    return info;
}

namespace brimvale
{
class HighpassModule : public ButterworthPassFilter<true>
{
};
} // namespace brimvale

using brimvale::HighpassModule;
// The using-declaration above lets the macro take the class by its plain name at global scope.
BRIMVALE_REGISTER_MODULE (HighpassModule, makeHighpassInfo)
