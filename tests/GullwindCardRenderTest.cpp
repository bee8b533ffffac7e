// The example patch that holds a Gullwind card, rendered offline as the
// render command does with --strict: an A4 comes out at 440 Hz from the
// first block on, and the card's state survives a save and a load.

#include "CardRenderSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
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
