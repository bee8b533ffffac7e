/*
 * Runs one AnalogEnvelope per voice and writes its scaled level, and 1 minus that, to two outputs.
 * Note, velocity and reset calls change the state of the voice's envelope; processVoice() then
 * advances it by one sample. Velocity scales the output after the envelope step, so it doesn't
 * alter the stage timing.
 */
#include "engine/ModuleRegistry.h"
#include "modules/envutil/AnalogEnvelope.h"

#include <cmath>

ModuleInfo makeAnalogEGInfo()
{
    ModuleInfo info;
    info.id = "util.analogeg";
    info.name = "Analog EG";
    info.description = "An RC envelope like a vintage analog synth's: Delay, Attack, Hold, Decay, Sustain, Release, "
                       "with a capacitor's curved attack and exponential decay and release. Mod Out wants a Volume's "
                       "Vol Mod (the VCA) or a filter's EG input; Rev Out is the inverted envelope.";
    info.category = utilities;
    info.family = 3;
    info.sortOrder = 41;

    auto modOut = PortInfo::controlOut ("modOut", "Mod Out");
    auto revOut = PortInfo::controlOut ("revOut", "Rev Out");
    modOut.unipolar = revOut.unipolar = true;
    info.ports = { modOut, revOut };
    info.params = { ParamInfo ("delay", "Delay", 0.0f, 5000.0f, 0.0f, 0, "ms"),
                    ParamInfo ("attack", "Attack", 0.5f, 10000.0f, 5.0f, 0, "ms", true),
                    ParamInfo ("hold", "Hold", 0.0f, 5000.0f, 0.0f, 0, "ms"),
                    ParamInfo ("decay", "Decay", 1.0f, 20000.0f, 300.0f, 1, "ms", true),
                    ParamInfo ("sustain", "Sustain", 0.0f, 1.0f, 0.7f, 1),
                    ParamInfo ("release", "Release", 1.0f, 20000.0f, 300.0f, 1, "ms", true),
                    ParamInfo ("velocity", "Velocity", 0.0f, 100.0f, 0.0f, 2, "%") };
    return info;
}

class AnalogEGModule : public brimvale::SynthModule
{
public:
    enum Param
    {
        delayParam,
        attackParam,
        holdParam,
        decayParam,
        sustainParam,
        releaseParam,
        velocityParam
    };

    void prepare (double newRate) override
    {
        sampleRate = newRate;
        reset();
    }

    void reset() override
    {
        for (int v = 0; v < maxVoices; ++v)
            resetVoice (v);
    }

    int getVoiceMode() const override { return 1; }

    void processVoice (int v, const StereoFrame*, StereoFrame* out) override
    {
        // Filled anew for each sample, so parameter changes reach a stage that is already running.
        brimvale::envutil::AnalogEnvelopeSettings s;
        s.delayMs = getParamValue (delayParam);
        s.attackMs = getParamValue (attackParam);
        s.holdMs = getParamValue (holdParam);
        s.decayMs = getParamValue (decayParam);
        s.sustain = getParamValue (sustainParam);
        s.releaseMs = getParamValue (releaseParam);

        auto& e = voices[v];
        e.next (s, sampleRate);
        // With Velocity at 50 % and a note velocity of 0.5 the level is multiplied by 0.5 * 0.5 +
        // 0.5 = 0.75; at 0 % the factor is 1.
        const float y = e.output (getParamValue (velocityParam));
        out[0] = { y, y };
        out[1] = { 1.0f - y, 1.0f - y };
    }

    // The delay stage leaves the level alone, so a note retriggered during its release holds its
    // present level until the delay has passed.
    void noteOn (int v, int, bool) override { voices[v].noteOn(); }

    // A value that is not finite counts as full velocity, since it would otherwise make the output
    // not finite too.
    void setVelocity (int v, float value) override { voices[v].velocity = std::isfinite (value) ? value : 1.0f; }

    void noteOff (int v) override { voices[v].noteOff(); }

    void resetVoice (int v) override { voices[v].reset(); }

    double getReleaseSeconds() const override
    {
        return brimvale::envutil::AnalogEnvelope::releaseSeconds (knobs[releaseParam]);
    }

private:
    // Each envelope caches its own exponential coefficient, so voices in different stages don't
    // force each other to recompute it.
    brimvale::envutil::AnalogEnvelope voices[maxVoices];
};

BRIMVALE_REGISTER_MODULE (AnalogEGModule, makeAnalogEGInfo)
