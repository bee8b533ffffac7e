/*
 * Keeps the table of built waves that voices read, the user slots behind part of it, and the
 * low-priority thread that fills it. A slot change writes the slot, raises its version through
 * invalidateWave and usually queues a job; the builder runs it through the process-wide cache and
 * swaps the result into the table. Replaced waves go to a retired list and are freed by
 * purgeRetired once nothing else holds them. bankLock guards slots, versions, queue and retired
 * waves, while the short table lock guards only the built pointers. Where both are held, bankLock
 * is taken first.
 */
#include "hosted/gullwind/engine/WaveBank.h"

#include "engine/ModuleState.h"
#include "engine/PatchFiles.h"
#include "hosted/gullwind/engine/ArchetypeWaves.h"
#include "hosted/gullwind/engine/WaveSynthesis.h"

#include <algorithm>

namespace brvl_gullwind::gwnd
{
namespace
{
// The cache keys of catalogue and generated waves leave the rate out, which holds only while it is
// the same for each build.
constexpr double builtRate = 44100.0;

bool parseSlotNumber (const juce::XmlElement& e, int& slot)
{
    if (! e.hasAttribute ("slot"))
        return false;
    const auto text = e.getStringAttribute ("slot").trim();
    // Three digits at most, so the conversion cannot overflow; signs and letters are refused as
    // well.
    if (text.isEmpty() || text.length() > 3 || ! text.containsOnly ("0123456789"))
        return false;
    slot = text.getIntValue();
    return slot >= 0 && slot < numUserWaveSlots;
}

float finiteAttribute (const juce::XmlElement& e, const char* name, float fallback)
{
    if (! e.hasAttribute (name))
        return fallback;
    // The check follows the narrowing to float, so a value too large for a float also ends as the
    // fallback.
    const auto v = (float) e.getDoubleAttribute (name, fallback);
    return std::isfinite (v) ? v : fallback;
}
} // namespace

std::uint32_t freshOddSeed()
{
    // One generator per thread needs no lock, and mixing in its address separates threads that
    // start on the same tick.
    thread_local juce::Random random (juce::Time::getHighResolutionTicks() ^ (juce::int64) (juce::pointer_sized_int) &random);
    // Setting the lowest bit rules out 0, which generateUserWave takes as a request for a new
    // seed.
    return (std::uint32_t) random.nextInt (0x7fffffff) | 1u;
}

//==============================================================================
WaveCache& WaveCache::getInstance()
{
    static WaveCache cache;
    return cache;
}

// The entries are weak, so the cache alone does not keep a wave alive unless it is also in the
// recent list. A hit does not move a wave forward in that list, which therefore stays in build
// order.
WavePtr WaveCache::getOrBuild (const juce::String& key, const Builder& build, bool keepRecent)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (auto it = entries.find (key); it != entries.end())
            if (auto alive = it->second.lock())
                return alive;
    }
    // Built without the lock, so a long build does not block other keys. Two threads may build the
    // same key at once; the later one then replaces the entry.
    auto wave = build();
    // A build that gave up leaves no entry, so the next request tries again.
    if (wave == nullptr)
        return nullptr;

    const std::lock_guard<std::mutex> lock (mutex);
    for (auto it = entries.begin(); it != entries.end();)
        it = it->second.expired() ? entries.erase (it) : std::next (it);
    entries[key] = wave;
    if (keepRecent)
    {
        recent.push_front (wave);
        while (recent.size() > recentCount)
            recent.pop_back();
    }
    return wave;
}

void WaveCache::releaseRecent()
{
    // Declared outside the locked block so that the waves are freed after the mutex is released.
    std::list<WavePtr> released;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        released.swap (recent);
    }
}

size_t WaveCache::getNumEntries() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    // Expired entries count too until the next insertion sweeps them out.
    return entries.size();
}

