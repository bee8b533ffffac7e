/*
 * Measures the level of one signal in up to 32 frequency bands and uses each level as the gain of
 * the matching band of another signal. Layout settings travel in two steps: setParameter raises a
 * flag, and beginBlock checks it, compares the modulated values and recomputes the filter
 * coefficients. process then runs the modulator bank and the two carrier banks sample by sample,
 * reading attack, release, tilt and level directly. Filter memories and envelopes live on between
 * samples and across a rebuild with the same band count.
 */
#include "hosted/wavelorn/modules/ModuleSupport.h"

#include <atomic>

namespace brvl_wavelorn
{
using namespace modulesupport;

// "fx.voxmire": a channel vocoder whose modulator and carrier banks are laid
// out independently. The banks are rebuilt at a block boundary when a layout
// setting changed, keeping the filter states unless the band count changed.
class VocoderModule : public SynthModule
{
public:
    static constexpr int maxBands = 32;

    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        // The coefficients depend on the sample rate, but they are only marked stale here; the
        // next beginBlock computes them.
        dirty.store (true);
        reset();
    }

    // Clears the filter memories and envelopes but keeps the coefficients, so process can call it
    // in mid-block and carry on with the next sample.
    void reset() override
    {
        for (auto* bank : { &modBank, &carrierLeft, &carrierRight })
            for (auto& band : *bank)
                for (auto& s : band)
                    s.z1 = s.z2 = 0.0f;
        for (auto& e : envelope)
            e = 0.0f;
    }

    int setParameter (const juce::String& id, float value) override
    {
        for (auto* layoutId : layoutIds)
            if (id == layoutId)
            {
                const int i = getParameterIndex (id);
                // Compared before the base class is given the value, so that the old one is still
                // there to compare with. Setting the same value again causes no rebuild.
                if (i >= 0 && getValue (i) != value)
                    dirty.store (true);
            }
        return SynthModule::setParameter (id, value);
    }

    void beginBlock() override
    {
        cacheIndices();
        float now[7];
        bool differs = false;
        for (int i = 0; i < 7; ++i)
        {
            now[i] = getModulated (layout[i]);
            // Modulated values are compared, so modulation of a layout setting also causes a
            // rebuild although setParameter was not called.
            differs = differs || now[i] != layoutCache[i];
        }
        // The exchange stands first so that it runs every time; behind the other test it could be
        // skipped, and the flag would force a second rebuild. Reading and clearing in one step
        // also keeps a change that arrives during the rebuild marked for the next block.
        if (! dirty.exchange (false) && ! differs)
            return;
        for (int i = 0; i < 7; ++i)
            layoutCache[i] = now[i];
        static const int counts[3] = { 8, 16, 32 };
        bandCount = counts[juce::jlimit (0, 2, (int) now[0])];
        layOut (modBank, now[2], now[4], std::max (now[6], 0.2f), nullptr);
        // Both carrier banks get the same coefficients and differ only in their memories, so one
        // of them is enough to record the band frequencies.
        layOut (carrierLeft, now[1], now[3], std::max (now[5], 0.2f), bandFrequency);
        layOut (carrierRight, now[1], now[3], std::max (now[5], 0.2f), nullptr);
        // With another band count the same index stands for another band, so old memories and
        // envelopes no longer fit. The initial -1 makes the first layout count as a change.
        if (bandCount != appliedBandCount)
        {
            appliedBandCount = bandCount;
            reset();
        }
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        cacheIndices();
        const float m = (finiteOrZero (in[1].left) + finiteOrZero (in[1].right)) * 0.5f;
        // ka is the share of the old envelope kept per sample. An attack of 3 ms at 48 kHz is 144
        // samples, so ka is about 0.993. The lower bound keeps the divisor above zero.
        const float ka = (float) std::exp (-1.0 / (std::max (getModulated (iAttack), 0.1f) * 0.001 * sampleRate));
        const float kr = (float) std::exp (-1.0 / (std::max (getModulated (iRelease), 1.0f) * 0.001 * sampleRate));
        const float tilt = getModulated (iBright) * 0.01f * 12.0f;
        const float cl = finiteOrZero (in[0].left), cr = finiteOrZero (in[0].right);
        float sumL = 0.0f, sumR = 0.0f;
        for (int i = 0; i < bandCount; ++i)
        {
            const float e = std::abs (run (modBank[i], m));
            // The attack rate applies while the level is above the envelope, the release rate
            // otherwise.
            envelope[i] += (e - envelope[i]) * (envelope[i] < e ? 1.0f - ka : 1.0f - kr);
            // The tilt rises evenly in dB from 0 at the lowest band to its full value at the
            // highest. Bright 40 gives 4.8 dB, so the top band is multiplied by about 1.74.
            // bandCount is at least 8, so the divisor is never 0.
            const float gain = std::pow (10.0f, tilt * (float) i / (float) (bandCount - 1) / 20.0f);
            sumL += gain * envelope[i] * run (carrierLeft[i], cl);
            sumR += gain * envelope[i] * run (carrierRight[i], cr);
        }
        if (! std::isfinite (sumL) || ! std::isfinite (sumR))
        {
            // A non-finite value would stay in the recursive filters, so all memories are cleared
            // and this sample is silent.
            reset();
            sumL = sumR = 0.0f;
        }
        const float level = getModulated (iLevel);
        // tanh holds the sum of the bands within -1 to 1 however many of them are loud at once.
        out[0] = { std::tanh (2.0f * level * sumL), std::tanh (2.0f * level * sumR) };
    }

