/*
 * Runs a stereo signal through three filter bands in series and scales the result by an output
 * trim. The same band settings are designed in two forms: biquad coefficients, which give the
 * display its curve, and state-variable sections, which process the audio. Every 32 samples the
 * module compares its parameters with those last designed for and rebuilds the audio sections if
 * one has changed. Both designers clamp frequency and Q alike, so a change to the limits, the mode
 * choice or the formulas of one has to be made in the other too, or curve and sound drift apart.
 */
#include "modules/filter/ShelfEQModule.h"
#include "engine/ModuleRegistry.h"

namespace brimvale
{
using namespace filtermath;

// Indices 0-3 are low, 4-7 mid, 8-11 high and 12 the output. The order must match the one in
// makeShelfEQInfo: the display looks values up by these ids, the audio code by position, and both
// hand them to designers that index by position.
const char* const shelfEqParamIds[13] = { "lowMode",  "lowFreq", "lowGain", "lowQ",     "midMode",
                                          "midFreq",  "midGain", "midQ",    "highMode", "highFreq",
                                          "highGain", "highQ",   "output" };

ShelfEqSection designShelfEqSection (ShelfEqType type, double frequency, double gainDb, double q, double sampleRate)
{
    // The square root of the linear gain, since the shelf and peak formulas reach a * a: +12 dB
    // gives a = 1.995 and a gain of 3.98. The cuts and the notch ignore it.
    const double a = std::pow (10.0, gainDb / 40.0);
    // Staying between 10 Hz and 0.45 of the rate keeps sin(w0) above zero, so alpha is positive
    // and a0 cannot vanish.
    const double f = frequency < 10.0 ? 10.0 : std::min (frequency, 0.45 * sampleRate);
    const double w0 = 2.0 * pi * f / sampleRate;
    const double c = std::cos (w0);
    const double alpha = std::sin (w0) / (2.0 * std::max (q, 0.1));
    const double s = 2.0 * std::sqrt (a) * alpha;

    double b0, b1, b2, a0, a1, a2;
    switch (type)
    {
        case ShelfEqType::lowShelf:
            b0 = a * ((a + 1) - (a - 1) * c + s);
            b1 = 2 * a * ((a - 1) - (a + 1) * c);
            b2 = a * ((a + 1) - (a - 1) * c - s);
            a0 = (a + 1) + (a - 1) * c + s;
            a1 = -2 * ((a - 1) + (a + 1) * c);
            a2 = (a + 1) + (a - 1) * c - s;
            break;
        case ShelfEqType::lowCut:
            b0 = (1 + c) / 2;
            b1 = -(1 + c);
            b2 = (1 + c) / 2;
            a0 = 1 + alpha;
            a1 = -2 * c;
            a2 = 1 - alpha;
            break;
        case ShelfEqType::peak:
            b0 = 1 + alpha * a;
            b1 = -2 * c;
            b2 = 1 - alpha * a;
            a0 = 1 + alpha / a;
            a1 = -2 * c;
            a2 = 1 - alpha / a;
            break;
        case ShelfEqType::notch:
            b0 = 1;
            b1 = -2 * c;
            b2 = 1;
            a0 = 1 + alpha;
            a1 = -2 * c;
            a2 = 1 - alpha;
            break;
        case ShelfEqType::highShelf:
            b0 = a * ((a + 1) + (a - 1) * c + s);
            b1 = -2 * a * ((a - 1) + (a + 1) * c);
            b2 = a * ((a + 1) + (a - 1) * c - s);
            a0 = (a + 1) - (a - 1) * c + s;
            a1 = 2 * ((a - 1) - (a + 1) * c);
            a2 = (a + 1) - (a - 1) * c - s;
            break;
        case ShelfEqType::highCut:
        default:
            b0 = (1 - c) / 2;
            b1 = 1 - c;
            b2 = (1 - c) / 2;
            a0 = 1 + alpha;
            a1 = -2 * c;
            a2 = 1 - alpha;
            break;
    }

    // Scaled so that a0 becomes 1, which is why the section stores just five coefficients.
    ShelfEqSection section;
    section.b0 = b0 / a0;
    section.b1 = b1 / a0;
    section.b2 = b2 / a0;
    section.a1 = a1 / a0;
    section.a2 = a2 / a0;
    return section;
}

// A mode above 0.5 picks the cut or notch, otherwise the shelf or peak. Reads v[0] to v[11]; the
// output trim at v[12] is left to the caller.
std::array<ShelfEqSection, 3> designShelfEqBands (const float* v, double sampleRate)
{
    return { designShelfEqSection (v[0] > 0.5f ? ShelfEqType::lowCut : ShelfEqType::lowShelf, v[1], v[2], v[3],
                                   sampleRate),
             designShelfEqSection (v[4] > 0.5f ? ShelfEqType::notch : ShelfEqType::peak, v[5], v[6], v[7], sampleRate),
             designShelfEqSection (v[8] > 0.5f ? ShelfEqType::highCut : ShelfEqType::highShelf, v[9], v[10], v[11],
                                   sampleRate) };
}

namespace
{
// The same sections as state-variable filters (trapezoidal integrators): the
// cookbook responses exactly, but with memories that stay sane when the
// design steps every 32 samples under fast modulation, where the direct forms
// pump energy into high-Q sections without bound.
struct SvfSection
{
    // The defaults pass the input through: m0 is 1 and the other terms add nothing.
    double a1 = 0.0, a2 = 0.0, a3 = 0.0;
    double m0 = 1.0, m1 = 0.0, m2 = 0.0;
};

struct SvfState
{
    double ic1 = 0.0, ic2 = 0.0;

