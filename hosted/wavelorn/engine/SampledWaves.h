#pragma once

// The user's waves in the modelled engine: the sampled waveforms ("Wave 03"
// .. "Wave 64"), the numbered wavetables 1..99 and a patch's own waves, each
// resynthesised into a wave table of the built-in layout.
//
// Threads: the store's operations run on the message thread (or the thread
// of a state restore); the tables are resynthesised on one background worker
// the whole process shares, and the same table content is built only once
// per process. The audio thread takes each table over once per block through
// its slot (takeOver), never waits, and never frees a table: a replaced table
// is released off the audio thread once nothing else holds it.

#include "hosted/wavelorn/engine/WaveTable.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace brvl_wavelorn
{

// One patch-own wave as the processor hands it over.
struct CustomWave
{
    std::vector<float> samples; // one cycle, or 2048-sample frames one after the other
    bool isWavetable = false;
    int waveNumber = 2; // the wave a single cycle replaces
    juce::String name;

    bool operator== (const CustomWave& o) const
    {
        return samples == o.samples && isWavetable == o.isWavetable && waveNumber == o.waveNumber && name == o.name;
    }
};

constexpr int numSampledWaves = 62;
constexpr int maxSampledWaveLength = 65536;
constexpr int wavetableFrameLength = 2048;
constexpr int maxWavetableFrames = 62;
constexpr int maxWavetableSamples = maxWavetableFrames * wavetableFrameLength; // 126976

// Resynthesis from the harmonics of one cycle: writes wave `wave` of `table`
// (8 levels) from `n` samples taken as one period, and returns the peak of
// its level 0. With `normalise` every level is divided by that peak.
float resynthesizeWave (WaveTable& table, int wave, const float* samples, int n, bool normalise);

// A whole table: waves 2.. from `waves` (at least 16 samples each), the
// others as the built-in table has them. Without `normaliseEach` the
// frames keep their levels relative to the loudest one.
std::unique_ptr<WaveTable> buildWaveTable (const std::vector<std::vector<float>>& waves, bool normaliseEach);

// A published table for the audio thread: any other thread publishes, the
// audio thread takes the newest over once per block.
class WaveTableSlot
{
public:
    using Ptr = std::shared_ptr<const WaveTable>;

    void publish (Ptr table);
    void collect();
    Ptr getPublished() const;
    bool isPublished() const { return getPublished() != nullptr; }

    // Audio thread.
    const WaveTable* takeOver() noexcept;
    const WaveTable* getCurrent() const noexcept { return current.get(); }

private:
    mutable juce::SpinLock lock;
    Ptr pending, current;
    juce::CriticalSection retiredLock;
    std::vector<Ptr> retired;
};

// The worker every Wavelorn processor shares. Jobs run in order.
namespace wavebuilding
{
void post (std::function<void()> job);
// Blocks until every job posted so far has run (tests, teardown of a test).
void waitUntilIdle();
// The same, giving up at `until`: false when the builder was still busy then.
bool waitUntilIdle (std::chrono::steady_clock::time_point until);
// How many tables the process has resynthesised, cached ones not counted.
int getNumTablesBuilt() noexcept;
} // namespace wavebuilding

// The modelled engine's user waves.
class SampledWaveStore
{
public:
    SampledWaveStore();
    ~SampledWaveStore();

    //==========================================================================
    // The sampled waveforms. Returns the number of non-empty waves installed;
    // 0 changes nothing.
    int setSampledWaves (std::vector<std::vector<float>> waves);
    int loadSampledWaves (const juce::File& folder);
    std::vector<std::vector<float>> getSampledWaves() const;
    int getSampledWaveCount() const noexcept { return sampledWaveCount.load(); }
    int getSampledWaveVersion() const noexcept { return sampledWaveVersion.load(); }

    // Numbered wavetables: files by number, and the state's copies.
    int scanWavetableFolder (const juce::File& folder);
    int getWavetableFileCount() const noexcept { return wavetableFileCount.load(); }
    juce::String getWavetableFile (int n) const;
    bool hasWavetableFile (int n) const { return getWavetableFile (n).isNotEmpty(); }
    bool readWavetableSamples (int n, std::vector<float>& out);
    void setEmbeddedWavetable (int n, std::vector<float> samples);
    bool hasEmbeddedWavetable (int n) const;
    // Builds the requested numbered tables not built yet (the processor's timer).
    void loadRequestedWavetables();
    bool hasBuiltWavetable (int n) const;

    // The patch's own waves, per oscillator.
    void setCustomWaves (const std::array<CustomWave, 3>& waves);
    CustomWave getCustomWave (int oscillator) const;

    // Called whenever a table a voice may be playing changed.
    std::function<void()> onTablesChanged;

    //==========================================================================
    // Audio thread, once per block: takes the tables over and chooses.
    struct Choice
    {
        const WaveTable* sampled = nullptr;
        const WaveTable* numbered[2] = {}; // the requested numbered tables
        const WaveTable* own[2] = {};      // entries 100, 101
        const WaveTable* custom[3] = {};
        int customWaveNumbers[3] = { -1, -1, -1 };
    };
    void takeOver (const int (&requested)[2], Choice& choice) noexcept;
    std::atomic<int> requestedWavetable[2] = {};

private:
    struct Slots;
    void buildAsync (WaveTableSlot* slot, std::vector<std::vector<float>> waves, bool normaliseEach, bool fromBuiltIn,
                     int replacedWave);

    std::shared_ptr<Slots> slots;

    mutable juce::CriticalSection lock;
    std::vector<std::vector<float>> sampledWaves;
    std::atomic<int> sampledWaveCount { 0 }, sampledWaveVersion { 0 };
    juce::String wavetableFiles[100];
    std::vector<float> embeddedWavetables[100];
    bool builtFromFile[100] = {};
    std::atomic<int> wavetableFileCount { 0 };
    std::array<CustomWave, 3> customWaves;
    std::atomic<int> customWaveNumbers[3] = { -1, -1, -1 };
};

// The first channel of an audio file, at most `maxSamples` samples, read
// through JUCE's basic formats from a regular file; empty when it does not
// open.
std::vector<float> readAudioFileSamples (const juce::File& file, int maxSamples);

// The first channel of an open reader, at most `maxSamples` samples, with
// samples that are not finite as 0; empty when nothing can be read.
std::vector<float> readFirstChannel (juce::AudioFormatReader* reader, int maxSamples);

// The 62 sampled waves of a folder ("Wave 03.wav" .. "Wave 64.wav", matched
// without regard to letter case), sign inverted; entries of 16 samples or
// fewer stay empty.
std::vector<std::vector<float>> readSampledWaveFolder (const juce::File& folder);

} // namespace brvl_wavelorn
