/*
 * Describes and registers the three-bell EQ and feeds its parameters to belleq::Chain, which
 * filters one stereo frame per process call. prepare sets the rate and resets, and beginBlock
 * refreshes the chain's targets from getParamValue. The curve takes a separate route: responseDb
 * reads the knobs array directly.
 */
#include "modules/filter/BellEQModule.h"
#include "engine/ModuleRegistry.h"
#include "modules/filter/BellEQDisplay.h"

namespace brimvale
{

// Ids count bands from zero while the labels count from one, so "freq0" is shown as "Freq 1".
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
    // Each band adds frequency, gain and Q in that order, so a parameter's index is band * 3 plus
    // 0, 1 or 2; the gain of band 2 is index 7. Both lookups handed to belleq go by flat index, so
    // keep this order. defaultFrequencies needs one entry per band.
    for (int n = 0; n < BellEQModule::numBands; ++n)
    {
        const juce::String number (n + 1);
        ParamInfo freq (freqParamId (n), "Freq " + number, 20.0f, 20000.0f, defaultFrequencies[n], n, "Hz", true);
        // The full-depth flag: the bell's dot in the display takes a dropped link
        // to this parameter.
        freq.modulatableWhenHidden = true;
        m.params.push_back (freq);
        m.params.push_back (ParamInfo (gainParamId (n), "Gain " + number, -24.0f, 24.0f, 0.0f, n, "dB"));
        m.params.push_back (ParamInfo (qParamId (n), "Q " + number, 0.2f, 8.0f, 1.0f, n, {}, true));
    }
    return m;
}

BellEQModule::~BellEQModule() = default;

BellEQModule::Coefficients BellEQModule::designBell (float frequency, float gainDb, float q) const noexcept
{
    return belleq::designBell (sampleRate, frequency, gainDb, q);
}

double BellEQModule::responseDb (double frequency) const noexcept
{
    // With fewer than three knobs per band the lookup would run past the array, so a flat 0 dB is
    // returned.
    if (knobs.size() < (size_t) numBands * 3)
        return 0.0;
    return belleq::responseDb (sampleRate, frequency, [this] (int i) { return knobs[(size_t) i]; });
}

void BellEQModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // The chain must have the new rate before reset designs through it.
    chain.prepare (newSampleRate);
    reset();
}

void BellEQModule::reset()
{
    // Targets are designed first so that snap works on the current parameter values.
    designTargets();
    chain.snap();
}

void BellEQModule::designTargets() noexcept
{
    if (getNumParams() < numBands * 3)
        return;
    chain.design ([this] (int i) { return getParamValue (i); });
}

void BellEQModule::beginBlock() { designTargets(); }

void BellEQModule::process (const StereoFrame* in, StereoFrame* out)
{
    // Both channels are copied before out is written, so in and out may be the same frame.
    float left = in[0].left, right = in[0].right;
    chain.process (left, right);
    out[0] = { left, right };
}

std::unique_ptr<juce::Component> BellEQModule::createExtraContentComponent()
{
    return std::make_unique<BellEQDisplay> (*this);
}

BRIMVALE_REGISTER_MODULE (BellEQModule, makeBellEQInfo)

} // namespace brimvale
