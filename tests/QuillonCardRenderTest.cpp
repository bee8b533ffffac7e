// The example patch holding a Quillon card, rendered as the render command
// does with --strict: an A4 at 440 Hz on both sides, finite, silent again
// after its release and reverb.

#include "CardRenderSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"

#include <gtest/gtest.h>

using namespace brimvale::test;

TEST (QuillonCardRender, TheExamplePatchPlaysA4At440HzStrictly)
{
    const juce::File example = juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/quillon-card.brim");
    ASSERT_TRUE (example.existsAsFile());
    {
        BrimvaleZuzaderAudioProcessor loaded;
        ASSERT_TRUE (loaded.loadPatchFile (example));
        EXPECT_GE (loaded.findModuleOfType ("plugin.quillon"), 0);
        EXPECT_TRUE (loaded.getLastLoadReport().isEmpty());
    }

    const auto rendered = renderHalfSecondOfA4 (example, true, 4.0);
    ASSERT_EQ (rendered.error, juce::String());
    ASSERT_FALSE (rendered.right.empty()) << "a stereo file";
    for (const auto* sidePointer : { &rendered.left, &rendered.right })
    {
        const auto& side = *sidePointer;
        const int c = sidePointer == &rendered.left ? 0 : 1;
        for (float s : side)
            ASSERT_TRUE (std::isfinite (s));
        const std::vector<float> held (side.begin() + 4800, side.begin() + 21600);
        EXPECT_GT (peakOf (held), 0.05f) << c;
        EXPECT_NEAR (zeroCrossingFrequency (held, rendered.sampleRate), 440.0, 0.1) << c;
        EXPECT_LT (peakOf (side, (size_t) (3.5 * rendered.sampleRate)), 1.0e-3f) << "the release and the reverb have ended";
    }
}
