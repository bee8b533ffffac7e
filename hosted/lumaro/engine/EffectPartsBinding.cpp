// Binds the dsp layer's delay lines, filter models and filter module to the
// effects, for each part whose code is built into this library.

#include "hosted/lumaro/engine/EffectParts.h"

// BRVL_LUMARO_HAS_*: set by the library's CMakeLists for the parts it holds.
#ifdef BRVL_LUMARO_HAS_DELAY
#include "hosted/lumaro/dsp/Delay.h"
#endif
#ifdef BRVL_LUMARO_HAS_SVF
#include "hosted/lumaro/engine/DigitalFilters.h"
#endif
#ifdef BRVL_LUMARO_HAS_PHASER
#include "hosted/lumaro/dsp/CombPhaser.h"
#endif
#ifdef BRVL_LUMARO_HAS_FILTER_MODULE
#include "hosted/lumaro/engine/FilterModules.h"
#endif

namespace brvl_lumaro::rozoz
{
EffectParts bindDspParts()
{
    EffectParts parts;
#ifdef BRVL_LUMARO_HAS_DELAY
    parts.makeDelay = [] (int lanes, int maxSamples) -> Processor* {
        if (lanes == 4)
            return new Delay<Memory> (maxSamples);
        return new Delay<StereoMemory> (maxSamples);
    };
    parts.setDelayMaxSamples = [] (Processor* p, int maxSamples) {
        if (auto* stereo = dynamic_cast<Delay<StereoMemory>*> (p))
            stereo->setMaxSamples (maxSamples);
        else if (auto* quad = dynamic_cast<Delay<Memory>*> (p))
            quad->setMaxSamples (maxSamples);
    };
#endif
#ifdef BRVL_LUMARO_HAS_SVF
    parts.makeDigitalSvf = [] (bool basic, bool compensate) -> Processor* {
        auto* f = new DigitalSvf();
        f->setBasic (basic);
        f->setDriveCompensation (compensate);
        return f;
    };
#endif
#ifdef BRVL_LUMARO_HAS_PHASER
    parts.makePhaserFilter = [] (bool saturateFeedbackOnly) -> Processor* { return new PhaserFilter (saturateFeedbackOnly); };
#endif
#ifdef BRVL_LUMARO_HAS_FILTER_MODULE
    parts.makeFilterModule = [] (const std::string& prefix) -> SynthModule* {
        auto* m = new FilterModule (prefix);
        m->setCreateOnControl (false);
        m->setMono (true);
        return m;
    };
#endif
    return parts;
}
} // namespace brvl_lumaro::rozoz