juce::String makeSampleKey (const SampleData& sample, const SampleSettings& s)
{
    // The key holds the content id and settings but not the name, so the same audio under two
    // names, or in two banks, shares one wave.
    return "s:" + sample.contentId + ":" + juce::String (s.root) + ":" + juce::String (s.loop) + ":"
           + juce::String (s.loopStart, 5) + ":" + juce::String (s.xfade, 2);
}

//==============================================================================
class WaveBank::Builder : public juce::Thread
{
public:
    explicit Builder (WaveBank& b) : juce::Thread ("Gullwind waves"), bank (b) {}

    void run() override
    {
        const StopCheck shouldStop = [this] { return threadShouldExit(); };
        while (! threadShouldExit())
        {
            WaveJob job;
            {
                const juce::ScopedLock sl (bank.bankLock);
                if (bank.queue.empty())
                {
                    // The lock is given back while waiting, or nobody could add a job. Leaving the
                    // block takes it again before the outer lock releases it.
                    const juce::ScopedUnlock unlock (bank.bankLock);
                    wait (250);
                    continue;
                }
                job = std::move (bank.queue.front());
                bank.queue.erase (bank.queue.begin());
                // Set under the same lock that removes the job, so an observer holding bankLock
                // finds it either queued or being built.
                bank.buildingIndex = job.index;
            }
            // Runs without bankLock, so slots can be edited and jobs queued during a long build.
            bank.runJob (job, shouldStop);
        }
    }

private:
    WaveBank& bank;
};

//==============================================================================
WaveBank::WaveBank() : catalogueSize ((int) getWaveCatalogue().size())
{
    // Catalogue waves come first, then the user slots. getWave reads the size of `built` before it
    // has the table lock, so that size must not change later.
    queued.assign ((size_t) getWaveCount(), false);
    built.resize ((size_t) getWaveCount());
    queue.reserve (64);
}

WaveBank::~WaveBank()
{
    if (builder != nullptr)
    {
        // The build in progress gives up at its next zone or frame.
        builder->signalThreadShouldExit();
        builder->notify();
        // Waits without a time limit: the thread works on this bank's members and has to be gone
        // before they are destroyed.
        builder->waitForThreadToExit (-1);
        builder.reset();
    }
}

void WaveBank::lockTable() const noexcept
{
    // Holders only copy or move pointers, so a few quick tries normally do. After that the thread
    // yields, so that a preempted holder can run.
    for (int attempt = 0; attempt < 20; ++attempt)
        if (tryLockTable())
            return;
    while (! tryLockTable())
        std::this_thread::yield();
}

int WaveBank::validSlot (int slot)
{
    // Any slot out of range, such as -1, means that the bank chooses, and the choice may be an
    // occupied slot.
    return slot >= 0 && slot < numUserWaveSlots ? slot : pickSlot();
}

const UserWaveSlot& WaveBank::getSlot (int slot) const
{
    // A reference into the live table, taken without bankLock, so its contents change when the
    // slot is reassigned. copySlots gives a stable copy.
    return slots[(size_t) std::clamp (slot, 0, numUserWaveSlots - 1)];
}

juce::String WaveBank::getWaveName (int index) const
{
    if (index < catalogueSize)
        return getWaveCatalogue()[(size_t) std::max (index, 0)].name;
    // With 40 catalogue waves, index 42 is u = 2 and reads "User 3 (empty)" while that slot is
    // empty.
    const int u = index - catalogueSize;
    {
        const juce::ScopedLock sl (bankLock);
        if (u < numUserWaveSlots && slots[(size_t) u].kind != emptySlot)
            return slots[(size_t) u].name;
    }
    return "User " + juce::String (u + 1) + " (empty)";
}

juce::String WaveBank::getWaveGroup (int index) const
{
    if (index < catalogueSize)
        return getWaveCatalogue()[(size_t) std::max (index, 0)].group;
    const juce::ScopedLock sl (bankLock);
    const auto& slot = slots[(size_t) std::clamp (index - catalogueSize, 0, numUserWaveSlots - 1)];
    return slot.kind == generatedWave ? "Rolled" : (slot.kind == sampleWave ? "Sample" : "");
}

