#pragma once

#include "engine/OfflineReadiness.h"
#include "modules/osc/OscVoiceHelpers.h"
#include "modules/osc/TableHandoff.h"
#include "modules/osc/TableRebuildService.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// "osc.transwave": a per-voice wavetable oscillator whose table is generated
// from a seed, an archetype and a frame count. Tables are built on the message
// thread, published under a spin lock and taken over by the audio thread once
// per block; the card display shows the published one.
class TranswaveModule : public brimvale::PerVoiceStateModule<1>, public brimvale::OfflineReadiness
{
public:
    struct Table
    {
        // Levels 0..5 hold one cycle of 2048 >> j samples with harmonics up to
        // (2048 >> j) / 2 - 1.
        static constexpr int numLevels = 6;

        static int harmonicsOfLevel (int j) noexcept { return (2048 >> j) / 2 - 1; }
        static int lengthOfLevel (int j) noexcept { return 2048 >> j; }

        // The fullest level whose top harmonic stays below 0.45 of the rate;
        // level 5 (31 harmonics) is the last resort, whose top harmonics pass
        // the limit for the highest notes.
        static int levelForFrequency (double frequency, double sampleRate) noexcept
        {
            const double limit = 0.45 * sampleRate;
            int j = 0;
            while (j < numLevels - 1 && harmonicsOfLevel (j) * frequency > limit)
                ++j;
            return j;
        }

        struct Frame
        {
            std::array<std::vector<float>, numLevels> levels;
        };

        int frameCount = 0;
        std::uint32_t seed = 0;
        int archetypeIndex = 0; // resolved, 0..11
        int archetype = 0;      // the values it was built from
        int frames = 0;
        std::vector<Frame> frameData;
    };

    using TableBuilder = std::function<std::shared_ptr<const Table> (std::uint32_t seed, int archetype, int frames)>;

    using Rebuilder = brimvale::TableRebuilder<TranswaveModule>;

    static constexpr std::uint32_t defaultSeed = 23063;

    TranswaveModule();
    ~TranswaveModule() override;

    void beginBlock() override;
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
    void noteOn (int voice, int note, bool retrigger) override;
    void setVelocity (int voice, float velocity) override
    {
        voices.fade.levels[voice] = brimvale::finiteOr0 (velocity);
    }
    void noteOff (int voice) override { voices.noteOff (*this, voice, true); }
    void resetVoice (int voice) override;
    double getReleaseSeconds() const override { return 0.02; }
    void setParameter (const juce::String& id, float value) override;
    void buttonPressed (const juce::String& paramId) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentHeight() const override { return 84; }
    juce::String saveExtraState() const override;
    void restoreExtraState (const juce::String& text) override;

    // An offline render plays the table its settings ask for, whatever a
    // rebuild still waiting on the table worker or the message thread.
    juce::String waitUntilReadyForOfflineRender (Clock::time_point) override
    {
        rebuildTable();
        return {};
    }

    // Message thread (rebuildTable also on the table worker, for changes made on other threads).
    void setTableBuilder (TableBuilder builder)
    {
        const juce::ScopedLock built (tables.getBuildLock());
        tableBuilder = std::move (builder);
    }
    void rebuildTable();
    void publishTable (std::shared_ptr<const Table> table) { tables.publish (std::move (table)); }
    std::shared_ptr<const Table> getPendingTable() const { return tables.getPending(); }
    size_t getNumRetiredTables() const noexcept { return tables.getNumRetired(); }
    void setSeed (std::uint32_t newSeed)
    {
        const juce::ScopedLock built (tables.getBuildLock());
        seed = newSeed != 0 ? newSeed : 1u;
    }
    std::uint32_t getSeed() const noexcept { return seed; }
    // A new non-zero seed from the process-wide generator, then a rebuild.
    void roll();

    // Audio thread: the table of this block, and the position the card shows.
    const Table* getCurrentTable() const noexcept { return tables.getCurrent(); }
    void setDisplayedPosition (float p) noexcept { displayedPosition.store (p, std::memory_order_relaxed); }
    float getDisplayedPosition() const noexcept { return displayedPosition.load (std::memory_order_relaxed); }

