// The example patch that holds a Lumaro card, rendered offline as the
// render command does: an A4 comes out at 440 Hz, finite, in the card's
// 32-sample blocks.

#include "CardRenderSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "hosting/HostedPluginModule.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brimvale::render;
using namespace brimvale::test;

TEST (LumaroCardRender, TheExamplePatchPlaysA4At440Hz)
{
    const juce::File example = juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/lumaro-card.brim");
    ASSERT_TRUE (example.existsAsFile());
    {
        BrimvaleZuzaderAudioProcessor loaded;
        ASSERT_TRUE (loaded.loadPatchFile (example));
        const int card = loaded.findModuleOfType ("plugin.lumaro");
        ASSERT_GE (card, 0);
        EXPECT_EQ (brimvale::plugins::HostedPluginModule::blockSize, 32);
    }
    const auto rendered = renderHalfSecondOfA4 (example, false);
    ASSERT_EQ (rendered.error, juce::String());
    const auto& left = rendered.left;
    for (float s : left)
        ASSERT_TRUE (std::isfinite (s));
    const std::vector<float> held (left.begin() + 4800, left.begin() + 21600);
    EXPECT_GT (peakOf (held), 0.01f) << "the default sound is not silent";
    EXPECT_NEAR (zeroCrossingFrequency (held, rendered.sampleRate), 440.0, 2.0);
}
