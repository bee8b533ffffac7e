// The example patch holding a song workspace with an Oscillator in slot 1,
// rendered as the render command does with --strict, and a song's length
// sizing the render.

#include "CardRenderSupport.h"
#include "PomerillTestRig.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "hosting/HostedPluginModule.h"
#include "render/RenderJob.h"

#include <gtest/gtest.h>

using namespace brimvale::test;


// Checks card patches at two stages: first as loaded into a processor, where the workspace can be
// inspected directly, then as audio rendered from a patch file. The first test measures pitch,
// level and silence on each output channel. The second builds its song in memory, checks the
// length worked out from its beats, then saves it and renders that file.
TEST (PomerillCardRender, TheExamplePatchPlaysA4At440HzStrictly)
{
    const juce::File example = juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/pomerill-card.brim");
    ASSERT_TRUE (example.existsAsFile());
    {
        // This processor lives only inside the braces; the render below starts again from the file
        // and shares no state with it.
        BrimvaleZuzaderAudioProcessor loaded;
        ASSERT_TRUE (loaded.loadPatchFile (example));
        const int card = loaded.findModuleOfType ("plugin.pomerillgui");
        ASSERT_GE (card, 0);
        EXPECT_TRUE (loaded.getLastLoadReport().isEmpty());
        auto* workspace = workspaceOf (loaded, card);
        ASSERT_NE (workspace, nullptr);
        EXPECT_EQ (workspace->slots[1].type, "osc.basic");
    }

    const auto rendered = renderHalfSecondOfA4 (example, true, 1.0);
    ASSERT_EQ (rendered.error, juce::String());
    ASSERT_FALSE (rendered.right.empty());
    for (const auto* side : { &rendered.left, &rendered.right })
    {
        // A NaN compares false with everything, so a running maximum can pass over it; hence the
        // check of each sample before the peaks.
        for (float s : *side)
            ASSERT_TRUE (std::isfinite (s));
        // At 48 kHz this window runs from 0.1 s to 0.45 s, about 154 cycles of A4.
        const std::vector<float> held (side->begin() + 4800, side->begin() + 21600);
        EXPECT_GT (peakOf (held), 0.05f);
        EXPECT_NEAR (zeroCrossingFrequency (held, rendered.sampleRate), 440.0, 1.0);
        EXPECT_LT (peakOf (*side, (size_t) (0.8 * rendered.sampleRate)), 1.0e-4f) << "silent after the key";
    }
}

TEST (PomerillCardRender, ASixteenBeatClipSizesTheRenderToEightSeconds)
{
    BrimvaleZuzaderAudioProcessor patch;
    const int card = addWorkspaceCard (patch);
    auto* workspace = workspaceOf (patch, card);
    ASSERT_NE (workspace, nullptr);
    ASSERT_TRUE (giveOneA4Song (*workspace));

    const auto sources = brimvale::render::findRenderSources (patch);
    ASSERT_EQ (sources.size(), 1u);
    EXPECT_EQ (sources[0].beats, 16.0);
    // 16 beats in 8 seconds is two beats a second, or 120 BPM.
    EXPECT_DOUBLE_EQ (brimvale::render::lengthSeconds (sources, {}), 8.0);

    // Rendered from its file, the song plays its note at the start.
    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("song.brim");
    ASSERT_TRUE (patch.savePatchFile (file));
    brimvale::render::RenderRequest request;
    request.patch = file;
    request.output = temp.folder.getChildFile ("song.wav");
    request.strict = true;
    const auto result = brimvale::render::renderToFile (request);
    ASSERT_EQ (result.error, juce::String());
    EXPECT_GE (result.audioSeconds, 8.0);
    // Together the two bounds leave the tail less than 6 seconds.
    EXPECT_LT (result.audioSeconds, 8.0 + 6.0) << "the song and its tail";
}
