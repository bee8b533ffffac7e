#include "engine/ModuleRegistry.h"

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
    enum Param { delayParam, attackParam, holdParam, decayParam, sustainParam, releaseParam, velocityParam };
    enum Stage { idle, delayStage, attack, hold, decay, sustain, release };

    void prepare (double newRate) override
    {
        sampleRate = newRate;
        reset();
    }

    void reset() override
    {
        for (int v = 0; v < maxVoices; ++v)
        {
            resetVoice (v);
            carriedBlock[v] = 0;
        }
    }

    void beginBlock() override { ++blockCount; }

    int getVoiceMode() const override { return 1; }

    void processVoice (int v, const StereoFrame*, StereoFrame* out) override
    {
        const double dt = 1.0 / sampleRate;
        auto& s = voices[v];
        auto coefficient = [dt] (double ms, double divisor) {
            const double tau = juce::jmax (ms * 0.001 / divisor, 0.0002);
            return std::exp (-dt / tau);
        };

        switch (s.stage)
        {
            case delayStage:
                s.time += dt;
                if (s.time * 1000.0 >= getParamValue (delayParam))
                {
                    s.stage = attack;
                    s.time = 0.0;
                }
                break;
            case attack:
            {
                const double c = coefficient (getParamValue (attackParam), 1.466);
                s.level = (float) (s.level + (1.0 - c) * (1.3 - s.level));
                if (s.level >= 1.0f)
                {
                    s.level = 1.0f;
                    s.time = 0.0;
                    s.stage = hold;
                }
                break;
            }
            case hold:
                s.time += dt;
                if (s.time * 1000.0 >= getParamValue (holdParam))
                    s.stage = decay;
                break;
            case decay:
            {
                const double sus = getParamValue (sustainParam);
                const double c = coefficient (getParamValue (decayParam), 4.6);
                s.level = (float) (s.level + (1.0 - c) * (sus - s.level));
                if (std::abs (s.level - sus) < 0.0001)
                {
                    s.level = (float) sus;
                    s.stage = sustain;
                }
                break;
            }
            case sustain:
                s.level = getParamValue (sustainParam);
                break;
            case release:
            {
                const double c = coefficient (getParamValue (releaseParam), 4.6);
                s.level = (float) (s.level * c);
                if (s.level < 0.00001f)
                {
                    s.stage = idle;
                    s.level = 0.0f;
                }
                break;
            }
            default:
                break;
        }

        const float amount = getParamValue (velocityParam) * 0.01f;
        const float e = (amount * velocity[v] + (1.0f - amount)) * s.level;
        out[0] = { e, e };
        out[1] = { 1.0f - e, 1.0f - e };
    }

    void noteOn (int v, int, bool) override
    {
        // Reset and note-on in one block: the voice was taken from a sounding
        // note, so the attack charges on from that note's level.
        if (carriedBlock[v] == blockCount)
            voices[v].level = carriedLevel[v];
        carriedBlock[v] = 0;
        voices[v].stage = delayStage;
        voices[v].time = 0.0;
    }

    void setVelocity (int v, float value) override { velocity[v] = std::isfinite (value) ? value : 1.0f; }

    void noteOff (int v) override
    {
        if (voices[v].stage != idle)
            voices[v].stage = release;
    }

    void resetVoice (int v) override
    {
        carriedLevel[v] = voices[v].level;
        carriedBlock[v] = voices[v].level > 0.0f ? blockCount : 0;
        voices[v] = {};
        velocity[v] = 1.0f;
    }

    double getReleaseSeconds() const override { return knobs[releaseParam] * 0.002 + 0.05; }

private:
    struct VoiceState
    {
        int stage = idle;
        float level = 0.0f;
        double time = 0.0;
    };

    VoiceState voices[maxVoices];
    float velocity[maxVoices] = {};
    float carriedLevel[maxVoices] = {};
    juce::uint32 carriedBlock[maxVoices] = {};
    juce::uint32 blockCount = 1;
};

BRIMVALE_REGISTER_MODULE (AnalogEGModule, makeAnalogEGInfo)
