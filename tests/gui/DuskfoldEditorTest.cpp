// Duskfold's editor: its design sizes and scaling, the displays' switch kept
// in the state, the rack's layout and controls, the displays' first pictures
// (taken by hand, never on a timer), and the card in the full-size view; and
// the rack in Opaltone's form.

#include "GuiTestSupport.h"
#include "OpaltoneTestSupport.h"
#include "hosted/duskfold/DuskfoldEditor.h"
#include "hosted/duskfold/DuskfoldProcessor.h"
#include "hosted/opaltone/rack/OpaltoneWidgets.h"
#include "hosting/HostedPluginModule.h"

#include <set>

using namespace brimvale::test;
using namespace brvl_duskfold;

namespace
{
// Takes the value in the parameter's own units and converts it, because setValueNotifyingHost
// expects 0 to 1. The id must name an existing parameter: getParameter returns null for others,
// and the pointer is used at once.
void setPlain (DuskfoldAudioProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Counts distinct colours on every third pixel of every third row. A blank picture gives 1, so a
// lower bound on the count shows that something was drawn.
size_t coloursIn (const juce::Image& image)
{
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return colours.size();
}

// Gives null when the unit's display is of another type; the callers check for that before using
// it.
template <typename Scope>
Scope* scopeOf (dsk83ui::FxPanel& panel, int unit)
{
    return dynamic_cast<Scope*> (panel.units[(size_t) unit]->scope.get());
}

// Waits until the display's worker has handed its first picture over. The
// display's own tick may already have taken it (when the worker was quick):
// what counts is that one has been taken to show.
template <typename Scope>
bool waitForResult (Scope& scope)
{
    // Each poll takes a waiting result itself, so this does not depend on the display's timer
    // running.
    return brimvale::test::waitUntil ([&scope] {
        scope.takeNewResult();
        return scope.takenResultCount() > 0;
    });
}
} // namespace

TEST (DuskfoldEditor, OpensAtItsDesignSizeAndTheSwitchResizesAndIsKept)
{
    DuskfoldAudioProcessor p;
    {
        // The inner block ends the editor's life before the state is saved, so what is read back
        // further down comes from the processor.
        DuskfoldAudioProcessorEditor e (p);
        EXPECT_EQ (e.getWidth(), 1195);
        EXPECT_EQ (e.getHeight(), 258);
        EXPECT_FALSE (e.areVisualizersShown());
        EXPECT_FALSE (e.getPanel().units[0]->scope->isVisible());
        // triggerClick posts a message and returns at once, so the messages have to be handled
        // before the new size can be read.
        e.getPanel().showVisualizersButton.triggerClick();
        drainMessages();
        EXPECT_EQ (e.getWidth(), 1195);
        // The displays add 247 to the design height of 258.
        EXPECT_EQ (e.getHeight(), 505);
        EXPECT_TRUE (e.getPanel().units[0]->scope->isVisible());
        EXPECT_TRUE (e.getPanel().showVisualizersButton.getToggleState());
        EXPECT_TRUE ((bool) p.apvts.state.getProperty ("showVisualizers"));

        // Hiding at 760 wide keeps the scale: 760 x round (258 x 760 / 1195).
        e.setSize (760, 321);
        e.setShowVisualizers (false);
        EXPECT_EQ (e.getWidth(), 760);
        EXPECT_EQ (e.getHeight(), 164);
        auto* constrainer = e.getConstrainer();
        ASSERT_NE (constrainer, nullptr);
        EXPECT_EQ (constrainer->getMinimumHeight(), 164);
        // The tallest allowed height is twice the design height: 2 x 258 = 516 without the
        // displays, and 2 x 505 = 1010 with them. The limits must therefore change along with the
        // switch.
        EXPECT_EQ (constrainer->getMaximumHeight(), 516);
        e.setShowVisualizers (true);
        EXPECT_EQ (constrainer->getMinimumHeight(), 321);
        EXPECT_EQ (constrainer->getMaximumHeight(), 1010);
    }
    // The state keeps the setting: a new editor opens with the displays shown.
    juce::MemoryBlock state;
    p.getStateInformation (state);
    // A second processor, so the setting can reach the new editor through the saved state alone.
    DuskfoldAudioProcessor q;
    q.setStateInformation (state.getData(), (int) state.getSize());
    DuskfoldAudioProcessorEditor again (q);
    EXPECT_EQ (again.getHeight(), 505);
    EXPECT_TRUE (again.areVisualizersShown());
}

TEST (DuskfoldEditor, ScalesTheDesignUniformlyAndCentred)
{
    DuskfoldAudioProcessor p;
    // Set before the editor is built, which then opens with the displays shown and the 505 design
    // height in force.
    p.apvts.state.setProperty ("showVisualizers", true, nullptr);
    DuskfoldAudioProcessorEditor e (p);
    struct Case
    {
        int w, h;
        float scale, dx, dy;
    };
    // The scale is the smaller of width / 1195 and height / 505, and the space left over is
    // halved. For 2000 x 1010 these are about 1.674 and 2, so the width decides; the content is
    // then about 845 high, with about 82 free above and below.
    const Case cases[] = { { 2390, 1010, 2.0f, 0.0f, 0.0f },
                           { 2000, 1010, 2000.0f / 1195.0f, 0.0f, (1010.0f - 505.0f * 2000.0f / 1195.0f) / 2.0f },
                           { 1195, 1000, 1.0f, 0.0f, (1000.0f - 505.0f) / 2.0f } };
    for (const auto& c : cases)
    {
        e.getConstrainer()->setSizeLimits (100, 100, 4000, 4000);
        // A ratio of 0 lifts the fixed shape, so the cases may be taller than the design's
        // proportions.
        e.getConstrainer()->setFixedAspectRatio (0.0);
        e.setSize (c.w, c.h);
        // In this transform mat00 and mat11 are the two scales and mat02 and mat12 the shifts.
        // Equal scales mean that nothing is stretched.
        const auto t = e.getContent().getTransform();
        EXPECT_NEAR (t.mat00, c.scale, 1e-5f) << c.w;
        EXPECT_NEAR (t.mat11, c.scale, 1e-5f) << c.w;
        EXPECT_NEAR (t.mat02, c.dx, 1e-3f) << c.w;
        EXPECT_NEAR (t.mat12, c.dy, 1e-3f) << c.w;
    }
}

TEST (DuskfoldEditor, TheRackLaysOutFourUnitsAndBindsTheirControls)
{
    DuskfoldAudioProcessor p;
    p.apvts.state.setProperty ("showVisualizers", true, nullptr);
    DuskfoldAudioProcessorEditor e (p);
    auto& panel = e.getPanel();
    // The design of 1195 x 505 less a margin of 10 on each side.
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (10, 10, 1175, 485));
    ASSERT_EQ (panel.units.size(), 4u);
    // Gaps of 8 part the units: 1175 - 3 x 8 = 1151, which gives 287 for each. The last one takes
    // what is left from 885 to the edge at 1175, so it is 290 wide.
    const int xs[] = { 0, 295, 590, 885 };
    const int ws[] = { 287, 287, 287, 290 };
    const char* const titles[] = { "CHORUS", "DELAY", "PHASER", "REVERB" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (panel.units[(size_t) i]->getX(), xs[i]);
        EXPECT_EQ (panel.units[(size_t) i]->getWidth(), ws[i]);
        EXPECT_EQ (panel.units[(size_t) i]->title, titles[i]);
        EXPECT_EQ (panel.units[(size_t) i]->controls.size(), 6u);
    }
    EXPECT_EQ (panel.showVisualizersButton.getX(), 1009);
    EXPECT_EQ (panel.showVisualizersButton.getWidth(), 150);

