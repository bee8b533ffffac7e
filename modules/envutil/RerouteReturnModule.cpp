/*
 * Outputs the sound arriving on its hidden bus input, scaled by Level. prepare finds the Level
 * parameter once, and the per-frame code then uses the stored index.
 */
#include "engine/ModuleRegistry.h"
#include "modules/envutil/RerouteBus.h"

namespace
{
ModuleInfo makeRerouteReturnInfo()
{
    ModuleInfo info;
    info.id = "util.reroutereturn";
    info.name = "Reroute Return";
    info.description = "Plays what every Reroute Send on its bus (1 to 8) sends, wherever those sit in the patch. Several "
                       "Returns can listen to one bus; several Sends on a bus are summed.";
    info.category = utilities;
    info.sortOrder = 14;
    auto bus = PortInfo::audioIn ("busIn", "Bus");
    bus.hidden = true;
    info.ports = { bus, PortInfo::audioOut ("audioOut", "Audio Out") };
    // Has to be the first thing put into params, because rerouteBusNumber reads the bus from
    // knobs[0].
    brimvale::envutil::addRerouteParams (info);
    return info;
}
} // namespace

class RerouteReturnModule : public brimvale::SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        levelIndex = findParamIndex ("level");
    }

    // Zero-based: 0 stands for "Bus 1" and 7 for "Bus 8".
    int getBusNumber() const override { return brimvale::envutil::rerouteBusNumber (knobs); }
    int getVoiceMode() const override { return 2; }

    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }

    void processVoice (int, const StereoFrame* in, StereoFrame* out) override
    {
        // Before prepare, or if the lookup found nothing, the index is negative and the sound
        // passes at unity gain. Otherwise Level runs from 0 (silent) to 2 (doubled).
        const float g = levelIndex >= 0 ? getParamValue (levelIndex) : 1.0f;
        out[0] = { in[0].left * g, in[0].right * g };
    }

private:
    int levelIndex = -1;
};

BRIMVALE_REGISTER_MODULE (RerouteReturnModule, makeRerouteReturnInfo)
