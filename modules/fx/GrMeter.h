#pragma once

// The needle meter of the optical and FET compressors' cards: the gain
// reduction their audio thread raises into an atomic, taken by the meter on
// the message thread every 33 ms. The meter holds a weak reference to its
// module and stops reading the moment the module is gone.

#include "engine/SynthModule.h"

#include <atomic>

namespace brimvale
{
// Raised by the audio thread (a plain compare and store), taken by the meter
// with an exchange against 0, so a peak is never shown twice.
inline void raiseMeterValue (std::atomic<float>& meterValue, float reductionDb) noexcept
{
    if (reductionDb > meterValue.load (std::memory_order_relaxed))
        meterValue.store (reductionDb, std::memory_order_relaxed);
}

class GrMeter : public juce::Component, private juce::Timer
{
public:
    GrMeter (SynthModule& owner, std::atomic<float>& meterValue, juce::uint32 faceColour, const juce::String& caption);

    void paint (juce::Graphics& g) override;

    // One meter step (what the 33 ms timer runs).
    void tick();

    float getNeedle() const noexcept { return needle; }
    float getReadout() const noexcept { return readout; }

private:
    void timerCallback() override { tick(); }

    juce::WeakReference<SynthModule> module;
    std::atomic<float>* value;
    juce::Colour face;
    juce::String caption;
    float needle = 0.0f, readout = 0.0f, held = 0.0f;
};
} // namespace brimvale
