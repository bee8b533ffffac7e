// Lumaro's modulation in the editor: dragging a source onto a control,
// the knobs that stand for connections, aux links (a connection into
// another's amount) and the matrix rows that edit the same slots.

#include "GuiTestSupport.h"
#include "LumaroTestHost.h"
#include "hosted/lumaro/engine/ModulationConnection.h"
#include "hosted/lumaro/interface/frame/FullInterface.h"
#include "hosted/lumaro/interface/frame/SynthEditor.h"
#include "hosted/lumaro/interface/modulation/ModulationManager.h"
#include "hosted/lumaro/interface/modulation/ModulationMatrix.h"
#include "hosted/lumaro/interface/modulation/ModulationSections.h"
#include "hosted/lumaro/interface/sections/SynthesisInterface.h"
#include "hosted/lumaro/interface/widgets/PointerReturn.h"
#include "hosted/lumaro/interface/widgets/SourceNames.h"
#include "hosted/lumaro/interface/widgets/Skin.h"
#include "hosted/lumaro/plugin/SynthPlugin.h"


#include <gtest/gtest.h>

#include <cmath>

using namespace brvl_lumaro;
using brimvale::test::mouseEvent;

namespace
{
// A synth, one control, one source button and the overlay over both, with
// the matrix beside them: the part of the editor a drag touches.
struct ModulationBench : brimvale::test::LumaroTestHost
{
    ModulationBench() : LumaroTestHost (800, 600), controls ("controls"), button ("lfo_1"), cutoff ("filter_1_cutoff")
    {
        addAndMakeVisible (controls);
        controls.setBounds (getLocalBounds());
        controls.setSkinValues (skin, true);
        cutoff.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        controls.addSlider (&cutoff);
        cutoff.setBounds (300, 200, 60, 60);
        controls.addModulationButton (&button);
        controls.addAndMakeVisible (button);
        button.setBounds (40, 300, 120, 80);

        std::map<std::string, SynthSlider*> sliders { { "filter_1_cutoff", &cutoff } };
        auto& engine = plugin.getEngine();
        manager = std::make_unique<ModulationManager> (controls.getAllModulationButtons(), sliders,
                                                       engine.getMonoModulationOutputs(),
                                                       engine.getPolyModulationOutputs());
        controls.addSubSection (manager.get());
        manager->setBounds (getLocalBounds());
        matrix = std::make_unique<ModulationMatrix> (engine.getModulationSources(), engine.getMonoModulationOutputs());
        controls.addSubSection (matrix.get(), false);
        controls.addChildComponent (*matrix);
        matrix->setBounds (0, 0, 700, 500);
        controls.setSkinValues (skin, true);
        manager->reset();
    }
    ~ModulationBench() override
    {
        matrix.reset();
        manager.reset();
    }

    float control (const std::string& name) { return plugin.getControls().at (name)->getValue()[0]; }
    juce::MouseEvent at (juce::Point<int> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        return mouseEvent (*manager, p.toFloat(), p.toFloat(), mods);
    }
    // Presses the source, drags it out over `over` and lets go.
    void drag (juce::Point<int> over, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        manager->sourcePressed (&button);
        manager->dragOutStarted (&button, at (button.getBounds().getCentre()));
        manager->dragOutMoved (at (over, mods));
        manager->dragOutEnded();
    }
    // Connects a pair straight into a chosen slot, as a loaded preset does.
    void place (int slot, const std::string& source, const std::string& destination)
    {
        auto& connection = *plugin.getModulationBank()[(size_t) slot];
        connection.sourceName = source;
        connection.destinationName = destination;
        plugin.connectModulation (&connection);
    }

    // The bench's section stands in for the frame: it gives the display's
    // whole-pixel scale.
    struct Controls : SynthSection
    {
        using SynthSection::SynthSection;
        int getPixelScale() const override { return pixelScale; }
        int pixelScale = 1;
    };
    Controls controls;
    ModulationButton button;
    SynthSlider cutoff;
    std::unique_ptr<ModulationManager> manager;
    std::unique_ptr<ModulationMatrix> matrix;
};
} // namespace

TEST (LumaroModulation, DraggingASourceOntoAControlConnectsItInTheFirstFreeSlot)
{
    struct Case
    {
        double proportion;
        juce::ModifierKeys mods;
        float amount;
    };
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    // Up to the end of the range, or as far as the nearer end allows when
    // bipolar; never below a quarter.
    for (const Case& c : { Case { 0.3, left, 0.7f }, Case { 1.0, left, 0.25f }, Case { 0.8, left, 0.25f },
                           Case { 0.3, shift, 0.6f }, Case { 0.5, shift, 1.0f }, Case { 0.05, shift, 0.25f } })
    {
        ModulationBench bench;
        auto& synth = bench.plugin;
        // Slot 1 is taken already; the drag claims slot 2.
        bench.place (0, "env_2", "osc_1_level");
        bench.cutoff.setValue (bench.cutoff.proportionOfLengthToValue (c.proportion), juce::dontSendNotification);
        bench.drag (bench.cutoff.getBounds().getCentre(), c.mods);

        SCOPED_TRACE (c.proportion);
        ASSERT_EQ (synth.getConnectionIndex ("lfo_1", "filter_1_cutoff"), 1);
        EXPECT_NEAR (bench.control ("modulation_2_amount"), c.amount, 1e-4);
        EXPECT_EQ (bench.control ("modulation_2_bipolar"), c.mods.isShiftDown() ? 1.0f : 0.0f);
        EXPECT_FALSE (bench.manager->isDragging());

        // Its knob sits on the source button, at the bottom left of its area.
        ModulationAmountKnob* knob = bench.manager->getAmountKnob (1);
        EXPECT_TRUE (knob->isVisible());
        const auto onButton = bench.manager->getLocalArea (&bench.button, bench.button.getLocalBounds());
        EXPECT_TRUE (onButton.contains (knob->getBounds())) << knob->getBounds().toString();
        EXPECT_NEAR (knob->getValue(), c.amount, 1e-4);
        EXPECT_FALSE (bench.manager->getAmountKnob (0)->isVisible());

        // The matrix row of that slot shows the pair.
        bench.matrix->updateModulations();
        ModulationMatrixRow* row = bench.matrix->getRow (1);
        EXPECT_EQ (row->getSourceSelector().getSelectedName(), "lfo_1");
        EXPECT_EQ (row->getDestinationSelector().getSelectedName(), "filter_1_cutoff");
        EXPECT_TRUE (row->isConnected());
        EXPECT_EQ (bench.matrix->getNumShownRows(), 3);

        // "Remove" deletes it and frees the slot.
        knob->handleAmountMenuResult (ModulationAmountKnob::kRemove);
        EXPECT_EQ (synth.getConnection ("lfo_1", "filter_1_cutoff"), nullptr);
        EXPECT_TRUE (synth.getModulationBank()[1]->sourceName.empty());
        EXPECT_FALSE (knob->isVisible());
        EXPECT_NE (synth.getConnection ("env_2", "osc_1_level"), nullptr);
    }
}

// Connecting through the manager: a new pair takes the first free slot that
// is not its own amount and starts with a straight remap; connecting a pair
// that is there again claims nothing and leaves its shape; a value write
// reaches the slot's four controls and its three knobs.
TEST (LumaroModulation, TheManagerConnectsAPairOnceAndWritesItsValues)
{
    ModulationBench bench;
    auto& synth = bench.plugin;
    synth.valueChanged ("modulation_1_power", 0.5f);
    bench.manager->connectModulation ("lfo_1", "filter_1_cutoff");
    ASSERT_EQ (synth.getConnectionIndex ("lfo_1", "filter_1_cutoff"), 0);
    EXPECT_EQ (bench.control ("modulation_1_power"), 0.0f) << "a new connection's curve starts straight";
    // Its meter shows at once, though the frame's reset is held off while
    // the connection is being made.
    ModulationMeter* meter = bench.manager->getMeter ("filter_1_cutoff");
    ASSERT_NE (meter, nullptr);
    EXPECT_TRUE (meter->isVisible());

    synth.valueChanged ("modulation_1_power", 0.5f);
    bench.manager->connectModulation ("lfo_1", "filter_1_cutoff");
    EXPECT_EQ (synth.getNumActiveConnections(), 1);
    EXPECT_EQ (synth.getConnectionIndex ("lfo_1", "filter_1_cutoff"), 0);
    EXPECT_EQ (bench.control ("modulation_1_power"), 0.5f) << "an existing connection keeps its curve";

    // Slot 2 is free, but its own amount is the destination: slot 3 it is.
    bench.manager->connectModulation ("lfo_2", "modulation_2_amount");
    EXPECT_EQ (synth.getConnectionIndex ("lfo_2", "modulation_2_amount"), 2);

    bench.manager->setModulationValues ("lfo_1", "filter_1_cutoff", 0.4f, true, true, false);
    EXPECT_NEAR (bench.control ("modulation_1_amount"), 0.4f, 1e-6);
    EXPECT_EQ (bench.control ("modulation_1_bipolar"), 1.0f);
    EXPECT_EQ (bench.control ("modulation_1_stereo"), 1.0f);
    EXPECT_EQ (bench.control ("modulation_1_bypass"), 0.0f);
    for (ModulationAmountKnob* knob : { bench.manager->getAmountKnob (0), bench.manager->getHoverKnob (0),
                                        bench.manager->getSourceKnob (0) })
    {
        EXPECT_NEAR (knob->getValue(), 0.4, 1e-6);
        EXPECT_TRUE (knob->isBipolarFlag());
    }
    // A pair that is not connected writes nothing.
    bench.manager->setModulationValues ("lfo_3", "filter_1_cutoff", 0.9f, false, false, true);
    EXPECT_NEAR (bench.control ("modulation_1_amount"), 0.4f, 1e-6);
    EXPECT_EQ (bench.control ("modulation_1_bypass"), 0.0f);
}

