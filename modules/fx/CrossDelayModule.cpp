/*
 * Delays left and right in separate lines and feeds each repeat back, damped and saturated, to its
 * own side or the opposite one. Each process call handles one stereo frame: it reads both lines,
 * filters what it read, writes input plus feedback, then mixes the output. prepare must run first
 * to size the lines; until then the input passes straight through.
 */
#include "engine/ModuleRegistry.h"
#include "modules/filter/FastTanh.h"
#include "modules/fx/DelayLine.h"

namespace brimvale
{
using namespace fxdsp;

namespace
{
// These index getParamValue and follow the order in which makeCrossDelayInfo adds the parameters,
// so the two lists must change together.
enum Param
{
    pTimeL,
    pTimeR,
    pFeedbackL,
    pFeedbackR,
    pMode,
    pHighDamp,
    pLowDamp,
    pSpread,
    pDryWet
};
} // namespace

static ModuleInfo makeCrossDelayInfo()
{
    ModuleInfo m;
    m.id = "fx.crossdelay";
    m.name = "Stereo Delay";
    m.description =
        "A stereo / cross delay: separate left and right times and bipolar feedback; Cross mode sends each repeat to "
        "the other side. High and Low Damp shape the repeats, Spread narrows them. At 100 % wet it is a send effect - "
        "feed it from a Volume used as the send level and mix its output back in.";
    m.category = effects;
    m.sortOrder = 42;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    auto& p = m.params;
    // The 2700 ms ceiling has to stay below the 2.8 seconds of line that prepare allocates.
    p.push_back (ParamInfo ("timeL", "L Time", 1.0f, 2700.0f, 375.0f, 0, "ms", true));
    p.push_back (ParamInfo ("timeR", "R Time", 1.0f, 2700.0f, 500.0f, 0, "ms", true));
    p.push_back (ParamInfo ("feedbackL", "L Feedback", -100.0f, 100.0f, 30.0f, 1, "%"));
    p.push_back (ParamInfo ("feedbackR", "R Feedback", -100.0f, 100.0f, 30.0f, 1, "%"));
    p.push_back (ParamInfo::makeChoice ("mode", "Mode", { "Stereo", "Cross" }, 0, 1, 2));
    p.push_back (ParamInfo ("highDamp", "High Damp", 1000.0f, 20000.0f, 8000.0f, 2, "Hz", true));
    p.push_back (ParamInfo ("lowDamp", "Low Damp", 20.0f, 1000.0f, 20.0f, 2, "Hz", true));
    p.push_back (ParamInfo ("spread", "Spread", 0.0f, 100.0f, 100.0f, 2, "%"));
    p.push_back (ParamInfo ("dryWet", "Dry/Wet", 0.0f, 100.0f, 30.0f, 3, "%"));
    return m;
}

namespace
{
class CrossDelayModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = rate = newSampleRate;
        for (auto& line : lines)
            line.allocate (4 + (int) (2.8 * newSampleRate));
        // An 80 ms time constant: a changed delay time covers about 63 % of its distance in that
        // time, sliding the read position instead of jumping.
        smoothCoeff = (float) (1.0 - std::exp (-1.0 / (0.08 * newSampleRate)));
        reset();
    }

    void reset() override
    {
        for (auto& line : lines)
            line.clear();
        for (int i = 0; i < 2; ++i)
            lowState[i] = highState[i] = 0.0f;
        // Negative means unset, which no real time can be; the next process call then starts at
        // the set times without a glide.
        smoothedMs[0] = smoothedMs[1] = -1.0f;
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        if (lines[0].empty())
        {
            out[0] = in[0];
            return;
        }
        const float wet = getParamValue (pDryWet) * 0.01f;
        const float spread = getParamValue (pSpread) * 0.01f;
        const int mode = (int) getParamValue (pMode);
        const float feedback[2] = { getParamValue (pFeedbackL) * 0.01f, getParamValue (pFeedbackR) * 0.01f };
        const float times[2] = { getParamValue (pTimeL), getParamValue (pTimeR) };
        if (smoothedMs[0] < 0.0f)
        {
            smoothedMs[0] = times[0];
            smoothedMs[1] = times[1];
        }
        // The names cross over: High Damp sets the low-pass cutoff and Low Damp the high-pass
        // cutoff.
        const float gLow = prewarp (getParamValue (pHighDamp), rate);
        const float gHigh = prewarp (getParamValue (pLowDamp), rate);

        // Both sides are read before either is written, since Cross mode needs both feedback
        // values. y goes to the output undamped, so the filters are first heard on the second
        // repeat.
        float y[2], q[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            smoothedMs[ch] += (times[ch] - smoothedMs[ch]) * smoothCoeff;
            y[ch] = lines[ch].readCubic (std::max ((double) smoothedMs[ch] * 0.001 * rate, 1.0));
            const float damped = onePoleHighPass (highState[ch], onePoleLowPass (lowState[ch], y[ch], gLow), gHigh);
            q[ch] = fastTanh (damped * feedback[ch]);
        }
        // A NaN or infinity stored in a line would keep returning through the feedback, so it
        // enters as zero.
        const float inL = finiteOrZero (in[0].left), inR = finiteOrZero (in[0].right);
        lines[0].write (inL + (mode == 1 ? q[1] : q[0]));
        lines[1].write (inR + (mode == 1 ? q[0] : q[1]));

        // Spread scales only the side part: repeats of 0.8 and 0.2 at 50 % give mid 0.5 and side
        // 0.15, so 0.65 and 0.35. At 0 % both sides carry the same wet signal.
        const float mid = (y[0] + y[1]) * 0.5f, side = (y[0] - y[1]) * 0.5f * spread;
        out[0] = { (1.0f - wet) * in[0].left + wet * (mid + side), (1.0f - wet) * in[0].right + wet * (mid - side) };
    }

private:
    DelayLine lines[2];
    double rate = 48000.0;
    float smoothCoeff = 0.0f;
    float lowState[2] = {}, highState[2] = {};
    float smoothedMs[2] = { -1.0f, -1.0f };
};
} // namespace

BRIMVALE_REGISTER_MODULE (CrossDelayModule, makeCrossDelayInfo)

} // namespace brimvale
