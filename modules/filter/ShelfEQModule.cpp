#include "modules/filter/ShelfEQModule.h"
#include "engine/ModuleRegistry.h"

namespace brimvale
{
using namespace filtermath;

const char* const shelfEqParamIds[13] = { "lowMode", "lowFreq", "lowGain", "lowQ", "midMode", "midFreq", "midGain",
                                          "midQ", "highMode", "highFreq", "highGain", "highQ", "output" };

ShelfEqSection designShelfEqSection (ShelfEqType type, double frequency, double gainDb, double q, double sampleRate)
{
    const double a = std::pow (10.0, gainDb / 40.0);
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

    ShelfEqSection section;
    section.b0 = b0 / a0;
    section.b1 = b1 / a0;
    section.b2 = b2 / a0;
    section.a1 = a1 / a0;
    section.a2 = a2 / a0;
    return section;
}

std::array<ShelfEqSection, 3> designShelfEqBands (const float* v, double sampleRate)
{
    return { designShelfEqSection (v[0] > 0.5f ? ShelfEqType::lowCut : ShelfEqType::lowShelf, v[1], v[2], v[3], sampleRate),
             designShelfEqSection (v[4] > 0.5f ? ShelfEqType::notch : ShelfEqType::peak, v[5], v[6], v[7], sampleRate),
             designShelfEqSection (v[8] > 0.5f ? ShelfEqType::highCut : ShelfEqType::highShelf, v[9], v[10], v[11], sampleRate) };
}

static ModuleInfo makeShelfEQInfo()
{
    ModuleInfo m;
    m.id = "filter.shelfeq";
    m.name = "Shelf EQ";
    m.description = "A three-band tone shaper: Low (shelf or low cut), Mid (peak or notch) and High (shelf or high cut), "
                    "each with frequency, gain and Q, plus an output trim. The broad strokes - warmth, body, air - where "
                    "3-Bell EQ is surgical. The curve shows the summed response.";
    m.category = filters;
    m.sortOrder = 13;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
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

class ShelfEQModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        for (auto& v : designedValues)
            v = -12345.0f;
        reset();
    }

    void reset() override
    {
        for (auto& s : state)
            s = {};
        countdown = 0;
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        if (--countdown < 0)
        {
            countdown = 31;
            checkParameters();
        }

        float result[2];
        for (int c = 0; c < 2; ++c)
        {
            double x = c == 0 ? in[0].left : in[0].right;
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
        if (getNumParams() < 13)
            return;
        bool changed = false;
        float values[13];
        for (int i = 0; i < 13; ++i)
        {
            values[i] = getParamValue (i);
            changed = changed || ! (values[i] == designedValues[i]);
        }
        if (changed)
        {
            sections = designShelfEqBands (values, sampleRate);
            std::copy (values, values + 13, designedValues);
        }
        const float output = getParamValue (12);
        outputGain = output > -100.0f ? std::pow (10.0f, output * 0.05f) : 0.0f;
    }

    std::array<ShelfEqSection, 3> sections {};
    std::array<BiquadState<double>, 6> state {};
    float designedValues[13] = {};
    int countdown = 0;
    float outputGain = 1.0f;
};

BRIMVALE_REGISTER_MODULE (ShelfEQModule, makeShelfEQInfo)

} // namespace brimvale
