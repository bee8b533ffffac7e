/*
 * Separates the stereo signal into half sum and half difference, scales the difference and
 * rebuilds both channels from the two. Low frequencies can be taken out of the difference first,
 * and the rebuilt right channel can be delayed last. The delay line, its write position and two
 * smoothed values carry over from sample to sample. prepare sizes the line and clears this state
 * through reset; until it has run, process copies its input.
 */
#include "hosted/wavelorn/modules/ModuleSupport.h"

namespace brvl_wavelorn
{
using namespace modulesupport;

// "fx.stereowidth": mid/side widening with a Haas delay and a mono low end.
class StereoWidthModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        // The line holds about 30 ms, so the longest Haas setting of 25 ms (1200 samples at 48
        // kHz) fits.
        line.assign ((size_t) (4 + (int) (0.03 * newSampleRate)), 0.0f);
        // One-pole smoothing with a time constant of 10 ms, so a changed Haas setting glides
        // instead of jumping to a new read position.
        haasCoefficient = (float) (1.0 - std::exp (-1.0 / (newSampleRate * 0.01)));
        reset();
    }
    void reset() override
    {
        std::fill (line.begin(), line.end(), 0.0f);
        writeIndex = 0;
        bass = 0.0f;
        haas = 0.0f;
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        if (line.size() < 4)
        {
            out[0] = in[0];
            return;
        }
        if (iWidth < 0)
        {
            iWidth = getParameterIndex ("width");
            iHaas = getParameterIndex ("haas");
            iBassMono = getParameterIndex ("bassMono");
        }
        const float L = in[0].left, R = in[0].right;
        float side = (L - R) * 0.5f;
        const float mid = (L + R) * 0.5f;
        const float bassMono = getModulated (iBassMono);
        if (bassMono > 1.0f)
        {
            const float a = (float) std::exp (-2.0 * pi * bassMono / sampleRate);
            // bass follows the slow part of the side signal. Subtracting it leaves the lows in mid
            // alone, where both channels get them equally.
            bass += (1.0f - a) * (side - bass);
            side -= bass;
        }
        else
            bass = 0.0f;
        const float g = inputConnected[1] ? finiteOrZero (in[1].left) : 0.0f;
        // The control input adds to the width as a factor: Width 50 with g = 0.25 gives 0.75. At w
        // = 1 the outputs equal the inputs as long as Bass Mono and Haas are off.
        const float w = juce::jlimit (0.0f, 2.0f, getModulated (iWidth) * 0.01f + g);
        const float s = w * side;
        const float r = mid - s;
        haas += (getModulated (iHaas) - haas) * haasCoefficient;
        // Written even while the delay is off, so real history is there to read when Haas is
        // turned up.
        line[(size_t) writeIndex] = std::isfinite (r) ? r : 0.0f;
        float right = r;
        // The test uses the smoothed value, so after Haas is set to 0 the delay shrinks gradually
        // before the line is bypassed.
        if (haas > 0.005f)
        {
            const double d = juce::jlimit (0.0, (double) line.size() - 2.0, (double) haas * 0.001 * sampleRate);
            right = readBehind (line, writeIndex, d);
        }
        writeIndex = (writeIndex + 1) % (int) line.size();
        out[0] = { mid + s, right };
    }

private:
    std::vector<float> line;
    int writeIndex = 0;
    float bass = 0.0f, haas = 0.0f, haasCoefficient = 0.002f;
    int iWidth = -1, iHaas = -1, iBassMono = -1;
};

namespace
{
ModuleInfo makeStereoWidthInfo()
{
    auto m =
        describe ("fx.stereowidth", "Stereo Width", 3, 20,
                  "Mid/side widening: Width scales the side signal (0% mono, 200% twice), Haas micro-delays the "
                  "right channel to widen even a mono source, and Bass Mono keeps the low end centred if you want. "
                  "Width Mod wants an LFO to breathe the stereo image.");
    m.ports = { audioIn(), controlIn ("widthMod", "Width Mod"), audioOut() };
    m.params = {
        ParamInfo::continuous ("width", "Width", 0.0f, 200.0f, 100.0f, 0, "%"),
        ParamInfo::continuous ("haas", "Haas", 0.0f, 25.0f, 0.0f, 0, "ms"),
        ParamInfo::continuous ("bassMono", "Bass Mono", 0.0f, 500.0f, 0.0f, 0, "Hz"),
    };
    return m;
}
} // namespace
} // namespace brvl_wavelorn

BRVL_WAVELORN_REGISTER_MODULE (stereoWidthRegistered, ::brvl_wavelorn::StereoWidthModule,
                               ::brvl_wavelorn::makeStereoWidthInfo)