    static const juce::StringArray& getArchetypeNames();

protected:
    brimvale::StandardVoices voices;

private:
    float readTable (const Table& table, double x, double frequency, double phase) const noexcept;

    std::uint32_t seed = defaultSeed;
    brimvale::TableHandoff<Table> tables;
    std::unique_ptr<Rebuilder> rebuilder;
    TableBuilder tableBuilder;
    std::atomic<float> displayedPosition { 0.0f };

    // Audio thread only.
    brimvale::FrequencyCache frequencies;
    double tablePhase[maxVoices] = {};
    double scanPhase[maxVoices] = {};
    int scanDirection[maxVoices] = {};
    bool positionWritten = false;

    JUCE_DECLARE_NON_COPYABLE (TranswaveModule)
};

std::unique_ptr<juce::Component> createTranswaveDisplay (TranswaveModule& module);

//==============================================================================
// The table generator: the same seed, archetype choice and frames choice give
// the same table, draw for draw. Message thread (or any thread but the audio
// thread): it allocates.
namespace brimvale::transwave
{
struct PartialSet
{
    float rolloff = 1.0f, evenGain = 1.0f, combPeriod = 0.0f, combDepth = 0.0f, cutoff = 256.0f;
    struct Bump
    {
        float position = 0.0f, width = 0.0f, gain = 0.0f;
    };
    Bump bumps[3];
    int bumpCount = 0;
};

struct Archetype;
const Archetype& getArchetype (int index);

PartialSet makePartialSet (Lcg48& random, const Archetype& archetype);

// Fills harmonics + 1 amplitudes (index 0 stays 0; at most 1023 harmonics).
// `overridePosition` >= 0 replaces the first bump's position; `random` (may be
// null) drives the sparse picks.
void renderPartialSpectrum (const PartialSet& set, std::vector<float>& output, float overridePosition, int sparseCount,
                            Lcg48* random, const Archetype& archetype, const std::vector<float>* grit,
                            int harmonics = 1023);

// One cycle of `size` samples of the given amplitudes and phases, holding at
// most `maxHarmonic` harmonics (by default as many as the size allows).
void buildMipCycle (const std::vector<float>& amplitudes, const std::vector<float>& phases, std::vector<float>& output,
                    int size, int maxHarmonic = -1);

// One cycle of `cycleSize` samples: the spectrum (at most cycleSize / 2 - 1
// harmonics) rendered at 2048 points and read at the cycle's length with
// linear interpolation.
void renderCycle (const std::vector<float>& amplitudes, const std::vector<float>& phases, std::vector<float>& out,
                  int cycleSize);

// Scales a frame to an RMS of 0.3, or less when its peak would pass 0.97.
void normaliseCycle (std::vector<float>& frame);

// What one generation resolved: the archetype (0..11) and frame count used,
// and whether each was drawn from the seed rather than given.
struct SpectraPlan
{
    int archetype = 0, frames = 0, keyframes = 0;
    bool archetypeDrawn = false, framesDrawn = false;
    std::vector<float> phases; // shared by every frame
};
using FrameSink = std::function<void (int frame, const std::vector<float>& amplitudes, const std::vector<float>& phases)>;

// The generator itself: from a seed, an archetype (0..11; any other value
// draws one), a frame count (below 1 draws one; the result is held to
// 4..256) and a number of harmonics (1..1023), the amplitude spectrum of
// every frame in order, all sharing one set of phases.
SpectraPlan generateSpectra (std::uint64_t seed, int archetype, int frames, int harmonics, const FrameSink& frameDone);

std::shared_ptr<const TranswaveModule::Table> generateTable (std::uint32_t seed, int archetypeChoice, int framesChoice);
} // namespace brimvale::transwave

// A new table of the three inputs (generateTable), for the module and its
// rebuilds.
std::shared_ptr<const TranswaveModule::Table> generateTranswaveTable (std::uint32_t seed, int archetypeChoice,
                                                                      int framesChoice);
