// The Harmonara card: its registration and ports, and the example patch
// playing an A4 through the render command's strict path.

#include <gtest/gtest.h>

#include "CardRenderSupport.h"
#include "engine/ModuleRegistry.h"
#include "hosted/harmonara/HarmonaraProcessor.h"
#include "hosted/harmonara/HarmonaraRegistration.h"
#include "hosting/HostedPluginModule.h"

using namespace brimvale::test;

// Looks the card up by two ids: the registry knows it as "plugin.harmonara", while the processor
// factory takes plain "harmonara".
TEST (HarmonaraCard, RegistersTheCardWithAMidiInputAndAnAudioOutput)
{
    int found = 0;
    // Walks the whole registry, so a card registered twice counts 2 and fails; the lookup below
    // returns a single entry and could not show that.
    for (const auto& entry : getModuleRegistry())
        found += entry.info.id == "plugin.harmonara" ? 1 : 0;
    EXPECT_EQ (found, 1);
    const auto* entry = findModuleType (getModuleRegistry(), "plugin.harmonara");
    ASSERT_NE (entry, nullptr);
    juce::StringArray ports;
    for (const auto& port : entry->info.ports)
        ports.add (port.id);
    // Joining the ids checks their number, spelling and order in one comparison.
    EXPECT_EQ (ports.joinIntoString (", "), "midiIn, audioOut");
    EXPECT_EQ (entry->info.name, "Harmonara");
    EXPECT_EQ (entry->info.category, 1);

    const auto& info = brvl_harmonara::harmonaraPluginInfo();
    EXPECT_EQ (info.width, 1100);
    EXPECT_EQ (info.height, 780);
    EXPECT_EQ (info.colour, 0xffe0a95au);

    auto processor = brimvale::plugins::createHostedProcessor ("harmonara", 48000.0);
    // The cast gives null for a missing processor as well as for another type, so the test stops
    // here before the pointer is used.
    ASSERT_NE (dynamic_cast<brvl_harmonara::HarmonaraProcessor*> (processor.get()), nullptr);
    EXPECT_EQ (processor->getName(), "Harmonara");
    EXPECT_EQ (processor->getTailLengthSeconds(), 9.0);
    EXPECT_TRUE (processor->acceptsMidi() && ! processor->producesMidi());

    auto module = createModule (getModuleRegistry(), "plugin.harmonara");
    auto* card = dynamic_cast<brimvale::plugins::HostedPluginModule*> (module.get());
    ASSERT_NE (card, nullptr);
    EXPECT_TRUE (card->acceptsMidi());
}

TEST (HarmonaraCard, TheExamplePlaysAnA4At440HzStrictly)
{
    const auto example = juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/harmonara-card.brim");
    ASSERT_TRUE (example.existsAsFile());
    const auto rendered = renderHalfSecondOfA4 (example, true);
    ASSERT_EQ (rendered.error, juce::String());
    // 24000 samples are half a second at 48 kHz. The assertion also keeps the window taken below
    // inside the data.
    ASSERT_GT (rendered.left.size(), (size_t) 24000);
    EXPECT_TRUE (std::all_of (rendered.left.begin(), rendered.left.end(), [] (float x) { return std::isfinite (x); }));
    EXPECT_EQ (rendered.left, rendered.right);
    // Leaves out the note's start and the end of the render: at 48 kHz the window is samples 2400
    // to 21600, 0.4 s or 176 cycles of 440 Hz.
    const size_t from = (size_t) (0.05 * rendered.sampleRate), to = (size_t) (0.45 * rendered.sampleRate);
    const std::vector<float> held (rendered.left.begin() + (long) from, rendered.left.begin() + (long) to);
    EXPECT_GT (rmsOf (held, 0, held.size()), 0.02);
    EXPECT_NEAR (zeroCrossingFrequency (held, rendered.sampleRate), 440.0, 1.0);
}
