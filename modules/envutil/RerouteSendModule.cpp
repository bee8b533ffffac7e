/*
 * Splits its input in two: an unchanged copy for Thru and a Level-scaled copy for the hidden bus
 * output. prepare must run for Level to take effect, since it looks up the index that processing
 * uses.
 */
#include "engine/ModuleRegistry.h"
#include "modules/envutil/RerouteBus.h"

namespace
{
ModuleInfo makeRerouteSendInfo()
{
    ModuleInfo info;
    info.id = "util.reroutesend";
    info.name = "Reroute Send";
    info.description = "Sends what comes into Audio In over a bus (1 to 8) to every Reroute Return on that bus, however far "
                       "away in the patch it is - a cable without the cable - and passes it on at Thru unchanged. Level "
                       "sets what goes onto the bus. Sidechaining across a big patch, say: a kick's Send into a Return "
                       "beside a compressor's Side In.";
    info.category = utilities;
    info.sortOrder = 13;
    auto bus = PortInfo::audioOut ("busOut", "Bus");
    bus.hidden = true;
    // The order sets the output slots: Thru is out[0] and the bus is out[1] in processVoice.
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Thru"), bus };
    brimvale::envutil::addRerouteParams (info);
    return info;
}
} // namespace

class RerouteSendModule : public brimvale::SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        levelIndex = findParamIndex ("level");
    }

    int getBusNumber() const override { return brimvale::envutil::rerouteBusNumber (knobs); }
    // Tells the two ends of a bus apart, as both kinds of module report a bus number.
    bool isRerouteSend() const override { return true; }
    int getVoiceMode() const override { return 2; }

    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }

    void processVoice (int, const StereoFrame* in, StereoFrame* out) override
    {
        const float g = levelIndex >= 0 ? getParamValue (levelIndex) : 1.0f;
        out[0] = in[0];
        // Only the bus copy is scaled. With Level at 0.5, an input of 0.8 leaves as 0.8 on Thru
        // and 0.4 on the bus.
        out[1] = { in[0].left * g, in[0].right * g };
    }

private:
    int levelIndex = -1;
};

BRIMVALE_REGISTER_MODULE (RerouteSendModule, makeRerouteSendInfo)