//==============================================================================
void WaveBank::requestWave (int index, bool force)
{
    if (index < 0 || index >= catalogueSize + numUserWaveSlots)
        return;
    if (! force)
    {
        // The table lock is released before bankLock is taken below. Holding it across would
        // reverse the usual order and could deadlock with runJob.
        lockTable();
        const bool isBuilt = built[(size_t) index] != nullptr;
        unlockTable();
        if (isBuilt)
            return;
    }

    const juce::ScopedLock sl (bankLock);
    WaveJob job;
    job.index = index;
    if (index >= catalogueSize)
    {
        const int s = index - catalogueSize;
        const auto& slot = slots[(size_t) s];
        if (slot.kind == emptySlot)
            return;
        // The job carries its own copy of the slot and its version, so later edits do not reach a
        // build that is under way.
        job.kind = slot.kind;
        job.archetype = slot.archetype;
        job.seed = slot.seed;
        job.sample = slot.sample;
        job.settings = slot.settings;
        job.version = versions[(size_t) s];
    }
    // The bit stays set until the build has ended, so repeated requests fold into one job.
    // invalidateWave clears it, which lets a changed slot queue a second job while the outdated
    // one is still waiting.
    if (queued[(size_t) index])
        return; // a job for it is on its way
    queued[(size_t) index] = true;
    // Counted before the lock is released, so the builder cannot finish the job before it is
    // counted.
    ++pending;
    queue.push_back (std::move (job));
    // The thread starts with the first job; a bank that is asked for nothing has none.
    if (builder == nullptr)
    {
        builder = std::make_unique<Builder> (*this);
        builder->startThread (juce::Thread::Priority::low);
    }
    builder->notify();
}

// Called by the builder thread. The version is compared twice: before the build to skip outdated
// work, and again before publishing because the slot may change during the build. A job always
// counts as ended, even when it was outdated or gave up, or waitForBuilds would wait for it in
// vain.
void WaveBank::runJob (const WaveJob& job, const StopCheck& shouldStop)
{
    const bool user = job.kind != 0;
    const int slot = job.index - catalogueSize;
    bool stale = false;
    if (user)
    {
        const juce::ScopedLock sl (bankLock);
        stale = versions[(size_t) slot] != job.version;
    }

    WavePtr wave;
    auto& cache = WaveCache::getInstance();
    if (! stale)
    {
        if (job.kind == 0)
        {
            const auto& entry = getWaveCatalogue()[(size_t) job.index];
            // The final `true` puts the wave on the cache's recent list, so it can be found again
            // after the bank has let it go. Sample waves below pass `false` and last only as long
            // as something else holds them.
            wave = cache.getOrBuild (
                juce::String ("f:") + entry.name, [&] { return buildWave (entry.recipe(), builtRate, shouldStop); }, true);
        }
        else if (job.kind == generatedWave)
        {
            const auto key = "u:" + juce::String (job.archetype) + ":" + juce::String (job.seed);
            wave = cache.getOrBuild (
                key, [&] { return buildWave (makeArchetypeWave (job.archetype, job.seed), builtRate, shouldStop); },
                true);
        }
        else if (job.sample != nullptr)
        {
            wave = cache.getOrBuild (
                makeSampleKey (*job.sample, job.settings),
                [&] { return buildSampleWave (*job.sample, job.settings, shouldStop); }, false);
        }
    }

    {
        const juce::ScopedLock sl (bankLock);
        buildingIndex = -1;
        // A newer request for a changed slot owns the queued bit.
        if (! (user && versions[(size_t) slot] != job.version))
        {
            queued[(size_t) job.index] = false;
            if (wave != nullptr)
            {
                lockTable();
                // After the swap `wave` holds the previous one. It is retired and not dropped, so
                // that a voice still playing it is not the last owner and does not free it on the
                // audio thread.
                std::swap (built[(size_t) job.index], wave);
                unlockTable();
                if (wave != nullptr)
                    retired.push_back (std::move (wave));
            }
        }
    }
    // Lowered only after the swap, so once the count is 0 the finished waves are already in the
    // table.
    --pending;
    ++buildsEnded;
    wavesChanged.store (true);
    // Still set only if the slot changed during the build; that wave was not published and its
    // reference goes here, outside the locks.
    wave.reset();
}

