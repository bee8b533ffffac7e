#include "modules/envutil/TunerModule.h"
#include "engine/ModuleRegistry.h"

namespace
{
ModuleInfo makeTunerInfo()
{
    ModuleInfo info;
    info.id = "util.tuner";
    info.name = "Tuner";
    info.description = "Shows the pitch of what comes into Audio In: the note, the cents it is off and the frequency, with "
                       "a needle; the audio passes straight through. Against A4 (the knob) in equal temperament, or "
                       "against the nearest key of an MTS-ESP master when one is connected. One steady note, 25 Hz to 4 kHz.";
    info.category = utilities;
    info.sortOrder = 17;
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    auto a4 = ParamInfo ("a4", "A4", 415.0f, 466.0f, 440.0f, 0, "Hz", false, 0.1f);
    a4.modulatable = false;
    info.params.push_back (a4);
    return info;
}
} // namespace

void TunerModule::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    reset();
}

void TunerModule::reset()
{
    for (auto& v : ring)
        v.store (0.0f, std::memory_order_relaxed);
    writeIndex.store (0, std::memory_order_relaxed);
}

void TunerModule::process (const StereoFrame* in, StereoFrame* out)
{
    out[0] = in[0];
    const int w = writeIndex.load (std::memory_order_relaxed);
    ring[(size_t) w].store ((in[0].left + in[0].right) * 0.5f, std::memory_order_relaxed);
    writeIndex.store ((w + 1) & (ringSize - 1), std::memory_order_relaxed);
}

void TunerModule::copyLatest (float* destination, int count) const noexcept
{
    count = juce::jlimit (0, ringSize, count);
    const int w = writeIndex.load (std::memory_order_relaxed);
    // Masking keeps (w - count + k) inside the ring; a plain % would go negative.
    for (int k = 0; k < count; ++k)
        destination[k] = ring[(size_t) ((w - count + k) & (ringSize - 1))].load (std::memory_order_relaxed);
}

std::unique_ptr<juce::Component> TunerModule::createExtraContentComponent()
{
    return std::make_unique<TunerDisplay> (*this);
}

//==============================================================================
TunerDisplay::TunerDisplay (TunerModule& m) : module (&m), snapshot ((size_t) TunerModule::snapshotSize, 0.0f)
{
    startTimer (66);
}

TunerDisplay::~TunerDisplay() { stopTimer(); }

void TunerDisplay::timerCallback()
{
    if (auto* m = dynamic_cast<TunerModule*> (module.get()))
    {
        m->copyLatest (snapshot.data(), (int) snapshot.size());
        repaint();
    }
}

void TunerDisplay::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0x8c000000));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
}

BRIMVALE_REGISTER_MODULE (TunerModule, makeTunerInfo)