    // A unit 287 x 455 (the delay's): enable button, grid columns, display.
    auto& delay = *panel.units[1];
    EXPECT_EQ (delay.getHeight(), 455);
    EXPECT_EQ (delay.enableButton.getBounds(), juce::Rectangle<int> (18, 32, 251, 26));
    // Cells are 91 x 68 in three columns, starting at 6, 66. The sixth control is in the third
    // column of the second row: 6 + 2 x 91 = 188 across, 66 + 68 = 134 down.
    EXPECT_EQ (delay.controls[0]->getBounds(), juce::Rectangle<int> (6, 66, 91, 68));
    EXPECT_EQ (delay.controls[5]->getBounds(), juce::Rectangle<int> (188, 134, 91, 68));
    // Starts 6 below the second row of controls (134 + 68 + 6 = 208) and ends at 449, again 6
    // above the bottom of the unit.
    EXPECT_EQ (delay.scope->getBounds(), juce::Rectangle<int> (6, 208, 275, 241));
    auto& reverb = *panel.units[3];
    ASSERT_EQ (reverb.toggles.size(), 1u);
    // This unit also has a toggle, and its enable button is narrower than the delay's 251.
    EXPECT_EQ (reverb.enableButton.getWidth(), 124);
    EXPECT_EQ (reverb.enableButton.getButtonText(), "ON");
    EXPECT_EQ (panel.units[2]->enableButton.getButtonText(), "OFF");

    // SELF-FB off caps the FBK text at 1.00; the parameter keeps 1.10.
    setPlain (p, "delayFeedback", 1.1f);
    drainMessages();
    // The casts also check the order of the controls: the feedback knob is third and its switch
    // sixth.
    auto* fbk = dynamic_cast<dsk83ui::FxKnob*> (delay.controls[2].get());
    auto* self = dynamic_cast<dsk83ui::FxUnitPanel::SwitchTile*> (delay.controls[5].get());
    ASSERT_NE (fbk, nullptr);
    ASSERT_NE (self, nullptr);
    EXPECT_EQ (fbk->valueText(), "1.00");
    EXPECT_EQ (self->stateText (self->button.getToggleState()), "cap at 1.00");
    self->button.triggerClick();
    drainMessages();
    EXPECT_EQ (p.apvts.getRawParameterValue ("delaySelfFeedback")->load(), 1.0f);
    EXPECT_EQ (fbk->valueText(), "1.10");
    EXPECT_EQ (self->stateText (self->button.getToggleState()), "cap at 1.20");
    // The parameter was not clipped at any point; the cap affected the knob's text alone.
    EXPECT_NEAR (p.apvts.getRawParameterValue ("delayFeedback")->load(), 1.1f, 1e-6f);