    // One sample: v1 is the band-pass output, v2 the low-pass, and the result mixes them with the
    // input by m0, m1 and m2. Both outputs must be worked out before either memory is updated,
    // because each reads the old ic1 and ic2.
    double process (const SvfSection& c, double v0) noexcept
    {
        const double v3 = v0 - ic2;
        const double v1 = c.a1 * ic1 + c.a2 * v3;
        const double v2 = ic2 + c.a2 * ic1 + c.a3 * v3;
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        return c.m0 * v0 + c.m1 * v1 + c.m2 * v2;
    }
};

// Finds the integrator gain g, the damping k and the mix that turn one state-variable core into
// each response. At 0 dB the shelves and the peak come out as m0 = 1, m1 = m2 = 0, so the input
// passes unchanged.
SvfSection designSvfSection (ShelfEqType type, double frequency, double gainDb, double q, double sampleRate)
{
    const double a = std::pow (10.0, gainDb / 40.0);
    const double f = frequency < 10.0 ? 10.0 : std::min (frequency, 0.45 * sampleRate);
    // Prewarping puts the analogue corner on the requested frequency. At the upper clamp the
    // tangent is about 6.3, well short of its pole at half the rate.
    const double t = std::tan (pi * f / sampleRate);
    const double invQ = 1.0 / std::max (q, 0.1);

    SvfSection s;
    double g = t, k = invQ;
    switch (type)
    {
        case ShelfEqType::lowShelf:
            // Moving the corner by the square root of a matches the biquad shelf. At DC the
            // low-pass output equals the input, so the gain is m0 + m2 = a * a.
            g = t / std::sqrt (a);
            s.m1 = k * (a - 1.0);
            s.m2 = a * a - 1.0;
            break;
        case ShelfEqType::lowCut:
            // Input minus k times band minus low leaves the high-pass output.
            s.m1 = -k;
            s.m2 = -1.0;
            break;
        case ShelfEqType::peak:
            // The band output peaks at 1 / k, so the centre gain is 1 + (a * a - 1) = a * a,
            // whatever the Q.
            k = invQ / a;
            s.m1 = k * (a * a - 1.0);
            break;
        case ShelfEqType::notch: s.m1 = -k; break;
        case ShelfEqType::highShelf:
            // Mirror of the low shelf: far above the corner m0 = a * a remains, while at DC m0 +
            // m2 = 1.
            g = t * std::sqrt (a);
            s.m0 = a * a;
            s.m1 = k * (1.0 - a) * a;
            s.m2 = 1.0 - a * a;
            break;
        case ShelfEqType::highCut:
        default:
            s.m0 = 0.0;
            s.m2 = 1.0;
            break;
    }
    // With g and k positive the divisor is above 1, so this never divides by zero.
    s.a1 = 1.0 / (1.0 + g * (g + k));
    s.a2 = g * s.a1;
    s.a3 = g * s.a2;
    return s;
}

std::array<SvfSection, 3> designSvfBands (const float* v, double sampleRate)
{
    return { designSvfSection (v[0] > 0.5f ? ShelfEqType::lowCut : ShelfEqType::lowShelf, v[1], v[2], v[3], sampleRate),
             designSvfSection (v[4] > 0.5f ? ShelfEqType::notch : ShelfEqType::peak, v[5], v[6], v[7], sampleRate),
             designSvfSection (v[8] > 0.5f ? ShelfEqType::highCut : ShelfEqType::highShelf, v[9], v[10], v[11],
                               sampleRate) };
}
} // namespace

static ModuleInfo makeShelfEQInfo()
{
    ModuleInfo m;
    m.id = "filter.shelfeq";
    m.name = "Shelf EQ";
    m.description =
        "A three-band tone shaper: Low (shelf or low cut), Mid (peak or notch) and High (shelf or high cut), "
        "each with frequency, gain and Q, plus an output trim. The broad strokes - warmth, body, air - where "
        "3-Bell EQ is surgical. The curve shows the summed response.";
    m.category = filters;
    m.sortOrder = 13;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    // Keep this order in step with shelfEqParamIds, and the mode choices in step with the 0.5
    // tests in the band designers.
    auto& p = m.params;
    p.push_back (ParamInfo::makeChoice ("lowMode", "Low", { "Low Shelf", "Low Cut" }, 0, 0, 2));
    p.push_back (ParamInfo ("lowFreq", "Low Hz", 20.0f, 2000.0f, 120.0f, 0, "Hz", true, 1.0f));
    p.push_back (ParamInfo ("lowGain", "Low dB", -24.0f, 24.0f, 0.0f, 0, "dB"));
    p.push_back (ParamInfo ("lowQ", "Low Q", 0.3f, 4.0f, 0.71f, 0));
    p.push_back (ParamInfo::makeChoice ("midMode", "Mid", { "Peak", "Notch" }, 0, 1, 2));
    p.push_back (ParamInfo ("midFreq", "Mid Hz", 40.0f, 16000.0f, 1000.0f, 1, "Hz", true, 1.0f));
    p.push_back (ParamInfo ("midGain", "Mid dB", -24.0f, 24.0f, 0.0f, 1, "dB"));
    p.push_back (ParamInfo ("midQ", "Mid Q", 0.2f, 16.0f, 0.8f, 1, {}, true));
    p.push_back (ParamInfo::makeChoice ("highMode", "High", { "Hi Shelf", "Hi Cut" }, 0, 2, 2));
    p.push_back (ParamInfo ("highFreq", "High Hz", 500.0f, 20000.0f, 6000.0f, 2, "Hz", true, 1.0f));
    p.push_back (ParamInfo ("highGain", "High dB", -24.0f, 24.0f, 0.0f, 2, "dB"));
    p.push_back (ParamInfo ("highQ", "High Q", 0.3f, 4.0f, 0.71f, 2));
    p.push_back (ParamInfo ("output", "Output", -24.0f, 24.0f, 0.0f, 3, "dB"));
    return m;
}

namespace
{
class ShelfEQModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        // A value outside the parameter ranges, so the next check sees a change and redesigns for
        // the new rate even if no knob moved.
        for (auto& v : designedValues)
            v = -12345.0f;
        reset();
    }

