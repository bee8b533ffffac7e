/*
 * Pins the default values of the patch structs, the buffer sizes that allocatePortBuffers derives
 * from a module's type, and the limits on nested instances. The buffer test gives an instance its
 * info and module first and calls allocatePortBuffers after that, then reads the counts and
 * vectors the call left behind. One instance gets neither, to pin the fallback sizes.
 */
#include "engine/PatchModel.h"
#include "ModuleTestSupport.h"

#include <gtest/gtest.h>

namespace
{
class PerVoiceModule : public brimvale::SynthModule
{
public:
    int getVoiceMode() const override { return 1; }
};
} // namespace

TEST (PatchModel, LinksAndCablesStartAsDocumented)
{
    const ParamCable link;
    EXPECT_EQ (link.depth, 0.25f);
    EXPECT_TRUE (link.bipolar);

    const Cable a { 1, "audioOut", 2, "audioIn" };
    Cable b = a;
    EXPECT_TRUE (a == b);
    b.toSocket = "modIn";
    EXPECT_FALSE (a == b);

    const ModuleInstance instance;
    EXPECT_EQ (instance.graphView, 1);
    EXPECT_EQ (instance.numInputs, 1);
    EXPECT_EQ (instance.numOutputs, 1);
    EXPECT_EQ (instance.colour, 0u);
}

TEST (PatchModel, PortBuffersAreSizedFromTheType)
{
    ModuleInstance global;
    global.info = &findModuleType (getModuleRegistry(), "util.test.params")->info;
    global.module = createModule (getModuleRegistry(), "util.test.params");
    allocatePortBuffers (global);
    EXPECT_EQ (global.numInputs, 3);
    EXPECT_EQ (global.numOutputs, 2);
    EXPECT_EQ (global.inputs.size(), 3u);
    EXPECT_EQ (global.outputs.size(), 2u);
    EXPECT_EQ (global.prevOutputs.size(), 2u);
    EXPECT_TRUE (global.voiceOutputs.empty());
    EXPECT_TRUE (global.prevVoiceOutputs.empty());

    brimvale::test::SingleTypeRegistry<PerVoiceModule> types (brimvale::test::makeInfo ("osc.pervoice", 1, 3));
    ModuleInstance perVoice;
    perVoice.info = &types.registry.front().info;
    perVoice.module = types.create();
    allocatePortBuffers (perVoice);
    ASSERT_EQ (perVoice.voiceOutputs.size(), (size_t) (maxVoices * 3));
    ASSERT_EQ (perVoice.prevVoiceOutputs.size(), (size_t) (maxVoices * 3));
    // Rows hold three outputs here, so the last row starts at (maxVoices - 1) * 3, and index 2 in
    // it is element maxVoices * 3 - 1, which is back().
    perVoice.voiceRow (maxVoices - 1)[2].left = 7.0f;
    EXPECT_EQ (perVoice.voiceOutputs.back().left, 7.0f);
    // Voice 5 starts after five rows of three outputs: 5 * 3 = 15.
    EXPECT_EQ (perVoice.voiceRow (5), perVoice.voiceOutputs.data() + 15);
    EXPECT_EQ (perVoice.prevVoiceRow (5), perVoice.prevVoiceOutputs.data() + 15);

    // With neither info nor module set, the counts stay at one input and one output.
    ModuleInstance bare;
    allocatePortBuffers (bare);
    EXPECT_EQ (bare.numInputs, 1);
    EXPECT_EQ (bare.numOutputs, 1);
    EXPECT_EQ (bare.outputs.size(), 1u);
}

TEST (PatchModel, NestingLimitsBoundDepthAndTotal)
{
    EXPECT_EQ (maxNestingLevel, 4);
    // Past a layered patch of four nested cards on each of the four levels;
    // a bound on what a hand-made file can ask for all the same.
    EXPECT_GE (maxNestedInstancesTotal, maxNestingLevel);
    // The sum is 4 + 16 + 64 + 256 = 340 instances.
    EXPECT_GT (maxNestedInstancesTotal, 4 + 4 * 4 + 4 * 4 * 4 + 4 * 4 * 4 * 4);

    const juce::String message (nestedInstancesLimitMessage);
    EXPECT_TRUE (message.contains (juce::String (maxNestedInstancesTotal))) << message;
    EXPECT_TRUE (message.endsWithChar ('.'));
}