void WaveBank::setUsedWaves (const std::vector<bool>& used)
{
    // Runs before the retiring below, so waves retired by this call wait for a later purge.
    purgeRetired();
    {
        const juce::ScopedLock sl (bankLock);
        lockTable();
        for (size_t i = 0; i < built.size(); ++i)
            if ((i >= used.size() || ! used[i]) && built[i] != nullptr)
                retired.push_back (std::move (built[i]));
        unlockTable();
    }
    for (size_t i = 0; i < used.size() && i < built.size(); ++i)
        if (used[i])
            requestWave ((int) i, false);
}

// Call it after the slot has been written. The other way round, a request in between could copy
// the old contents with the new version, and the outdated wave would be published as current. With
// `keep` the old wave stays in the table until the next one replaces it.
void WaveBank::invalidateWave (int slot, bool keep)
{
    if (slot < 0 || slot >= numUserWaveSlots)
        return;
    {
        const juce::ScopedLock sl (bankLock);
        ++versions[(size_t) slot];
        const auto index = (size_t) (catalogueSize + slot);
        // The outdated job may still be in the queue, but it no longer blocks a new request and
        // will not clear the bit set by one.
        queued[index] = false;
        if (! keep)
        {
            lockTable();
            WavePtr old = std::move (built[index]);
            unlockTable();
            if (old != nullptr)
                retired.push_back (std::move (old));
        }
    }
    ++slotChanges;
    wavesChanged.store (true);
}

void WaveBank::setSampleSettings (int slot, const SampleSettings& settings)
{
    if (slot < 0 || slot >= numUserWaveSlots)
        return;
    const auto clean = settings.sanitised();
    {
        const juce::ScopedLock sl (bankLock);
        auto& s = slots[(size_t) slot];
        // Compared after sanitising, so a change that the limits undo does not cause a rebuild.
        if (s.kind != sampleWave || s.settings.matches (clean))
            return;
        s.settings = clean;
    }
    // The old wave plays on until the new one is published.
    invalidateWave (slot, true);
    // Forced, because the old wave is still in the table and an unforced request would take it as
    // done.
    requestWave (catalogueSize + slot, true);
}

// The first empty slot wins. When all are full the slots are handed out in turn for overwriting,
// starting again at 0 after the last.
int WaveBank::pickSlot()
{
    const juce::ScopedLock sl (bankLock);
    for (int i = 0; i < numUserWaveSlots; ++i)
        if (slots[(size_t) i].kind == emptySlot)
            return i;
    const int s = nextSlot;
    nextSlot = (nextSlot + 1) % numUserWaveSlots;
    return s;
}

int WaveBank::generateUserWave (int archetype, std::uint32_t seed, int slot)
{
    // Any archetype is stored as given: the generator plays every value past
    // the last as its last procedure, and only the name is limited.
    if (seed == 0)
        seed = freshOddSeed();
    const int s = validSlot (slot);
    {
        const juce::ScopedLock sl (bankLock);
        UserWaveSlot fresh;
        fresh.kind = generatedWave;
        fresh.archetype = archetype;
        fresh.seed = seed;
        // The name shows the last three digits of the seed without leading zeros: 123457 gives 457
        // and 5007 gives 7.
        fresh.name = getArchetypeName (std::clamp (archetype, 0, numArchetypes - 1)) + " "
                     + juce::String (seed % 1000u);
        slots[(size_t) s] = std::move (fresh);
    }
    invalidateWave (s, false);
    // No force needed: invalidateWave has just emptied the table entry.
    requestWave (catalogueSize + s, false);
    return catalogueSize + s;
}

