/*
 * Runs a pool of effect parts so that note layers that differ from the base layer can have effects
 * of their own. Slot 0 serves the base layer. The other slots go from free to in use in
 * assignPart, to retired once they have faded out or fallen silent, and back to free in syncParts.
 * Growth is requested through the atomic requestedPartCount and carried out by syncParts. Readers
 * load partCount first and then touch just the slots below it.
 */
#include "hosted/wavelorn/engine/WavelornEngine.h"

namespace brvl_wavelorn
{

// The request can rise but not fall. A failed exchange reloads current, so the loop ends as soon
// as another thread has asked for as much or more.
void Engine::raiseRequestedParts (int count) noexcept
{
    const int target = juce::jlimit (1, maxParts, count);
    int current = requestedPartCount.load();
    while (current < target && ! requestedPartCount.compare_exchange_weak (current, target))
    {
    }
}

void Engine::requestParts (int count) noexcept { raiseRequestedParts (count); }

bool Engine::publishNoteLayers (std::shared_ptr<const NoteLayerSet> set)
{
    if (set == nullptr || ! set->isAdoptable())
        return false;
    noteLayerHandoff.publish (std::move (set));
    return true;
}

// It locks and allocates, so it belongs off the audio thread. With grow false the target is 0 and
// the call just recycles retired parts.
void Engine::syncParts (bool grow)
{
    const juce::ScopedLock sl (partLock);
    const int target = grow ? juce::jlimit (1, maxParts, requestedPartCount.load()) : 0;
    int count = partCount.load (std::memory_order_acquire);
    while (count < target)
    {
        auto part = std::make_unique<LayerPart> (! original);
        part->context = &effectContext;
        part->createEffectModules();
        part->prepare (sampleRate);
        part->layerId = -1;
        part->setState (PartState::free);
        // The slot is filled before the count admits it: the audio thread
        // never sees a part that is not ready.
        partSlots[count].store (part.get(), std::memory_order_release);
        partStorage[count] = std::move (part);
        partCount.store (++count, std::memory_order_release);
    }
    // Slot 0 stays with the base layer. processSample skips retired parts, so they can be reset
    // here; the state turns to free last, when assignPart may claim the part.
    for (int i = 1; i < count; ++i)
    {
        auto& p = *partStorage[i];
        if (p.getState() != PartState::retired)
            continue;
        p.reset();
        p.layerParams = nullptr;
        p.layerId = -1;
        p.setState (PartState::free);
    }
}

// Picks the slot for layer L: 0 if it is the base layer or equal to it, else a part already on
// that layer, else a free part. With none free it requests two more and returns 0, so the voice
// shares the base part's effects.
int Engine::assignPart (int L) noexcept
{
    if (L <= 0 || layerParams[(size_t) L].sameAsBase)
        return 0;
    const int count = partCount.load (std::memory_order_acquire);
    const int id = noteLayers->layers[(size_t) std::min (L, (int) noteLayers->layers.size() - 1)].id;
    for (int i = 1; i < count; ++i)
    {
        auto* p = partSlots[i].load (std::memory_order_acquire);
        // A fading part is passed over, since it retires when its fade ends and would cut the new
        // voice off.
        if (p->getState() == PartState::inUse && p->layerId == id && p->fadeCounter == 0)
        {
            p->layerParams = &layerParams[(size_t) L];
            p->usesOwnParams = false;
            return i;
        }
    }
    for (int i = 1; i < count; ++i)
    {
        auto* p = partSlots[i].load (std::memory_order_acquire);
        if (p->getState() != PartState::free)
            continue;
        p->layerId = id;
        p->voiceCount = 0;
        p->lastSerial = 0;
        p->settleCount = 0;
        p->layerParams = &layerParams[(size_t) L];
        p->usesOwnParams = false;
        p->currentVoice = -1;
        p->lastActive = sampleCount;
        p->fadeCounter = 0;
        p->applyEffectValues (layerParams[(size_t) L]);
        p->setState (PartState::inUse);
        return i;
    }
    if (count < maxParts)
        raiseRequestedParts (count + 2);
    return 0;
}

// Ten milliseconds, 480 samples at 48 kHz. The floor of 1 matters because a counter of 0 means no
// fade.
void Engine::startPartFade (LayerPart& p) const noexcept { p.fadeCounter = std::max (1, (int) (sampleRate * 0.01)); }

void Engine::maintainParts() noexcept
{
    const int count = partCount.load (std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        if (auto* p = partSlots[i].load (std::memory_order_acquire); p->getState() == PartState::inUse)
            p->voiceCount = 0;
    for (const auto& v : voices)
        if (v.active && v.partIndex >= 0 && v.partIndex < count)
            partSlots[v.partIndex].load (std::memory_order_acquire)->voiceCount += 1;

    int freeParts = 0;
    const int numLayers = (int) noteLayers->layers.size();
    for (int i = 0; i < count; ++i)
    {
        auto& p = *partSlots[i].load (std::memory_order_acquire);
        const auto state = p.getState();
        if (state == PartState::free)
        {
            ++freeParts;
            continue;
        }
        if (state != PartState::inUse)
            continue;
        if (i == 0)
        {
            p.layerParams = &layerParams[0];
            p.applyEffectValues (layerParams[0]);
            continue;
        }
        int found = -1;
        for (int k = 1; k < numLayers; ++k)
            if (noteLayers->layers[(size_t) k].id == p.layerId)
            {
                found = k;
                break;
            }
        bool followed = false;
        if (found >= 0)
        {
            ensureLayerParams (found);
            if (! layerParams[(size_t) found].sameAsBase)
            {
                p.layerParams = &layerParams[(size_t) found];
                p.usesOwnParams = false;
                followed = true;
            }
        }
        // The usesOwnParams test stops a second copy: after the first, layerParams already points
        // at ownParams.
        if (! followed && ! p.usesOwnParams && p.layerParams != nullptr)
        {
            // The layer is gone: the part plays its tail on the last values.
            p.ownParams = *p.layerParams;
            p.layerParams = &p.ownParams;
            p.usesOwnParams = true;
        }

        if (p.voiceCount > 0)
            p.lastActive = sampleCount;
        else if (p.fadeCounter == 0 && p.layerParams != nullptr)
        {
            const auto& fx = p.layerParams->effects;
            // Seconds of settled output needed before an idle part retires. With a longest delay
            // of 1000 ms and the atomizer on, this is 1.0 + 0.5 + 2.0 = 3.5 s, or 168000 samples
            // at 48 kHz.
            double limit = 0.3;
            if (fx.delayMode > 0)
                limit = fx.longestDelayMs * 0.001 + 0.2 + 0.3;
            if (fx.atomizer > 0.0f)
                limit += 2.0;
            if (p.settleCount > limit * sampleRate)
            {
                p.layerId = -1;
                p.setState (PartState::retired);
                continue;
            }
        }
        if (p.layerParams != nullptr)
            p.applyEffectValues (*p.layerParams);
    }
    if (freeParts > 0)
        return;
    if (count < maxParts)
    {
        raiseRequestedParts (count + 2);
        return;
    }
    // The pool is full and at its limit, so the part that has been without voices longest is faded
    // out to make room.
    LayerPart* oldest = nullptr;
    for (int i = 1; i < count; ++i)
    {
        auto* p = partSlots[i].load (std::memory_order_acquire);
        if (p->getState() == PartState::inUse && p->voiceCount == 0 && p->fadeCounter == 0
            && (oldest == nullptr || p->lastActive < oldest->lastActive))
            oldest = p;
    }
    if (oldest != nullptr)
        startPartFade (*oldest);
}

} // namespace brvl_wavelorn
