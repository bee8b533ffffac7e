// The example patch holding a Tesselwave card, rendered as the render command
// does with --strict: an A4 at 440 Hz on both sides, finite, silent again
// after its release and reverb; and the card as the registry makes it.

#include "CardRenderSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "hosted/tesselwave/engine/TesselwaveProcessor.h"
#include "hosting/HostedPluginModule.h"

#include <gtest/gtest.h>

using namespace brimvale::test;

// These tests follow the Tesselwave card from its registry entry to the processor it hosts. One
// renders the example patch through the shared helper, one looks up the card type and builds
// processors and a module from it, and one carries a preset file through the importer map. The
// keys must stay in step: "plugin.tesselwave" finds the module type, plain "tesselwave" the
// processor factory and the importer.
TEST (TesselwaveCardRender, TheExamplePatchPlaysA4At440HzStrictly)
{
    // Silent again once the release and the reverb have ended.
    expectExamplePlaysA4 ("tesselwave-card", "plugin.tesselwave", 4.0, 0.1, 3.5, 1.0e-3f);
}

TEST (TesselwaveCardRender, TheCardTypeAndTheProcessorFactoryAreRegistered)
{
    const auto* card = findModuleType (getModuleRegistry(), "plugin.tesselwave");
    ASSERT_NE (card, nullptr);
    EXPECT_EQ (validateModuleInfo (card->info), juce::String());
    EXPECT_EQ (card->info.name, "Tesselwave");
    EXPECT_EQ (card->info.colour, 0xffc07ad0u);
    EXPECT_EQ (card->info.category, 1);
    EXPECT_TRUE (card->info.description.startsWith ("The two-oscillator transwave synth"));
    juce::StringArray ports;
    // Ids and names are joined in list order, so a renamed, added or reordered port fails the one
    // comparison below.
    for (const auto& port : card->info.ports)
        ports.add (port.id + ":" + port.name);
    EXPECT_EQ (ports.joinIntoString (","), "midiIn:Midi In,audioOut:Audio Out");

    // Every request makes a processor of its own.
    auto first = brimvale::plugins::createHostedProcessor ("tesselwave", 48000.0);
    auto second = brimvale::plugins::createHostedProcessor ("tesselwave", 48000.0);
    // The cast gives null both for a missing processor and for one of another type, so one check
    // covers the two.
    ASSERT_NE (dynamic_cast<brvl_tesselwave::TranswaveAudioProcessor*> (first.get()), nullptr);
    ASSERT_NE (dynamic_cast<brvl_tesselwave::TranswaveAudioProcessor*> (second.get()), nullptr);
    // Both objects are still owned here; had the first been freed, the second could reuse its
    // address.
    EXPECT_NE (first.get(), second.get());
    EXPECT_EQ (first->getName(), "Tesselwave Transwave Engine");

    auto module = createModule (getModuleRegistry(), "plugin.tesselwave");
    auto* hosted = dynamic_cast<brimvale::plugins::HostedPluginModule*> (module.get());
    ASSERT_NE (hosted, nullptr);
    EXPECT_NE (dynamic_cast<brvl_tesselwave::TranswaveAudioProcessor*> (hosted->getHostedProcessor().get()), nullptr);
}

TEST (TesselwaveCardRender, DroppedPresetFilesReachOnlyATesselwave)
{
    const auto& importers = brimvale::plugins::getHostedImporterMap();
    const auto entry = importers.find ("tesselwave");
    ASSERT_NE (entry, importers.end());
    ASSERT_TRUE (entry->second.presetLoader);

    TemporaryFolder temp;
    const auto preset = temp.folder.getChildFile ("Saw.tessel");
    brvl_tesselwave::TranswaveAudioProcessor saved, other;
    auto* gain = saved.getParameters().getParameter ("attack");
    ASSERT_NE (gain, nullptr);
    // This must differ from the parameter's default, or the comparison after loading would pass
    // without a load.
    gain->setValueNotifyingHost (0.75f);
    ASSERT_TRUE (saved.savePresetFile (preset));

    EXPECT_TRUE (entry->second.presetLoader (other, preset));
    // Compared with the value read back, not with 0.75, because a parameter may snap to its own
    // steps.
    EXPECT_EQ (other.getParameters().getParameter ("attack")->getValue(), gain->getValue());
    EXPECT_FALSE (entry->second.presetLoader (other, temp.folder.getChildFile ("missing.tessel")));
    auto notTesselwave = brimvale::plugins::createHostedProcessor ("quillon", 48000.0);
    ASSERT_NE (notTesselwave, nullptr);
    // The same file has just loaded into a Tesselwave, so the refusal comes from the processor's
    // type.
    EXPECT_FALSE (entry->second.presetLoader (*notTesselwave, preset));
}