    // Knob texts from the parameters' units.
    auto* unison = dynamic_cast<dsk83ui::FxKnob*> (panel.units[0]->controls[4].get());
    auto* stages = dynamic_cast<dsk83ui::FxKnob*> (panel.units[2]->controls[4].get());
    auto* timeL = dynamic_cast<dsk83ui::FxKnob*> (delay.controls[0].get());
    // The unit is in the singular for one voice, while the stages knob shows a bare number.
    EXPECT_EQ (unison->valueText(), "1 voice");
    EXPECT_EQ (stages->valueText(), "4");
    EXPECT_EQ (timeL->valueText(), "250 ms");
    EXPECT_EQ (timeL->slider.getTooltip(), "Delay Time L");
}

TEST (DuskfoldEditor, TheDisplaysDrawTheirFirstResults)
{
    DuskfoldAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    p.apvts.state.setProperty ("showVisualizers", true, nullptr);
    DuskfoldAudioProcessorEditor e (p);
    auto& panel = e.getPanel();
    auto* delay = scopeOf<dsk83ui::DelayScope> (panel, 1);
    auto* reverb = scopeOf<dsk83ui::ReverbScope> (panel, 3);
    ASSERT_NE (delay, nullptr);
    ASSERT_NE (reverb, nullptr);
    // What a screen reader names each display.
    const char* titles[] = { "Chorus delay sweep", "Delay echoes", "Phaser frequency response", "Reverb tail spectrum" };
    for (int unit = 0; unit < 4; ++unit)
        EXPECT_EQ (panel.units[(size_t) unit]->scope->getTitle(), titles[unit]) << unit;
    // The ticks are called by hand: the first one posts an analysis to the display's worker.
    delay->tick();
    reverb->tick();
    // The results have to be taken before the snapshot, or the picture could show the displays
    // without their curves.
    ASSERT_TRUE (waitForResult (*delay));
    ASSERT_TRUE (waitForResult (*reverb));
    EXPECT_EQ (delay->shownResult().echoCount, 6);
    EXPECT_GT (reverb->shownResult().rt60, 0.0f);

    const auto picture = e.createComponentSnapshot (e.getLocalBounds());
    EXPECT_GT (coloursIn (picture), 40u) << "a rack of cards, knobs and green displays";
    for (int unit = 0; unit < 4; ++unit)
    {
        auto& scope = *panel.units[(size_t) unit]->scope;
        // Each display is also checked by itself, since the colours of the rack around it could
        // hide one that stayed blank.
        EXPECT_GT (coloursIn (scope.createComponentSnapshot (scope.getLocalBounds())), 4u) << unit;
    }
}

