/*
 * Turns one percentage knob into a control signal from 0 to 1 that glides to each new setting.
 * prepare derives the glide from the sample rate, and process moves one step per sample.
 */
#include "engine/ModuleRegistry.h"

#include <cmath>

namespace
{
ModuleInfo makeMacroInfo()
{
    ModuleInfo info;
    info.id = "util.macro";
    info.name = "Macro";
    info.description = "One knob that turns many: patch Macro Out into any knobs of any modules. Each follows the Macro "
                       "across its whole range (0 % = the knob's minimum, 100 % = its maximum); the cable's depth blends "
                       "between the knob's own setting and the Macro, a negative depth turns it the other way.";
    info.category = utilities;
    info.sortOrder = 6;
    auto out = PortInfo::controlOut ("macroOut", "Macro Out");
    out.unipolar = true;
    info.ports = { out };
    info.params.push_back (ParamInfo ("value", "Macro", 0.0f, 100.0f, 50.0f, 0, "%"));
    return info;
}
} // namespace

class MacroModule : public brimvale::SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        // One-pole smoothing with a time constant of 5 ms. At 48 kHz each sample covers about 0.42
        // % of the remaining distance, so a turn from 50 to 100 % has reached about 0.82 after 5
        // ms.
        coefficient = 1.0f - std::exp (-1.0f / (float) (newSampleRate * 0.005));
        reset();
    }

    // A reset lands on the knob at once; only turning it glides.
    void reset() override { smoothed = knobs.empty() ? 0.5f : getParamValue (0) * 0.01f; }

    bool hasAbsoluteOutputs() const override { return true; }

    void process (const StereoFrame*, StereoFrame* out) override
    {
        const float target = juce::jlimit (0.0f, 1.0f, getParamValue (0) * 0.01f);
        smoothed += (target - smoothed) * coefficient;
        out[0] = { smoothed, smoothed };
    }

private:
    float smoothed = 0.5f, coefficient = 0.01f;
};

BRIMVALE_REGISTER_MODULE (MacroModule, makeMacroInfo)
