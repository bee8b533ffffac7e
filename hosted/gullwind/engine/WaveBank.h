#pragma once

// The waves a Gullwind processor (or a wave stage module) plays: the 35
// catalogue waves and 16 user slots (a generated wave or a loaded sample),
// built on request by one builder thread ("Gullwind waves") through the
// process-wide WaveCache, and published into a table that the audio thread
// reads with a single try at a spin lock.
//
// Threads and locks:
// - Message thread (or the thread that owns a private processor): every slot
//   operation, requests, state, names, findBuiltWave, purgeRetired.
// - Builder thread: takes jobs, builds, publishes.
// - Audio thread: getWave only (one compare-and-swap, never waits, never
//   frees: replaced and withdrawn waves go to the retired list, which only
//   purgeRetired empties, on the message thread, of waves nobody else holds).
// Lock order: the bank's critical section before the table's spin lock; the
// cache's mutex is never held with either, nor while a wave is built.
// Destroying the bank stops its builder between zones or frames of the
// wave being built, without forcing the thread down.

#include "hosted/gullwind/engine/SampleWaves.h"
#include "hosted/gullwind/engine/Wave.h"
#include "hosted/gullwind/engine/WaveCatalogue.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <thread>

namespace brvl_gullwind::gwnd
{
enum UserWaveKind
{
    emptySlot = 0,
    generatedWave = 1,
    sampleWave = 2
};

struct UserWaveSlot
{
    int kind = emptySlot;
    int archetype = 0;
    std::uint32_t seed = 0;
    SamplePtr sample;
    SampleSettings settings;
    juce::String name;
};

using UserWaveSlots = std::array<UserWaveSlot, numUserWaveSlots>;

struct WaveJob
{
    int index = 0;
    int kind = 0;
    int archetype = 0;
    std::uint32_t seed = 0;
    SamplePtr sample;
    SampleSettings settings;
    int version = 0;
};

// Every wave built in the process, remembered by a weak reference under its
// key; the ten newest catalogue and generated waves are held strongly.
class WaveCache
{
public:
    static constexpr size_t recentCount = 10;
    using Builder = std::function<WavePtr()>;

    static WaveCache& getInstance();

    // The live wave of the key, or the builder's (run outside the lock). A
    // builder that gives up leaves nothing behind.
    WavePtr getOrBuild (const juce::String& key, const Builder& builder, bool keepRecent);
    size_t getNumEntries() const;
    // Lets go of the recently built waves it keeps alive; waves still in use
    // stay findable until their last holder lets go.
    void releaseRecent();

private:
    mutable std::mutex mutex;
    std::map<juce::String, std::weak_ptr<const Wave>> entries;
    std::list<WavePtr> recent;
};

juce::String makeSampleKey (const SampleData& sample, const SampleSettings& settings);

// An odd seed from a per-thread generator seeded at random (never 0).
std::uint32_t freshOddSeed();

// Marks the calling thread as running an audio block while it lives, so the
// waiting reads can check that they never run there.
struct AudioThreadScope
{
    AudioThreadScope() noexcept;
    ~AudioThreadScope();

private:
    bool previous;
};

//==============================================================================
class WaveBank
{
public:
    // The total of stored sample bytes a bank keeps. Sixteen files the loader
    // takes (60 s, at most 400 kHz, mono, 24 bits) stay below 1.1 GB; only a
    // hand-made state reaches this, which keeps a saved state's text below 2 GB.
    static constexpr size_t maxStoredSampleBytes = (size_t) 1280 << 20;
    // What this bank keeps: maxStoredSampleBytes, lowered only by tests. A
    // load past it is refused with a message, and a restore leaves the slot
    // empty and says so in the load report.
    size_t storedSampleLimit = maxStoredSampleBytes;
    static constexpr int buildWaitMs = 20000;

    WaveBank();
    ~WaveBank();

    // Set by every publication and invalidation; readers exchange it back.
    std::atomic<bool> wavesChanged { false };

