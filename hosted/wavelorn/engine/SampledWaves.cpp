/*
 * Turns recorded single-cycle waves and wavetable frames into band-limited tables and hands them
 * to the audio thread without making it wait or free memory. Requests come in through
 * SampledWaveStore, which hashes the input, looks for a finished table in a process-wide cache,
 * and otherwise queues the build on one background thread. Finished tables are published into
 * slots, and takeOver later picks them up on the audio side. Each slot has a generation number,
 * raised before a build is queued and compared before its result is published, so results of
 * superseded requests are dropped.
 */
#include "hosted/wavelorn/engine/SampledWaves.h"

#include "engine/FileBytes.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

namespace brvl_wavelorn
{
namespace
{
constexpr double twoPi = 6.283185307179586;

// 64-bit FNV-1a over the bytes of a table's inputs: the same waves give the
// same table, so the process builds each only once.
struct ContentHash
{
    std::uint64_t h = 14695981039346656037ull;
    void add (const void* data, size_t size) noexcept
    {
        auto* p = static_cast<const unsigned char*> (data);
        for (size_t i = 0; i < size; ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    }
    template <typename T>
    void add (T value) noexcept
    {
        add (&value, sizeof (value));
    }
};

// Everything that influences the build goes into the key, so the same waves built with another
// mode or another replaced wave get their own entry.
std::uint64_t tableKey (const std::vector<std::vector<float>>& waves, bool normaliseEach, bool fromBuiltIn,
                        int replacedWave)
{
    ContentHash k;
    k.add (normaliseEach);
    k.add (fromBuiltIn);
    k.add (replacedWave);
    k.add (waves.size());
    for (const auto& w : waves)
    {
        // The length goes in ahead of the samples, so the same samples split differently hash as
        // different input: {1, 2}, {3} does not feed the same bytes as {1}, {2, 3}.
        k.add (w.size());
        if (! w.empty())
            k.add (w.data(), w.size() * sizeof (float));
    }
    return k.h;
}

// The process-wide cache of built tables: the newest few stay alive whoever
// holds them, the rest as long as some engine does.
class TableCache
{
public:
    static TableCache& instance()
    {
        static TableCache cache;
        return cache;
    }

    // Looks first among the strongly held tables and moves a hit to the front, so the order stays
    // most recently used first. Returns null when the table has to be built.
    std::shared_ptr<const WaveTable> find (std::uint64_t key)
    {
        const std::lock_guard<std::mutex> g (mutex);
        for (auto it = recent.begin(); it != recent.end(); ++it)
            if (it->first == key)
            {
                recent.splice (recent.begin(), recent, it);
                return it->second;
            }
        // A table pushed out of the recent list is still found here while some slot holds it; the
        // hit makes it recent again. An expired entry fails to lock and the search goes on past
        // it.
        for (auto it = weak.begin(); it != weak.end(); ++it)
            if (it->first == key)
                if (auto t = it->second.lock())
                {
                    remember (key, t);
                    return t;
                }
        return nullptr;
    }

    void add (std::uint64_t key, const std::shared_ptr<const WaveTable>& table)
    {
        const std::lock_guard<std::mutex> g (mutex);
        remember (key, table);
        // Dead entries are swept at each insertion, which keeps the weak list from growing with
        // tables nobody holds any more.
        weak.erase (std::remove_if (weak.begin(), weak.end(), [] (const auto& e) { return e.second.expired(); }),
                    weak.end());
        weak.emplace_back (key, table);
    }

private:
    // Expects the mutex to be held by the caller. An older entry of the same key is removed first,
    // so a table takes up one place in the list however often it is used.
    void remember (std::uint64_t key, const std::shared_ptr<const WaveTable>& table)
    {
        recent.remove_if ([key] (const auto& e) { return e.first == key; });
        recent.emplace_front (key, table);
        // With six tables held, a seventh key drops the one unused for longest from this list. The
        // table itself is freed here if nothing else holds it.
        while (recent.size() > 6)
            recent.pop_back();
    }