TEST (LumaroModulation, ADragMovesItsTrialConnectionAndNeverTargetsWhatItHas)
{
    ModulationBench bench;
    auto& synth = bench.plugin;
    auto* manager = bench.manager.get();
    const auto over = bench.cutoff.getBounds().getCentre();
    manager->sourcePressed (&bench.button);
    manager->dragOutStarted (&bench.button, bench.at (bench.button.getBounds().getCentre()));
    ASSERT_TRUE (manager->isDragging());
    manager->dragOutMoved (bench.at (over));
    EXPECT_NE (synth.getConnection ("lfo_1", "filter_1_cutoff"), nullptr);
    // Leaving the control takes the trial back; coming back makes it again.
    manager->dragOutMoved (bench.at ({ 700, 550 }));
    EXPECT_EQ (synth.getConnection ("lfo_1", "filter_1_cutoff"), nullptr);
    EXPECT_EQ (synth.getNumActiveConnections(), 0);
    manager->dragOutMoved (bench.at (over));
    manager->dragOutEnded();
    EXPECT_EQ (synth.getNumActiveConnections(), 1);

    // A second drag over a control the source already modulates changes nothing.
    bench.drag (over);
    EXPECT_EQ (synth.getNumActiveConnections(), 1);

    // With every slot taken no drag starts.
    for (int slot = 1; slot < 64; ++slot)
        bench.place (slot, "env_2", "modulation_" + std::to_string (slot) + "_amount");
    manager->dragOutStarted (&bench.button, bench.at (bench.button.getBounds().getCentre()));
    EXPECT_FALSE (manager->isDragging());
}