// The phaser display's frequency grid (100, 1k, 10k) and its 0 dB line, as
// pixels: each line is brighter than the screen beside it, and each label
// puts text into its box.
TEST (DuskfoldEditor, PhaserDisplayDrawsItsFrequencyGridAndZeroDbLine)
{
    DuskfoldAudioProcessor p;
    // Sets the sample rate without preparing the processor. At 32 kHz the axis ends at 0.49 x
    // 32000 = 15680 Hz, so the 10 kHz line still lies inside the plot.
    p.setRateAndBufferSizeDetails (32000.0, 512);
    // With no depth the sweep stands still at the centre, so the curve drawn by the display can be
    // rebuilt below from 300 Hz alone.
    setPlain (p, "phaserDepth", 0.0f);
    setPlain (p, "phaserCentre", 300.0f);
    setPlain (p, "phaserMix", 100.0f);
    setPlain (p, "phaserFeedback", 100.0f); // 0.9 round the chain: the curve ends below 0 dB
    setPlain (p, "phaserStages", 1.0f);     // 4 stages
    dsk83ui::PhaserScope scope (p.apvts, dsk83ui::RackForm::duskfold);
    EXPECT_EQ (scope.getTitle(), "Phaser frequency response");
    scope.setSize (300, 200);
    // At a scale of 1.0 one image pixel is one pixel of the component, which the fixed rows and
    // columns below rely on.
    const auto image = scope.createComponentSnapshot (scope.getLocalBounds(), true, 1.0f);
    const auto green = [&image] (int x, int y) { return (int) image.getPixelAt (x, y).getGreen(); };

    // The content under the caption: (8.5, 15.5, 283, 180); the plot starts
    // 3 lower, 164 high over a 10-pixel text strip; the axis ends at 0.49 x 32 kHz.
    auto plot = dsk83ui::phaserPlotIn ({ 8.5f, 15.5f, 283.0f, 180.0f }, 32000.0);
    ASSERT_FLOAT_EQ (plot.fMax, 15680.0f);
    plot.stages = 4;
    plot.feedback = 0.9f;
    plot.mix = 1.0f;
    std::vector<float> curveY;
    // The curve is built a second time to learn where it runs, so that the checks can step round
    // it.
    const auto curve = dsk83ui::buildPhaserResponsePath (plot, 300.0f);
    for (juce::Path::Iterator it (curve); it.next();)
        curveY.push_back (it.y1);
    // Takes the path as one point per pixel column, the first at x = 8, and clamps at both ends so
    // that no column reads outside the list.
    const auto curveAt = [&] (int x) { return curveY[(size_t) juce::jlimit (0, (int) curveY.size() - 1, x - 8)]; };

    std::vector<int> gridColumns;
    for (const float hz : { 100.0f, 1000.0f, 10000.0f })
    {
        // The pixel column nearest to the line's exact position.
        const int column = (int) std::nearbyint (plot.xOf (hz));
        gridColumns.push_back (column);
        int lit = 0, rows = 0;
        for (int y = 25; y < 165; ++y)
        {
            // Leaves out rows where something else is drawn: less than 8 from the curve, and the
            // rows 71 to 75 around the 0 dB line.
            if (std::abs ((float) y - curveAt (column)) < 8.0f || std::abs (y - 73) < 3)
                continue;
            ++rows;
            // The line must be at least 6 brighter than the mean of the pixels 3 to its left and
            // right. With neighbours of 40 and 44 the mean is 42, so 48 passes and 47 does not.
            lit += green (column, y) >= (green (column - 3, y) + green (column + 3, y)) / 2 + 6 ? 1 : 0;
        }
        // Of the 140 rows more than 100 must really be compared; otherwise the equality below
        // could hold with nearly everything skipped.
        EXPECT_GT (rows, 100) << hz;
        EXPECT_EQ (lit, rows) << "the grid line at " << hz << " Hz";
        // Its label, right of the line at the bottom of the plot.
        int brightest = 0;
        // Text is thin and antialiased, so the brightest pixel of the label's box is taken,
        // measured against the screen left of the line in the same row.
        for (int y = 174; y < 181; ++y)
            for (int x = column + 3; x < column + 16; ++x)
                brightest = juce::jmax (brightest, green (x, y) - green (column - 3, y));
        EXPECT_GT (brightest, 15) << "the label of " << hz << " Hz";
    }

    // The 0 dB line a third of the way down the plot (row 73), where the curve is far from it.
    const int zeroRow = (int) std::nearbyint (plot.yOf (0.0f));
    ASSERT_EQ (zeroRow, 73);
    int lit = 0, columns = 0;
    for (int x = 12; x < 255; ++x)
    {
        bool nearGrid = false;
        for (const int column : gridColumns)
            nearGrid = nearGrid || std::abs (x - column) < 3;
        // Skips the grid lines, the columns at the 300 Hz centre, and those where the curve is
        // above the line or less than 20 below it.
        if (nearGrid || std::abs ((float) x - plot.xOf (300.0f)) < 3.0f || curveAt (x) - (float) zeroRow < 20.0f)
            continue;
        ++columns;
        lit += green (x, zeroRow) >= (green (x, zeroRow - 3) + green (x, zeroRow + 3)) / 2 + 10 ? 1 : 0;
    }
    // At least 41 columns must remain, so the check cannot pass by skipping them all.
    EXPECT_GT (columns, 40);
    EXPECT_EQ (lit, columns) << "the 0 dB line";
    int brightest = 0;
    // The label's box just above the line; the comparison pixel lies 6 below the line in the same
    // column, clear of the text.
    for (int y = 64; y < 73; ++y)
        for (int x = 262; x < 291; ++x)
            brightest = juce::jmax (brightest, green (x, y) - green (x, zeroRow + 6));
    EXPECT_GT (brightest, 15) << "the 0 dB label";
}

TEST (DuskfoldEditor, OpensInTheFullSizeView)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    EditorRig rig;
    auto& e = rig.e();
    const int card = rig.p().addModule ("plugin.duskfold", 100, 100);
    ASSERT_GT (card, 0);
    // Two casts follow the nesting: the card's module must be the wrapper for hosted plug-ins, and
    // the processor inside it Duskfold's own.
    auto* hosted = dynamic_cast<brimvale::plugins::HostedPluginModule*> (rig.p().findModule (card)->module.get());
    ASSERT_NE (hosted, nullptr);
    ASSERT_NE (dynamic_cast<DuskfoldAudioProcessor*> (hosted->getHostedProcessor().get()), nullptr);
    e.canvas.rebuildCards();
    e.setSize (1600, 1000);

    // Calls the canvas's callback directly, so no pointer or menu is needed to open the view.
    e.canvas.onOpenFullView (card);
    ASSERT_NE (e.fullView, nullptr);
    const auto snapshot = e.fullView->createComponentSnapshot (e.fullView->getLocalBounds());
    EXPECT_GT (coloursIn (snapshot), 3u) << "the window draws itself";
    e.fullView->getReturnButton().onClick();
    // The view is checked after the messages have run, and must by then have been closed by its
    // own button.
    drainMessages();
    EXPECT_EQ (e.fullView, nullptr);
}


