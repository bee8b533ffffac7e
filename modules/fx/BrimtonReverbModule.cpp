#include "engine/ModuleRegistry.h"
#include "modules/fx/DelayLine.h"

namespace brimvale
{
using namespace fxdsp;

namespace
{
enum Param
{
    pSize,
    pFeedback,
    pDamping,
    pModRate,
    pModDepth,
    pDryWet,
    pFreeze
};

constexpr double baseDelayMs[8] = { 29.7, 37.1, 41.1, 43.7, 53.3, 61.9, 71.3, 79.7 };
constexpr double diffuserMs[4] = { 4.7, 3.6, 12.7, 9.3 };
} // namespace

static ModuleInfo makeBrimtonInfo()
{
    ModuleInfo m;
    m.id = "fx.brimton";
    m.name = "BrimReverb";
    m.description =
        "A lush FDN reverb: eight modulated feedback-delay lines with input diffusion, per-line damping and "
        "a Householder matrix. Freeze holds the tank indefinitely - an instant infinite pad.";
    m.category = effects;
    m.sortOrder = 6;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    auto& p = m.params;
    p.push_back (ParamInfo ("size", "Size", 0.1f, 8.0f, 1.0f, 0, {}, true));
    p.push_back (ParamInfo ("feedback", "Feedback", 0.0f, 1.2f, 0.7f, 0));
    p.push_back (ParamInfo ("damping", "Damping", 0.0f, 100.0f, 40.0f, 0, "%"));
    p.push_back (ParamInfo ("modRate", "Mod Rate", 0.01f, 8.0f, 0.25f, 0, "Hz", true));
    p.push_back (ParamInfo ("modDepth", "Mod Depth", 0.0f, 50.0f, 4.0f, 0));
    p.push_back (ParamInfo ("dryWet", "Dry/Wet", 0.0f, 100.0f, 35.0f, 1, "%"));
    p.push_back (ParamInfo::makeChoice ("freeze", "Freeze", { "Off", "On" }, 0, 1, 2));
    return m;
}

namespace
{
class BrimtonReverbModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        lineLength = 512 + (int) std::floor (0.0797 * 8.0 * newSampleRate);
        for (auto& line : lines)
            line.assign ((size_t) lineLength, 0.0f);
        for (auto& channel : diffusers)
            for (int k = 0; k < 4; ++k)
                channel[k].buffer.assign (
                    (size_t) std::max (4, 1 + (int) std::floor (newSampleRate * diffuserMs[k] * 0.001)), 0.0f);
        reset();
    }

    void reset() override
    {
        for (int i = 0; i < 8; ++i)
        {
            std::fill (lines[i].begin(), lines[i].end(), 0.0f);
            writeIndex[i] = 0;
            dampState[i] = 0.0f;
            modPhase[i] = i * 0.125;
        }
        for (auto& channel : diffusers)
            for (auto& d : channel)
            {
                std::fill (d.buffer.begin(), d.buffer.end(), 0.0f);
                d.index = 0;
            }
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        if (lineLength < 512)
        {
            out[0] = in[0];
            return;
        }
        const bool freeze = (int) getParamValue (pFreeze) == 1;
        const double size = getParamValue (pSize);
        const float modDepth = getParamValue (pModDepth);
        const double modStep = getParamValue (pModRate) / sampleRate;
        const float mix = getParamValue (pDryWet) * 0.01f;

        float fb = 1.0f, damp = 1.0f, inL = 0.0f, inR = 0.0f;
        if (! freeze)
        {
            fb = std::clamp (0.8f * getParamValue (pFeedback), 0.0f, 0.98f);
            damp = std::clamp (1.0f - 0.9f * getParamValue (pDamping) * 0.01f, 0.05f, 1.0f);
            inL = finiteOrZero (in[0].left);
            inR = finiteOrZero (in[0].right);
            for (auto& d : diffusers[0])
                inL = d.process (inL);
            for (auto& d : diffusers[1])
                inR = d.process (inR);
        }

        float v[8];
        float sum = 0.0f;
        for (int i = 0; i < 8; ++i)
        {
            modPhase[i] += modStep;
            modPhase[i] -= std::floor (modPhase[i]);
            double D = std::sin (twoPi * modPhase[i]) * modDepth + baseDelayMs[i] * 0.001 * sampleRate * size;
            D = D < 16.0 ? 16.0 : std::min (D, (double) lineLength - 4.0);
            v[i] = readLinearWrapped (lines[i], writeIndex[i], D);
            sum += v[i];
        }
        const float s = 0.25f * sum;
        for (int i = 0; i < 8; ++i)
        {
            dampState[i] += (v[i] - s - dampState[i]) * damp;
            const float x = 0.5f * ((i & 1) == 0 ? inL : inR) + fb * dampState[i];
            lines[i][(size_t) writeIndex[i]] = std::clamp (x, -4.0f, 4.0f);
            writeIndex[i] = writeIndex[i] + 1 == lineLength ? 0 : writeIndex[i] + 1;
        }
        out[0] = { 0.4f * mix * (v[1] + v[3] + v[5] + v[7]) + (1.0f - mix) * in[0].left,
                   0.4f * mix * (v[0] + v[2] + v[4] + v[6]) + (1.0f - mix) * in[0].right };
    }

private:
    struct Diffuser
    {
        std::vector<float> buffer;
        int index = 0;

        float process (float x) noexcept
        {
            const float d = buffer[(size_t) index];
            const float y = d - 0.62f * x;
            buffer[(size_t) index] = x + 0.62f * y;
            index = index + 1 == (int) buffer.size() ? 0 : index + 1;
            return y;
        }
    };

    std::vector<float> lines[8];
    int writeIndex[8] = {};
    float dampState[8] = {};
    double modPhase[8] = {};
    Diffuser diffusers[2][4];
    int lineLength = 0;
};
} // namespace

BRIMVALE_REGISTER_MODULE (BrimtonReverbModule, makeBrimtonInfo)

} // namespace brimvale
