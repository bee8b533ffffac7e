/*
 * Delays each frequency bin of a spectral frame by its own number of frames. Each channel has a
 * ring of past frames stored as rows of numBins values; processBins reads an older row, writes the
 * current one and steps the write index once per call. Both depend on the current numBins, so the
 * stored rows and indexes have a meaning only while that count stays the same, and resetBinState
 * clears them together.
 */
#include "engine/ModuleRegistry.h"
#include "modules/spectral/SpectralModuleBase.h"

#include <cmath>
#include <vector>

namespace brimvale
{
namespace
{
enum Param
{
    pMaxTime,
    pFeedback,
    pDryWet
};

// 2100 frames of 257 bins: the ring holds the worst case for every FFT size.
constexpr int ringValues = 539700;
} // namespace

static ModuleInfo makeSpecDelayInfo()
{
    auto m = makeSpectralEffectInfo ("fx.specdelay", "Spectral Delay",
        "Every bin gets its own delay line, set by the drawn curve times: draw a rising line and the highs arrive "
        "after the lows, so chords turn into arpeggios of frequency. Feedback regenerates each bin into its own "
        "delay for shimmer trails.",
                                     22);
    m.params.push_back (ParamInfo ("maxTime", "Max Time", 0.05f, 5.0f, 1.0f, 0, "s", true));
    m.params.push_back (ParamInfo ("feedback", "Feedback", 0.0f, 100.0f, 0.0f, 0, "%"));
    m.params.push_back (makeDryWetParam());
    addSpectralParams (m, 0.0f);
    return m;
}

class SpecDelayModule : public SpectralModuleBase
{
public:
    SpecDelayModule() : SpectralModuleBase (1, 0.0f)
    {
        // Allocated once at the largest size, so processBins never has to allocate.
        for (auto& r : rings)
            r.assign ((size_t) ringValues, {});
    }

    // Ring depth in frames for the current bin count.
    int depthFrames() const noexcept { return juce::jlimit (2, 2100, ringValues / numBins); }

    void processBins (int channel, std::complex<float>* x, const std::complex<float>*) override
    {
        const int depth = depthFrames();
        const int g = writeIndex[channel];
        auto* ring = rings[(size_t) channel].data();
        const float maxTime = getParamValue (pMaxTime);
        // 100 % becomes a gain of 0.9, so repeats fade instead of building up.
        const float feedback = getParamValue (pFeedback) * 0.01f * 0.9f;
        const double framesPerSecond = sampleRate / (double) hopSize;
        for (int i = 0; i < numBins; ++i)
        {
            // With 1 second, a curve value of 0.5, 48000 Hz and a hop of 256, 93.75 rounds down to
            // 93 frames.
            const double frames = std::floor ((double) (maxTime * curve[(size_t) i]) * framesPerSecond);
            auto& slot = ring[(size_t) g * (size_t) numBins + (size_t) i];
            // Below one frame the bin passes undelayed, but it is still stored so that a later,
            // longer delay finds it.
            if (frames < 0.0 || std::min (frames, (double) (depth - 1)) < 1.0)
            {
                slot = x[i];
                continue;
            }
            const int e = (int) std::min (frames, (double) (depth - 1));
            // The delay is at most depth - 1, as a delay of depth would land on the slot being
            // written. Adding depth keeps the index from going negative.
            const auto v = ring[(size_t) ((g + depth - e) % depth) * (size_t) numBins + (size_t) i];
            slot = x[i] + v * feedback;
            x[i] = v;
        }
        writeIndex[channel] = (g + 1) % depth;
    }

    void resetBinState() override
    {
        for (auto& r : rings)
            std::fill (r.begin(), r.end(), std::complex<float>());
        writeIndex[0] = writeIndex[1] = 0;
    }

    float wetAmount() override { return getParamValue (pDryWet) / 100.0f; }
    // The three parameters pushed before addSpectralParams take indexes 0 to 2.
    int firstCurveParam() const override { return 3; }

private:
    std::array<std::vector<std::complex<float>>, 2> rings;
    int writeIndex[2] = {};
};
BRIMVALE_REGISTER_MODULE (SpecDelayModule, makeSpecDelayInfo)
} // namespace brimvale
