#include "engine/ModuleRegistry.h"

#include <cmath>

ModuleInfo makeADSRInfo()
{
    ModuleInfo info;
    info.id = "util.adsr";
    info.name = "ADSR";
    info.description = "A per-voice envelope generator, unipolar 0..1: its Mod Out is that voice's own envelope, so "
                       "patching it into an Oscillator's Env In gives true per-note amplitude shaping. The other half "
                       "of nearly every generator patch.";
    info.category = utilities;
    info.sortOrder = 1;

    auto modOut = PortInfo::controlOut ("modOut", "Mod Out");
    modOut.unipolar = true;
    info.ports = { modOut };
    info.params = { ParamInfo ("attack", "Attack", 1.0f, 20000.0f, 10.0f, 0, "ms", true),
                    ParamInfo ("decay", "Decay", 1.0f, 20000.0f, 100.0f, 0, "ms", true),
                    ParamInfo ("sustain", "Sustain", 0.0f, 1.0f, 0.7f, 0),
                    ParamInfo ("release", "Release", 1.0f, 20000.0f, 300.0f, 0, "ms", true) };
    return info;
}

class ADSRModule : public brimvale::SynthModule
{
public:
    enum Param { attackParam, decayParam, sustainParam, releaseParam };
    enum Stage { idle = 0, attack = 1, decay = 2, sustain = 3, release = 4 };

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
        const float sr = (float) sampleRate;
        const float s = getParamValue (sustainParam);
        float& level = levels[v];

        switch (stages[v])
        {
            case attack:
            {
                const float step = 1.0f / (seconds (getParamValue (attackParam)) * sr);
                level += step;
                // Within half a step of the top counts as there, so rounding in
                // the sum never costs an extra sample.
                if (level >= 1.0f - 0.5f * step)
                {
                    level = 1.0f;
                    stages[v] = decay;
                }
                break;
            }
            case decay:
            {
                const float step = juce::jmax (1.0f - s, 0.0f) / (seconds (getParamValue (decayParam)) * sr);
                level -= step;
                if (s >= level - 0.5f * step)
                {
                    level = s;
                    stages[v] = sustain;
                }
                break;
            }
            case sustain:
                level = s;
                break;
            case release:
                level -= releaseSteps[v];
                // The release lasts a whole number of samples, ending at 0 on
                // the last one.
                if (--releaseLeft[v] <= 0 || level <= 0.0f)
                {
                    level = 0.0f;
                    stages[v] = idle;
                }
                break;
            default:
                break;
        }

        out[0] = { level, level };
    }

    void noteOn (int v, int, bool) override
    {
        // Reset and note-on in one block: the voice was taken from a sounding
        // note, and the attack climbs on from where that note was.
        if (carriedBlock[v] == blockCount)
            levels[v] = carriedLevel[v];
        carriedBlock[v] = 0;
        stages[v] = attack;
    }

    void noteOff (int v) override
    {
        if (stages[v] == idle)
            return;
        const double samples = sampleRate * seconds (getParamValue (releaseParam));
        releaseLeft[v] = juce::jmax (1, (int) std::lround (samples));
        releaseSteps[v] = levels[v] / (float) releaseLeft[v];
        stages[v] = release;
    }

    void resetVoice (int v) override
    {
        carriedLevel[v] = levels[v];
        carriedBlock[v] = levels[v] > 0.0f ? blockCount : 0;
        stages[v] = idle;
        levels[v] = 0.0f;
        releaseSteps[v] = 0.0f;
        releaseLeft[v] = 0;
    }

    double getReleaseSeconds() const override { return getParamValue (releaseParam) * 0.001; }

private:
    static float seconds (float ms) noexcept { return juce::jmax (ms * 0.001f, 0.001f); }

    int stages[maxVoices] = {};
    float levels[maxVoices] = {};
    float releaseSteps[maxVoices] = {};
    int releaseLeft[maxVoices] = {};
    float carriedLevel[maxVoices] = {};
    juce::uint32 carriedBlock[maxVoices] = {};
    juce::uint32 blockCount = 1;
};

BRIMVALE_REGISTER_MODULE (ADSRModule, makeADSRInfo)
