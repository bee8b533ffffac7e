/*
 * Turns note on and off into a control signal of 1 and 0 for each voice. The note callbacks just
 * set a flag, and processVoice lets the voice's level ramp towards it, so the output moves
 * gradually even though the flag flips at once.
 */
#include "engine/ModuleRegistry.h"
#include "modules/envutil/EnvUtilBlocks.h"

namespace
{
ModuleInfo makeGateInfo()
{
    ModuleInfo info;
    info.id = "util.gate";
    info.name = "Gate";
    info.description =
        "Outputs 1 while a voice's note is held and 0 after release, with a tiny anti-click ramp. Feed it "
        "through a Slew Limiter to build custom attack/release shapes out of nothing.";
    info.category = utilities;
    info.sortOrder = 7;
    auto out = PortInfo::controlOut ("modOut", "Mod Out");
    out.unipolar = true;
    info.ports = { out };
    return info;
}

bool isVoice (int v) noexcept { return v >= 0 && v < maxVoices; }
} // namespace

class GateModule : public brimvale::PerVoiceStateModule<1>
{
public:
    // Preparing takes the new rate only: held keys stay held.
    void prepare (double newSampleRate) override { sampleRate = newSampleRate; }

    void processVoice (int voice, const StereoFrame*, StereoFrame* out) override
    {
        if (! isVoice (voice))
        {
            out[0] = {};
            return;
        }
        // A full ramp takes 0.5 ms, or 24 samples at 48000 samples per second. A note that returns
        // during the fall climbs from the current level instead of starting at 0.
        const float v = levels[(size_t) voice].next (held[(size_t) voice], sampleRate);
        out[0] = { v, v };
    }

    void noteOn (int voice, int, bool) override
    {
        if (isVoice (voice))
            held[(size_t) voice] = true;
    }

    void noteOff (int voice) override
    {
        if (isVoice (voice))
            held[(size_t) voice] = false;
    }

    // Unlike noteOff, this also clears the ramp, so the output drops to 0 without a fade.
    void resetVoice (int voice) override
    {
        if (! isVoice (voice))
            return;
        held[(size_t) voice] = false;
        levels[(size_t) voice].reset();
    }

private:
    std::array<bool, maxVoices> held {};
    std::array<brimvale::envutil::LogicVoice, maxVoices> levels {};
};

BRIMVALE_REGISTER_MODULE (GateModule, makeGateInfo)
