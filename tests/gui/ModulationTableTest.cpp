#include "MessageWait.h"
#include "canvas/ModulationTable.h"

#include <gtest/gtest.h>

namespace
{
// Runs the message loop until the condition holds (posted calls, no timers).
template <typename Condition>
bool dispatchUntil (Condition condition)
{
    return brimvale::test::runMessagesUntil (condition);
}

void dispatchPending() { brimvale::test::drainMessages(); }

struct TableRig
{
    BrimvaleZuzaderAudioProcessor processor;
    ModulationTable table { processor };
    int heightChanges = 0;

    TableRig()
    {
        table.onHeightChanged = [this] { ++heightChanges; };
        table.setSize (188, 80);
    }

    int add (const char* type) { return processor.addModule (type, 0, 0); }
    ModulationTable::RowView& row (size_t i) { return *table.getRows()[i]; }
    const ParamCable& link (size_t i) { return processor.paramCables[i]; }

    // What a click on "Bi" does.
    void clickBi (size_t i)
    {
        auto& b = row (i).bipolarButton;
        b.setToggleState (! b.getToggleState(), juce::dontSendNotification);
        b.onClick();
    }
};
} // namespace

TEST (ModulationTable, WithoutLinksTheHintSetsTheHeightThroughAPostedCall)
{
    TableRig rig;
    // Never resized from inside its own layout.
    EXPECT_EQ (rig.table.getHeight(), 80);
    EXPECT_EQ (rig.heightChanges, 0);
    rig.table.refresh();
    EXPECT_TRUE (rig.table.getRows().empty());
    EXPECT_TRUE (dispatchUntil ([&] { return rig.heightChanges > 0; }));
    const int h = rig.table.getHeight();
    EXPECT_EQ (h, rig.table.preferredHeight());
    EXPECT_GT (h, 54 + 10);
    EXPECT_EQ (rig.heightChanges, 1);

    // A narrower table wraps the hint onto more lines.
    rig.table.setSize (100, h);
    EXPECT_TRUE (dispatchUntil ([&] { return rig.heightChanges > 1; }));
    EXPECT_GT (rig.table.getHeight(), h);

    // A posted check whose table is gone does nothing.
    {
        BrimvaleZuzaderAudioProcessor processor;
        auto doomed = std::make_unique<ModulationTable> (processor);
        doomed->setSize (188, 10);
        doomed.reset();
    }
    dispatchPending();

    const auto image = rig.table.createComponentSnapshot (rig.table.getLocalBounds());
    EXPECT_EQ (image.getWidth(), 100);
}

