// The example patch that holds a Gullwind card, rendered offline as the
// render command does with --strict: an A4 comes out at 440 Hz from the
// first block on, and the card's state survives a save and a load.

#include "CardRenderSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "hosted/gullwind/engine/GullwindProcessor.h"
#include "hosting/HostedPluginModule.h"

#include <gtest/gtest.h>

using namespace brimvale::render;
using namespace brimvale::test;

namespace
{
const juce::File example()
{
    return juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/gullwind-card.brim");
}

brvl_gullwind::GullwindAudioProcessor* gullwindOf (BrimvaleZuzaderAudioProcessor& p)
{
    const int card = p.findModuleOfType ("plugin.gullwind");
    auto* instance = p.findModule (card);
    auto* hosted = instance != nullptr ? dynamic_cast<brimvale::plugins::HostedCard*> (instance->module.get()) : nullptr;
    return hosted != nullptr ? dynamic_cast<brvl_gullwind::GullwindAudioProcessor*> (hosted->getHostedProcessor().get())
                             : nullptr;
}
} // namespace

TEST (GullwindCardRender, TheExamplePatchPlaysA4At440Hz)
{
    ASSERT_TRUE (example().existsAsFile());
    {
        BrimvaleZuzaderAudioProcessor loaded;
        ASSERT_TRUE (loaded.loadPatchFile (example()));
        auto* gullwind = gullwindOf (loaded);
        ASSERT_NE (gullwind, nullptr);
        EXPECT_EQ (gullwind->getProgramNameText(), "Init Preset");
    }
    const auto rendered = renderHalfSecondOfA4 (example(), true);
    ASSERT_EQ (rendered.error, juce::String());
    const auto& left = rendered.left;
    for (float s : left)
        ASSERT_TRUE (std::isfinite (s));
    EXPECT_GT (peakOf (left, 0, 2400), 0.01f) << "the wave was there for the first note";
    // Before the saw's first loop seam, the strongest partial near A4 is A4.
    const std::vector<float> held (left.begin() + 2400, left.begin() + 16800);
    EXPECT_GT (peakOf (held), 0.05f);
    double best = 0.0, bestAmplitude = -1.0;
    for (double f = 430.0; f <= 450.0; f += 0.05)
        if (const double a = toneAmplitude (held, f, rendered.sampleRate); a > bestAmplitude)
        {
            bestAmplitude = a;
            best = f;
        }
    EXPECT_NEAR (best, 440.0, 0.3);
}

TEST (GullwindCardRender, TheCardKeepsItsStateThroughAPatch)
{
    BrimvaleZuzaderAudioProcessor first;
    ASSERT_TRUE (first.loadPatchFile (example()));
    auto* gullwind = gullwindOf (first);
    ASSERT_NE (gullwind, nullptr);
    gullwind->randomiseProgram (0, 12345);
    gullwind->waveBank.generateUserWave (4, 99, 9);
    juce::MemoryBlock state;
    gullwind->getStateInformation (state);

    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("rolled.brim");
    ASSERT_TRUE (first.savePatchFile (file));
    BrimvaleZuzaderAudioProcessor second;
    ASSERT_TRUE (second.loadPatchFile (file));
    auto* restored = gullwindOf (second);
    ASSERT_NE (restored, nullptr);
    juce::MemoryBlock again;
    restored->getStateInformation (again);
    EXPECT_EQ (again, state);
    EXPECT_EQ (restored->getProgramNameText(), "Moon Ivories");
}

// A card placed new, with no state of its own, holds the program the example
// patch's card holds, and sounds as it does: A4 at 440 Hz within a cent and
// at the same level.
TEST (GullwindCardRender, AFreshCardSoundsAsTheExample)
{
    auto module = createModule (getModuleRegistry(), "plugin.gullwind");
    ASSERT_NE (module, nullptr);
    auto* card = dynamic_cast<brimvale::plugins::HostedCard*> (module.get());
    ASSERT_NE (card, nullptr);
    auto* fresh = dynamic_cast<brvl_gullwind::GullwindAudioProcessor*> (card->getHostedProcessor().get());
    ASSERT_NE (fresh, nullptr);
    EXPECT_EQ (fresh->getProgramNameText(), "Init Preset");

    BrimvaleZuzaderAudioProcessor loaded;
    ASSERT_TRUE (loaded.loadPatchFile (example()));
    auto* saved = gullwindOf (loaded);
    ASSERT_NE (saved, nullptr);
    const auto params = saved->getParameters();
    ASSERT_EQ (params.size(), fresh->getParameters().size());
    for (int i = 0; i < params.size(); ++i)
        EXPECT_EQ (fresh->getParameters()[i]->getValue(), params[i]->getValue())
            << params[i]->getName (64) << " of a fresh card and of the example";

    // The example's patch with the fresh card's state in its card.
    juce::MemoryBlock state;
    fresh->getStateInformation (state);
    saved->setStateInformation (state.getData(), (int) state.getSize());
    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("fresh.brim");
    ASSERT_TRUE (loaded.savePatchFile (file));

    const auto heard = renderHalfSecondOfA4 (file, true);
    const auto reference = renderHalfSecondOfA4 (example(), true);
    ASSERT_EQ (heard.error, juce::String());
    ASSERT_EQ (reference.error, juce::String());
    const std::vector<float> held (heard.left.begin() + 2400, heard.left.begin() + 16800);
    const std::vector<float> heldReference (reference.left.begin() + 2400, reference.left.begin() + 16800);
    const double f = strongestFrequencyNear (held, heard.sampleRate, 440.0);
    EXPECT_NEAR (centsBetween (f, 440.0), 0.0, 1.0) << f << " Hz";
    EXPECT_NEAR (toDb (rmsOf (held, 0, held.size())), toDb (rmsOf (heldReference, 0, heldReference.size())), 0.5);
}