// Counts the encoded file bytes, which are what a saved state carries, and not the decoded
// samples. The excepted slot is the one about to be replaced.
size_t WaveBank::storedSampleBytes (int exceptSlot) const
{
    const juce::ScopedLock sl (bankLock);
    size_t total = 0;
    for (int i = 0; i < numUserWaveSlots; ++i)
        if (i != exceptSlot && slots[(size_t) i].kind == sampleWave && slots[(size_t) i].sample != nullptr)
            total += slots[(size_t) i].sample->fileData.getSize();
    return total;
}

int WaveBank::loadUserWave (const juce::File& file, int slot, juce::String& error)
{
    auto data = loadSampleFile (file, maxSampleSeconds, error);
    if (data == nullptr)
        return -1;
    if (storedSampleBytes (slot) + data->fileData.getSize() > storedSampleLimit)
    {
        error = "The audio could not be stored.";
        return -1;
    }
    const auto settings = suggestSampleSettings (*data);
    // Read before `data` is moved away in the call below.
    auto name = data->name.substring (0, 28);
    return setSampleSlot (std::move (data), settings, name, slot);
}

// Takes the sample as it is: the limit on stored bytes is checked in loadUserWave, before this
// call. Returns the wave's index in the whole table, not the slot number.
int WaveBank::setSampleSlot (SamplePtr sample, const SampleSettings& settings, const juce::String& name, int slot)
{
    if (sample == nullptr)
        return -1;
    const int s = validSlot (slot);
    {
        const juce::ScopedLock sl (bankLock);
        UserWaveSlot fresh;
        fresh.kind = sampleWave;
        fresh.sample = std::move (sample);
        fresh.settings = settings.sanitised();
        fresh.name = name.isEmpty() ? juce::String ("Sample") : name;
        slots[(size_t) s] = std::move (fresh);
    }
    invalidateWave (s, false);
    requestWave (catalogueSize + s, false);
    return catalogueSize + s;
}

void WaveBank::clearSlot (int slot)
{
    if (slot < 0 || slot >= numUserWaveSlots)
        return;
    {
        const juce::ScopedLock sl (bankLock);
        slots[(size_t) slot] = {};
    }
    // No request follows, since an empty slot has nothing to build.
    invalidateWave (slot, false);
}

void WaveBank::clearAllSlots()
{
    {
        const juce::ScopedLock sl (bankLock);
        slots = {};
        nextSlot = 0;
    }
    for (int i = 0; i < numUserWaveSlots; ++i)
        invalidateWave (i, false);
}

// A slot that the filter rejects is emptied, not left as it was. Nothing is built here: the table
// entries stay null until a wave is requested, for instance by setUsedWaves.
void WaveBank::assignSlots (const UserWaveSlots& source, int rotation, const std::function<bool (int)>& filter)
{
    {
        const juce::ScopedLock sl (bankLock);
        for (int i = 0; i < numUserWaveSlots; ++i)
            slots[(size_t) i] = ! filter || filter (i) ? source[(size_t) i] : UserWaveSlot {};
        nextSlot = std::clamp (rotation, 0, numUserWaveSlots - 1);
    }
    for (int i = 0; i < numUserWaveSlots; ++i)
        invalidateWave (i, false);
}

UserWaveSlots WaveBank::copySlots() const
{
    const juce::ScopedLock sl (bankLock);
    // The copies share their samples through the pointers, so no audio is duplicated.
    return slots;
}

//==============================================================================
namespace
{
thread_local bool runningAudioBlock = false;
} // namespace

