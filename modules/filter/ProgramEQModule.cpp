/*
 * Runs stereo audio through four biquads in double precision, a biased tanh stage, a DC blocker
 * and an output gain. beginBlock redesigns the biquads when a parameter that shapes them has
 * changed, and processFrame applies that one shared set to the filter state of a voice or of the
 * global chain. getFilterResponse makes its own design from the knob values, so drawing the curve
 * leaves the coefficients in use alone.
 */
#include "engine/ModuleRegistry.h"
#include "modules/filter/FilterMath.h"

namespace brimvale
{
using namespace filtermath;

namespace
{
// The order must match the push_back order in makeProgramEQInfo. The first eight entries are also
// the ones that shape the biquads: beginBlock copies indices 0 to 7 and designProgramEq reads them
// by these names, so Output and EQ have to stay last.
enum Param
{
    pLowFreq,
    pLowBoost,
    pLowAtten,
    pHighFreq,
    pHighBoost,
    pBandwidth,
    pAttFreq,
    pHighAtten,
    pOutput,
    pEq
};

// The tables follow the option lists of their choice parameters entry by entry: Low Freq index 2
// reads "60 Hz" and picks 60.0 here.
constexpr double lowFrequencies[] = { 20.0, 30.0, 60.0, 100.0 };
constexpr double bellFrequencies[] = { 3000.0, 4000.0, 5000.0, 8000.0, 10000.0, 12000.0, 16000.0 };
constexpr double attenFrequencies[] = { 5000.0, 10000.0, 20000.0 };

// What the biased tanh gives for silence. processFrame subtracts it, so zero input yields zero
// output.
const double tubeOffset = std::tanh (0.04);
// The slope of tanh at the bias point, about 0.9984: the gain of the tube stage for very small
// signals, which the drawn curve uses in place of the nonlinearity.
const double tubeSmallSignalGain = 1.0 - tubeOffset * tubeOffset;

// One record for each voice and a last one for the global chain, so the two ways of running do not
// share filter state.
constexpr int numRecords = maxVoices + 1;
constexpr int globalRecord = maxVoices;

using Section = BiquadCoefficients<double>;

// The table length is deduced from the array, and the rounded index is limited to it, so a choice
// past the end picks the last entry.
template <size_t n>
double pick (const double (&table)[n], float choice) noexcept
{
    return table[(size_t) juce::jlimit (0, (int) n - 1, (int) std::round (choice))];
}
} // namespace

// Shelving biquad with gainDb at the shelf end, half of it in dB at the corner, and unity at the
// other end. At 0 dB numerator and denominator are equal, so the section passes its input
// unchanged.
static Section designProgramShelf (bool high, double frequency, double gainDb, double q, double sampleRate)
{
    // The square root of the linear gain, hence 40 and not 20: the coefficients below reach a * a
    // on the shelf.
    const double a = std::pow (10.0, gainDb / 40.0);
    // Keeps the corner below half the sample rate, where the design would break down. At 44.1 kHz
    // the 20 kHz shelf moves to 19845 Hz.
    const double f = frequency < 5.0 ? 5.0 : std::min (frequency, 0.45 * sampleRate);
    const double w0 = 2.0 * pi * f / sampleRate;
    const double c = std::cos (w0);
    const double alpha = std::sin (w0) / (2.0 * q);
    const double s = 2.0 * std::sqrt (a) * alpha;
    double b0, b1, b2, a0, a1, a2;
    if (! high)
    {
        b0 = a * ((a + 1) - (a - 1) * c + s);
        b1 = 2 * a * ((a - 1) - (a + 1) * c);
        b2 = a * ((a + 1) - (a - 1) * c - s);
        a0 = (a + 1) + (a - 1) * c + s;
        a1 = -2 * ((a - 1) + (a + 1) * c);
        a2 = (a + 1) + (a - 1) * c - s;
    }
    else
    {
        b0 = a * ((a + 1) + (a - 1) * c + s);
        b1 = -2 * a * ((a - 1) + (a + 1) * c);
        b2 = a * ((a + 1) + (a - 1) * c - s);
        a0 = (a + 1) - (a - 1) * c + s;
        a1 = 2 * ((a - 1) - (a + 1) * c);
        a2 = (a + 1) - (a - 1) * c - s;
    }
    // Dividing by a0 makes the leading denominator coefficient 1, which is why only five values
    // are stored.
    return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
}

// The low boost and cut have different corners and Q, so they do not cancel: with 60 Hz selected
// they sit at 72 Hz and 42 Hz. v holds the parameters in Param order, up to pHighAtten.
static std::array<Section, 4> designProgramEq (const float* v, double sampleRate)
{
    auto amount = [] (float x) { return (double) juce::jlimit (0.0f, 10.0f, x); };
    const double low = pick (lowFrequencies, v[pLowFreq]);

    std::array<Section, 4> s;
    s[0] = designProgramShelf (false, 1.2 * low, amount (v[pLowBoost]) * 13.5 / 10.0, 1.2, sampleRate);
    s[1] = designProgramShelf (false, 0.7 * low, -amount (v[pLowAtten]) * 17.5 / 10.0, 0.4, sampleRate);

    const double f = juce::jlimit (5.0, 0.45 * sampleRate, pick (bellFrequencies, v[pHighFreq]));
    const double a = std::pow (10.0, (amount (v[pHighBoost]) * 18.0 / 10.0) / 40.0);
    // Bandwidth runs from sharp to broad: 0 gives Q 2.5, 5 gives 1.0 and 10 gives 0.4.
    const double q = 2.5 * std::pow (0.16, amount (v[pBandwidth]) / 10.0);
    const double w0 = 2.0 * pi * f / sampleRate;
    const double alpha = std::sin (w0) / (2.0 * q);
    const double d = 1.0 + alpha / a;
    s[2] = { (1.0 + alpha * a) / d, -2.0 * std::cos (w0) / d, (1.0 - alpha * a) / d, -2.0 * std::cos (w0) / d,
             (1.0 - alpha / a) / d };

    s[3] = designProgramShelf (true, pick (attenFrequencies, v[pAttFreq]), -amount (v[pHighAtten]) * 16.0 / 10.0, 0.7,
                               sampleRate);
    return s;
}

static ModuleInfo makeProgramEQInfo()
{
    ModuleInfo m;
    m.id = "filter.programeq";
    m.name = "Tube Program EQ";
    m.description =
        "A passive tube program EQ with its famous low-end trick: Boost and Atten at the same low frequency (20, "
        "30, 60, 100 Hz) do not cancel - the very lows rise with a bump around it and a dip opens right above "
        "(deep bass, the mud taken out). Up top a boost bell (3 to 16 kHz, Bandwidth sharp to broad) and an "
        "attenuation shelf (5, 10, 20 kHz). Then a tube make-up stage and Output. Its curve (Graph) is worked "
        "out from the filters it runs.";
    m.category = filters;
    m.sortOrder = 24;
    m.columnTitles[0] = "Low";
    m.columnTitles[1] = "High";
    m.columnTitles[2] = "High Atten & Out";
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };

