/*
 * Soft-clips a stereo input and runs it through a resonant high-pass and then a resonant low-pass,
 * one sample per call. processVoice takes the knobs and four control inputs, works out both
 * cutoffs and dampings afresh, and steps the filter memories held per voice and channel; process
 * is the same path on voice 0. getFilterResponse works out the matching curve from the knobs alone
 * and leaves the audio state untouched.
 */
#include "engine/ModuleRegistry.h"
#include "modules/filter/FilterMath.h"
#include "modules/filter/SaturatingSvf.h"

namespace brimvale
{
using namespace filtermath;

namespace
{
// The values index getParamValue and knobs, so their order must stay that of the params pushed in
// makeDualFilterInfo.
enum Param
{
    pHpfCutoff,
    pHpfPeak,
    pHpfMg,
    pHpfExt,
    pLpfCutoff,
    pLpfPeak,
    pLpfMg,
    pLpfExt,
    pOutput
};
} // namespace

static ModuleInfo makeDualFilterInfo()
{
    ModuleInfo m;
    m.id = "filter.dualfilter";
    m.name = "Dual Filter";
    m.description =
        "A resonant 12 dB high-pass into a resonant 12 dB low-pass, with the soft-clipped Peak that makes it "
        "scream (above ~9 it self-oscillates). Each filter has an MG and an Ext CV input with its own depth "
        "(10 = 3 octaves per unit): a Skew LFO Tri Out, an Analog EG, or S&H fed by pink noise for the classic "
        "random filter jumps.";
    m.category = filters;
    m.family = 3;
    m.sortOrder = 40;
    // Position matters: processVoice reads inputs by number, audio at 0, the HPF controls at 1 and
    // 2, the LPF controls at 3 and 4.
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::controlIn ("hpfMg", "HPF MG"),
                PortInfo::controlIn ("hpfExt", "HPF Ext"), PortInfo::controlIn ("lpfMg", "LPF MG"),
                PortInfo::controlIn ("lpfExt", "LPF Ext"), PortInfo::audioOut ("audioOut", "Audio Out") };
    m.params.push_back (ParamInfo ("hpfCutoff", "HPF Cutoff", 25.0f, 19000.0f, 25.0f, 0, "Hz", true));
    m.params.push_back (ParamInfo ("hpfPeak", "HPF Peak", 0.0f, 10.0f, 0.0f, 0));
    m.params.push_back (ParamInfo ("hpfMg", "HPF MG", 0.0f, 10.0f, 0.0f, 0));
    m.params.push_back (ParamInfo ("hpfExt", "HPF EG2/Ext", 0.0f, 10.0f, 0.0f, 0));
    m.params.push_back (ParamInfo ("lpfCutoff", "LPF Cutoff", 25.0f, 19000.0f, 19000.0f, 1, "Hz", true));
    m.params.push_back (ParamInfo ("lpfPeak", "LPF Peak", 0.0f, 10.0f, 0.0f, 1));
    m.params.push_back (ParamInfo ("lpfMg", "LPF MG", 0.0f, 10.0f, 0.0f, 1));
    m.params.push_back (ParamInfo ("lpfExt", "LPF EG2/Ext", 0.0f, 10.0f, 0.0f, 1));
    m.params.push_back (ParamInfo ("output", "Output", 0.0f, 2.0f, 1.0f, 2));
    return m;
}

namespace
{
class DualFilterModule : public PerVoiceStateModule<2>
{
public:
    void resetVoice (int voice) override
    {
        if (voice >= 0 && voice < maxVoices)
            voices[(size_t) voice] = {};
    }

    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }

    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override
    {
        // An unpatched, infinite or NaN control counts as 0, which leaves the cutoff at its knob.
        auto control = [&] (int port) {
            const float v = inputConnected[port] ? in[port].left : 0.0f;
            return std::isfinite (v) ? v : 0.0f;
        };
        // The factor 0.3 turns depth times control into octaves: depth 10 with a control of 1
        // gives 3, so a 100 Hz cutoff moves to 800 Hz. MG and Ext add up before the power is
        // taken.
        const float hpfOctaves = 0.3f * (getParamValue (pHpfMg) * control (1) + getParamValue (pHpfExt) * control (2));
        const float lpfOctaves = 0.3f * (getParamValue (pLpfMg) * control (3) + getParamValue (pLpfExt) * control (4));
        const double fh = (double) (getParamValue (pHpfCutoff) * std::pow (2.0f, hpfOctaves));
        const double fl = (double) (getParamValue (pLpfCutoff) * std::pow (2.0f, lpfOctaves));
        const float kh = peakToDamping (getParamValue (pHpfPeak) * 0.1f);
        const float kl = peakToDamping (getParamValue (pLpfPeak) * 0.1f);
        const float gain = getParamValue (pOutput);

        auto& v = voices[(size_t) voice];
        for (int c = 0; c < 2; ++c)
        {
            const float x = c == 0 ? in[0].left : in[0].right;
            // The 0.8 and 1.25 cancel for quiet input, giving unity gain there, while the result
            // stays within +-1.25, reached at |x| = 3.75. An input of 1 comes out near 0.84. NaN
            // passes through the clip and is caught by the test on y.
            const float u = fastTanh (0.8f * x) * 1.25f;
            const float high = saturatingSvfStep (v.highpass[c], u, fh, kh, sampleRate).high;
            float y = gain * saturatingSvfStep (v.lowpass[c], high, fl, kl, sampleRate).low;
            // A bad value left in the memories would feed back into later samples, so this
            // channel's two filters restart from silence; the other channel keeps its state.
            if (! std::isfinite (y))
            {
                v.highpass[c] = {};
                v.lowpass[c] = {};
                y = 0.0f;
            }
            (c == 0 ? out[0].left : out[0].right) = y;
        }
    }

    // Draws the linear response, without the input clip and without the control inputs, so
    // modulation does not move the curve.
    bool getFilterResponse (const float* frequencies, float* levels, int count) override
    {
        auto limit = [this] (double f) { return f < 8.0 ? 8.0 : std::min (f, 0.45 * sampleRate); };
        const double fh = limit (knobs[pHpfCutoff]), fl = limit (knobs[pLpfCutoff]);
        const double kh = peakToDamping (knobs[pHpfPeak] * 0.1f), kl = peakToDamping (knobs[pLpfPeak] * 0.1f);
        const double th = std::tan (pi * fh / sampleRate), tl = std::tan (pi * fl / sampleRate);

        for (int i = 0; i < count; ++i)
        {
            // Held just short of half the sample rate, because the tangent below has its pole
            // there.
            const double w = pi * juce::jlimit (0.0, 0.4999 * sampleRate, (double) frequencies[i]) / sampleRate;
            // Frequency relative to each cutoff after tangent warping: at the cutoff the value is
            // exactly j, where a section's magnitude is 1 / damping.
            const Complex sh (0.0, std::tan (w) / th), sl (0.0, std::tan (w) / tl);
            const Complex hp = sh * sh / (sh * sh + kh * sh + 1.0);
            const Complex lp = 1.0 / (sl * sl + kl * sl + 1.0);
            levels[i] = levelDb (std::abs ((double) knobs[pOutput] * hp * lp));
        }
        return true;
    }

private:
    struct Voice
    {
        SvfMemory highpass[2], lowpass[2];
    };

    std::array<Voice, maxVoices> voices {};
};

} // namespace

BRIMVALE_REGISTER_MODULE (DualFilterModule, makeDualFilterInfo)

} // namespace brimvale