    std::mutex mutex;
    std::list<std::pair<std::uint64_t, std::shared_ptr<const WaveTable>>> recent;
    std::vector<std::pair<std::uint64_t, std::weak_ptr<const WaveTable>>> weak;
};

// A single background thread with a first-in, first-out job queue. The thread starts with the
// first job, so a process that posts nothing never creates it.
class Worker
{
public:
    static Worker& instance()
    {
        static Worker worker;
        return worker;
    }

    void post (std::function<void()> job)
    {
        {
            const std::lock_guard<std::mutex> g (mutex);
            jobs.push_back (std::move (job));
            // Checked under the mutex, so two callers posting at the same moment cannot both start
            // a thread.
            if (! thread.joinable())
                thread = std::thread ([this] { run(); });
        }
        wake.notify_all();
    }

    // Blocks until the queue is empty and no job is running. A job must not call this itself,
    // since busy stays true until that job returns.
    void waitUntilIdle()
    {
        std::unique_lock<std::mutex> g (mutex);
        idle.wait (g, [this] { return jobs.empty() && ! busy; });
    }

    // As above, but gives up at the given time; false means work was still queued or running then.
    bool waitUntilIdle (std::chrono::steady_clock::time_point until)
    {
        std::unique_lock<std::mutex> g (mutex);
        return idle.wait_until (g, until, [this] { return jobs.empty() && ! busy; });
    }

    // The thread finishes the jobs still queued before it ends, so the join waits for those as
    // well.
    ~Worker()
    {
        {
            const std::lock_guard<std::mutex> g (mutex);
            stopping = true;
        }
        wake.notify_all();
        if (thread.joinable())
            thread.join();
    }

