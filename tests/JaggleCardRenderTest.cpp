// The example patches with Jaggle, rendered as the render command does with
// --strict: the card on its sine, and the card split into its ADSR and
// oscillator, which plays the sample it carries. Both sound A4 at 440 Hz.

#include "CardRenderSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"

#include <gtest/gtest.h>

using namespace brimvale::test;

// Each example goes through two passes: a load into a processor to check what the patch holds,
// then a render from the file to check what it sounds like.
TEST (JaggleCardRender, TheExamplePatchesPlayA4At440HzStrictly)
{
    const std::pair<const char*, const char*> examples[] = { { "examples/jaggle-card.brim", "plugin.jaggle" },
                                                             { "examples/jaggle-split.brim", "plugin.jaggle.osc" } };
    for (const auto& [path, type] : examples)
    {
        const juce::File example = juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile (path);
        ASSERT_TRUE (example.existsAsFile()) << path;
        {
            // This processor lives only in the inner block, so it is gone before the render, which
            // starts again from the file.
            BrimvaleZuzaderAudioProcessor loaded;
            ASSERT_TRUE (loaded.loadPatchFile (example));
            const int id = loaded.findModuleOfType (type);
            ASSERT_GE (id, 0) << path;
            EXPECT_TRUE (loaded.getLastLoadReport().isEmpty()) << path;
            if (juce::String (type) == "plugin.jaggle.osc")
            {
                double rate = 0.0;
                EXPECT_NE (loaded.findModule (id)->module->getEmbeddedSample (&rate), nullptr) << "carries its sample";
                // With no card left in the split patch, the sound can come only from the separate
                // modules.
                EXPECT_EQ (loaded.findModuleOfType ("plugin.jaggle"), -1);
            }
        }

        const auto rendered = renderHalfSecondOfA4 (example, true, 2.0);
        ASSERT_EQ (rendered.error, juce::String()) << path;
        ASSERT_FALSE (rendered.right.empty());
        for (const auto* side : { &rendered.left, &rendered.right })
        {
            for (float s : *side)
                ASSERT_TRUE (std::isfinite (s));
            // The window is in samples: at 48 kHz it runs from 0.1 s to 0.45 s, past the attack
            // and inside the held half second.
            const std::vector<float> held (side->begin() + 4800, side->begin() + 21600);
            // The level is checked first, since a pitch counted from zero crossings means nothing
            // on near silence.
            EXPECT_GT (peakOf (held), 0.05f) << path;
            EXPECT_NEAR (zeroCrossingFrequency (held, rendered.sampleRate), 440.0, 0.5) << path;
            EXPECT_LT (peakOf (*side, (size_t) (1.5 * rendered.sampleRate)), 1.0e-3f) << "the release has ended";
        }
    }
}
