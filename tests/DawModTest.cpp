// Host modulation through the processor: slot claiming at compile time and a
// host parameter reaching a patched knob in the next rendered block.

#include "TestModules.h"

#include <gtest/gtest.h>

namespace
{
using P = BrimvaleZuzaderAudioProcessor;

struct HostRig
{
    P p;
    juce::AudioBuffer<float> buffer { 2, 256 };
    juce::MidiBuffer midi;

    HostRig() { p.prepareToPlay (48000.0, 256); }

    void block()
    {
        buffer.clear();
        p.processBlock (buffer, midi);
    }

    juce::String subtitle (int id) { return p.findModule (id)->module->getSubtitle(); }
    float slotKnob (int id) { return p.findModule (id)->module->getKnobValue ("slot"); }
};

// DAW Mod -> (depth 0.5 onto a DC offset's -1..1 "offset") -> output: the host value itself.
struct RoutedHost : HostRig
{
    int mod = -1, dc = -1;

    explicit RoutedHost (int slot)
    {
        const P::EditBatch batch (p);
        mod = p.addModule ("util.dawmod", 0, 0);
        dc = p.addModule ("util.dcoffset", 0, 0);
        const int out = p.addModule ("util.testout", 0, 0);
        p.setModuleParameter (mod, "slot", (float) slot);
        EXPECT_TRUE (p.addParamCable (mod, "modOut", dc, "offset", 0.5f));
        EXPECT_TRUE (p.addCable (dc, "modOut", out, "audioIn"));
    }
};
} // namespace

TEST (DawMod, HostAutomationMovesTheRoutedParameterInTheNextBlock)
{
    RoutedHost rig (2);
    rig.block();
    EXPECT_EQ (rig.subtitle (rig.mod), " 3");
    EXPECT_FLOAT_EQ (rig.buffer.getMagnitude (0, 256), 0.0f);

    auto& params = rig.p.getParameters();
    ASSERT_EQ (params[2]->getName (64), "DAW Mod 3");
    params[2]->setValueNotifyingHost (0.75f);
    rig.block();
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_NEAR (rig.buffer.getSample (ch, i), 0.75f, 1.0e-6f) << ch << ", " << i;

    // Another host parameter leaves it alone; moving this one again follows at the next block.
    params[0]->setValueNotifyingHost (1.0f);
    params[2]->setValueNotifyingHost (0.25f);
    rig.block();
    EXPECT_NEAR (rig.buffer.getSample (0, 0), 0.25f, 1.0e-6f);
    EXPECT_NEAR (rig.buffer.getSample (1, 255), 0.25f, 1.0e-6f);
}

TEST (DawMod, SlotsAreClaimedInModuleOrderAndExtrasAreOff)
{
    HostRig rig;
    int a, b, c;
    {
        const P::EditBatch batch (rig.p);
        a = rig.p.addModule ("util.dawmod", 0, 0);
        b = rig.p.addModule ("util.dawmod", 0, 0);
        c = rig.p.addModule ("util.dawmod", 0, 0);
        rig.p.setModuleParameter (a, "slot", 2.0f);
        rig.p.setModuleParameter (b, "slot", 2.0f);
        rig.p.setModuleParameter (c, "slot", -1.0f);
    }
    rig.p.rebuildProcessGraph();
    rig.block();
    EXPECT_EQ (rig.subtitle (a), " 3");
    EXPECT_EQ (rig.subtitle (b), " 1");
    EXPECT_EQ (rig.subtitle (c), " 2");
    EXPECT_EQ (rig.slotKnob (a), 2.0f);
    EXPECT_EQ (rig.slotKnob (b), 0.0f);
    EXPECT_EQ (rig.slotKnob (c), 1.0f);

    // Up to 24; the 25th shows " (off)" and sends 0 whatever the hosts do.
    // Its stored slot was taken by another, so the compile writes -1 there.
    std::vector<int> more;
    {
        const P::EditBatch batch (rig.p);
        for (int i = 0; i < 22; ++i)
            more.push_back (rig.p.addModule ("util.dawmod", 0, 0));
        rig.p.setModuleParameter (more.back(), "slot", 2.0f);
    }
    rig.block();
    EXPECT_EQ (rig.subtitle (more[20]), " 24");
    EXPECT_EQ (rig.subtitle (more[21]), " (off)");
    EXPECT_EQ (rig.slotKnob (more[21]), -1.0f);
    for (auto* param : rig.p.getParameters())
        param->setValueNotifyingHost (1.0f);
    rig.block();
    auto* off = rig.p.findModule (more[21])->module.get();
    StereoFrame out[1];
    off->process (nullptr, out);
    EXPECT_EQ (out[0].left, 0.0f);

    // Removing one frees its slot for the next; the others keep theirs.
    rig.p.removeModule (b);
    rig.p.removeModule (more[21]);
    const int fresh = rig.p.addModule ("util.dawmod", 0, 0);
    rig.block();
    EXPECT_EQ (rig.subtitle (fresh), " 1");
    EXPECT_EQ (rig.subtitle (a), " 3");
    EXPECT_EQ (rig.subtitle (c), " 2");
}

TEST (DawMod, TheCompileShowsTheClaimBeforeAnyBlockRuns)
{
    // No audio block in between: a stopped host still titles the cards.
    P p;
    int a, b;
    {
        const P::EditBatch batch (p);
        a = p.addModule ("util.dawmod", 0, 0);
        b = p.addModule ("util.dawmod", 0, 0);
    }
    p.rebuildProcessGraph();
    EXPECT_EQ (p.findModule (a)->module->getSubtitle(), " 1");
    EXPECT_EQ (p.findModule (b)->module->getSubtitle(), " 2");
}

TEST (DawMod, ReadsNothingBeforeTheEngineHandsItValues)
{
    auto module = createModule (getModuleRegistry(), "util.dawmod");
    ASSERT_NE (module, nullptr);
    EXPECT_EQ (module->getSubtitle(), " (off)");
    const float values[numDawModParams] = { 0.5f, 0.75f };
    StereoFrame out[1];
    module->setHostParameterSlot (1);
    module->process (nullptr, out);
    EXPECT_EQ (out[0].left, 0.0f); // no array handed over yet
    module->dawModValues = values;
    module->process (nullptr, out);
    EXPECT_EQ (out[0].left, 0.75f);
    EXPECT_EQ (out[0].right, 0.75f);
    module->setHostParameterSlot (40); // out of range: off
    module->process (nullptr, out);
    EXPECT_EQ (out[0].left, 0.0f);
    EXPECT_EQ (module->getSubtitle(), " (off)");
}
