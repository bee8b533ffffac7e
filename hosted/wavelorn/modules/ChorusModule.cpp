/*
 * Thickens a stereo signal by mixing it with copies read at slowly moving delays. Each call
 * advances one shared LFO phase, derives a delay from it for every tap, reads the taps, and only
 * then stores the new input in the line. Both channels use the same write position, which
 * therefore moves once per frame. Until prepare has sized the lines, the input passes straight
 * through.
 */
#include "hosted/wavelorn/modules/ModuleSupport.h"

namespace brvl_wavelorn
{
using namespace modulesupport;

// "fx.chorus": one to four modulated taps per channel on a 60 ms line.
class ChorusModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        int length = (int) (newSampleRate * 0.06);
        // Gives very low rates a one-sample line, which process treats as too short and bypasses.
        if (length < 2)
            length = 1;
        lines[0].assign ((size_t) length, 0.0f);
        lines[1].assign ((size_t) length, 0.0f);
        writeIndex = 0;
        lfoPhase = 0.0;
    }
    void reset() override
    {
        for (auto& l : lines)
            std::fill (l.begin(), l.end(), 0.0f);
        writeIndex = 0;
        lfoPhase = 0.0;
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        const int n = (int) lines[0].size();
        // The delay limits used below, 1 to n - 2, need a line long enough for the upper one not
        // to fall under the lower.
        if (n <= 3)
        {
            out[0] = in[0];
            return;
        }
        if (index[0] < 0)
        {
            static const char* const ids[] = { "rate", "depth", "baseDelay", "spread", "dryWet", "voices", "lfoShape" };
            for (int i = 0; i < 7; ++i)
                index[i] = getParameterIndex (ids[i]);
        }
        const float rate = getModulated (index[0]);
        const float depth = getModulated (index[1]) * 0.01f, baseDelay = getModulated (index[2]);
        const float spread = getModulated (index[3]) * 0.01f, dryWet = getModulated (index[4]) * 0.01f;
        lfoPhase = frac (lfoPhase + rate / sampleRate);
        const int taps = juce::jlimit (1, 4, (int) getModulated (index[5]));
        const int shape = juce::jlimit (0, 3, (int) getModulated (index[6]));
        // Dividing the sum by the root of the tap count keeps the level from growing in step with
        // it: four taps are divided by 2, not 4.
        const float g = std::sqrt ((float) taps);
        const float x[2] = { in[0].left, in[0].right };
        float result[2];
        for (int c = 0; c < 2; ++c)
        {
            float sum = 0.0f;
            for (int j = 0; j < taps; ++j)
            {
                // Taps are spaced evenly over the cycle, and the right channel is shifted by up to
                // half a cycle. With two taps and spread at 50 %, the left starts from 0 and 0.5,
                // the right from 0.25 and 0.75.
                const double p = frac ((double) j / taps + lfoPhase + (c == 1 ? spread * 0.5 : 0.0));
                float L;
                switch (shape)
                {
                    // Rises from -1 to 1 over the first half and falls back over the second, so it
                    // joins up without a jump at the wrap.
                    case 1: L = p < 0.5 ? (float) (4.0 * p - 1.0) : (float) (3.0 - 4.0 * p); break;
                    case 2: L = (float) (2.0 * p - 1.0); break;
                    case 3: L = p < 0.5 ? 1.0f : -1.0f; break;
                    default: L = (float) std::sin (2.0 * pi * p); break;
                }
                // The 0.9 leaves a tenth of the base delay even at full depth. A base of 7 ms at
                // 50 % depth swings between 3.85 and 10.15 ms; the largest listed settings reach
                // 38 ms, inside the 60 ms line.
                const float ms = (depth * 0.9f * L + 1.0f) * baseDelay;
                const double d = juce::jlimit (1.0, (double) n - 2.0, std::max (ms, 0.5f) * 0.001 * sampleRate);
                sum += readBehind (lines[c], writeIndex, d);
            }
            // Stored after the taps are read, and without feedback, so each input sample is simply
            // overwritten after n frames.
            lines[c][(size_t) writeIndex] = finiteOrZero (x[c]);
            result[c] = (sum / g) * dryWet + (1.0f - dryWet) * x[c];
        }
        writeIndex = (writeIndex + 1) % n;
        out[0] = { result[0], result[1] };
    }

private:
    std::vector<float> lines[2];
    int writeIndex = 0;
    double lfoPhase = 0.0;
    int index[7] = { -1, -1, -1, -1, -1, -1, -1 };
};

namespace
{
// The order of the shape names must follow the switch in process, where anything but 1, 2 or 3 is
// a sine.
ModuleInfo makeChorusInfo()
{
    auto m = describe ("fx.chorus", "Chorus", 3, 2,
                       "A modulated delay line per channel, with an LFO phase offset between them for stereo spread.");
    m.ports = { audioIn(), audioOut() };
    m.params = {
        ParamInfo::continuous ("rate", "Rate", 0.1f, 10.0f, 0.5f, 0, "Hz", true),
        ParamInfo::continuous ("depth", "Depth", 0.0f, 100.0f, 50.0f, 0, "%"),
        ParamInfo::continuous ("baseDelay", "Base Delay", 1.0f, 20.0f, 7.0f, 0, "ms"),
        ParamInfo::continuous ("spread", "Spread", 0.0f, 100.0f, 50.0f, 0, "%"),
        ParamInfo::continuous ("dryWet", "Dry/Wet", 0.0f, 100.0f, 50.0f, 0, "%"),
        ParamInfo::continuous ("voices", "Voices", 1.0f, 4.0f, 2.0f, 1, {}, false, 1.0f),
        ParamInfo::choice ("lfoShape", "LFO Shape", { "Sine", "Triangle", "Saw", "Square" }, 0, 1),
    };
    return m;
}
} // namespace
} // namespace brvl_wavelorn

BRVL_WAVELORN_REGISTER_MODULE (chorusRegistered, ::brvl_wavelorn::ChorusModule, ::brvl_wavelorn::makeChorusInfo)
