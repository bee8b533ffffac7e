// One of the generator's three slots on a card of its own. Each card runs a
// private processor that renders only the card's slot, 32 samples at a time
// and one block late. "Slot" plays it from MIDI through the processor's own
// gate; "Field" is the slot as a stage of the split, gated, restarted and
// transposed by control inputs.
#pragma once

#include "hosting/KitInstanceModule.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace brvl_fernhollow
{
class FernhollowAudioProcessor;

ModuleInfo fernhollowStageModuleInfo (const juce::String& suffix, const juce::String& partName, int category, int n);
ModuleInfo fernhollowSlotModuleInfo();
ModuleInfo fernhollowFieldModuleInfo();

// The private processor's id for a card parameter: the 30 per-slot ids get
// the slot's "s<n>_" prefix, every other id (climate, MIDI) is global.
bool isSlotParamId (const juce::String& id);
juce::String processorParamId (const juce::String& cardId, int slot);

class FernhollowSlotModule : public brimvale::plugins::kit::InstanceModule
{
public:
    explicit FernhollowSlotModule (bool fieldVariant);

    FernhollowAudioProcessor* getFernhollow() const noexcept;
    int getSlotIndex() const noexcept { return slotIndex; }
    bool isField() const noexcept { return field; }
    // Restarts the trigger input has asked of the processor so far.
    int getRestartCount() const noexcept { return restartCount; }
    // Moves the card to a slot now (the split, or a restore, off the audio
    // thread); the next block sends every knob again.
    void selectSlot (int slot) noexcept;

    void prepare (double newSampleRate) override;
    void process (const StereoFrame* in, StereoFrame* out) override;

protected:
    juce::String hostedParamId (const ParamInfo& param) const override;
    void beforeBlock() override;
    void renderInstance (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void afterStateRestored() override;

private:
    struct Binding
    {
        juce::RangedAudioParameter* parameter = nullptr;
        int cardIndex = -1;
        float lastSent = -1.0f;
    };

    void buildTables();
    void markUnsent() noexcept;
    void announceSentValues();

    // Tells the listeners of the private processor's parameters, on the
    // message thread, of the values the audio thread sent: the processor's
    // saved state then holds what the card plays.
    struct ListenerPoll : juce::Timer
    {
        explicit ListenerPoll (FernhollowSlotModule& m) : owner (m) {}
        void timerCallback() override { owner.announceSentValues(); }
        FernhollowSlotModule& owner;
    };

    const bool field;
    // One table per slot, built in prepare, so a "Slot" change on the audio
    // thread only switches tables.
    std::array<std::vector<Binding>, 3> tables;
    // One flag per table entry: its listeners still have to hear the value.
    std::array<std::unique_ptr<std::atomic<bool>[]>, 3> unheard;
    std::atomic<bool> midiModeUnheard { false };
    int slotIndex = 0, slotParamIndex = -1;
    juce::RangedAudioParameter* midiModeParam = nullptr;
    int gateInIndex = -1, trigInIndex = -1, pitchInIndex = -1, position = 0, restartCount = 0;
    float lastTrig = 0.0f, transposeSemitones = 0.0f;
    bool restartPending = false, gateSeen = false, silentBlock = false;
    // Last, so it stops before the tables go.
    ListenerPoll listenerPoll { *this };
};

class FernhollowSlotCard : public FernhollowSlotModule
{
public:
    FernhollowSlotCard() : FernhollowSlotModule (false) {}
};

class FernhollowFieldCard : public FernhollowSlotModule
{
public:
    FernhollowFieldCard() : FernhollowSlotModule (true) {}
};
} // namespace brvl_fernhollow