    void reset() override
    {
        for (auto& s : state)
            s = {};
        // Makes the next sample check the parameters at once. The designed sections survive a
        // reset.
        countdown = 0;
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        // Counts 31 down to 0 between checks, so one falls on every 32nd call.
        if (--countdown < 0)
        {
            countdown = 31;
            checkParameters();
        }

        float result[2];
        for (int c = 0; c < 2; ++c)
        {
            double x = c == 0 ? in[0].left : in[0].right;
            // Memories are stored as band * 2 + channel, so the right channel uses 1, 3 and 5.
            // Both channels share the three sections.
            for (int b = 0; b < 3; ++b)
                x = state[(size_t) (b * 2 + c)].process (sections[(size_t) b], x);
            if (! std::isfinite (x))
            {
                // A non-finite value would stay in the sections: clear this channel.
                for (int b = 0; b < 3; ++b)
                    state[(size_t) (b * 2 + c)] = {};
                x = 0.0;
            }
            result[c] = (float) x * outputGain;
        }
        out[0] = { result[0], result[1] };
    }

    std::unique_ptr<juce::Component> createExtraContentComponent() override { return createShelfEQDisplay (*this); }
    int getExtraContentHeight() const override { return 64; }

private:
    void checkParameters() noexcept
    {
        // With too few parameters the sections and gain keep their present values.
        if (getNumParams() < 13)
            return;
        bool changed = false;
        float values[13];
        for (int i = 0; i < 13; ++i)
        {
            values[i] = getParamValue (i);
            // Written as a negated equality so that a NaN also counts as a change.
            changed = changed || ! (values[i] == designedValues[i]);
        }
        if (changed)
        {
            sections = designSvfBands (values, sampleRate);
            std::copy (values, values + 13, designedValues);
        }
        const float output = getParamValue (12);
        // Decibels to linear gain: -6 dB gives about 0.5. Worked out at each check, whether or not
        // the bands were redesigned.
        outputGain = output > -100.0f ? std::pow (10.0f, output * 0.05f) : 0.0f;
    }

    std::array<SvfSection, 3> sections {};
    std::array<SvfState, 6> state {};
    float designedValues[13] = {};
    int countdown = 0;
    float outputGain = 1.0f;
};

} // namespace

BRIMVALE_REGISTER_MODULE (ShelfEQModule, makeShelfEQInfo)

} // namespace brimvale
