#include "hosted/wavelorn/modules/ModuleSupport.h"

namespace brvl_wavelorn
{
using namespace modulesupport;

// "fx.reverb": a pre-delay into JUCE's reverb, its output the wet signal
// only, with a feedback term on the room size and a tilt of the wet signal.
// Its parameters reach the reverb once per block, in beginBlock.
class ReverbModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        // The core's gains glide from whatever it was set to when its rate is
        // set; set the module's first: from the core's own defaults a dry copy
        // of the input would sound for the first 10 ms.
        beginBlock();
        reverb.setSampleRate (newSampleRate);
        reverb.reset();
        const int length = (int) (newSampleRate / 4.0);
        lines[0].assign ((size_t) (length < 2 ? 1 : length), 0.0f);
        lines[1].assign (lines[0].size(), 0.0f);
        writeIndex = 0;
    }
    void reset() override
    {
        reverb.reset();
        for (auto& l : lines)
            std::fill (l.begin(), l.end(), 0.0f);
        writeIndex = 0;
    }

    void beginBlock() override
    {
        cacheIndices();
        const float e =
            juce::jlimit (0.0f, 1.0f, (float) (std::log (getModulated (index[1]) / 0.1) / std::log (200.0)));
        juce::Reverb::Parameters p;
        p.roomSize = juce::jlimit (0.0f, 0.98f,
                                   getModulated (index[0]) * 0.35f * 0.01f + 0.63f * e
                                       + 0.25f * juce::jlimit (0.0f, 1.0f, getModulated (index[5]) * 0.01f));
        p.damping = getModulated (index[2]) * 0.01f;
        p.wetLevel = getModulated (index[4]) * 0.01f;
        p.dryLevel = 0.0f;
        p.width = 1.0f;
        p.freezeMode = 0.0f;
        reverb.setParameters (p);
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        if (lines[0].empty())
        {
            out[0] = in[0];
            return;
        }
        cacheIndices();
        const int length = (int) lines[0].size();
        const int d = juce::jlimit (0, length - 1, (int) (getModulated (index[3]) * 0.001 * sampleRate));
        int r = writeIndex - d;
        if (r < 0)
            r += length;
        const float inL = finiteOrZero (in[0].left), inR = finiteOrZero (in[0].right);
        // The line is read before the write, so a delay of 0 would read the
        // oldest entry (a whole line late): no pre-delay takes the input itself.
        float wet[2] = { d == 0 ? inL : lines[0][(size_t) r], d == 0 ? inR : lines[1][(size_t) r] };
        lines[0][(size_t) writeIndex] = inL;
        lines[1][(size_t) writeIndex] = inR;
        writeIndex = (writeIndex + 1) % length;

        reverb.processStereo (&wet[0], &wet[1], 1);

        const float c = juce::jlimit (-1.0f, 1.0f, getModulated (index[6]));
        if (c != 0.0f)
            for (int ch = 0; ch < 2; ++ch)
            {
                colourState[ch] += 0.15f * (wet[ch] - colourState[ch]);
                wet[ch] = (wet[ch] - colourState[ch]) * (c + 1.0f) + colourState[ch] * (1.0f - c);
            }
        if (! std::isfinite (wet[0]) || ! std::isfinite (wet[1]))
        {
            reverb.reset();
            colourState[0] = colourState[1] = 0.0f;
            wet[0] = wet[1] = 0.0f;
        }
        const float dry = 1.0f - getModulated (index[4]) * 0.01f;
        out[0] = { dry * in[0].left + wet[0], dry * in[0].right + wet[1] };
    }

private:
    void cacheIndices() noexcept
    {
        if (index[0] >= 0)
            return;
        static const char* const ids[] = { "roomSize", "decay", "damping", "preDelay", "dryWet", "feedback", "colour" };
        for (int i = 0; i < 7; ++i)
            index[i] = getParameterIndex (ids[i]);
    }

    juce::Reverb reverb;
    std::vector<float> lines[2];
    int writeIndex = 0;
    float colourState[2] = {};
    int index[7] = { -1, -1, -1, -1, -1, -1, -1 };
};

namespace
{
ModuleInfo makeReverbInfo()
{
    auto m = describe ("fx.reverb", "Reverb", 3, 1,
                       "A pre-delay line into a classic reverb core, with decay time and room size on the front.");
    m.ports = { audioIn(), audioOut() };
    m.params = {
        ParamInfo::continuous ("roomSize", "Room Size", 0.0f, 100.0f, 50.0f, 0, "%"),
        ParamInfo::continuous ("decay", "Decay", 0.1f, 20.0f, 2.0f, 0, "s", true),
        ParamInfo::continuous ("damping", "Damping", 0.0f, 100.0f, 50.0f, 0, "%"),
        ParamInfo::continuous ("preDelay", "Pre-Delay", 0.0f, 200.0f, 20.0f, 0, "ms"),
        ParamInfo::continuous ("dryWet", "Dry/Wet", 0.0f, 100.0f, 30.0f, 0, "%"),
        ParamInfo::continuous ("feedback", "Feedback", 0.0f, 100.0f, 0.0f, 1, "%"),
        ParamInfo::continuous ("colour", "Colour", -1.0f, 1.0f, 0.0f, 1),
    };
    return m;
}
} // namespace
} // namespace brvl_wavelorn

BRVL_WAVELORN_REGISTER_MODULE (reverbRegistered, ::brvl_wavelorn::ReverbModule, ::brvl_wavelorn::makeReverbInfo)
