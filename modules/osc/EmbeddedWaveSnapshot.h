#pragma once

// The audio side's reference to a module's embedded wave (the oscillators
// that play a loaded sample take it at block start).
//
// The audio thread takes a new snapshot only when the wave changed, with a
// single try of the module's sample lock, and never drops the last reference
// to a buffer: a snapshot it lets go of is parked in a small retire list that
// the message thread empties (collectRetired, from setEmbeddedSample or the
// destructor). With the list full, the hand-off waits for a later block.

#include "engine/SynthModule.h"

#include <array>
#include <atomic>
#include <memory>

namespace brimvale
{

class EmbeddedWaveSnapshot
{
public:
    using Buffer = juce::AudioBuffer<float>;

    // Audio thread, at block start.
    void take (SynthModule& module) noexcept
    {
        const int version = module.sampleVersion.load (std::memory_order_acquire);
        if (version == seenVersion)
            return;

        int slot = -1;
        for (int i = 0; i < numSlots && slot < 0; ++i)
            if (! slotBusy[(size_t) i].load (std::memory_order_acquire))
                slot = i;
        if (slot < 0)
            return;

        if (! module.sampleLock.tryEnter())
            return;
        std::shared_ptr<Buffer> fresh = module.embeddedSample;
        module.sampleLock.exit();

        retired[(size_t) slot] = std::move (current);
        slotBusy[(size_t) slot].store (true, std::memory_order_release);
        current = std::move (fresh);
        seenVersion = version;
        samples = current != nullptr && current->getNumChannels() > 0 ? current->getReadPointer (0) : nullptr;
        length = current != nullptr && samples != nullptr ? current->getNumSamples() : 0;
    }

    const float* getSamples() const noexcept { return samples; }
    int getLength() const noexcept { return length; }
    const Buffer* getBuffer() const noexcept { return current.get(); }

    // Message thread: frees what the audio thread let go of.
    void collectRetired() noexcept
    {
        for (int i = 0; i < numSlots; ++i)
        {
            if (slotBusy[(size_t) i].load (std::memory_order_acquire))
            {
                retired[(size_t) i].reset();
                slotBusy[(size_t) i].store (false, std::memory_order_release);
            }
        }
    }

    // Message thread, at teardown.
    void release() noexcept
    {
        collectRetired();
        current.reset();
        samples = nullptr;
        length = 0;
        seenVersion = -1;
    }

private:
    static constexpr int numSlots = 4;
    std::shared_ptr<Buffer> current;
    std::array<std::shared_ptr<Buffer>, numSlots> retired;
    std::array<std::atomic<bool>, numSlots> slotBusy {};
    const float* samples = nullptr;
    int length = 0;
    int seenVersion = -1;
};

} // namespace brimvale
