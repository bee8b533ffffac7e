#pragma once

#include "modules/osc/OscVoiceHelpers.h"
#include "modules/osc/TableHandoff.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// The table machinery of "osc.transwave": a generated wavetable published by
// the message thread and taken over by the audio thread once per block, the
// asynchronous rebuild trigger and the card display. The generator itself and
// the voice processing plug in here (setTableBuilder).
class TranswaveModule : public brimvale::SynthModule
{
public:
    struct Table
    {
        struct Frame
        {
            // Six band-limited one-cycle levels, the fullest first.
            std::array<std::vector<float>, 6> levels;
        };

        int frameCount = 0;
        std::uint32_t seed = 0;
        int archetypeIndex = 0; // resolved, 0..11
        int archetype = 0;      // the values it was built from
        int frames = 0;
        std::vector<Frame> frameData;
    };

    using TableBuilder = std::function<std::shared_ptr<const Table> (std::uint32_t seed, int archetype, int frames)>;

    class Rebuilder : public juce::AsyncUpdater
    {
    public:
        explicit Rebuilder (TranswaveModule& m) : owner (&m) {}
        void handleAsyncUpdate() override { owner->rebuildTable(); }

    private:
        TranswaveModule* owner;
    };

    TranswaveModule();
    ~TranswaveModule() override;

    void beginBlock() override { tables.takeOver(); }
    void setParameter (const juce::String& id, float value) override;
    void setVelocity (int voice, float velocity) override { voices.fade.levels[voice] = velocity; }
    std::unique_ptr<juce::Component> createExtraContentComponent() override;

    // Message thread.
    void setTableBuilder (TableBuilder builder) { tableBuilder = std::move (builder); }
    void rebuildTable();
    void publishTable (std::shared_ptr<const Table> table) { tables.publish (std::move (table)); }
    std::shared_ptr<const Table> getPendingTable() const { return tables.getPending(); }
    size_t getNumRetiredTables() const noexcept { return tables.getNumRetired(); }
    void setSeed (std::uint32_t newSeed) { seed = newSeed != 0 ? newSeed : 1u; }
    std::uint32_t getSeed() const noexcept { return seed; }
    bool takeRebuildRequest() noexcept { return rebuildRequested.exchange (false); }

    // Audio thread: the table of this block, and the position the card shows.
    const Table* getCurrentTable() const noexcept { return tables.getCurrent(); }
    void setDisplayedPosition (float p) noexcept { displayedPosition.store (p, std::memory_order_relaxed); }
    float getDisplayedPosition() const noexcept { return displayedPosition.load (std::memory_order_relaxed); }

    static const juce::StringArray& getArchetypeNames();

protected:
    brimvale::StandardVoices voices;

private:
    std::uint32_t seed = 1;
    brimvale::TableHandoff<Table> tables;
    std::unique_ptr<Rebuilder> rebuilder;
    TableBuilder tableBuilder;
    std::atomic<float> displayedPosition { 0.0f };
    std::atomic<bool> rebuildRequested { false };

    JUCE_DECLARE_NON_COPYABLE (TranswaveModule)
};

std::unique_ptr<juce::Component> createTranswaveDisplay (TranswaveModule& module);
