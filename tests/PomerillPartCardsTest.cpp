// The channel rack card's MIDI: it reaches the workspace of its own group,
// at most 64 messages a block.

#include "PomerillTestRig.h"
#include "hosted/pomerill/modules/PomerillParts.h"

#include <gtest/gtest.h>

using namespace brimvale::test;
using namespace brvl_pomerill;

TEST (PomerillPartCards, TheRackCardsKeysPlayItsOwnWorkspace)
{
    PomerillRig mine, other;
    for (auto* rig : { &mine, &other })
    {
        ASSERT_TRUE (rig->processor->loadSynth (1, "osc.basic"));
        rig->processor->keysSlot.store (1);
    }
    mine.processor->setSplit ("cafe", 4);
    other.processor->setSplit ("beef", 4);

    PomerillRackPart rack;
    PomerillRollPart roll;
    rack.restoreExtraState ("cafe");
    roll.restoreExtraState ("cafe");
    EXPECT_TRUE (rack.acceptsMidi());
    EXPECT_FALSE (roll.acceptsMidi());

    // 65 distinct keys in one block: the 65th is dropped.
    for (int n = 0; n < 65; ++n)
        rack.handleMidi (juce::MidiMessage::noteOn (1, 30 + n, 0.8f));
    roll.handleMidi (juce::MidiMessage::noteOn (1, 100, 0.8f));
    EXPECT_EQ (mine.playBlock (1), 64);
    EXPECT_EQ (other.playBlock (1), 0) << "another group's workspace hears nothing";

    // Once a holder found the workspace in the card's own patch, its keys go
    // there even when another workspace carries the same id.
    other.processor->setSplit ("cafe", 4);
    // The rig owns the workspace and outlives the card.
    std::shared_ptr<juce::AudioProcessor> shared (other.processor.get(), [] (juce::AudioProcessor*) {});
    rack.attachWorkspace (shared);
    EXPECT_EQ (rack.getAttachedWorkspace(), other.processor.get());
    rack.handleMidi (juce::MidiMessage::noteOn (1, 69, 0.8f));
    EXPECT_EQ (mine.playBlock (1), 0);
    EXPECT_EQ (other.playBlock (1), 1);

    // A new group forgets the workspace of the old one.
    rack.restoreExtraState ("0000");
    EXPECT_EQ (rack.getAttachedWorkspace(), nullptr);
}
