#include "modules/filter/BellEQModule.h"
#include "engine/ModuleRegistry.h"
#include "modules/filter/BellEQDisplay.h"

namespace brimvale
{
using namespace filtermath;

juce::String freqParamId (int band) { return "freq" + juce::String (band); }
juce::String gainParamId (int band) { return "gain" + juce::String (band); }
juce::String qParamId (int band) { return "q" + juce::String (band); }

static ModuleInfo makeBellEQInfo()
{
    ModuleInfo m;
    m.id = "filter.belleq";
    m.name = "3-Bell EQ";
    m.description =
        "Three peaking bells over a graphic display: drag a dot for frequency and gain, wheel over it for Q, "
        "and the curve behind them is the real summed response. Unlike the Pitch Lock Filter every knob here "
        "is modulatable - an LFO into a bell frequency is a wah, an ADSR into gain is a dynamic EQ - and a "
        "cable dropped straight onto a dot lands on that bell's frequency.";
    m.category = filters;
    m.sortOrder = 4;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    const float defaultFrequencies[] = { 120.0f, 1000.0f, 6000.0f };
    for (int n = 0; n < BellEQModule::numBands; ++n)
    {
        const juce::String number (n + 1);
        m.params.push_back (
            ParamInfo (freqParamId (n), "Freq " + number, 20.0f, 20000.0f, defaultFrequencies[n], n, "Hz", true));
        m.params.push_back (ParamInfo (gainParamId (n), "Gain " + number, -24.0f, 24.0f, 0.0f, n, "dB"));
        m.params.push_back (ParamInfo (qParamId (n), "Q " + number, 0.2f, 8.0f, 1.0f, n, {}, true));
    }
    return m;
}

BellEQModule::~BellEQModule() = default;

BellEQModule::Coefficients BellEQModule::designBell (float frequency, float gainDb, float q) const noexcept
{
    const float sr = (float) sampleRate;
    const float a = std::pow (10.0f, gainDb / 40.0f);
    const float f = frequency < 20.0f ? 20.0f : juce::jmin (frequency, 0.45f * sr);
    const float w0 = 2.0f * piF * f / sr;
    const float alpha = std::sin (w0) / (2.0f * juce::jmax (q, 0.05f));
    const float d = 1.0f + alpha / a;
    Coefficients c;
    c.b0 = (1.0f + alpha * a) / d;
    c.b1 = -2.0f * std::cos (w0) / d;
    c.b2 = (1.0f - alpha * a) / d;
    c.a1 = c.b1;
    c.a2 = (1.0f - alpha / a) / d;
    return c;
}

double BellEQModule::responseDb (double frequency) const noexcept
{
    if (knobs.size() < (size_t) numBands * 3)
        return 0.0;

    const double w = 2.0 * pi * frequency / sampleRate;
    const Complex z1 = std::polar (1.0, -w), z2 = z1 * z1;
    double sum = 0.0;
    for (int n = 0; n < numBands; ++n)
    {
        const auto c = designBell (knobs[(size_t) (3 * n)], knobs[(size_t) (3 * n + 1)], knobs[(size_t) (3 * n + 2)]);
        const double num = std::abs ((double) c.b0 + (double) c.b1 * z1 + (double) c.b2 * z2);
        const double den = std::abs (1.0 + (double) c.a1 * z1 + (double) c.a2 * z2);
        sum += 20.0 * std::log10 (std::max (num / std::max (den, 1e-9), 1e-9));
    }
    return sum;
}

void BellEQModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    glide = (float) (1.0 - std::exp (-1.0 / (newSampleRate * 0.005)));
    reset();
}

void BellEQModule::reset()
{
    for (auto& band : state)
        for (auto& channel : band)
            channel = {};
    designTargets();
    for (int n = 0; n < numBands; ++n)
        current[n] = target[n];
}

void BellEQModule::designTargets() noexcept
{
    if (getNumParams() < numBands * 3)
        return;
    for (int n = 0; n < numBands; ++n)
        target[n] = designBell (getParamValue (3 * n), getParamValue (3 * n + 1), getParamValue (3 * n + 2));
}

void BellEQModule::beginBlock() { designTargets(); }

// In float the glide stalls up to a hundred ulps short of its target, which
// moves the response near DC by a tenth of a dB: land on the target instead.
void BellEQModule::glideTowards (float& current, float target) const noexcept
{
    const float next = current + (target - current) * glide;
    current = next == current ? target : next;
}

void BellEQModule::process (const StereoFrame* in, StereoFrame* out)
{
    float left = in[0].left, right = in[0].right;
    for (int n = 0; n < numBands; ++n)
    {
        auto& c = current[n];
        const auto& t = target[n];
        glideTowards (c.b0, t.b0);
        glideTowards (c.b1, t.b1);
        glideTowards (c.b2, t.b2);
        glideTowards (c.a1, t.a1);
        glideTowards (c.a2, t.a2);
        left = state[n][0].process (c, left);
        right = state[n][1].process (c, right);
    }

    // A non-finite value would stay in the sections: clear that channel.
    auto guard = [this] (float& y, int channel) {
        if (! std::isfinite (y))
        {
            for (auto& band : state)
                band[channel] = {};
            y = 0.0f;
        }
    };
    guard (left, 0);
    guard (right, 1);
    out[0] = { left, right };
}

std::unique_ptr<juce::Component> BellEQModule::createExtraContentComponent()
{
    return std::make_unique<BellEQDisplay> (*this);
}

BRIMVALE_REGISTER_MODULE (BellEQModule, makeBellEQInfo)

} // namespace brimvale
