#pragma once

#include "engine/OfflineReadiness.h"
#include "modules/osc/OscVoiceHelpers.h"
#include "modules/osc/TableHandoff.h"
#include "modules/osc/TableRebuildService.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <vector>

// "osc.chordwavetable": a polyphonic wavetable oscillator whose table is
// generated from a seed so that every frame's partials land on a chord.
class ChordWavetableModule : public brimvale::SynthModule, public brimvale::OfflineReadiness
{
public:
    static constexpr int maxUnison = 16;

    // Immutable once built; shared between the message and audio threads.
    struct Table
    {
        // Mip levels of one (frame, step) block. Levels 0..5 hold 2048 down to
        // 64 samples with harmonics up to 1023 .. 31; levels 6..9 keep 64
        // samples and thin out to 15, 7, 3 and 1 harmonics so that high notes
        // still stay below the band limit.
        static constexpr int numLevels = 10;
        static constexpr int levelSize[numLevels] = { 2048, 1024, 512, 256, 128, 64, 64, 64, 64, 64 };
        static constexpr int levelHarmonics[numLevels] = { 1023, 511, 255, 127, 63, 31, 15, 7, 3, 1 };
        static constexpr int levelOffset[numLevels] = { 0, 2048, 3072, 3584, 3840, 3968, 4032, 4096, 4160, 4224 };
        static constexpr int blockSize = 4288;

        int frameCount = 0;
        int stepCount = 0;
        std::vector<float> samples;
        std::uint32_t seed = 0;
        int chordRow = 0;
        int keyCount = 1;
        int chord = 0, keys = 0, morphType = 0, bright = 0, density = 0;
        int partialCount = 0;

        const float* block (int frame, int step) const noexcept
        {
            return samples.data() + (size_t) (frame * stepCount + step) * blockSize;
        }
    };

    using Rebuilder = brimvale::TableRebuilder<ChordWavetableModule>;

    ChordWavetableModule();
    ~ChordWavetableModule() override;

    void prepare (double newSampleRate) override;
    void reset() override;
    void beginBlock() override;
    int getVoiceMode() const override { return 1; }
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
    void noteOn (int voice, int note, bool retrigger) override;
    void setVelocity (int voice, float velocity) override;
    void noteOff (int voice) override;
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

    // Message thread, or the table worker for changes made on other threads.
    void rebuildTable();
    std::shared_ptr<const Table> getPendingTable() const { return tables.getPending(); }
    void setSeed (std::uint32_t newSeed);
    void rollSeed();
    std::uint32_t getSeed() const noexcept { return seed; }
    void updateUnison();

    // Audio thread: the table of this block.
    const Table* getCurrentTable() const noexcept { return tables.getCurrent(); }

    float getDisplayedPosition() const noexcept { return displayedPosition.load (std::memory_order_relaxed); }
    float getDisplayedMorph() const noexcept { return displayedMorph.load (std::memory_order_relaxed); }

    static const juce::StringArray& getChordNames();

private:
    std::uint32_t seed = 49333;
    brimvale::TableHandoff<Table> tables;
    std::unique_ptr<Rebuilder> rebuilder;

    brimvale::StandardVoices voices;
    brimvale::FrequencyCache frequencies;
    double phase[maxVoices][maxUnison] = {};

    int unisonCount = 1;
    double ratio[maxUnison] = {};
    float leftGain[maxUnison] = {}, rightGain[maxUnison] = {};
    float normGain = 1.0f;
    int cachedCount = -1, cachedStack = -1;
    float cachedDetune = -1.0f, cachedSpread = -1.0f;

    brimvale::Lcg48 phaseGenerator { 12628133 };

    std::atomic<float> displayedPosition { 0.0f }, displayedMorph { 0.0f };
    bool displaySetThisBlock = false;

    JUCE_DECLARE_NON_COPYABLE (ChordWavetableModule)
};

// The chord table generator: deterministic for the same arguments, safe to
// run on several non-audio threads at once.
std::shared_ptr<const ChordWavetableModule::Table> buildChordTable (std::uint32_t seed, int chord, int keys,
                                                                    int morphType, int bright, int density);

// The gain a frame's step-0 cycle of 2048 samples is scaled by: its peak to
// 0.97 or its RMS to 0.3, whichever is lower, all in 32-bit floats so that a
// stored seed rebuilds the same table.
float chordFrameGain (const float* cycle);

std::unique_ptr<juce::Component> createChordWavetableDisplay (ChordWavetableModule& module);