    // Counts tables actually computed; a table found in the cache adds nothing.
    std::atomic<int> built { 0 };

private:
    void run()
    {
        for (;;)
        {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> g (mutex);
                wake.wait (g, [this] { return stopping || ! jobs.empty(); });
                // The queue is tested rather than the stopping flag: an empty queue after waking
                // can only mean stopping, and a filled one is worked off first.
                if (jobs.empty())
                    return;
                job = std::move (jobs.front());
                jobs.pop_front();
                // Set under the same lock that takes the job off the queue. Otherwise a waiter
                // could see an empty queue and an idle worker while the job was about to run.
                busy = true;
            }
            // Runs without the mutex, so other threads can post during a long build.
            job();
            {
                const std::lock_guard<std::mutex> g (mutex);
                busy = false;
            }
            idle.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable wake, idle;
    std::deque<std::function<void()>> jobs;
    bool busy = false, stopping = false;
    std::thread thread;
};

// Reads the number at the start of a file name after spaces and an optional sign: "07 Saw.wav"
// gives 7, "-3.wav" gives -3. A name without leading digits gives 0, which the folder scan rejects
// as out of range.
int leadingNumber (const juce::String& name)
{
    auto t = name.getCharPointer();
    while (*t == ' ')
        ++t;
    bool negative = false;
    if (*t == '+' || *t == '-')
        negative = *t++ == '-';
    // Every digit counts; past a million the number is out of range anyway
    // and stays there without overflowing.
    int n = 0;
    // The limit is applied after each digit, so the largest intermediate value is 1000000 * 10 +
    // 9, which fits an int.
    while (*t >= '0' && *t <= '9')
        n = std::min (n * 10 + (int) (*t++ - '0'), 1000000);
    return negative ? -n : n;
}

// The files directly in a folder that match `*.wav`, in listing order.
// The ".wav" files of a folder, the extension in any letter case (the folder
// search takes a folder by such names too).
juce::Array<juce::File> wavFilesOf (const juce::File& folder)
{
    juce::Array<juce::File> out;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        if (entry.getFile().getFileExtension().equalsIgnoreCase (".wav"))
            out.add (entry.getFile());
    return out;
}
} // namespace

//==============================================================================
float resynthesizeWave (WaveTable& table, int wave, const float* x, int n, bool normalise)
{
    constexpr int N = WaveTable::rowLength;
    // Harmonics stay below half the period length and stop at 256: 16 samples give 7, 64 give 31,
    // and 514 or more give the full 256. Below 4 samples there are none and the rows come out
    // silent.
    const int harmonics = std::min (256, std::max (0, n / 2 - 1));
    std::vector<double> a ((size_t) 257, 0.0), b ((size_t) 257, 0.0);
    if (harmonics > 0)
    {
        // cos and sin (2 pi h j / n) need only (h j) mod n: one period in double.
        std::vector<double> c ((size_t) n), s ((size_t) n);
        for (int j = 0; j < n; ++j)
        {
            c[(size_t) j] = std::cos (twoPi * j / n);
            s[(size_t) j] = std::sin (twoPi * j / n);
        }
        for (int h = 1; h <= harmonics; ++h)
        {
            double sa = 0.0, sb = 0.0;
            int index = 0;
            for (int j = 0; j < n; ++j)
            {
                sa += (double) x[j] * c[(size_t) index];
                sb += (double) x[j] * s[(size_t) index];
                // Steps the phase by h samples and wraps it. One subtraction is enough because h
                // is smaller than n.
                index += h;
                if (index >= n)
                    index -= n;
            }
            // The sums are not divided by n, so the raw level grows with the period length. The
            // scaling by a peak, here or in buildWaveTable, takes that out.
            a[(size_t) h] = sa;
            b[(size_t) h] = sb;
        }
    }

    static const auto sineTable = [] {
        std::array<double, N> t {};
        for (int i = 0; i < N; ++i)
            t[(size_t) i] = std::sin (twoPi * i / N);
        return t;
    }();
    // The mask wraps the index to one period, which requires the row length to be a power of two.
    // The cosine reads the same table a quarter period ahead.
    auto sinAt = [] (int i) { return sineTable[(size_t) (i & (N - 1))]; };
    auto cosAt = [] (int i) { return sineTable[(size_t) ((i + N / 4) & (N - 1))]; };

    std::vector<double> sum ((size_t) N, 0.0);
    int done = 0;
    float peak = 0.0f;
    // Runs from the level with the fewest harmonics down to level 0, so each level adds only its
    // new harmonics to the running sum. Level 3 holds harmonics 1 to 32, and level 2 then adds 33
    // to 64.
    for (int level = WaveTable::numLevels - 1; level >= 0; --level)
    {
        const int upTo = 256 >> level;
        for (int h = done + 1; h <= std::min (upTo, harmonics); ++h)
            for (int t = 0; t < N; ++t)
                sum[(size_t) t] += b[(size_t) h] * sinAt (h * t) + a[(size_t) h] * cosAt (h * t);
        done = upTo;
        float* row = table.row (wave, level);
        for (int t = 0; t < N; ++t)
            row[t] = (float) sum[(size_t) t];
        // Level 0 comes last and contains all harmonics; its peak is the reference for the whole
        // wave.
        if (level == 0)
            for (int t = 0; t < N; ++t)
                peak = std::max (peak, (float) std::abs (sum[(size_t) t]));
    }
    // All levels are divided by the same peak, so a harmonic keeps its strength from one level to
    // the next. A silent wave has peak 0 and is left as it is.
    if (normalise && peak > 0.0f)
        for (int level = 0; level < WaveTable::numLevels; ++level)
        {
            float* row = table.row (wave, level);
            for (int t = 0; t < N; ++t)
                row[t] /= peak;
        }
    return peak;
}

// Builds a full table in which waves[k] takes position k + 2; positions 0 and 1 keep the built-in
// waves. A position without an input of at least 16 samples is filled from the built-in table too.
// With normaliseEach each wave gets its own full level, otherwise one common factor keeps their
// relative loudness.
std::unique_ptr<WaveTable> buildWaveTable (const std::vector<std::vector<float>>& waves, bool normaliseEach)
{
    auto table = std::make_unique<WaveTable>();
    const auto* builtIn = buildWaveformTables();
    const int m = (int) waves.size();
    float maxPeak = 0.0f;
    constexpr size_t waveSize = (size_t) WaveTable::numLevels * WaveTable::rowLength;
    for (int w = 0; w < WaveTable::numWaves; ++w)
    {
        if (w >= 2 && w - 2 < m && waves[(size_t) (w - 2)].size() >= 16)
        {
            const auto& x = waves[(size_t) (w - 2)];
            maxPeak = std::max (maxPeak, resynthesizeWave (*table, w, x.data(), (int) x.size(), normaliseEach));
        }
        else
            std::copy (builtIn->row (w, 0), builtIn->row (w, 0) + waveSize, table->row (w, 0));
    }
    // The loudest peak of the set becomes 1 and quieter frames stay quieter: peaks of 2 and 4 end
    // up as 0.5 and 1.
    if (! normaliseEach && maxPeak > 0.0f)
        for (int w = 2; w - 2 < m && w < WaveTable::numWaves; ++w)
        {
            float* p = table->row (w, 0);
            for (size_t i = 0; i < waveSize; ++i)
                p[i] /= maxPeak;
        }
    table->frameCount = m;
    return table;
}

//==============================================================================
void WaveTableSlot::publish (Ptr table)
{
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        std::swap (pending, table);
    }
    // After the swap, table holds the one replaced. It is parked in the retired list because the
    // audio thread may still be playing it.
    const juce::ScopedLock sl (retiredLock);
    if (table != nullptr)
        retired.push_back (std::move (table));
    // A use count of 1 means the retired list is the last holder, so the table is freed here on
    // the publishing thread.
    retired.erase (std::remove_if (retired.begin(), retired.end(), [] (const Ptr& p) { return p.use_count() == 1; }),
                   retired.end());
}

// Frees retired tables that were still in use at the last publish and have been let go since.
void WaveTableSlot::collect()
{
    const juce::ScopedLock sl (retiredLock);
    retired.erase (std::remove_if (retired.begin(), retired.end(), [] (const Ptr& p) { return p.use_count() == 1; }),
                   retired.end());
}

WaveTableSlot::Ptr WaveTableSlot::getPublished() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return pending;
}

// If a publisher holds the lock, the previous table is played on and the next call tries again.
// The returned pointer stays valid until a later takeOver on this slot, as current holds a
// reference.
const WaveTable* WaveTableSlot::takeOver() noexcept
{
    // The table replaced here is still held by the retired list, so the
    // audio thread never drops the last reference.
    if (lock.tryEnter())
    {
        if (current != pending)
            current = pending;
        lock.exit();
    }
    return current.get();
}

namespace wavebuilding
{
void post (std::function<void()> job) { Worker::instance().post (std::move (job)); }
void waitUntilIdle() { Worker::instance().waitUntilIdle(); }
bool waitUntilIdle (std::chrono::steady_clock::time_point until) { return Worker::instance().waitUntilIdle (until); }
int getNumTablesBuilt() noexcept { return Worker::instance().built.load(); }
} // namespace wavebuilding

//==============================================================================
struct SampledWaveStore::Slots
{
    WaveTableSlot sampled;
    WaveTableSlot numbered[102];
    WaveTableSlot custom[3];
    std::atomic<int> generation[106] = {}; // a newer request wins over a slower older build
    std::function<void()> changed;
    juce::CriticalSection changedLock;