// Remembers the previous value so that scopes can nest: when an inner one ends, the outer one
// still counts as running.
AudioThreadScope::AudioThreadScope() noexcept : previous (runningAudioBlock) { runningAudioBlock = true; }
AudioThreadScope::~AudioThreadScope() { runningAudioBlock = previous; }

WavePtr WaveBank::findBuiltWave (int index) const
{
    // The audio thread must never wait for the builder: it uses getWave.
    jassert (! runningAudioBlock);
    if (index < 0 || index >= (int) built.size())
        return nullptr;
    lockTable();
    // Copying under the lock adds an owner before the builder can swap the entry out.
    WavePtr wave = built[(size_t) index];
    unlockTable();
    return wave;
}

// `givenUp` belongs to the caller and carries over between calls: after one timeout, the following
// waves are requested without waiting for each in turn.
WavePtr WaveBank::requestAndWait (int index, bool& givenUp)
{
    requestWave (index, false);
    if (! givenUp && ! waitForBuilds())
        givenUp = true;
    WavePtr wave;
    // getWave returns null for a busy table lock as well as for a missing wave, so it is tried
    // again. With no job pending the wave is taken as absent.
    for (int attempt = 0; attempt < 100 && wave == nullptr; ++attempt)
    {
        wave = getWave (index);
        if (wave == nullptr && getPendingJobs() == 0)
            break;
    }
    return wave;
}

// Tries the lock once and never waits. Null can therefore mean that the table was busy for a
// moment, not that the wave is missing.
WavePtr WaveBank::getWave (int index) const noexcept
{
    if (index < 0 || index >= (int) built.size() || ! tryLockTable())
        return nullptr;
    WavePtr wave = built[(size_t) index];
    unlockTable();
    return wave;
}

int WaveBank::getBuildingIndex() const
{
    const juce::ScopedLock sl (bankLock);
    return buildingIndex;
}

// The timeout runs from the last build that ended, not from the call: with 5000 ms, three builds
// of 4 s each still return true after about 12 s.
bool WaveBank::waitForBuilds (int timeoutMs) const
{
    auto start = juce::Time::getMillisecondCounter();
    auto ended = buildsEnded.load();
    while (pending.load() > 0)
    {
        if (const auto now = buildsEnded.load(); now != ended)
        {
            ended = now;
            // The elapsed time is an unsigned difference, so it stays right when the millisecond
            // counter wraps.
            start = juce::Time::getMillisecondCounter();
        }
        else if ((int) (juce::Time::getMillisecondCounter() - start) >= timeoutMs)
            return false;
        juce::Thread::sleep (2);
    }
    return true;
}

void WaveBank::purgeRetired()
{
    std::vector<WavePtr> dropped;
    {
        const juce::ScopedLock sl (bankLock);
        for (auto it = retired.begin(); it != retired.end();)
        {
            // A count of 1 means that only this list holds the wave. Waves on the cache's recent
            // list have another owner and stay until they drop off it.
            if (it->use_count() == 1)
            {
                dropped.push_back (std::move (*it));
                it = retired.erase (it);
            }
            else
            {
                ++it;
            }
        }
    }
    // Freed here, outside the lock, on the calling (message) thread.
}

size_t WaveBank::getNumRetired() const
{
    const juce::ScopedLock sl (bankLock);
    return retired.size();
}

