#include "hosted/wavelorn/modules/BellEQModule.h"

namespace brvl_wavelorn
{
using namespace modulesupport;

::brimvale::belleq::Coefficients BellEQModule::designBell (float frequency, float gainDb, float q) const noexcept
{
    return ::brimvale::belleq::designBell (sampleRate, frequency, gainDb, q);
}

double BellEQModule::responseDb (double frequency) const noexcept
{
    if (getNumParameters() < numBands * 3)
        return 0.0;
    return ::brimvale::belleq::responseDb (sampleRate, frequency, [this] (int i) { return getValue (i); });
}

void BellEQModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    chain.prepare (newSampleRate);
    reset();
}

void BellEQModule::reset()
{
    designTargets();
    chain.snap();
}

void BellEQModule::designTargets() noexcept
{
    if (getNumParameters() < numBands * 3)
        return;
    chain.design ([this] (int i) { return getModulated (i); });
}

void BellEQModule::process (const StereoFrame* in, StereoFrame* out)
{
    float left = in[0].left, right = in[0].right;
    chain.process (left, right);
    out[0] = { left, right };
}

std::unique_ptr<juce::Component> BellEQModule::createExtraContentComponent()
{
    return std::make_unique<BellEQDisplay> (*this);
}

//==============================================================================
namespace
{
::brimvale::belleq::Plane planeOf (const juce::Component& c) { return { c.getWidth(), c.getHeight() }; }
} // namespace

BellEQDisplay::BellEQDisplay (BellEQModule& m) : module (&m) { startTimer (50); }

float BellEQDisplay::storedValue (const juce::String& id) const
{
    auto* m = getModule();
    return m != nullptr ? m->getValue (m->getParameterIndex (id)) : 0.0f;
}

float BellEQDisplay::frequencyToX (double frequency) const noexcept { return planeOf (*this).frequencyToX (frequency); }

double BellEQDisplay::xToFrequency (float x) const noexcept { return planeOf (*this).xToFrequency (x); }

float BellEQDisplay::gainToY (double gainDb) const noexcept { return planeOf (*this).gainToY (gainDb); }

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
    return ::brimvale::belleq::Plane::bandAt (position, [this] (int n) { return bandPosition (n); });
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
    if (auto* m = getModule())
        planeOf (*this).paint (
            g, [m] (double f) { return m->responseDb (f); }, [this] (int n) { return bandPosition (n); }, selected,
            false);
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
    const auto [frequency, gain] = planeOf (*this).dragTarget (e.position);
    m->setParameter (BellEQModule::freqId (selected), frequency);
    m->setParameter (BellEQModule::gainId (selected), gain);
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
    const float q = ::brimvale::belleq::Plane::wheelQ (storedValue (BellEQModule::qId (band)), wheel.deltaY);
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
