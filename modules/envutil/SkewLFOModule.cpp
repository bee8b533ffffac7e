/*
 * Generates a skewed triangle and a matching pulse from one phase that runs from 0 to 1. Each
 * frame outputs the current phase and stores the advanced one for the next call, so process must
 * run once per sample. The rate comes from the knob or from the tempo and division.
 */
#include "engine/ModuleRegistry.h"

#include <cmath>

namespace
{
ModuleInfo makeSkewLFOInfo()
{
    ModuleInfo info;
    info.id = "util.skewlfo";
    info.name = "Skew LFO";
    info.description = "A free-running LFO whose Waveform skews the triangle from falling saw (0) to rising ramp (10) and "
                       "sets the Pulse Out's duty cycle. One shared LFO for all voices, free or locked to the host tempo. "
                       "Pulse Out is the classic S&H clock; Tri Out wants a Dual Filter MG input or a pitch input.";
    info.category = utilities;
    info.family = 3;
    info.sortOrder = 40;
    info.ports = { PortInfo::controlOut ("triOut", "Tri Out"), PortInfo::controlOut ("pulseOut", "Pulse Out") };
    // The push order must match the Param enum, whose values serve as parameter indices below.
    info.params.push_back (ParamInfo ("rate", "Frequency", 0.05f, 30.0f, 1.0f, 0, "Hz", true));
    info.params.push_back (ParamInfo ("waveform", "Waveform", 0.0f, 10.0f, 5.0f));
    info.params.push_back (ParamInfo::makeChoice ("sync", "Sync", { "Free", "Tempo" }, 0, 1, 2));
    auto division = ParamInfo::makeChoice (
        "division", "Division", { "1/1", "1/2", "1/2T", "1/4", "1/4T", "1/8", "1/8T", "1/16", "1/16T", "1/32" }, 3, 1, 2);
    division.visibleIfParam = "sync";
    division.visibleIfValue = 1.0f;
    info.params.push_back (division);
    info.params.push_back (ParamInfo ("level", "Level", 0.0f, 1.0f, 1.0f));
    return info;
}
} // namespace

class SkewLFOModule : public brimvale::SynthModule
{
public:
    enum Param { rate, waveform, sync, division, level };

    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        reset();
    }

    void reset() override { phase = 0.0; }

    double getCyclesPerSecond() const noexcept
    {
        if ((int) getParamValue (sync) == 1)
        {
            // Quarter-note beats per cycle, in the order of the Division options. At 120 bpm,
            // "1/8" gives 120 / 60 / 0.5 = 4 cycles per second.
            static constexpr double beats[] = { 4.0, 2.0, 4.0 / 3.0, 1.0, 2.0 / 3.0, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125 };
            // Host tempo wins when valid, then the module's own tempo if above 1, then 120.
            const double bpm = transport.hostTempoValid ? transport.hostBpm : (tempo > 1.0 ? tempo : 120.0);
            return bpm / 60.0 / beats[juce::jlimit (0, 9, (int) getParamValue (division))];
        }
        return getParamValue (rate);
    }

    void process (const StereoFrame*, StereoFrame* out) override
    {
        const double p = phase;
        const double next = p + getCyclesPerSecond() / sampleRate;
        phase = next - std::floor (next);

        // Maps 0..10 to 0.02..0.98, with 5 giving 0.5. Staying off 0 and 1 keeps both divisions
        // below finite.
        const double k = juce::jlimit (0.0, 1.0, (double) getParamValue (waveform) * 0.1) * 0.96 + 0.02;
        // Rises from -1 to 1 while p is below k, then falls back. With k at 0.5, phases 0.25 and
        // 0.75 both give 0.
        const float t = (float) ((p < k ? p / k : 1.0 - (p - k) / (1.0 - k)) * 2.0 - 1.0);
        const float tri = getParamValue (level) * t;
        // High exactly while the triangle rises, and not scaled by Level, so a low Level cannot
        // push it under a clock threshold.
        const float pulse = p < k ? 1.0f : 0.0f;
        out[0] = { tri, tri };
        out[1] = { pulse, pulse };
    }

private:
    double phase = 0.0;
};

BRIMVALE_REGISTER_MODULE (SkewLFOModule, makeSkewLFOInfo)