    auto choice = [] (const char* id, const char* name, juce::StringArray options, int def, int row) {
        auto p = ParamInfo::makeChoice (id, name, options, def, row, 1);
        p.modulatable = false;
        return p;
    };
    auto& p = m.params;
    p.push_back (choice ("lowFreq", "Low Freq", { "20 Hz", "30 Hz", "60 Hz", "100 Hz" }, 2, 0));
    p.push_back (ParamInfo ("lowBoost", "Boost", 0.0f, 10.0f, 0.0f, 0));
    p.push_back (ParamInfo ("lowAtten", "Atten", 0.0f, 10.0f, 0.0f, 0));
    p.push_back (
        choice ("highFreq", "High Freq", { "3 kHz", "4 kHz", "5 kHz", "8 kHz", "10 kHz", "12 kHz", "16 kHz" }, 5, 1));
    p.push_back (ParamInfo ("highBoost", "Boost", 0.0f, 10.0f, 0.0f, 1));
    p.push_back (ParamInfo ("bandwidth", "Bandwidth", 0.0f, 10.0f, 5.0f, 1));
    p.push_back (choice ("attFreq", "Atten Sel", { "5 kHz", "10 kHz", "20 kHz" }, 1, 2));
    p.push_back (ParamInfo ("highAtten", "Atten", 0.0f, 10.0f, 0.0f, 2));
    p.push_back (ParamInfo ("output", "Output", -12.0f, 12.0f, 0.0f, 2, "dB"));
    p.push_back (choice ("eq", "EQ", { "In", "Out" }, 0, 2));
    return m;
}

