// Fernhollow's slot and field cards neither allocate nor free on the audio
// thread, while the "Slot" knob moves them between slots, their knobs change
// and the field's trigger, gate and pitch inputs move; nor do the gate and
// habitat cards.
#include "AllocationCounting.h"

#include "engine/ModuleRegistry.h"
#include "hosted/fernhollow/modules/FernhollowStageModules.h"

#include <vector>

namespace
{
// Returns the card prepared at 48 kHz, or null when the registry makes none, so callers must check
// before use.
std::unique_ptr<brimvale::SynthModule> makeFernhollowCard (const char* typeId)
{
    auto made = createModule (getModuleRegistry(), typeId);
    if (made != nullptr)
        made->prepare (48000.0);
    return made;
}

// Writes the knob array directly by index. An unknown id fails the test and returns before the
// write, but ASSERT_GE leaves only this helper: the caller carries on.
void setCardKnob (brimvale::SynthModule& m, const juce::String& id, float value)
{
    const int i = m.findParamIndex (id);
    ASSERT_GE (i, 0) << id;
    m.knobs[(size_t) i] = value;
}
} // namespace

TEST (AudioThread, FernhollowCardsSwitchSlotsWithoutAllocating)
{
    for (auto* typeId : { "plugin.fernhollow.slot", "plugin.fernhollow.field" })
    {
        auto card = makeFernhollowCard (typeId);
        ASSERT_NE (card, nullptr) << typeId;
        setCardKnob (*card, "rate", 12.0f);
        setCardKnob (*card, "pop", 8.0f);
        const auto& info = *card->info;
        // At least one frame each way, so data() points at a real element even for a card without
        // inputs or outputs. Both are sized here, before counting starts.
        std::vector<StereoFrame> in ((size_t) std::max (1, info.getNumInputs())), out ((size_t) std::max (1, info.getNumOutputs()));
        for (int i = 0; i < info.getNumInputs() && i < 8; ++i)
            card->inputConnected[i] = true;
        // Looked up ahead of the counted region, because making a juce::String from the literal
        // would itself allocate.
        const int slotIndex = card->findParamIndex ("slot"), levelIndex = card->findParamIndex ("level");
        // One second first, so the populations are sized and sounding.
        for (int n = 0; n < 48000; ++n)
            card->process (in.data(), out.data());
        expectNoAudioThreadAllocations ([&] {
            for (int n = 0; n < 96000; ++n)
            {
                // Every 0.1 s both knobs move: slot cycles through 0, 1, 2 and level through seven
                // steps from 0.4 to 0.7. At n = 33600 the step is 7, giving slot 1 and level 0.4.
                // As 3 and 7 share no factor, the 20 steps are 20 different pairs.
                if (n % 4800 == 0)
                {
                    card->knobs[(size_t) slotIndex] = (float) ((n / 4800) % 3);
                    card->knobs[(size_t) levelIndex] = 0.4f + 0.05f * (float) ((n / 4800) % 7);
                }
                // Every input gets the same square wave on its left side, 1000 samples high and
                // 1000 low, so edges and held levels both occur.
                for (auto& frame : in)
                    frame = { (n / 1000) % 2 == 0 ? 1.0f : 0.0f, 0.0f };
                card->process (in.data(), out.data());
                if (n % 9000 == 0)
                    card->handleMidi (juce::MidiMessage::noteOn (1, 60 + (n / 9000) % 12, (juce::uint8) 100));
            }
        });
    }
}

// Unlike the slot and field test there is no warm-up, so the very first process call after prepare
// is counted as well.
TEST (AudioThread, FernhollowGateAndHabitatCardsDoNotAllocate)
{
    for (auto* typeId : { "plugin.fernhollow.gate", "plugin.fernhollow.habitat", "plugin.fernhollow.output",
                          "plugin.fernhollow.climate" })
    {
        auto card = makeFernhollowCard (typeId);
        ASSERT_NE (card, nullptr) << typeId;
        const auto& info = *card->info;
        std::vector<StereoFrame> in ((size_t) std::max (1, info.getNumInputs())), out ((size_t) std::max (1, info.getNumOutputs()));
        expectNoAudioThreadAllocations ([&] {
            for (int n = 0; n < 48000; ++n)
            {
                // A pulse one sample long every 100 samples, starting with the first.
                for (auto& frame : in)
                    frame = { n % 100 == 0 ? 1.0f : 0.0f, 0.0f };
                // Note-ons fall at 0, 12000, 24000 and 36000, each released 6000 samples later.
                if (n % 6000 == 0)
                    card->handleMidi (n % 12000 == 0 ? juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90)
                                                     : juce::MidiMessage::noteOff (1, 64));
                card->process (in.data(), out.data());
            }
        });
    }
}
