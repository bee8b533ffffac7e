// The comb model's rings in the engine: one for each slot's comb and every
// voice pair's copy of it from the start, so a comb chosen by writing its
// control rings; and oversampling changes handed over from the message
// thread while the audio thread plays.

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

} // namespace

TEST (LumaroCombMemory, EveryVoicePairsCopyHasItsRingsAndACombSetStraightIntoItsControlRings)
{
    SoundEngine engine;
    engine.setSampleRate (48000);
    engine.applyOversamplingControl();
    FilterModule* slots[] = { findSlot (engine, "filter_1"), findSlot (engine, "filter_2"), findSlot (engine, "filter_fx") };
    for (FilterModule* slot : slots)
    {
        ASSERT_NE (slot, nullptr);
        EXPECT_TRUE (ringsOf (*slot).isAllocated()) << slot->getPrefix();
        EXPECT_EQ (ringsOf (*slot).numWithMemory(), ringsOf (*slot).numMembers()) << slot->getPrefix();
    }
    // The voice slots have a copy per voice pair besides the original.
    EXPECT_GE (ringsOf (*slots[0]).numMembers(), engine.getVoiceHandler()->getNumPairs() + 1);

    // A patch written straight into the controls, with nothing prepared.
    engine.getControls().at ("filter_1_model")->set ((float) FilterModule::kComb);
    engine.getControls().at ("filter_1_resonance")->set (0.9f);
    engine.getControls().at ("filter_1_on")->set (1.0f);
    engine.getControls().at ("filter_1_mix")->set (1.0f);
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