TEST (ModulationTable, RowsFollowTheLinksAndLayOutAt66Px)
{
    TableRig rig;
    const int lfo = rig.add ("util.lfo");
    const int osc = rig.add ("osc.basic");
    const int macro = rig.add ("util.macro");
    ASSERT_GT (lfo, 0);
    ASSERT_GT (macro, 0);
    rig.processor.addParamCable (lfo, "modOut", osc, "volume", -0.125f);
    rig.processor.addParamCable (macro, "macroOut", osc, "volume", 0.5f);
    rig.processor.addParamCable (lfo, "modOut", 12345, "volume", 0.5f); // refused: no such target
    ASSERT_EQ (rig.processor.paramCables.size(), 2u);
    // A link whose modules are gone still gets a row, with plain texts.
    rig.processor.paramCables.push_back ({ 999, "ghostOut", 998, "ghostParam", 0.3f, true });

    rig.table.refresh();
    ASSERT_EQ (rig.table.getRows().size(), 3u);
    EXPECT_EQ (rig.table.getHeight(), 44 + 3 * 66);
    EXPECT_EQ (rig.heightChanges, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (rig.row ((size_t) i).getBounds(), juce::Rectangle<int> (0, 44 + 66 * i, 188, 56));

    auto& r0 = rig.row (0);
    EXPECT_EQ (r0.sourceLabel.getBounds(), juce::Rectangle<int> (0, 0, 92, 16));
    EXPECT_EQ (r0.targetLabel.getBounds(), juce::Rectangle<int> (94, 0, 94, 16));
    EXPECT_EQ (r0.outputLabel.getBounds(), juce::Rectangle<int> (0, 16, 92, 14));
    EXPECT_EQ (r0.paramLabel.getBounds(), juce::Rectangle<int> (94, 16, 94, 14));
    EXPECT_EQ (r0.bipolarButton.getBounds(), juce::Rectangle<int> (156, 34, 32, 20));
    EXPECT_EQ (r0.depthSlider.getBounds(), juce::Rectangle<int> (0, 34, 150, 20));

    EXPECT_EQ (r0.sourceLabel.getText(), "LFO");
    EXPECT_EQ (r0.targetLabel.getText(), "Oscillator");
    EXPECT_EQ (r0.paramLabel.getText(), rig.processor.findModule (osc)->info->findParam ("volume")->name);
    EXPECT_EQ (r0.sourceLabel.getTooltip(), "LFO - " + r0.outputLabel.getText());
    EXPECT_EQ (r0.depthSlider.getValue(), -13.0); // -12.5 rounds away from zero
    EXPECT_TRUE (r0.bipolarButton.getToggleState());
    EXPECT_TRUE (r0.bipolarButton.isEnabled());
    EXPECT_EQ (r0.rowColour, rig.processor.findModule (lfo)->info->getEffectiveColour());

    // An absolute source: "Bi" off, disabled and faded whatever the flag.
    auto& r1 = rig.row (1);
    rig.processor.paramCables[1].bipolar = true;
    rig.table.refresh();
    EXPECT_FALSE (r1.bipolarButton.getToggleState());
    EXPECT_FALSE (r1.bipolarButton.isEnabled());
    EXPECT_NEAR (r1.bipolarButton.getAlpha(), 0.35f, 0.005f);

    auto& r2 = rig.row (2);
    EXPECT_EQ (r2.sourceLabel.getText(), "?");
    EXPECT_EQ (r2.outputLabel.getText(), "ghostOut");
    EXPECT_EQ (r2.targetLabel.getText(), "?");
    EXPECT_EQ (r2.paramLabel.getText(), "ghostParam");

    const auto image = rig.table.createComponentSnapshot (rig.table.getLocalBounds());
    EXPECT_EQ (image.getHeight(), 242);
}

TEST (ModulationTable, EditsFindTheirLinkByIdentityAndRowsSurviveValueChanges)
{
    TableRig rig;
    const int lfo = rig.add ("util.lfo");
    const int adsr = rig.add ("util.adsr");
    const int osc = rig.add ("osc.basic");
    rig.processor.addParamCable (lfo, "modOut", osc, "volume", 0.25f);
    rig.processor.addParamCable (adsr, rig.processor.findModule (adsr)->info->getOutputs()[0]->id, osc, "volume", 0.5f);
    rig.table.refresh();
    ASSERT_EQ (rig.table.getRows().size(), 2u);
    auto* second = &rig.row (1);

    // Depth and polarity changed elsewhere (an undo) show at the next refresh
    // without new rows.
    rig.processor.setParamCableDepth (1, -0.4f);
    rig.processor.setParamCableBipolar (1, false);
    rig.table.refresh();
    EXPECT_EQ (&rig.row (1), second);
    EXPECT_EQ (second->depthSlider.getValue(), -40.0);
    EXPECT_FALSE (second->bipolarButton.getToggleState());

    // The first link goes away before the table notices: the second row still
    // edits its own link, now at index 0.
    rig.processor.removeParamCable (0);
    ASSERT_EQ (rig.processor.paramCables.size(), 1u);
    second->depthSlider.setValue (70.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (rig.link (0).depth, 0.7f);
    rig.clickBi (1);
    EXPECT_TRUE (rig.link (0).bipolar);
    // The first row's link is gone: its edits are ignored.
    rig.row (0).depthSlider.setValue (-90.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (rig.link (0).depth, 0.7f);

    rig.table.refresh();
    ASSERT_EQ (rig.table.getRows().size(), 1u);
    EXPECT_EQ (rig.table.getHeight(), 44 + 66);

    // Removing the source module removes its links and the rows.
    rig.processor.removeModule (adsr);
    rig.table.refresh();
    EXPECT_TRUE (rig.table.getRows().empty());
}

TEST (ModulationTable, TwoLinksWithOneIdentityBothEditTheFirst)
{
    TableRig rig;
    const int lfo = rig.add ("util.lfo");
    const int osc = rig.add ("osc.basic");
    rig.processor.addParamCable (lfo, "modOut", osc, "volume", 0.25f);
    rig.processor.paramCables.push_back (rig.processor.paramCables[0]);
    rig.table.refresh();
    ASSERT_EQ (rig.table.getRows().size(), 2u);
    rig.row (1).depthSlider.setValue (-30.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (rig.link (0).depth, -0.3f);
    EXPECT_FLOAT_EQ (rig.link (1).depth, 0.25f);
    EXPECT_EQ (rig.table.findLink (ModulationTable::LinkIdentity::of (rig.link (1))), 0);
}

// Depth and polarity set in the table change what the patch plays: a constant
// source (-0.5) links onto the output level (knob 0) of a DC signal of 0.5.
TEST (ModulationTable, DepthAndPolarityEditsAreHeard)
{
    TableRig rig;
    auto& p = rig.processor;
    const int source = rig.add ("util.dcoffset");
    const int signal = rig.add ("util.dcoffset");
    const int out = rig.add ("io.audioOut");
    p.setModuleParameter (source, "offset", -0.5f);
    p.setModuleParameter (signal, "offset", 0.5f);
    p.setModuleParameter (out, "level", 0.0f);
    ASSERT_TRUE (p.addCable (signal, "modOut", out, "audioIn"));
    p.addParamCable (source, "modOut", out, "level", 0.4f);
    ASSERT_EQ (p.paramCables.size(), 1u);
    ASSERT_TRUE (p.paramCables[0].bipolar);

    p.prepareToPlay (48000.0, 512);
    auto render = [&p] {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                EXPECT_TRUE (std::isfinite (buffer.getSample (ch, i)));
        return buffer.getSample (0, 511);
    };

    rig.table.refresh();
    ASSERT_EQ (rig.table.getRows().size(), 1u);
    // Bipolar: the level is pushed below 0 and clamps: silence.
    EXPECT_NEAR (render(), 0.0f, 1e-6f);

    // Unipolar: -0.5 maps to 0.25, times the range 2 and the depth 0.4.
    rig.clickBi (0);
    EXPECT_FALSE (p.paramCables[0].bipolar);
    EXPECT_NEAR (render(), 0.5f * 0.25f * 2.0f * 0.4f, 1e-4f);

    rig.row (0).depthSlider.setValue (80.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (p.paramCables[0].depth, 0.8f);
    EXPECT_NEAR (render(), 0.5f * 0.25f * 2.0f * 0.8f, 1e-4f);

    rig.row (0).depthSlider.setValue (0.0, juce::sendNotificationSync);
    EXPECT_NEAR (render(), 0.0f, 1e-6f);
    p.releaseResources();
}