    const UserWaveSlot& getSlot (int slot) const; // clamped to 0..15
    juce::String getWaveName (int index) const;
    juce::String getWaveGroup (int index) const;
    int getSlotChangeCount() const noexcept { return slotChanges.load(); }
    int getRotation() const noexcept { return nextSlot; }

    // Queues a build of the wave unless it is built (or, with force, anyway),
    // queued already, out of range or an empty slot.
    void requestWave (int index, bool force = false);
    // Withdraws built waves the set does not mark (they retire), drops the
    // queued or running builds of catalogue waves it does not mark, and
    // requests the marked ones.
    void setUsedWaves (const std::vector<bool>& used);
    // The slot's contents changed: queued and running jobs for it go stale;
    // without keep its built wave retires at once.
    void invalidateWave (int slot, bool keep);
    void setSampleSettings (int slot, const SampleSettings& settings);

    int pickSlot();
    int generateUserWave (int archetype, std::uint32_t seed, int slot);
    int loadUserWave (const juce::File& file, int slot, juce::String& error);
    int setSampleSlot (SamplePtr sample, const SampleSettings& settings, const juce::String& name, int slot);
    void clearSlot (int slot);
    void clearAllSlots();
    // Each slot takes the source's (or becomes empty where the filter says no).
    void assignSlots (const UserWaveSlots& source, int rotation, const std::function<bool (int)>& filter = {});
    UserWaveSlots copySlots() const;

    // The waiting read for the message thread (and other non-audio threads).
    WavePtr findBuiltWave (int index) const;
    // The audio thread's single try: null when not built or the table is busy.
    WavePtr getWave (int index) const noexcept;
    // For an offline render, where waiting is allowed: asks for the wave and
    // waits for the builds (boundedly; once a wait timed out, `givenUp` is
    // set and later calls only ask).
    WavePtr requestAndWait (int index, bool& givenUp);

    int getPendingJobs() const noexcept { return pending.load(); }
    // The index of the wave the builder is building now; -1 between builds.
    int getBuildingIndex() const;
    // True once nothing is queued or building; false once no build has
    // ended for `timeoutMs` (a builder that stopped), however long a run of
    // builds that keep ending takes on a slow or busy machine.
    bool waitForBuilds (int timeoutMs = buildWaitMs) const;

    // Drops retired waves nobody else holds. Message thread.
    void purgeRetired();
    size_t getNumRetired() const;

    void saveUserWaves (juce::XmlElement& parent, const std::function<bool (int)>& filter = {}) const;
    // Replaces all 16 slots by those listed ("UserWaves" element, or none).
    void restoreUserWaves (const juce::XmlElement* userWaves);

private:
    class Builder;
    friend class Builder;

    void lockTable() const noexcept;
    void unlockTable() const noexcept { tableLock.store (0, std::memory_order_release); }
    bool tryLockTable() const noexcept
    {
        int expected = 0;
        return tableLock.compare_exchange_strong (expected, 1, std::memory_order_acquire);
    }
    void runJob (const WaveJob& job, const StopCheck& shouldStop);
    size_t storedSampleBytes (int exceptSlot) const;
    int validSlot (int slot);

    const int catalogueSize;
    UserWaveSlots slots;
    int nextSlot = 0;
    std::atomic<int> slotChanges { 1 };

    juce::CriticalSection bankLock;
    std::vector<WaveJob> queue;
    std::array<int, numUserWaveSlots> versions {};
    std::vector<bool> queued;
    std::vector<WavePtr> retired;

    mutable std::atomic<int> tableLock { 0 };
    std::vector<WavePtr> built;

    std::atomic<int> pending { 0 };
    std::atomic<unsigned> buildsEnded { 0 };
    // The catalogue wave being built, and whether the used set dropped it
    // meanwhile (both written under the bank's lock).
    int buildingIndex = -1;
    std::unique_ptr<Builder> builder;
};
} // namespace brvl_gullwind::gwnd