    // Maps a slot to its generation counter: numbered slots take 0 to 101, custom ones 102 to 104,
    // sampled 105. The slot must belong to this object.
    int indexOf (const WaveTableSlot* slot) const noexcept
    {
        if (slot == &sampled)
            return 105;
        if (slot >= custom && slot < custom + 3)
            return 102 + (int) (slot - custom);
        return (int) (slot - numbered);
    }

    // Empties a slot; a build still on its way for it is dropped.
    void clear (WaveTableSlot& slot)
    {
        ++generation[indexOf (&slot)];
        if (slot.isPublished())
            slot.publish (nullptr);
    }

    // The callback runs with changedLock held, on whichever thread published the table, which may
    // be the worker.
    void notify()
    {
        const juce::ScopedLock sl (changedLock);
        if (changed)
            changed();
    }
};

SampledWaveStore::SampledWaveStore() : slots (std::make_shared<Slots>())
{
    sampledWaves.resize ((size_t) numSampledWaves);
}

SampledWaveStore::~SampledWaveStore()
{
    // A build still queued keeps the slots alive, but must not call back;
    // one that has not started is dropped, as no one will play its table.
    for (auto& g : slots->generation)
        ++g;
    // Taking this lock waits for a callback in progress, so none runs into a destroyed owner after
    // this.
    const juce::ScopedLock sl (slots->changedLock);
    slots->changed = nullptr;
}

// Publishes straight away on the calling thread if the table is cached, and otherwise queues the
// build. With fromBuiltIn the first wave replaces a single position in a copy of the built-in
// table; without it the waves form a table of their own.
void SampledWaveStore::buildAsync (WaveTableSlot* slot, std::vector<std::vector<float>> waves, bool normaliseEach,
                                   bool fromBuiltIn, int replacedWave)
{
    {
        const juce::ScopedLock sl (slots->changedLock);
        // Copied into the shared slots because the job must not reach back into the store, which
        // may be gone by then.
        slots->changed = onTablesChanged;
    }
    const int index = slots->indexOf (slot);
    // Raised before the cache lookup, so a cached result also cancels an older build still queued
    // for this slot.
    const int generation = ++slots->generation[index];
    const auto key = tableKey (waves, normaliseEach, fromBuiltIn, replacedWave);
    if (auto cached = TableCache::instance().find (key))
    {
        slot->publish (cached);
        slots->notify();
        return;
    }
    auto owner = slots;
    // The raw slot pointer stays valid because the captured owner keeps the slots alive.
    wavebuilding::post ([owner, slot, index, generation, key, normaliseEach, fromBuiltIn, replacedWave,
                         waves = std::move (waves)] {
        if (owner->generation[index].load() != generation)
            return;
        std::shared_ptr<const WaveTable> table;
        if (fromBuiltIn)
        {
            auto t = std::make_unique<WaveTable> (*buildWaveformTables());
            const auto& x = waves.front();
            resynthesizeWave (*t, replacedWave, x.data(), (int) x.size(), true);
            table = std::move (t);
        }
        else
            table = buildWaveTable (waves, normaliseEach);
        ++Worker::instance().built;
        // Cached even if the request has been overtaken meanwhile: the finished work then serves
        // the next request for the same waves.
        TableCache::instance().add (key, table);
        if (owner->generation[index].load() != generation)
            return;
        slot->publish (std::move (table));
        owner->notify();
    });
}

// Replaces the whole set of sampled waves and returns how many are usable. Missing entries count
// as empty, surplus ones are cut off, and a set with nothing usable returns 0 and leaves the
// current one untouched.
int SampledWaveStore::setSampledWaves (std::vector<std::vector<float>> waves)
{
    waves.resize ((size_t) numSampledWaves);
    int k = 0;
    for (auto& w : waves)
    {
        if (w.size() > (size_t) maxSampledWaveLength)
            w.resize ((size_t) maxSampledWaveLength);
        if (w.size() <= 16)
            w.clear();
        for (auto& x : w)
            if (! std::isfinite (x))
                x = 0.0f;
        k += w.empty() ? 0 : 1;
    }
    if (k == 0)
        return 0;
    // Passes a copy, as the cleaned waves are still needed for getSampledWaves.
    buildAsync (&slots->sampled, waves, true, false, 0);
    {
        const juce::ScopedLock sl (lock);
        sampledWaves = std::move (waves);
    }
    // Raised after the waves are stored, so whoever sees the new version also gets the new waves.
    ++sampledWaveVersion;
    sampledWaveCount.store (k);
    return k;
}

std::vector<std::vector<float>> SampledWaveStore::getSampledWaves() const
{
    const juce::ScopedLock sl (lock);
    return sampledWaves;
}

std::vector<float> readFirstChannel (juce::AudioFormatReader* reader, int maxSamples)
{
    if (reader == nullptr || maxSamples <= 0 || reader->numChannels < 1 || reader->lengthInSamples <= 0)
        return {};
    // The minimum is taken in 64 bits, so a very long file is cut to maxSamples before the cast to
    // int.
    const int n = (int) std::min<juce::int64> (reader->lengthInSamples, maxSamples);
    std::vector<float> out ((size_t) n);
    float* channels[1] = { out.data() };
    if (! reader->read (channels, 1, 0, n))
        return {};
    for (auto& x : out)
        if (! std::isfinite (x))
            x = 0.0f;
    return out;
}

std::vector<float> readAudioFileSamples (const juce::File& file, int maxSamples)
{
    if (! isRegularFile (file) || maxSamples <= 0)
        return {};
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    return readFirstChannel (reader.get(), maxSamples);
}

// Returns one entry per wave number with "Wave 03.wav" at index 0. Together with the offset of 2
// in buildWaveTable, that file becomes position 2 of the table. Missing, unreadable or too short
// files leave their entry empty.
std::vector<std::vector<float>> readSampledWaveFolder (const juce::File& folder)
{
    std::vector<std::vector<float>> waves ((size_t) numSampledWaves);
    if (! folder.isDirectory())
        return waves;
    // "Wave 03.wav" .. "Wave 64.wav", the names in any letter case, as the
    // folder search finds the folder by them.
    const auto nameOf = [] (int j) { return "Wave " + juce::String (j).paddedLeft ('0', 2) + ".wav"; };
    juce::File byNumber[numSampledWaves];
    for (int j = 3; j <= 64; ++j)
        if (const auto f = folder.getChildFile (nameOf (j)); f.existsAsFile())
            byNumber[j - 3] = f;
    // Second pass for names in another letter case. It fills just the numbers still open, so an
    // exactly named file wins over "WAVE 03.WAV".
    for (const auto& f : wavFilesOf (folder))
        for (int j = 3; j <= 64; ++j)
            if (byNumber[j - 3] == juce::File() && f.getFileName().equalsIgnoreCase (nameOf (j)))
                byNumber[j - 3] = f;

    // Every processor reads the default folder when it is built, and a patch
    // builds new ones at each undo step: files unchanged since the last read
    // of this folder are not read again.
    juce::String signature = folder.getFullPathName();
    for (const auto& f : byNumber)
        if (f != juce::File())
            signature << "|" << f.getFileName() << ":" << f.getSize() << ":"
                      << f.getLastModificationTime().toMilliseconds();
    static std::mutex cacheMutex;
    static std::list<std::pair<juce::String, std::vector<std::vector<float>>>> cache;
    {
        const std::lock_guard<std::mutex> g (cacheMutex);
        for (const auto& [key, cached] : cache)
            if (key == signature)
                return cached;
    }

    // Reading happens outside the cache lock, so a slow folder does not hold up callers whose
    // folder is already cached.
    for (int k = 0; k < numSampledWaves; ++k)
    {
        if (byNumber[k] == juce::File())
            continue;
        auto w = readAudioFileSamples (byNumber[k], maxSampledWaveLength);
        if (w.size() <= 16)
            continue;
        // The waves are kept with inverted polarity relative to the files; the cached copy is
        // inverted already and must not be flipped again.
        for (auto& x : w)
            x = -x;
        waves[(size_t) k] = std::move (w);
    }
    const std::lock_guard<std::mutex> g (cacheMutex);
    cache.emplace_front (signature, waves);
    while (cache.size() > 2)
        cache.pop_back();
    return waves;
}

int SampledWaveStore::loadSampledWaves (const juce::File& folder)
{
    if (! folder.isDirectory())
        return 0;
    auto waves = readSampledWaveFolder (folder);
    bool any = false;
    for (const auto& w : waves)
        any = any || ! w.empty();
    return any ? setSampledWaves (std::move (waves)) : 0;
}

//==============================================================================
int SampledWaveStore::scanWavetableFolder (const juce::File& folder)
{
    if (! folder.isDirectory())
        return 0;
    int count = 0;
    {
        const juce::ScopedLock sl (lock);
        for (const auto& f : wavFilesOf (folder))
        {
            const int n = leadingNumber (f.getFileName());
            if (n >= 1 && n <= 99 && wavetableFiles[n].isEmpty())
            {
                wavetableFiles[n] = f.getFullPathName();
                ++count;
            }
        }
    }
    wavetableFileCount.store (count);
    return count;
}

juce::String SampledWaveStore::getWavetableFile (int n) const
{
    const juce::ScopedLock sl (lock);
    return n >= 1 && n <= 99 ? wavetableFiles[n] : juce::String();
}

bool SampledWaveStore::hasEmbeddedWavetable (int n) const
{
    const juce::ScopedLock sl (lock);
    return n >= 1 && n <= 99 && ! embeddedWavetables[n].empty();
}

// Prefers the file on disk and falls back to the embedded copy if there is no file or no format
// can open it. A file that opens but is shorter than one frame, or fails while being read, returns
// false without that fallback.
bool SampledWaveStore::readWavetableSamples (int n, std::vector<float>& out)
{
    out.clear();
    if (n < 1 || n > 99)
        return false;
    // The path is copied under the lock, and the slow file access then runs without it.
    const juce::File file = [&] {
        const juce::ScopedLock sl (lock);
        return wavetableFiles[n].isNotEmpty() ? juce::File (wavetableFiles[n]) : juce::File();
    }();
    if (file != juce::File() && isRegularFile (file))
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        if (std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file)); reader != nullptr)
        {
            // Rounds down to whole frames: a file two and a half frames long yields two.
            const juce::int64 len =
                std::min<juce::int64> (reader->lengthInSamples, maxWavetableSamples) / wavetableFrameLength
                * wavetableFrameLength;
            if (len < wavetableFrameLength || reader->numChannels < 1)
                return false;
            out.resize ((size_t) len);
            float* channels[1] = { out.data() };
            if (! reader->read (channels, 1, 0, (int) len))
            {
                out.clear();
                return false;
            }
            for (auto& x : out)
                if (! std::isfinite (x))
                    x = 0.0f;
            return true;
        }
    }
    const juce::ScopedLock sl (lock);
    out = embeddedWavetables[n];
    return ! out.empty();
}

