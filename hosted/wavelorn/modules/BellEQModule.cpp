/*
 * Connects three-band EQ processing to the module's parameters. prepare and reset design the bands
 * from the current values and snap to them; after that, beginBlock sets new targets once per block
 * and process runs the chain for each sample. The sound follows modulated values, while the
 * response curve is computed from stored ones.
 */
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
    // Each band owns three parameters, so with fewer than nine there is no complete set to read
    // and the curve stays flat at 0 dB.
    if (getNumParameters() < numBands * 3)
        return 0.0;
    return ::brimvale::belleq::responseDb (sampleRate, frequency, [this] (int i) { return getValue (i); });
}

void BellEQModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    chain.prepare (newSampleRate);
    // Comes last because the design depends on the new sample rate.
    reset();
}

void BellEQModule::reset()
{
    // The targets must be set before the snap, or the chain would settle on the previous design.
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
    // The chain works in place on these copies, as the input frame is const.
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
ModuleInfo makeBellEqInfo()
{
    auto m =
        describe ("filter.belleq", "3-Bell EQ", 2, 4,
                  "Three peaking bells over a graphic display: drag a dot for frequency and gain, wheel over it for "
                  "Q, and the curve behind them is the real summed response. Unlike the Pitch Lock Filter every knob "
                  "here is modulatable - an LFO into a bell frequency is a wah, an ADSR into gain is a dynamic EQ - "
                  "and a cable dropped straight onto a dot lands on that bell's frequency.");
    m.ports = { audioIn(), audioOut() };
    // One default per band; raising numBands needs another entry here.
    const float defaults[] = { 120.0f, 1000.0f, 6000.0f };
    for (int n = 0; n < BellEQModule::numBands; ++n)
    {
        // Labels count from 1 and ids from 0, so "freq0" is shown as "Freq 1".
        const juce::String number (n + 1);
        // The push order fixes the indices the design and response code receives: frequency, gain,
        // then Q for each band, so the second band's gain is index 4.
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