    int getBandCount() const noexcept { return bandCount; }
    // Entries from bandCount upward are not part of the current layout and may be left from a
    // larger one.
    float getBandFrequency (int i) const noexcept { return bandFrequency[i]; }

private:
    struct Stage
    {
        float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
    };
    using Band = Stage[2];
    using Bank = Band[maxBands];

    // Passes the sample through both stages in series. z1 must be updated before z2, because it
    // needs the z2 of the previous sample.
    static float run (Band& band, float x) noexcept
    {
        for (auto& s : band)
        {
            const float y = s.b0 * x + s.z1;
            s.z1 = s.b1 * x - s.a1 * y + s.z2;
            s.z2 = s.b2 * x - s.a2 * y;
            x = y;
        }
        return x;
    }

    // Spaces the bands by a constant ratio between centre / d and centre * d. A centre of 850 Hz
    // and a spread of 60 give d = 5.1, so the bands run from about 167 to 4335 Hz; with 16 of them
    // each lies about 1.24 times above the last.
    void layOut (Bank& bank, float centre, float spread, float quality, float* frequencies) noexcept
    {
        const int n = bandCount;
        const double d = juce::jlimit (1.2, 12.0, 1.5 + 0.06 * spread);
        const double lowest = juce::jlimit (40.0, 4000.0, centre / d);
        const double highest = centre * d < 200.0 ? 200.0 : std::min (centre * d, 0.45 * sampleRate);
        const double r = std::pow (highest / lowest, 1.0 / (n - 1));
        // The width of a band relative to its centre when its edges lie half a step to either
        // side. Its inverse is the Q at which neighbouring stages meet, so quality = 1 joins them
        // and higher values leave gaps.
        const double k = std::sqrt (r) - 1.0 / std::sqrt (r);
        const double qb = std::max (quality / k, 0.05);
        for (int i = 0; i < n; ++i)
        {
            const double f = lowest * std::pow (r, i);
            if (frequencies != nullptr)
                frequencies[i] = (float) f;
            const double w = 2.0 * pi * juce::jlimit (20.0, 0.49 * sampleRate, f) / sampleRate;
            const double alpha = std::sin (w) / (2.0 * qb);
            const double a0 = 1.0 + alpha;
            // Both stages get the same band-pass with unit gain at its centre. Only coefficients
            // are written; z1 and z2 stay, so sound continues through a rebuild.
            for (auto& s : bank[i])
            {
                s.b0 = (float) (alpha / a0);
                s.b1 = 0.0f;
                s.b2 = (float) (-alpha / a0);
                s.a1 = (float) (-2.0 * std::cos (w) / a0);
                s.a2 = (float) ((1.0 - alpha) / a0);
            }
        }
    }

