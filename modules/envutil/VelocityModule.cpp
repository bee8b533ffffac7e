/*
 * Registers a module that keeps one velocity per voice and puts it on both channels of its control
 * output. setVelocity stores the value, processVoice repeats it on each call, and the resets
 * return it to 0, so a voice that has received no velocity since then outputs 0.
 */
#include "engine/ModuleRegistry.h"

namespace
{
ModuleInfo makeVelocityInfo()
{
    ModuleInfo info;
    info.id = "util.velocity";
    info.name = "Velocity";
    info.description = "Outputs each voice's note-on velocity as a unipolar 0..1 signal. Into an Oscillator's Env In for "
                       "touch-sensitive levels, or onto any knob for velocity-controlled brightness.";
    info.category = utilities;
    info.sortOrder = 6;
    auto out = PortInfo::controlOut ("modOut", "Mod Out");
    out.unipolar = true;
    info.ports = { out };
    return info;
}
} // namespace

// Holds each voice's velocity through release: only a new note or a reset changes it.
class VelocityModule : public brimvale::SynthModule
{
public:
    void reset() override { velocities.fill (0.0f); }
    int getVoiceMode() const override { return 1; }

    void processVoice (int voice, const StereoFrame*, StereoFrame* out) override
    {
        const float v = isVoice (voice) ? velocities[(size_t) voice] : 0.0f;
        out[0] = { v, v };
    }

    void setVelocity (int voice, float velocity) override
    {
        if (isVoice (voice))
            velocities[(size_t) voice] = velocity;
    }

    void resetVoice (int voice) override
    {
        if (isVoice (voice))
            velocities[(size_t) voice] = 0.0f;
    }

private:
    // Each access by voice index passes through this check: outside 0..maxVoices - 1, processVoice
    // outputs 0 and the setters do nothing, so the array is not indexed out of bounds.
    static bool isVoice (int voice) noexcept { return voice >= 0 && voice < maxVoices; }

    std::array<float, maxVoices> velocities {};
};

BRIMVALE_REGISTER_MODULE (VelocityModule, makeVelocityInfo)
