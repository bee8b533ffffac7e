// What the editor relies on of the canvas, the cards and the modulation table.

#include "GuiTestSupport.h"

using namespace brimvale::test;

// The point under the pointer has to stay put while the zoom changes around it. The comparison
// allows one patch unit, as the pan is held in whole pixels and rounding can shift the point
// slightly.
TEST (CanvasServices, ZoomKeepsTheFixedPointAndStaysInRange)
{
    EditorRig rig (false, false);
    PatchCanvas canvas (rig.p());
    canvas.setSize (800, 600);
    const juce::Point<float> fixed (300.0f, 200.0f);
    const auto before = canvas.viewToPatch (fixed);
    canvas.setZoom (1.5f, fixed);
    EXPECT_FLOAT_EQ (canvas.zoom, 1.5f);
    EXPECT_NEAR (canvas.viewToPatch (fixed).x, before.x, 1.0f);
    EXPECT_NEAR (canvas.viewToPatch (fixed).y, before.y, 1.0f);
    // Requests beyond either end are clamped and not refused: 9 becomes 2 and 0 becomes 0.1.
    canvas.setZoom (9.0f, fixed);
    EXPECT_FLOAT_EQ (canvas.zoom, 2.0f);
    canvas.setZoom (0.0f, fixed);
    EXPECT_FLOAT_EQ (canvas.zoom, 0.1f);
    canvas.resetView();
    EXPECT_FLOAT_EQ (canvas.zoom, 1.0f);
    EXPECT_EQ (canvas.panX, 0);

    // Fitting: nothing to fit resets; far cards come into view within 0.2 .. 1.
    canvas.setZoom (0.5f, fixed);
    // There are no modules yet, so this ends at zoom 1 and not at the 0.5 set just before.
    canvas.zoomToFit();
    EXPECT_FLOAT_EQ (canvas.zoom, 1.0f);
    rig.p().addModule ("util.lfo", 0, 0);
    // The two cards span more than 1800 units in an 800-pixel view, so the zoom has to fall below
    // 800 / 1800, about 0.44, while staying above the lower limit of 0.2.
    const int far = rig.p().addModule ("util.lfo", 1800, 900);
    canvas.rebuildCards();
    canvas.zoomToFit();
    EXPECT_GT (canvas.zoom, 0.2f);
    EXPECT_LT (canvas.zoom, 1.0f);
    for (auto& card : canvas.cards)
        EXPECT_TRUE (canvas.getLocalBounds().toFloat().contains (card->getBoundsInParent().toFloat()))
            << card->moduleId;
    // Fitting 60000 units into 800 pixels would need a zoom near 0.013. The limit takes over, so
    // the far card is no longer expected to be in view.
    rig.p().setModulePosition (far, 60000, 30000);
    canvas.rebuildCards();
    canvas.zoomToFit();
    EXPECT_FLOAT_EQ (canvas.zoom, 0.2f) << "never below 0.2";
}

TEST (CanvasServices, CardsAndSelection)
{
    EditorRig rig (false, false);
    PatchCanvas canvas (rig.p());
    const int osc = rig.p().addModule ("osc.basic", 120, 80);
    rig.p().addModule ("util.lfo", 500, 80);
    canvas.rebuildCards();
    ASSERT_EQ (canvas.cards.size(), 2u);
    EXPECT_EQ (canvas.cards.front()->moduleId, osc);
    EXPECT_EQ (canvas.cards.front()->getPosition(), juce::Point<int> (120, 80));
    EXPECT_FALSE (canvas.cards.front()->controls.empty());

    canvas.regionSelection = { osc };
    // The patch has no cables; the number is there just to show that selecting a module resets it,
    // together with the region.
    canvas.selectedCable = 3;
    canvas.selectModule (osc);
    EXPECT_EQ (canvas.selectedModule, osc);
    EXPECT_TRUE (canvas.regionSelection.empty());
    EXPECT_EQ (canvas.selectedCable, -1);
    canvas.rebuildCards();
    EXPECT_EQ (canvas.selectedModule, -1) << "new cards start with nothing selected";

    // A card's knob sets its module's parameter; refreshing reads it back.
    auto& card = *canvas.cards.front();
    for (auto& control : card.controls)
        if (control.param->id == "volume")
        {
            // Synchronous notification runs the slider's listeners before the call returns, so the
            // module can be read on the next line.
            control.slider->setValue (0.25, juce::sendNotificationSync);
            EXPECT_FLOAT_EQ (rig.p().findModule (osc)->module->getKnobValue ("volume"), 0.25f);
            // This goes to the processor and past the slider, which shows the new value after the
            // refresh. The tolerance covers the step from float to double.
            rig.p().setModuleParameter (osc, "volume", 0.6f);
            card.refreshControlsFromModule();
            EXPECT_NEAR (control.slider->getValue(), 0.6, 1.0e-6);
        }

    ModuleInfo wide;
    wide.params.push_back (ParamInfo ("a", "A", 0.0f, 1.0f, 0.0f));
    // A single parameter would need 46 + 20 = 66 pixels by the formula at the end of this test, so
    // the minimum of 250 applies.
    EXPECT_EQ (ModuleComponent::estimateWidth (wide, nullptr), 250);
    for (int i = 0; i < 6; ++i)
    {
        ParamInfo p ("p" + juce::String (i), "P", 0.0f, 1.0f, 0.0f);
        p.rowSpan = i == 0 ? 9 : 1; // clamped to 5
        wide.params.push_back (p);
    }
    // The spans add up to 11: 1 for the first parameter, 5 for the clamped one and 5 for the
    // remaining five. That gives 526 pixels, well above the minimum.
    EXPECT_EQ (ModuleComponent::estimateWidth (wide, nullptr), 46 * 11 + 20);
}