    void cacheIndices() noexcept
    {
        if (iAttack >= 0)
            return;
        for (int i = 0; i < 7; ++i)
            layout[i] = getParameterIndex (layoutIds[i]);
        iAttack = getParameterIndex ("attack");
        iRelease = getParameterIndex ("release");
        iBright = getParameterIndex ("bright");
        iLevel = getParameterIndex ("level");
    }

    // beginBlock addresses these by position: 1, 3 and 5 lay out the carrier, 2, 4 and 6 the
    // modulator. A new order here needs the same change there.
    static constexpr const char* layoutIds[7] = { "bands",     "carrierCentre", "modCentre", "carrierSpread",
                                                  "modSpread", "carrierQ",      "modQ" };
    std::atomic<bool> dirty { true };
    int appliedBandCount = -1;
    float layoutCache[7] = { -1, -1, -1, -1, -1, -1, -1 };
    int bandCount = 16;
    float bandFrequency[maxBands] = {};
    Bank modBank {}, carrierLeft {}, carrierRight {};
    float envelope[maxBands] = {};
    int layout[7] = {};
    int iAttack = -1, iRelease = -1, iBright = -1, iLevel = -1;
};

namespace
{
ModuleInfo makeVocoderInfo()
{
    auto m =
        describe ("fx.voxmire", "Vocoder", 3, 15,
                  "The Mod In signal's per-band envelope shapes the same bands of the Carrier In signal, in 8, 16 or "
                  "32 bands. Carrier In wants something bright and harmonically rich (a saw Oscillator); Mod In "
                  "wants speech from Audio In, or drums for rhythmic pads. Bright tilts the bands toward the highs "
                  "for intelligibility.");
    m.ports = { audioIn ("carrierIn", "Carrier In"), audioIn ("modIn", "Mod In"), audioOut() };
    m.params = {
        ParamInfo::choice ("bands", "Bands", { "8", "16", "32" }, 1, 0, 1),
        ParamInfo::continuous ("attack", "Attack", 0.1f, 100.0f, 3.0f, 0, "ms", true),
        ParamInfo::continuous ("release", "Release", 1.0f, 500.0f, 40.0f, 0, "ms", true),
        ParamInfo::continuous ("bright", "Bright", 0.0f, 100.0f, 40.0f, 0, "%"),
        ParamInfo::continuous ("level", "Level", 0.0f, 4.0f, 1.0f, 1, {}, true),
        ParamInfo::continuous ("carrierCentre", "Carrier Freq", 100.0f, 5000.0f, 850.0f, 2, "Hz", true),
        ParamInfo::continuous ("modCentre", "Mod Freq", 100.0f, 5000.0f, 850.0f, 2, "Hz", true),
        ParamInfo::continuous ("carrierSpread", "Carrier Spread", 0.0f, 100.0f, 60.0f, 2, "%"),
        ParamInfo::continuous ("modSpread", "Mod Spread", 0.0f, 100.0f, 60.0f, 2, "%"),
        ParamInfo::continuous ("carrierQ", "Carrier Q", 0.2f, 6.0f, 1.0f, 3),
        ParamInfo::continuous ("modQ", "Mod Q", 0.2f, 6.0f, 1.0f, 3),
    };
    return m;
}
} // namespace
} // namespace brvl_wavelorn

BRVL_WAVELORN_REGISTER_MODULE (vocoderRegistered, ::brvl_wavelorn::VocoderModule, ::brvl_wavelorn::makeVocoderInfo)
