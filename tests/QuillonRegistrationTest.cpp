// What Quillon registers at start-up: the card and its processor factory,
// the stage cards' descriptors, and the random-preset generator's rolls.

#include "engine/HostedPlugins.h"
#include "engine/ModuleRegistry.h"
#include "hosted/quillon/engine/QuillonProcessor.h"
#include "hosting/RandomPresetRegistry.h"

#include <gtest/gtest.h>

using namespace brvl_quillon;

// Looks Quillon up by id in the module registry and the preset generator registry, then runs the
// generator it finds against live processors. Nothing here registers anything, so the entries must
// already exist when a test starts. Rolls are compared through the processor's serialized state
// and saves through its preset name, so both checks see what the generator did to the processor it
// was handed.
TEST (QuillonRegistration, TheCardAndTheStageCardsAreRegistered)
{
    auto made = brimvale::plugins::createHostedProcessor ("quillon", 48000.0);
    // A dynamic_cast of a null pointer gives null, so this one check fails both when nothing was
    // created and when another type was.
    EXPECT_NE (dynamic_cast<QuillonAudioProcessor*> (made.get()), nullptr);
    EXPECT_NE (findModuleType (getModuleRegistry(), "plugin.quillon"), nullptr);

    const struct
    {
        const char* id;
        int sortOrder;
        bool listed;
        size_t params, ports;
    } cards[] = { { "plugin.quillon.sound", 400, false, 74, 4 },
                  { "plugin.quillon.voice", 401, true, 59, 8 },
                  { "plugin.quillon.osc", 402, true, 11, 5 } };
    for (const auto& c : cards)
    {
        const auto* entry = findModuleType (getModuleRegistry(), c.id);
        // Asserts rather than expects, because the entry is dereferenced next.
        ASSERT_NE (entry, nullptr) << c.id;
        const auto& info = entry->info;
        EXPECT_EQ (info.sortOrder, c.sortOrder) << c.id;
        EXPECT_EQ (info.listed, c.listed) << c.id;
        EXPECT_EQ (info.params.size(), c.params) << c.id;
        EXPECT_EQ (info.ports.size(), c.ports) << c.id;
        // Compared with the hosted plugin's own info instead of a literal, so the stage cards must
        // follow the plugin's colour if it changes.
        EXPECT_EQ (info.colour, brimvale::plugins::makeHostedPluginInfo ("quillon").colour) << c.id;
    }
}

TEST (QuillonRegistration, RollsAlwaysAskForAnOddSeed)
{
    const auto* generator = brimvale::plugins::randompreset::findPresetGenerator ("quillon");
    ASSERT_NE (generator, nullptr);
    const auto& lists = brimvale::plugins::randompreset::getPresetLists (*generator);
    EXPECT_EQ (lists.kinds.size(), 9);
    EXPECT_EQ (lists.defaultKind, 8);
    EXPECT_TRUE (lists.engines.isEmpty());
    EXPECT_TRUE (lists.genres.isEmpty());

    const auto roll = [&] (unsigned int seed) {
        // A fresh processor for each roll, so that two states can differ only through the seed and
        // not through what an earlier roll left behind.
        QuillonAudioProcessor q;
        const auto label = generator->roll (q, 1, 0, 0, seed);
        EXPECT_TRUE (label.isNotEmpty()) << seed;
        juce::MemoryBlock state;
        q.getStateInformation (state);
        return state;
    };
    // 0 and 1 roll the same, as do 2 and 3; a roll never lets the
    // generator draw a seed of its own.
    EXPECT_EQ (roll (0), roll (1));
    EXPECT_EQ (roll (2), roll (3));
    // Without this, a generator that ignored its seed would pass both equalities above.
    EXPECT_NE (roll (1), roll (3));

    auto other = brimvale::plugins::createHostedProcessor ("stormhold", 48000.0);
    ASSERT_NE (other, nullptr);
    juce::MemoryBlock before, after, saved;
    other->getStateInformation (before);
    // Handed another plugin's processor, the generator returns an empty label and must leave that
    // state byte for byte as it was.
    EXPECT_EQ (generator->roll (*other, 1, 0, 0, 7), juce::String());
    other->getStateInformation (after);
    EXPECT_EQ (before, after);
    EXPECT_FALSE (generator->save (*other, "x", saved));
}

// The random preset module saves a rolled preset under the name the user
// typed; no name keeps the preset's own.
TEST (QuillonRegistration, SavingARollKeepsItsNameUnlessGivenOne)
{
    const auto* generator = brimvale::plugins::randompreset::findPresetGenerator ("quillon");
    ASSERT_NE (generator, nullptr);
    QuillonAudioProcessor q;
    const auto label = generator->roll (q, 0, 0, 0, 5);
    ASSERT_TRUE (label.isNotEmpty());
    EXPECT_EQ (q.getPresetName(), label);

    // The order matters, since all three saves act on the same processor: the first empty name
    // keeps the rolled label, while the last keeps "Night Pad", which the second save set.
    const struct
    {
        const char* given;
        juce::String expected;
    } cases[] = { { "", label }, { "Night Pad", "Night Pad" }, { "", "Night Pad" } };
    for (const auto& c : cases)
    {
        juce::MemoryBlock saved;
        EXPECT_TRUE (generator->save (q, c.given, saved)) << c.given;
        EXPECT_GT (saved.getSize(), 0u) << c.given;
        EXPECT_EQ (q.getPresetName(), c.expected) << "after saving as \"" << c.given << "\"";
    }
}
