// The comb model's rings: none until a slot's model control first selects
// the comb on the message thread, then one for the slot's comb and every
// voice pair's copy of it; and oversampling changes handed over from the
// message thread while the audio thread plays.

#include "LumaroFilterRig.h"
#include "hosted/lumaro/dsp/CombPhaser.h"
#include "hosted/lumaro/engine/FilterModules.h"
#include "hosted/lumaro/engine/SoundEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace brvl_lumaro::rozoz;

namespace
{
CombRings& ringsOf (FilterModule& slot) { return static_cast<CombModule*> (slot.getModel (FilterModule::kComb))->getComb()->getRings(); }

FilterModule* findSlot (SynthModule& module, const std::string& prefix)
{
    if (auto* slot = dynamic_cast<FilterModule*> (&module); slot != nullptr && slot->getPrefix() == prefix)
        return slot;
    for (SynthModule* sub : module.getData().submodules)
        if (FilterModule* found = sub != nullptr ? findSlot (*sub, prefix) : nullptr)
            return found;
    return nullptr;
}

struct CombSlotRig
{
    CombSlotRig()
    {
        filters.plug (&audio, FiltersModule::kFilter1Audio);
        filters.plug (&audio, FiltersModule::kFilter2Audio);
        filters.plug (&keytrack, FiltersModule::kKeytrack);
        filters.plug (&pitch, FiltersModule::kPitch);
        filters.plug (&resetSource, FiltersModule::kReset);
        filters.setSampleRate (44100);
        filters.init();
        controls = filters.getControls();
        controls["filter_1_on"]->set (1.0f);
        controls["filter_2_on"]->set (0.0f);
        controls["filter_1_mix"]->set (1.0f);
        controls["filter_1_cutoff"]->set (60.0f);
        controls["filter_1_resonance"]->set (0.9f);
        controls["filter_1_model"]->set ((float) FilterModule::kComb);
    }
    // Peak of one block of noise through the slots; NaN if any output is not finite.
    float blockPeak (int n = 128)
    {
        const auto x = LumaroTest::FilterRig::noise ((size_t) n, seed++);
        for (int i = 0; i < n; ++i)
            audio.buffer[i] = x[(size_t) i];
        filters.process (n);
        float p = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            const float v = filters.outputBuffer()[i][0];
            if (! std::isfinite (v))
                return NAN;
            p = std::max (p, std::abs (v));
        }
        return p;
    }

    FiltersModule filters;
    Output audio { kMaxBlock }, resetSource { 1 };
    cr::Output keytrack, pitch;
    ControlMap controls;
    uint32_t seed = 7;
};
} // namespace

TEST (LumaroCombMemory, TheCombIsSilentUntilItsRingsArePreparedThenRings)
{
    CombSlotRig rig;
    CombRings& rings = ringsOf (*rig.filters.getFilter (0));
    EXPECT_FALSE (rings.isAllocated());
    // Chosen through the control alone: no rings, and the model is silent
    // (once the mix has come up from its start at dry).
    rig.blockPeak();
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ (rig.blockPeak(), 0.0f);
    EXPECT_EQ (rings.numWithMemory(), 0);

    // Another slot's name or another model allocates nothing.
    EXPECT_TRUE (prepareFilterModelControl (rig.filters, "filter_2_model", (float) FilterModule::kPhaser));
    EXPECT_FALSE (prepareFilterModelControl (rig.filters, "filter_9_model", (float) FilterModule::kComb));
    EXPECT_FALSE (rings.isAllocated());
    EXPECT_FALSE (ringsOf (*rig.filters.getFilter (1)).isAllocated());

    EXPECT_TRUE (prepareFilterModelControl (rig.filters, "filter_1_model", 6.2f));
    EXPECT_TRUE (rings.isAllocated());
    EXPECT_EQ (rings.numWithMemory(), rings.numMembers());
    EXPECT_FALSE (ringsOf (*rig.filters.getFilter (1)).isAllocated());
    float loudest = 0.0f;
    for (int b = 0; b < 8; ++b)
    {
        const float p = rig.blockPeak();
        ASSERT_TRUE (std::isfinite (p));
        loudest = std::max (loudest, p);
    }
    EXPECT_GT (loudest, 0.01f);
}