TEST (LumaroModulation, CyclicAuxLinksLoadDrawAndRemoveInBoundedSteps)
{
    ModulationBench bench;
    auto& synth = bench.plugin;
    // A preset can hold slot 1 modulating slot 2's amount and slot 2
    // modulating slot 1's: a cycle of aux links.
    bench.place (0, "lfo_1", "modulation_2_amount");
    bench.place (1, "lfo_2", "modulation_1_amount");
    synth.getControls().at ("modulation_1_amount")->set (0.5f);
    synth.getControls().at ("modulation_2_amount")->set (0.75f);
    bench.manager->reset();
    EXPECT_EQ (bench.manager->getAuxTargets().size(), 2u);
    bench.manager->setModulationAmounts();
    for (int i = 0; i < 2; ++i)
        for (ModulationAmountKnob* knob : { bench.manager->getAmountKnob (i), bench.manager->getHoverKnob (i) })
            EXPECT_TRUE (std::isfinite (knob->getValue())) << i;
    bench.manager->setModulationAmount (0, 0.5f);
    EXPECT_TRUE (std::isfinite (bench.manager->getAmountKnob (1)->getValue()));
    // Turning a knob on the cycle writes a finite amount.
    bench.manager->getAmountKnob (0)->setValue (0.4, juce::sendNotificationSync);
    for (const char* name : { "modulation_1_amount", "modulation_2_amount" })
        EXPECT_TRUE (std::isfinite (bench.control (name))) << name;

    // Drawing the overlay over the cycle ends.
    juce::Image image (juce::Image::ARGB, 800, 600, true);
    juce::Graphics g (image);
    OpenGlWrapper wrapper (g);
    bench.manager->drawMeters (wrapper, true);
    bench.manager->renderOpenGlComponents (wrapper, true);

    // Saved and loaded as a preset into an open editor, it draws.
    const auto preset = synth.saveToJson();
    {
        SynthPlugin other;
        other.prepareToPlay (48000.0, 32);
        std::unique_ptr<SynthEditor> editor (dynamic_cast<SynthEditor*> (other.createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        editor->setSize (1400, 820);
        ASSERT_TRUE (other.loadStateJson (preset));
        EXPECT_EQ (other.getNumActiveConnections(), 2);
        editor->getFullInterface()->modulationChanged();
        juce::Image frame (juce::Image::ARGB, 1400, 820, true);
        juce::Graphics frameGraphics (frame);
        editor->getFullInterface()->renderFrame (frameGraphics);
    }

    bench.manager->removeRequested (bench.manager->getAmountKnob (0));
    EXPECT_EQ (synth.getNumActiveConnections(), 0);

    // A slot with names but no active connection stops the loop at once.
    synth.getModulationBank()[5]->sourceName = "lfo_3";
    synth.getModulationBank()[5]->destinationName = "filter_1_cutoff";
    bench.manager->removeRequested (bench.manager->getAmountKnob (5));
    EXPECT_EQ (synth.getModulationBank()[5]->sourceName, "lfo_3");
}

TEST (LumaroModulation, RemovingAnAuxGivesItsTargetTwiceItsAmountBack)
{
    ModulationBench bench;
    auto& synth = bench.plugin;
    bench.place (0, "env_2", "filter_1_cutoff");
    synth.getControls().at ("modulation_1_amount")->set (0.6f);
    bench.manager->reset();
    // Dropping lfo_1 onto slot 1's knob makes an aux with half the depth.
    ModulationAmountKnob* knob = bench.manager->getAmountKnob (0);
    bench.manager->sourcePressed (&bench.button);
    // The knob as it shows on a button of env_2.
    knob->setBounds (500, 100, 24, 24);
    knob->setVisible (true);
    knob->setValue (0.6, juce::dontSendNotification);
    bench.manager->dragOutStarted (&bench.button, bench.at (bench.button.getBounds().getCentre()));
    bench.manager->dragOutMoved (bench.at ({ 512, 112 }));
    bench.manager->dragOutEnded();
    const int a = synth.getConnectionIndex ("lfo_1", "modulation_1_amount");
    ASSERT_EQ (a, 1);
    EXPECT_NEAR (bench.control ("modulation_2_amount"), 0.3f, 1e-5);
    EXPECT_EQ (bench.control ("modulation_1_amount"), 0.0f);
    EXPECT_EQ (bench.manager->getAmountKnob (0)->getName(), "modulation_2_amount");

    // Turning the knob of slot 1 edits the aux at half the value per link.
    bench.manager->getAmountKnob (0)->setValue (0.8, juce::sendNotificationSync);
    EXPECT_NEAR (bench.control ("modulation_2_amount"), 0.4f, 1e-5);

    bench.manager->disconnectModulation ("lfo_1", "modulation_1_amount");
    EXPECT_NEAR (bench.control ("modulation_1_amount"), 0.8f, 1e-5);
    EXPECT_EQ (bench.manager->getAmountKnob (0)->getName(), "modulation_1_amount");
    EXPECT_TRUE (bench.manager->getAuxTargets().empty());
}

// The source button's menu removes through the manager, so an aux let go
// there also gives its target twice its amount back.
TEST (LumaroModulation, TheSourceMenuRemovesThroughTheManager)
{
    ModulationBench bench;
    bench.place (0, "env_2", "filter_1_cutoff");
    bench.place (1, "lfo_1", "modulation_1_amount");
    bench.plugin.getControls().at ("modulation_1_amount")->set (0.0f);
    bench.plugin.getControls().at ("modulation_2_amount")->set (0.35f);
    bench.manager->reset();
    ASSERT_EQ (bench.manager->getAuxTargets().count (1), 1u);
    ASSERT_EQ (bench.button.createDisconnectMenu().size(), 2);
    bench.button.disconnectByMenuId (2);
    EXPECT_EQ (bench.plugin.getConnection ("lfo_1", "modulation_1_amount"), nullptr);
    EXPECT_NEAR (bench.control ("modulation_1_amount"), 0.7f, 1e-5);
    EXPECT_EQ (bench.manager->getAmountKnob (0)->getName(), "modulation_1_amount");
    EXPECT_TRUE (bench.manager->getAuxTargets().empty());
    EXPECT_NE (bench.plugin.getConnection ("env_2", "filter_1_cutoff"), nullptr);
}

TEST (LumaroModulation, KnobMenuFlagsKeepTheAmountAndGreyWhileBypassed)
{
    ModulationBench bench;
    auto& synth = bench.plugin;
    bench.place (0, "lfo_1", "filter_1_cutoff");
    synth.getControls().at ("modulation_1_amount")->set (0.42f);
    bench.manager->reset();
    ModulationAmountKnob* knob = bench.manager->getAmountKnob (0);
    const PopupItems menu = knob->createAmountMenu();
    ASSERT_GE (menu.size(), 6);
    EXPECT_EQ (menu.items[0].name, "Remove");
    EXPECT_EQ (menu.items[1].name, "Bypass");
    EXPECT_EQ (menu.items[4].id, -1);
    EXPECT_EQ (menu.items.back().name, "Enter Value");

    knob->handleAmountMenuResult (ModulationAmountKnob::kToggleBypass);
    knob->handleAmountMenuResult (ModulationAmountKnob::kToggleStereo);
    knob->handleAmountMenuResult (ModulationAmountKnob::kToggleBipolar);
    EXPECT_EQ (bench.control ("modulation_1_bypass"), 1.0f);
    EXPECT_EQ (bench.control ("modulation_1_stereo"), 1.0f);
    EXPECT_EQ (bench.control ("modulation_1_bipolar"), 1.0f);
    EXPECT_NEAR (bench.control ("modulation_1_amount"), 0.42f, 1e-6);
    EXPECT_EQ (knob->createAmountMenu().items[1].name, "Unbypass");
    EXPECT_EQ (knob->colourForSelected().getSaturation(), 0.0f);

    // A double click removes the connection.
    bench.manager->doubleClick (knob);
    EXPECT_EQ (synth.getNumActiveConnections(), 0);
}

// A middle press on an amount knob flips the connection's bypass and then
// goes on as an ordinary press: the drag that follows moves the amount.
TEST (LumaroModulation, AMiddlePressFlipsTheBypassAndStillDragsTheAmount)
{
    ModulationBench bench;
    bench.place (0, "lfo_1", "filter_1_cutoff");
    bench.plugin.getControls().at ("modulation_1_amount")->set (0.2f);
    bench.manager->reset();
    ModulationAmountKnob* knob = bench.manager->getAmountKnob (0);
    ASSERT_NE (knob, nullptr);
    knob->setSize (std::max (knob->getWidth(), 20), std::max (knob->getHeight(), 20));
    const juce::ModifierKeys middle (juce::ModifierKeys::middleButtonModifier);
    const juce::Point<float> at (10.0f, 10.0f);
    for (const bool bypassed : { true, false })
    {
        SCOPED_TRACE (bypassed ? "first press" : "second press");
        const float before = bench.control ("modulation_1_amount");
        knob->mouseDown (mouseEvent (*knob, at, at, middle));
        EXPECT_EQ (bench.control ("modulation_1_bypass"), bypassed ? 1.0f : 0.0f);
        EXPECT_EQ (knob->colourForSelected().getSaturation() == 0.0f, bypassed);
        knob->mouseDrag (mouseEvent (*knob, at.translated (0.0f, -30.0f), at, middle,
                                     juce::MouseInputSource::defaultPressure, true));
        knob->mouseUp (mouseEvent (*knob, at.translated (0.0f, -30.0f), at, {}));
        brimvale::test::drainMessages();
        EXPECT_GT (bench.control ("modulation_1_amount"), before) << "the drag moved the amount";
    }
}

TEST (LumaroModulation, MatrixRowsMayRepeatAPairButNeverModulateTheirOwnAmount)
{
    ModulationBench bench;
    auto& synth = bench.plugin;
    bench.matrix->setVisible (true);
    bench.place (0, "lfo_1", "filter_1_cutoff");
    bench.matrix->updateModulations();
    const auto& sources = bench.matrix->getSourceNames();
    const auto& destinations = bench.matrix->getDestinationNames();
    auto indexOf = [] (const std::vector<juce::String>& names, const juce::String& name) {
        return (double) (std::find (names.begin(), names.end(), name) - names.begin());
    };
    ASSERT_EQ (sources.front(), "-");
    ModulationMatrixRow& row = *bench.matrix->getRow (2);
    auto choose = [&] (const juce::String& source, const juce::String& destination) {
        row.getSourceSelector().setValue (indexOf (sources, source), juce::sendNotificationSync);
        row.getDestinationSelector().setValue (indexOf (destinations, destination), juce::sendNotificationSync);
    };

    // The pair slot 1 holds connects a second time in the row's own slot;
    // the first slot keeps it, and "-" takes the second one away again.
    choose ("lfo_1", "filter_1_cutoff");
    EXPECT_EQ (synth.getNumActiveConnections(), 2);
    EXPECT_TRUE (row.isConnected());
    EXPECT_EQ (synth.getModulationBank()[2]->sourceName, "lfo_1");
    EXPECT_EQ (synth.getModulationBank()[2]->destinationName, "filter_1_cutoff");
    EXPECT_EQ (synth.getConnectionIndex ("lfo_1", "filter_1_cutoff"), 0);
    EXPECT_EQ (synth.getNumModulations ("filter_1_cutoff"), 2);
    row.getSourceSelector().setValue (0.0, juce::sendNotificationSync);
    EXPECT_EQ (synth.getNumActiveConnections(), 1);
    EXPECT_EQ (synth.getConnectionIndex ("lfo_1", "filter_1_cutoff"), 0);

    // A slot never modulates its own amount.
    ASSERT_LT (indexOf (destinations, "modulation_3_amount"), (double) destinations.size());
    choose ("lfo_2", "modulation_3_amount");
    EXPECT_EQ (synth.getConnection ("lfo_2", "modulation_3_amount"), nullptr);
    // The synth refuses that pair, so the row keeps showing the connection
    // it had, which still plays: it never shows a pair the synth lacks.
    EXPECT_EQ (row.getDestinationSelector().getValue(), indexOf (destinations, "filter_1_cutoff"));
    EXPECT_EQ (synth.getConnectionIndex ("lfo_2", "filter_1_cutoff"), 2);

    // A new pair connects in the row's own slot; changing its source
    // replaces it; "-" disconnects it.
    choose ("lfo_2", "filter_1_cutoff");
    EXPECT_EQ (synth.getConnectionIndex ("lfo_2", "filter_1_cutoff"), 2);
    row.getSourceSelector().setValue (indexOf (sources, "lfo_3"), juce::sendNotificationSync);
    EXPECT_EQ (synth.getConnection ("lfo_2", "filter_1_cutoff"), nullptr);
    EXPECT_EQ (synth.getConnectionIndex ("lfo_3", "filter_1_cutoff"), 2);
    row.getSourceSelector().setValue (0.0, juce::sendNotificationSync);
    EXPECT_EQ (synth.getConnection ("lfo_3", "filter_1_cutoff"), nullptr);

    // Names the list lacks show "-"; the bypass button shows the state.
    row.getSourceSelector().setValueFromName ("no_such_source");
    EXPECT_EQ (row.getSourceSelector().getValue(), 0.0);
    EXPECT_EQ (row.getSourceSelector().getTextFromValue (1e9), "-");
    EXPECT_EQ (formatModulationSourceName ("macro_control_1"), "Macro 1");
    EXPECT_EQ (formatModulationSourceName ("aftertouch"), "After Touch");
}

// An amount reads in the destination's own units when its scale is linear
// (the amount times the destination's range), doubled per aux link on the
// knobs; any other scale, or no destination, shows the bare amount.
TEST (LumaroModulation, AmountsReadInTheirDestinationsRange)
{
    ModulationBench bench;
    bench.matrix->setVisible (true);
    bench.place (0, "lfo_1", "distortion_drive");    // linear, -30 to 30 dB
    bench.place (1, "lfo_2", "delay_frequency");     // exponential
    bench.place (2, "lfo_3", "modulation_1_amount"); // slot 1's amount: an aux of slot 0
    bench.manager->reset();
    bench.manager->setModulationAmounts();
    bench.matrix->updateModulations();
    const struct
    {
        int slot;
        double knob, row; // what an amount of 0.5 reads as
    } cases[] = { { 0, 30.0, 30.0 }, { 1, 0.5, 0.5 }, { 2, 60.0, 1.0 }, { 5, 0.5, 0.5 } };
    for (const auto& c : cases)
    {
        for (SynthSlider* knob : { (SynthSlider*) bench.manager->getAmountKnob (c.slot),
                                   (SynthSlider*) bench.manager->getHoverKnob (c.slot),
                                   (SynthSlider*) bench.manager->getSourceKnob (c.slot) })
            EXPECT_NEAR (knob->getAdjustedValue (0.5), c.knob, 1e-4) << "knob of slot " << c.slot;
        EXPECT_NEAR (bench.matrix->getRow (c.slot)->getAmountSlider().getAdjustedValue (0.5), c.row, 1e-4)
            << "row " << c.slot;
    }
}

// Only a control the engine reads modulation for is a target: it gets a
// drop target and a meter, and its meter shows while a connection feeds it.
TEST (LumaroModulation, OnlyControlsWithAModulationReadoutGetATargetAndAMeter)
{
    ModulationBench bench;
    auto& engine = bench.plugin.getEngine();
    ASSERT_EQ (engine.getMonoModulationOutputs().count ("voice_priority"), 0u);
    SynthSlider priority ("voice_priority");
    bench.controls.addSlider (&priority);
    priority.setBounds (400, 200, 60, 60);
    std::map<std::string, SynthSlider*> sliders { { "filter_1_cutoff", &bench.cutoff }, { "voice_priority", &priority } };
    ModulationManager manager (bench.controls.getAllModulationButtons(), sliders, engine.getMonoModulationOutputs(),
                               engine.getPolyModulationOutputs());
    bench.controls.addSubSection (&manager);
    manager.setBounds (bench.getLocalBounds());
    EXPECT_NE (manager.getDestination ("filter_1_cutoff"), nullptr);
    EXPECT_EQ (manager.getDestination ("voice_priority"), nullptr);
    ASSERT_NE (manager.getMeter ("filter_1_cutoff"), nullptr);
    EXPECT_EQ (manager.getMeter ("voice_priority"), nullptr);

    manager.reset();
    EXPECT_FALSE (manager.getMeter ("filter_1_cutoff")->isVisible());
    bench.place (0, "lfo_1", "filter_1_cutoff");
    manager.reset();
    EXPECT_TRUE (manager.getMeter ("filter_1_cutoff")->isVisible());
    EXPECT_TRUE (manager.getMeter ("filter_1_cutoff")->isModulated());
    bench.plugin.disconnectModulation ("lfo_1", "filter_1_cutoff");
    manager.reset();
    EXPECT_FALSE (manager.getMeter ("filter_1_cutoff")->isVisible());
    bench.controls.removeSubSection (&manager);
    bench.controls.removeChildComponent (&manager);
}

TEST (LumaroModulation, MeterReadoutsFollowConnectedSlotsOnly)
{
    ModulationBench bench;
    auto& readouts = bench.matrix->getReadouts();
    readouts.setBounds (0, 0, 200, 100);
    readouts.setMeterBounds (0, { 100, 20, 50, 2 });
    readouts.setMeterBounds (1, { 100, 40, 50, 2 });
    readouts.setConnected (0, true);
    readouts.updateBars (0);
    // The engine's output of an idle connection reads 0: a bar of no
    // length at the middle of the box; the unconnected slot draws nothing.
    EXPECT_FLOAT_EQ (readouts.getX (0, 0), 2.0f * 125.0f / 200.0f - 1.0f);
    EXPECT_FLOAT_EQ (readouts.getX (0, 1), 2.0f * 125.0f / 200.0f - 1.0f);
    EXPECT_FLOAT_EQ (readouts.getY (0, 0), 1.0f - 2.0f * 22.0f / 100.0f);
    EXPECT_EQ (readouts.getX (1, 0), 0.0f);
    EXPECT_EQ (readouts.getX (1, 1), 0.0f);
    // Scrolling moves the bars with the rows.
    readouts.setScrollOffset (10);
    readouts.updateBars (0);
    EXPECT_FLOAT_EQ (readouts.getY (0, 0), 1.0f - 2.0f * 12.0f / 100.0f);
}

// A live connection's bar runs from the middle of its box towards the end
// its value gives: -1 the left edge, +1 the right, beyond them held at the
// edge; each stereo channel reads its own value, the no-value marker reads 0.
TEST (LumaroModulation, MeterReadoutsGrowWithTheConnectionsValue)
{
    ModulationBench bench;
    auto& readouts = bench.matrix->getReadouts();
    readouts.setBounds (0, 0, 200, 100);
    auto* probe = const_cast<brvl_lumaro::rozoz::StatusProbe*> (
        bench.plugin.getEngine().getStatusOutput ("modulation_amount_3"));
    ASSERT_NE (probe, nullptr);
    readouts.setMeterBounds (2, { 100, 40, 50, 2 });
    readouts.setConnected (2, true);
    const float left = 2.0f * 100.0f / 200.0f - 1.0f, right = 2.0f * 150.0f / 200.0f - 1.0f;
    const float centre = 0.5f * (left + right);
    struct Case
    {
        float leftValue, rightValue, leftFraction, rightFraction;
    };
    for (const auto c : { Case { 0.5f, -0.5f, 0.75f, 0.25f }, Case { -1.0f, 1.0f, 0.0f, 1.0f },
                          Case { -3.0f, 7.0f, 0.0f, 1.0f }, Case { -2147483648.0f, 0.2f, 0.5f, 0.6f } })
    {
        probe->store (brvl_lumaro::rozoz::poly_float (c.leftValue, c.rightValue, 0.0f, 0.0f));
        for (int channel : { 0, 1 })
        {
            SCOPED_TRACE (std::to_string (c.leftValue) + " / " + std::to_string (c.rightValue) + ", channel "
                          + std::to_string (channel));
            readouts.updateBars (channel);
            const float fraction = channel == 0 ? c.leftFraction : c.rightFraction;
            EXPECT_FLOAT_EQ (readouts.getX (2, 0), centre);
            EXPECT_NEAR (readouts.getX (2, 1), left + fraction * (right - left), 1.0e-6f);
            EXPECT_FLOAT_EQ (readouts.getY (2, 0), 1.0f - 2.0f * 42.0f / 100.0f);
            EXPECT_FLOAT_EQ (readouts.getY (2, 1), readouts.getY (2, 0));
        }
    }
    // Not connected: nothing, whatever the output holds.
    readouts.setConnected (2, false);
    readouts.updateBars (0);
    EXPECT_EQ (readouts.getX (2, 1), 0.0f);
}

TEST (LumaroModulation, TheSourceColumnSwitchesPanelsAndShowsSourcesInUsePlusOne)
{
    SynthPlugin plugin;
    plugin.prepareToPlay (48000.0, 32);
    std::unique_ptr<SynthEditor> editor (dynamic_cast<SynthEditor*> (plugin.createEditorIfNeeded()));
    ASSERT_NE (editor, nullptr);
    editor->setSize (1400, 820);
    ModulationInterface& column = *editor->getFullInterface()->getModulationInterface();
    ModulationTabSelector& lfoTabs = *column.getLfoTabs();
    EXPECT_TRUE (column.getLfo (0)->isVisible());
    column.tabSourceSelected (&lfoTabs, 2);
    EXPECT_FALSE (column.getLfo (0)->isVisible());
    EXPECT_TRUE (column.getLfo (2)->isVisible());
    // Envelope tabs are not touched by the LFO choice.
    EXPECT_TRUE (column.getEnvelope (0)->isVisible());

    EXPECT_EQ (lfoTabs.countButtonsToShow(), 4);
    editor->connectModulation ("lfo_6", "filter_1_cutoff");
    EXPECT_EQ (lfoTabs.countButtonsToShow(), 7);
    editor->connectModulation ("lfo_8", "filter_1_cutoff");
    EXPECT_EQ (lfoTabs.countButtonsToShow(), 8);

    // The sources of the column reach the overlay: the first LFO's tab
    // is a source the manager knows.
    ModulationManager* manager = nullptr;
    for (auto* section : editor->getFullInterface()->getSubSections())
        if (auto* m = dynamic_cast<ModulationManager*> (section))
            manager = m;
    ASSERT_NE (manager, nullptr);
    manager->sourcePressed (lfoTabs.getButton (0));
    EXPECT_EQ (manager->getCurrentSource(), lfoTabs.getButton (0));
}

// The source column's three groups: with P the padding, B the button width
// and c = H - 2P, the envelopes take d = 3c / 9 from the top, the LFOs e =
// 4c / 9 below a padding, the random sources the rest, with four button
// widths at the right left to the key sources.
TEST (LumaroModulation, TheSourceColumnSplitsItsHeightThreeFourAndTheRest)
{
    SynthPlugin plugin;
    plugin.prepareToPlay (48000.0, 32);
    std::unique_ptr<SynthEditor> editor (dynamic_cast<SynthEditor*> (plugin.createEditorIfNeeded()));
    ASSERT_NE (editor, nullptr);
    for (const auto [w, h] : { std::pair { 1400, 820 }, std::pair { 1000, 700 } })
    {
        editor->setSize (w, h);
        ModulationInterface& column = *editor->getFullInterface()->getModulationInterface();
        const int P = (int) column.getPadding(), B = (int) column.findValue (Skin::kModulationButtonWidth);
        const int W = column.getWidth(), H = column.getHeight();
        ASSERT_GT (H, 0);
        const int c = H - 2 * P;
        const int d = (int) (3.0f * (float) c / 9.0f), e = (int) (4.0f * (float) c / 9.0f);
        const int y3 = d + e + 2 * P, h3 = H - y3, x4 = W - 4 * B;
        EXPECT_EQ (column.getEnvelopeTabs()->getBounds(), juce::Rectangle<int> (0, 0, B, d)) << w;
        EXPECT_EQ (column.getLfoTabs()->getBounds(), juce::Rectangle<int> (0, P + d, B, e)) << w;
        for (int i = 0; i < ModulationInterface::kNumEnvelopes; ++i)
            EXPECT_EQ (column.getEnvelope (i)->getBounds(), juce::Rectangle<int> (B, 0, W - B, d)) << w << " " << i;
        for (int i = 0; i < ModulationInterface::kNumLfos; ++i)
            EXPECT_EQ (column.getLfo (i)->getBounds(), juce::Rectangle<int> (B, P + d, W - B, e)) << w << " " << i;
        for (int i = 0; i < ModulationInterface::kNumRandoms; ++i)
            EXPECT_EQ (column.getRandom (i)->getBounds(), juce::Rectangle<int> (B, y3, x4 - B - P, h3)) << w << " " << i;
    }
}

TEST (LumaroModulation, AmountKnobsDrawWithAnimationOff)
{
    ModulationBench bench;
    bench.cutoff.setValue (bench.cutoff.proportionOfLengthToValue (0.3), juce::dontSendNotification);
    bench.drag (bench.cutoff.getBounds().getCentre());
    ModulationAmountKnob* knob = bench.manager->getAmountKnob (0);
    ASSERT_TRUE (knob->isVisible());
    for (bool animate : { true, false })
    {
        juce::Image image (juce::Image::ARGB, 800, 600, true);
        {
            juce::Graphics g (image);
            OpenGlWrapper wrapper (g);
            bench.manager->drawMeters (wrapper, animate);
            bench.manager->renderOpenGlComponents (wrapper, animate);
        }
        int drawn = 0;
        const auto area = knob->getBounds();
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                drawn += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        EXPECT_GT (drawn, area.getWidth()) << animate;
    }
}

TEST (LumaroModulation, MatrixHeaderClicksSortConnectedRowsFirst)
{
    ModulationBench bench;
    auto& matrix = *bench.matrix;
    matrix.setVisible (true);
    bench.place (5, "lfo_1", "filter_1_cutoff");
    bench.place (1, "lfo_2", "filter_1_cutoff");
    bench.place (9, "lfo_3", "filter_1_cutoff");
    bench.plugin.getControls().at ("modulation_6_amount")->set (0.9f);
    bench.plugin.getControls().at ("modulation_2_amount")->set (0.1f);
    bench.plugin.getControls().at ("modulation_10_amount")->set (0.5f);
    matrix.updateModulations();

    const auto topRows = [&] {
        const auto& order = matrix.getRowOrder();
        return std::vector<int> (order.begin(), order.begin() + 4);
    };
    const auto clickAt = [&] (int column, int y) {
        int x = 0;
        while (x < matrix.getWidth() && matrix.columnAt (x) != column)
            ++x;
        ASSERT_LT (x, matrix.getWidth()) << column;
        const auto p = juce::Point<float> ((float) x + 1.0f, (float) y);
        matrix.mouseDown (mouseEvent (matrix, p, p, juce::ModifierKeys::leftButtonModifier));
    };
    // Connected slots first in slot order, then one empty row.
    EXPECT_EQ (topRows(), (std::vector<int> { 1, 5, 9, 0 }));
    EXPECT_EQ (matrix.getNumShownRows(), 4);
    EXPECT_LT (matrix.getRow (1)->getY(), matrix.getRow (5)->getY());
    EXPECT_FALSE (matrix.getRow (0)->isConnected());
    EXPECT_TRUE (matrix.getRow (0)->isVisible());
    EXPECT_FALSE (matrix.getRow (2)->isVisible());

    struct Click
    {
        int column;
        bool ascending;
        std::vector<int> top;
    };
    for (const Click c : { Click { 5, true, { 1, 9, 5, 0 } }, Click { 5, false, { 5, 9, 1, 0 } },
                           Click { 1, true, { 5, 1, 9, 0 } }, Click { 0, true, { 1, 5, 9, 0 } } })
    {
        clickAt (c.column, 2);
        EXPECT_EQ (matrix.getSortColumn(), c.column);
        EXPECT_EQ (matrix.isSortAscending(), c.ascending) << c.column;
        EXPECT_EQ (topRows(), c.top) << c.column;
    }
    // A click below the header sorts nothing.
    clickAt (5, (int) matrix.findValue (Skin::kTitleWidth) + 5);
    EXPECT_EQ (matrix.getSortColumn(), 0);
    EXPECT_EQ (topRows(), (std::vector<int> { 1, 5, 9, 0 }));
}

// Each header click sorts the rows in the order they are shown, keeping it
// among equal values: rows that tie on the new column stay in the order the
// last click gave them.
TEST (LumaroModulation, AHeaderClickKeepsTheLastOrderAmongEqualValues)
{
    ModulationBench bench;
    auto& matrix = *bench.matrix;
    matrix.setVisible (true);
    bench.place (1, "lfo_1", "filter_1_cutoff");
    bench.place (5, "lfo_2", "filter_1_cutoff");
    bench.place (9, "lfo_3", "filter_1_cutoff");
    bench.plugin.getControls().at ("modulation_2_amount")->set (0.9f);
    bench.plugin.getControls().at ("modulation_6_amount")->set (0.1f);
    bench.plugin.getControls().at ("modulation_10_amount")->set (0.5f);
    matrix.updateModulations();

    const auto topRows = [&] {
        const auto& order = matrix.getRowOrder();
        return std::vector<int> (order.begin(), order.begin() + 4);
    };
    const auto clickAt = [&] (int column) {
        int x = 0;
        while (x < matrix.getWidth() && matrix.columnAt (x) != column)
            ++x;
        ASSERT_LT (x, matrix.getWidth()) << column;
        const auto p = juce::Point<float> ((float) x + 1.0f, 2.0f);
        matrix.mouseDown (mouseEvent (matrix, p, p, juce::ModifierKeys::leftButtonModifier));
    };
    clickAt (5); // AMOUNT, ascending
    ASSERT_EQ (topRows(), (std::vector<int> { 5, 9, 1, 0 }));
    for (const int column : { 2, 3 }) // BIPOLAR, STEREO: every row off
    {
        clickAt (column);
        EXPECT_EQ (topRows(), (std::vector<int> { 5, 9, 1, 0 })) << column;
    }
    // A change of routing sorts again on the same column and keeps the order.
    matrix.updateModulations();
    EXPECT_EQ (topRows(), (std::vector<int> { 5, 9, 1, 0 }));
}

// On a display of two or three pixels per point the rows' picture holds as
// many pixels per point: it is the rows painted at that scale, which the
// render pass lays pixel for pixel over the viewport.
TEST (LumaroModulation, MatrixRowsArePicturedAtTheDisplaysPixelScale)
{
    for (int scale : { 1, 2, 3 })
    {
        SCOPED_TRACE (scale);
        ModulationBench bench;
        bench.controls.pixelScale = scale;
        bench.place (0, "lfo_1", "filter_1_cutoff");
        bench.place (1, "lfo_2", "osc_1_level");
        bench.matrix->setVisible (true);
        bench.matrix->updateModulations();
        ModulationMatrix& matrix = *bench.matrix;
        juce::Image shown (juce::Image::ARGB, matrix.getWidth() * scale, matrix.getHeight() * scale, true);
        {
            juce::Graphics g (shown);
            g.addTransform (juce::AffineTransform::scale ((float) scale));
            matrix.paintBackground (g);
            OpenGlWrapper wrapper (g, (float) scale);
            matrix.renderOpenGlComponents (wrapper, false);
            wrapper.restoreViewPort();
        }
        const juce::Image& picture = matrix.getRowImage().getDrawnImage();
        ASSERT_TRUE (picture.isValid());
        EXPECT_EQ (picture.getWidth(), matrix.getViewportBounds().getWidth() * scale);
        EXPECT_GE (picture.getHeight(), matrix.getViewportBounds().getHeight() * scale);

        // Each row's part of it is that row painted straight at the scale
        // (within a step of the edges' smoothing).
        for (int p : { 0, 1 })
        {
            ModulationMatrixRow& row = *matrix.getRow (matrix.getRowOrder()[(size_t) p]);
            juce::Image direct (juce::Image::ARGB, row.getWidth() * scale, row.getHeight() * scale, true);
            {
                juce::Graphics g (direct);
                g.addTransform (juce::AffineTransform::scale ((float) scale));
                row.paintBackground (g);
            }
            int differing = 0;
            for (int y = 0; y < direct.getHeight(); ++y)
                for (int x = 0; x < direct.getWidth(); ++x)
                {
                    const juce::Colour a = picture.getPixelAt (row.getX() * scale + x, row.getY() * scale + y);
                    const juce::Colour b = direct.getPixelAt (x, y);
                    differing += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                                     + std::abs (a.getBlue() - b.getBlue()) + std::abs (a.getAlpha() - b.getAlpha())
                                 > 4;
                }
            EXPECT_EQ (differing, 0) << "row position " << p;
        }
    }
}

TEST (LumaroModulation, MatrixRowsPastTwelveDrawFromTheirOwnPictureInsideTheViewport)
{
    const char* const sources[] = { "lfo_1", "lfo_2", "lfo_3", "lfo_4" };
    const char* const destinations[] = { "filter_1_cutoff", "filter_1_resonance", "osc_1_level", "osc_2_level",
                                         "osc_3_level" };
    auto connect = [&] (ModulationBench& bench, int count) {
        for (int i = 0; i < count; ++i)
        {
            bench.place (i, sources[i % 4], destinations[i / 4]);
            ASSERT_EQ (bench.plugin.getConnectionIndex (sources[i % 4], destinations[i / 4]), i);
        }
        bench.matrix->setVisible (true);
        bench.matrix->updateModulations();
    };
    auto draw = [] (ModulationMatrix& matrix) {
        juce::Image image (juce::Image::ARGB, matrix.getWidth(), matrix.getHeight(), true);
        juce::Graphics g (image);
        matrix.paintBackground (g);
        OpenGlWrapper wrapper (g);
        matrix.renderOpenGlComponents (wrapper, false);
        wrapper.restoreViewPort();
        return image;
    };

    ModulationBench full, single;
    connect (full, 20);
    connect (single, 1);
    ModulationMatrix& matrix = *full.matrix;
    ASSERT_EQ (matrix.getNumShownRows(), 21);
    const juce::Rectangle<int> view = matrix.getViewportBounds();
    const juce::Colour box = matrix.findColour (Skin::kTextComponentBackground, true);
    ASSERT_NE (box, matrix.findColour (Skin::kBody, true));

    // Inside the viewport every connected row whose source box lies there in
    // full shows that box; a row drawn from a stale or unscrolled picture would not.
    auto checkRows = [&] (const juce::Image& image, int expectedFirst) {
        int firstShown = -1, shown = 0;
        for (int p = 0; p < matrix.getNumShownRows(); ++p)
        {
            ModulationMatrixRow& row = *matrix.getRow (matrix.getRowOrder()[(size_t) p]);
            auto& selector = row.getSourceSelector();
            const auto area = matrix.getLocalArea (&selector, selector.getLocalBounds()).reduced (4, 3);
            if (! view.contains (area))
                continue;
            firstShown = firstShown < 0 ? p : firstShown;
            ++shown;
            // The empty row is dimmed by its overlay.
            if (! row.isConnected())
                continue;
            int matching = 0;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    matching += image.getPixelAt (x, y) == box ? 1 : 0;
            EXPECT_GT (matching, area.getWidth() * area.getHeight() / 2) << "row position " << p;
        }
        EXPECT_EQ (firstShown, expectedFirst);
        EXPECT_GE (shown, 11);
    };

    // Scrolled part way and then to the end: rows 10 to 21 (the last one the
    // empty row) fill the twelve visible places.
    const int step = (int) (34.0f * matrix.getSizeRatio()) + 1;
    const int redraws = matrix.getRowImageRedraws();
    matrix.getViewport().setViewPosition (0, step / 2);
    checkRows (draw (matrix), 1);
    const int end = matrix.getViewport().getViewedComponent()->getHeight() - view.getHeight();
    ASSERT_GT (end, 0);
    matrix.getViewport().setViewPosition (0, end);
    EXPECT_EQ (matrix.getViewport().getViewPositionY(), end);
    const juce::Image image = draw (matrix);
    checkRows (image, 9);
    // Scrolling only moves the picture.
    EXPECT_EQ (matrix.getRowImageRedraws(), redraws + 2);

    // Outside the viewport the page looks exactly like a page with one
    // connection: no row paints over the header or the remap pane.
    const juce::Image reference = draw (*single.matrix);
    int outside = 0, differing = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (! view.contains (x, y))
            {
                ++outside;
                differing += image.getPixelAt (x, y) != reference.getPixelAt (x, y) ? 1 : 0;
            }
    EXPECT_GT (outside, 0);
    EXPECT_EQ (differing, 0);
}

namespace
{
// The editor on its matrix page with twenty connections (slots 1 to 20) and
// a twenty-first, in slot 21, that modulates slot 15's amount.
struct MatrixEditor
{
    MatrixEditor()
    {
        plugin.prepareToPlay (48000.0, 32);
        editor.reset (dynamic_cast<SynthEditor*> (plugin.createEditorIfNeeded()));
        editor->setSize (1400, 820);
        frame().tabSelected (2);
        const char* const sources[] = { "lfo_1", "lfo_2", "lfo_3", "lfo_4" };
        const char* const destinations[] = { "filter_1_cutoff", "filter_1_resonance", "osc_1_level", "osc_2_level",
                                             "osc_3_level" };
        for (int i = 0; i < 20; ++i)
            place (i, sources[i % 4], destinations[i / 4]);
        place (20, "macro_control_1", "modulation_15_amount");
        frame().modulationChanged();
        brimvale::test::drainMessages();
    }
    ~MatrixEditor() { editor.reset(); }

    void place (int slot, const std::string& source, const std::string& destination)
    {
        auto& connection = *plugin.getModulationBank()[(size_t) slot];
        connection.sourceName = source;
        connection.destinationName = destination;
        plugin.connectModulation (&connection);
    }
    FullInterface& frame() { return *editor->getFullInterface(); }
    ModulationMatrix& matrix() { return *frame().getModulationMatrix(); }
    ModulationManager& manager() { return *frame().getModulationManager(); }

    SynthPlugin plugin;
    std::unique_ptr<SynthEditor> editor;
};
} // namespace

TEST (LumaroModulation, TheMatrixScrollBarMovesItsRowsAndTheMetersOverThem)
{
    MatrixEditor rig;
    ModulationMatrix& matrix = rig.matrix();
    ASSERT_EQ (matrix.getNumShownRows(), 22);
    OpenGlScrollBar& bar = matrix.getScrollBar();
    const int container = matrix.getViewport().getViewedComponent()->getHeight();
    const int view = matrix.getViewport().getHeight();
    ASSERT_GT (container, view);
    EXPECT_EQ (bar.getRangeLimit(), juce::Range<double> (0.0, (double) container));
    EXPECT_EQ (bar.getCurrentRange(), juce::Range<double> (0.0, (double) view));
    // At the right edge of the table, as tall as it.
    EXPECT_EQ (bar.getRight(), matrix.getWidth() - 1);
    EXPECT_EQ (bar.getY(), matrix.getViewportBounds().getY());
    EXPECT_EQ (bar.getHeight(), view);

    // Slot 15's amount is modulated: its meter lies on the row's amount bar.
    ModulationMatrixRow& row = *matrix.getRow (14);
    SynthSlider& amount = row.getAmountSlider();
    ModulationMeter* meter = rig.manager().getMeter ("modulation_15_amount");
    ASSERT_NE (meter, nullptr);
    ASSERT_TRUE (meter->isVisible());
    auto onAmount = [&] { return rig.manager().getLocalArea (&amount, amount.getModulationMeterBounds()); };
    EXPECT_EQ (meter->getBounds(), onAmount());
    const auto rowBefore = matrix.getLocalArea (&row, row.getLocalBounds());
    const auto meterBefore = meter->getBounds();

    // Dragging the thumb down scrolls the table; the row and its meter move
    // up together.
    const float x = (float) bar.getWidth() * 0.5f;
    bar.mouseDown (mouseEvent (bar, { x, 2.0f }, { x, 2.0f }));
    bar.mouseDrag (mouseEvent (bar, { x, 122.0f }, { x, 2.0f }, juce::ModifierKeys::leftButtonModifier,
                               juce::MouseInputSource::defaultPressure, true));
    bar.mouseUp (mouseEvent (bar, { x, 122.0f }, { x, 2.0f }));
    brimvale::test::drainMessages();
    const int scrolled = matrix.getViewport().getViewPositionY();
    ASSERT_GT (scrolled, 0);
    EXPECT_EQ ((int) bar.getCurrentRangeStart(), scrolled);
    EXPECT_EQ (matrix.getLocalArea (&row, row.getLocalBounds()), rowBefore.translated (0, -scrolled));
    EXPECT_EQ (meter->getBounds(), meterBefore.translated (0, -scrolled));
    EXPECT_EQ (meter->getBounds(), onAmount());

    // The thumb shows where the view is: it is drawn over the bar's upper
    // part, not at its top any more.
    const juce::Image image = rig.editor->createComponentSnapshot (rig.editor->getLocalBounds(), true, 1.0f);
    const auto track = rig.editor->getLocalArea (&bar, bar.getLocalBounds());
    const int thumbTop = track.getY() + (int) ((double) scrolled * view / container);
    const int thumbBottom = track.getY() + (int) ((double) (scrolled + view) * view / container);
    const juce::Colour inThumb = image.getPixelAt (track.getCentreX(), (thumbTop + thumbBottom) / 2);
    EXPECT_NE (image.getPixelAt (track.getCentreX(), track.getY() + 2), inThumb);
    EXPECT_NE (image.getPixelAt (track.getCentreX(), track.getBottom() - 3), inThumb);

    // The wheel over the table scrolls back; the bar and the meter follow.
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 1.0f;
    auto& viewport = matrix.getViewport();
    const auto middle = viewport.getLocalBounds().getCentre().toFloat();
    viewport.mouseWheelMove (mouseEvent (viewport, middle, middle, juce::ModifierKeys()), wheel);
    brimvale::test::drainMessages();
    const int back = viewport.getViewPositionY();
    EXPECT_LT (back, scrolled);
    EXPECT_EQ ((int) bar.getCurrentRangeStart(), back);
    EXPECT_EQ (meter->getBounds(), meterBefore.translated (0, -back));
}

TEST (LumaroModulation, TheMatrixHeaderShowsItsTitlesBetweenDividers)
{
    ModulationBench bench;
    ModulationMatrix& matrix = *bench.matrix;
    // Colours no other part of the page uses.
    const juce::Colour text (0xffff0000), divider (0xff0000ff), body (0xff00ff00);
    matrix.setColour (Skin::kTextComponentText, text);
    matrix.setColour (Skin::kLightenScreen, divider);
    matrix.setColour (Skin::kBodyText, body);
    juce::Image image (juce::Image::ARGB, matrix.getWidth(), matrix.getHeight(), true);
    {
        juce::Graphics g (image);
        matrix.paintBackground (g);
    }
    const int W = matrix.getWidth(), T = (int) matrix.findValue (Skin::kTitleWidth);
    const float r = matrix.getSizeRatio();
    const int gap = (int) (W * 0.04f), f = (int) (W * 0.2f), c = (int) (34.0f * r) + 2 * (int) (-3.0f * r);
    const int h = (int) (34.0f * r), m = f + h, s = m + c + gap, o = m + 2 * (c + gap), a = o + c + gap, d = W - f - gap;
    // One-pixel dividers the header's height at #|SOURCE, SOURCE|BIPOLAR,
    // BIPOLAR|STEREO, STEREO|MORPH, MORPH|AMOUNT and AMOUNT|DESTINATION.
    for (int x : { h, m, s, o, a, d })
    {
        EXPECT_EQ (image.getPixelAt (x, 1), divider) << x;
        EXPECT_EQ (image.getPixelAt (x, T - 2), divider) << x;
        EXPECT_NE (image.getPixelAt (x + 1, T / 2), divider) << x;
        EXPECT_NE (image.getPixelAt (x, T + 2), divider) << x;
    }
    // Every title in the text components' colour, none in the body text's,
    // each inside its own box.
    const std::pair<int, int> boxes[] = { { 0, h }, { h, m }, { m, s }, { s, o }, { o, a }, { a, d }, { d, W } };
    int bodyPixels = 0;
    for (const auto& [left, right] : boxes)
    {
        int inked = 0;
        for (int y = 0; y < T; ++y)
            for (int x = left + 1; x < right; ++x)
            {
                const juce::Colour p = image.getPixelAt (x, y);
                inked += p.getRed() > 200 && p.getGreen() < 60 && p.getBlue() < 60 ? 1 : 0;
                bodyPixels += p.getGreen() > 200 && p.getRed() < 60 && p.getBlue() < 60 ? 1 : 0;
            }
        EXPECT_GT (inked, 0) << left;
    }
    EXPECT_EQ (bodyPixels, 0);
}

TEST (LumaroModulation, ARowsAmountEditSelectsItWithoutReorderingTheTable)
{
    MatrixEditor rig;
    ModulationMatrix& matrix = rig.matrix();
    matrix.sortBy (5, true);
    const auto order = matrix.getRowOrder();
    // Turning row 4's amount to the top of its range would sort it last.
    SynthSlider& amount = matrix.getRow (3)->getAmountSlider();
    amount.setValue (amount.getMaximum(), juce::sendNotificationSync);
    EXPECT_EQ (rig.plugin.getControls().at ("modulation_4_amount")->getValue()[0], (float) amount.getMaximum());
    EXPECT_EQ (matrix.getRowOrder(), order);
    EXPECT_EQ (matrix.getSelectedRow(), 3);
    EXPECT_EQ (matrix.getRemapPane().getTitle(), "MOD REMAP 4");
    // The amount knob of that connection shows it.
    EXPECT_FLOAT_EQ ((float) rig.manager().getAmountKnob (3)->getValue(), (float) amount.getMaximum());
}

TEST (LumaroModulation, TheBypassButtonReadsXWheneverItIsOn)
{
    ModulationBench bench;
    bench.place (2, "lfo_1", "filter_1_cutoff");
    bench.matrix->setVisible (true);
    bench.matrix->updateModulations();
    SynthButton& bypass = bench.matrix->getRow (2)->getBypassButton();
    EXPECT_EQ (bypass.getButtonText(), "3");
    // A click, a load or the host: the text follows the state each way.
    bypass.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (bypass.getButtonText(), "X");
    EXPECT_EQ (bench.control ("modulation_3_bypass"), 1.0f);
    bench.plugin.getControls().at ("modulation_3_bypass")->set (0.0f);
    bench.controls.setAllValues (bench.plugin.getControls());
    EXPECT_EQ (bypass.getButtonText(), "3");
    bypass.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (bypass.getButtonText(), "X");
}

TEST (LumaroModulation, ATrialConnectionShowsItsRangeOnlyWhileThePointerIsOverItsControl)
{
    ModulationBench bench;
    ModulationManager& manager = *bench.manager;
    manager.sourcePressed (&bench.button);
    manager.dragOutStarted (&bench.button, bench.at (bench.button.getBounds().getCentre()));
    manager.dragOutMoved (bench.at (bench.cutoff.getBounds().getCentre()));
    ASSERT_NE (bench.plugin.getConnection ("lfo_1", "filter_1_cutoff"), nullptr);
    EXPECT_EQ (manager.getAmountHighlightMeter(), manager.getMeter ("filter_1_cutoff"));
    EXPECT_TRUE (manager.getMeter ("filter_1_cutoff")->isVisible());
    // Off the control the trial goes, and its range with it.
    manager.dragOutMoved (bench.at ({ 600, 40 }));
    EXPECT_EQ (bench.plugin.getConnection ("lfo_1", "filter_1_cutoff"), nullptr);
    EXPECT_EQ (manager.getAmountHighlightMeter(), nullptr);
    manager.dragOutEnded();
}

TEST (LumaroModulation, AmountKnobsNameTheirSourceAsTheMatrixDoesAndPutThePointerBack)
{
    ModulationBench bench;
    bench.drag (bench.cutoff.getBounds().getCentre());
    ModulationAmountKnob* knob = bench.manager->getAmountKnob (0);
    ASSERT_NE (knob, nullptr);
    for (const char* source : { "macro_control_1", "aftertouch", "lfo_2" })
    {
        knob->showSourcePrefix (source);
        EXPECT_TRUE (knob->getSliderTextFromValue (0.5).startsWith (formatModulationSourceName (source) + ": ")) << source;
    }
    knob->showSourcePrefix ("macro_control_1");
    EXPECT_TRUE (knob->getSliderTextFromValue (0.5).startsWith ("Macro 1: "));

    // A drag's release, inside the knob or not, puts the pointer back where
    // the press began.
    // The returns are watched, not made: other tests share the display's
    // one pointer.
    std::vector<juce::Point<int>> returned;
    setPointerReturnWatcher ([&] (juce::Point<int> p) { returned.push_back (p); });
    for (juce::Point<float> release : { juce::Point<float> (40.0f, 35.0f), juce::Point<float> (3.0f, 3.0f) })
    {
        const juce::Point<float> press (5.0f, 6.0f);
        returned.clear();
        knob->mouseDown (mouseEvent (*knob, press, press));
        knob->mouseUp (mouseEvent (*knob, release, press));
        ASSERT_EQ (returned.size(), 1u) << release.toString();
        EXPECT_EQ (returned.front(), knob->localPointToGlobal (press.toInt())) << release.toString();
    }
    setPointerReturnWatcher ([] (juce::Point<int>) {});
}

TEST (LumaroModulation, ASourceDroppedOnAFiltersResponseModulatesItsCutoff)
{
    SynthPlugin plugin;
    plugin.prepareToPlay (48000.0, 32);
    std::unique_ptr<SynthEditor> editor (dynamic_cast<SynthEditor*> (plugin.createEditorIfNeeded()));
    editor->setSize (1400, 820);
    FullInterface& frame = *editor->getFullInterface();
    frame.tabSelected (0);
    ModulationManager& manager = *frame.getModulationManager();
    ModulationButton* lfo = frame.getAllModulationButtons().at ("lfo_1");
    FilterSection& filter = *frame.getSynthesisInterface()->getFilterSection (1);
    filter.getPowerButton()->setToggleState (true, juce::sendNotificationSync);
    auto at = [&] (juce::Point<int> p) { return mouseEvent (manager, p.toFloat(), p.toFloat()); };
    manager.sourcePressed (lfo);
    manager.dragOutStarted (lfo, at (manager.getLocalPoint (lfo, lfo->getLocalBounds().getCentre())));
    // The cutoff's target spans its bar and the response above it.
    const auto response = manager.getLocalArea (filter.getResponse(), filter.getResponse()->getLocalBounds());
    ModulationDestination* target = manager.getDestination ("filter_2_cutoff");
    ASSERT_NE (target, nullptr);
    EXPECT_TRUE (target->getBounds().contains (response));
    manager.dragOutMoved (at (response.getCentre()));
    manager.dragOutEnded();
    EXPECT_NE (plugin.getConnection ("lfo_1", "filter_2_cutoff"), nullptr);
    editor.reset();
}

// Both name lists start with "-" and follow natural order, digit runs by
// their value; the source menu offers each source by its display name.
TEST (LumaroModulation, TheMatrixNameListsStartWithNothingInNaturalOrder)
{
    ModulationBench bench;
    const ModulationMatrix& matrix = *bench.matrix;
    for (const auto* names : { &matrix.getSourceNames(), &matrix.getDestinationNames() })
    {
        ASSERT_GT (names->size(), 2u);
        EXPECT_EQ (names->front(), "-");
        for (size_t i = 2; i < names->size(); ++i)
            EXPECT_LE ((*names)[i - 1].compareNatural ((*names)[i]), 0) << (*names)[i - 1] << " / " << (*names)[i];
    }
    const auto& destinations = matrix.getDestinationNames();
    const auto at = [&] (const char* name) {
        return std::find (destinations.begin(), destinations.end(), name) - destinations.begin();
    };
    EXPECT_LT (at ("modulation_2_amount"), at ("modulation_10_amount"));
    EXPECT_LT (at ("modulation_10_amount"), (long) destinations.size());

    const PopupItems& sources = matrix.getSourceMenu();
    ASSERT_EQ (sources.size(), (int) matrix.getSourceNames().size());
    EXPECT_EQ (sources.items[0].id, 0);
    EXPECT_EQ (sources.items[0].name, "-");
    for (int i = 1; i < sources.size(); ++i)
    {
        EXPECT_EQ (sources.items[(size_t) i].id, i);
        EXPECT_EQ (sources.items[(size_t) i].name,
                   formatModulationSourceName (matrix.getSourceNames()[(size_t) i]).toStdString());
    }
}

TEST (LumaroModulation, TheDestinationMenuGroupsControlsAndNamesThemInsideTheirGroup)
{
    ModulationBench bench;
    const ModulationMatrix& matrix = *bench.matrix;
    const PopupItems& menu = matrix.getDestinationMenu();
    const auto& names = matrix.getDestinationNames();
    ASSERT_GT (menu.size(), 2);
    EXPECT_EQ (menu.items[0].id, 0);
    EXPECT_EQ (menu.items[0].name, "-");
    EXPECT_EQ (menu.items[1].name, "Global");
    // After "Global": the table's rows in order, a separator for each empty one.
    const char* const rows[] = { "",       "Oscillator 1", "Oscillator 2", "Oscillator 3", "Sample",     "Filter 1",
                                 "Filter 2", "Filter FX",  "",             "LFOs",         "Randoms",    "Envelopes",
                                 "Mod Matrix", "",         "Chorus",       "Compressor",   "Delay",      "Distortion",
                                 "Phaser", "Flanger",      "Reverb",       "Delay",        "Equalizer" };
    ASSERT_EQ (menu.size(), 2 + (int) std::size (rows));
    for (size_t r = 0; r < std::size (rows); ++r)
    {
        const PopupItems& item = menu.items[2 + r];
        EXPECT_EQ (item.name, rows[r]) << r;
        if (rows[r][0] == '\0')
            EXPECT_EQ (item.id, -1) << r;
    }
    // The delay's group comes twice, both times with the same entries.
    const PopupItems& firstDelay = menu.items[2 + 16];
    const PopupItems& secondDelay = menu.items[2 + 21];
    ASSERT_FALSE (firstDelay.items.empty());
    ASSERT_EQ (firstDelay.items.size(), secondDelay.items.size());
    for (size_t i = 0; i < firstDelay.items.size(); ++i)
    {
        EXPECT_EQ (firstDelay.items[i].id, secondDelay.items[i].id) << i;
        EXPECT_EQ (firstDelay.items[i].name, secondDelay.items[i].name) << i;
    }
    auto find = [&] (const PopupItems& group, const std::string& control) -> const PopupItems* {
        for (const auto& item : group.items)
            if (item.id > 0 && names[(size_t) item.id] == juce::String (control))
                return &item;
        return nullptr;
    };
    auto group = [&] (const std::string& title) -> const PopupItems& {
        for (const auto& item : menu.items)
            if (item.name == title)
                return item;
        return menu;
    };
    // Groups with short names list a control by its name inside the group,
    // the others by its full display name; each control once.
    struct Listed
    {
        const char* group;
        const char* control;
        const char* text;
    };
    for (const Listed l : { Listed { "Oscillator 1", "osc_1_level", "Level" }, Listed { "Filter FX", "filter_fx_cutoff", "Cutoff" },
                            Listed { "Filter 2", "filter_2_resonance", "Resonance" },
                            Listed { "Delay", "delay_dry_wet", "Delay Mix" } })
    {
        const PopupItems* item = find (group (l.group), l.control);
        ASSERT_NE (item, nullptr) << l.control;
        EXPECT_EQ (item->name, l.text) << l.control;
        EXPECT_EQ (find (group ("Global"), l.control), nullptr) << l.control;
    }
    // "Global" holds what no group's prefix takes, by display name.
    for (const auto& item : group ("Global").items)
        for (const char* prefix : { "osc_1_", "sample_", "filter_", "lfo_", "env_", "modulation_", "eq_", "reverb_" })
            EXPECT_FALSE (names[(size_t) item.id].startsWith (prefix)) << item.name;
}

// The hover knobs of a control stand in a row of d = size ratio x 24 pixel
// squares centred on the side its modulation placement names; with the
// pressed source among the control's connections, that source's knob is
// left out of the row, a place is kept free in its middle (and one more at
// the end when the row would be even) and the source's own knob sits
// centred beside the control.
TEST (LumaroModulation, HoverKnobsStandInARowBesideTheControlAroundThePressedSource)
{
    ModulationBench bench;
    ModulationManager& manager = *bench.manager;
    bench.cutoff.setVisible (true);
    // The free slots' knobs are hidden, as in the editor before anything
    // is connected: the hover knobs vanish, a source's press hides the rest.
    manager.hideStaleHoverKnobs();
    manager.sourcePressed (&bench.button);
    manager.sourceFocusLost (&bench.button);
    bench.place (0, "lfo_1", "filter_1_cutoff");
    bench.place (1, "lfo_2", "filter_1_cutoff");
    bench.place (2, "env_2", "filter_1_cutoff");
    const int d = (int) (manager.getSizeRatio() * 24.0f);
    ASSERT_GT (d, 0);
    const auto c = bench.cutoff.getBounds(); // in the manager's coordinates too
    const auto shownXY = [&] (std::initializer_list<int> slots) {
        std::vector<juce::Point<int>> where;
        for (int slot : slots)
        {
            ModulationAmountKnob* knob = manager.getHoverKnob (slot);
            where.push_back (knob->isVisible() ? knob->getPosition() : juce::Point<int> (-1, -1));
            EXPECT_EQ (! knob->isVisible() || knob->getWidth() == d, true) << slot;
        }
        return where;
    };
    using P = juce::Point<int>;
    const int m = 3 * d / 2;
    struct Side
    {
        int placement;
        P start, step;
    };
    for (const auto& side : { Side { juce::BubbleComponent::below, { c.getCentreX() - m, c.getBottom() }, { d, 0 } },
                              Side { juce::BubbleComponent::above, { c.getCentreX() - m, c.getY() - d }, { d, 0 } },
                              Side { juce::BubbleComponent::left, { c.getX() - d, c.getCentreY() - m }, { 0, d } },
                              Side { juce::BubbleComponent::right, { c.getRight(), c.getCentreY() - m }, { 0, d } } })
    {
        bench.cutoff.setModulationPlacement (side.placement);
        manager.hoverStarted (&bench.cutoff);
        EXPECT_EQ (shownXY ({ 0, 1, 2 }), (std::vector<P> { side.start, side.start + side.step, side.start + side.step * 2 }))
            << side.placement;
        for (int slot = 0; slot < 3; ++slot)
            EXPECT_EQ (manager.getHoverKnob (slot)->getPopupPlacement(), side.placement);
        manager.hoverEnded (&bench.cutoff);
    }

    bench.cutoff.setModulationPlacement (juce::BubbleComponent::below);
    manager.sourcePressed (&bench.button);
    manager.hoverStarted (&bench.cutoff);
    const P start { c.getCentreX() - m, c.getBottom() };
    EXPECT_EQ (shownXY ({ 0, 1, 2 }), (std::vector<P> { P (-1, -1), start, start + P (2 * d, 0) }))
        << "lfo_2 and env_2 either side of a free middle place";
    ModulationAmountKnob* own = manager.getSourceKnob (0);
    EXPECT_TRUE (own->isVisible());
    EXPECT_EQ (own->getBounds(), juce::Rectangle<int> (c.getCentreX() - d / 2, c.getBottom(), d, d));

    // One other connection: still three places, the last one empty.
    manager.disconnectModulation ("env_2", "filter_1_cutoff");
    manager.hoverStarted (&bench.cutoff);
    EXPECT_EQ (shownXY ({ 0, 1, 2 }), (std::vector<P> { P (-1, -1), start, P (-1, -1) }));
    manager.sourceFocusLost (&bench.button);
}

// A source's amount knobs fill its modulation area from the bottom left,
// three to a row; each pops its value to the left when it ends less than
// 150 pixels from the manager's right edge, else to the right when it
// starts less than 150 pixels from the left edge, else below.
TEST (LumaroModulation, AmountKnobsPopTheirValueAwayFromANearEdge)
{
    ModulationBench bench;
    ModulationManager& manager = *bench.manager;
    bench.place (0, "lfo_1", "filter_1_cutoff");
    const auto area = bench.button.getModulationAreaBounds();
    const int size = area.getWidth() / 3;
    ASSERT_GT (size, 0);
    ASSERT_EQ (manager.getWidth(), 800);
    struct Case
    {
        int knobX, placement;
    };
    for (const auto c : { Case { 149, juce::BubbleComponent::right }, Case { 150, juce::BubbleComponent::below },
                          Case { 800 - 150 - size, juce::BubbleComponent::below },
                          Case { 800 - 149 - size, juce::BubbleComponent::left } })
    {
        bench.button.setTopLeftPosition (c.knobX - area.getX(), 300);
        manager.positionAmountKnobs();
        ModulationAmountKnob* knob = manager.getAmountKnob (0);
        ASSERT_EQ (knob->getX(), c.knobX);
        EXPECT_EQ (knob->getBottom(), 300 + area.getBottom()) << "the first knob sits at the area's bottom left";
        EXPECT_EQ (knob->getPopupPlacement(), c.placement) << "knob at x " << c.knobX;
    }
}