TEST (CanvasServices, TheModulationTableFollowsTheLinks)
{
    EditorRig rig (false, false);
    auto& p = rig.p();
    const int lfo = p.addModule ("util.lfo", 0, 0);
    const int macro = p.addModule ("util.macro", 0, 200);
    const int osc = p.addModule ("osc.basic", 300, 0);
    ASSERT_TRUE (p.addParamCable (lfo, "modOut", osc, "volume", 0.5f));

    ModulationTable table (p);
    table.setSize (188, 80);
    int changes = 0;
    table.onHeightChanged = [&changes] { ++changes; };
    table.refresh();
    // The signature lists the ends of each link and leaves out depth and polarity, which is why
    // changing those two later does not rebuild the rows.
    EXPECT_EQ (table.getSignature(), juce::String (lfo) + ".modOut>" + juce::String (osc) + ".volume;");
    ASSERT_EQ (table.getRows().size(), 1u);
    // The table starts 80 pixels high and resizes itself to its header and one row, telling its
    // owner once.
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (table.getHeight(), ModulationTable::headerHeight + ModulationTable::rowPitch);
    auto* row = table.getRows().front().get();
    EXPECT_EQ (row->sourceLabel.getText(), p.findModule (lfo)->info->name);
    EXPECT_EQ (row->outputLabel.getText(), "Mod Out");
    EXPECT_EQ (row->paramLabel.getText(), "Volume");
    // The slider shows percent, so a depth of 0.5 reads 50.
    EXPECT_EQ (row->depthSlider.getValue(), 50.0);

    // Depth and polarity alone keep the rows.
    p.setParamCableDepth (0, 0.125f);
    p.setParamCableBipolar (0, false);
    table.refresh();
    // Comparing addresses proves that the row was updated in place and not replaced by an equal
    // one.
    EXPECT_EQ (table.getRows().front().get(), row);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (row->depthSlider.getValue(), 13.0) << "12.5 rounds away from zero";
    EXPECT_FALSE (row->bipolarButton.getToggleState());

    // A source with absolute outputs locks the polarity.
    ASSERT_TRUE (p.addParamCable (macro, p.findModule (macro)->info->getOutputs().front()->id, osc, "fmRatio", 0.3f));
    table.refresh();
    ASSERT_EQ (table.getRows().size(), 2u);
    EXPECT_EQ (changes, 2);
    auto* locked = table.getRows()[1].get();
    EXPECT_TRUE (locked->absolute);
    EXPECT_FALSE (locked->bipolarButton.isEnabled());
    EXPECT_FALSE (locked->bipolarButton.getToggleState());
    // The alpha is stored in 8 bits, so 0.35 comes back as about 0.349; the tolerance is a little
    // more than one such step.
    EXPECT_NEAR (locked->bipolarButton.getAlpha(), 0.35f, 0.005f);

    // A link whose modules are gone shows question marks and its raw names.
    ParamCable ghost;
    // This link is never added to the processor. Its ids belong to no module, so there is no name
    // to look up for either end.
    ghost.fromModule = 999;
    ghost.fromSocket = "nowhere";
    ghost.toModule = 998;
    ghost.param = "nothing";
    row->updateFromLink (ghost);
    EXPECT_EQ (row->sourceLabel.getText(), "?");
    EXPECT_EQ (row->outputLabel.getText(), "nowhere");
    EXPECT_EQ (row->targetLabel.getText(), "?");
    EXPECT_EQ (row->paramLabel.getText(), "nothing");
}
