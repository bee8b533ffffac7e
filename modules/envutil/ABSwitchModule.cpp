/*
 * Mixes two stereo inputs into one output with a signed gain for each, so a fade, a solo and a
 * subtraction are the same sum with different targets. Each process() call picks two target gains
 * from the mode, moves the held gains a bounded step towards them and writes one frame. prepare()
 * derives that step from the sample rate, so it has to run first for the glide time to be right.
 */
#include "engine/ModuleRegistry.h"

#include <cmath>

namespace
{
ModuleInfo makeABSwitchInfo()
{
    ModuleInfo info;
    info.id = "util.abswitch";
    info.name = "A/B Fader";
    info.description = "Compares two sounds or two effects on the same sound: send the source into both and bring both "
                       "back here. Listen: Fade (the default) moves smoothly from A only (knob fully left) to B only "
                       "(fully right), linearly, so two identical signals stay at the same level anywhere between; A or B "
                       "alone; or Difference (A minus B: what one does that the other does not - silence means they are "
                       "identical, and a latency mismatch shows as a comb). Every change glides over 5 ms, so it never "
                       "clicks.";
    info.category = utilities;
    info.sortOrder = 18;
    info.ports = { PortInfo::audioIn ("aIn", "A In"), PortInfo::audioIn ("bIn", "B In"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };
    // The position in this list is the number process() switches on, so the order of the choices
    // must match its cases.
    info.params.push_back (ParamInfo::makeChoice ("listen", "Listen", { "A", "B", "Difference", "Fade" }, 3, 0, 3));
    ParamInfo balance ("balance", "A - B", 0.0f, 100.0f, 50.0f, 0, "%");
    balance.visibleIfParam = "listen";
    balance.visibleIfValue = 3.0f;
    info.params.push_back (balance);
    return info;
}
} // namespace

class ABSwitchModule : public brimvale::SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        // The largest gain change per sample: at 48000 Hz it is 1 / 240, so a gain going from 0 to
        // 1 takes 240 samples. The floor of 1000 Hz keeps a zero rate from dividing by zero.
        step = (float) (1.0 / (juce::jmax (newSampleRate, 1000.0) * 0.005));
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        const int listen = juce::jlimit (0, 3, (int) std::nearbyint (getParamValue (0)));
        float targetA = 1.0f, targetB = 0.0f;
        switch (listen)
        {
            case 1: targetA = 0.0f; targetB = 1.0f; break;
            case 2: targetA = 1.0f; targetB = -1.0f; break;
            case 3:
            {
                // At 25 % b is 0.25, giving A 0.75 and B 0.25.
                const float b = juce::jlimit (0.0f, 1.0f, getParamValue (1) * 0.01f);
                targetA = 1.0f - b;
                targetB = b;
                break;
            }
            default: break;
        }
        // Both gains share one step size, so a move from A to B keeps their sum at about 1 on the
        // way.
        gainA += juce::jlimit (-step, step, targetA - gainA);
        gainB += juce::jlimit (-step, step, targetB - gainB);
        out[0] = { gainA * in[0].left + gainB * in[1].left, gainA * in[0].right + gainB * in[1].right };
    }

private:
    // The gains survive a reset, so a change of patch never jumps.
    float gainA = 1.0f, gainB = 0.0f, step = 0.005f;
};

BRIMVALE_REGISTER_MODULE (ABSwitchModule, makeABSwitchInfo)