// Opaltone's form of the rack, on a bare holder of Opaltone's parameters:
// five units by their weights, the chord unit with its note knobs, no
// displays button, and every display drawing.
TEST (EffectRackOpaltoneForm, FiveUnitsByWeightWithTheChordUnit)
{
    opaltone_test::ParameterHolder holder (false, true, false);
    holder.set ("fxChordNote2", 7.0f);
    holder.set ("fxChordNote3", -12.0f);
    dsk83ui::FxPanel panel (holder.tree, dsk83ui::RackForm::opaltone);
    // The gaps are 8 again. Four units of 198 and four gaps fill 824 of the 1000, which leaves 176
    // for the lighter chord unit.
    panel.setSize (1000, 400);
    ASSERT_EQ (panel.units.size(), 5u);
    const int xs[] = { 0, 206, 412, 618, 824 };
    const int ws[] = { 198, 198, 198, 198, 176 };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (panel.units[(size_t) i]->getX(), xs[i]);
        EXPECT_EQ (panel.units[(size_t) i]->getWidth(), ws[i]);
        EXPECT_EQ (panel.units[(size_t) i]->getHeight(), 382);
    }
    // Either reason is enough for the button not to show: it is invisible, or it was never added
    // to a parent.
    EXPECT_FALSE (panel.showVisualizersButton.isVisible() && panel.showVisualizersButton.getParentComponent() != nullptr);
    auto& chord = *panel.units[4];
    EXPECT_EQ (chord.title, "CHORD");
    ASSERT_EQ (chord.toggles.size(), 1u);
    ASSERT_EQ (chord.controls.size(), 6u);
    // The first note knob was left at its default, which reads as off. The other two show the
    // values set above, with a sign and in semitones.
    const juce::String texts[] = { "off", "+7 st", "-12 st" };
    // A cast to a reference throws if the control is not a knob, so the test fails there and does
    // not go on with a null pointer.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (dynamic_cast<dsk83ui::FxKnob&> (*chord.controls[(size_t) i]).valueText(), texts[i]);
    // The same parameter on a Duskfold knob reads as its own text and the unit.
    dsk83ui::FxKnob duskfoldKnob ("2", holder.param ("fxChordNote2"));
    EXPECT_EQ (duskfoldKnob.valueText(), holder.param ("fxChordNote2").getCurrentValueAsText() + " st");
    EXPECT_EQ (dynamic_cast<dsk83ui::FxKnob&> (*panel.units[0]->controls[0]).valueText(), "0.50 Hz");
    for (auto& unit : panel.units)
    {
        ASSERT_NE (unit->scope, nullptr);
        EXPECT_TRUE (unit->scope->isVisible());
        EXPECT_GT (unit->scope->getHeight(), 100);
        EXPECT_GT (coloursIn (unit->scope->createComponentSnapshot (unit->scope->getLocalBounds())), 4u) << unit->title;
    }
}

TEST (EffectRackLooks, ColoursAlphasFontsAndTheirProperties)
{
    using namespace brvl_opaltone::opltui;
    // The fraction is held to 0..1, multiplied by 255 and rounded: 0.45 gives 114.75 and so 115,
    // 0.35 gives 89.25 and so 89, and 2.0 ends at 255.
    const std::pair<float, int> alphas[] = { { 0.6f, 153 }, { 0.45f, 115 }, { 0.35f, 89 }, { 0.5f, 128 },
                                             { 0.0f, 0 },    { -1.0f, 0 },   { 2.0f, 255 } };
    for (const auto& [fraction, byte] : alphas)
        EXPECT_EQ ((int) alphaByte (fraction), byte) << fraction;
    // 0.9 x 255 lands on 229.5 in single precision; the byte is JUCE's own.
    EXPECT_EQ (alphaByte (0.9f), juce::Colour (0xff000000).withAlpha (0.9f).getAlpha());
    EXPECT_EQ (juce::Colour (palette::panel).brighter (0.15f).getARGB(), palette::focusBody);

    // Opaltone's look sets its own set; Duskfold's keeps JUCE's where it sets none.
    DXLookAndFeel opaltone;
    dsk83ui::DXLookAndFeel duskfold;
    juce::LookAndFeel_V4 stock;
    EXPECT_EQ (opaltone.findColour (juce::AlertWindow::outlineColourId).getARGB(), palette::darkAmber);
    EXPECT_EQ (duskfold.findColour (juce::AlertWindow::outlineColourId), stock.findColour (juce::AlertWindow::outlineColourId));
    EXPECT_EQ (duskfold.findColour (juce::ComboBox::arrowColourId).getARGB(), palette::amber);

    juce::Label title, plain;
    title.setFont (juce::Font (22.0f, juce::Font::bold));
    // The property makes Opaltone's look keep the label's own 22 point font. Without it the label
    // gets 12, and Duskfold's look gives 12 even though the property is set.
    title.getProperties().set (keepFontProperty(), true);
    EXPECT_FLOAT_EQ (opaltone.getLabelFont (title).getHeight(), 22.0f);
    EXPECT_FLOAT_EQ (opaltone.getLabelFont (plain).getHeight(), 12.0f);
    EXPECT_FLOAT_EQ (duskfold.getLabelFont (title).getHeight(), 12.0f);

    CompactLookAndFeel compact;
    HeaderLookAndFeel header;
    juce::TextButton button;
    EXPECT_FLOAT_EQ (compact.getTextButtonFont (button, 20).getHeight(), 10.0f);
    EXPECT_FLOAT_EQ (compact.getTextButtonFont (button, 40).getHeight(), 13.5f);
    EXPECT_FLOAT_EQ (header.getTextButtonFont (button, 40).getHeight(), 10.5f);
    juce::ComboBox box;
    box.setSize (120, 22);
    juce::Label boxLabel;
    header.positionComboBoxText (box, boxLabel);
    // Inset by 3 on the left and 1 above and below; the label ends at 107 of 120, which leaves 13
    // on the right for the arrow.
    EXPECT_EQ (boxLabel.getBounds(), juce::Rectangle<int> (3, 1, 104, 20));
    EXPECT_EQ (measureTextWidth (juce::Font (10.0f), {}), 0.0f);
    EXPECT_GT (measureTextWidth (juce::Font (10.0f), "TRANSPOSE"), measureTextWidth (juce::Font (10.0f), "TUNE"));

    // A compact knob at 0 reads dim, at 0 with the lit property cream: the two pictures differ.
    const auto knobPicture = [&] (bool lit) {
        juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
        // No interval is given, so the slider keeps 0.7 and does not round it itself; it is the
        // drawing that treats it as 0.
        knob.setRange (0.0, 99.0);
        knob.setValue (0.7); // counts as 0
        if (lit)
            knob.getProperties().set (litAtZeroProperty(), true);
        knob.setLookAndFeel (&compact);
        knob.setSize (40, 40);
        auto image = knob.createComponentSnapshot (knob.getLocalBounds());
        // The slider merely borrows the look, so it is taken off again before the slider goes.
        knob.setLookAndFeel (nullptr);
        return image;
    };
    const auto dim = knobPicture (false), lit = knobPicture (true);
    bool differ = false;
    // Both loops stop at the first pixel that differs.
    for (int y = 0; y < 40 && ! differ; ++y)
        for (int x = 0; x < 40 && ! differ; ++x)
            differ = dim.getPixelAt (x, y) != lit.getPixelAt (x, y);
    EXPECT_TRUE (differ);
}