// Stores the copy to be used when no file can be opened; an empty vector removes it. The input is
// trimmed and cleaned before the comparison below, so the same data set again compares equal and
// does not drop the table.
void SampledWaveStore::setEmbeddedWavetable (int n, std::vector<float> samples)
{
    if (n < 1 || n > 99)
        return;
    const size_t len = std::min (samples.size(), (size_t) maxWavetableSamples) / wavetableFrameLength
                       * wavetableFrameLength;
    samples.resize (len);
    for (auto& x : samples)
        if (! std::isfinite (x))
            x = 0.0f;
    bool rebuild = false;
    {
        const juce::ScopedLock sl (lock);
        // A table built from a file stays, since the embedded copy had no part in it.
        rebuild = samples != embeddedWavetables[n] && ! builtFromFile[n];
        embeddedWavetables[n] = std::move (samples);
    }
    // A table built from an earlier state's copy would keep playing it: the
    // next request builds the new one.
    if (rebuild)
        slots->clear (slots->numbered[n]);
}

bool SampledWaveStore::hasBuiltWavetable (int n) const
{
    return n >= 1 && n <= 99 && slots->numbered[n].isPublished();
}

// Starts a build for each requested number that has no table yet. It reads files and allocates, so
// it does not belong on the audio thread.
void SampledWaveStore::loadRequestedWavetables()
{
    for (auto& r : requestedWavetable)
    {
        const int n = r.load();
        if (n < 1 || n > 99 || slots->numbered[n].isPublished())
            continue;
        const juce::String path = getWavetableFile (n);
        if (path.isEmpty() && ! hasEmbeddedWavetable (n))
            continue;
        // A number that could not be read is tried again at the next call.
        std::vector<float> samples;
        if (! readWavetableSamples (n, samples) || samples.size() < (size_t) wavetableFrameLength)
            continue;
        std::vector<std::vector<float>> frames;
        for (size_t at = 0; at + wavetableFrameLength <= samples.size() && frames.size() < (size_t) maxWavetableFrames;
             at += wavetableFrameLength)
            frames.emplace_back (samples.begin() + (std::ptrdiff_t) at,
                                 samples.begin() + (std::ptrdiff_t) (at + wavetableFrameLength));
        {
            const juce::ScopedLock sl (lock);
            builtFromFile[n] = path.isNotEmpty() && juce::File (path).existsAsFile();
        }
        // The frames are scaled together, which preserves loudness changes along the wavetable.
        buildAsync (&slots->numbered[n], std::move (frames), false, false, 0);
    }
}