//==============================================================================
void WaveBank::saveUserWaves (juce::XmlElement& parent, const std::function<bool (int)>& filter) const
{
    // The list element is written even when no slot is in use.
    auto* list = parent.createNewChildElement ("UserWaves");
    const juce::ScopedLock sl (bankLock);
    for (int i = 0; i < numUserWaveSlots; ++i)
    {
        const auto& slot = slots[(size_t) i];
        if (slot.kind == emptySlot || (filter && ! filter (i)))
            continue;
        auto* e = list->createNewChildElement ("Wave");
        e->setAttribute ("slot", i);
        e->setAttribute ("name", slot.name);
        if (slot.kind == generatedWave)
        {
            e->setAttribute ("archetype", slot.archetype);
            // Saved as text because a seed is an unsigned 32-bit number: 4000000000 does not fit a
            // signed integer attribute.
            e->setAttribute ("seed", juce::String (slot.seed));
        }
        else if (slot.sample != nullptr)
        {
            e->setAttribute ("kind", "sample");
            e->setAttribute ("root", slot.settings.root);
            e->setAttribute ("loop", slot.settings.loop);
            e->setAttribute ("loopStart", juce::String (slot.settings.loopStart));
            e->setAttribute ("xfade", juce::String (slot.settings.xfade));
            e->setAttribute ("file", slot.sample->name);
            // The encoded bytes are kept with the sample, so saving does not compress the audio
            // again.
            e->createNewChildElement ("Audio")->addTextElement (slot.sample->fileData.toBase64Encoding());
        }
    }
}

// Reads everything into a fresh set and then replaces all slots at once, so slots that are absent
// or unreadable end up empty. With null, every slot is cleared. If two entries name the same slot
// the later one wins, though both count towards the stored bytes.
void WaveBank::restoreUserWaves (const juce::XmlElement* userWaves)
{
    UserWaveSlots fresh;
    size_t storedBytes = 0;
    if (userWaves != nullptr)
    {
        for (auto* e : userWaves->getChildIterator())
        {
            int s = 0;
            if (! parseSlotNumber (*e, s))
                continue;
            UserWaveSlot slot;
            slot.name = e->getStringAttribute ("name");
            // Entries without a kind are generated waves, which is how saveUserWaves writes them.
            if (e->getStringAttribute ("kind") != "sample")
            {
                slot.kind = generatedWave;
                slot.archetype = std::clamp (e->getIntAttribute ("archetype", 0), 0, numArchetypes - 1);
                slot.seed = (std::uint32_t) e->getStringAttribute ("seed", "0").getLargeIntValue();
            }
            else
            {
                auto* audio = e->getChildByName ("Audio");
                if (audio == nullptr)
                    continue;
                // The stated size must match the text, so a few characters
                // cannot ask for gigabytes.
                const auto unreadable = [s] {
                    StateNoteScope::note ("holds a stored sample in wave slot " + juce::String (s + 1)
                                          + " that could not be read; the slot was left empty.");
                };
                juce::MemoryBlock bytes;
                if (! decodeMemoryBlockBase64 (audio->getAllSubText().trim(), bytes) || bytes.isEmpty())
                {
                    unreadable();
                    continue;
                }
                // Checked before the audio is decoded. Entries are taken in document order, so a
                // large one may be left out while a smaller one after it still fits.
                if (storedBytes + bytes.getSize() > storedSampleLimit)
                {
                    StateNoteScope::note ("holds more stored sample audio than a bank keeps; wave slot "
                                          + juce::String (s + 1) + " was left out.");
                    continue;
                }
                auto sample = sampleDataFromBytes (bytes, e->getStringAttribute ("file", slot.name));
                if (sample == nullptr)
                {
                    unreadable();
                    continue;
                }
                // Only samples that decoded use up the allowance.
                storedBytes += bytes.getSize();
                slot.kind = sampleWave;
                slot.sample = std::move (sample);
                SampleSettings settings;
                settings.root = std::clamp (e->getIntAttribute ("root", 60), 0, 127);
                settings.loop = std::clamp (e->getIntAttribute ("loop", 1), 0, 1);
                settings.loopStart = finiteAttribute (*e, "loopStart", 0.5f);
                settings.xfade = finiteAttribute (*e, "xfade", 80.0f);
                slot.settings = settings.sanitised();
            }
            if (slot.name.isEmpty())
                slot.name = "User " + juce::String (s + 1);
            fresh[(size_t) s] = std::move (slot);
        }
    }
    assignSlots (fresh, 0);
}
} // namespace brvl_gullwind::gwnd
