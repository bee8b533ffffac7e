/*
 * Declares a modulation source whose voices read a shared table while keeping their own phase,
 * previous value and finished flag. The static functions turn a shape index or seed into points,
 * and points into a table, so they need no module instance.
 */
#pragma once

#include "engine/SynthModule.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

// A per-voice shape LFO read from a 1024-point table; the table is rebuilt on
// the message thread and handed to the audio thread at block start.
class MultiLFOModule : public brimvale::PerVoiceStateModule<1>
{
public:
    enum Param { shape, roll, sync, division, rate, mode, min, max, smooth, phaseParam, bpm };
    static constexpr int tableSize = 1024;
    static constexpr int rolledShape = 12;
    using Table = std::array<float, tableSize>;

    struct Point
    {
        float x, y, bend;
    };

    MultiLFOModule();

    void beginBlock() override;
    bool followsWiredVoices() const override;
    // The single-voice path is voice 0 of the per-voice path, which leaves one renderer to keep
    // correct.
    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
    void noteOn (int voice, int note, bool retrigger) override;
    void resetVoice (int voice) override;
    void setParameter (const juce::String& id, float value) override;
    void buttonPressed (const juce::String& paramId) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentHeight() const override { return 56; }
    juce::String saveExtraState() const override;
    void restoreExtraState (const juce::String& state) override;

    // Message thread. Seed 0 draws a fresh non-zero seed.
    void rollShape (juce::uint32 seed);
    juce::uint32 getRollSeed() const noexcept { return rollSeed; }

    // The published table (message thread; taken under the table lock).
    std::shared_ptr<const Table> getPublishedTable() const;

    static std::vector<Point> getShapePoints (int shapeIndex, juce::uint32 seed);
    static std::vector<Point> makeRolledShape (juce::uint32 seed);
    static std::shared_ptr<Table> renderTable (const std::vector<Point>& points);
    static const juce::StringArray& getShapeNames();
    static const juce::StringArray& getDivisionNames();

    double getBeatsPerSecond() const noexcept { return beatsPerSecond; }
    std::atomic<float> displayPhase { 0.0f };

private:
    void rebuildTable();

    // Must stay non-zero to count as a real seed, because 0 asks rollShape for a fresh one.
    juce::uint32 rollSeed = 496;
    // Mutable because getPublishedTable() is const yet has to take it. A waiting thread spins, so
    // hold it briefly.
    mutable juce::SpinLock tableLock;
    std::shared_ptr<const Table> publishedTable, playingTable;
    // A reference kept here stops a table being freed when playingTable lets go of it.
    std::vector<std::shared_ptr<const Table>> retiredTables;
    std::array<double, maxVoices> phases {};
    std::array<float, maxVoices> previous {};
    std::array<bool, maxVoices> finished {};
    float smoothExponent = 0.0f, smoothCoefficient = 0.0f;
    bool smoothValid = false;
    // 140 beats a minute is about 2.33 beats a second; the 140.0 keeps the division in floating
    // point.
    double beatsPerSecond = 140.0 / 60.0;
};