TEST (EffectRackWidgets, MenuButtonResetListenerAndKnobSetUps)
{
    using namespace brvl_opaltone::opltui;
    // One click acts when its 400 ms run out; two within them are one double click.
    MenuButton menu;
    int singles = 0, doubles = 0;
    menu.onSingleClick = [&] { ++singles; };
    menu.onDoubleClick = [&] { ++doubles; };
    // The click and the timer's end are both called by hand, so the test need not wait the 400 ms.
    menu.clicked();
    EXPECT_TRUE (menu.isTimerRunning());
    menu.timerCallback();
    menu.clicked();
    menu.timerCallback();
    EXPECT_EQ (singles, 2);
    EXPECT_EQ (doubles, 0);
    // No timer call comes between these two clicks, so the second falls within the time of the
    // first. It stops the timer, and no single click follows the double one.
    menu.clicked();
    menu.clicked();
    EXPECT_FALSE (menu.isTimerRunning());
    EXPECT_EQ (singles, 2);
    EXPECT_EQ (doubles, 1);

    // The release after a double click resets; a plain release does not.
    opaltone_test::ParameterHolder holder (false, true, false);
    // Away from the default of 0.5, so that a reset can be seen.
    holder.set ("fxChorusRate", 4.0f);
    juce::TextButton button;
    button.setSize (40, 20);
    ResetOnDoubleClick reset (holder.param ("fxChorusRate"));
    // The event already reports 2 clicks, yet the first mouseUp must not reset: it is
    // mouseDoubleClick that arms the reset, not the click count.
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                                  0.0f, &button, &button, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(),
                                  2, false);
    reset.mouseUp (event);
    EXPECT_NEAR (holder.tree.getRawParameterValue ("fxChorusRate")->load(), 4.0f, 1e-4f);
    reset.mouseDoubleClick (event);
    reset.mouseUp (event);
    EXPECT_NEAR (holder.tree.getRawParameterValue ("fxChorusRate")->load(), 0.5f, 1e-4f);

    CompactLookAndFeel compact;
    juce::Slider knob;
    configureKnob (knob, "LFO Speed", 99, compact);
    EXPECT_EQ (&knob.getLookAndFeel(), &compact);
    // The 99 passed in becomes the top of the range, in whole steps, and a double click returns
    // the knob to 0.
    EXPECT_EQ (knob.getMaximum(), 99.0);
    EXPECT_EQ (knob.getInterval(), 1.0);
    EXPECT_EQ (knob.getDoubleClickReturnValue(), 0.0);
    EXPECT_EQ (knob.getTooltip(), "LFO Speed");
    knob.setLookAndFeel (nullptr);
    juce::TextButton toggle;
    configureToggle (toggle, "SYNC", "Key Sync", compact);
    EXPECT_TRUE (toggle.getClickingTogglesState());
    EXPECT_EQ (toggle.findColour (juce::TextButton::buttonOnColourId).getARGB(), 0xff2f8a4eu);
    toggle.setLookAndFeel (nullptr);

    ParamSlider slider ("RATE", "OP1 EG Rate 1", 0, 99, 0);
    // The range is added to the tooltip from the two limits given.
    EXPECT_EQ (slider.slider.getTooltip(), "OP1 EG Rate 1  (0-99)");
    EXPECT_EQ (slider.slider.getDoubleClickReturnValue(), 0.0);
}