TEST (LumaroCombMemory, TheEngineGivesEveryVoicePairsCopyItsRingsWhenTheCombIsChosen)
{
    SoundEngine engine;
    engine.setSampleRate (48000);
    engine.applyOversamplingControl();
    FilterModule* slots[] = { findSlot (engine, "filter_1"), findSlot (engine, "filter_2"), findSlot (engine, "filter_fx") };
    for (FilterModule* slot : slots)
    {
        ASSERT_NE (slot, nullptr);
        EXPECT_FALSE (ringsOf (*slot).isAllocated()) << slot->getPrefix();
        EXPECT_EQ (ringsOf (*slot).numWithMemory(), 0);
    }
    // The voice slots have a copy per voice pair besides the original.
    EXPECT_GE (ringsOf (*slots[0]).numMembers(), engine.getVoiceHandler()->getNumPairs() + 1);

    engine.setControl ("filter_1_model", (float) FilterModule::kLadder);
    EXPECT_FALSE (ringsOf (*slots[0]).isAllocated());
    engine.setControl ("filter_1_model", (float) FilterModule::kComb);
    EXPECT_EQ (ringsOf (*slots[0]).numWithMemory(), ringsOf (*slots[0]).numMembers());
    EXPECT_FALSE (ringsOf (*slots[1]).isAllocated());

    // A patch written straight into the controls: prepared in one pass.
    engine.getControls().at ("filter_fx_model")->set ((float) FilterModule::kComb);
    EXPECT_FALSE (ringsOf (*slots[2]).isAllocated());
    engine.prepareForControls();
    EXPECT_TRUE (ringsOf (*slots[2]).isAllocated());
    EXPECT_FALSE (ringsOf (*slots[1]).isAllocated());

    engine.setControl ("filter_1_on", 1.0f);
    engine.setControl ("filter_1_mix", 1.0f);
    for (int note : { 48, 55, 60, 64 })
        engine.noteOn (note, 0.8f, 0, 0);
    float loudest = 0.0f;
    for (int b = 0; b < 64; ++b)
    {
        engine.process (128);
        for (int i = 0; i < 128; ++i)
        {
            ASSERT_TRUE (std::isfinite (engine.outputBuffer()[i][0]));
            loudest = std::max (loudest, std::abs (engine.outputBuffer()[i][0]));
        }
    }
    EXPECT_GT (loudest, 0.001f);
}

// A message thread switching the oversampling while an audio thread plays:
// every change is applied between blocks, and the blocks stay finite.
TEST (LumaroCombMemory, OversamplingChangesAreHandedOverBetweenBlocks)
{
    SoundEngine engine;
    engine.setSampleRate (48000);
    engine.applyOversamplingControl();
    for (int note : { 48, 52, 55, 59 })
        engine.noteOn (note, 0.8f, 0, 0);
    std::atomic<int> blocks { 0 };
    std::atomic<bool> stop { false }, bad { false };
    std::thread audio ([&] {
        while (! stop.load())
        {
            engine.process (128);
            for (int i = 0; i < 128; ++i)
                if (! std::isfinite (engine.outputBuffer()[i][0]) || ! std::isfinite (engine.outputBuffer()[i][1]))
                    bad = true;
            ++blocks;
        }
    });
    auto waitForBlocks = [&] (int count) {
        const int target = blocks.load() + count;
        for (long spins = 0; blocks.load() < target && spins < 200000000L; ++spins)
            std::this_thread::yield();
    };
    for (int round = 0; round < 12; ++round)
    {
        engine.setControl ("oversampling", (float) (round % 4));
        engine.applyOversamplingControl();
        EXPECT_EQ (engine.getLastOversamplingAmount(), 1 << (round % 4));
        waitForBlocks (3);
    }
    stop = true;
    audio.join();
    EXPECT_FALSE (bad.load());
    EXPECT_GT (blocks.load(), 12 * 3 - 1);
}
