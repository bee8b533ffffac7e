#include "hosted/wavelorn/modules/BellEQModule.h"

#include <complex>

namespace brvl_wavelorn
{
using namespace modulesupport;

BiquadCoefficients BellEQModule::designBell (float frequency, float gainDb, float q) const noexcept
{
    const float sr = (float) sampleRate;
    const float a = std::pow (10.0f, gainDb / 40.0f);
    const float f = frequency < 20.0f ? 20.0f : std::min (frequency, 0.45f * sr);
    const float w0 = 2.0f * piF * f / sr;
    const float alpha = std::sin (w0) / (2.0f * std::max (q, 0.05f));
    const float d = 1.0f + alpha / a;
    BiquadCoefficients c;
    c.b0 = (1.0f + alpha * a) / d;
    c.b1 = -2.0f * std::cos (w0) / d;
    c.b2 = (1.0f - alpha * a) / d;
    c.a1 = c.b1;
    c.a2 = (1.0f - alpha / a) / d;
    return c;
}

double BellEQModule::responseDb (double frequency) const noexcept
{
    if (getNumParameters() < numBands * 3)
        return 0.0;
    const double w = 2.0 * pi * frequency / sampleRate;
    const std::complex<double> z1 = std::polar (1.0, -w), z2 = z1 * z1;
    double sum = 0.0;
    for (int n = 0; n < numBands; ++n)
    {
        const auto c = designBell (getValue (3 * n), getValue (3 * n + 1), getValue (3 * n + 2));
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
    if (getNumParameters() < numBands * 3)
        return;
    for (int n = 0; n < numBands; ++n)
        target[n] = designBell (getModulated (3 * n), getModulated (3 * n + 1), getModulated (3 * n + 2));
}

void BellEQModule::process (const StereoFrame* in, StereoFrame* out)
{
    auto towards = [this] (float& c, float t) {
        const float next = c + (t - c) * glide;
        c = next == c ? t : next;
    };
    float x[2] = { in[0].left, in[0].right };
    for (int n = 0; n < numBands; ++n)
    {
        auto& c = current[n];
        const auto& t = target[n];
        towards (c.b0, t.b0);
        towards (c.b1, t.b1);
        towards (c.b2, t.b2);
        towards (c.a1, t.a1);
        towards (c.a2, t.a2);
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& s = state[n][ch];
            const float y = c.b0 * x[ch] + s.z1;
            s.z1 = c.b1 * x[ch] - c.a1 * y + s.z2;
            s.z2 = c.b2 * x[ch] - c.a2 * y;
            x[ch] = y;
        }
    }
    for (int ch = 0; ch < 2; ++ch)
        if (! std::isfinite (x[ch]))
        {
            for (auto& band : state)
                band[ch] = {};
            x[ch] = 0.0f;
        }
    out[0] = { x[0], x[1] };
}

std::unique_ptr<juce::Component> BellEQModule::createExtraContentComponent()
{
    return std::make_unique<BellEQDisplay> (*this);
}

//==============================================================================
namespace
{
const juce::uint32 bandColours[BellEQModule::numBands] = { 0xffd970b0, 0xffd9b070, 0xff70b0d9 };
constexpr double gainSpanDb = 26.0;
} // namespace

BellEQDisplay::BellEQDisplay (BellEQModule& m) : module (&m) { startTimer (50); }

float BellEQDisplay::storedValue (const juce::String& id) const
{
    auto* m = getModule();
    return m != nullptr ? m->getValue (m->getParameterIndex (id)) : 0.0f;
}

float BellEQDisplay::frequencyToX (double frequency) const noexcept
{
    const double t = std::log (std::max (frequency, 1.0) / 20.0) / std::log (1000.0);
    return (float) (getWidth() * juce::jlimit (0.0, 1.0, t));
}

double BellEQDisplay::xToFrequency (float x) const noexcept
{
    return 20.0 * std::pow (1000.0, juce::jlimit (0.0, 1.0, (double) x / std::max (getWidth(), 1)));
}

float BellEQDisplay::gainToY (double gainDb) const noexcept
{
    return (float) (getHeight() * (0.5 - juce::jlimit (-1.0, 1.0, gainDb / gainSpanDb) * 0.5));
}

juce::Point<int> BellEQDisplay::bandPosition (int band) const
{
    if (getModule() == nullptr || band < 0 || band >= BellEQModule::numBands)
        return { -1, -1 };
    return { (int) frequencyToX (storedValue (BellEQModule::freqId (band))),
             (int) gainToY (storedValue (BellEQModule::gainId (band))) };
}

int BellEQDisplay::bandAt (juce::Point<int> position) const
{
    if (getModule() == nullptr)
        return -1;
    int limit = 12, candidate = -1;
    for (int n = 0; n < BellEQModule::numBands; ++n)
    {
        const int distance = (int) position.getDistanceFrom (bandPosition (n));
        if (distance < limit)
        {
            candidate = n;
            limit = distance;
        }
    }
    return candidate;
}

juce::String BellEQDisplay::paramAt (juce::Point<int> position)
{
    const int band = bandAt (position);
    return band >= 0 ? BellEQModule::freqId (band) : juce::String();
}

juce::Point<int> BellEQDisplay::positionOf (const juce::String& paramId)
{
    for (int n = 0; n < BellEQModule::numBands; ++n)
        if (BellEQModule::freqId (n) == paramId)
            return bandPosition (n);
    return { -1, -1 };
}

void BellEQDisplay::paint (juce::Graphics& g)
{
    auto* m = getModule();
    if (m == nullptr)
        return;
    const int w = getWidth(), h = getHeight();
    g.setColour (juce::Colour (0xff141414));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x2e));
    g.fillRect (0, (int) (h * 0.5), w, 1);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x14));
    for (double f : { 100.0, 1000.0, 10000.0 })
        g.fillRect ((int) frequencyToX (f), 0, 1, h);

    juce::Path curve;
    const int columns = std::max (w, 1);
    for (int i = 0; i < columns; ++i)
    {
        const float y = gainToY (m->responseDb (20.0 * std::pow (1000.0, (double) i / columns)));
        if (i == 0)
            curve.startNewSubPath ((float) i, y);
        else
            curve.lineTo ((float) i, y);
    }
    g.setColour (juce::Colour (0xff6fd9c4));
    g.strokePath (curve, juce::PathStrokeType (1.6f));

    for (int n = 0; n < BellEQModule::numBands; ++n)
    {
        const auto p = bandPosition (n);
        const juce::Rectangle<float> dot ((float) p.x - 5.0f, (float) p.y - 5.0f, 10.0f, 10.0f);
        const bool isSelected = n == selected;
        g.setColour (juce::Colour (bandColours[n]).withAlpha ((juce::uint8) (isSelected ? 255 : 217)));
        g.fillEllipse (dot);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (isSelected ? 230 : 115)));
        g.drawEllipse (dot, 1.2f);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 204));
        g.setFont (9.0f);
        g.drawText (juce::String (n + 1), dot, juce::Justification::centred, false);
    }
}