namespace
{
// A processor with a few plain parameters for the displays' base.
struct ScopeParameters : brimvale::test::PlainTestProcessor
{
    // The tree takes its whole layout at construction, so a lambda called on the spot builds the
    // list. The ids "a" and "b" start at 1 and 3, which the snapshot test relies on.
    ScopeParameters()
        : tree (*this, nullptr, "Duskfold", [] {
              juce::AudioProcessorValueTreeState::ParameterLayout layout;
              layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "on", 1 }, "On", false));
              layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "a", 1 }, "A",
                                                                       juce::NormalisableRange<float> (0.0f, 10.0f), 1.0f));
              layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "b", 1 }, "B",
                                                                       juce::NormalisableRange<float> (0.0f, 10.0f), 3.0f));
              layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "delayMix", 1 }, "Delay Mix",
                                                                       juce::NormalisableRange<float> (0.0f, 100.0f), 100.0f));
              return layout;
          }())
    {
    }
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
    // As setPlain above, for this processor's own tree.
    void set (const juce::String& id, float plain)
    {
        auto* p = tree.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }
    juce::AudioProcessorValueTreeState tree;
};

struct CountingScope : dsk83ui::FxScope
{
    // The second id is deliberately absent from the tree. The values are read by position, so "a"
    // is 0, the absent one 1 and "b" 2.
    CountingScope (juce::AudioProcessorValueTreeState& state) : FxScope (state, "on", { "a", "missing", "b" }) {}
    void parametersChanged() override { ++calls; }
    void paint (juce::Graphics&) override {}
    // Opens the base's protected state to the test.
    double rate() const noexcept { return sampleRate; }
    bool on() const noexcept { return isOn; }
    int calls = 0;
};
} // namespace

// What a display sees of its unit: a snapshot taken on each tick, a change
// (or the first tick) telling the display, NaN read as 0 once, a missing
// parameter as 0, an unknown sample rate as 48 kHz.
TEST (EffectRackScopes, TheSnapshotTellsTheDisplayWhatChanged)
{
    ScopeParameters holder;
    CountingScope scope (holder.tree);
    // No rate has been set yet, so the fallback shows even before the first tick.
    EXPECT_EQ (scope.rate(), 48000.0);
    EXPECT_EQ (scope.value (0), 1.0f);
    scope.tick();
    EXPECT_EQ (scope.calls, 1) << "the first tick always tells";
    scope.tick();
    EXPECT_EQ (scope.calls, 1) << "nothing changed";

    holder.set ("a", 5.0f);
    scope.tick();
    EXPECT_EQ (scope.calls, 2);
    EXPECT_EQ (scope.value (0), 5.0f);
    EXPECT_EQ (scope.value (1), 0.0f) << "a parameter the tree lacks";
    EXPECT_EQ (scope.value (7), 0.0f) << "past the list";

    // Written straight into the raw value, past the setter and its conversion to the range.
    holder.tree.getRawParameterValue ("b")->store (std::numeric_limits<float>::quiet_NaN());
    scope.tick();
    // The value went from 3 to 0, which counts as one change.
    EXPECT_EQ (scope.calls, 3);
    EXPECT_EQ (scope.value (2), 0.0f);
    // NaN is unequal even to itself, so comparing raw values would report a change on every tick.
    // Turning it into 0 before the comparison prevents that.
    scope.tick();
    EXPECT_EQ (scope.calls, 3) << "still NaN: no further change";

    holder.set ("on", 1.0f);
    scope.tick();
    EXPECT_EQ (scope.calls, 4);
    EXPECT_TRUE (scope.on());
    // The sample rate is part of the snapshot as well: no parameter moves here, yet the display is
    // told.
    holder.setRateAndBufferSizeDetails (44100.0, 256);
    scope.tick();
    EXPECT_EQ (scope.calls, 5);
    EXPECT_EQ (scope.rate(), 44100.0);
}