//==============================================================================
void SampledWaveStore::setCustomWaves (const std::array<CustomWave, 3>& records)
{
    for (int i = 0; i < 3; ++i)
    {
        const auto& r = records[(size_t) i];
        const int n = (int) r.samples.size();
        if (n >= 16 && r.isWavetable && i < 2)
        {
            // A record shorter than one frame is one frame of its own
            // length; a longer one is cut into whole frames.
            std::vector<std::vector<float>> frames;
            if (n < wavetableFrameLength)
                frames.push_back (r.samples);
            else
                for (int at = 0; at + wavetableFrameLength <= n && (int) frames.size() < maxWavetableFrames;
                     at += wavetableFrameLength)
                    frames.emplace_back (r.samples.begin() + at, r.samples.begin() + at + wavetableFrameLength);
            customWaveNumbers[i].store (-1);
            slots->clear (slots->custom[i]);
            buildAsync (&slots->numbered[100 + i], std::move (frames), false, false, 0);
        }
        else if (n >= 16)
        {
            // Positions 0 and 1 are not replaceable, so a wave number of 0 lands on 2 and one of
            // 80 on 63.
            const int w = juce::jlimit (2, 63, r.waveNumber);
            std::vector<float> x (r.samples.begin(), r.samples.begin() + std::min (n, maxSampledWaveLength));
            customWaveNumbers[i].store (w);
            if (i < 2)
                slots->clear (slots->numbered[100 + i]);
            buildAsync (&slots->custom[i], { std::move (x) }, true, true, w);
        }
        else
        {
            customWaveNumbers[i].store (-1);
            slots->clear (slots->custom[i]);
            if (i < 2)
                slots->clear (slots->numbered[100 + i]);
        }
    }
    {
        const juce::ScopedLock sl (lock);
        customWaves = records;
    }
    // Called here as well because clearing a slot does not notify, and a record may have been
    // removed without any build.
    if (onTablesChanged)
        onTablesChanged();
}

CustomWave SampledWaveStore::getCustomWave (int oscillator) const
{
    const juce::ScopedLock sl (lock);
    return customWaves[(size_t) juce::jlimit (0, 2, oscillator)];
}

//==============================================================================
void SampledWaveStore::takeOver (const int (&requested)[2], Choice& c) noexcept
{
    auto& s = *slots;
    c.sampled = s.sampled.takeOver();
    for (int i = 0; i < 2; ++i)
    {
        const int n = requested[i];
        c.numbered[i] = n >= 1 && n <= 99 ? s.numbered[n].takeOver() : nullptr;
        c.own[i] = s.numbered[100 + i].takeOver();
    }
    for (int i = 0; i < 3; ++i)
    {
        c.custom[i] = s.custom[i].takeOver();
        c.customWaveNumbers[i] = customWaveNumbers[i].load (std::memory_order_relaxed);
    }
}

} // namespace brvl_wavelorn