void BellEQDisplay::mouseDown (const juce::MouseEvent& e)
{
    if (getModule() == nullptr || e.mods.isRightButtonDown())
        return;
    selected = bandAt (e.getPosition());
    repaint();
}

void BellEQDisplay::mouseDrag (const juce::MouseEvent& e)
{
    auto* m = getModule();
    if (m == nullptr || e.mods.isRightButtonDown() || selected < 0)
        return;
    const double frequency = juce::jlimit (20.0, 20000.0, xToFrequency (e.position.x));
    const double gain = juce::jlimit (-24.0, 24.0,
                                      (0.5 - juce::jlimit (0.0, 1.0, (double) e.position.y / std::max (getHeight(), 1)))
                                          * 2.0 * gainSpanDb);
    m->setParameter (BellEQModule::freqId (selected), (float) frequency);
    m->setParameter (BellEQModule::gainId (selected), (float) gain);
    repaint();
}

void BellEQDisplay::mouseUp (const juce::MouseEvent&)
{
    selected = -1;
    repaint();
}

void BellEQDisplay::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    auto* m = getModule();
    if (m == nullptr)
        return;
    const int band = bandAt (e.getPosition());
    if (band < 0)
        return;
    const float q = juce::jlimit (0.2f, 8.0f, (wheel.deltaY * 0.6f + 1.0f) * storedValue (BellEQModule::qId (band)));
    m->setParameter (BellEQModule::qId (band), q);
    repaint();
}

namespace
{
ModuleInfo makeBellEqInfo()
{
    auto m =
        describe ("filter.belleq", "3-Bell EQ", 2, 4,
                  "Three peaking bells over a graphic display: drag a dot for frequency and gain, wheel over it for "
                  "Q, and the curve behind them is the real summed response. Unlike the Pitch Lock Filter every knob "
                  "here is modulatable - an LFO into a bell frequency is a wah, an ADSR into gain is a dynamic EQ - "
                  "and a cable dropped straight onto a dot lands on that bell's frequency.");
    m.ports = { audioIn(), audioOut() };
    const float defaults[] = { 120.0f, 1000.0f, 6000.0f };
    for (int n = 0; n < BellEQModule::numBands; ++n)
    {
        const juce::String number (n + 1);
        m.params.push_back (ParamInfo::continuous (BellEQModule::freqId (n), "Freq " + number, 20.0f, 20000.0f,
                                                   defaults[n], n, "Hz", true));
        m.params.push_back (
            ParamInfo::continuous (BellEQModule::gainId (n), "Gain " + number, -24.0f, 24.0f, 0.0f, n, "dB"));
        m.params.push_back (
            ParamInfo::continuous (BellEQModule::qId (n), "Q " + number, 0.2f, 8.0f, 1.0f, n, {}, true));
    }
    return m;
}
} // namespace
} // namespace brvl_wavelorn

BRVL_WAVELORN_REGISTER_MODULE (bellEqRegistered, ::brvl_wavelorn::BellEQModule, ::brvl_wavelorn::makeBellEqInfo)