// Only what shapes the picture starts an analysis: the delay's times, its
// feedback as the cap leaves it, its high-pass and the rate; the reverb's
// room. Mix, the switches and freeze only repaint.
TEST (EffectRackScopes, OnlyWhatShapesThePictureStartsAnAnalysis)
{
    DuskfoldAudioProcessor p;
    dsk83ui::DelayScope delay (p.apvts, dsk83ui::RackForm::duskfold);
    dsk83ui::ReverbScope reverb (p.apvts, dsk83ui::RackForm::duskfold);
    delay.tick();
    reverb.tick();
    // The first tick posts one analysis for each display, which is why the counts in the table
    // start at 1.
    EXPECT_EQ (delay.analysesPosted(), 1);
    EXPECT_EQ (reverb.analysesPosted(), 1);
    // The two counts are running totals after the step, not the number that it adds.
    struct Step
    {
        const char* id;
        float value;
        int delayPosts, reverbPosts;
    };
    // The feedback steps show the cap at work. With the switch off, 1.1 counts as 1.0 and starts
    // an analysis; 1.15 still counts as 1.0 and starts none. Switching on lets 1.15 through and
    // starts the next. The first two switch steps change nothing, as the feedback is then still
    // below both caps.
    const Step steps[] = {
        { "delayMix", 80.0f, 1, 1 },          { "delayOn", 0.0f, 1, 1 },        { "delaySelfFeedback", 1.0f, 1, 1 },
        { "delaySelfFeedback", 0.0f, 1, 1 },  { "delayFeedback", 1.1f, 2, 1 }, { "delayFeedback", 1.15f, 2, 1 },
        { "delaySelfFeedback", 1.0f, 3, 1 },  { "delayTimeL", 500.0f, 4, 1 },  { "delayHighPass", 400.0f, 5, 1 },
        { "reverbMix", 10.0f, 5, 1 },         { "reverbFreeze", 1.0f, 5, 1 },  { "reverbOn", 0.0f, 5, 1 },
        { "reverbSize", 2.0f, 5, 2 },         { "reverbDamping", 70.0f, 5, 3 },
    };
    for (const auto& s : steps)
    {
        setPlain (p, s.id, s.value);
        // Both displays tick after every step, so a post caused by the other unit's parameter
        // would be noticed too. The counts rise on posting, so no result is waited for.
        delay.tick();
        reverb.tick();
        EXPECT_EQ (delay.analysesPosted(), s.delayPosts) << s.id << " " << s.value;
        EXPECT_EQ (reverb.analysesPosted(), s.reverbPosts) << s.id << " " << s.value;
    }
    // Both analyses depend on the sample rate, so each count goes up by one.
    p.setRateAndBufferSizeDetails (96000.0, 64);
    delay.tick();
    reverb.tick();
    EXPECT_EQ (delay.analysesPosted(), 6) << "a new sample rate";
    EXPECT_EQ (reverb.analysesPosted(), 4);
}

// A switch tile tells its owner when its state changes, from the host or a
// click, never when the pointer only passes over it.
TEST (EffectRackWidgets, ASwitchTileTellsOnlyRealChanges)
{
    opaltone_test::ParameterHolder holder (false, true, false);
    dsk83ui::FxUnitPanel::SwitchTile tile ("SELF-FB", holder.param ("fxDelaySelfFeedback"),
                                           [] (bool on) { return juce::String (on ? "cap at 1.20" : "cap at 1.00"); });
    int changes = 0;
    tile.onChange = [&changes] { ++changes; };
    // The change comes from the host's side: the tile must report it and show the new state on its
    // button.
    holder.set ("fxDelaySelfFeedback", 1.0f);
    drainMessages();
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (tile.button.getButtonText(), "ON");
    holder.set ("fxDelaySelfFeedback", 1.0f);
    drainMessages();
    EXPECT_EQ (changes, 1) << "the same value again";
    // Moves the button through the states of hovering and pressing without a click; its toggle
    // state stays the same, so nothing may be reported.
    for (const auto state : { juce::Button::buttonOver, juce::Button::buttonDown, juce::Button::buttonNormal })
        tile.button.setState (state);
    EXPECT_EQ (changes, 1) << "the pointer over and on the button";
    tile.button.triggerClick();
    drainMessages();
    EXPECT_EQ (changes, 2);
    // The click went the other way through the tile: it switched the parameter itself back to 0.
    EXPECT_EQ (holder.tree.getRawParameterValue ("fxDelaySelfFeedback")->load(), 0.0f);
    EXPECT_EQ (tile.stateText (tile.button.getToggleState()), "cap at 1.00");
}

// With no echo and no dry signal to draw (nothing has a level), the delay
// display stops after its readout: no time line under an empty plot.
TEST (EffectRackScopes, ADelayDisplayWithNothingToDrawHasNoTimeLine)
{
    BRIMVALE_NEEDS_DISPLAY ("the display is painted");
    const auto brightestInTimeLine = [] (dsk83ui::DelayScope& scope) {
        // The size is fixed because the rows and columns read below belong to a display of exactly
        // 275 x 241.
        scope.setSize (275, 241);
        scope.tick();
        // The wait matters for the empty display too: a dark strip proves nothing until a result
        // has been taken to show.
        EXPECT_TRUE (waitForResult (scope));
        const auto image = scope.createComponentSnapshot (scope.getLocalBounds(), true, 1.0f);
        int brightest = 0;
        // The strip of 8 rows where the time line is drawn; its brightest green stands for the
        // line or its absence.
        for (int y = 228; y < 236; ++y)
            for (int x = 9; x < 266; ++x)
                brightest = std::max (brightest, (int) image.getPixelAt (x, y).getGreen());
        return brightest;
    };
    ScopeParameters silent; // a full mix and no delay times: no taps, no dry level
    dsk83ui::DelayScope empty (silent.tree, dsk83ui::RackForm::duskfold);
    EXPECT_LT (brightestInTimeLine (empty), 150);
    DuskfoldAudioProcessor p;
    dsk83ui::DelayScope full (p.apvts, dsk83ui::RackForm::duskfold);
    // The counterpart with the same limit of 150: it shows that the strip is the right place to
    // look, so the dark reading above means a missing line.
    EXPECT_GT (brightestInTimeLine (full), 150) << "the same line with echoes to show";
}
