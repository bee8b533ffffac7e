#pragma once

// One published set of note layers, read by the engines on the audio thread.
// Built whole on the message thread and never changed once published; an
// engine adopts a new set only at the start of a block.

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace brvl_wavelorn
{

struct NoteLayerSet
{
    struct Layer
    {
        int id = 0;
        bool followsPatch = false;                    // plays the live values (the Note Lock layer)
        std::vector<std::pair<int, float>> overrides; // (patch parameter index, value)
    };

    static constexpr int maxLayers = 130;

    std::uint64_t id = 0;
    std::uint8_t layerOfNote[128] = {}; // the index into `layers` of each MIDI note
    std::vector<Layer> layers { Layer {} };
    bool hasOwnValues = false;
    std::vector<float> ownValues;

    bool isAdoptable() const noexcept { return ! layers.empty() && (int) layers.size() <= maxLayers; }
};

// Hands published sets to one engine. Both engines receive the same sets
// and only one of them plays, so a set is kept here until this engine's audio
// side has adopted a newer one (or never will), whatever the other engine
// still holds; only the message thread ever frees a set.
class NoteLayerHandoff
{
public:
    // Message thread.
    void publish (std::shared_ptr<const NoteLayerSet> set)
    {
        {
            const juce::SpinLock::ScopedLockType sl (lock);
            if (pending != nullptr)
                retired.push_back (std::move (pending));
            pending = std::move (set);
        }
        collect();
    }

    void collect()
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        const auto* inUse = adopted.load();
        retired.erase (
            std::remove_if (retired.begin(), retired.end(), [inUse] (const auto& s) { return s.get() != inUse; }),
            retired.end());
    }

    size_t getNumRetired() const
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        return retired.size();
    }

    // Audio thread, once per block: the newest published set, or null while
    // there is none. A busy lock leaves the hand-off for the next block.
    const NoteLayerSet* takeOver() noexcept
    {
        if (lock.tryEnter())
        {
            adopted.store (pending.get());
            lock.exit();
        }
        return adopted.load();
    }

private:
    mutable juce::SpinLock lock;
    std::shared_ptr<const NoteLayerSet> pending;
    std::vector<std::shared_ptr<const NoteLayerSet>> retired;
    std::atomic<const NoteLayerSet*> adopted { nullptr };
};

} // namespace brvl_wavelorn
