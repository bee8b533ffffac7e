// The example patch that holds a Gullwind card, rendered offline as the
// render command does with --strict: an A4 comes out at 440 Hz from the
// first block on, and the card's state survives a save and a load.

#include "CardRenderSupport.h"
#include "GeneratorTestSupport.h"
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

// The card tells its processor that the patch renders offline, and the
// processor then waits for the waves its program builds in the background:
// a render that starts while they are still being built sounds exactly as
// one that starts once they are there.
TEST (GullwindCardRender, AnOfflineRenderWaitsForTheWavesTheCardsProgramBuilds)
{
    auto render = [] (bool wavesBuiltFirst) {
        // Waves built by earlier renders are built anew.
        brvl_gullwind::gwnd::WaveCache::getInstance().releaseRecent();
        BrimvaleZuzaderAudioProcessor patch;
        EXPECT_TRUE (patch.loadPatchFile (example()));
        auto* gullwind = gullwindOf (patch);
        if (gullwind == nullptr)
            return std::vector<float>();
        gullwind->waveBank.waitForBuilds();
        brvl_gullwind::gwnd::WaveCache::getInstance().releaseRecent();
        gullwind->loadFactoryProgram (9); // a slow multi-zone wave on layer A
        if (wavesBuiltFirst)
            EXPECT_TRUE (gullwind->waveBank.waitForBuilds());
        const auto heard = renderKey (patch, 69, 10);
        EXPECT_EQ (gullwind->waveBank.getPendingJobs(), 0) << "every wave was built before it played";
        return heard;
    };

    const auto whileBuilding = render (false);
    const auto built = render (true);
    ASSERT_EQ (whileBuilding.size(), (size_t) 10240);
    EXPECT_GT (peakOf (built), 0.01f);
    for (float s : whileBuilding)
        ASSERT_TRUE (std::isfinite (s));
    EXPECT_TRUE (whileBuilding == built) << "the render does not depend on how soon its waves were built";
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

// A card placed new, with no state of its own, holds what a new Gullwind
// processor holds, the first factory program, and keeps it through a save and
// a load of its patch.
TEST (GullwindCardRender, AFreshCardHoldsANewProcessorsFirstProgram)
{
    auto module = createModule (getModuleRegistry(), "plugin.gullwind");
    ASSERT_NE (module, nullptr);
    auto* card = dynamic_cast<brimvale::plugins::HostedCard*> (module.get());
    ASSERT_NE (card, nullptr);
    auto* fresh = dynamic_cast<brvl_gullwind::GullwindAudioProcessor*> (card->getHostedProcessor().get());
    ASSERT_NE (fresh, nullptr);
    EXPECT_EQ (fresh->getCurrentProgram(), 0);
    EXPECT_EQ (fresh->getProgramNameText(), "Dolphin Drift");

    brvl_gullwind::GullwindAudioProcessor reference;
    const auto params = reference.getParameters();
    ASSERT_EQ (params.size(), fresh->getParameters().size());
    for (int i = 0; i < params.size(); ++i)
        EXPECT_EQ (fresh->getParameters()[i]->getValue(), params[i]->getValue())
            << params[i]->getName (64) << " of a fresh card and of a new processor";

    BrimvaleZuzaderAudioProcessor first;
    const int placed = first.addModule ("plugin.gullwind", 100, 100);
    ASSERT_GE (placed, 0);
    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("fresh.brim");
    ASSERT_TRUE (first.savePatchFile (file));
    BrimvaleZuzaderAudioProcessor second;
    ASSERT_TRUE (second.loadPatchFile (file));
    auto* restored = gullwindOf (second);
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->getProgramNameText(), "Dolphin Drift");
    for (int i = 0; i < params.size(); ++i)
        EXPECT_EQ (restored->getParameters()[i]->getValue(), params[i]->getValue())
            << params[i]->getName (64) << " of the restored card";

    // The example patch with the fresh card's state: for its first 0.7 s the
    // program plays only its second layer, at 16', -4 semitones and +400
    // cents, so an A4 sounds as A3 (a saw's A4 has nothing there).
    BrimvaleZuzaderAudioProcessor example;
    ASSERT_TRUE (example.loadPatchFile (::example()));
    auto* target = gullwindOf (example);
    ASSERT_NE (target, nullptr);
    juce::MemoryBlock state;
    fresh->getStateInformation (state);
    target->setStateInformation (state.getData(), (int) state.getSize());
    const auto withFresh = temp.folder.getChildFile ("fresh-in-example.brim");
    ASSERT_TRUE (example.savePatchFile (withFresh));
    const auto heard = renderHalfSecondOfA4 (withFresh, true);
    ASSERT_EQ (heard.error, juce::String());
    const std::vector<float> held (heard.left.begin() + 2400, heard.left.begin() + 16800);
    for (float s : held)
        ASSERT_TRUE (std::isfinite (s));
    auto strongestAround = [&] (double f) {
        double best = 0.0;
        for (double g = f * 0.983; g <= f * 1.017; g += 0.25)
            best = std::max (best, toneAmplitude (held, g, heard.sampleRate));
        return best;
    };
    const double a3 = strongestAround (220.0), a4 = strongestAround (440.0);
    EXPECT_GT (a3, 1.0e-3) << "the second layer sounds";
    EXPECT_GT (toDb (a3), toDb (a4) - 12.0) << "A3 leads, not a plain A4";
}
