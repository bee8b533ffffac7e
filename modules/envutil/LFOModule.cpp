/*
 * A phase accumulator per voice drives one of six waveforms, which is then scaled, offset and
 * clamped to the range -1 to 1. process runs voice 0 through the same path as processVoice, so
 * both modes share their state and behaviour. One random generator serves all voices, both when a
 * note starts and when a cycle wraps.
 */
#include "engine/ModuleRegistry.h"
#include "modules/envutil/EnvUtilBlocks.h"

#include <cmath>

ModuleInfo makeLFOInfo()
{
    ModuleInfo info;
    info.id = "util.lfo";
    info.name = "LFO";
    info.description = "A per-voice low-frequency oscillator, phase-retriggered at note-on so every note gets the same "
                       "shape from its start. The patch's default modulation source: drop its Mod Out on any knob to "
                       "make that knob move. For custom shapes use the Draw LFO Module.";
    info.category = utilities;
    info.sortOrder = 0;
    info.ports = { PortInfo::controlOut ("modOut", "Mod Out") };
    info.params = { ParamInfo ("rate", "Rate", 0.1f, 100.0f, 1.0f, 0, "Hz", true),
                    ParamInfo::makeChoice ("waveform", "Waveform",
                                           { "Sine", "Triangle", "Saw Up", "Saw Down", "Square", "Random S&H" }, 0, 0,
                                           2),
                    ParamInfo ("offset", "Offset", -1.0f, 1.0f, 0.0f, 0),
                    ParamInfo ("level", "Level", 0.0f, 1.0f, 1.0f, 0) };
    return info;
}

class LFOModule : public brimvale::PerVoiceStateModule<1>
{
public:
    // These values index the parameters, so they must keep the order of info.params in
    // makeLFOInfo.
    enum Param
    {
        rateParam,
        waveformParam,
        offsetParam,
        levelParam
    };

    bool followsWiredVoices() const override { return true; }

    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }

    void processVoice (int v, const StereoFrame*, StereoFrame* out) override
    {
        auto& voice = voices[v];
        double& ph = voice.phase;
        ph += (double) getParamValue (rateParam) / sampleRate;
        // Subtracting the whole part keeps the overshoot, so the rate does not drift: 1.002
        // continues at 0.002. The wrap is also the moment the random waveform takes its next
        // value, which then holds for a full cycle.
        if (ph >= 1.0)
        {
            ph -= std::floor (ph);
            voice.held = drawHeldValue();
        }

        float s;
        // The cases follow the order of the waveform choices. The triangle starts at -1, peaks at
        // phase 0.5 and returns, while the sine starts at 0.
        switch ((int) getParamValue (waveformParam))
        {
            case 0: s = (float) std::sin (juce::MathConstants<double>::twoPi * ph); break;
            case 1: s = (float) (1.0 - 4.0 * std::abs (ph - 0.5)); break;
            case 2: s = (float) (2.0 * ph - 1.0); break;
            case 3: s = (float) (1.0 - 2.0 * ph); break;
            case 4: s = ph < 0.5 ? 1.0f : -1.0f; break;
            case 5: s = voice.held; break;
            default: s = 0.0f; break;
        }

        // The offset is added after the level, so a level of 1 with an offset of 0.5 flattens
        // whatever rises above 0.5 before the offset.
        const float y = juce::jlimit (-1.0f, 1.0f, getParamValue (levelParam) * s + getParamValue (offsetParam));
        out[0] = { y, y };
    }

    void noteOn (int v, int, bool) override { voices[v].noteOn (random); }
    void resetVoice (int v) override { voices[v].reset(); }

private:
    float drawHeldValue() noexcept
    {
        // The cap below 1 keeps the result strictly under 1 after it is stretched from 0..1 to
        // -1..1.
        const float r = juce::jmin (random.nextFloat(), 1.0f - std::ldexp (1.0f, -23));
        return 2.0f * r - 1.0f;
    }

    brimvale::envutil::LfoVoice voices[maxVoices];
    juce::Random random;
};

BRIMVALE_REGISTER_MODULE (LFOModule, makeLFOInfo)
