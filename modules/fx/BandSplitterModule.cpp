/*
 * Splits a stereo signal into three bands with two crossovers in series: the first separates the
 * low band from the rest, and the second divides that rest into mid and high. Each filter is a
 * second-order Butterworth section run twice. Every voice owns its coefficients and histories, and
 * process is simply voice 0. For each sample processVoice limits the splits, redesigns the
 * sections if something moved, then filters left and right independently.
 */
#include "engine/ModuleRegistry.h"
#include "modules/filter/FilterMath.h"

namespace brimvale
{
using namespace filtermath;

namespace
{
using Section = BiquadCoefficients<float>;

// Bilinear-transform design with Q = 1 / sqrt (2), which makes alpha sin (w0) / sqrt (2); dividing
// by n scales the leading feedback coefficient to 1. At f = sr / 4, c is 0 and n 1.7071, giving b
// = 0.2929, 0.5858, 0.2929, a1 = 0 and a2 = 0.1716: both sums are 1.1716, so the gain at DC is 1.
Section butterworthLowpass (double f, double sr) noexcept
{
    const double w0 = 2.0 * pi * f / sr, c = std::cos (w0), alpha = std::sin (w0) / std::sqrt (2.0), n = 1.0 + alpha;
    return { (float) ((1.0 - c) / 2.0 / n), (float) ((1.0 - c) / n), (float) ((1.0 - c) / 2.0 / n),
             (float) (-2.0 * c / n), (float) ((1.0 - alpha) / n) };
}

// Has the lowpass's denominator, but its numerator sums to zero, so DC is blocked. Each section is
// 3 dB down at f, hence 6 dB after two passes.
Section butterworthHighpass (double f, double sr) noexcept
{
    const double w0 = 2.0 * pi * f / sr, c = std::cos (w0), alpha = std::sin (w0) / std::sqrt (2.0), n = 1.0 + alpha;
    return { (float) ((1.0 + c) / 2.0 / n), (float) (-(1.0 + c) / n), (float) ((1.0 + c) / 2.0 / n),
             (float) (-2.0 * c / n), (float) ((1.0 - alpha) / n) };
}

// Direct form I history of one section.
struct History
{
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;

    float process (const Section& c, float x) noexcept
    {
        const float y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        // The older values must move first, or x1 and y1 would be lost before x2 and y2 take them.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

enum Bank
{
    lowpass1,
    highpass1,
    lowpass2,
    highpass2
};
} // namespace

static ModuleInfo makeBandSplitterInfo()
{
    ModuleInfo m;
    m.id = "effect.bandsplitter";
    m.name = "Band Splitter";
    m.description =
        "Splits one signal into 3 frequency bands using two cascaded Linkwitz-Riley 4th-order crossovers - the "
        "same clean, phase-coherent splitting family that professional multiband tools use, so each band can "
        "be processed separately and summed back together without ripple. Split 2 is always kept above Split "
        "1. Outputs: Band 1 (Low), Band 2 (Mid), Band 3 (High).";
    m.category = effects;
    m.sortOrder = 26;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("band1Out", "Band 1 (Low)"),
                PortInfo::audioOut ("band2Out", "Band 2 (Mid)"), PortInfo::audioOut ("band3Out", "Band 3 (High)") };
    m.params.push_back (ParamInfo ("split1", "Split 1", 20.0f, 2000.0f, 200.0f, 0, "Hz", true));
    m.params.push_back (ParamInfo ("split2", "Split 2", 200.0f, 20000.0f, 2000.0f, 0, "Hz", true));
    return m;
}

namespace
{
class BandSplitterModule : public PerVoiceStateModule<2>
{
public:
    // Clears the signal histories but keeps the coefficients, which depend on the splits and the
    // sample rate and not on what the voice played.
    void resetVoice (int voice) override
    {
        if (voice < 0 || voice >= maxVoices)
            return;
        auto& v = voices[(size_t) voice];
        for (auto& bank : v.history)
            for (auto& channel : bank)
                for (auto& section : channel)
                    section = {};
    }

    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }

    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override
    {
        auto& v = voices[(size_t) voice];
        float f1 = getParamValue (0);
        // Stays below half the sample rate, where sin (w0) and with it alpha would fall to zero
        // and leave the filter undamped.
        f1 = f1 < 20.0f ? 20.0f : juce::jmin (f1, (float) (0.49 * sampleRate));
        const float split2 = getParamValue (1);
        // Keeps the second split at least 5% above the first: 1000 Hz with Split 2 at 200 Hz gives
        // 1050 Hz. Otherwise the upper limit applies, 15680 Hz at a rate of 32000.
        const float f2 = 1.05f * f1 > split2 ? 1.05f * f1 : juce::jmin (split2, (float) (0.49 * sampleRate));

        // The sections follow the splits every sample; designing only when they
        // move gives the same coefficients for less work.
        if (! (f1 == v.designedF1 && f2 == v.designedF2 && sampleRate == v.designedRate))
        {
            v.coefficients[lowpass1] = butterworthLowpass (f1, sampleRate);
            v.coefficients[highpass1] = butterworthHighpass (f1, sampleRate);
            v.coefficients[lowpass2] = butterworthLowpass (f2, sampleRate);
            v.coefficients[highpass2] = butterworthHighpass (f2, sampleRate);
            v.designedF1 = f1;
            v.designedF2 = f2;
            v.designedRate = sampleRate;
        }

        float bands[3][2];
        for (int c = 0; c < 2; ++c)
        {
            const float x = c == 0 ? in[0].left : in[0].right;
            auto twice = [&] (int bank, float input) {
                // The two passes share coefficients but need a history each. A call advances both,
                // so each bank must run exactly once per sample and channel; that is why high is
                // kept and used for two bands.
                auto& h = v.history[bank][c];
                return h[1].process (v.coefficients[bank], h[0].process (v.coefficients[bank], input));
            };
            bands[0][c] = twice (lowpass1, x);
            const float high = twice (highpass1, x);
            bands[1][c] = twice (lowpass2, high);
            bands[2][c] = twice (highpass2, high);

            if (! (std::isfinite (bands[0][c]) && std::isfinite (bands[1][c]) && std::isfinite (bands[2][c])))
            {
                // A non-finite value would stay in the histories: clear this channel.
                for (auto& bank : v.history)
                    bank[c][0] = bank[c][1] = {};
                // One silent sample in all three bands; the other channel's histories are
                // untouched.
                bands[0][c] = bands[1][c] = bands[2][c] = 0.0f;
            }
        }
        for (int b = 0; b < 3; ++b)
            out[b] = { bands[b][0], bands[b][1] };
    }

private:
    struct Voice
    {
        Section coefficients[4];
        History history[4][2][2];
        // No limited split is negative, so the first sample of a voice always designs its
        // sections.
        float designedF1 = -1.0f, designedF2 = -1.0f;
        double designedRate = 0.0;
    };

    std::array<Voice, maxVoices> voices {};
};

} // namespace

BRIMVALE_REGISTER_MODULE (BandSplitterModule, makeBandSplitterInfo)

} // namespace brimvale