namespace
{
class ProgramEQModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        fingerprint = -1.0;
        // Puts the corner of the DC blocker near 5 Hz at any usual rate; at 48 kHz the coefficient
        // is about 0.99935.
        dcCoefficient = 1.0 - 10.0 * pi / newSampleRate;
        reset();
    }

    void reset() override
    {
        for (auto& r : records)
            r = {};
    }

    void resetVoice (int voice) override
    {
        if (voice >= 0 && voice < maxVoices)
            records[(size_t) voice] = {};
    }

    void beginBlock() override
    {
        if (getNumParams() < 10)
            return;
        float values[8];
        double fp = sampleRate;
        // Folds the sample rate and eight values into one number. The factor makes the position
        // count, so two knobs exchanging values still change the result.
        for (int i = 0; i < 8; ++i)
        {
            values[i] = getParamValue (i);
            fp = values[i] + fp * 1.000173;
        }
        // Written as a negated equality so that a NaN also counts as a change.
        if (! (fp == fingerprint))
        {
            fingerprint = fp;
            sections = designProgramEq (values, sampleRate);
        }
    }

    int getVoiceMode() const override { return 2; }

    void process (const StereoFrame* in, StereoFrame* out) override { processFrame (records[globalRecord], in, out); }

    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override
    {
        processFrame (records[(size_t) voice], in, out);
    }

    int getExtraContentWidth() const override { return 420; }

    bool getFilterResponse (const float* frequencies, float* levels, int count) override
    {
        if (knobs.size() < 10)
            return false;
        const auto s = designProgramEq (knobs.data(), sampleRate);
        // The tanh stage has no single frequency response, so the curve shows it at small signal
        // level: Output at 0 dB gives 0.9984.
        const double g = std::pow (10.0, knobs[pOutput] / 20.0) * tubeSmallSignalGain;
        const bool eqIn = knobs[pEq] < 0.5f;
        for (int i = 0; i < count; ++i)
        {
            const double w = 2.0 * pi * frequencies[i] / sampleRate;
            const Complex z1 = std::polar (1.0, -w);
            // The DC blocker of processFrame as a transfer function, with z1 a delay of one
            // sample; it is zero at 0 Hz.
            Complex h = g * (1.0 - z1) / (1.0 - dcCoefficient * z1);
            if (eqIn)
                for (auto& section : s)
                    h *= section.response (w);
            levels[i] = levelDb (std::abs (h));
        }
        return true;
    }

private:
    struct Channel
    {
        BiquadState<double> sections[4];
        double tubePrev = 0.0, dcPrev = 0.0;
    };

    struct Record
    {
        Channel channels[2];
    };

    void processFrame (Record& r, const StereoFrame* in, StereoFrame* out) noexcept
    {
        const bool eqIn = getParamValue (pEq) < 0.5f;
        const double gain = std::pow (10.0, getParamValue (pOutput) / 20.0);
        float result[2];
        for (int c = 0; c < 2; ++c)
        {
            auto& ch = r.channels[c];
            double x = c == 0 ? in[0].left : in[0].right;
            if (eqIn)
                for (int i = 0; i < 4; ++i)
                    x = ch.sections[i].process (sections[(size_t) i], x);

            // The offset bends the two halves of the wave differently. Scaling by 0.6 before and
            // after keeps quiet signals near unity gain.
            const double t = (std::tanh (0.6 * x + 0.04) - tubeOffset) / 0.6;
            const double y = dcCoefficient * ch.dcPrev + (t - ch.tubePrev);
            ch.tubePrev = t;
            ch.dcPrev = std::isfinite (y) ? y : 0.0;

            // tanh turns an infinite x into a finite value, so the test on y would miss it.
            // Clearing the whole record also frees both channels' biquads of bad state, and the
            // line below then reads a zero dcPrev.
            if (! std::isfinite (x))
                r = {};
            result[c] = (float) (gain * r.channels[c].dcPrev);
        }
        out[0] = { result[0], result[1] };
    }

    std::array<Section, 4> sections {};
    double fingerprint = -1.0;
    double dcCoefficient = 0.9993;
    std::array<Record, numRecords> records {};
};

} // namespace

BRIMVALE_REGISTER_MODULE (ProgramEQModule, makeProgramEQInfo)

} // namespace brimvale
