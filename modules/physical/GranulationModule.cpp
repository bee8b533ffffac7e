/*
 * Records the input into a ring and plays overlapping grains back out of it, mixed with the dry
 * signal. Each process call handles one frame: it writes the input, may launch one grain, then
 * sums and advances the active ones. Positions count frames since the last clear and are wrapped
 * to the ring just when it is read, so age and window checks are plain comparisons. prepare has to
 * size the ring first; until then the input passes straight through.
 */
#include "engine/ModuleRegistry.h"
#include "modules/physical/GrainCloud.h"

#include <vector>

using namespace brimvale;
using namespace brimvale::physical;

namespace
{
// Indexes the parameters in the order makeGranulationInfo pushes them; both have to change
// together.
enum GranulationParam { pGrains, pSize, pPosition, pSpray, pWindow, pPitch, pPitchDisp, pStereo, pDryWet };
constexpr int numSlots = 24;

ModuleInfo makeGranulationInfo()
{
    ModuleInfo info;
    info.id = "fx.granulation";
    info.name = "Granulation";
    info.category = effects;
    info.sortOrder = 25;
    info.description =
        "Live granular effect: continuously records the incoming audio into a rolling buffer and blends a cloud of "
        "Hann-windowed grains, read back from that buffer, in with the dry signal. Adapted from the Sample Granulator "
        "Module, but as a live-input mode.";
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    auto& p = info.params;
    p.push_back (ParamInfo ("grains", "Grains", 1.0f, 32.0f, 8.0f, 0, {}, false, 1.0f));
    p.push_back (ParamInfo ("size", "Size", 5.0f, 500.0f, 80.0f, 0, "ms", true));
    p.push_back (ParamInfo ("position", "Position", 0.0f, 100.0f, 0.0f, 0, "%"));
    p.push_back (ParamInfo ("spray", "Spray", 0.0f, 100.0f, 10.0f, 0, "%"));
    p.push_back (ParamInfo ("window", "Window", 0.05f, 5.0f, 1.0f, 1, "s", true));
    p.push_back (ParamInfo ("pitch", "Pitch", -24.0f, 24.0f, 0.0f, 1, "st"));
    p.push_back (ParamInfo ("pitchDisp", "Pitch Disp", 0.0f, 100.0f, 0.0f, 1, "%"));
    p.push_back (ParamInfo ("stereo", "Stereo", 0.0f, 100.0f, 30.0f, 1, "%"));
    p.push_back (ParamInfo ("dryWet", "Dry/Wet", 0.0f, 100.0f, 50.0f, 1, "%"));
    return info;
}
} // namespace

class GranulationModule : public SynthModule
{
public:
    GranulationModule() { random.setSeedRandomly(); }

    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        // Five seconds is also the longest Window, so the window's oldest frame is still in the
        // ring.
        const size_t length = (size_t) juce::jmax ((int) (5.0 * newSampleRate), 1024);
        bufferL.assign (length, 0.0f);
        bufferR.assign (length, 0.0f);
        clearGrains();
    }

    void reset() override
    {
        std::fill (bufferL.begin(), bufferL.end(), 0.0f);
        std::fill (bufferR.begin(), bufferR.end(), 0.0f);
        clearGrains();
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        const auto length = (juce::int64) bufferL.size();
        // Before prepare the ring is empty, and the modulo below would divide by zero.
        if (length < 8)
        {
            out[0] = in[0];
            return;
        }
        const size_t slot = (size_t) (writeCount % length);
        bufferL[slot] = in[0].left;
        bufferR[slot] = in[0].right;
        ++writeCount;

        const int d = juce::jlimit (1, numSlots, (int) getParamValue (pGrains));
        const int grainLen = juce::jmax ((int) (getParamValue (pSize) * 0.001 * sampleRate), 8);
        // A Window shorter than a grain is stretched to hold one, plus two frames of slack.
        const auto window = juce::jmax ((juce::int64) (juce::jlimit (0.05f, 5.0f, getParamValue (pWindow)) * sampleRate),
                                        (juce::int64) grainLen + 2);
        // Soon after a clear, less than a window has been recorded, and grains must stay within
        // what exists.
        const auto usable = juce::jmin (writeCount, window);
        const auto windowStart = writeCount - usable;

        countdown -= 1.0;
        if (countdown <= 0.0 && usable > grainLen + 2)
        {
            // Adding to the countdown keeps its fraction, so spacings that aren't whole average
            // out. Grains of 3840 samples at a density of 8 start 480 apart; at 7 they average
            // 548.57.
            countdown += juce::jmax ((double) grainLen / d, 1.0);
            for (auto& g : grains)
            {
                if (g.active)
                    continue;
                const double centre = grainCentre (getParamValue (pPosition), getParamValue (pSpray), random.nextFloat());
                // A centre of 0 is the window's oldest frame and 1 lies two frames short of its
                // end, which leaves a neighbour for interpolation.
                g.position = (double) (usable - 2) * centre + (double) windowStart;
                g.length = grainLen;
                g.age = 0;
                g.active = true;
                g.step = dispersedStep (getParamValue (pPitch), getParamValue (pPitchDisp), random.nextFloat());
                g.place (getParamValue (pStereo), random.nextFloat());
                break;
            }
        }

        float sumL = 0.0f, sumR = 0.0f;
        for (auto& g : grains)
        {
            if (! g.active)
                continue;
            // A grain also ends early if it is pitched down so far that the moving window start
            // overtakes it, or up so far that it catches the newest frame. The - 1 keeps frame k +
            // 1 a recorded one.
            if (g.age >= g.length || g.position < (double) windowStart || g.position >= (double) (writeCount - 1))
            {
                g.idle();
                continue;
            }
            // Hann window: zero at age 0, a half at a quarter of the length and 1 in the middle,
            // so grains start and fade without a click.
            const float w = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) g.age / (float) g.length);
            const auto k = (juce::int64) g.position;
            const float f = (float) (g.position - (double) k);
            const size_t a = (size_t) (k % length), b = (size_t) ((k + 1) % length);
            sumL += (bufferL[a] + (bufferL[b] - bufferL[a]) * f) * w * g.left;
            sumR += (bufferR[a] + (bufferR[b] - bufferR[a]) * f) * w * g.right;
            g.position += g.step;
            ++g.age;
        }

        const float wet = getParamValue (pDryWet) * 0.01f;
        // The power of unrelated grains adds up, so their sum grows with the square root of the
        // density: 4 grains are scaled by 0.5.
        const float norm = 1.0f / std::sqrt ((float) d);
        out[0].left = norm * sumL * wet + (1.0f - wet) * in[0].left;
        out[0].right = norm * sumR * wet + (1.0f - wet) * in[0].right;
    }

private:
    void clearGrains() noexcept
    {
        // With the count back at 0, grains can't reach audio recorded before the clear. They are
        // idled too, since their positions belong to the old count.
        writeCount = 0;
        countdown = 0.0;
        for (auto& g : grains)
            g.idle();
    }

    std::vector<float> bufferL, bufferR;
    juce::int64 writeCount = 0;
    double countdown = 0.0;
    Grain grains[numSlots];
    juce::Random random;
};

BRIMVALE_REGISTER_MODULE (GranulationModule, makeGranulationInfo)
